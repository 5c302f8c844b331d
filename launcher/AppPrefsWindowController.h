// Tarnlet's preferences window: a tool bar of panes above the pane shown. Its one pane,
// "Updates", opens the update page for this version of Tarnlet in the user's browser. The page's
// address is a setting of the build (TARNLET_UPDATE_ADDRESS); without one there is nothing to
// check, so the pane has no button and Tarnlet does not offer the window at all.
//
// Main thread only.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QPushButton;
class QStackedWidget;
class QToolBar;

namespace prasket::tarnlet {

class AppPrefsWindowController : public QWidget {
public:
    // `address`: the update page's address, without the version.
    explicit AppPrefsWindowController(const QString& address = updateAddress());

    // The update page of `version`: the configured address followed by the version without
    // its dots (1.2.3 gives ...123).
    static QUrl updateUrl(const QString& address, const QString& version);
    // The address set for this build; empty when none was.
    static QString updateAddress();
    // Opens the page; does nothing without an address.
    void checkForUpdate();

    QWidget* updatesPreferenceView() const { return updatesPreferenceView_; }
    QPushButton* checkButton() const { return checkButton_; }

private:
    void setupToolbar();

    QToolBar* toolbar_ = nullptr;
    QStackedWidget* panes_ = nullptr;
    QWidget* updatesPreferenceView_ = nullptr;
    QPushButton* checkButton_ = nullptr;  // none without an address
    QString address_;
};

}  // namespace prasket::tarnlet
