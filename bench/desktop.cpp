// Start-up time and idle memory of the desktop application, side by side
// with two floors: the smallest Qt Quick window, and the application's own
// stack with an empty window (bench_stack_floor: the libraries the
// application links, QApplication and Qt Quick Controls). Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- scripts/with-keyring.sh build/bench/bench_desktop
// Each program is started N times with the software renderer, then with
// OpenGL, in turns (minimal window, stack floor, then Velmora without a provider, which
// shows the welcome sheet, then Velmora with a provider whose key is in the
// keyring, as a user's every launch after the first), so that a busy moment
// weighs on each alike; "first frame" is from starting the process to its
// first frame on screen; "after it" is the longest the main thread took to
// answer the window manager's ping, sent every millisecond over the 1.5 s
// after the first frame (a click then waits as long); RSS is read two seconds
// after that frame, from outside the process, with 100 stored conversations
// (and once more with 5,000, for the sidebar over a long history), and with
// two windows two seconds after the second's first frame. Targets: the launch
// with a provider and its key within 1.5 times the stack floor's first frame
// (the ratio taken round by round, as the machine's speed drifts), and its idle
// RSS at most 20 MB above the floor's.
// A second argument names another build of the application to measure, for
// A/B runs against a build of an earlier commit. `bench_desktop --home DIR`
// only makes the home with a provider and its key in a new folder in DIR and
// prints its path, for a launch profiled by hand (in the same keyring session).
//
// With two programs or more after the count (`bench_desktop 9 old/velmora
// new/velmora`), it compares builds instead: each is started in turn, round
// after round, with the software renderer, 100 stored conversations and a
// provider with its key (when the keyring can be reached), and it prints the
// median and the minimum of each figure, with the shared libraries mapped
// when idle.
#include "ProcessMemory.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/ProviderManager.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/KeyringSecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Providers/LLMProviderSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include "XDisplayDriver.h"

#include <algorithm>
#include <vector>

namespace {

struct Run {
    double firstFrameMs = -1;
    double afterFirstFrameMs = -1; // the longest ping answer in the 1.5 s after it
    double rssMb = -1;
    double newWindowMs = -1; // with VELMORA_STARTUP_REPORT=new-window
    double libraries = -1;   // shared objects mapped when idle
};

using velmora::bench::rssOf;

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
    QElapsedTimer sinceFirstFrame;
    sinceFirstFrame.start();
    if (out.contains("first-frame")) {
        run.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
        static velmora::bench::XDisplayDriver display;
        std::vector<xcb_window_t> windows;
        while (display.connected() && windows.empty() && sinceFirstFrame.elapsed() < 500)
            windows = display.windowsOf(std::uint32_t(process.processId()));
        if (!windows.empty()) {
            display.startPinging(windows.front(), std::chrono::milliseconds(1));
            QThread::msleep(std::max<qint64>(0, 1500 - sinceFirstFrame.elapsed()));
            for (const velmora::bench::XDisplayDriver::Ping &ping : display.stopPinging())
                run.afterFirstFrameMs = std::max(run.afterFirstFrameMs, ping.delay);
        }
    }
    if (env.value(QStringLiteral("VELMORA_STARTUP_REPORT")) == QLatin1String("new-window")) {
        while (clock.elapsed() < 30000 && !out.contains("new-window ")) {
            process.waitForReadyRead(50);
            out += process.readAllStandardOutput();
        }
        const qsizetype at = out.indexOf("new-window ");
        if (at >= 0)
            run.newWindowMs = out.mid(at + 11).split('\n').first().trimmed().toDouble();
        sinceFirstFrame.restart(); // the idle wait is the second window's
    }
    QThread::msleep(std::max<qint64>(0, 2000 - sinceFirstFrame.elapsed())); // idle
    run.rssMb = rssOf(process.processId());
    run.libraries = librariesOf(process.processId());
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    return run;
}

// 100 stored conversations, an OpenAI-compatible provider with its key and
// default model, and the consent given; false when the keyring cannot be reached.
bool seedProvider(const QTemporaryDir &home)
{
    try {
        velmora::KeyringSecretStore keyring;
        velmora::PersistenceController store(home.filePath(QStringLiteral("XDG_DATA_HOME/velmora/Velmora.sqlite")),
                                             &keyring);
        velmora::ConversationManager manager(store.viewContext());
        for (int i = 0; i < 100; ++i)
            manager.create(QUuid::createUuid(), QStringLiteral("Conversation %1 about something").arg(i));
        // A closed port: nothing at launch waits for the provider.
        velmora::OpenAICompatibleSettings settings(
            QStringLiteral("Local"), velmora::LLMVendor::openaiCompatible, QStringLiteral("http://127.0.0.1:9/v1"),
            QStringLiteral("Authorization"), QStringLiteral("Bearer sk-bench-0123456789"), QStringList{QStringLiteral("m")});
        auto row = velmora::insertProviderRow(settings, store.viewContext());
        velmora::ProviderManager(store.viewContext()).save(*row);
    } catch (const velmora::SecretStoreError &) {
        return false;
    } catch (const velmora::StoreError &error) {
        // Saving the provider reads its key back: without a keyring it is the
        // save that fails.
        QTextStream(stderr) << error.what() << "\n";
        return false;
    }
    const QString config = home.filePath(QStringLiteral("XDG_CONFIG_HOME/velmora/"));
    velmora::SettingsStore(config + QStringLiteral("group.app.velmora.sqlite"))
        .setValue(velmora::rawValue(velmora::StorageKey::defaultModel), QStringLiteral("m"));
    velmora::SettingsStore(config + QStringLiteral("defaults.sqlite"))
        .setValue(velmora::rawValue(velmora::StorageKey::thirdPartyDataSharingConsented), true);
    return true;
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
    out << "program (software, 100 stored)   first frame ms (median / min)   after it ms (median / max)   "
           "idle RSS MB (median / min)   libraries\n";
    for (qsizetype p = 0; p < programs.size(); ++p) {
        std::vector<double> frames, after, rss, libraries;
        for (const Run &run : runs[p]) {
            frames.push_back(run.firstFrameMs);
            after.push_back(run.afterFirstFrameMs);
            rss.push_back(run.rssMb);
            libraries.push_back(run.libraries);
        }
        out << programs[p].leftJustified(33) << " "
            << (QString::number(median(frames), 'f', 1) + " / " + QString::number(minimum(frames), 'f', 1))
                   .leftJustified(32)
            << (QString::number(median(after), 'f', 1) + " / "
                + QString::number(*std::max_element(after.begin(), after.end()), 'f', 1))
                   .leftJustified(29)
            << (QString::number(median(rss), 'f', 1) + " / " + QString::number(minimum(rss), 'f', 1)).leftJustified(29)
            << QString::number(median(libraries), 'f', 0) << "\n";
    }
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArrayView(argv[1]) == "--home") {
        // For profiling a launch by hand: the home with a provider and its key
        // (in this session's keyring), kept in the folder given.
        const QString folder = QString::fromLocal8Bit(argv[2]);
        QTemporaryDir home(folder + QStringLiteral("/home-XXXXXX"));
        home.setAutoRemove(false);
        if (!seedProvider(home))
            return 1;
        QTextStream(stdout) << home.path() << "\n";
        return 0;
    }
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
        // A user's every launch after the first: a provider and its key in the
        // keyring (without a keyring, the first launch and its welcome sheet).
        QTemporaryDir keyedHome;
        QProcessEnvironment keyedEnv = env;
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            keyedEnv.insert(QString::fromLatin1(name), keyedHome.filePath(QString::fromLatin1(name)));
        const bool keyed = seedProvider(keyedHome);
        out << (keyed ? "with a provider and its key\n" : "(no keyring: the first launch, with the welcome sheet)\n");
        compare(programs, rounds, keyed ? keyedEnv : env, out);
        return 0;
    }
    // Medians of `rounds` starts of each program, in turns: first frame, idle
    // RSS and the new window's first frame.
    using Program = std::pair<QString, QProcessEnvironment>;
    // Each round's first frames, kept for the ratios taken round by round (as
    // the machine's speed drifts) of one program's first frame over another's.
    std::vector<std::vector<double>> roundFrames;
    const auto ratios = [&roundFrames](size_t of, size_t over) {
        std::vector<double> result;
        for (size_t i = 0; i < roundFrames[of].size(); ++i)
            result.push_back(roundFrames[of][i] / roundFrames[over][i]);
        return result;
    };
    const auto medians = [rounds, &roundFrames](const std::vector<Program> &programs) {
        std::vector<std::vector<double>> frames(programs.size()), after(programs.size()), rss(programs.size()),
            second(programs.size());
        for (int i = 0; i < rounds; ++i) {
            for (size_t p = 0; p < programs.size(); ++p) {
                const Run run = measure(programs[p].first, programs[p].second);
                frames[p].push_back(run.firstFrameMs);
                after[p].push_back(run.afterFirstFrameMs);
                rss[p].push_back(run.rssMb);
                second[p].push_back(run.newWindowMs);
            }
        }
        roundFrames = frames;
        std::vector<Run> result;
        for (size_t p = 0; p < programs.size(); ++p)
            result.push_back(Run{median(frames[p]), median(after[p]), median(rss[p]), median(second[p])});
        return result;
    };
    const auto row = [&out](const QString &name, const QString &renderer, const Run &run) {
        out << name.leftJustified(22) << renderer.leftJustified(11)
            << QString::number(run.firstFrameMs, 'f', 1).leftJustified(26)
            << QString::number(run.afterFirstFrameMs, 'f', 1).leftJustified(23) << QString::number(run.rssMb, 'f', 1)
            << "\n";
        out.flush();
    };
    // The same home with a provider and its key: the launch reads the key from the keyring.
    QTemporaryDir keyedHome;
    QProcessEnvironment keyedEnv = env;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        keyedEnv.insert(QString::fromLatin1(name), keyedHome.filePath(QString::fromLatin1(name)));
    const bool keyed = seedProvider(keyedHome);
    if (!keyed)
        out << "(no keyring in this session: the launch with a provider and its key is left out)\n";

    out << "program               renderer   first frame (median ms)   after it (median ms)   idle RSS (median MB)\n";
    for (const char *renderer : {"software", "opengl"}) {
        std::vector<Program> programs{
            {QStringLiteral(VELMORA_MINIMAL_QUICK), env}, {QStringLiteral(VELMORA_STACK_FLOOR), env}, {application, env}};
        if (keyed)
            programs.emplace_back(application, keyedEnv);
        for (Program &program : programs) {
            if (QLatin1String(renderer) == QLatin1String("software"))
                program.second.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
            else
                program.second.remove(QStringLiteral("QT_QUICK_BACKEND"));
        }
        const std::vector<Run> runs = medians(programs);
        const char *names[] = {"minimal window", "stack floor", "velmora, welcome", "velmora, provider+key"};
        for (size_t p = 0; p < runs.size(); ++p)
            row(QString::fromLatin1(names[p]), QString::fromLatin1(renderer), runs[p]);
        const auto ratioLine = [&](size_t of, size_t over, const char *target) {
            const std::vector<double> r = ratios(of, over);
            out << "  " << names[of] << " over the " << names[over] << ", " << renderer << ", round by round: median "
                << QString::number(median(r), 'f', 2) << " (min " << QString::number(minimum(r), 'f', 2) << target
                << ")\n";
        };
        ratioLine(runs.size() - 1, 0, "");
        ratioLine(1, 0, "");
        ratioLine(runs.size() - 1, 1, ", target 1.5");
        out << "  " << names[runs.size() - 1] << " idle RSS over the stack floor's, " << renderer << ": "
            << QString::number(runs.back().rssMb - runs[1].rssMb, 'f', 1) << " MB (target at most 20)\n";
    }

    // A sidebar over many conversations: the same start with 5,000 stored.
    seed(100, 5000);
    QProcessEnvironment manyEnv = env;
    manyEnv.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    row(QStringLiteral("velmora, 5,000"), QStringLiteral("software"), medians({{application, manyEnv}}).front());

    // New Window: a second main window, a second after the first; RSS with both.
    manyEnv.insert(QStringLiteral("VELMORA_STARTUP_REPORT"), QStringLiteral("new-window"));
    const Run both = medians({{application, manyEnv}}).front();
    out << "\nnew window (5,000 stored, software): first frame of the second window "
        << QString::number(both.newWindowMs, 'f', 1) << " ms (median); idle RSS with two windows "
        << QString::number(both.rssMb, 'f', 1) << " MB\n";
    return 0;
}
