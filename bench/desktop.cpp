// Start-up time and idle memory of the desktop application, side by side
// with the smallest Qt Quick window as the floor. Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- scripts/with-keyring.sh build/bench/bench_desktop
// Each program is started N times with the software renderer, then with
// OpenGL; "first frame" is from starting the process to its first frame on
// screen; RSS is read two seconds after that, with 100 stored conversations
// (and once more with 5,000, for the sidebar over a long history).
// A second argument names another build of the application to measure, for
// A/B runs against a build of an earlier commit.
//
// With two programs or more after the count (`bench_desktop 9 old/velmora
// new/velmora`), it compares builds instead: each is started in turn, round
// after round, with the software renderer and 100 stored conversations, and it
// prints the median and the minimum of each figure, with the shared libraries
// mapped when idle.
#include "Velmora/Persistence/CDConversation.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

struct Run {
    double firstFrameMs = -1;
    double rssMb = -1;
    double newWindowMs = -1; // with VELMORA_STARTUP_REPORT=new-window
    double libraries = -1;   // shared objects mapped when idle
};

double rssOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

double librariesOf(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.contains(".so"))
            files.insert(line.mid(path));
    }
    return double(files.size());
}

Run measure(const QString &program, const QProcessEnvironment &env)
{
    Run run;
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return run;
    QByteArray out;
    while (clock.elapsed() < 20000 && !out.contains("first-frame")) {
        process.waitForReadyRead(50);
        out += process.readAllStandardOutput();
    }
    if (out.contains("first-frame"))
        run.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
    if (env.value(QStringLiteral("VELMORA_STARTUP_REPORT")) == QLatin1String("new-window")) {
        while (clock.elapsed() < 30000 && !out.contains("new-window ")) {
            process.waitForReadyRead(50);
            out += process.readAllStandardOutput();
        }
        const qsizetype at = out.indexOf("new-window ");
        if (at >= 0)
            run.newWindowMs = out.mid(at + 11).split('\n').first().trimmed().toDouble();
    }
    QThread::msleep(2000); // idle
    run.rssMb = rssOf(process.processId());
    run.libraries = librariesOf(process.processId());
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

double minimum(const std::vector<double> &values)
{
    return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

// Builds side by side: A, B, A, B, ... so that a busy machine weighs on each alike.
void compare(const QStringList &programs, int rounds, QProcessEnvironment env, QTextStream &out)
{
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    std::vector<std::vector<Run>> runs(programs.size());
    for (int i = 0; i < rounds; ++i)
        for (qsizetype p = 0; p < programs.size(); ++p)
            runs[p].push_back(measure(programs[p], env));
    out << "program (software, 100 stored)   first frame ms (median / min)   idle RSS MB (median / min)   "
           "libraries\n";
    for (qsizetype p = 0; p < programs.size(); ++p) {
        std::vector<double> frames, rss, libraries;
        for (const Run &run : runs[p]) {
            frames.push_back(run.firstFrameMs);
            rss.push_back(run.rssMb);
            libraries.push_back(run.libraries);
        }
        out << programs[p].leftJustified(33) << " "
            << (QString::number(median(frames), 'f', 1) + " / " + QString::number(minimum(frames), 'f', 1))
                   .leftJustified(32)
            << (QString::number(median(rss), 'f', 1) + " / " + QString::number(minimum(rss), 'f', 1)).leftJustified(29)
            << QString::number(median(libraries), 'f', 0) << "\n";
    }
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString application = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VELMORA_EXECUTABLE);
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
    env.insert(QStringLiteral("VELMORA_STARTUP_REPORT"), QStringLiteral("1"));
    env.insert(QStringLiteral("VELMORA_MODEL_CATALOGUE_URL"), QStringLiteral("http://127.0.0.1:9/"));

    // 100 stored conversations, as a user after some weeks; later 5,000, as one after years.
    const auto seed = [&home](int from, int to) {
        velmora::PersistenceController store(home.filePath(QStringLiteral("XDG_DATA_HOME/velmora/Velmora.sqlite")));
        velmora::ConversationManager manager(store.viewContext());
        for (int i = from; i < to; ++i)
            manager.create(QUuid::createUuid(), QStringLiteral("Conversation %1 about something").arg(i));
    };
    seed(0, 100);

    QTextStream out(stdout);
    if (argc > 3) {
        QStringList programs;
        for (int i = 2; i < argc; ++i)
            programs << QString::fromLocal8Bit(argv[i]);
        compare(programs, rounds, env, out);
        return 0;
    }
    // Medians of `rounds` starts: first frame, idle RSS and the new window's first frame.
    const auto medians = [rounds](const QString &program, const QProcessEnvironment &runEnv) {
        std::vector<double> frames, rss, second;
        for (int i = 0; i < rounds; ++i) {
            const Run run = measure(program, runEnv);
            frames.push_back(run.firstFrameMs);
            rss.push_back(run.rssMb);
            second.push_back(run.newWindowMs);
        }
        return Run{median(frames), median(rss), median(second)};
    };
    const auto row = [&out](const QString &name, const QString &renderer, const Run &run) {
        out << name.leftJustified(18) << renderer.leftJustified(11)
            << QString::number(run.firstFrameMs, 'f', 1).leftJustified(26) << QString::number(run.rssMb, 'f', 1)
            << "\n";
        out.flush();
    };
    out << "program           renderer   first frame (median ms)   idle RSS (median MB)\n";
    for (const char *renderer : {"software", "opengl"}) {
        QProcessEnvironment runEnv = env;
        if (QLatin1String(renderer) == QLatin1String("software"))
            runEnv.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        else
            runEnv.remove(QStringLiteral("QT_QUICK_BACKEND"));
        for (const auto &[name, program] : {std::pair{"minimal window", QStringLiteral(VELMORA_MINIMAL_QUICK)},
                                            std::pair{"velmora", application}})
            row(QString::fromLatin1(name), QString::fromLatin1(renderer), medians(program, runEnv));
    }

    // A sidebar over many conversations: the same start with 5,000 stored.
    seed(100, 5000);
    QProcessEnvironment manyEnv = env;
    manyEnv.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    row(QStringLiteral("velmora, 5,000"), QStringLiteral("software"),
        medians(application, manyEnv));

    // New Window: a second main window, a second after the first; RSS with both.
    manyEnv.insert(QStringLiteral("VELMORA_STARTUP_REPORT"), QStringLiteral("new-window"));
    const Run both = medians(application, manyEnv);
    out << "\nnew window (5,000 stored, software): first frame of the second window "
        << QString::number(both.newWindowMs, 'f', 1) << " ms (median); idle RSS with two windows "
        << QString::number(both.rssMb, 'f', 1) << " MB\n";
    return 0;
}
