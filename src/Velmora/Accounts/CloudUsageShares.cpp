/*
 * Reads each product's used amount and limit on a background thread and hands them back through a
 * future. loadCloudUsageShares() makes the promise, queues the read on the shared worker object
 * and returns at once; fetch() later fulfils the promise. With an empty token the future is
 * already finished on return and the worker is not started.
 */
#include "Velmora/Accounts/CloudUsageShares.h"

#include "Foundation/Logger.h"
#include "Velmora/Accounts/TeamSupport.h"
#include "Velmora/Accounts/VelmoraCloud.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPromise>
#include <QThread>

#include <memory>

namespace velmora {

namespace {

// One thread for the account's background reads, started on first use and
// stopped when the application ends.
QObject *workerContext()
{
    static QMutex mutex;
    static QThread *thread = nullptr;
    static QObject *context = nullptr;
    // Callers on different threads may arrive together; the lock makes them share one worker.
    const QMutexLocker lock(&mutex);
    if (!context) {
        thread = new QThread;
        thread->setObjectName(QStringLiteral("CloudUsage"));
        context = new QObject;
        context->moveToThread(thread);
        // Deferred deletes still run in a thread that has just finished, so the context is deleted
        // on the thread it belongs to.
        QObject::connect(thread, &QThread::finished, context, &QObject::deleteLater);
        thread->start(QThread::LowPriority);
        // Runs when the application object goes away. wait() must come before delete, because
        // destroying a QThread that is still running aborts the program.
        qAddPostRoutine([] {
            thread->quit();
            thread->wait();
            delete thread;
            thread = nullptr;
            context = nullptr;
        });
    }
    return context;
}

// The parameters are by value because the coroutine outlives the lambda that starts it; its frame
// keeps them through the await.
QCoro::Task<> fetch(std::shared_ptr<QPromise<CloudUsageShares>> promise, QString token, QString baseURL)
{
    CloudUsageShares shares;
    try {
        const VelmoraCloudClient client(token, baseURL);
        const auto usages = co_await client.fetchProductUsages();
        QList<QPair<double, double>> list;
        for (const auto &product : usages)
            list.append({product.usage.total(), product.limit});
        shares = std::move(list);
    } catch (const std::exception &e) {
        VLOG_WARNING(accounts::logger(), QStringLiteral("[usage] failed to load usages: ") + velmora::errorMessage(e));
    }
    // Also reached after a caught failure, with shares still unset, so the waiting side gets
    // nothing instead of waiting on. An account without products gives an empty list, which is a
    // different answer.
    promise->addResult(std::move(shares));
    promise->finish();
}

} // namespace

QFuture<CloudUsageShares> loadCloudUsageShares(const QString &token, const QString &baseURL)
{
    auto promise = std::make_shared<QPromise<CloudUsageShares>>();
    QFuture<CloudUsageShares> future = promise->future();
    promise->start();
    if (token.isEmpty()) {
        promise->addResult(CloudUsageShares());
        promise->finish();
        return future;
    }
    QMetaObject::invokeMethod(workerContext(), [promise, token, baseURL] { fetch(promise, token, baseURL); },
                              Qt::QueuedConnection);
    return future;
}

} // namespace velmora
