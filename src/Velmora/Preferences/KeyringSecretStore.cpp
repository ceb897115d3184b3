#include "Velmora/Preferences/KeyringSecretStore.h"

#include "Foundation/Logger.h"
#include "Velmora/Preferences/SecretServiceClient.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace velmora {

namespace {

Logger &keyringLog()
{
    static Logger instance(QStringLiteral("Keyring"));
    return instance;
}

struct JobResult {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
    bool promptDismissed = false; // see SecretServiceAnswer
};

struct Operation {
    enum Kind { read, write, remove } kind = read;
    QString service;
    QString account;
    QString value; // what a write stores
};

// Keyring jobs are asynchronous, but their callers (settings properties,
// record managers decoding rows) need an answer before they return. Waiting
// in a nested event loop on the caller's thread would re-enter the
// application mid-call: timers fire, input is handled and coroutines resume
// inside a property getter. Instead every job runs on this one thread, which
// lives for the whole process (QtKeychain's job queue belongs to the thread
// that first used it), and the caller blocks on a future with a timeout. The
// Secret Service's unlock prompt is a separate process, so a blocked caller
// never holds it up.
//
// Outside KDE's own sessions the thread speaks the Secret Service itself over
// Qt's D-Bus connection (SecretServiceClient), in the order the jobs came;
// QtKeychain would load libsecret and GLib's D-Bus stack into the process for
// the same calls. On KDE 4, and on Plasma 5 where a KWallet daemon answers,
// QtKeychain keeps the keys in KWallet and stays in charge.
class KeyringThread {
public:
    static KeyringThread &instance()
    {
        static KeyringThread thread;
        return thread;
    }
    QObject *context() const { return m_context; }
    bool isCurrent() const { return QThread::currentThread() == &m_thread; }

    // On the keyring thread.
    void perform(Operation operation, std::function<void(JobResult)> done)
    {
        if (!m_throughQtKeychain)
            m_throughQtKeychain = qtKeychainKeepsKeysInKWallet();
        if (*m_throughQtKeychain) {
            startQtKeychainJob(operation, std::move(done));
            return;
        }
        m_queue.push_back({std::move(operation), std::move(done)});
        // A prompt's wait runs this thread's loop: work posted meanwhile comes after the one that waits.
        if (m_draining)
            return;
        m_draining = true;
        while (!m_queue.empty()) {
            Queued next = std::move(m_queue.front());
            m_queue.pop_front();
            next.done(answer(next.operation));
        }
        m_draining = false;
    }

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

    // QtKeychain's own choice, made as it makes it at its first job: on
    // Plasma 5 it keeps keys in KWallet only when a KWallet daemon answers,
    // else in the Secret Service through libsecret, in the very items this
    // thread's client makes. There the client speaks for it: libsecret leaves
    // locked items in place and calls their removal done.
    static bool qtKeychainKeepsKeysInKWallet()
    {
        if (!SecretServiceClient::desktopKeepsKeysInKWallet())
            return false;
        if (qgetenv("KDE_SESSION_VERSION") == "4")
            return true;
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kwalletd5"), QStringLiteral("/modules/kwalletd5"),
                                                           QStringLiteral("org.kde.KWallet"), QStringLiteral("networkWallet"));
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 500).type() == QDBusMessage::ReplyMessage;
    }

    JobResult answer(const Operation &operation)
    {
        // Made on first use: connecting to the bus waits for it.
        if (!m_client)
            m_client = new SecretServiceClient(QDBusConnection::sessionBus());
        SecretServiceAnswer answer;
        switch (operation.kind) {
        case Operation::read:
            answer = m_client->read(operation.service, operation.account);
            break;
        case Operation::write:
            answer = m_client->write(operation.service, operation.account, operation.value);
            break;
        case Operation::remove:
            answer = m_client->remove(operation.service, operation.account);
            break;
        }
        return {answer.error, answer.errorString, answer.text, answer.promptDismissed};
    }

    static void startQtKeychainJob(const Operation &operation, std::function<void(JobResult)> done)
    {
        QKeychain::Job *job = nullptr;
        switch (operation.kind) {
        case Operation::read:
            job = new QKeychain::ReadPasswordJob(operation.service);
            break;
        case Operation::write: {
            auto *writing = new QKeychain::WritePasswordJob(operation.service);
            writing->setTextData(operation.value);
            job = writing;
            break;
        }
        case Operation::remove:
            job = new QKeychain::DeletePasswordJob(operation.service);
            break;
        }
        job->setKey(operation.account);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *finished) {
            JobResult result{finished->error(), finished->errorString(), {}};
            if (auto *reading = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
                result.text = reading->textData();
            done(std::move(result));
        });
        job->start();
    }

    struct Queued {
        Operation operation;
        std::function<void(JobResult)> done;
    };

    QThread m_thread;
    QObject *m_context = nullptr;
    std::optional<bool> m_throughQtKeychain; // chosen at the first job
    // Never deleted: at exit Qt's D-Bus connections end before this object does.
    SecretServiceClient *m_client = nullptr;
    std::deque<Queued> m_queue;
    bool m_draining = false;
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
    // Accounts whose cached "none" is a read refused by a dismissed unlock
    // prompt: what the keyring holds there is unknown. Guarded by cacheMutex.
    std::set<QString> refused;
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
    PendingJob start(Operation operation)
    {
        auto promise = std::make_shared<std::promise<JobResult>>();
        PendingJob pending{promise->get_future().share(), std::make_shared<std::atomic<int>>(0)};
        QMetaObject::invokeMethod(
            KeyringThread::instance().context(),
            [operation = std::move(operation), promise, state = pending.state, hangingCount = hanging]() mutable {
                KeyringThread::instance().perform(std::move(operation), [promise, state, hangingCount](JobResult result) {
                    if (state->exchange(1) == 2)
                        hangingCount->fetch_sub(1);
                    promise->set_value(std::move(result));
                });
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

    JobResult run(const QString &what, Operation operation)
    {
        checkCallable(what);
        return wait(what, start(std::move(operation)));
    }

    Operation readJob(const QString &account) const { return {Operation::read, service, account, {}}; }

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
    if (result.promptDismissed)
        d->refused.insert(account);
    else
        d->refused.erase(account);
    return value;
}

bool KeyringSecretStore::readWasRefused(const QString &account)
{
    std::lock_guard lock(d->cacheMutex);
    return d->refused.count(account) > 0;
}

std::optional<QString> KeyringSecretStore::readAgain(const QString &account)
{
    {
        std::lock_guard lock(d->cacheMutex);
        if (d->refused.erase(account))
            d->cache.erase(account);
    }
    return read(account);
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
    const JobResult result =
        d->run(QStringLiteral("The secret was not saved"), {Operation::write, d->service, account, value});
    if (result.error != QKeychain::NoError) {
        VLOG_WARNING(keyringLog(), QStringLiteral("Writing \"%1\" failed: %2").arg(account, result.errorString));
        throw SecretStoreError(failureText(QStringLiteral("The secret was not saved"), result));
    }
    std::lock_guard lock(d->cacheMutex);
    d->cache[account] = value;
    d->refused.erase(account);
}

void KeyringSecretStore::remove(const QString &account)
{
    std::lock_guard operation(d->operationMutex);
    d->prefetched.erase(account); // read before this removal
    const JobResult result =
        d->run(QStringLiteral("The secret was not removed"), {Operation::remove, d->service, account, {}});
    if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound) {
        VLOG_WARNING(keyringLog(), QStringLiteral("Removing \"%1\" failed: %2").arg(account, result.errorString));
        throw SecretStoreError(failureText(QStringLiteral("The secret was not removed"), result));
    }
    std::lock_guard lock(d->cacheMutex);
    d->cache[account] = std::nullopt;
    d->refused.erase(account);
}

} // namespace velmora
