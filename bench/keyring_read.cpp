// What a key read costs the main thread when nothing read a key before it,
// as a user's first message after launch: the keyring's encrypted session is
// opened (key agreement, the cipher's first use), then the key asked for. Each
// round is a new process whose keyring thread is already talking to the
// service (it looked for an account that is not there, as a launch does), so
// the figure is the session and the read alone; "later key" is a second key
// read in the same process, over the session open by then. Run inside a
// keyring session:
//   dbus-run-session -- scripts/with-keyring.sh build/bench/bench_keyring_read 21
#include "Median.h"
#include "Velmora/Preferences/KeyringSecretStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <vector>

using velmora::KeyringSecretStore;

namespace {

const QString service = QStringLiteral("velmora-bench");
const QString firstKey = QStringLiteral("provider.bench-first");
const QString laterKey = QStringLiteral("provider.bench-later");

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

int child()
{
    KeyringSecretStore keyring(service);
    if (keyring.read(QStringLiteral("bench-absent")))
        return 2;
    QElapsedTimer clock;
    clock.start();
    const bool first = keyring.read(firstKey).has_value();
    const double firstMs = msSince(clock);
    clock.restart();
    const bool later = keyring.read(laterKey).has_value();
    const double laterMs = msSince(clock);
    if (!first || !later)
        return 3;
    QTextStream(stdout) << firstMs << ' ' << laterMs << '\n';
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && QByteArrayView(argv[1]) == "--child")
        return child();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    QTextStream out(stdout);
    try {
        KeyringSecretStore keyring(service);
        keyring.write(firstKey, QStringLiteral("sk-bench-first-0123456789abcdef"));
        keyring.write(laterKey, QStringLiteral("sk-bench-later-0123456789abcdef"));
    } catch (const std::exception &e) {
        out << "no keyring in this session: " << e.what() << "\n";
        return 1;
    }
    std::vector<double> first, later;
    for (int i = 0; i < rounds; ++i) {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            out << "round " << i << " failed (exit " << process.exitCode() << ")\n";
            return 1;
        }
        const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
        first.push_back(figures.value(0).toDouble());
        later.push_back(figures.value(1).toDouble());
    }
    KeyringSecretStore keyring(service);
    keyring.remove(firstKey);
    keyring.remove(laterKey);
    out << "first key read in a process (session and key), ms: median "
        << velmora::bench::median(first) << ", max " << *std::max_element(first.begin(), first.end()) << "\n"
        << "later key read, ms: median " << velmora::bench::median(later) << ", max "
        << *std::max_element(later.begin(), later.end()) << "\n";
    return 0;
}
