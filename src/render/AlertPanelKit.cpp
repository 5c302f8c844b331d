/*
 * Turns each alert into one call of a presenter. The four DisplayAlert functions and the kit's two
 * display methods all end in present, which picks the installed presenter or, if none is set, the
 * default one. The only shared state is that presenter, which one thread may replace while another
 * raises an alert.
 */
#include "render/AlertPanelKit.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace prasket {

namespace {

std::mutex presenterMutex;
AlertPresenter installedPresenter;  // guarded by presenterMutex; empty means the default

void present(Alert alert)
{
    // Calling a copy after the lock is released lets a presenter raise an alert or install another
    // presenter itself; with the non-recursive mutex still held that would deadlock. An alert
    // already past the copy can still reach the old presenter after setAlertPresenter has
    // returned.
    AlertPresenter presenter;
    {
        std::lock_guard lock(presenterMutex);
        presenter = installedPresenter;
    }
    if (presenter)
        presenter(alert);
    else
        defaultAlertPresenter(alert);
}

std::string withError(const std::string& message, int32_t error)
{
    return message + ". Error = " + std::to_string(error);
}

}  // namespace

void setAlertPresenter(AlertPresenter presenter)
{
    std::lock_guard lock(presenterMutex);
    installedPresenter = std::move(presenter);
}

void defaultAlertPresenter(const Alert& alert)
{
    std::fprintf(stderr, "[Alert] %s: %s\n", alert.title.c_str(), alert.message.c_str());
    if (alert.exitOnError) {
        // Other threads may still be drawing: end without running static destructors under them.
        std::fflush(nullptr);
        // _Exit may leave buffered output unwritten, so the flush has to come before it.
        std::_Exit(kAlertExitStatus);
    }
}

void DisplayAlert(const std::string& title, const std::string& message)
{
    present({title, message, false});
}

void DisplayAlertAndExit(const std::string& title, const std::string& message)
{
    present({title, message, true});
}

void DisplayAlertWithError(const std::string& title, const std::string& message, int32_t error)
{
    present({title, withError(message, error), false});
}

void DisplayAlertWithErrorAndExit(const std::string& title, const std::string& message, int32_t error)
{
    present({title, withError(message, error), true});
}

// Only an absent value gets the general text; an empty string is kept and shown as it is.
AlertPanelKit::AlertPanelKit(std::optional<std::string> title, std::optional<std::string> message, bool exit)
    : alertTitle_(title ? std::move(*title) : "Alert From the Application or a Toolkit"),
      alertMessage_(message ? std::move(*message) : "Unkown Condition"),
      exitOnError_(exit)
{
}

std::unique_ptr<AlertPanelKit> AlertPanelKit::withTitle(std::optional<std::string> title,
                                                        std::optional<std::string> message, bool exit)
{
    return std::make_unique<AlertPanelKit>(std::move(title), std::move(message), exit);
}

void AlertPanelKit::displayAlertPanel() const
{
    if (exitOnError_)
        DisplayAlertAndExit(alertTitle_, alertMessage_);
    else
        DisplayAlert(alertTitle_, alertMessage_);
}

void AlertPanelKit::displayAlertPanelWithError(int32_t error) const
{
    if (exitOnError_)
        DisplayAlertWithErrorAndExit(alertTitle_, alertMessage_, error);
    else
        DisplayAlertWithError(alertTitle_, alertMessage_, error);
}

}  // namespace prasket
