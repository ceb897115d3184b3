/*
 * Finds the feed address, fetches the feed, compares the version it names with the running one and
 * emits the result as a title and message. checkForUpdates clears m_canCheck before starting the
 * check coroutine, which sets it again once it has an outcome, so checks do not overlap. Errors
 * thrown during the fetch become a Failed outcome and reach the user the same way as a success.
 */
#include "Velmora/AppShell/SoftwareUpdater.h"

#include "Foundation/Error.h"
#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/StorageKey.h"

#include <QCoreApplication>

#ifndef VELMORA_UPDATE_URL
#define VELMORA_UPDATE_URL ""
#endif

namespace velmora {

namespace {

// A release feed is a few bytes; anything larger is not one.
constexpr qsizetype feedLimit = 64 * 1024;

// A feed that starts with a brace is judged as JSON only: a broken object or a version that is no
// string gives nothing, with no second try as plain text.
std::optional<QString> versionIn(const QByteArray &feed)
{
    const QByteArray text = feed.trimmed();
    if (text.startsWith('{')) {
        try {
            const Json object = json::parse(text);
            if (object.is_object() && object.contains("version") && object.at("version").is_string())
                return QString::fromStdString(object.at("version").get<std::string>()).trimmed();
        } catch (const std::exception &) {
        }
        return std::nullopt;
    }
    // Text "1.4.0" followed by lines of notes gives 1.4.0. Splitting an empty feed still yields
    // one empty element, so first() is valid.
    const QString line = QString::fromUtf8(text.split('\n').first()).trimmed();
    return line.isEmpty() ? std::nullopt : std::optional<QString>(line);
}

} // namespace

SoftwareUpdater::SoftwareUpdater(SettingsStore &standard, QString runningVersion, QObject *parent)
    : QObject(parent), m_standard(standard), m_runningVersion(std::move(runningVersion))
{
}

SoftwareUpdater &SoftwareUpdater::shared()
{
    static auto *updater = new SoftwareUpdater(standardDefaults(), QCoreApplication::applicationVersion());
    return *updater;
}

std::optional<QUrl> SoftwareUpdater::address() const
{
    // The built-in address replaces only an absent setting; a setting that comes back blank is
    // kept and leads to no address.
    const QString text = m_standard.stringValue(rawValue(StorageKey::softwareUpdateURL))
                             .value_or(QStringLiteral(VELMORA_UPDATE_URL))
                             .trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return QUrl(text);
}

SoftwareUpdater::Outcome SoftwareUpdater::outcomeOf(const QByteArray &feed, const QString &runningVersion)
{
    const auto latest = versionIn(feed);
    // Text without a leading number, such as "latest", parses to a null version and is reported as
    // a failure.
    const QVersionNumber newest = latest ? QVersionNumber::fromString(*latest) : QVersionNumber();
    if (newest.isNull())
        return {Outcome::Failed, QString(), tr("The update address did not name a version.")};
    // Segments compare as numbers, so 1.10.0 is newer than 1.9.0. A suffix is not parsed:
    // 1.4.0-beta counts as equal to 1.4.0.
    if (newest > QVersionNumber::fromString(runningVersion))
        return {Outcome::NewerAvailable, *latest,
                tr("Velmora %1 is available; you have %2. Install it with your package manager.")
                    .arg(*latest, runningVersion)};
    return {Outcome::UpToDate, *latest, tr("Velmora %1 is the newest version.").arg(runningVersion)};
}

void SoftwareUpdater::checkForUpdates()
{
    if (!m_canCheck)
        return;
    const auto url = address();
    if (!url) {
        finish({Outcome::NoAddress, QString(),
                tr("Velmora is updated by your package manager: its software updates bring new versions.")});
        return;
    }
    m_canCheck = false;
    Q_EMIT canCheckForUpdatesChanged();
    check(QPointer<SoftwareUpdater>(this), *url);
}

// Static, with its arguments taken by value, so the coroutine frame owns what it needs even if the
// updater is destroyed during the fetch.
QCoro::Task<> SoftwareUpdater::check(QPointer<SoftwareUpdater> self, QUrl address)
{
    Outcome outcome;
    try {
        HttpRequest request;
        request.url = address;
        request.headers.add("Accept", "application/json, text/plain");
        request.idleTimeout = std::chrono::seconds(30);
        request.totalTimeout = std::chrono::seconds(60);
        request.redirects = RedirectPolicy::SameOrigin;
        const HttpClient::Complete answer = co_await HttpClient::forCurrentThread().fetch(std::move(request), feedLimit);
        // The throw lands in the catch below and becomes the text of the Failed outcome.
        if (answer.head.status != 200)
            throw Error(tr("the address answered with status %1").arg(answer.head.status));
        if (!self)
            co_return;
        outcome = outcomeOf(answer.body, self->m_runningVersion);
    } catch (const std::exception &e) {
        outcome = {Outcome::Failed, QString(), tr("Could not check for updates: %1").arg(errorMessage(e))};
    }
    // Repeated here because a failed fetch skips the test inside the try block.
    if (!self)
        co_return;
    // The flag is set again before the result is emitted, so a receiver of checkFinished can start
    // another check at once.
    self->m_canCheck = true;
    Q_EMIT self->canCheckForUpdatesChanged();
    self->finish(outcome);
}

void SoftwareUpdater::finish(const Outcome &outcome)
{
    Q_EMIT checkFinished(tr("Check for Updates"), outcome.message);
}

} // namespace velmora
