#pragma once

// The image-generation client of the SDK: one text-to-image request posted to
// an OpenAI-style images endpoint, answered with base64 images either in one
// JSON document or one by one as server-sent events. It knows nothing of
// vendors: the caller gives the endpoint URL and the extra headers.

#include "Foundation/Error.h"
#include "Foundation/HttpClient.h"
#include "Foundation/JsonFwd.h"
#include "Threading/EventChannel.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

namespace velmora {

struct OpenAIImageRequest {
    QString prompt;
    QString model;
    std::optional<QString> responseFormat; // "response_format"
    std::optional<bool> stream;

    friend bool operator==(const OpenAIImageRequest &, const OpenAIImageRequest &) = default;
    // "prompt", "model", and the optional keys when present.
    Json toJson() const;
};

// The answers are read with snake_case member names converted to the field
// names ("b64_json" and "b64Json" both give b64Json); other members are ignored.
struct OpenAIImageResponse {
    struct ImageData {
        QString b64Json;                      // required
        std::optional<QString> revisedPrompt;
        friend bool operator==(const ImageData &, const ImageData &) = default;
        static ImageData fromJson(const Json &value);
    };
    QList<ImageData> data; // required

    static OpenAIImageResponse fromJson(const Json &value);
};

// One event of a streamed answer; "b64_json" may be missing.
struct OpenAIImageStreamEvent {
    QString type;
    std::optional<QString> b64Json;
    std::optional<QString> revisedPrompt;

    static OpenAIImageStreamEvent fromJson(const Json &value);
};

class ImageClientError : public Error {
public:
    enum class Kind { noImagesGenerated };
    explicit ImageClientError(Kind kind = Kind::noImagesGenerated)
        : Error(QStringLiteral("No images were generated")), m_kind(kind) {}
    Kind kind() const { return m_kind; }
    friend bool operator==(const ImageClientError &a, const ImageClientError &b) { return a.m_kind == b.m_kind; }

private:
    Kind m_kind;
};

class OpenAIImageClient {
public:
    // headers are set on every request after the client's own, replacing a
    // header of the same name.
    OpenAIImageClient(QUrl endpoint, HttpHeaders headers);

    const QUrl &endpoint() const { return m_endpoint; }
    const HttpHeaders &headers() const { return m_headers; }

    // The answer's images in order, never empty. Fails with OpenAIError for a
    // status other than 200, ImageClientError when the answer holds no image,
    // DecodingError for an answer that is no image response.
    QCoro::Task<QList<OpenAIImageResponse::ImageData>> generateImages(OpenAIImageRequest request,
                                                                      std::stop_token stop = {}) const;

    // Returns once a 200 head has arrived (any other status fails the call
    // with the OpenAIError of the whole error body); the images then arrive
    // on the channel, which ends at "data: [DONE]" or at the end of the body.
    // Dropping the channel stops the transfer.
    QCoro::Task<EventChannel<OpenAIImageResponse::ImageData>> streamImages(OpenAIImageRequest request,
                                                                           std::stop_token stop = {}) const;

    // The request either call sends (exposed for tests).
    HttpRequest makeRequest(OpenAIImageRequest request, bool streamed) const;

private:
    QUrl m_endpoint;
    HttpHeaders m_headers;
};

} // namespace velmora
