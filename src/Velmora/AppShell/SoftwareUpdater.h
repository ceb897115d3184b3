#pragma once

// "Check for Updates…": software comes from the package manager here, so
// nothing is ever downloaded or run. When an address is configured (the
// setting softwareUpdateURL, whose default a packager sets at build time),
// the check reads the newest release's version from it — a JSON object
// {"version": "1.4.0"}, or the version alone as text — and says whether it is
// newer than the running one. Without an address the check says that updates
// come from the package manager.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

class SettingsStore;

class SoftwareUpdater : public QObject {
    Q_OBJECT
    // False while a check runs.
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    struct Outcome {
        enum Kind { NoAddress, UpToDate, NewerAvailable, Failed };
        Kind kind = NoAddress;
        QString latestVersion;
        QString message; // what the user is told
    };

    // The address from the standard suite's softwareUpdateURL setting.
    explicit SoftwareUpdater(SettingsStore &standard, QString runningVersion, QObject *parent = nullptr);
    static SoftwareUpdater &shared();

    bool canCheckForUpdates() const { return m_canCheck; }
    std::optional<QUrl> address() const;
    const QString &runningVersion() const { return m_runningVersion; }

    // Starts a check the user asked for; nothing while one runs.
    Q_INVOKABLE void checkForUpdates();

    // The outcome of a feed's answer, for the running version.
    static Outcome outcomeOf(const QByteArray &feed, const QString &runningVersion);

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void checkFinished(const QString &title, const QString &message);

private:
    static QCoro::Task<> check(QPointer<SoftwareUpdater> self, QUrl address);
    void finish(const Outcome &outcome);

    SettingsStore &m_standard;
    QString m_runningVersion;
    bool m_canCheck = true;
};

} // namespace velmora
