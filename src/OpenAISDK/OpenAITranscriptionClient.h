#pragma once

// Speech to text through an OpenAI-style transcription endpoint: a
// multipart/form-data upload of the audio, answered by a stream of transcript
// messages or by one result record. Audio given as a stream is uploaded as it
// is read (chunked, between the in-memory head and tail of the form), so it
// is never held in memory as a whole.

#include "Foundation/HttpClient.h"
#include "OpenAISDK/OpenAIError.h"
#include "OpenAISDK/TranscriptionTypes.h"
#include "Threading/EventChannel.h"

#include <QByteArray>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <stop_token>

namespace velmora {

// The multipart form of one transcription around the audio bytes: the form
// fields and the file part's header (head), and the closing boundary (tail).
struct TranscriptionForm {
    QByteArray head;
    QByteArray tail;

    // Fields in order: "model"; "language" when present and not empty;
    // "response_format" when set; "stream" = "true" only when streaming; then
    // the file. In the file name a double quote, CR and LF are written as
    // %22, %0D and %0A (as browsers do), so a name cannot add header lines.
    static TranscriptionForm make(const OpenAITranscriptionRequest &request, const QByteArray &boundary);
    // A fresh random boundary: an upper-case UUID of 36 characters.
    static QByteArray newBoundary();
};

class OpenAITranscriptionClient {
public:
    OpenAITranscriptionClient(QUrl transcriptionEndpoint, HttpHeaders headers);

    const QUrl &transcriptionEndpoint() const { return m_endpoint; }
    const HttpHeaders &headers() const { return m_headers; }

    // A model whose name holds "whisper" (in any letter case) gets one
    // non-streamed JSON request, made after the call returns; its whole text
    // arrives as one done message, and every failure ends the stream.
    // Any other model is asked to stream ("stream" true whatever the request
    // says): a status other than 200 fails the call with the OpenAIError of
    // the error body; on 200 the "data:" events arrive as messages, an error
    // event ends the stream with OpenAIError(apiError), undecodable events are
    // skipped, and a body that ends before its done message fails the stream
    // as cut off. Dropping the channel stops the transfer.
    QCoro::Task<EventChannel<TranscriptionStreamMessage>> transcribe(OpenAITranscriptionRequest request,
                                                                     std::stop_token stop = {}) const;

    // Sends the request unchanged and reads the answer as R (one of the four
    // result records). With the format
    // "text" a TextTranscriptionResult is the body itself (it must be UTF-8);
    // every other case reads JSON.
    template<TranscriptionResult R>
    QCoro::Task<R> transcribe(OpenAITranscriptionRequest request, std::stop_token stop = {}) const;

    // The request of either road, without its body (exposed for tests).
    HttpRequest makeRequest(const QByteArray &boundary, bool streamed) const;

private:
    // The non-streamed exchange: the body of a 200 answer.
    QCoro::Task<QByteArray> exchange(OpenAITranscriptionRequest request, std::stop_token stop) const;

    QUrl m_endpoint;
    HttpHeaders m_headers;
};

} // namespace velmora
