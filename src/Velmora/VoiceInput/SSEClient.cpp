/*
 * Reads a server-sent event stream and hands its events to callbacks. connect() starts the
 * coroutine readStream(), which passes each chunk to receive(); from there bytes become text, text
 * is cut into blocks by processBuffer(), and handleEvent() and parseEvent() turn a block into a
 * typed event. The end of the stream goes to complete(). Client and coroutine share a Transport,
 * whose client pointer is cleared when the stream is abandoned, so a coroutine that resumes later
 * reports nothing.
 */
#include "Velmora/VoiceInput/SSEClient.h"

#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "Foundation/Utf8.h"
#include "Threading/Cancellation.h"

#include <QCoro/QCoroTask>

#include <stop_token>

namespace velmora {

namespace {

// An unfinished block longer than this is no event of ours.
constexpr qsizetype kMaxBuffer = 1024 * 1024;

// How many bytes at the end of bytes start a character that is not complete
// yet (0 when the bytes end with a whole character or are not UTF-8 there).
qsizetype incompleteTail(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    // Looks back at most three bytes, since a UTF-8 character has at most four. For bytes ending
    // in E2 82, the start of a three-byte character, the first step sees a continuation byte and
    // goes on, the second finds the lead E2 with length 3 > 2, and the result is 2.
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const unsigned char c = data[size - back];
        if (c < 0x80)
            return 0;
        if (c >= 0xC0) {
            const utf8::Lead lead = utf8::leadOf(c);
            if (lead.length <= back)
                return 0;
            // What has arrived of the sequence must be right so far.
            if (back >= 2 && (data[size - back + 1] < lead.low || data[size - back + 1] > lead.high))
                return 0;
            for (qsizetype i = 2; i < back; ++i)
                if (data[size - back + i] < 0x80 || data[size - back + i] > 0xBF)
                    return 0;
            return back;
        }
    }
    return 0;
}

QString trimmedOfBlanks(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin).toString();
}

} // namespace

// Owned jointly by the SSEClient and the running coroutine, so the connection's objects last until
// the coroutine has finished, even when the client is destroyed first.
struct SSEClient::Transport {
    SSEClient *client = nullptr;
    std::stop_source stop;
    // A stream holds its connection for as long as the task runs: it gets a
    // client of its own, so that it never waits behind another stream for a
    // connection of the shared pool.
    HttpClient http;
};

SSEClient::SSEClient() = default;

SSEClient::~SSEClient()
{
    disconnect();
}

// A chunk can end in the middle of a character, so an unfinished tail waits in m_heldBack and is
// put before the next chunk. Without that, a character split over two chunks would fail the
// validity check.
void SSEClient::receive(const QByteArray &delivery)
{
    QByteArray bytes = m_heldBack + delivery;
    const qsizetype tail = incompleteTail(bytes);
    const QByteArray whole = bytes.left(bytes.size() - tail);
    if (!utf8::isValid(whole))
        return; // not text: the delivery is dropped, what was held back stays
    m_heldBack = bytes.right(tail);
    m_buffer += QString::fromUtf8(whole);
    processBuffer();
    // Measured after the finished events have been taken out, so many short events in one chunk do
    // not count. The stream stays open; just the unfinished text is thrown away.
    if (m_buffer.size() > kMaxBuffer) {
        m_buffer.clear();
        if (onError)
            onError(std::make_exception_ptr(
                KeyboardVoiceInputError(KeyboardVoiceInputError::Kind::requestFailed,
                                        QStringLiteral("An event of the stream is longer than 1 MB"))));
    }
}

// What follows the last empty line is kept for the next chunk: "a\n\nb" handles "a" and keeps "b",
// while "a\n\n" handles "a" and keeps nothing. The rest is stored before the loop, so that a
// callback which clears the buffer is not overruled afterwards.
void SSEClient::processBuffer()
{
    const QStringList parts = m_buffer.split(QStringLiteral("\n\n"));
    const bool closed = m_buffer.endsWith(QStringLiteral("\n\n"));
    const qsizetype complete = closed ? parts.size() : parts.size() - 1;
    m_buffer = closed ? QString() : parts.last();
    for (qsizetype i = 0; i < complete; ++i)
        if (!parts[i].isEmpty())
            handleEvent(parts[i]);
}

// Of several data lines the last one counts; they are not joined. A comment line starts with
// neither prefix, so a block with nothing else lacks type and data and is dropped.
void SSEClient::handleEvent(const QString &block)
{
    std::optional<QString> type, data;
    for (const QString &line : block.split(u'\n')) {
        if (line.startsWith(QLatin1String("event:")))
            type = trimmedOfBlanks(QStringView(line).mid(6));
        else if (line.startsWith(QLatin1String("data:")))
            data = trimmedOfBlanks(QStringView(line).mid(5));
    }
    if (!type || !data)
        return;
    if (auto event = parseEvent(*type, *data); event && onEvent)
        onEvent(*event);
}

// Gives nullopt for an unknown type or for data that does not fit. Exceptions from the JSON
// helpers end here as well, so one bad event is skipped and the stream goes on.
std::optional<SSEClientEvent> SSEClient::parseEvent(const QString &type, const QString &data)
{
    try {
        const QByteArray bytes = data.toUtf8();
        if (type == QLatin1String("status")) {
            const Json object = json::parse(bytes);
            if (!object.is_object())
                return std::nullopt;
            for (const auto &member : object.items())
                if (!member.value().is_string())
                    return std::nullopt; // every member of a status is text
            const auto state = json::optional<QString>(object, "state");
            if (!state)
                return std::nullopt;
            const auto known = keyboardTranscriptionState(*state);
            if (!known)
                return std::nullopt;
            return SSEClientEvent{SSEClientEvent::Status{*known}};
        }
        if (type == QLatin1String("partial") || type == QLatin1String("final")) {
            const Json object = json::parse(bytes);
            const QString text = json::required<QString>(object, "text");
            (void)json::optional<bool>(object, "isFinal");
            // The event's type decides between partial and final; the value of isFinal is read but
            // not used.
            if (type == QLatin1String("partial"))
                return SSEClientEvent{SSEClientEvent::Partial{text}};
            return SSEClientEvent{SSEClientEvent::Final{text}};
        }
        if (type == QLatin1String("power")) {
            const Json object = json::parse(bytes);
            const Json levels = json::required<Json>(object, "power");
            if (!levels.is_array())
                return std::nullopt;
            std::vector<float> values;
            values.reserve(levels.size());
            for (const Json &level : levels)
                values.push_back(json::decode<float>(level));
            return SSEClientEvent{SSEClientEvent::Power{std::move(values)}};
        }
        if (type == QLatin1String("error")) {
            const Json object = json::parse(bytes);
            return SSEClientEvent{SSEClientEvent::Failure{json::required<QString>(object, "code"),
                                                          json::required<QString>(object, "message")}};
        }
        // The data of "done" is not parsed, though handleEvent() still requires a data line.
        if (type == QLatin1String("done"))
            return SSEClientEvent{SSEClientEvent::Done{}};
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

// A null error means the server ended the body normally. A cancelled request is reported to
// nobody, whether it shows as a cancellation or as an HttpError of kind Cancelled.
void SSEClient::complete(std::exception_ptr error)
{
    if (!error) {
        if (onClosed)
            onClosed();
        return;
    }
    if (isCancellation(error))
        return;
    // Rethrowing is the way to look at the type behind an exception_ptr; other types fall through
    // to onError.
    try {
        std::rethrow_exception(error);
    } catch (const HttpError &e) {
        if (e.kind() == HttpError::Kind::Cancelled)
            return;
    } catch (...) {
    }
    if (onError)
        onError(error);
}

namespace {

QCoro::Task<> readStream(std::shared_ptr<SSEClient::Transport> transport, HttpRequest request);

} // namespace

void SSEClient::connect(const QUrl &url, const std::optional<QString> &requestId)
{
    // A stream opened before ends; the callbacks stay.
    if (m_transport) {
        // Cleared before the stop is requested, so that the old stream's ending cannot reach the
        // callbacks, which now serve the new one.
        m_transport->client = nullptr;
        m_transport->stop.request_stop();
    }
    m_buffer.clear();
    m_heldBack.clear();
    m_transport = std::make_shared<Transport>();
    m_transport->client = this;
    HttpRequest request;
    request.url = url;
    request.headers.set("Accept", "text/event-stream");
    if (requestId)
        request.headers.set(KeyboardVoiceInputConfig::requestIDHeader, requestId->toUtf8());
    // The server writes a comment every 15 s on a quiet stream.
    request.idleTimeout = std::chrono::seconds(45);
    request.stopToken = m_transport->stop.get_token();
    // The returned task is dropped on purpose of no wait: a QCoro task starts running at the call
    // and goes on without its handle, and the transport passed to it keeps what it needs alive.
    readStream(m_transport, std::move(request));
}

// True from connect() until disconnect(), also after the stream has ended by itself, as complete()
// leaves the transport in place.
bool SSEClient::isConnected() const
{
    return m_transport != nullptr;
}

// Unlike a second connect(), this drops the callbacks too, so they must be set again before the
// client is reused. Calling it twice does no harm.
void SSEClient::disconnect()
{
    if (m_transport) {
        m_transport->client = nullptr;
        m_transport->stop.request_stop();
        m_transport.reset();
    }
    m_buffer.clear();
    m_heldBack.clear();
    onEvent = nullptr;
    onError = nullptr;
    onClosed = nullptr;
}

namespace {

QCoro::Task<> readStream(std::shared_ptr<SSEClient::Transport> transport, HttpRequest request)
{
    std::exception_ptr failure;
    try {
        HttpResponse response = co_await transport->http.send(std::move(request));
        if (response.head.status != 200) {
            throw KeyboardVoiceInputError(KeyboardVoiceInputError::Kind::requestFailed,
                                          QStringLiteral("The event stream was refused with status %1")
                                              .arg(response.head.status));
        }
        while (auto chunk = co_await response.body.next()) {
            // The client may have disconnected or been destroyed during the wait, so the pointer
            // is checked anew after each one.
            if (!transport->client)
                co_return;
            transport->client->receive(*chunk);
        }
    } catch (...) {
        // Kept for after the try block, so that an exception thrown by the closing callbacks is
        // not taken for a failure of the stream.
        failure = std::current_exception();
    }
    if (transport->client)
        transport->client->complete(failure);
}

} // namespace

} // namespace velmora
