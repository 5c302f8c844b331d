// Tarnlet's preferences window: a tool bar of panes above the pane shown. Its one pane,
// "Updates", opens the update page for this version of Tarnlet in the user's browser.
//
// Main thread only.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QStackedWidget;
class QToolBar;

namespace prasket::tarnlet {

class AppPrefsWindowController : public QWidget {
public:
    // The one preferences window, created on first use.
    static AppPrefsWindowController& sharedPrefsWindowController();

    AppPrefsWindowController();

    // The update page of `version`: the configured address followed by the version without
    // its dots (1.2.3 gives ...123).
    static QUrl updateUrl(const QString& address, const QString& version);
    // The address set for this build.
    static QString updateAddress();
    void checkForUpdate();

    QWidget* updatesPreferenceView() const { return updatesPreferenceView_; }

private:
    void setupToolbar();

    QToolBar* toolbar_ = nullptr;
    QStackedWidget* panes_ = nullptr;
    QWidget* updatesPreferenceView_ = nullptr;
};

}  // namespace prasket::tarnlet
