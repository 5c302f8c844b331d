/*
 * Connects one pad's settings to a pop-up editor and to the clipboard. Clicks pass through
 * clickAt(), where _popUp picks between showEditor() and hideEditor(). Edits come back through the
 * callback given to the editor and go to the manager. Paste and reset change the settings
 * directly, then call reload() so that an open editor follows.
 */
#include "panels/sampler/SamplerMiniSettingsView.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "panels/fxauto/SettingsClipboard.h"
#include "panels/sampler/SamplerPanelKit.h"
#include "panels/sampler/SamplerSettingsEditor.h"
#include "sampler/SamplerManager.h"
#include "ui/NSCustomKnob.h"
#include "ui/UIThemeManager.h"

namespace prasket {

SamplerMiniSettingsView::SamplerMiniSettingsView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

SamplerMiniSettingsView::~SamplerMiniSettingsView()
{
    // The pop-up's callbacks capture this view, so it is closed before the members go.
    _popUp.close(0);
}

void SamplerMiniSettingsView::setSamplerManager(SamplerManager* manager, uint32_t pad)
{
    _manager = manager;
    _pad = pad;
    reload();
    update();
}

const SamplerSettings* SamplerMiniSettingsView::samplerSettings() const
{
    // Looked up on each call and not kept, so the result follows a change of the current bank.
    return _manager ? _manager->currentSamplerBank().samplerSettings(_pad) : nullptr;
}

NSCustomKnob* SamplerMiniSettingsView::playRateKnob() const
{
    return _editor ? _editor->playRateKnob() : nullptr;
}

void SamplerMiniSettingsView::reload()
{
    if (_editor && samplerSettings()) _editor->load(*samplerSettings());
}

// --- The pop-up ---

void SamplerMiniSettingsView::clickAt(unsigned long eventTime)
{
    if (_popUp.click(
            eventTime, [this](unsigned long time) { hideEditor(time); }, [this] { showEditor(); }))
        update();
}

void SamplerMiniSettingsView::openPopup()
{
    if (!isEditing()) clickAt(0);
}

void SamplerMiniSettingsView::closePopup()
{
    if (isEditing()) clickAt(0);
}

void SamplerMiniSettingsView::showEditor()
{
    if (!_manager) return;
    // The control key is fetched at each opening, so a new control ID takes effect the next time
    // the pop-up opens.
    const std::string pitchKey = ControlKeyUtils::sharedControlKeyUtils().getControlKey(_playRateKnobControlID);
    _editor = new SamplerSettingsEditor(pitchKey, [this](const SamplerSettingsEditor::Change& change) {
        if (_manager) _manager->changeSamplerSettings(_pad, change);
    });
    // Filled before it is shown, so the pop-up does not appear with the controls' initial values.
    _editor->load(*samplerSettings());
    _popUp.show(_editor, this, [this](unsigned long eventTime) {
        if (_popUp.resign(eventTime, [this](unsigned long time) { hideEditor(time); })) update();
    });
}

void SamplerMiniSettingsView::hideEditor(unsigned long eventTime)
{
    _popUp.close(eventTime);
    // Cleared at once, so reload() and playRateKnob() treat the editor as gone without waiting for
    // the window to delete it.
    _editor = nullptr;
}

void SamplerMiniSettingsView::mousePressEvent(QMouseEvent* event)
{
    editor_popups::pressOnEditorButton(
        *event, [this] { return menuForEvent(); }, [this](unsigned long time) { clickAt(time); });
}

void SamplerMiniSettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawSamplerMiniSettingsView(painter, *this);
}

// --- Copy, paste and reset ---

std::unique_ptr<QMenu> SamplerMiniSettingsView::menuForEvent()
{
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction("Copy Sample Settings", [this] { onCopy(); });
    menu->addAction("Paste Sample Settings", [this] { onPaste(); })
        ->setEnabled(settings_clipboard::offers(kSampleSettingsPBType));
    menu->addSeparator();
    menu->addAction("Reset", [this] { onReset(); });
    return menu;
}

void SamplerMiniSettingsView::onCopy()
{
    const SamplerSettings* settings = samplerSettings();
    if (!settings) return;
    SamplerSettings copied;
    {
        // Taken whole under the sampler lock; the clipboard is written after it is let go.
        std::lock_guard guard(_manager->samplerLock());
        copied = *settings;
    }
    settings_clipboard::copy(kSampleSettingsPBType, [&copied](pugi::xml_node root) {
        spitSamplerSettingsXML(copied, std::string(kPasteboardPath), root);
    });
}

void SamplerMiniSettingsView::onPaste()
{
    if (!_manager) return;
    const auto document = settings_clipboard::paste(kSampleSettingsPBType);
    // Both checks come before the change, so a clipboard without usable content leaves the pad's
    // settings as they were.
    if (!document) return;
    const pugi::xml_node sample = document->document_element().first_child();
    if (!sample) return;
    _manager->changeSamplerSettings(_pad, [&sample](SamplerSettings& settings) {
        // Reset first: a field that the reader leaves untouched then holds its default and not the
        // pad's old value.
        settings.reset();
        eatSamplerSettingsXML(sample, settings);
    });
    reload();
    update();
}

void SamplerMiniSettingsView::onReset()
{
    if (!_manager) return;
    _manager->changeSamplerSettings(_pad, [](SamplerSettings& settings) { settings.reset(); });
    // Changing the settings does not touch the controls, so an open editor is loaded again.
    reload();
    update();
}

}  // namespace prasket
