#pragma once

// TeX to SVG on a thread of its own. The converter (MathJax 3, bundled into
// the library's resources by the build) runs in a QJSEngine that lives on that
// thread; loading it takes about half a second and a conversion tens of
// milliseconds, so none of it runs on the main thread. Requests are served in
// order, one at a time; a conversion that runs longer than the time limit is
// interrupted and reported as failed. The script engine is let go after a
// while without requests (it holds tens of megabytes) and loaded again for
// the next one.
//
// Results arrive as signals on the thread that created the engine.

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>

class QThread;

namespace velmora {

class FormulaEngineWorker;

class FormulaEngine : public QObject {
    Q_OBJECT
public:
    // How long the script engine is kept without a request.
    static constexpr std::chrono::milliseconds kIdleUnload{20000};

    explicit FormulaEngine(std::chrono::milliseconds timeLimit = std::chrono::seconds(5),
                           std::chrono::milliseconds idleUnload = kIdleUnload, QObject *parent = nullptr);
    ~FormulaEngine() override;

    // Queues a conversion of formula (TeX without delimiters); a formula
    // already waiting or converting is not queued twice. The requests of one
    // turn of the event loop go to the converter together, and their results
    // come back in groups.
    void request(const QString &formula);
    // Loads the converter now instead of at the first request.
    void warmUp();
    bool isBusy(const QString &formula) const { return m_inFlight.contains(formula); }

    // The converter's script (an ECMAScript module) in the resources, and
    // its text.
    static QString bundlePath();
    static QString bundle();

Q_SIGNALS:
    void converted(const QString &formula, const QString &svg);
    void failed(const QString &formula, const QString &error);

private:
    struct Result {
        QString formula;
        QString svg;
        QString error;
    };
    void sendQueued();
    void finish(const QList<Result> &results);

    QThread *m_thread;
    FormulaEngineWorker *m_worker;
    std::chrono::milliseconds m_idleUnload;
    QSet<QString> m_inFlight;
    QStringList m_queued;
};

} // namespace velmora
