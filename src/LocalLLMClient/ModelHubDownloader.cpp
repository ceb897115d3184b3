/*
 * Downloads the files of a hub repository into a local folder, giving each download its own thread
 * with an event loop. The public coroutines check their input, start that thread and await a
 * future; the thread takes a lock on the target folder, reads the repository's file list, chooses
 * files and fetches them one after another. A result or an exception travels back through the
 * future and is rethrown to the caller with its type intact. Process-wide state, namely the folder
 * locks, the count of live threads and the list of stop sources, is shared by all downloader
 * objects, and lets one call end the running transfers when the application quits.
 */
#include "LocalLLMClient/ModelHubDownloader.h"

#include "Foundation/FilePermissions.h"
#include "Foundation/HttpClient.h"
#include "Foundation/Logger.h"
#include "LocalLLMClient/LocalModelRegistry.h"
#include "LocalLLMClient/ModelHubFiles.h"
#include "Threading/Cancellation.h"

#include <QCoroFuture>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QSet>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora {

namespace {

const Logger &downloaderLog()
{
    static const Logger logger(QStringLiteral("ModelHubDownloader"));
    return logger;
}

// Gives the free functions below a tr() whose translation context is "ModelHubDownloader";
// renaming the context would detach the existing translations.
struct DownloaderTexts {
    Q_DECLARE_TR_FUNCTIONS(ModelHubDownloader)
};

// Reports the fraction of all bytes fetched: after each 5 % more, else at
// most ten times a second, and always the last.
class Progress {
public:
    Progress(ModelHubDownloader::ProgressHandler handler, qint64 total) : m_handler(std::move(handler)), m_total(total)
    {
        m_clock.start();
    }
    // Without force, a report needs 100 ms since the last one or a gain of 5 points: with 1000
    // bytes in total, 40 bytes at once stay silent and 60 are reported as 0.06. A negative count
    // takes bytes back when a file starts over, so the fraction can fall. With a total of zero
    // nothing is reported, not even by force.
    void add(qint64 bytes, bool force = false)
    {
        m_done += bytes;
        if (!m_handler || m_total <= 0)
            return;
        const double fraction = std::min(1.0, double(m_done) / double(m_total));
        if (!force && m_clock.elapsed() < 100 && fraction - m_reported < 0.05)
            return;
        m_clock.restart();
        m_reported = fraction;
        m_handler(fraction);
    }

private:
    ModelHubDownloader::ProgressHandler m_handler;
    qint64 m_total;
    qint64 m_done = 0;
    double m_reported = 0;
    QElapsedTimer m_clock;
};

// The checksum the hub lists for a file: SHA-256 of the content for a file in
// large-file storage, else git's blob id (SHA-1 of "blob <size>\0" and the content).
class Checksum {
public:
    // The choice of algorithm here and the choice of expected value in matches() both hang on
    // whether sha256 is empty, and must stay in step.
    explicit Checksum(const ModelHubFile &file)
        : m_file(file)
        , m_hash(file.sha256.isEmpty() ? QCryptographicHash::Sha1 : QCryptographicHash::Sha256)
    {
        reset();
    }
    // Must run before the first byte and again when a file starts over, because git's id covers a
    // header ahead of the content. For a 12-byte file that is "blob 12" and a zero byte. The zero
    // is added separately, since a QByteArray made from a C string would stop at it.
    void reset()
    {
        m_hash.reset();
        if (m_file.sha256.isEmpty())
            m_hash.addData(QByteArray("blob ") + QByteArray::number(m_file.size) + QByteArray(1, '\0'));
    }
    void add(QByteArrayView bytes) { m_hash.addData(bytes); }
    // False when the hub lists neither checksum; fetchFile() then accepts the file on its size
    // alone.
    bool checkable() const { return !m_file.sha256.isEmpty() || !m_file.gitOid.isEmpty(); }
    bool matches() const
    {
        const QString expected = m_file.sha256.isEmpty() ? m_file.gitOid : m_file.sha256;
        // toHex() gives small letters, so the listed value is lowered before comparing.
        return QString::fromLatin1(m_hash.result().toHex()) == expected.toLower();
    }

private:
    ModelHubFile m_file;
    QCryptographicHash m_hash;
};

// A failure is logged and not thrown. When an old target cannot be removed, the rename that
// follows in fetchFile() fails and reports it.
void removeFile(const QString &path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        VLOG_WARNING(downloaderLog(), QStringLiteral("Cannot remove %1").arg(path));
}

// One file into folder: skipped when it is there already, resumed from its
// ".incomplete" part, checked, then renamed. Runs on the download's thread.
QCoro::Task<> fetchFile(QUrl hub, QString repositoryId, ModelHubFile file, QString folder, Progress &progress,
                        std::stop_token stop)
{
    // Folders inside the repository are dropped: "a/b.gguf" is stored as "b.gguf" directly in the
    // folder.
    const QString target = QDir(folder).filePath(file.path.section(u'/', -1));
    const QString partialPath = target + QStringLiteral(".incomplete");
    // Compares the size and does not hash the content again. The exists() test is needed because
    // QFileInfo gives size 0 for a missing file, which would otherwise pass for an empty one.
    if (QFileInfo(target).size() == file.size && QFileInfo::exists(target)) {
        // Skipped bytes count as done, because the total was summed over all chosen files.
        progress.add(file.size);
        co_return;
    }

    QFile partial(partialPath);
    Checksum checksum(file);
    qint64 have = QFileInfo(partialPath).size();
    // A part longer than the listed size cannot be the beginning of this file, so it is thrown
    // away. A part of exactly that size is kept: it needs no request and goes straight to the
    // checksum.
    if (have > file.size)
        have = 0;
    // An existing part is opened for reading as well, since its bytes must be hashed before new
    // ones are appended.
    if (!partial.open(have > 0 ? QIODevice::ReadWrite : (QIODevice::WriteOnly | QIODevice::Truncate))) {
        throw HubDownloadError(HubDownloadError::Kind::shortFile,
                               DownloaderTexts::tr("Cannot write %1: %2").arg(partialPath, partial.errorString()));
    }
    // What an earlier transfer left is part of the checksum.
    if (have > 0) {
        partial.seek(0);
        qint64 read = 0;
        // Reads in pieces of 4 MiB, so a part of several gigabytes does not fill memory and a stop
        // is noticed between pieces.
        while (read < have) {
            throwIfCancelled(stop);
            const QByteArray chunk = partial.read(std::min<qint64>(4 << 20, have - read));
            if (chunk.isEmpty())
                break;
            checksum.add(chunk);
            read += chunk.size();
        }
        // If reading broke off early, the part is cut back to what was hashed. With 10 MiB on disk
        // and 8 MiB read, it resumes at 8 MiB, so file, checksum and count agree.
        have = read;
        partial.resize(have);
        partial.seek(have);
        progress.add(have);
    }

    if (have < file.size) {
        HttpRequest request;
        request.url = ModelHubFiles::fileURL(hub, repositoryId, file.path);
        request.idleTimeout = std::chrono::seconds(60);
        // The hub sends file bytes from elsewhere (a content network); the Range goes along.
        request.redirects = RedirectPolicy::AnyOrigin;
        request.stopToken = stop;
        // Range offsets count from zero, so with 1000 bytes in hand "bytes=1000-" asks for the
        // first missing byte and all after it.
        if (have > 0)
            request.headers.add("Range", "bytes=" + QByteArray::number(have) + "-");
        auto pending = HttpClient::forCurrentThread().send(std::move(request));
        HttpResponse response = co_await std::move(pending);
        if (response.head.status == 200 && have > 0) {
            // The server sends the whole file: start over.
            progress.add(-have);
            have = 0;
            // Count, checksum, file length and write position go back together; leaving one behind
            // would mix old bytes with the new ones and fail the size or checksum test below.
            checksum.reset();
            partial.resize(0);
            partial.seek(0);
        } else if (response.head.status != 200 && response.head.status != 206) {
            throw HubDownloadError(HubDownloadError::Kind::status,
                                   DownloaderTexts::tr("The model hub answered %1 for %2")
                                       .arg(response.head.status)
                                       .arg(file.path),
                                   response.head.status);
        }
        while (true) {
            auto next = response.body.next();
            std::optional<QByteArray> chunk = co_await std::move(next);
            if (!chunk)
                break;
            // Stopping here leaves the part on disk, where the next download of the same file
            // picks it up.
            throwIfCancelled(stop);
            // A short write, as on a full disk, ends the transfer before the chunk is hashed or
            // counted.
            if (partial.write(*chunk) != chunk->size()) {
                throw HubDownloadError(HubDownloadError::Kind::shortFile,
                                       DownloaderTexts::tr("Cannot write %1: %2")
                                           .arg(partialPath, partial.errorString()));
            }
            checksum.add(*chunk);
            have += chunk->size();
            progress.add(chunk->size());
        }
    }
    // Writes out what QFile still buffers and gives up the handle before the file is renamed.
    partial.close();
    // Tested before the checksum on purpose: a part that is merely short would fail the checksum
    // too, and would then be deleted instead of resumed.
    if (have != file.size) {
        // The connection ended early without saying so: resumable like a dropped one.
        throw HttpError(HttpError::Kind::Reset, DownloaderTexts::tr("The transfer of %1 ended early").arg(file.path));
    }
    if (checksum.checkable() && !checksum.matches()) {
        // A complete but wrong part must go, or the next attempt would find it at full size, skip
        // the request and fail in the same way again.
        removeFile(partialPath);
        throw HubDownloadError(HubDownloadError::Kind::checksumMismatch,
                               DownloaderTexts::tr("%1 does not match the checksum the model hub lists; it was deleted")
                                   .arg(file.path.section(u'/', -1)));
    }
    // QFile::rename() does not replace an existing file, so an old target of another size has to
    // be removed first. This happens only after the new content has passed its checks.
    removeFile(target);
    if (!QFile::rename(partialPath, target)) {
        throw HubDownloadError(HubDownloadError::Kind::shortFile,
                               DownloaderTexts::tr("Cannot rename %1").arg(partialPath));
    }
}

// Asks the hub for the file list, settles which files are wanted, then fetches them in turn. An
// empty "only" means the usual choice of model files; otherwise just the listed paths are taken.
// Returns the folder, and throws if any step fails, leaving files already finished in place.
QCoro::Task<QString> fetchSnapshot(QUrl hub, QString repositoryId, QString base, QStringList only,
                                   ModelHubDownloader::ProgressHandler handler, std::stop_token stop)
{
    HttpRequest request;
    request.url = ModelHubFiles::treeURL(hub, repositoryId);
    request.headers.add("Accept", "application/json");
    request.idleTimeout = std::chrono::seconds(60);
    request.redirects = RedirectPolicy::SameOrigin; // a renamed repository moves within the hub
    request.stopToken = stop;
    auto pending = HttpClient::forCurrentThread().fetch(std::move(request), 32 * 1024 * 1024);
    const HttpClient::Complete tree = co_await std::move(pending);
    if (tree.head.status != 200) {
        throw HubDownloadError(HubDownloadError::Kind::status,
                               DownloaderTexts::tr("The model hub answered %1 for %2")
                                   .arg(tree.head.status)
                                   .arg(repositoryId),
                               tree.head.status);
    }
    const auto listed = ModelHubFiles::parseTree(tree.body);
    if (!listed) {
        throw HubDownloadError(HubDownloadError::Kind::malformedAnswer,
                               DownloaderTexts::tr("The model hub's file list of %1 cannot be read").arg(repositoryId));
    }
    const auto entry = LocalModelRegistry::shared().entry(repositoryId);
    QList<ModelHubFile> files;
    // The quantisation comes from the registry; a repository it does not know passes an empty one
    // to select(). In the other branch paths must agree exactly, and a requested path the hub does
    // not list is passed over, so the error below comes only when nothing is left.
    if (only.isEmpty()) {
        files = ModelHubFiles::select(*listed, entry ? entry->quantization : QString());
    } else {
        // The named files of the repository, as the hub lists them (with their checksums).
        for (const ModelHubFile &f : *listed)
            if (only.contains(f.path))
                files.append(f);
    }
    if (files.isEmpty()) {
        throw HubDownloadError(HubDownloadError::Kind::noModelFiles,
                               DownloaderTexts::tr("%1 has no GGUF model file").arg(repositoryId));
    }
    const QString folder = ModelHubDownloader::snapshotDirectory(repositoryId, base);
    // QFile creates no folders, so this has to come before the first part is opened.
    if (!makePrivateFolders(folder))
        throw HubDownloadError(HubDownloadError::Kind::shortFile, DownloaderTexts::tr("Cannot create %1").arg(folder));

    // Summed before fetching, so the fraction spans the whole download: with files of 300 and 700
    // bytes, the end of the first one is 0.3.
    qint64 total = 0;
    for (const ModelHubFile &f : files)
        total += f.size;
    // Lives in this coroutine's frame and is handed to fetchFile() by reference; that holds
    // because each fetch is awaited before the next begins.
    Progress progress(std::move(handler), total);
    for (const ModelHubFile &f : files) {
        throwIfCancelled(stop);
        auto fetching = fetchFile(hub, repositoryId, f, folder, progress, stop);
        co_await std::move(fetching);
    }
    // Adds no bytes but gets past the throttle, so the handler sees the final fraction even right
    // after another report.
    progress.add(0, true);
    co_return folder;
}

// What the download thread hands back: a folder when error is null, otherwise the exception to
// rethrow on the awaiting side.
struct Outcome {
    QString folder;
    std::exception_ptr error;
};

// Two transfers into one folder would write the same partial files: a later
// one waits on its own thread until the earlier one has ended (a paused
// download resumed at once, or the same model asked for twice).
class FolderLocks {
public:
    static FolderLocks &shared()
    {
        static FolderLocks locks;
        return locks;
    }
    // Returns true with the folder marked busy, which the caller must undo with release(), or
    // false when stop came while another transfer held it. If the folder is free it is taken even
    // after a stop, and the fetch then notices the stop itself. The wait that accepts a stop token
    // exists only on condition_variable_any.
    bool acquire(const QString &folder, std::stop_token stop)
    {
        std::unique_lock lock(m_mutex);
        if (!m_released.wait(lock, stop, [&] { return !m_busy.contains(folder); }))
            return false;
        m_busy.insert(folder);
        return true;
    }
    void release(const QString &folder)
    {
        {
            std::lock_guard lock(m_mutex);
            m_busy.remove(folder);
        }
        // Wakes all waiters, because they may be waiting for different folders; waking a single
        // one could pick a thread whose folder is still busy and leave the right one asleep.
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_released;
    QSet<QString> m_busy;
};

// Raised before a thread starts and lowered from its finished signal. That handler has no receiver
// object and so runs on the emitting thread, which is why the counter is atomic.
std::atomic<int> g_liveTransfers{0};

// Each running transfer's own stop, so that quitting can end them all: a
// transfer thread still writing when the process exits outlives the objects
// it logs and writes through.
struct RunningTransfers {
    std::mutex mutex;
    // Weak, so that the list does not keep a stop source alive after its transfer has let go of
    // it.
    std::vector<std::weak_ptr<std::stop_source>> stops;
};

RunningTransfers &runningTransfers()
{
    static auto *running = new RunningTransfers; // threads may still reach it during exit
    return *running;
}

// Returns the stop source the transfer must hold on to; once the last owner drops it, the entry
// here is dead and the next registration sweeps it out.
std::shared_ptr<std::stop_source> registerTransfer()
{
    auto own = std::make_shared<std::stop_source>();
    RunningTransfers &running = runningTransfers();
    std::lock_guard lock(running.mutex);
    std::erase_if(running.stops, [](const auto &stop) { return stop.expired(); });
    running.stops.push_back(own);
    static std::once_flag hooked;
    // Without an application object the once_flag stays unused, so a later transfer can still
    // install the quit hook. Once installed, the hook may hold up quitting for as long as five
    // seconds.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        std::call_once(hooked, [app] {
            QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                             [] { ModelHubDownloader::stopAllTransfers(std::chrono::seconds(5)); });
        });
    }
    return own;
}

// The whole download on a new thread with its own event loop and HTTP client;
// the thread ends with it.
QFuture<Outcome> onThreadOfItsOwn(QUrl hub, QString repositoryId, QString base, QStringList only,
                                  ModelHubDownloader::ProgressHandler handler, std::stop_token stop)
{
    // QPromise can be moved but not copied, while the functor below captures by copy, hence the
    // shared pointer.
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("model download"));
    // Calls invoked on this object run on the new thread. The QThread object cannot serve for
    // that, as it belongs to the thread that created it.
    auto *context = new QObject;
    context->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, context, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Counted and registered before start(), so stopAllTransfers() can already reach the transfer
    // and the decrement cannot come first.
    ++g_liveTransfers;
    QObject::connect(thread, &QThread::finished, [] { --g_liveTransfers; });
    std::shared_ptr<std::stop_source> own = registerTransfer();
    thread->start();
    QMetaObject::invokeMethod(context, [=]() mutable {
        // A lambda coroutine without captures, given everything as parameters: parameters are
        // copied into the coroutine frame, whereas captures would vanish with the functor while
        // the download is still suspended.
        [](std::shared_ptr<QPromise<Outcome>> promise, QUrl hub, QString repositoryId, QString base, QStringList only,
           ModelHubDownloader::ProgressHandler handler, std::stop_token callers,
           std::shared_ptr<std::stop_source> own) -> QCoro::Task<> {
            // The caller's stop or the application's quit, whichever comes first.
            const std::stop_callback relay(callers, [own] { own->request_stop(); });
            // If the caller had already asked to stop, the callback above fires while it is being
            // constructed, so this token starts out stopped.
            const std::stop_token stop = own->get_token();
            Outcome outcome;
            // Cleaned so that "x//models/a/b" and "x/models/a/b" take the same lock. The
            // comparison is by text and does not follow symbolic links.
            const QString folder = QDir::cleanPath(ModelHubDownloader::snapshotDirectory(repositoryId, base));
            // Blocks the whole thread, which has no other work. On failure the lock is not held,
            // so this path leaves without release().
            if (!FolderLocks::shared().acquire(folder, stop)) {
                outcome.error = std::make_exception_ptr(Cancelled{});
                promise->addResult(outcome);
                promise->finish();
                QThread::currentThread()->quit();
                co_return;
            }
            try {
                auto fetching = fetchSnapshot(hub, repositoryId, base, only, std::move(handler), stop);
                outcome.folder = co_await std::move(fetching);
            } catch (const HttpError &e) {
                // A cancelled request becomes Cancelled only if this transfer was told to stop;
                // other HTTP errors keep their type for the caller to tell apart.
                outcome.error = stop.stop_requested() && e.kind() == HttpError::Kind::Cancelled
                    ? std::make_exception_ptr(Cancelled{})
                    : std::current_exception();
            } catch (...) {
                outcome.error = std::current_exception();
            }
            // Reached after success and after any exception, since the handlers above catch
            // everything; a path around it would leave the folder busy for good. It comes before
            // the result is published, so a caller who retries at once does not have to wait for
            // this lock.
            FolderLocks::shared().release(folder);
            promise->addResult(outcome);
            promise->finish();
            // Ends the event loop, which leads to finished and with it the deletion of both
            // objects and the lower count.
            QThread::currentThread()->quit();
        }(promise, hub, repositoryId, base, only, std::move(handler), stop, own);
    });
    return future;
}

} // namespace

int ModelHubDownloader::liveTransfers()
{
    return g_liveTransfers.load();
}

int ModelHubDownloader::stopAllTransfers(std::chrono::milliseconds wait)
{
    {
        RunningTransfers &running = runningTransfers();
        std::lock_guard lock(running.mutex);
        for (const auto &weak : running.stops) {
            // request_stop() runs the registered stop callbacks on this thread while the mutex is
            // held, so none of them may start a transfer: registerTransfer() locks the same mutex.
            if (const auto stop = weak.lock())
                stop->request_stop();
        }
    }
    // The transfers end on their own threads; nothing here needs this thread's event loop.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Polls every 10 ms until the count is zero or time is up. A wait of zero only sends the stops
    // and returns the present count.
    while (g_liveTransfers.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return g_liveTransfers.load();
}

ModelDownloadError ModelDownloadError::downloadFailed(const QString &cause)
{
    return ModelDownloadError(Kind::downloadFailed, QStringLiteral("Download failed: ") + cause);
}

ModelDownloadError ModelDownloadError::networkError(const QString &cause)
{
    return ModelDownloadError(Kind::networkError, QStringLiteral("Network error: ") + cause);
}

ModelDownloadError ModelDownloadError::invalidModelId()
{
    return ModelDownloadError(Kind::invalidModelId, QStringLiteral("Invalid model identifier"));
}

ModelHubDownloader::ModelHubDownloader(QUrl hub) : m_hub(std::move(hub)) {}

QUrl ModelHubDownloader::defaultHub()
{
    return QUrl(QStringLiteral("https://huggingface.co"));
}

QString ModelHubDownloader::snapshotDirectory(const QString &repositoryId, const QString &base)
{
    // The slash in the id makes two folder levels: base "/data" and id "a/b" give
    // "/data/models/a/b".
    return QDir(base).filePath(QStringLiteral("models/") + repositoryId);
}

QCoro::Task<QString> ModelHubDownloader::download(LocalModelIdentifier model, QString base, ProgressHandler progress,
                                                  std::stop_token stop)
{
    if (model.isDirectory())
        co_return model.directoryURL().toLocalFile();
    auto fetching = download(model.repositoryId(), std::move(base), std::move(progress), stop);
    co_return co_await std::move(fetching);
}

QCoro::Task<QString> ModelHubDownloader::download(QString repositoryId, QString base, ProgressHandler progress,
                                                  std::stop_token stop)
{
    // The id becomes part of a folder path and a URL, so it is checked before a thread exists or
    // anything is created.
    if (!ModelHubFiles::isValidRepositoryId(repositoryId))
        throw ModelDownloadError::invalidModelId();
    QFuture<Outcome> running = onThreadOfItsOwn(m_hub, repositoryId, base, {}, std::move(progress), stop);
    const Outcome outcome = co_await running;
    // Rethrows here, in the caller's coroutine, the exception caught on the download thread.
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.folder;
}

QCoro::Task<QString> ModelHubDownloader::downloadFiles(QString repositoryId, QStringList files, QString base,
                                                       ProgressHandler progress, std::stop_token stop)
{
    // An empty list must be refused here, because fetchSnapshot() takes it as a request for its
    // own choice of model files and would fetch those instead.
    if (!ModelHubFiles::isValidRepositoryId(repositoryId) || files.isEmpty())
        throw ModelDownloadError::invalidModelId();
    QFuture<Outcome> running = onThreadOfItsOwn(m_hub, repositoryId, base, files, std::move(progress), stop);
    const Outcome outcome = co_await running;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.folder;
}

} // namespace velmora
