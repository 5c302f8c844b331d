// The application's side of the interface kit: the control-notification controller fed from
// the notification preferences and run by the main-thread poll, what the panels' close and
// pin widgets do, and the still pictures the media wells make their thumbnails from.
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace prasket {

namespace platform {
class UserDefaults;
}
class ControlNotification;
class ControlNotificationController;

class InterfaceServices {
public:
    // Applies the notification preferences and installs the panel and media-well actions.
    explicit InterfaceServices(platform::UserDefaults& defaults);
    ~InterfaceServices();
    InterfaceServices(const InterfaceServices&) = delete;
    InterfaceServices& operator=(const InterfaceServices&) = delete;

    ControlNotificationController& notifications() { return *_notifications; }
    // Once per poll, after the producers queued their notifications.
    void pollTick();

    // A panel whose close widget stores NO in `displayKey`, and which floats with the others.
    void addPanel(QWidget* panel, std::string displayKey);

    // The notify preferences as the controller's mask: 1 transition, 2 its parameter,
    // 4 effect, 8 its parameter, 16 FX sequencer.
    static uint32_t notificationMaskFromDefaults(const platform::UserDefaults& defaults);
    // The sample the size and position preferences show when they change.
    static std::shared_ptr<ControlNotification> sampleNotification();

    // The pin widgets' action: flips `floatingWindows` and gives every panel its level.
    void toggleFloatingWindows(bool flip);
    void hideThisWindow(QWidget* window);

private:
    void applyNotificationSizePosition();
    void applyWindowLevel(QWidget* window, bool floating);

    struct Panel {
        QPointer<QWidget> window;
        std::string displayKey;
    };
    platform::UserDefaults& _defaults;
    std::unique_ptr<ControlNotificationController> _notifications;
    std::vector<Panel> _panels;
    int _observer = 0;
};

}  // namespace prasket
