#include "Threading/EventChannel.h"

#include <QMetaObject>
#include <QObject>

#include <memory>

namespace velmora::detail {

void postToContext(QObject *context, std::function<void()> fn)
{
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

QObject *currentThreadContext()
{
    thread_local std::unique_ptr<QObject> context = std::make_unique<QObject>();
    return context.get();
}

} // namespace velmora::detail
