// Alerts of the GL toolkit and the renderer: a title, a message and whether the program must end
// once the user has seen it (allocation failures of records without which rendering cannot go on,
// an incomplete framebuffer). Kits make an AlertPanelKit and send it displayAlertPanel at once.
//
// The render engine has no user interface. Every alert goes to the alert presenter that the
// application installs with setAlertPresenter at launch; until then (and in tests) the default
// presenter writes the alert to stderr. Alerts are raised on any thread, the display-link thread
// included, often while it holds the display lock that the main thread may be waiting for. So
// the alert functions never wait for the user: they hand the alert to the presenter and return,
// and a presenter must not block either (the application's one queues the alert for the main
// thread). For an alert that ends the program the presenter is responsible for ending it, with
// exit status kAlertExitStatus, after stopping the display link and showing the alert; the
// default presenter ends it at once. The caller cannot count on either happening before it
// returns, so a kit that raised a fatal alert still leaves itself safe to call.
//
// The presenter is guarded by a mutex; it is called outside it, on the thread that raised the
// alert.
//
// This unit depends on nothing else in the program, because the plug-in bundles build it in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace prasket {

// Exit status of a program ended by an alert: a failure, so that launchers and scripts see one.
inline constexpr int kAlertExitStatus = 1;

struct Alert {
    std::string title;
    std::string message;
    bool exitOnError = false;
};

using AlertPresenter = std::function<void(const Alert&)>;

// Installs the presenter of all later alerts; an empty function restores the default presenter.
void setAlertPresenter(AlertPresenter presenter);
// Writes the alert to stderr; for a fatal alert it then ends the process with kAlertExitStatus,
// skipping the quit sequence (nothing is saved).
void defaultAlertPresenter(const Alert& alert);

// The message is shown unchanged.
void DisplayAlert(const std::string& title, const std::string& message);
void DisplayAlertAndExit(const std::string& title, const std::string& message);
// The message becomes "<message>. Error = <error>".
void DisplayAlertWithError(const std::string& title, const std::string& message, int32_t error);
void DisplayAlertWithErrorAndExit(const std::string& title, const std::string& message, int32_t error);

class AlertPanelKit {
public:
    // A missing title or message is replaced by a general text.
    AlertPanelKit(std::optional<std::string> title, std::optional<std::string> message, bool exit);
    static std::unique_ptr<AlertPanelKit> withTitle(std::optional<std::string> title,
                                                    std::optional<std::string> message, bool exit);
    virtual ~AlertPanelKit() = default;

    void displayAlertPanel() const;
    void displayAlertPanelWithError(int32_t error) const;

    const std::string& alertTitle() const { return alertTitle_; }
    const std::string& alertMessage() const { return alertMessage_; }
    bool exitOnError() const { return exitOnError_; }
    void setAlertTitle(const std::string& title) { alertTitle_ = title; }
    void setAlertMessage(const std::string& message) { alertMessage_ = message; }
    void setExitOnError(bool exit) { exitOnError_ = exit; }

private:
    std::string alertTitle_;
    std::string alertMessage_;
    bool exitOnError_;
};

}  // namespace prasket
