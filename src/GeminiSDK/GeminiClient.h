#pragma once

// The HTTP client of the Gemini generateContent protocol: whole and streamed
// generation, the model list, and image generation. It knows nothing of the
// chat model; the Gemini chat client and the speech client build requests.

#include "Foundation/HttpClient.h"
#include "GeminiSDK/GeminiResponse.h"
#include "Threading/EventChannel.h"

#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <stop_token>

namespace velmora {

class GeminiClient {
public:
    enum class AuthType { apiKey, bearer };

    struct ImageResult {
        struct Image {
            QString mimeType;
            QString base64Data;
            friend bool operator==(const Image &, const Image &) = default;
        };
        QList<Image> images;
        std::optional<QString> textDescription;
        friend bool operator==(const ImageResult &, const ImageResult &) = default;
    };

    // The vendor's public generative-language API (scheme and host).
    static QString defaultBaseURL();

    GeminiClient(QString apiKey, std::optional<QString> baseURL = std::nullopt, AuthType authType = AuthType::apiKey,
                 QStringList customModels = {});

    const QString &apiKey() const { return m_apiKey; }
    const QString &baseURL() const { return m_baseURL; }
    AuthType authType() const { return m_authType; }
    const QStringList &customModels() const { return m_customModels; }

    // One whole reply. A failure body (a JSON array of errors) fails with
    // apiError whatever the status; another status than 200 with httpError.
    QCoro::Task<GeminiGenerateContentResponse> generateContent(QString model, GeminiGenerateContentRequest request,
                                                               std::chrono::milliseconds timeout = std::chrono::seconds(60),
                                                               std::stop_token stop = {}) const;
    // Returns once a 200 head has arrived; each "data:" line that reads as a
    // reply then arrives as one element, an error array ends the stream with
    // apiError, lines that read as neither are skipped. Dropping the channel
    // stops the transfer.
    QCoro::Task<EventChannel<GeminiGenerateContentResponse>> streamGenerateContent(QString model,
                                                                                   GeminiGenerateContentRequest request,
                                                                                   std::stop_token stop = {}) const;
    // The same call up to the accepted response, for a caller that reads the
    // body's lines itself (GeminiGenerateContentResponse::parseLine) within streamIdleTimeout.
    QCoro::Task<HttpResponse> openStream(QString model, const GeminiGenerateContentRequest &request,
                                         std::stop_token stop = {}) const;
    static constexpr std::chrono::milliseconds streamIdleTimeout{60000};
    // The model ids, "models/" removed, entries without a name skipped.
    QCoro::Task<QStringList> listModels() const;

    // One image request (response modalities TEXT and IMAGE) with 100 s to answer:
    // the first candidate's images and its last text.
    QCoro::Task<ImageResult> generateImages(QString prompt, QString model) const;
    // The same streamed: one result per candidate that holds images.
    QCoro::Task<EventChannel<ImageResult>> streamImages(QString prompt, QString model) const;

    // The URL of an endpoint path under the base; the model id stays one
    // path segment (percent-encoded). Throws GeminiClientError for a base or
    // model from which no URL can be formed.
    QUrl endpointURL(const QString &model, const QString &method) const;
    HttpHeaders authHeaders() const;
    // Throws the error a whole reply stands for.
    static void validate(const QByteArray &body, int statusCode);

    // Whether the key may go over plain http to another machine (see
    // refuseKeyInTheClear); refused unless set.
    bool allowsKeyInTheClear() const { return m_allowsKeyInTheClear; }
    void setAllowsKeyInTheClear(bool allowed) { m_allowsKeyInTheClear = allowed; }

private:
    HttpRequest makeRequest(const QString &model, const QString &method, const GeminiGenerateContentRequest &request) const;

    QString m_apiKey;
    QString m_baseURL;
    AuthType m_authType;
    QStringList m_customModels;
    bool m_allowsKeyInTheClear = false;
};

// The images of one candidate and its last text.
GeminiClient::ImageResult imageResultOf(const GeminiGenerateContentResponse::Candidate &candidate);

} // namespace velmora
