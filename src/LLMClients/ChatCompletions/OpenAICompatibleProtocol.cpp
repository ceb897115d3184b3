/*
 * Supplies the default behaviour of a vendor client and the one place where its requests are put
 * together. makeRequest draws on the virtual url() and headers(), so a vendor's overrides take
 * effect without touching the assembly, and it checks every header before adding it.
 */
#include "LLMClients/ChatCompletions/OpenAICompatibleProtocol.h"

#include "Foundation/KeyInTheClear.h"
#include "LLMClients/ChatCompletions/ThinkingSwitch.h"
#include "LLMClients/CommonChatCompletionsEncoder.h"
#include "LLMClients/EndpointURL.h"
#include "OpenAISDK/OpenAIError.h"

namespace velmora {

QUrl OpenAICompatibleProtocol::url(OpenAIEndpoint endpoint, const std::optional<QString> &) const
{
    return makeEndpointURL(baseURL(), std::nullopt, defaultPath(endpoint));
}

void OpenAICompatibleProtocol::defaultResponseCheck(const QByteArray &body, int statusCode)
{
    if (statusCode == 200)
        return;
    throw OpenAIError(body, statusCode);
}

std::unique_ptr<ChatCompletionsEncoder> OpenAICompatibleProtocol::makeEncoder(ChatCompletionsRequest request) const
{
    return std::make_unique<CommonChatCompletionsEncoder>(std::move(request), disableThinkingStrategy());
}

DisableThinkingStrategy OpenAICompatibleProtocol::disableThinkingStrategy() const
{
    // The qualification is needed: inside the class the bare name finds this member, which takes
    // no argument, and not the free function.
    return velmora::disableThinkingStrategy(baseURL());
}

namespace {

// Names the field but never shows a value: values carry keys.
void checkHeader(const QByteArray &name, const QByteArray &value)
{
    if (!HttpHeaders::isValidName(name))
        throw HttpError(HttpError::Kind::InvalidRequest, QStringLiteral("A request header has a name that is not valid."));
    if (!HttpHeaders::isValidValue(value))
        throw HttpError(HttpError::Kind::InvalidRequest,
                        QStringLiteral("The request header “%1” has a value that is not valid.")
                            .arg(QString::fromLatin1(name)));
}

} // namespace

HttpRequest OpenAICompatibleProtocol::makeRequest(QByteArray method, OpenAIEndpoint endpoint,
                                                  const std::optional<QString> &model, const HttpHeaders &callHeaders,
                                                  std::optional<QByteArray> body) const
{
    HttpRequest request;
    // Comes first so that an unusable base fails before headers() is called; the key check below
    // also needs the finished URL.
    request.url = url(endpoint, model);
    request.method = std::move(method);
    // One local copy serves both the key check and the loop, so the headers that were checked are
    // the ones sent.
    const HttpHeaders clientHeaders = headers();
    refuseKeyInTheClear(request.url, clientHeaders, allowsKeyInTheClear());
    for (const auto &[name, value] : clientHeaders.fields()) {
        checkHeader(name, value);
        request.headers.add(name, value);
    }
    for (const auto &[name, value] : callHeaders.fields()) {
        checkHeader(name, value);
        // set instead of add: if the client supplies its own "Content-Type", the call's
        // "application/json" replaces it rather than standing beside it.
        request.headers.set(name, value);
    }
    if (body)
        request.body = std::move(*body);
    return request;
}

HttpHeaders OpenAICompatibleProtocol::bearer(const QString &key)
{
    HttpHeaders headers;
    headers.add("Authorization", "Bearer " + key.toUtf8());
    return headers;
}

bool supportsStreaming(const QString &model)
{
    // For "openai/o3-mini" the slash is at 6 and the part from 7 on is "o3-mini", so the answer is
    // false. Without a slash lastIndexOf gives -1 and the whole id is compared; "o1-preview"
    // equals none of the three and may stream.
    const QStringView last = QStringView(model).mid(model.lastIndexOf(QLatin1Char('/')) + 1);
    return last != u"o1" && last != u"o3" && last != u"o3-mini";
}

} // namespace velmora
