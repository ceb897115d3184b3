#pragma once

// Shared ownership of main-thread objects: when the last owner lets go on
// another thread, the object is destroyed on its own thread instead.

#include <QObject>
#include <QThread>

#include <memory>

namespace velmora {

template<class T>
std::shared_ptr<T> makeMainThreadShared(T *object)
{
    return std::shared_ptr<T>(object, [](T *o) {
        if (o->thread() == QThread::currentThread())
            delete o;
        else
            o->deleteLater();
    });
}

} // namespace velmora
