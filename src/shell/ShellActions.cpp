// The panel, window and output actions of the shell.
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

#include "core/DebugLogger.h"
#include "platform/WindowLevel.h"
#include "platform/WindowStacking.h"
#include "platform/UserDefaults.h"
#include "shell/ShellFrames.h"
#include "shell/ShellGeometry.h"
#include "shell/ShellInfo.h"
#include "shell/ShellMenus.h"
#include "shell/ShellWindows.h"
#include "shell/WindowManager.h"
#include "ui/ControlMapHelper.h"
#include "ui/MessagesWindow.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomIndicator.h"
#include "ui/OutputWindow.h"
#include "ui/PanelWindow.h"
#include "ui/PreviewView.h"

namespace prasket {

using namespace shell;

namespace {

using platform::bringToFront;
using platform::isShownToUser;

// Indexed by ShellWindows::Panel, so the order must follow that enum. kPanelToggles in
// ShellControlBox.cpp holds the same strings, "dispalySampler" in this very spelling; a key
// changed in one table alone would be written here and not recognised by onPreferenceChanged.
const char* const kDisplayKeys[ShellWindows::kNumPanels] = {
    "displayEffects", "displayFXSequencer", "displayMixerFX",       "displayMediaBank",
    "displayPresets", "dispalySampler",     "overlaysWindowVisible"};

// Keeps a stored opacity within 0.5 to 1.0: 0.2 gives 0.5 and 1.7 gives 1.0, so a window stays at
// least half opaque.
double clampedOpacity(double value)
{
    return std::clamp(value, 0.5, 1.0);
}

}  // namespace

// Writes the preference and leaves the rest to onPreferenceChanged, which moves the window and
// button through applyPanelVisibility and then syncs the control. The panel buttons, showHidePanel
// and pollTick come through here, so they end in the same state.
void ShellWindows::setPanelVisible(Panel panel, bool visible)
{
    if (panel < 0 || panel >= kNumPanels) return;
    // The preference is the visibility; its observer moves the window, button and control.
    if (_defaults.boolForKey(kDisplayKeys[panel]) == visible) {
        // Writing an equal value would give the observer no change to act on, so the window is
        // brought in line directly, for example when it is still hidden although its key is
        // already true.
        applyPanelVisibility(panel);
        return;
    }
    _defaults.setBool(visible, kDisplayKeys[panel]);
}

// For an existing window this is Qt's visibility flag, which stays true while the window is
// minimised; showHidePanel tests for that case before it inverts this answer.
bool ShellWindows::panelVisible(Panel panel) const
{
    if (panel < 0 || panel >= kNumPanels) return false;
    // A panel whose window has not arrived yet is as visible as its preference says.
    const QWidget* window = panelWindow(panel);
    return window ? window->isVisible() : _defaults.boolForKey(kDisplayKeys[panel]);
}

// A window minimised from its title bar is out of sight: its key and menu item bring it back
// rather than hide it.
void ShellWindows::showHidePanel(Panel panel)
{
    if (QWidget* window = panelWindow(panel); window && window->isVisible() && window->isMinimized()) {
        bringToFront(*window);
        return;
    }
    setPanelVisible(panel, !panelVisible(panel));
}

void ShellWindows::showHideMainWindow()
{
    QWidget* shown = _windowManager->principalWindow();
    if (shown && shown->isVisible() && shown->isMinimized())
        bringToFront(*shown);
    else
        _windowManager->togglePrincipalVisibility();
    // The button follows the window's visibility after the action, so a call from the button and
    // one from pollTick leave it in the same state.
    if (QWidget* principal = _windowManager->principalWindow())
        _togglePreviewWindowButton->setState(principal->isVisible() ? 1 : 0);
}

void ShellWindows::showHideOutputWindow()
{
    if (!_outputWindow || (_hooks.isFullScreen && _hooks.isFullScreen())) return;
    const bool visible = !isShownToUser(*_outputWindow);
    if (visible)
        bringToFront(*_outputWindow);
    else
        _outputWindow->hide();
    _toggleOutputWindow->setState(visible ? 1 : 0);
    checkThatWindowIsOnScreen(_outputWindow);
}

// The preference is stored after the window has changed, and showStartWindows reads it to restore
// the window. onPreferenceChanged has no case for this key, so the write does not come back to
// move the window again.
void ShellWindows::showHideInfoWindow()
{
    const bool visible = !isShownToUser(*_infoWindow);
    if (visible)
        bringToFront(*_infoWindow);
    else
        _infoWindow->hide();
    _defaults.setBool(visible, "infoScreenVisible");
    checkThatWindowIsOnScreen(_infoWindow.get());
}

void ShellWindows::showHideParameters(int panel)
{
    QWidget* window = parametersPanel(panel);
    // Has to come before keys is indexed: a panel without a window ends here and stores nothing.
    if (!window) return;
    const char* const keys[3] = {"parametersWindow1Visible", "parametersWindow2Visible",
                                 "parametersWindowQCOverlayVisible"};
    const bool visible = !isShownToUser(*window);
    if (visible) {
        bringToFront(*window);
        checkThatWindowIsOnScreen(window);
    } else {
        window->hide();
    }
    _defaults.setBool(visible, keys[panel]);
    updateSettingsPanel(panel);
}

// For a panel the preference is cleared, so its button and control follow through the observer;
// for the main window the button is set here. The window manager is given the window in either
// case.
void ShellWindows::hideThisWindow(QWidget* window)
{
    for (int panel = 0; panel < kNumPanels; ++panel)
        if (window && window == panelWindow(static_cast<Panel>(panel))) _defaults.setBool(false, kDisplayKeys[panel]);
    if (window == _mainWindow.get()) _togglePreviewWindowButton->setState(0);
    _windowManager->hideThisWindow(window);
}

void ShellWindows::onMessages()
{
    if (isShownToUser(*_messagesWindow)) {
        _messagesWindow->hide();
    } else {
        _messages->showWindow();
        bringToFront(*_messagesWindow);
    }
}

// onMessages is a toggle and would hide a window already in view, hence the test. With show false
// the message is added without opening the window.
void ShellWindows::addMessage(const std::string& message, bool show)
{
    _messages->addMessage(message);
    if (show && !isShownToUser(*_messagesWindow)) onMessages();
}

void ShellWindows::addLoggedMessage(const std::string& message)
{
    _messages->addLoggedMessage(message);
}

void ShellWindows::onMIDIMappingButton(bool on)
{
    if (_toggleMIDIMappingButton->state() != (on ? 1 : 0)) _toggleMIDIMappingButton->setState(on ? 1 : 0);
    ControlMapHelperManager::setControlMappingEnabled(on);
    _menus->updateMappingItem(on);
    // The click on the button brought the main window to the front: the panels that hold the
    // controls to learn go back above it.
    _mainWindow->raiseChildWindows();
}

std::string ShellWindows::capturesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString() + "/PrasketCaptures";
}

void ShellWindows::captureTransitionImage()
{
    if (!_hooks.captureOutput) return;
    const PreviewView* preview = _windowManager->preview(WindowManager::O);
    const QSize size = preview ? preview->size() : QSize();
    const QImage image = _hooks.captureOutput(size);
    if (image.isNull()) return;
    const std::string folder = capturesFolder();
    // A missing folder would lose the still without a word: it is made first.
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        addMessage("The still picture could not be saved: the folder " + folder + " cannot be made.", true);
        return;
    }
    const QString path = QString::fromStdString(nextCaptureFileName(
        folder, [](const std::string& file) { return QFileInfo::exists(QString::fromStdString(file)); }));
    // JPEG has no alpha channel, so transparent parts are flattened onto black first; a half
    // transparent white pixel is stored as mid grey.
    QImage onBlack(image.size(), QImage::Format_RGB32);
    onBlack.fill(Qt::black);
    QPainter painter(&onBlack);
    painter.drawImage(0, 0, image);
    painter.end();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed encode or a
    // full disk leaves no half-written picture under the final name. Each step runs only if the
    // one before it succeeded.
    if (!file.open(QIODevice::WriteOnly) || !onBlack.save(&file, "JPG", 80) || !file.commit()) {
        addMessage("The still picture could not be saved as " + path.toStdString() + ".", true);
        return;
    }
    DebugLogger::logMessage("Saved a still of the output as " + path.toStdString());
}

void ShellWindows::onOpacity()
{
    _windowManager->setAlpha(clampedOpacity(_defaults.doubleForKey("windowOpacity")));
    _controlWindow->setWindowOpacity(clampedOpacity(_defaults.doubleForKey("opacityControl")));
    _mediaWindow->setWindowOpacity(clampedOpacity(_defaults.doubleForKey("opacityMedia")));
    _presetWindow->setWindowOpacity(clampedOpacity(_defaults.doubleForKey("opacityPresets")));
}

void ShellWindows::onDisableShortcuts()
{
    if (_defaults.boolForKey("disableShortcuts")) {
        _menus->disableMenuKeyboardShortcuts();
    } else {
        _menus->enableMenuKeyboardShortcuts();
    }
}

// The box is laid out again after the mode is set, because layoutButtonBox adds the three preview
// toggles only in mode 1.
void ShellWindows::onWindowLayoutMode()
{
    _windowManager->setLayoutMode(static_cast<unsigned>(_defaults.integerForKey("windowLayoutMode")), true);
    layoutButtonBox();
}

void ShellWindows::onPreviewConstraints()
{
    _windowManager->updatePreviewConstraints();
}

// With flip false this applies the stored setting, as showStartWindows needs; with flip true it
// inverts and stores it first. onPreferenceChanged has no case for this key, so the windows are
// changed here and not by the observer.
void ShellWindows::toggleFloatingWindows(bool flip)
{
    bool floating = _defaults.boolForKey("floatingWindows");
    if (flip) {
        floating = !floating;
        _defaults.setBool(floating, "floatingWindows");
    }
    PanelWindow::setFloatingWindows(floating);
    _windowManager->setFloating(floating);
    std::vector<QWidget*> windows{_infoWindow.get(), _outputWindow};
    for (int panel = 0; panel < Overlays; ++panel)
        windows.push_back(panelWindow(static_cast<Panel>(panel)));
    for (QWidget* window : windows)
        if (window) platform::setWindowAboveOthers(*window, floating);
    if (_hooks.floatingWindowsChanged) _hooks.floatingWindowsChanged();
}

void ShellWindows::openWebPage(const std::string& address)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

// Does nothing while the info window is hidden, so the fields keep older values until the next
// call after it is shown. A negative rate leaves its field as it was, while 0 is written as 0.0.
void ShellWindows::updateInfo(double frameRate, double refreshRate, QSize output, QSize pipeline, QSize previewSize)
{
    if (!_infoWindow->isVisible()) return;
    if (frameRate >= 0.0) InfoFields::updateInfoDisplay(_info->frameRate, QString::asprintf("%0.1f", frameRate));
    if (refreshRate >= 0.0)
        InfoFields::updateInfoDisplay(_info->refreshRate, QString::asprintf("%0.1f Hz", refreshRate));
    InfoFields::updateInfoDisplay(_info->outputSize, QString("%1 x %2").arg(output.width()).arg(output.height()));
    InfoFields::updateInfoDisplay(_info->adjustedOutputSize,
                                  QString("%1 x %2").arg(pipeline.width()).arg(pipeline.height()));
    InfoFields::updateInfoDisplay(_info->previewSize,
                                  QString("%1 x %2").arg(previewSize.width()).arg(previewSize.height()));
}

void ShellWindows::setVideoMemoryText(const std::string& text)
{
    InfoFields::updateInfoDisplay(_info->videoMemory, QString::fromStdString(text));
}

void ShellWindows::updateDeckInfo(int deck, int buffered, int forward, int backward, QSize mediaSize)
{
    if (!_infoWindow->isVisible() || deck < 0 || deck > 1) return;
    InfoFields::updateInfoDisplay(_info->framesBuffered[deck], QString::number(buffered));
    InfoFields::updateInfoDisplay(_info->framesForward[deck], QString::number(forward));
    InfoFields::updateInfoDisplay(_info->framesBackward[deck], QString::number(backward));
    InfoFields::updateInfoDisplay(_info->mediaSize[deck],
                                  QString("%1 x %2").arg(mediaSize.width()).arg(mediaSize.height()));
}

void ShellWindows::setConnectionState(double level, const std::string& description)
{
    _connectionIndicator->setIndicatorLevel(level);
    const QString tip = QString::fromStdString(description);
    if (_connectionIndicator->toolTip() != tip) _connectionIndicator->setToolTip(tip);
}

void ShellWindows::setMediaWarningVisible(bool visible)
{
    // isHidden is the button's own flag, unlike isVisible, which is also false while a parent is
    // hidden. It equals visible just when the button has to change.
    if (_mediaWarningButton->isHidden() == visible) _mediaWarningButton->setVisible(visible);
}

// The panel keeps its width to the view's and lets the user change only its height, which
// stays within the screen.
void ShellWindows::updateSettingsPanel(int panel)
{
    QWidget* window = parametersPanel(panel);
    QWidget* view = window ? _parametersScroll[panel]->widget() : nullptr;
    if (!window || !view) return;
    const QScreen* screen = window->screen();
    if (!screen) return;
    // The larger of hint and present size counts in each direction: a hint of 200 x 600 and a view
    // of 230 x 400 give 230 x 600. An invalid hint leaves the present size.
    const QSize best = view->sizeHint().isValid() ? view->sizeHint().expandedTo(view->size()) : view->size();
    // Within the screen's free area: a long parameter list scrolls rather than running off it.
    const QRect area = screen->availableGeometry();
    // A view 500 high asks for 520; on a screen with 400 free the window gets 400. A view 50 high
    // gets the floor of 113.
    const int height = std::max(113, std::min(area.height(), best.height() + 20));
    const int maximumHeight = std::max(113, best.height() + 20);
    const int width = std::max(240, best.width() + 10);
    const QRect old = window->geometry();
    // Equal minimum and maximum widths fix the width. The limits come before setGeometry, because
    // Qt holds the new geometry within them.
    window->setMinimumSize(width, 113);
    window->setMaximumSize(width, maximumHeight);
    view->resize(best);
    // QRect::bottom is the last row inside the area, hence the + 1. With rows 0 to 999 free and a
    // height of 520, a window at 700 moves up to 480; the outer max keeps it from starting above
    // the area.
    const int top = std::max(area.top(), std::min(old.y(), area.bottom() + 1 - height));
    window->setGeometry(old.x(), top, width, height);
}

}  // namespace prasket
