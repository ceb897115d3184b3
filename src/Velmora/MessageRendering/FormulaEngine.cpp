#include "Velmora/MessageRendering/FormulaEngine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJSEngine>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora {

namespace {

// The converter's code draws harmless "used before its declaration" notes
// from the script compiler; they are dropped while it loads.
thread_local bool t_loadingBundle = false;
QtMessageHandler g_previousHandler = nullptr;

void bundleMessageFilter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (t_loadingBundle && context.category && qstrcmp(context.category, "qt.qml.compiler") == 0)
        return;
    if (g_previousHandler) {
        g_previousHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void installBundleMessageFilter()
{
    static std::once_flag once;
    std::call_once(once, [] { g_previousHandler = qInstallMessageHandler(bundleMessageFilter); });
}

// Interrupts the script engine when a conversion passes its deadline.
class Watchdog {
public:
    explicit Watchdog(QJSEngine *engine) : m_engine(engine), m_thread([this] { run(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void arm(std::chrono::milliseconds limit)
    {
        std::lock_guard lock(m_mutex);
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_wake.notify_one();
    }
    void disarm()
    {
        std::lock_guard lock(m_mutex);
        m_deadline.reset();
        m_wake.notify_one();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (!m_deadline) {
                m_wake.wait(lock);
                continue;
            }
            const auto deadline = *m_deadline;
            if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout && m_deadline == deadline) {
                m_engine->setInterrupted(true);
                m_deadline.reset();
            }
        }
    }

    QJSEngine *m_engine;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

// Lives on the engine's thread; created and destroyed there.
class FormulaEngineWorker : public QObject {
public:
    explicit FormulaEngineWorker(std::chrono::milliseconds limit) : m_limit(limit) {}
    ~FormulaEngineWorker() override
    {
        m_watchdog.reset();
    }

    // The converter's script engine holds tens of megabytes, and most chats
    // show no formula: it is let go once it has had nothing to convert for a
    // while (formulas converted before are kept as SVG), and loaded again for
    // the next one.
    void idleFor(std::chrono::milliseconds idle)
    {
        if (!m_idle) {
            m_idle = new QTimer(this);
            m_idle->setSingleShot(true);
            connect(m_idle, &QTimer::timeout, this, [this] { unload(); });
        }
        m_idle->start(idle);
    }
    void unload()
    {
        m_function = QJSValue();
        m_watchdog.reset();
        m_engine.reset();
        m_loadError.clear();
    }
    bool loaded() const { return m_engine != nullptr; }

    // The SVG of formula; throws a message on failure.
    QString convert(const QString &formula)
    {
        if (m_closing)
            throw QStringLiteral("The formula converter was closed");
        load();
        if (!m_function.isCallable())
            throw m_loadError;
        m_watchdog->arm(m_limit);
        QJSValue result = m_function.call({formula});
        // Qt 6.4's engine, caching a property write of strict code the first
        // time that write runs, reports it as failed when an inherited setter
        // did it by adding a property to the object (the value is written):
        // the script throws a bare "Type error" there, once, and that write
        // takes the engine's general path from then on. The conversion is run
        // again; each retry has left one such write behind, and the converter
        // has only a few of them.
        for (int retry = 0; retry < kBareTypeErrorRetries && isBareTypeError(result) && !m_engine->isInterrupted();
             ++retry)
            result = m_function.call({formula});
        m_watchdog->disarm();
        const bool interrupted = m_engine->isInterrupted();
        m_engine->setInterrupted(false);
        if (interrupted)
            throw QStringLiteral("The formula took too long to convert");
        if (result.isError())
            throw result.toString();
        if (!result.isString())
            throw QStringLiteral("The converter returned no text");
        return result.toString();
    }

    void load()
    {
        if (m_engine)
            return;
        m_engine = std::make_unique<QJSEngine>();
        m_watchdog = std::make_unique<Watchdog>(m_engine.get());
        if (!QFile::exists(FormulaEngine::bundlePath())) {
            m_loadError = QStringLiteral("The formula converter is missing from the build");
            return;
        }
        installBundleMessageFilter();
        t_loadingBundle = true;
        m_watchdog->arm(std::max(m_limit, std::chrono::milliseconds(30000)));
        const QJSValue loaded = m_engine->importModule(FormulaEngine::bundlePath());
        m_watchdog->disarm();
        t_loadingBundle = false;
        m_engine->setInterrupted(false);
        if (loaded.isError()) {
            m_loadError = QStringLiteral("The formula converter did not load: ") + loaded.toString();
            return;
        }
        // An exception thrown while the module runs is not returned: the
        // entry point is then missing.
        m_function = m_engine->globalObject().property(QStringLiteral("velmoraTexToSvg"));
        if (!m_function.isCallable())
            m_loadError = QStringLiteral("The formula converter has no entry point");
    }

    // Conversions still queued when the engine closes are not started.
    void close() { m_closing = true; }

private:
    static constexpr int kBareTypeErrorRetries = 16;
    static bool isBareTypeError(const QJSValue &result)
    {
        return result.isError() && result.errorType() == QJSValue::TypeError
            && result.property(QStringLiteral("message")).toString() == QLatin1String("Type error");
    }

    std::atomic<bool> m_closing = false;
    std::chrono::milliseconds m_limit;
    QTimer *m_idle = nullptr;
    std::unique_ptr<QJSEngine> m_engine;
    std::unique_ptr<Watchdog> m_watchdog;
    QJSValue m_function;
    QString m_loadError;
};

FormulaEngine::FormulaEngine(std::chrono::milliseconds timeLimit, std::chrono::milliseconds idleUnload,
                             QObject *parent)
    : QObject(parent), m_thread(new QThread(this)), m_worker(new FormulaEngineWorker(timeLimit)),
      m_idleUnload(idleUnload)
{
    m_thread->setObjectName(QStringLiteral("FormulaEngine"));
    m_worker->moveToThread(m_thread);
    m_thread->start(QThread::LowPriority);
}

FormulaEngine::~FormulaEngine()
{
    // The worker (and its script engine) goes on its own thread, after what
    // it is doing: a deleteLater from the thread's finished signal would
    // never run, the thread's event loop having ended by then.
    m_worker->close();
    FormulaEngineWorker *worker = m_worker;
    QThread *thread = m_thread;
    QMetaObject::invokeMethod(worker, [worker, thread] {
        delete worker;
        thread->quit();
    });
    m_thread->wait();
}

QString FormulaEngine::bundlePath()
{
    return QStringLiteral(":/velmora/mathjax/tex-svg.mjs");
}

QString FormulaEngine::bundle()
{
    QFile file(bundlePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void FormulaEngine::warmUp()
{
    FormulaEngineWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, idle = m_idleUnload] {
        worker->load();
        worker->idleFor(idle);
    });
}

void FormulaEngine::request(const QString &formula)
{
    if (m_inFlight.contains(formula))
        return;
    m_inFlight.insert(formula);
    // Requests come one lookup at a time while a reply renders: they go to
    // the worker together, once this turn of the event loop is done.
    m_queued.append(formula);
    if (m_queued.size() == 1)
        QMetaObject::invokeMethod(this, &FormulaEngine::sendQueued, Qt::QueuedConnection);
}

void FormulaEngine::sendQueued()
{
    const QStringList formulas = std::exchange(m_queued, {});
    if (formulas.isEmpty())
        return;
    QPointer<FormulaEngine> self(this);
    FormulaEngineWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [self, worker, formulas, idle = m_idleUnload] {
        // The results go back in groups, a group at least every 50 ms: each
        // formula made ready renders the texts that show it again, which
        // costs less once for many.
        QList<Result> results;
        QElapsedTimer sent;
        sent.start();
        auto post = [&] {
            QMetaObject::invokeMethod(self, [self, results = std::exchange(results, {})] {
                if (self)
                    self->finish(results);
            });
            sent.restart();
        };
        for (const QString &formula : formulas) {
            Result result{formula, {}, {}};
            try {
                result.svg = worker->convert(formula);
            } catch (const QString &message) {
                result.error = message;
            }
            results.append(std::move(result));
            if (sent.elapsed() >= 50)
                post();
        }
        if (!results.isEmpty())
            post();
        worker->idleFor(idle);
    });
}

void FormulaEngine::finish(const QList<Result> &results)
{
    for (const Result &result : results) {
        m_inFlight.remove(result.formula);
        if (result.error.isEmpty())
            Q_EMIT converted(result.formula, result.svg);
        else
            Q_EMIT failed(result.formula, result.error);
    }
}

} // namespace velmora
