/*
 * Builds a multipart upload of audio, sends it, and turns the answer into one result record or a
 * channel of transcript messages. A fresh boundary is made for each request and must be the same
 * in the Content-Type header and in the form, so both are built from one local value before
 * sending. Models with "whisper" in their name take the whole-answer path and have their result
 * wrapped as a single message; the others have their event lines read one by one. Both paths share
 * the helpers for the request head and body.
 */
#include "OpenAISDK/OpenAITranscriptionClient.h"

#include "Foundation/Json.h"
#include "Foundation/UuidText.h"
#include "OpenAISDK/CombinedInputStream.h"
#include "OpenAISDK/EventStreamBody.h"
#include "OpenAISDK/SdkRequest.h"

#include <QStringDecoder>
#include <QUuid>

namespace velmora {

namespace {

using namespace std::chrono_literals;

// Given to the request on both paths, and given again to the event reader for a streamed answer.
constexpr std::chrono::milliseconds transcriptionTimeout = 60s;
// 64 * 1024 * 1024 is 67,108,864 bytes, the bound handed to readAll for a non-streamed answer.
constexpr qsizetype wholeResultLimit = 64 * 1024 * 1024;

// The name is placed inside a quoted header parameter, where a raw quote would end the value
// early. For example, a"b.mp3 becomes a%22b.mp3. A percent sign already in the name is left as it
// is.
QByteArray escapedFileName(const QString &name)
{
    QByteArray out = name.toUtf8();
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return out;
}

// Each part opens with its own delimiter line and closes with CRLF, so the next "--" delimiter
// starts on a new line. The value is written unescaped.
void appendField(QByteArray &form, const QByteArray &boundary, const char *name, const QByteArray &value)
{
    form += "--" + boundary + "\r\n";
    form += QByteArray("Content-Disposition: form-data; name=\"") + name + "\"\r\n\r\n";
    form += value + "\r\n";
}

HttpRequest baseRequest(const QUrl &endpoint, const HttpHeaders &headers, const QByteArray &boundary, bool streamed)
{
    HttpHeaders own;
    own.add("Content-Type", "multipart/form-data; boundary=" + boundary);
    if (streamed)
        own.add("Accept", "text/event-stream");
    // The caller's fields come first here, and the form's own replace them.
    HttpRequest http = sdk::post(endpoint, headers, own, transcriptionTimeout, {});
    return http;
}

// A stream source takes precedence over fileData, which is used only when the request holds no
// stream. The boundary must be the one already given to baseRequest.
void attachBody(HttpRequest &http, const OpenAITranscriptionRequest &request, const QByteArray &boundary)
{
    TranscriptionForm form = TranscriptionForm::make(request, boundary);
    InputStream *audio = request.audioSource ? request.audioSource->asStream() : nullptr;
    if (audio) {
        // Copying the shared pointer gives the upload its own share of the stream, so it does not
        // depend on the request staying alive. std::get cannot throw here, because asStream has
        // just found a stream.
        auto stream = std::get<std::shared_ptr<InputStream>>(request.audioSource->value);
        auto combined = std::make_shared<CombinedInputStream>(QList<std::shared_ptr<InputStream>>{
            std::make_shared<DataInputStream>(std::move(form.head)), std::move(stream),
            std::make_shared<DataInputStream>(std::move(form.tail))});
        http.body = uploadFrom(std::move(combined));
    } else {
        QByteArray body;
        // Reserving the exact sum lets the three appends below run without growing the buffer
        // again.
        body.reserve(form.head.size() + request.fileData.size() + form.tail.size());
        body += form.head;
        body += request.fileData;
        body += form.tail;
        http.body = std::move(body);
    }
}

// The non-streamed exchange: sends the form and answers the body of a 200 answer.
QCoro::Task<QByteArray> exchangeWith(QUrl endpoint, HttpHeaders headers, OpenAITranscriptionRequest request,
                                     std::stop_token stop)
{
    const QByteArray boundary = TranscriptionForm::newBoundary();
    // Passing false only leaves out the Accept header; whether the form has a "stream" field still
    // depends on request.stream.
    HttpRequest http = baseRequest(endpoint, headers, boundary, false);
    attachBody(http, request, boundary);
    http.stopToken = std::move(stop);
    HttpResponse response = co_await sdk::send(std::move(http));
    co_return co_await response.readAll(wholeResultLimit);
}

QString plainTextBody(const QByteArray &body)
{
    // Stateless makes a sequence cut off at the end of the body an error instead of state kept for
    // a later call, so a body ending in the lone byte 0xC3 is refused.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw OpenAIError::httpError(500, QStringLiteral("Failed to decode text response"));
    return text;
}

// The "data:" events of a streamed transcription.
class TranscriptLines {
public:
    explicit TranscriptLines(const ChannelProducer<TranscriptionStreamMessage> &out) : m_out(out) {}

    // Handles one line at a time: a payload is tried as an error record first and as a message
    // second, so a server error ends the stream by exception instead of being dropped as
    // undecodable.
    LineOutcome line(QByteArrayView raw)
    {
        const QByteArrayView line = raw.trimmed();
        if (!line.startsWith("data:"))
            return LineOutcome::skipped;
        // Five is the length of "data:". Trimming afterwards accepts the payload with or without a
        // space after the colon.
        const QByteArrayView text = line.sliced(5).trimmed();
        Json payload;
        try {
            payload = json::parse(std::string_view(text.data(), size_t(text.size())));
        } catch (const DecodingError &) {
            // A payload that is not JSON, such as [DONE], is reported as data but yields no
            // message and does not mark the transcript finished.
            return LineOutcome::data;
        }
        std::optional<OpenAIErrorResponse> error;
        try {
            // An ordinary message is expected to fail this decoding, so the exception is swallowed
            // and the payload goes on to the message step.
            error = OpenAIErrorResponse::fromJson(payload);
        } catch (const DecodingError &) {
        }
        if (error)
            throw OpenAIError::apiError(std::move(*error));
        try {
            TranscriptionStreamMessage message = TranscriptionStreamMessage::fromJson(payload);
            // Must run before the yield, which moves the message away. If decoding throws, the
            // flag keeps its value, so an unreadable done event does not count as the end.
            m_finished = m_finished || message.asDone();
            m_out.yield(std::move(message));
        } catch (const DecodingError &) {
        }
        return LineOutcome::data;
    }

    // The last message holds the whole text; without it the text is incomplete.
    void finish()
    {
        if (!m_finished)
            throw EventStreamError::cutOff();
    }

private:
    const ChannelProducer<TranscriptionStreamMessage> &m_out;
    bool m_finished = false;
};

} // namespace

QByteArray TranscriptionForm::newBoundary()
{
    return newUuidText().toLatin1();
}

// The head ends exactly where the audio bytes begin, which is why the file part comes last and
// nothing may be appended after its blank line.
TranscriptionForm TranscriptionForm::make(const OpenAITranscriptionRequest &request, const QByteArray &boundary)
{
    TranscriptionForm form;
    appendField(form.head, boundary, "model", request.model.toUtf8());
    if (request.language && !request.language->isEmpty())
        appendField(form.head, boundary, "language", request.language->toUtf8());
    if (request.responseFormat)
        appendField(form.head, boundary, "response_format", toString(*request.responseFormat).toUtf8());
    if (request.stream)
        appendField(form.head, boundary, "stream", "true");
    form.head += "--" + boundary + "\r\n";
    form.head += "Content-Disposition: form-data; name=\"file\"; filename=\"" + escapedFileName(request.fileName)
                 + "\"\r\n";
    form.head += "Content-Type: application/octet-stream\r\n\r\n";
    // The leading CRLF belongs to the delimiter, not to the audio. With a boundary of 36
    // characters the tail is 4 + 36 + 4 = 44 bytes.
    form.tail = "\r\n--" + boundary + "--\r\n";
    return form;
}

OpenAITranscriptionClient::OpenAITranscriptionClient(QUrl transcriptionEndpoint, HttpHeaders headers)
    : m_endpoint(std::move(transcriptionEndpoint))
    , m_headers(std::move(headers))
{
}

HttpRequest OpenAITranscriptionClient::makeRequest(const QByteArray &boundary, bool streamed) const
{
    return baseRequest(m_endpoint, m_headers, boundary, streamed);
}

QCoro::Task<QByteArray> OpenAITranscriptionClient::exchange(OpenAITranscriptionRequest request,
                                                            std::stop_token stop) const
{
    co_return co_await exchangeWith(m_endpoint, m_headers, std::move(request), std::move(stop));
}

template<TranscriptionResult R>
QCoro::Task<R> OpenAITranscriptionClient::transcribe(OpenAITranscriptionRequest request, std::stop_token stop) const
{
    // Read before the request is moved into the exchange, since its fields cannot be relied on
    // afterwards.
    const bool plainText = request.responseFormat == TranscriptionResponseFormat::text;
    const QByteArray body = co_await exchange(std::move(request), std::move(stop));
    if constexpr (std::is_same_v<R, TextTranscriptionResult>) {
        if (plainText)
            co_return TextTranscriptionResult{plainTextBody(body)};
    }
    co_return R::fromJson(json::parse(body));
}

// The template body is visible only in this source file, so each result type that callers use
// needs an explicit instantiation here, or linking fails.
template QCoro::Task<TextTranscriptionResult>
OpenAITranscriptionClient::transcribe<TextTranscriptionResult>(OpenAITranscriptionRequest, std::stop_token) const;
template QCoro::Task<JSONTranscriptionResult>
OpenAITranscriptionClient::transcribe<JSONTranscriptionResult>(OpenAITranscriptionRequest, std::stop_token) const;
template QCoro::Task<VerboseJSONTranscriptionResult>
OpenAITranscriptionClient::transcribe<VerboseJSONTranscriptionResult>(OpenAITranscriptionRequest, std::stop_token) const;
template QCoro::Task<DiarizedJSONTranscriptionResult>
OpenAITranscriptionClient::transcribe<DiarizedJSONTranscriptionResult>(OpenAITranscriptionRequest, std::stop_token) const;

QCoro::Task<EventChannel<TranscriptionStreamMessage>>
OpenAITranscriptionClient::transcribe(OpenAITranscriptionRequest request, std::stop_token stop) const
{
    // Lowering the case first makes "Whisper-1" and "whisper-1" take the same path.
    if (request.model.toLower().contains(u"whisper")) {
        request.stream = false;
        // Replaces the caller's format, because the body is read below as a JSON record.
        request.responseFormat = TranscriptionResponseFormat::json;
        // The coroutine holds copies of the endpoint and headers, so it does not need this client
        // to stay alive. It passes the channel's own stop token to the exchange.
        co_return EventChannel<TranscriptionStreamMessage>::fromCoroutine(
            [endpoint = m_endpoint, headers = m_headers,
             request = std::move(request)](ChannelProducer<TranscriptionStreamMessage> out) -> QCoro::Task<> {
                const QByteArray body = co_await exchangeWith(endpoint, headers, request, out.stopToken());
                JSONTranscriptionResult result = JSONTranscriptionResult::fromJson(json::parse(body));
                out.yield(TranscriptionStreamMessage::done(
                    {QStringLiteral("transcript.text.done"), std::move(result.text), std::move(result.usage)}));
            });
    }
    // Must be set before attachBody, which writes the form's "stream" field from it.
    request.stream = true;
    const QByteArray boundary = TranscriptionForm::newBoundary();
    HttpRequest http = baseRequest(m_endpoint, m_headers, boundary, true);
    attachBody(http, request, boundary);
    http.stopToken = std::move(stop);
    // Awaited before the channel exists, so a refused request fails this call and not the channel.
    HttpResponse response = co_await sdk::send(std::move(http), RefusedBodyForm::JoinedLines);
    co_return sdk::readEvents<TranscriptionStreamMessage, TranscriptLines>(std::move(response), transcriptionTimeout);
}

} // namespace velmora
