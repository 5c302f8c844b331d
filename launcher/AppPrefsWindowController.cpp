/*
 * Builds a window from a tool bar and a stack of panes, and opens an update page in the browser on
 * request. The constructor fills the pane first; setupToolbar then puts it in the stack and ties
 * it to a tool bar action. A click on the button runs checkForUpdate, which joins the stored
 * address and the version into the page's URL.
 */
#include "AppPrefsWindowController.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace prasket::tarnlet {

AppPrefsWindowController::AppPrefsWindowController(const QString& address)
    : QWidget(nullptr, Qt::Window), address_(address)
{
    setWindowTitle("Tarnlet Preferences");
    updatesPreferenceView_ = new QWidget;
    auto* updatesLayout = new QVBoxLayout(updatesPreferenceView_);
    updatesLayout->addWidget(new QLabel(QString("Tarnlet %1").arg(TARNLET_VERSION)));
    if (!address_.isEmpty()) {
        checkButton_ = new QPushButton("Check for Updates");
        updatesLayout->addWidget(checkButton_);
        connect(checkButton_, &QPushButton::clicked, this, [this] { checkForUpdate(); });
    }
    updatesLayout->addStretch();

    toolbar_ = new QToolBar;
    panes_ = new QStackedWidget;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar_);
    layout->addWidget(panes_);
    // Must come last: it uses the tool bar, the stack and the pane made above.
    setupToolbar();
}

void AppPrefsWindowController::setupToolbar()
{
    QAction* updates = toolbar_->addAction("Updates");
    updates->setCheckable(true);
    updates->setChecked(true);
    panes_->addWidget(updatesPreferenceView_);
    connect(updates, &QAction::triggered, this, [this] { panes_->setCurrentWidget(updatesPreferenceView_); });
}

QUrl AppPrefsWindowController::updateUrl(const QString& address, const QString& version)
{
    // remove changes the string it is called on, hence the copy of version.
    return QUrl(address + QString(version).remove('.'));
}

QString AppPrefsWindowController::updateAddress()
{
    return TARNLET_UPDATE_ADDRESS;
}

void AppPrefsWindowController::checkForUpdate()
{
    if (address_.isEmpty()) return;
    QDesktopServices::openUrl(updateUrl(address_, TARNLET_VERSION));
}

}  // namespace prasket::tarnlet
