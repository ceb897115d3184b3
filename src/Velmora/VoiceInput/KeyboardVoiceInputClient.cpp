/*
 * Starts, stops, cancels and resumes a dictation in a host application over HTTP, and follows it
 * on two event streams. A start first posts straight to the base URL in the shared store; if no
 * host answers there, or it is not ready to record, a link opens the host and the code polls until
 * it reports healthy. The task id ties the steps together: it is written to the store and to
 * m_taskId before the first request, because requests read it from there. Coroutines and callbacks
 * can outlive the client, so they hold a copy of the m_alive flag and test it before touching
 * members again.
 */
#include "Velmora/VoiceInput/KeyboardVoiceInputClient.h"

#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "Foundation/Logger.h"
#include "Foundation/UuidText.h"
#include "Threading/Cancellation.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUuid>

#include <QCoro/QCoroTimer>

namespace velmora {

namespace {

using Kind = KeyboardVoiceInputError::Kind;

// Built on first use, so it does not depend on the initialisation order of other static objects.
const Logger &clientLog()
{
    static const Logger log(QStringLiteral("KeyboardVoiceInput"));
    return log;
}

// Escapes everything except letters, digits and "-._~", so a value cannot end its own query item:
// "a&b=c" becomes "a%26b%3Dc".
QByteArray encoded(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

std::optional<QUrl> validBase(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// The error body's "message", when the body is one.
std::optional<QString> errorMessageOf(const QByteArray &body)
{
    // Anything thrown while parsing or reading counts as "no message", so callers can pass any
    // reply body, an empty one included.
    try {
        const Json object = json::parse(body);
        if (const auto error = json::optional<Json>(object, "error"))
            return json::required<QString>(*error, "message");
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

// Gives nullopt for a body that is not JSON or has no error object, which startDirectly treats as
// "not busy".
std::optional<QString> errorCodeOf(const QByteArray &body)
{
    try {
        const Json object = json::parse(body);
        if (const auto error = json::optional<Json>(object, "error"))
            return json::lenient<QString>(*error, "code");
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

} // namespace

// Elapsed time counts from the creation of the clock, so only differences between two readings
// mean anything. Copies share one timer. The sleep lambda captures nothing, so its coroutine does
// not depend on the closure staying alive.
KeyboardVoiceInputClient::Clock KeyboardVoiceInputClient::Clock::steady()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return {[timer] { return std::chrono::milliseconds(timer->elapsed()); },
            [](std::chrono::milliseconds pause) -> QCoro::Task<> { co_await QCoro::sleepFor(pause); }};
}

KeyboardVoiceInputClient::KeyboardVoiceInputClient(KeyboardSharedSettings &appGroupStore, Clock clock)
    : m_store(appGroupStore), m_clock(std::move(clock))
{
}

KeyboardVoiceInputClient::~KeyboardVoiceInputClient()
{
    *m_alive = false;
    // The flag is already false here, so a callback that fires during the disconnect returns
    // without using the half-destroyed client.
    disconnectStreams();
}

// Absent options are left out rather than sent empty: id "T1" with model "a b" and no provider
// gives "?id=T1&model=a%20b" after the base. A text that does not parse yields an invalid QUrl,
// which start() checks for.
QUrl KeyboardVoiceInputClient::launchURL(const QString &taskId, const std::optional<QString> &model,
                                         const std::optional<QString> &providerId)
{
    QByteArray text = QByteArray(KeyboardVoiceInputConfig::urlSchemeBase) + "?id=" + encoded(taskId);
    if (model)
        text += "&model=" + encoded(*model);
    if (providerId)
        text += "&providerId=" + encoded(*providerId);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

// Completes once the streams have been opened, or throws; the transcription itself arrives later
// through onEvent. A new id is made for each call, replacing the one of an earlier task.
QCoro::Task<> KeyboardVoiceInputClient::start(std::optional<QString> model, std::optional<QString> providerId,
                                              std::function<void(const QUrl &)> openURL, std::stop_token stop)
{
    const QString taskId = newUuidText();
    m_taskId = taskId;
    m_store.setRequestID(taskId);
    VLOG_DEBUG(clientLog(), QStringLiteral("Starting with model: %1, taskId: %2").arg(model.value_or(QString()), taskId));
    VLOG_DEBUG(clientLog(), QStringLiteral("Trying to start directly..."));
    // A local copy, since the client may be destroyed while this coroutine is suspended and
    // m_alive could then no longer be read.
    auto alive = m_alive;
    DirectStart outcome = DirectStart::launchHost;
    try {
        outcome = co_await startDirectly(model, providerId);
    } catch (const KeyboardVoiceInputError &e) {
        // Only a missing server leads on to the launch link. A refusal such as "busy" goes to the
        // caller, and the host is not opened.
        if (e.kind() != Kind::serverNotRunning)
            throw;
        VLOG_DEBUG(clientLog(), QStringLiteral("Direct start failed: ") + e.message());
    } catch (const HttpError &e) {
        // No server at the stored address (the application is not running).
        VLOG_DEBUG(clientLog(), QStringLiteral("Direct start failed: ") + e.message());
    }
    if (!*alive)
        co_return;
    if (outcome == DirectStart::started) {
        VLOG_DEBUG(clientLog(), QStringLiteral("Started directly, connecting to streams"));
        openStreams();
        co_return;
    }
    VLOG_DEBUG(clientLog(), QStringLiteral("Launching app via URL Scheme..."));
    const QUrl link = launchURL(taskId, model, providerId);
    if (!link.isValid())
        throw KeyboardVoiceInputError(Kind::invalidState, QStringLiteral("Failed to create URL"));
    if (openURL)
        openURL(link);
    VLOG_DEBUG(clientLog(), QStringLiteral("Waiting for app to be ready..."));
    co_await waitForHostReady(stop);
    if (!*alive)
        co_return;
    VLOG_DEBUG(clientLog(), QStringLiteral("App ready, connecting to streams"));
    openStreams();
}

QCoro::Task<KeyboardVoiceInputClient::DirectStart> KeyboardVoiceInputClient::startDirectly(
    const std::optional<QString> &model, const std::optional<QString> &providerId)
{
    // The arguments are references into the caller's frame, so the caller has to await this call
    // while they are alive. No member is used after the request, so it needs no m_alive test.
    if (!m_taskId)
        throw KeyboardVoiceInputError(Kind::invalidState, QStringLiteral("Task ID not initialized"));
    const QString taskId = *m_taskId;
    const std::optional<QUrl> base = validBase(m_store.taskUrl());
    if (!base)
        throw KeyboardVoiceInputError(Kind::serverNotRunning);
    QByteArray query = "id=" + encoded(taskId);
    if (model)
        query += "&model=" + encoded(*model);
    if (providerId)
        query += "&providerId=" + encoded(*providerId);
    const QUrl url = QUrl::fromEncoded(base->toEncoded() + KeyboardVoiceInputConfig::startPath + '?' + query,
                                       QUrl::StrictMode);
    if (!url.isValid())
        throw KeyboardVoiceInputError(Kind::serverNotRunning);

    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.idleTimeout = requestTimeout;
    request.headers.set(KeyboardVoiceInputConfig::requestIDHeader, taskId.toUtf8());
    const HttpClient::Complete reply = co_await HttpClient::forCurrentThread().fetch(std::move(request), 64 * 1024);
    if (reply.head.status == 200)
        co_return DirectStart::started;
    // A host that is up but not ready to record starts the task once it is opened
    // through its link; any other refusal of a running host is the answer.
    const std::optional<QString> code = errorCodeOf(reply.body);
    // A missing code differs from "busy" too: a 503 with an empty body launches the host, while a
    // 503 with code "busy" falls through and throws requestFailed.
    if (reply.head.status == 503 && code != QLatin1String("busy")) {
        VLOG_DEBUG(clientLog(), QStringLiteral("Direct start failed: ") + errorMessageOf(reply.body).value_or(QString()));
        co_return DirectStart::launchHost;
    }
    if (const auto message = errorMessageOf(reply.body))
        throw KeyboardVoiceInputError(Kind::requestFailed, *message);
    throw KeyboardVoiceInputError(Kind::requestFailed,
                                  QStringLiteral("Start failed with status %1").arg(reply.head.status));
}

// Polls until a health check succeeds. Ends by exception on cancellation, on timeout, when the
// host has recorded a failure for this task, or when the client is destroyed meanwhile (as
// Cancelled).
QCoro::Task<> KeyboardVoiceInputClient::waitForHostReady(std::stop_token stop)
{
    if (!m_taskId)
        throw KeyboardVoiceInputError(Kind::invalidState, QStringLiteral("Task ID not initialized"));
    const QString taskId = *m_taskId;
    auto alive = m_alive;
    const std::chrono::milliseconds started = m_clock.elapsed();
    for (;;) {
        throwIfCancelled(stop);
        const std::chrono::milliseconds waited = m_clock.elapsed() - started;
        // Tested before a round, not during it, so a health check begun just under the limit may
        // still finish after it and count as success.
        if (waited > launchWait)
            throw KeyboardVoiceInputError(Kind::timeout);
        // Read before the health check, so a failure already stored for this task is reported even
        // if the server answers.
        if (const auto message = checkTaskResult(taskId))
            throw KeyboardVoiceInputError(Kind::requestFailed, *message);
        try {
            co_await checkHealth();
            co_return;
        } catch (const Cancelled &) {
            // Has to precede the general handler, so that a cancellation ends the wait instead of
            // passing for one more failed check.
            throw;
        } catch (const std::exception &) {
            if (!*alive)
                throw Cancelled{};
            VLOG_DEBUG(clientLog(), QStringLiteral("Waiting for app... (%1s)")
                                     .arg(std::chrono::duration_cast<std::chrono::seconds>(waited).count()));
        }
        co_await m_clock.sleep(pollPause);
        if (!*alive)
            throw Cancelled{};
    }
}

// Succeeds only on status 200; any other outcome is an exception, which the polling loop takes as
// "not yet" and resume() passes on to its caller.
QCoro::Task<> KeyboardVoiceInputClient::checkHealth()
{
    const std::optional<QUrl> base = validBase(m_store.taskUrl());
    if (!base)
        throw KeyboardVoiceInputError(Kind::serverNotRunning);
    HttpRequest request;
    request.url = QUrl::fromEncoded(base->toEncoded() + KeyboardVoiceInputConfig::healthPath, QUrl::StrictMode);
    request.idleTimeout = healthTimeout;
    // Bounds the whole exchange as well as its silences, so a reply that trickles in cannot hold
    // up a polling round.
    request.totalTimeout = healthTimeout;
    if (m_taskId)
        request.headers.set(KeyboardVoiceInputConfig::requestIDHeader, m_taskId->toUtf8());
    const HttpClient::Complete reply = co_await HttpClient::forCurrentThread().fetch(std::move(request), 64 * 1024);
    if (reply.head.status != 200)
        throw KeyboardVoiceInputError(Kind::serverNotRunning);
}

// Returns the failure stored for this task, if any. A result left by another task is ignored, and
// one without an error message gives nullopt, so the wait goes on.
std::optional<QString> KeyboardVoiceInputClient::checkTaskResult(const QString &taskId) const
{
    if (m_store.taskId() != taskId)
        return std::nullopt;
    const std::optional<QString> result = m_store.taskResult();
    if (!result)
        return std::nullopt;
    return errorMessageOf(result->toUtf8());
}

// Reads the store on each call, so a server that has come back on another port is found without
// any state here to refresh.
std::optional<QUrl> KeyboardVoiceInputClient::makeServerURL(const QString &path) const
{
    const std::optional<QUrl> base = validBase(m_store.taskUrl());
    if (!base)
        return std::nullopt;
    const QUrl url = QUrl::fromEncoded(base->toEncoded() + path.toUtf8(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Shared by stop() and cancel(). failureText is read after the reply, so it must outlive the
// request; the callers pass literals.
QCoro::Task<> KeyboardVoiceInputClient::post(const char *path, const char *failureText, bool cancel)
{
    const std::optional<QUrl> url = makeServerURL(QLatin1String(path));
    if (!url)
        throw KeyboardVoiceInputError(Kind::serverNotRunning);
    HttpRequest request;
    request.method = "POST";
    request.url = *url;
    request.idleTimeout = requestTimeout;
    if (m_taskId)
        request.headers.set(KeyboardVoiceInputConfig::requestIDHeader, m_taskId->toUtf8());
    auto alive = m_alive;
    const HttpClient::Complete reply = co_await HttpClient::forCurrentThread().fetch(std::move(request), 64 * 1024);
    if (reply.head.status != 200)
        throw KeyboardVoiceInputError(Kind::requestFailed, QString::fromLatin1(failureText));
    // Runs only after a 200: a refused cancel leaves the streams and the id in place, and can be
    // tried again. A stop keeps them too, because the task's last events still come over the
    // streams.
    if (cancel && *alive) {
        disconnectStreams();
        m_taskId.reset();
    }
}

QCoro::Task<> KeyboardVoiceInputClient::stop()
{
    co_await post(KeyboardVoiceInputConfig::stopPath, "Stop request failed", false);
}

QCoro::Task<> KeyboardVoiceInputClient::cancel()
{
    co_await post(KeyboardVoiceInputConfig::cancelPath, "Cancel request failed", true);
}

// Attaches to an existing task without starting one. The id is set before the health check because
// that request carries it in its header. If the check fails, the exception leaves no new stream
// open, but the id stays set.
QCoro::Task<> KeyboardVoiceInputClient::resume(QString taskId)
{
    VLOG_DEBUG(clientLog(), QStringLiteral("Resuming task: ") + taskId);
    m_taskId = taskId;
    m_store.setRequestID(taskId);
    auto alive = m_alive;
    co_await checkHealth();
    if (!*alive)
        co_return;
    VLOG_DEBUG(clientLog(), QStringLiteral("Server is running, resuming session"));
    openStreams();
}

void KeyboardVoiceInputClient::openStreams()
{
    // Closes the earlier pair first, so a repeated call cannot leave events of two tasks arriving
    // side by side.
    disconnectStreams();
    const auto transcriptionURL = makeServerURL(QLatin1String(KeyboardVoiceInputConfig::transcriptionEventsPath));
    const auto powerURL = makeServerURL(QLatin1String(KeyboardVoiceInputConfig::powerEventsPath));
    if (!transcriptionURL || !powerURL)
        return;
    const auto open = [this](std::unique_ptr<SSEClient> &reader, const QUrl &url) {
        reader = std::make_unique<SSEClient>();
        std::shared_ptr<bool> alive = m_alive;
        reader->onEvent = [this, alive](const SSEClientEvent &event) {
            if (!*alive)
                return;
            if (onEvent)
                onEvent(event);
            if (std::holds_alternative<SSEClientEvent::Done>(event.value) && *alive) {
                // The task has ended: the streams close once this event has been handled.
                QTimer::singleShot(0, [this, alive] {
                    if (*alive)
                        disconnectStreams();
                });
            }
        };
        reader->onError = [this, alive](std::exception_ptr error) {
            if (*alive && onStreamError)
                onStreamError(error);
        };
        reader->connect(url, m_taskId);
    };
    open(m_transcription, *transcriptionURL);
    open(m_power, *powerURL);
    std::shared_ptr<bool> alive = m_alive;
    // Set on the transcription stream alone, so the end of the power stream is not reported
    // through onStreamClosed.
    m_transcription->onClosed = [this, alive] {
        if (*alive && onStreamClosed)
            onStreamClosed();
    };
}

// Can be called with no stream open or several times in a row: the null tests skip readers that
// are already gone.
void KeyboardVoiceInputClient::disconnectStreams()
{
    if (m_transcription)
        m_transcription->disconnect();
    if (m_power)
        m_power->disconnect();
    m_transcription.reset();
    m_power.reset();
}

} // namespace velmora
