/*
 * Posts work to the application object's event queue and tests threads against that same object.
 */
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace prasket::platform {

bool runOnMainThread(std::function<void()> work)
{
    QCoreApplication* application = QCoreApplication::instance();
    // An empty function is refused too; calling it later would throw inside the event loop.
    if (!application || !work) return false;
    return QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

bool isMainThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

}  // namespace prasket::platform
