#include "panels/sampler/SamplerMiniSettingsView.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <iostream>

#include "panels/sampler/SamplerPanelKit.h"
#include "panels/sampler/SamplerPopUpWindow.h"
#include "panels/sampler/SamplerSettingsEditor.h"
#include "sampler/SamplerManager.h"
#include "ui/NSCustomKnob.h"
#include "ui/UIThemeManager.h"

namespace prasket {

namespace {

// The placeholder path under which the settings of a pad travel on the clipboard.
constexpr const char* kPasteboardPath = "Pasteboard";

}  // namespace

SamplerMiniSettingsView::SamplerMiniSettingsView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

SamplerMiniSettingsView::~SamplerMiniSettingsView()
{
    closePopup();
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
    return _manager ? _manager->currentSamplerBank().samplerSettings(_pad) : nullptr;
}

NSCustomKnob* SamplerMiniSettingsView::playRateKnob() const
{
    return _editing && _editor ? _editor->playRateKnob() : nullptr;
}

void SamplerMiniSettingsView::reload()
{
    if (_editing && _editor && samplerSettings()) _editor->load(*samplerSettings());
}

void SamplerMiniSettingsView::openPopup()
{
    if (_editing || !_manager) return;
    const std::string pitchKey = ControlKeyUtils::sharedControlKeyUtils().getControlKey(_playRateKnobControlID);
    _editor = new SamplerSettingsEditor(pitchKey, [this](const SamplerSettingsEditor::Change& change) {
        if (_manager) _manager->changeSamplerSettings(_pad, change);
    });
    _editor->load(*samplerSettings());
    _fxPopupWindow = new SamplerPopUpWindow(_editor, this, [this](uint64_t closeTime) { popUpClosed(closeTime); });
    _editing = true;
    _fxPopupWindow->showAttached();
}

void SamplerMiniSettingsView::closePopup()
{
    if (_fxPopupWindow) _fxPopupWindow->close();
}

void SamplerMiniSettingsView::popUpClosed(uint64_t closeTime)
{
    _editor = nullptr;
    _fxPopupWindow = nullptr;
    if (closeTime) _popUpCloseTime = closeTime;
    _editing = false;
    std::cerr << "CLOSING SAMPLER MINI SETTINGS VIEW" << std::endl;
    update();
}

void SamplerMiniSettingsView::mousePressEvent(QMouseEvent* event)
{
    if (showContextMenu(menuForEvent(event->button(), event->modifiers()), *event)) return;
    if (event->button() != Qt::LeftButton) return;
    // The click that closed the pop-up reaches the button too; it must not open it again.
    if (event->timestamp() <= _popUpCloseTime) return;
    if (_editing)
        closePopup();
    else
        openPopup();
}

void SamplerMiniSettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawSamplerMiniSettingsView(painter, *this);
}

QMenu* SamplerMiniSettingsView::menuForEvent(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (!isContextClick(button, modifiers)) return nullptr;
    auto* menu = new QMenu(this);
    menu->addAction("Copy Sample Settings", [this] { onCopy(); });
    menu->addAction("Paste Sample Settings", [this] { onPaste(); })->setEnabled(clipboardOffers(kSampleSettingsPBType));
    menu->addSeparator();
    menu->addAction("Reset", [this] { onReset(); });
    return menu;
}

void SamplerMiniSettingsView::onCopy()
{
    const SamplerSettings* settings = samplerSettings();
    if (!settings) return;
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(kSampleSettingsPBType);
    {
        // A copy under the lock: a settings change of the pop-up may be under way.
        std::lock_guard guard(_manager->samplerLock());
        spitSamplerSettingsXML(*settings, std::string(kPasteboardPath), root);
    }
    putXMLOnClipboard(kSampleSettingsPBType, document);
}

void SamplerMiniSettingsView::onPaste()
{
    if (!_manager) return;
    const auto document = xmlFromClipboard(kSampleSettingsPBType);
    if (!document) return;
    const pugi::xml_node sample = document->document_element().first_child();
    if (!sample) return;
    _manager->changeSamplerSettings(_pad, [&sample](SamplerSettings& settings) {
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
    reload();
    update();
}

}  // namespace prasket
