#include "Velmora/Preferences/KeyringSecretStore.h"

#include "Foundation/Logger.h"

#include <qt6keychain/keychain.h>

#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <mutex>

namespace velmora {

namespace {

Logger &keyringLog()
{
    static Logger instance(QStringLiteral("Keyring"));
    return instance;
}

// Keyring jobs are asynchronous, but their callers (settings properties,
// record managers decoding rows) need an answer before they return. Waiting
// in a nested event loop on the caller's thread would re-enter the
// application mid-call: timers fire, input is handled and coroutines resume
// inside a property getter. Instead every job runs on this one thread, which
// lives for the whole process (QtKeychain's job queue belongs to the thread
// that first used it), and the caller blocks on a future with a timeout. The
// Secret Service's unlock prompt is a separate process, so a blocked caller
// never holds it up.
class KeyringThread {
public:
    static KeyringThread &instance()
    {
        static KeyringThread thread;
        return thread;
    }
    QObject *context() const { return m_context; }
    bool isCurrent() const { return QThread::currentThread() == &m_thread; }

    ~KeyringThread()
    {
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }

private:
    KeyringThread()
    {
        m_thread.setObjectName(QStringLiteral("velmora-keyring"));
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }
    QThread m_thread;
    QObject *m_context = nullptr;
};

struct JobResult {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

// A job on the keyring thread and its answer to come.
struct PendingJob {
    std::shared_future<JobResult> result;
    // 0 while unfinished, 1 once the job finished, 2 once a caller gave up waiting.
    std::shared_ptr<std::atomic<int>> state;
};

const QString unreachableAdvice = QStringLiteral(
    "Make sure a Secret Service keyring such as GNOME Keyring or KWallet is running and unlocked, then try again.");

QString failureText(const QString &what, const JobResult &result)
{
    if (result.error == QKeychain::AccessDeniedByUser)
        return QStringLiteral("%1: access to the system keyring was denied.").arg(what);
    QString detail = result.errorString.trimmed();
    if (!detail.isEmpty())
        detail = QStringLiteral(" (%1)").arg(detail);
    return QStringLiteral("%1: the system keyring is not available%2. %3").arg(what, detail, unreachableAdvice);
}

} // namespace

struct KeyringSecretStore::Private {
    QString service;
    std::chrono::milliseconds timeout;

    std::mutex cacheMutex;
    std::map<QString, std::optional<QString>> cache;
    // Serialises keyring operations so that the cache follows their order.
    std::mutex operationMutex;
    // Jobs that timed out and have not finished: while one is pending the
    // service is hanging and later jobs would queue behind it, so calls fail
    // at once instead of each waiting for the full timeout.
    std::shared_ptr<std::atomic<int>> hanging = std::make_shared<std::atomic<int>>(0);

    // Reads started ahead of their callers (prefetch), by account; the first
    // read of such an account takes its answer. Guarded by operationMutex.
    std::map<QString, PendingJob> prefetched;

    // Queues the job on the keyring thread; nobody waits for it yet.
    PendingJob start(std::function<QKeychain::Job *()> makeJob)
    {
        auto promise = std::make_shared<std::promise<JobResult>>();
        PendingJob pending{promise->get_future().share(), std::make_shared<std::atomic<int>>(0)};
        QMetaObject::invokeMethod(
            KeyringThread::instance().context(),
            [makeJob = std::move(makeJob), promise, state = pending.state, hangingCount = hanging] {
                QKeychain::Job *job = makeJob();
                job->setAutoDelete(true);
                job->setInsecureFallback(false);
                QObject::connect(job, &QKeychain::Job::finished, job,
                                 [promise, state, hangingCount](QKeychain::Job *done) {
                                     JobResult result{done->error(), done->errorString(), {}};
                                     if (auto *reading = qobject_cast<QKeychain::ReadPasswordJob *>(done))
                                         result.text = reading->textData();
                                     if (state->exchange(1) == 2)
                                         hangingCount->fetch_sub(1);
                                     promise->set_value(std::move(result));
                                 });
                job->start();
            },
            Qt::QueuedConnection);
        return pending;
    }

    JobResult wait(const QString &what, const PendingJob &pending)
    {
        if (pending.result.wait_for(timeout) != std::future_status::ready) {
            int waiting = 0;
            if (pending.state->compare_exchange_strong(waiting, 2)) {
                hanging->fetch_add(1);
                throw SecretStoreError(QStringLiteral("%1: the system keyring did not answer within %2 seconds. %3")
                                           .arg(what)
                                           .arg(double(timeout.count()) / 1000.0)
                                           .arg(unreachableAdvice));
            }
            // Finished just as the wait ended; its result is on its way.
        }
        return pending.result.get();
    }

    void checkCallable(const QString &what) const
    {
        if (KeyringThread::instance().isCurrent())
            throw SecretStoreError(QStringLiteral("%1: the keyring was called from its own thread.").arg(what));
        if (hanging->load() > 0)
            throw SecretStoreError(
                QStringLiteral("%1: the system keyring is not answering. %2").arg(what, unreachableAdvice));
    }

    JobResult run(const QString &what, std::function<QKeychain::Job *()> makeJob)
    {
        checkCallable(what);
        return wait(what, start(std::move(makeJob)));
    }

    std::function<QKeychain::Job *()> readJob(const QString &account) const
    {
        return [service = service, account] {
            auto *job = new QKeychain::ReadPasswordJob(service);
            job->setKey(account);
            return job;
        };
    }

    bool isCached(const QString &account)
    {
        std::lock_guard lock(cacheMutex);
        return cache.find(account) != cache.end();
    }
};

KeyringSecretStore::KeyringSecretStore(QString service, std::chrono::milliseconds timeout)
    : d(std::make_unique<Private>())
{
    d->service = std::move(service);
    d->timeout = timeout;
}

KeyringSecretStore::~KeyringSecretStore() = default;

std::optional<QString> KeyringSecretStore::read(const QString &account)
{
    {
        std::lock_guard lock(d->cacheMutex);
        if (auto it = d->cache.find(account); it != d->cache.end())
            return it->second;
    }
    std::lock_guard operation(d->operationMutex);
    {
        std::lock_guard lock(d->cacheMutex);
        if (auto it = d->cache.find(account); it != d->cache.end())
            return it->second;
    }
    const QString what = QStringLiteral("A saved secret could not be read");
    JobResult result;
    if (auto it = d->prefetched.find(account); it != d->prefetched.end()) {
        const PendingJob pending = it->second;
        d->prefetched.erase(it);
        // An answer still to come from a keyring that is hanging is not waited for.
        if (pending.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            d->checkCallable(what);
        result = d->wait(what, pending);
    } else {
        result = d->run(what, d->readJob(account));
    }
    std::optional<QString> value;
    if (result.error == QKeychain::NoError) {
        if (!result.text.isEmpty())
            value = result.text;
    } else if (result.error != QKeychain::EntryNotFound) {
        VLOG_WARNING(keyringLog(), QStringLiteral("Reading \"%1\" failed: %2").arg(account, result.errorString));
        throw SecretStoreError(failureText(what, result));
    }
    std::lock_guard lock(d->cacheMutex);
    d->cache[account] = value;
    return value;
}

void KeyringSecretStore::prefetch(const QStringList &accounts)
{
    std::lock_guard operation(d->operationMutex);
    if (KeyringThread::instance().isCurrent() || d->hanging->load() > 0)
        return; // the reads themselves will say what is wrong
    for (const QString &account : accounts) {
        if (!d->isCached(account) && d->prefetched.find(account) == d->prefetched.end())
            d->prefetched.emplace(account, d->start(d->readJob(account)));
    }
}

void KeyringSecretStore::write(const QString &account, const QString &value)
{
    if (value.isEmpty()) {
        remove(account);
        return;
    }
    std::lock_guard operation(d->operationMutex);
    d->prefetched.erase(account); // read before this write
    const QString service = d->service;
    const JobResult result = d->run(QStringLiteral("The secret was not saved"), [service, account, value] {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setKey(account);
        job->setTextData(value);
        return job;
    });
    if (result.error != QKeychain::NoError) {
        VLOG_WARNING(keyringLog(), QStringLiteral("Writing \"%1\" failed: %2").arg(account, result.errorString));
        throw SecretStoreError(failureText(QStringLiteral("The secret was not saved"), result));
    }
    std::lock_guard lock(d->cacheMutex);
    d->cache[account] = value;
}

void KeyringSecretStore::remove(const QString &account)
{
    std::lock_guard operation(d->operationMutex);
    d->prefetched.erase(account); // read before this removal
    const QString service = d->service;
    const JobResult result = d->run(QStringLiteral("The secret was not removed"), [service, account] {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        return job;
    });
    if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound) {
        VLOG_WARNING(keyringLog(), QStringLiteral("Removing \"%1\" failed: %2").arg(account, result.errorString));
        throw SecretStoreError(failureText(QStringLiteral("The secret was not removed"), result));
    }
    std::lock_guard lock(d->cacheMutex);
    d->cache[account] = std::nullopt;
}

} // namespace velmora
