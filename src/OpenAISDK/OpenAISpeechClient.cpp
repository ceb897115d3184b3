/*
 * Sends text to a speech endpoint and returns audio, either whole or as chunks on a channel. Both
 * calls share makeRequest, and so the checks in toJson(), but streaming first limits the speed and
 * forces the server-sent event format. SpeechLines then turns each payload line into a chunk,
 * relying on the strict base64 check to tell encoded audio from plain bytes. The name tables
 * translate the format enums in both directions.
 */
#include "OpenAISDK/OpenAISpeechClient.h"

#include "Foundation/Json.h"
#include "OpenAISDK/EventStreamBody.h"
#include "OpenAISDK/RecordJson.h"
#include "OpenAISDK/SdkRequest.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora {

namespace {

using namespace std::chrono_literals;

// Used both for the request and for reading the streamed body.
constexpr std::chrono::milliseconds speechTimeout = 60s;
// A spoken answer is held in memory once; hours of audio are no answer.
constexpr qsizetype wholeAudioLimit = 512 * 1024 * 1024;

// Nothing but its position links a name to its enumerator, so this order and the enum's must
// change together.
constexpr std::array<const char16_t *, 6> formatNames = {u"mp3", u"opus", u"aac", u"flac", u"wav", u"pcm"};
constexpr std::array<const char16_t *, 2> streamFormatNames = {u"sse", u"audio"};

// Each "data: " payload is one chunk: its base64 decoding, or its own bytes.
class SpeechLines {
public:
    explicit SpeechLines(const ChannelProducer<QByteArray> &out) : m_out(out) {}

    // The payload "QUJD" is valid base64 and yields the three bytes "ABC"; "{...}" contains
    // characters outside the alphabet and is passed on unchanged. An empty payload yields an empty
    // chunk.
    LineOutcome line(QByteArrayView line)
    {
        if (!line.startsWith("data: "))
            return LineOutcome::skipped;
        const QByteArrayView payload = line.sliced(6);
        if (payload == "[DONE]")
            return LineOutcome::last;
        if (std::optional<QByteArray> audio = decodeStrictBase64(payload))
            m_out.yield(std::move(*audio));
        else
            m_out.yield(payload.toByteArray());
        return LineOutcome::data;
    }
    void finish() {}

private:
    // A reference, so the producer has to outlive this object.
    const ChannelProducer<QByteArray> &m_out;
};

} // namespace

QString toString(OpenAISpeechResponseFormat format)
{
    return sdk::rawValue(formatNames, format);
}

std::optional<OpenAISpeechResponseFormat> openAISpeechResponseFormat(const QString &raw)
{
    return sdk::fromRawValue<OpenAISpeechResponseFormat>(formatNames, raw);
}

QString toString(OpenAISpeechRequest::StreamFormat format)
{
    return sdk::rawValue(streamFormatNames, format);
}

std::optional<OpenAISpeechRequest::StreamFormat> openAISpeechStreamFormat(const QString &raw)
{
    return sdk::fromRawValue<OpenAISpeechRequest::StreamFormat>(streamFormatNames, raw);
}

Json OpenAISpeechRequest::toJson() const
{
    // JSON has no NaN or infinity, so such a speed is refused before a request is built.
    if (!std::isfinite(speed))
        throw EncodingError(QStringLiteral("The speech speed %1 is not a number JSON can hold.").arg(speed));
    Json out = Json::object();
    out["model"] = model;
    out["voice"] = voice;
    out["input"] = input;
    out["speed"] = speed;
    out["response_format"] = toString(responseFormat);
    sdk::put(out, "instructions", instructions);
    if (streamFormat)
        out["stream_format"] = toString(*streamFormat);
    return out;
}

// Looks up camelCase keys such as "responseFormat", whereas toJson() writes "response_format", so
// the output of one is not the input of the other.
OpenAISpeechRequest OpenAISpeechRequest::fromJson(const Json &value)
{
    OpenAISpeechRequest out;
    out.model = sdk::required<QString>(value, "model");
    out.voice = sdk::required<QString>(value, "voice");
    out.input = sdk::required<QString>(value, "input");
    out.speed = sdk::required<double>(value, "speed");
    out.responseFormat = sdk::requiredEnum<OpenAISpeechResponseFormat>(value, "responseFormat", formatNames);
    out.instructions = sdk::optional<QString>(value, "instructions");
    // Probes for the key first, so the enum reader, which requires a value, runs just when there
    // is one.
    if (sdk::optional<QString>(value, "streamFormat"))
        out.streamFormat = sdk::requiredEnum<StreamFormat>(value, "streamFormat", streamFormatNames);
    return out;
}

// QByteArray::fromBase64 by default skips characters it does not know and would turn ordinary text
// into garbage bytes, so the form is checked in full beforehand. "QUI=" passes and gives "AB";
// "QUI" fails on its length.
std::optional<QByteArray> decodeStrictBase64(QByteArrayView text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
                              || c == '/';
        if (c == '=') {
            // Once one "=" has been seen, any other character is refused, so "Q=I=" fails in this
            // loop.
            ++padding;
        } else if (!alphabet || padding > 0) {
            return std::nullopt;
        }
    }
    // Four characters hold at least one byte, which takes two of them, so "Q===" is refused.
    if (padding > 2)
        return std::nullopt;
    return QByteArray::fromBase64(text.toByteArray());
}

OpenAISpeechClient::OpenAISpeechClient(QUrl speechEndpoint, HttpHeaders headers)
    : m_endpoint(std::move(speechEndpoint))
    , m_headers(std::move(headers))
{
}

HttpRequest OpenAISpeechClient::makeRequest(const OpenAISpeechRequest &request, bool streamed) const
{
    return sdk::jsonPost(m_endpoint, m_headers, streamed, speechTimeout, json::dump(request.toJson()));
}

QCoro::Task<QByteArray> OpenAISpeechClient::speech(OpenAISpeechRequest request, std::stop_token stop) const
{
    HttpRequest http = makeRequest(request, false);
    http.stopToken = std::move(stop);
    HttpResponse response = co_await sdk::send(std::move(http));
    // The body is returned as received, in the container or raw form the request's format asked
    // for.
    co_return co_await response.readAll(wholeAudioLimit);
}

QCoro::Task<EventChannel<QByteArray>> OpenAISpeechClient::streamSpeech(OpenAISpeechRequest request,
                                                                       std::stop_token stop) const
{
    // A speed of 0.1 becomes 0.25 and infinity becomes 4.0. NaN has no place in an ordering, so it
    // is left for toJson() to refuse.
    if (!std::isnan(request.speed))
        request.speed = std::clamp(request.speed, 0.25, 4.0);
    // Replaces whatever the caller chose, because the reader below understands "data: " lines and
    // not a bare audio body.
    request.streamFormat = OpenAISpeechRequest::StreamFormat::sse;
    HttpRequest http = makeRequest(request, true);
    http.stopToken = std::move(stop);
    HttpResponse response = co_await HttpClient::forCurrentThread().send(std::move(http));
    // The error is built from the status alone, without reading the body, so its description falls
    // back to the reason phrase.
    if (response.head.status != 200)
        throw OpenAIError(QByteArray(), response.head.status);
    co_return sdk::readEvents<QByteArray, SpeechLines>(std::move(response), speechTimeout);
}

} // namespace velmora
