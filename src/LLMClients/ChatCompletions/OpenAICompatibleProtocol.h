#pragma once

// What the chat-completions engine, the model-list fetch and the media
// adapters ask of an OpenAI-compatible vendor client: its base URL, the URL of
// each endpoint, its headers, its check of a refused response and its request
// encoder. Everything has a default except the base URL and the headers, so a
// vendor class overrides only where its provider differs. A whole vendor:
//
//     class ExampleClient : public OpenAICompatibleFetch { // OpenAICompatibleCompletion: no model list
//     public:
//         ExampleClient(QString apiKey, QString baseURL = QStringLiteral("https://api.example.com/v1"))
//             : m_apiKey(std::move(apiKey)), m_baseURL(std::move(baseURL)) {}
//         QString name() const override { return QStringLiteral("Example"); }
//         bool supportsModel(const QString &model) const override { return model.startsWith(u"ex-"); }
//         QString baseURL() const override { return m_baseURL; }
//         HttpHeaders headers() const override { return bearer(m_apiKey); }
//     private:
//         QString m_apiKey, m_baseURL;
//     };
//
// and where a provider differs: url() for its own paths (makeEndpointURL of
// EndpointSegments.h for an id inside a path), responseCheck() for its own
// error bodies, makeEncoder() for its own body keys, rewriteRequest() (of
// OpenAICompatibleCompletion) for model names or options it does not take.

#include "Foundation/HttpClient.h"
#include "LLMClients/ChatCompletions/OpenAIEndpoint.h"
#include "LLMClients/DisableThinkingStrategy.h"
#include "LLMClients/LLMClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class ChatCompletionsEncoder;

class OpenAICompatibleProtocol : public ComposedLLMClient {
public:
    // Throws the OpenAIError for a response that is not accepted; returns when
    // it is. A plain function, so that a call that has lost its client can
    // still run it.
    using ResponseCheck = void (*)(const QByteArray &body, int statusCode);

    // The base address as configured; endpoint paths are joined to it.
    virtual QString baseURL() const = 0;

    // By default the base URL joined with the endpoint's path; the model plays
    // no part. Throws OpenAIError (urlError for an unusable base).
    virtual QUrl url(OpenAIEndpoint endpoint, const std::optional<QString> &model) const;

    // The client's own header fields, the same for every endpoint.
    virtual HttpHeaders headers() const = 0;

    // By default status 200 passes and anything else throws the OpenAIError
    // built from the body and the status.
    virtual ResponseCheck responseCheck() const { return &defaultResponseCheck; }
    void validate(const QByteArray &body, int statusCode) const { responseCheck()(body, statusCode); }
    static void defaultResponseCheck(const QByteArray &body, int statusCode);

    // The encoder that writes this client's chat body. By default the common
    // encoder with the thinking switch of the base URL.
    virtual std::unique_ptr<ChatCompletionsEncoder> makeEncoder(ChatCompletionsRequest request) const;
    DisableThinkingStrategy disableThinkingStrategy() const;

    // The request every road of the engine sends: the endpoint's URL, the
    // client's headers added first, then the call's own headers set over them
    // (so the call's value wins). Throws the URL's error before asking for the
    // headers, and HttpError(InvalidRequest) for a header name or value that
    // could change the request (line breaks, characters outside the token set)
    // and for a key that would go over plain http to another machine.
    HttpRequest makeRequest(QByteArray method, OpenAIEndpoint endpoint, const std::optional<QString> &model,
                            const HttpHeaders &callHeaders, std::optional<QByteArray> body) const;

    // How long a call may wait for more bytes. Unset, each road keeps its own
    // limit (chat 120 s, model list 60 s).
    std::optional<std::chrono::milliseconds> idleTimeout() const { return m_idleTimeout; }
    void setIdleTimeout(std::optional<std::chrono::milliseconds> timeout) { m_idleTimeout = timeout; }

    // Whether the client's key may go over plain http to a host other than
    // this machine. Off unless the user allowed it for the provider.
    bool allowsKeyInTheClear() const { return m_allowsKeyInTheClear; }
    void setAllowsKeyInTheClear(bool allowed) { m_allowsKeyInTheClear = allowed; }

    // "Authorization": "Bearer " followed by the key, also for an empty key.
    static HttpHeaders bearer(const QString &key);

private:
    std::optional<std::chrono::milliseconds> m_idleTimeout;
    bool m_allowsKeyInTheClear = false;
};

// False for the models that cannot stream: the last "/"-separated part of the
// id is exactly "o1", "o3" or "o3-mini".
bool supportsStreaming(const QString &model);

} // namespace velmora
