/*
 * Carries preference values into the notification controller and the floating panels, and writes
 * what the panels' widgets do back into the preferences. The constructor applies the stored values
 * once; after that an observer handles the notification keys as they change. The actions given to
 * PanelWindow and MediaSourceView are static, so they would outlive this object if the destructor
 * did not empty them. Queued notifications move on only when pollTick() runs.
 */
#include "app/InterfaceServices.h"

#include <algorithm>

#include "control/ControlNotification.h"
#include "media/ImageUtils.h"
#include "media/MediaSource.h"
#include "platform/WindowLevel.h"
#include "platform/UserDefaults.h"
#include "render/PixelBuffer.h"
#include "ui/ControlNotificationController.h"
#include "ui/DropViews.h"
#include "ui/PanelWindow.h"

namespace prasket {

namespace {

// The order is the bit order of the mask: the key at index 3, notifyOnEffectParameter, becomes 1
// << 3 = 8.
const char* const kMaskKeys[] = {"notifyOnTransition", "notifyOnTransitionParameter", "notifyOnEffect",
                                 "notifyOnEffectParameter", "notifyOnFXSequencer"};

}  // namespace

InterfaceServices::InterfaceServices(platform::UserDefaults& defaults)
    : _defaults(defaults), _notifications(std::make_unique<ControlNotificationController>())
{
    _notifications->setNotificationMask(notificationMaskFromDefaults(_defaults));
    applyNotificationSizePosition();
    _observer = _defaults.addObserver([this](const std::string& key) {
        // The key is a std::string, so the search compares text and not pointers.
        if (std::find(std::begin(kMaskKeys), std::end(kMaskKeys), key) != std::end(kMaskKeys)) {
            _notifications->setNotificationMask(notificationMaskFromDefaults(_defaults));
        } else if (key == "notificationSize" || key == "notificationPosition") {
            // A change made in the preferences shows what the notifications now look like.
            applyNotificationSizePosition();
            _notifications->sendNotification(sampleNotification());
        }
    });

    PanelWindow::setFloatingWindows(_defaults.boolForKey("floatingWindows"));
    PanelWindow::setHideWindowAction([this](QWidget* window) { hideThisWindow(window); });
    PanelWindow::setToggleFloatingWindowsAction([this](NSCustomButton*) { toggleFloatingWindows(true); });
    // Captures nothing of this object; a file without a preview gives a null QImage.
    MediaSourceView::setPreviewImageProvider([](const std::string& path) {
        const std::shared_ptr<PixelBuffer> picture = MediaSource::previewImageForFile(path);
        return picture ? ImageUtils::imageOfPixelBuffer(*picture) : QImage();
    });
}

InterfaceServices::~InterfaceServices()
{
    // The observer goes first, since its callback uses _notifications, which is destroyed after
    // this body.
    _defaults.removeObserver(_observer);
    PanelWindow::setHideWindowAction({});
    PanelWindow::setToggleFloatingWindowsAction({});
    MediaSourceView::setPreviewImageProvider({});
}

void InterfaceServices::pollTick()
{
    _notifications->processNotifications();
}

void InterfaceServices::addPanel(QWidget* panel, std::string displayKey)
{
    if (!panel) return;
    _panels.push_back({panel, std::move(displayKey)});
    // Gives a panel added late the level the others already have.
    applyWindowLevel(panel, _defaults.boolForKey("floatingWindows"));
}

uint32_t InterfaceServices::notificationMaskFromDefaults(const platform::UserDefaults& defaults)
{
    uint32_t mask = 0;
    // With only the first and fourth keys on, the mask is 1 | 8 = 9.
    for (size_t bit = 0; bit < std::size(kMaskKeys); ++bit)
        if (defaults.boolForKey(kMaskKeys[bit])) mask |= 1u << bit;
    return mask;
}

std::shared_ptr<ControlNotification> InterfaceServices::sampleNotification()
{
    auto sample =
        ControlNotification::controlNotificationWith(nullptr, ControlNotification::ItemChanged, "Notification");
    using Parameter = ControlNotificationParameter;
    sample->addControlNotificationParameter(
        Parameter::controlNotificationParameterWithTitle("Notification", 0, Parameter::MixValue, 0.5));
    for (int i = 0; i < 2; ++i)
        sample->addControlNotificationParameter(
            Parameter::controlNotificationParameterWithTitle("Notification", 1, Parameter::Value, 0.5));
    return sample;
}

void InterfaceServices::toggleFloatingWindows(bool flip)
{
    bool floating = _defaults.boolForKey("floatingWindows");
    // Without a flip the stored setting is applied again to all panels and nothing is written.
    if (flip) {
        floating = !floating;
        _defaults.setBool(floating, "floatingWindows");
    }
    PanelWindow::setFloatingWindows(floating);
    // The entry of a deleted widget stays in the list; its QPointer reads null and is skipped.
    for (const Panel& panel : _panels)
        if (panel.window) applyWindowLevel(panel.window, floating);
}

void InterfaceServices::hideThisWindow(QWidget* window)
{
    // Only the preference changes here. A window that was not added, or one with an empty key,
    // changes nothing.
    for (const Panel& panel : _panels)
        if (panel.window == window && !panel.displayKey.empty()) _defaults.setBool(false, panel.displayKey);
}

void InterfaceServices::applyNotificationSizePosition()
{
    _notifications->setHeight(_defaults.floatForKey("notificationSize"));
    _notifications->setVerticalPosition(_defaults.floatForKey("notificationPosition"));
    _notifications->reset();
}

void InterfaceServices::applyWindowLevel(QWidget* window, bool floating)
{
    // Dereferences the window, so callers test for null first.
    platform::setWindowAboveOthers(*window, floating);
}

}  // namespace prasket
