// Collects the alerts raised while it lives, in place of the default presenter (which would
// end the test program on a fatal alert).
#pragma once

#include <vector>

#include "render/AlertPanelKit.h"

namespace prasket::test {

class AlertCapture {
public:
    AlertCapture()
    {
        setAlertPresenter([this](const Alert& alert) { alerts.push_back(alert); });
    }
    ~AlertCapture() { setAlertPresenter({}); }
    AlertCapture(const AlertCapture&) = delete;
    AlertCapture& operator=(const AlertCapture&) = delete;

    std::vector<Alert> alerts;
};

}  // namespace prasket::test
