#include "LLMClients/VendorClients/CloudLLMClient.h"

#include "Foundation/Json.h"
#include "LLMClients/CloudChatCompletionsEncoder.h"
#include "LLMClients/EndpointURL.h"
#include "LLMClients/ModuleLogger.h"
#include "LLMClients/VendorClients/BearerKeyClient.h"
#include "LLMClients/VendorClients/OwnRequest.h"
#include "OpenAISDK/OpenAIError.h"

#include <QLocale>

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds cloudImageIdleTimeout = 60s;

QCoro::Task<ImageResponse> sendCloudImageCall(HttpRequest request)
{
    const HttpClient::Complete answer = co_await HttpClient::forCurrentThread().fetch(std::move(request), ownAnswerLimit);
    if (answer.head.status != 200)
        throw OpenAIError(answer.body, answer.head.status);
    co_return ImageResponse::fromJson(json::parseOrdered(answer.body));
}

} // namespace

CloudLLMClient::CloudLLMClient(std::optional<QString> token, QString baseURL, QString imageBase)
    : m_token(std::move(token)), m_baseURL(std::move(baseURL)), m_imageBase(std::move(imageBase))
{
}

bool CloudLLMClient::supportsModel(const QString &model) const
{
    return startsWithAny(model,
                         {u"gpt", u"o1", u"o3", u"claude", u"gemini", u"grok", u"deepseek", u"qwen", u"moonshot", u"kimi"});
}

HttpHeaders CloudLLMClient::headers() const
{
    HttpHeaders fields;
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
    if (model.startsWith(QLatin1String("gpt-")) && !model.contains(QLatin1String("search-preview")))
        return Route::responses;
    return Route::chatCompletions;
}

QCoro::Task<EventChannel<StreamingEventType>> CloudLLMClient::streamingEvents(ChatCompletionsRequest request)
{
    if (route(request.model) != Route::chatCompletions)
        throw OpenAIError::unimplemented();
    auto pending = OpenAICompatibleCompletion::streamingEvents(std::move(request));
    co_return co_await std::move(pending);
}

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

} // namespace velmora
