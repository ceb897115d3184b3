#pragma once

// Text to speech through an OpenAI-style speech endpoint: the whole audio
// file at once, or audio chunks read from the server-sent events of a
// streamed answer. The caller gives the full endpoint URL and the headers.

#include "Foundation/HttpClient.h"
#include "Foundation/JsonFwd.h"
#include "Threading/EventChannel.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

namespace velmora {

enum class OpenAISpeechResponseFormat { mp3, opus, aac, flac, wav, pcm };
QString toString(OpenAISpeechResponseFormat format);
// Only an exact raw value gives a format.
std::optional<OpenAISpeechResponseFormat> openAISpeechResponseFormat(const QString &raw);

struct OpenAISpeechRequest {
    enum class StreamFormat { sse, audio };

    QString model;
    QString voice;
    QString input;
    double speed = 1.0;
    OpenAISpeechResponseFormat responseFormat = OpenAISpeechResponseFormat::mp3;
    std::optional<QString> instructions;
    std::optional<StreamFormat> streamFormat;

    friend bool operator==(const OpenAISpeechRequest &, const OpenAISpeechRequest &) = default;

    // The body as sent: snake_case keys ("response_format", "stream_format"),
    // absent optionals left out. A speed that is not finite throws EncodingError.
    Json toJson() const;
    // Reads the record under its own keys ("responseFormat", "streamFormat").
    static OpenAISpeechRequest fromJson(const Json &value);
};
QString toString(OpenAISpeechRequest::StreamFormat format);
std::optional<OpenAISpeechRequest::StreamFormat> openAISpeechStreamFormat(const QString &raw);

class OpenAISpeechClient {
public:
    OpenAISpeechClient(QUrl speechEndpoint, HttpHeaders headers);

    const QUrl &speechEndpoint() const { return m_endpoint; }
    const HttpHeaders &headers() const { return m_headers; }

    // The whole answer body (the audio) on status 200; any other status fails
    // with the OpenAIError of the body and the status.
    QCoro::Task<QByteArray> speech(OpenAISpeechRequest request, std::stop_token stop = {}) const;

    // Sends the request with the speed clamped to 0.25 … 4.0 and the stream
    // format "sse", and returns once a 200 head has arrived (any other status
    // fails the call with an OpenAIError of the bare status). Each "data: "
    // payload then arrives as one chunk: its base64 decoding, or its own bytes
    // when it is not base64. "[DONE]" or the end of the body ends the stream.
    // Dropping the channel stops the transfer.
    QCoro::Task<EventChannel<QByteArray>> streamSpeech(OpenAISpeechRequest request, std::stop_token stop = {}) const;

    HttpRequest makeRequest(const OpenAISpeechRequest &request, bool streamed) const;

private:
    QUrl m_endpoint;
    HttpHeaders m_headers;
};

// Standard base64 (RFC 4648 alphabet, padding required, nothing else, not
// even white space): the decoded bytes, or nothing. The empty text decodes to
// no bytes.
std::optional<QByteArray> decodeStrictBase64(QByteArrayView text);

} // namespace velmora
