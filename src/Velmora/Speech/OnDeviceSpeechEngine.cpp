/*
 * Runs whisper transcriptions on a pool of one thread per engine and hands the results back to the
 * awaiting coroutine. transcribe() reads the model path on the caller's side, then the worker
 * loads the model if needed and runs the pass, with an atomic flag carrying a stop request across.
 * Living engines are listed in a registry under a mutex, which stopAllPasses() goes through when
 * the application object is destroyed. shared() returns the override if one is set, otherwise one
 * engine created on first use.
 */
#include "Velmora/Speech/OnDeviceSpeechEngine.h"

#include "Foundation/Error.h"
#include "Threading/Cancellation.h"
#include "Velmora/Speech/WhisperModels.h"
#include "Velmora/Speech/WhisperModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

#include <atomic>
#include <mutex>

namespace velmora {

namespace {

class EngineError : public Error {
public:
    using Error::Error;
};

// whisper's language code for a locale: the locale's language part, with
// the few names whisper spells differently.
QString languageCode(const QLocale &locale)
{
    // The C locale's name is "C", which would otherwise become the code "c".
    if (locale.language() == QLocale::C)
        return QStringLiteral("en");
    // Keeps what precedes the first underscore: "pt_BR" gives "pt", and "nb_NO" gives "nb", which
    // then becomes "no".
    QString code = locale.name().section(QLatin1Char('_'), 0, 0).toLower();
    if (code == QLatin1String("nb"))
        code = QStringLiteral("no");
    return code;
}

class WhisperEngine;

// The engines alive, so that a pass still running when the application quits
// is stopped and waited for before the process tears down what it runs on.
struct LiveEngines {
    std::mutex mutex;
    std::vector<WhisperEngine *> engines;
    bool routineAdded = false;
};

LiveEngines &liveEngines()
{
    // Allocated once and never deleted, so an engine destroyed during static destruction, such as
    // the one in shared(), can still lock the mutex and unlist itself.
    static LiveEngines *live = new LiveEngines;
    return *live;
}

void stopAllPasses();

class WhisperEngine : public OnDeviceSpeechEngine, public std::enable_shared_from_this<WhisperEngine> {
public:
    // A thread count of 0 or less picks the ideal count, held between 1 and 4: 8 cores give 4
    // threads, 2 cores give 2.
    WhisperEngine(std::function<QString()> modelPath, int threads)
        : m_modelPath(std::move(modelPath))
        , m_threads(threads > 0 ? threads : std::min(4, std::max(1, QThread::idealThreadCount())))
    {
        // One pass at a time: a whisper model is not reentrant.
        m_pool.setMaxThreadCount(1);
        // A negative timeout keeps the worker thread from expiring between passes.
        m_pool.setExpiryTimeout(-1);
        LiveEngines &live = liveEngines();
        std::lock_guard lock(live.mutex);
        live.engines.push_back(this);
        // Without an application object the flag stays false, so a later engine can still register
        // the routine.
        if (!live.routineAdded && QCoreApplication::instance()) {
            live.routineAdded = true;
            qAddPostRoutine(stopAllPasses);
        }
    }
    ~WhisperEngine() override
    {
        {
            // Unlisting comes first, in its own scope, so the mutex is free again while the pool
            // is waited for.
            LiveEngines &live = liveEngines();
            std::lock_guard lock(live.mutex);
            std::erase(live.engines, this);
        }
        m_pool.waitForDone();
    }

    // Stops the pass under way and waits for the worker.
    void stopAndWait()
    {
        // The reference is weak, so lock() gives null once the pass and its coroutine have let go
        // of the flag.
        if (auto cancel = m_running.lock())
            cancel->store(true);
        m_pool.waitForDone();
    }

    // The path is asked for on every call, so a model installed or removed later is noticed
    // without a new engine.
    bool isAvailable() const override
    {
        const QString path = m_modelPath();
        return !path.isEmpty() && QFileInfo(path).isFile();
    }

    std::optional<QString> language(const QLocale &locale) const override
    {
        const QString code = languageCode(locale);
        if (code.isEmpty() || !whisper::knowsLanguage(code.toStdString()))
            return std::nullopt;
        return code;
    }

    QCoro::Task<QString> transcribe(std::vector<float> samples, QString language, bool partial,
                                    std::stop_token stop) override
    {
        throwIfCancelled(stop);
        // The flag is shared by the stop callback, the worker and this coroutine, so it outlives
        // whichever of them ends first. If stop is requested before the callback is registered,
        // the callback runs at once and the pass starts out cancelled.
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        m_running = cancel;
        std::stop_callback onStop(stop, [cancel] { cancel->store(true); });
        const QString path = m_modelPath();
        auto self = shared_from_this();
        struct Outcome {
            std::string text;
            std::string error;
            bool cancelled = false;
            bool ok = false;
        };
        // Named: GCC 12 destroys the temporaries of a co_await expression twice.
        QFuture<Outcome> pass = QtConcurrent::run(&m_pool, [self, path, samples = std::move(samples),
                                                            language = language.toStdString(), partial, cancel] {
            Outcome result;
            WhisperModel *model = self->model(path, result.error);
            if (!model)
                return result;
            WhisperModel::Request request;
            request.samples = samples.data();
            request.count = int(samples.size());
            request.language = language;
            request.threads = self->m_threads;
            request.partial = partial;
            request.cancel = cancel.get();
            result.ok = model->transcribe(request, result.text, result.error, result.cancelled);
            return result;
        });
        Outcome outcome = co_await pass;
        // A stop that arrives just as the pass succeeds still counts as a cancellation, and the
        // finished text is discarded. Cancellation is also checked before failure, so an aborted
        // pass is not reported as an engine error.
        if (outcome.cancelled || stop.stop_requested())
            throw Cancelled{};
        if (!outcome.ok)
            throw EngineError(QString::fromStdString(outcome.error));
        co_return QString::fromStdString(outcome.text);
    }

private:
    // On the worker thread: the model of path, loaded once.
    WhisperModel *model(const QString &path, std::string &error)
    {
        if (path.isEmpty()) {
            error = "No speech model is installed.";
            return nullptr;
        }
        // The old model is released before the new one is loaded, so the two are not in memory
        // together. A failed load leaves the path empty, and the next pass tries again.
        if (!m_model || m_loadedPath != path) {
            m_model.reset();
            m_model = whisper::loadModel(path.toStdString(), error);
            m_loadedPath = m_model ? path : QString();
        }
        return m_model.get();
    }

    std::function<QString()> m_modelPath;
    int m_threads;
    QThreadPool m_pool;
    std::weak_ptr<std::atomic<bool>> m_running; // the cancel flag of the latest pass
    std::unique_ptr<WhisperModel> m_model; // worker thread only
    QString m_loadedPath;
};

// Works on a copy of the list, because waiting with the mutex held would block an engine's
// destructor, which needs it to unlist itself.
void stopAllPasses()
{
    LiveEngines &live = liveEngines();
    std::vector<WhisperEngine *> engines;
    {
        std::lock_guard lock(live.mutex);
        engines = live.engines;
    }
    for (WhisperEngine *engine : engines)
        engine->stopAndWait();
}

std::mutex &sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<OnDeviceSpeechEngine> &sharedOverride()
{
    static std::shared_ptr<OnDeviceSpeechEngine> engine;
    return engine;
}

} // namespace

std::shared_ptr<OnDeviceSpeechEngine> OnDeviceSpeechEngine::shared()
{
    std::lock_guard lock(sharedMutex());
    if (sharedOverride())
        return sharedOverride();
    // Created on the first call that finds no override, then kept. Setting an override and later
    // clearing it with null brings back this same engine with its loaded model.
    static std::shared_ptr<OnDeviceSpeechEngine> engine =
        std::make_shared<WhisperEngine>([] { return installedWhisperModelPath(); }, 0);
    return engine;
}

void OnDeviceSpeechEngine::setShared(std::shared_ptr<OnDeviceSpeechEngine> engine)
{
    std::lock_guard lock(sharedMutex());
    sharedOverride() = std::move(engine);
}

std::shared_ptr<OnDeviceSpeechEngine> OnDeviceSpeechEngine::whisper(QString modelPath, int threads)
{
    return std::make_shared<WhisperEngine>([modelPath] { return modelPath; }, threads);
}

} // namespace velmora
