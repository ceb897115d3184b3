#include "Velmora/MessageRendering/FormulaEngine.h"

#include "FormulaConverter/FormulaConverterProtocol.h"
#include "Foundation/OnDemandModule.h"

#include <QProcess>

#include <algorithm>

namespace velmora {

namespace {

namespace Protocol = FormulaConverterProtocol;

// Formulas written to a converter ahead of its answers: enough that it never
// waits for the next, few enough that the others can still take the rest.
constexpr int kAheadPerConverter = 4;
// A converter's start, the bundle's loading included, may take this long.
constexpr std::chrono::milliseconds kLoadLimit{30000};
// Results go to the caches in groups, at least one every this often: each
// formula made ready renders the texts that show it again, which costs less
// once for many.
constexpr std::chrono::milliseconds kResultGroup{50};

} // namespace

// One converter process and the formulas it has not answered yet, in order.
class FormulaConverterProcess {
public:
    FormulaConverterProcess(FormulaEngine *engine, std::chrono::milliseconds limit)
        : m_engine(engine), m_limit(limit)
    {
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, engine, [this] { overran(); });
    }
    ~FormulaConverterProcess()
    {
        QProcess *process = nullptr;
        stop(&process);
        delete process;
    }

    int waiting() const { return int(m_waiting.size()); }
    bool running() const { return m_process != nullptr; }

    void start()
    {
        if (m_process)
            return;
        m_process = new QProcess;
        m_ready = false;
        m_overran = false;
        m_loadError.clear();
        m_buffer.clear();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(m_process, &QProcess::readyReadStandardOutput, m_engine, [this] { read(); });
        QObject::connect(m_process, &QProcess::finished, m_engine, [this] { ended(); });
        QObject::connect(m_process, &QProcess::errorOccurred, m_engine, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                m_loadError = QStringLiteral("The formula converter could not be started: ") + m_process->errorString();
                ended();
            }
        });
        m_deadline.start(std::max(m_limit, kLoadLimit));
        m_process->start(FormulaEngine::converterPath(), {});
    }

    void send(const QString &formula)
    {
        start();
        m_waiting.append(formula);
        if (m_ready && m_waiting.size() == 1)
            m_deadline.start(m_limit);
        m_process->write(Protocol::frame(Protocol::Formula, formula.toUtf8()));
    }

    // Ends the process and hands back what it had not answered; its
    // QProcess goes at the next turn of the event loop (it may be the one
    // telling of its end) unless kept, then the caller deletes it.
    QStringList stop(QProcess **kept = nullptr)
    {
        m_deadline.stop();
        if (QProcess *process = std::exchange(m_process, nullptr)) {
            QObject::disconnect(process, nullptr, m_engine, nullptr);
            process->kill();
            process->waitForFinished(1000);
            if (kept)
                *kept = process;
            else
                process->deleteLater();
        }
        return std::exchange(m_waiting, {});
    }

private:
    void read()
    {
        m_buffer += m_process->readAllStandardOutput();
        qsizetype at = 0;
        while (m_buffer.size() - at >= Protocol::kHeaderSize) {
            const auto [kind, size] = Protocol::header(QByteArrayView(m_buffer.constData() + at, Protocol::kHeaderSize));
            if (size > Protocol::kMaxFrame) {
                m_process->kill();
                break;
            }
            if (m_buffer.size() - at - Protocol::kHeaderSize < qsizetype(size))
                break;
            const QByteArray payload = m_buffer.mid(at + Protocol::kHeaderSize, size);
            at += Protocol::kHeaderSize + size;
            if (kind == Protocol::Ready) {
                m_ready = true;
                if (m_waiting.isEmpty())
                    m_deadline.stop();
                else
                    m_deadline.start(m_limit);
            } else if (kind == Protocol::LoadFailed) {
                m_loadError = QString::fromUtf8(payload);
            } else if ((kind == Protocol::Svg || kind == Protocol::Error) && !m_waiting.isEmpty()) {
                FormulaEngine::Result result{m_waiting.takeFirst(), {}, {}};
                (kind == Protocol::Svg ? result.svg : result.error) = QString::fromUtf8(payload);
                if (m_waiting.isEmpty())
                    m_deadline.stop();
                else
                    m_deadline.start(m_limit);
                m_engine->deliver(std::move(result));
            }
        }
        m_buffer.remove(0, at);
        m_engine->sendQueued();
    }

    void overran()
    {
        if (!m_process)
            return;
        m_overran = m_ready;
        if (!m_ready && m_loadError.isEmpty())
            m_loadError = QStringLiteral("The formula converter took too long to load");
        m_process->kill();
    }

    void ended()
    {
        if (!m_process)
            return;
        QString reason;
        bool loadFailed = false;
        if (m_overran) {
            reason = QStringLiteral("The formula took too long to convert");
        } else if (!m_ready) {
            loadFailed = true;
            reason = m_loadError.isEmpty() ? QStringLiteral("The formula converter stopped while loading")
                                           : m_loadError;
        } else {
            reason = QStringLiteral("The formula converter stopped");
        }
        m_engine->converterEnded(this, reason, loadFailed);
    }

    FormulaEngine *m_engine;
    std::chrono::milliseconds m_limit;
    QProcess *m_process = nullptr;
    QStringList m_waiting;
    QByteArray m_buffer;
    QTimer m_deadline;
    QString m_loadError;
    bool m_ready = false;
    bool m_overran = false;
};

FormulaEngine::FormulaEngine(std::chrono::milliseconds timeLimit, std::chrono::milliseconds idleUnload,
                             int converters, QObject *parent)
    : QObject(parent), m_timeLimit(timeLimit), m_idleUnload(idleUnload), m_maxConverters(std::max(1, converters))
{
    m_resultGroup.setSingleShot(true);
    connect(&m_resultGroup, &QTimer::timeout, this, &FormulaEngine::flushResults);
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        for (const auto &converter : m_converters)
            if (converter->waiting() == 0)
                converter->stop();
    });
}

FormulaEngine::~FormulaEngine()
{
    for (const auto &converter : m_converters)
        converter->stop();
}

QString FormulaEngine::converterPath()
{
    return helperProgramPath(QStringLiteral("velmora-formula-converter"));
}

void FormulaEngine::warmUp()
{
    if (m_converters.empty())
        m_converters.push_back(std::make_unique<FormulaConverterProcess>(this, m_timeLimit));
    m_converters.front()->start();
    idleCheck();
}

void FormulaEngine::request(const QString &formula)
{
    if (m_inFlight.contains(formula))
        return;
    m_inFlight.insert(formula);
    m_idle.stop();
    // Requests come one lookup at a time while a reply renders: they go to
    // the converters together, once this turn of the event loop is done.
    m_queued.append(formula);
    if (!std::exchange(m_sendScheduled, true))
        QMetaObject::invokeMethod(this, [this] {
            m_sendScheduled = false;
            sendQueued();
        }, Qt::QueuedConnection);
}

void FormulaEngine::sendQueued()
{
    if (m_queued.isEmpty())
        return;
    // Another converter while more formulas wait than one gets through soon.
    const int wanted = m_queued.size() > kBacklogForAnotherConverter ? m_maxConverters : 1;
    while (int(m_converters.size()) < wanted)
        m_converters.push_back(std::make_unique<FormulaConverterProcess>(this, m_timeLimit));
    while (!m_queued.isEmpty()) {
        FormulaConverterProcess *least = nullptr;
        for (int i = 0; i < int(m_converters.size()); ++i) {
            FormulaConverterProcess *converter = m_converters[size_t(i)].get();
            // A converter beyond the first that is not running is started only while many wait.
            if (i >= wanted && !converter->running())
                continue;
            if (!least || converter->waiting() < least->waiting())
                least = converter;
        }
        if (!least || least->waiting() >= kAheadPerConverter)
            break;
        least->send(m_queued.takeFirst());
    }
}

void FormulaEngine::deliver(Result result)
{
    m_results.append(std::move(result));
    if (!m_resultGroup.isActive())
        m_resultGroup.start(kResultGroup);
    idleCheck();
}

void FormulaEngine::flushResults()
{
    m_resultGroup.stop();
    const QList<Result> results = std::exchange(m_results, {});
    for (const Result &result : results) {
        m_inFlight.remove(result.formula);
        if (result.error.isEmpty())
            Q_EMIT converted(result.formula, result.svg);
        else
            Q_EMIT failed(result.formula, result.error);
    }
}

void FormulaEngine::converterEnded(FormulaConverterProcess *converter, const QString &reason, bool loadFailed)
{
    QStringList unanswered = converter->stop();
    if (loadFailed) {
        // The next converter would not load either: every formula waiting
        // fails now, and the next request tries again.
        for (const QString &formula : unanswered + std::exchange(m_queued, {}))
            deliver(Result{formula, {}, reason});
    } else if (!unanswered.isEmpty()) {
        // The formula it was on fails; the next converter takes the rest.
        deliver(Result{unanswered.takeFirst(), {}, reason});
        m_queued = unanswered + m_queued;
    }
    sendQueued();
    idleCheck();
}

void FormulaEngine::idleCheck()
{
    const bool busy = !m_queued.isEmpty()
                   || std::any_of(m_converters.begin(), m_converters.end(),
                                  [](const auto &converter) { return converter->waiting() > 0; });
    if (busy) {
        m_idle.stop();
        return;
    }
    // Nothing left to wait for: the last group goes now.
    if (!m_results.isEmpty())
        flushResults();
    if (!m_idle.isActive())
        m_idle.start(m_idleUnload);
}

} // namespace velmora
