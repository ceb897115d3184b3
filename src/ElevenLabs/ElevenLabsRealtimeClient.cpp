/*
 * Connects the configuration, the WebSocket and the message types: makeRequest() builds the URL
 * and headers, connect() opens the socket and keeps its frame stream, and messages() moves that
 * stream into a coroutine that decodes each frame. Audio takes the other way, from raw bytes
 * through InputAudioChunk to a JSON text frame. The calls have an order: connect() first, then
 * messages() once and sendAudio() as often as needed. Socket failures during connect() are
 * translated to ElevenLabsClientError, while read and decoding failures reach the consumer through
 * the message stream.
 */
#include "ElevenLabs/ElevenLabsRealtimeClient.h"

#include "Foundation/Json.h"

#include <QHostAddress>
#include <QUrlQuery>

namespace velmora {

// Status 401 with the message "Unauthorized" reads "HTTP 401: Unauthorized", without one "HTTP
// error 401". The message is substituted last, so a "%1" inside it stays as it is.
ElevenLabsClientError ElevenLabsClientError::httpError(qint64 statusCode, std::optional<QString> message)
{
    return ElevenLabsClientError(Kind::httpError,
                                 message ? QStringLiteral("HTTP %1: %2").arg(statusCode).arg(*message)
                                         : QStringLiteral("HTTP error %1").arg(statusCode),
                                 statusCode);
}

ElevenLabsClientError ElevenLabsClientError::notConnected()
{
    return ElevenLabsClientError(Kind::notConnected, QStringLiteral("Not connected to ElevenLabs service"));
}

ElevenLabsClientError ElevenLabsClientError::invalidConfiguration()
{
    return ElevenLabsClientError(Kind::invalidConfiguration, QStringLiteral("Invalid configuration"));
}

ElevenLabsClientError ElevenLabsClientError::encodingError()
{
    return ElevenLabsClientError(Kind::encodingError, QStringLiteral("Failed to encode data"));
}

ElevenLabsClientError ElevenLabsClientError::decodingError()
{
    return ElevenLabsClientError(Kind::decodingError, QStringLiteral("Failed to decode data"));
}

namespace {

bool isLoopback(const QString &host)
{
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

ElevenLabsRealtimeClient::ElevenLabsRealtimeClient(AuthenticationMethod authentication,
                                                   ElevenLabsRealtimeConfiguration configuration,
                                                   std::optional<Headers> extraHeaders)
    : m_authentication(std::move(authentication))
    , m_configuration(std::move(configuration))
    , m_extraHeaders(std::move(extraHeaders))
{
}

ElevenLabsRealtimeClient::~ElevenLabsRealtimeClient()
{
    disconnect();
}

QNetworkRequest ElevenLabsRealtimeClient::makeRequest() const
{
    QUrl url;
    const std::optional<QString> &endpoint = m_configuration.endpoint;
    if (endpoint && (endpoint->startsWith(QLatin1String("http://")) || endpoint->startsWith(QLatin1String("https://")))) {
        const QUrl parsed(*endpoint, QUrl::StrictMode);
        if (!parsed.isValid() || parsed.host().isEmpty())
            throw ElevenLabsClientError::invalidConfiguration();
        url.setScheme(parsed.scheme() == QLatin1String("http") ? QStringLiteral("ws") : QStringLiteral("wss"));
        url.setHost(parsed.host());
        // QUrl reports -1 when the URL names no port; the port then stays unset and the default of
        // the scheme applies.
        if (parsed.port() != -1)
            url.setPort(parsed.port());
    } else if (endpoint && endpoint->contains(QLatin1Char(':'))) {
        // Expects exactly host:port. An IPv6 literal falls apart at its colons and is refused
        // here, so it needs the URL form.
        const QStringList pieces = endpoint->split(QLatin1Char(':'), Qt::SkipEmptyParts);
        bool numeric = false;
        const int port = pieces.size() == 2 ? pieces.at(1).toInt(&numeric) : -1;
        // toInt() also accepts a sign or surrounding blanks, as in "+80"; the digit test refuses
        // these.
        if (pieces.size() != 2 || !numeric || port < 0 || port > 65535
            || !std::all_of(pieces.at(1).begin(), pieces.at(1).end(), [](QChar c) { return c.isDigit(); }))
            throw ElevenLabsClientError::invalidConfiguration();
        url.setScheme(pieces.at(0) == QLatin1String("localhost") ? QStringLiteral("ws") : QStringLiteral("wss"));
        url.setHost(pieces.at(0));
        url.setPort(port);
    } else if (endpoint) {
        url.setScheme(QStringLiteral("wss"));
        url.setHost(*endpoint);
    } else {
        url.setScheme(QStringLiteral("wss"));
        url.setHost(ElevenLabsRealtimeConfiguration::rawValue(m_configuration.region));
    }
    // A key goes over plain ws:// only to this machine.
    if (url.scheme() == QLatin1String("ws") && !isLoopback(url.host()))
        throw ElevenLabsClientError::invalidConfiguration();
    url.setPath(QStringLiteral("/v1/speech-to-text/realtime"));
    QUrlQuery query;
    // Only a token enters the query; an API key goes into a header further down.
    const std::optional<QString> token = m_authentication.kind == AuthenticationMethod::Kind::token
        ? std::optional<QString>(m_authentication.secret)
        : std::nullopt;
    // QUrlQuery expects encoded input. Without this step a "&" inside a value would start a new
    // item; "a&b" is sent as "a%26b".
    for (const auto &[name, value] : m_configuration.queryItems(token))
        query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(name)), QString::fromUtf8(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    if (!url.isValid())
        throw ElevenLabsClientError::invalidConfiguration();

    QNetworkRequest request(url);
    request.setTransferTimeout(60000);
    if (m_authentication.kind == AuthenticationMethod::Kind::apiKey)
        request.setRawHeader("xi-api-key", m_authentication.secret.toUtf8());
    // Set after the key header: setRawHeader() replaces an existing value, so an extra header
    // named xi-api-key overrides the configured key.
    if (m_extraHeaders) {
        for (auto it = m_extraHeaders->cbegin(); it != m_extraHeaders->cend(); ++it)
            request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    }
    return request;
}

QCoro::Task<> ElevenLabsRealtimeClient::connect()
{
    // An open connection is kept, along with its message stream if that has not been taken yet.
    if (m_webSocket.state() == AsyncWebSocket::State::connected)
        co_return;
    // Stands outside the try block, so invalidConfiguration reaches the caller unchanged and
    // before the socket is touched.
    const QNetworkRequest request = makeRequest();
    try {
        m_messageStream = co_await m_webSocket.connect(request);
    } catch (const WebSocketError &error) {
        // The reason of the status line says what happened ("Unauthorized");
        // the socket's own text would only repeat the code.
        throw ElevenLabsClientError::httpError(
            error.statusCode(), error.reason().isEmpty() ? std::nullopt : std::optional<QString>(error.reason()));
    }
}

QCoro::Task<> ElevenLabsRealtimeClient::sendAudio(QByteArray audio, bool commit)
{
    if (m_webSocket.state() != AsyncWebSocket::State::connected)
        throw ElevenLabsClientError::notConnected();
    // The rate is derived from the configured format and not from the audio, so the caller must
    // supply bytes that are already in that format.
    const InputAudioChunk chunk(audio, commit, ElevenLabsRealtimeConfiguration::sampleRate(m_configuration.audioFormat));
    const QByteArray bytes = json::dump(OrderedJson(chunk));
    co_await m_webSocket.send(QString::fromUtf8(bytes));
}

ElevenLabsRealtimeClient::MessageStream ElevenLabsRealtimeClient::messages()
{
    auto [stream, producer] = MessageStream::create();
    // A missing connection, or a second call on the same one, is reported through the returned
    // stream and not thrown from here.
    if (!m_messageStream) {
        producer.fail(ElevenLabsClientError::notConnected());
        return std::move(stream);
    }
    // The lambda captures nothing on purpose: its arguments live in the coroutine frame, whereas
    // captures would die with the lambda when messages() returns.
    auto read = [](AsyncWebSocket::MessageStream frames, ChannelProducer<ServerMessage> out) -> QCoro::Task<> {
        for (;;) {
            std::optional<AsyncWebSocket::Message> frame;
            try {
                frame = co_await frames.next();
            } catch (...) {
                out.fail(std::current_exception());
                co_return;
            }
            if (!frame) {
                out.finish();
                co_return;
            }
            try {
                const QByteArray bytes = std::holds_alternative<QString>(*frame) ? std::get<QString>(*frame).toUtf8()
                                                                                 : std::get<QByteArray>(*frame);
                // A frame that cannot be parsed or has an unknown type ends the whole stream with
                // that error; later frames are not read.
                out.yield(ServerMessage::decode(json::parseOrdered(bytes)));
            } catch (...) {
                out.fail(std::current_exception());
                co_return;
            }
        }
    };
    read(std::move(*m_messageStream), producer);
    m_messageStream.reset();
    // A structured binding is not moved implicitly on return, hence the explicit std::move.
    return std::move(stream);
}

void ElevenLabsRealtimeClient::disconnect()
{
    m_webSocket.close();
    // Drops a stream nobody took, so that messages() fails until the next connect(). One already
    // handed to the reader is not affected.
    m_messageStream.reset();
}

} // namespace velmora
