/*
 * Sends chat and image calls through one cloud service and picks the protocol by the prefix of the
 * model id. route() and imageRoute() decide; for a vendor's protocol a client is made for the one
 * call, with the cloud token as its key and a base URL derived from m_baseURL. Other models use
 * the inherited chat completions or the cloud's own image request. A missing token becomes an
 * empty key in the vendor clients, but leaves the bearer field out of the headers built here.
 */
#include "LLMClients/VendorClients/CloudLLMClient.h"

#include "Foundation/Json.h"
#include "LLMClients/CloudChatCompletionsEncoder.h"
#include "LLMClients/EndpointURL.h"
#include "Foundation/KeyInTheClear.h"
#include "LLMClients/ModuleLogger.h"
#include "LLMClients/NativeClients/ClaudeLLMClient.h"
#include "LLMClients/NativeClients/GeminiChatClient.h"
#include "LLMClients/NativeClients/OpenAIResponsesClient.h"
#include "LLMClients/VendorClients/BearerKeyClient.h"
#include "LLMClients/VendorClients/OpenAIClient.h"
#include "LLMClients/VendorClients/OwnRequest.h"
#include "OpenAISDK/OpenAIError.h"
#include "OpenAISDK/SdkRequest.h"

#include <QLocale>

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds cloudImageIdleTimeout = 60s;

// An absent image_data and an empty one both give an empty list.
QList<GeneratedImage> imagesOf(const ImageResponse &answer)
{
    QList<GeneratedImage> images;
    for (const QString &data : answer.image_data.value_or(QList<QString>()))
        images.append({data, std::nullopt});
    return images;
}

QCoro::Task<ImageResponse> sendCloudImageCall(HttpRequest request)
{
    // Stricter than a check for success: a 201 or 204 also fails, with the body and status carried
    // in the error.
    const auto only200 = [](const QByteArray &body, int status) {
        if (status != 200)
            throw OpenAIError(body, status);
    };
    co_return co_await sdk::fetchDecoded(std::move(request), ownAnswerLimit, only200, [](const QByteArray &body) {
        return ImageResponse::fromJson(json::parseOrdered(body));
    });
}

} // namespace

CloudLLMClient::CloudLLMClient(std::optional<QString> token, QString baseURL, QString imageBase)
    : m_token(std::move(token)), m_baseURL(std::move(baseURL)), m_imageBase(std::move(imageBase))
{
}

// Looser than route(), whose prefixes include a hyphen: an id such as "o3" is supported here and
// then goes to chat completions.
bool CloudLLMClient::supportsModel(const QString &model) const
{
    return startsWithAny(model,
                         {u"gpt", u"o1", u"o3", u"claude", u"gemini", u"grok", u"deepseek", u"qwen", u"moonshot", u"kimi"});
}

HttpHeaders CloudLLMClient::headers() const
{
    HttpHeaders fields;
    // The assignment replaces the whole set of fields, so it has to come before the other fields
    // are added.
    if (m_token)
        fields = bearer(*m_token);
    fields.add("Content-Type", "application/json");
    fields.add("Accept", "text/event-stream");
    fields.add("Connection", "keep-alive");
    fields.add("Accept-Language", QLocale().name().toUtf8());
    return fields;
}

std::unique_ptr<ChatCompletionsEncoder> CloudLLMClient::makeEncoder(ChatCompletionsRequest request) const
{
    return std::make_unique<CloudChatCompletionsEncoder>(std::move(request));
}

CloudLLMClient::Route CloudLLMClient::route(const QString &model)
{
    if (model.startsWith(QLatin1String("claude-")))
        return Route::claude;
    if (model.startsWith(QLatin1String("gemini-")))
        return Route::gemini;
    // "gpt-4o" goes to Responses, while "gpt-4o-search-preview" falls through to chat completions.
    if (model.startsWith(QLatin1String("gpt-")) && !model.contains(QLatin1String("search-preview")))
        return Route::responses;
    return Route::chatCompletions;
}

QCoro::Task<EventChannel<StreamingEventType>> CloudLLMClient::streamingEvents(ChatCompletionsRequest request)
{
    // The model is read here, before any branch moves the request away.
    switch (route(request.model)) {
    case Route::claude: {
        // A Claude client for this reply only, with the token as a bearer key.
        const QString key = m_token.value_or(QString());
        // Stands before the client is made, so a refusal ends the call with nothing sent. The
        // bearer fields are built for this check alone; the client gets the bare key.
        refuseKeyInTheClear(QUrl(claudeBaseURL()), bearer(key), allowsKeyInTheClear());
        ClaudeLLMClient claude(key, claudeBaseURL(), std::nullopt, {}, ClaudeClient::AuthType::bearer);
        // The client is a local of this coroutine and is destroyed once the channel has been
        // returned, so the stream must not depend on it afterwards.
        auto pending = claude.streamingEvents(std::move(request));
        co_return co_await std::move(pending);
    }
    case Route::responses: {
        // A Responses client for this reply only, under the cloud's OpenAI base.
        const QString key = m_token.value_or(QString());
        refuseKeyInTheClear(QUrl(openAIBaseURL()), bearer(key), allowsKeyInTheClear());
        OpenAIResponsesClient responses{ResponsesClient(key, openAIBaseURL())};
        auto pending = responses.streamingEvents(std::move(request));
        co_return co_await std::move(pending);
    }
    case Route::gemini: {
        auto gemini = geminiClient();
        auto pending = gemini.streamingEvents(std::move(request));
        co_return co_await std::move(pending);
    }
    case Route::chatCompletions:
        break;
    }
    // Only the chat completions route gets here, as the other cases return. Naming the base class
    // avoids calling this override again.
    auto pending = OpenAICompatibleCompletion::streamingEvents(std::move(request));
    co_return co_await std::move(pending);
}

// Scheme, host and port are kept and the path is replaced, not extended: a base with port 8443 and
// path "/v1" keeps the port and ends in "/gemini" for Gemini. A base typed without a scheme has no
// host for QUrl, so it falls back to the built-in address.
QString CloudLLMClient::derivedBaseURL(QStringView path) const
{
    QUrl url(m_baseURL, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString::fromUtf16(Constants::cloudAPIBaseURL) + path.toString();
    url.setPath(path.toString());
    return url.isValid() ? url.toString() : QString::fromUtf16(Constants::cloudAPIBaseURL) + path.toString();
}

QCoro::Task<ImageResponse> CloudLLMClient::requestImages(ImageGenerationPayload payload) const
{
    const OrderedJson body = payload.toJson();
    // Logs the body alone; the token enters only the header fields built after this.
    logDebugPayload(body);
    HttpHeaders fields;
    if (m_token)
        fields = bearer(*m_token);
    // Said outright: without it the body would go out as a form.
    fields.add("Content-Type", "application/json");
    HttpRequest request = ownRequest(*this, makeEndpointURL(m_imageBase, std::nullopt, QStringLiteral("/1/images/generations")),
                                     std::move(fields), cloudImageIdleTimeout);
    request.method = "POST";
    request.body = json::dump(body);
    co_return co_await sendCloudImageCall(std::move(request));
}

// The prefix "dall" has no hyphen, unlike the other two. Any id that matches none of them, an
// empty one included, takes the cloud's own request.
CloudLLMClient::ImageRoute CloudLLMClient::imageRoute(const QString &model)
{
    if (model.startsWith(QLatin1String("gpt-")) || model.startsWith(QLatin1String("dall")))
        return ImageRoute::openAI;
    if (model.startsWith(QLatin1String("gemini-")))
        return ImageRoute::gemini;
    return ImageRoute::cloud;
}

std::unique_ptr<OpenAICompatibleProtocol> CloudLLMClient::openAIImageClient() const
{
    auto client = std::make_unique<OpenAIClient>(m_token.value_or(QString()), std::nullopt, std::nullopt, QStringList(),
                                                 openAIBaseURL());
    // Hands on this client's setting, so the same rule about sending a key in the clear holds for
    // the client made here.
    client->setAllowsKeyInTheClear(allowsKeyInTheClear());
    return client;
}

GeminiChatClient CloudLLMClient::geminiClient() const
{
    // Made for one call, with the token as a bearer key.
    const QString key = m_token.value_or(QString());
    // The check is made here, so both callers, generateImages() and streamImages() as well as the
    // chat route, get it before they hold a client.
    refuseKeyInTheClear(QUrl(geminiBaseURL()), bearer(key), allowsKeyInTheClear());
    return GeminiChatClient(GeminiClient(key, geminiBaseURL(), GeminiClient::AuthType::bearer));
}

// The payload takes the model first and the prompt second, the reverse of the parameters here.
// Both are strings, so a swap would still compile.
ImageGenerationPayload CloudLLMClient::imagePayload(QString prompt, QString model)
{
    return {std::move(model), std::move(prompt), QString(), 1024, 1024, 1, std::nullopt, std::nullopt};
}

QCoro::Task<QList<GeneratedImage>> CloudLLMClient::generateImages(QString prompt, QString model)
{
    switch (imageRoute(model)) {
    case ImageRoute::openAI: {
        // The adapter is given the object, not the pointer, so this local has to keep the client
        // alive until the await is over.
        const auto client = openAIImageClient();
        auto pending = OpenAICompatibleImageAdapter::generateImages(*client, std::move(prompt), std::move(model));
        co_return co_await std::move(pending);
    }
    case ImageRoute::gemini: {
        auto gemini = geminiClient();
        auto pending = gemini.generateImages(std::move(prompt), std::move(model));
        co_return co_await std::move(pending);
    }
    case ImageRoute::cloud:
        break;
    }
    // Reached by the cloud route alone. A failed request throws at the await, so imagesOf() sees
    // only a decoded answer.
    auto pending = requestImages(imagePayload(std::move(prompt), std::move(model)));
    const ImageResponse answer = co_await std::move(pending);
    co_return imagesOf(answer);
}

QCoro::Task<EventChannel<GeneratedImage>> CloudLLMClient::streamImages(QString prompt, QString model)
{
    if (imageRoute(model) == ImageRoute::gemini) {
        auto gemini = geminiClient();
        auto pending = gemini.streamImages(std::move(prompt), std::move(model));
        co_return co_await std::move(pending);
    }
    // Gemini has returned above, so this condition leaves just the cloud route. The base class is
    // named in the call because this override would otherwise call itself.
    if (imageRoute(model) != ImageRoute::openAI) {
        // The cloud's own answer comes whole: its images in a stream already finished.
        auto whole = ImageClient::streamImages(std::move(prompt), std::move(model));
        co_return co_await std::move(whole);
    }
    const auto client = openAIImageClient();
    auto pending = OpenAICompatibleImageAdapter::streamImages(*client, std::move(prompt), std::move(model));
    co_return co_await std::move(pending);
}

} // namespace velmora
