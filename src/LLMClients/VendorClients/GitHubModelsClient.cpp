/*
 * Fetches GitHub's model catalogue and routes endpoints to their paths under the base address.
 * fetchModels() takes its address from url() and its fields from headers(), then leaves sending,
 * status check and decoding to one helper, so a refused or unreadable list comes out as
 * OpenAIError. The fetched ids do not widen supportsModel(), which looks at fixed ids and the
 * custom models.
 */
#include "LLMClients/VendorClients/GitHubModelsClient.h"

#include "LLMClients/ChatCompletions/FetchModelResponse.h"
#include "LLMClients/EndpointURL.h"
#include "LLMClients/VendorClients/OwnRequest.h"
#include "LLMClients/WireJson.h"
#include "OpenAISDK/OpenAIError.h"

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds gitHubCatalogueIdleTimeout = 60s;

QCoro::Task<QStringList> sendGitHubCatalogueCall(HttpRequest request)
{
    HttpResponse response = co_await HttpClient::forCurrentThread().send(std::move(request));
    if (response.head.status != 200)
        throw OpenAIError::httpError(response.head.status);
    // Read outside the try block, so a failure while reading keeps its own type and is not
    // reported as a decode error.
    const QByteArray body = co_await response.readAll(ownAnswerLimit);
    QList<FetchModelDetail> list;
    try {
        list = wire::decode<QList<FetchModelDetail>>(json::parseOrdered(body), KeyStyle::SnakeCase, QString());
    } catch (const DecodingError &error) {
        // The 500 is chosen here; the server itself answered 200. It lets callers handle a broken
        // list as an OpenAIError, like a refused one.
        throw OpenAIError::httpError(500, QStringLiteral("Decode error: ") + error.message());
    }
    QStringList ids;
    for (auto &model : list)
        ids.append(std::move(model.id));
    co_return ids;
}

} // namespace

bool GitHubModelsClient::supportsModel(const QString &model) const
{
    // Compared whole and case-sensitively: "Mistral-nemo" matches here, "mistral-nemo" does not.
    static const QStringList builtIn = {
        QStringLiteral("gpt-4o"),
        QStringLiteral("gpt-4o-mini"),
        QStringLiteral("meta-llama-3.1-405b-instruct"),
        QStringLiteral("meta-llama-3.1-70b-instruct"),
        QStringLiteral("meta-llama-3.1-8b-instruct"),
        QStringLiteral("meta-llama-3-70b-instruct"),
        QStringLiteral("meta-llama-3-8b-instruct"),
        QStringLiteral("Mistral-nemo"),
        QStringLiteral("Mistral-large"),
        QStringLiteral("Mistral-small"),
        QStringLiteral("Mistral-large-2407"),
    };
    return builtIn.contains(model) || isCustomModel(model);
}

QUrl GitHubModelsClient::url(OpenAIEndpoint endpoint, const std::optional<QString> &) const
{
    switch (endpoint) {
    case OpenAIEndpoint::chatCompletions:
        return makeEndpointURL(baseURL(), std::nullopt, QStringLiteral("/inference/chat/completions"));
    case OpenAIEndpoint::fetchModels:
        return makeEndpointURL(baseURL(), std::nullopt, QStringLiteral("/catalog/models"));
    case OpenAIEndpoint::createTranscribe:
    case OpenAIEndpoint::createSpeech:
        return makeEndpointURL(baseURL(), std::nullopt, defaultPath(endpoint));
    // Leaves the switch for the throw below, which also catches a value outside the enum.
    case OpenAIEndpoint::createImage:
        break;
    }
    throw OpenAIError::unimplemented();
}

QCoro::Task<QStringList> GitHubModelsClient::fetchModels()
{
    HttpRequest request = ownRequest(*this, url(OpenAIEndpoint::fetchModels, std::nullopt), headers(), gitHubCatalogueIdleTimeout);
    co_return co_await sendGitHubCatalogueCall(std::move(request));
}

} // namespace velmora
