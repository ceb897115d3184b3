#pragma once

// TeX to SVG in processes of their own. The converter (MathJax 3, bundled by
// the build into velmora-formula-converter) runs in a QJSEngine that compiles
// hot scripts to machine code; loading it takes about a quarter of a second
// and a conversion a few milliseconds. A converter that crashes, or runs
// longer than the time limit on one formula (and is killed), fails that
// formula only: a new process takes the formulas that were waiting. Nothing
// of a conversion runs on the application's threads, so no formula can stall
// or crash the application.
//
// Requests are served in order, several on their way to a process at once; a
// second process shares the work while many formulas wait. The processes end
// after a while without requests (each holds tens of megabytes) and start
// again for the next one.
//
// Results arrive as signals on the thread that created the engine, which
// must run an event loop.

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

namespace velmora {

class FormulaConverterProcess;

class FormulaEngine : public QObject {
    Q_OBJECT
public:
    // How long the converters are kept without a request.
    static constexpr std::chrono::milliseconds kIdleUnload{20000};
    // At most this many converter processes by default, the second started
    // only while more formulas wait than one converts in about half a second.
    static constexpr int kMaxConverters = 2;
    static constexpr int kBacklogForAnotherConverter = 100;

    explicit FormulaEngine(std::chrono::milliseconds timeLimit = std::chrono::seconds(5),
                           std::chrono::milliseconds idleUnload = kIdleUnload, int converters = kMaxConverters,
                           QObject *parent = nullptr);
    ~FormulaEngine() override;

    // Queues a conversion of formula (TeX without delimiters); a formula
    // already waiting or converting is not queued twice. The requests of one
    // turn of the event loop go to the converters together, and their results
    // come back in groups.
    void request(const QString &formula);
    // Starts a converter now instead of at the first request.
    void warmUp();
    bool isBusy(const QString &formula) const { return m_inFlight.contains(formula); }

    // The converter's executable: beside the application's modules when
    // installed, else in the build tree.
    static QString converterPath();

Q_SIGNALS:
    void converted(const QString &formula, const QString &svg);
    void failed(const QString &formula, const QString &error);

private:
    friend class FormulaConverterProcess;
    struct Result {
        QString formula;
        QString svg;
        QString error;
    };
    void sendQueued();
    void deliver(Result result);
    void flushResults();
    // A converter ended with formulas it had not answered: the first fails
    // with reason, the others wait for the next converter.
    void converterEnded(FormulaConverterProcess *converter, const QString &reason, bool loadFailed);
    void idleCheck();

    std::chrono::milliseconds m_timeLimit;
    std::chrono::milliseconds m_idleUnload;
    int m_maxConverters;
    std::vector<std::unique_ptr<FormulaConverterProcess>> m_converters;
    QSet<QString> m_inFlight;
    QStringList m_queued;
    bool m_sendScheduled = false;
    QList<Result> m_results;
    QTimer m_resultGroup;
    QTimer m_idle;
};

} // namespace velmora
