/*
 * Addresses models by their deployments on an Azure OpenAI resource and lists those deployments.
 * url() turns the model into a deployment through deploymentName() and adds the api-version of the
 * endpoint asked for. The listing goes to m_endpoint, while url() builds on m_baseURL, which
 * differs only when a base URL was passed in. test() runs the listing and keeps just its success
 * or failure.
 */
#include "LLMClients/VendorClients/AzureOpenAIClient.h"

#include "LLMClients/ChatCompletions/EndpointSegments.h"
#include "LLMClients/EndpointURL.h"
#include "LLMClients/VendorClients/ErrorBodyCheck.h"
#include "LLMClients/VendorClients/OwnRequest.h"
#include "Threading/Cancellation.h"
#include "LLMClients/WireJson.h"
#include "OpenAISDK/OpenAIError.h"
#include "OpenAISDK/SdkRequest.h"

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds deploymentListIdleTimeout = 60s;

// Takes the request by value, so the coroutine's frame owns it and nothing refers to the caller's
// locals while this is suspended.
QCoro::Task<AzureOpenAIClient::Deployments> sendDeploymentListing(HttpRequest request)
{
    co_return co_await sdk::fetchDecoded(std::move(request), ownAnswerLimit, &errorBodyCheck, [](const QByteArray &body) {
        return AzureOpenAIClient::Deployments::fromJson(json::parseOrdered(body));
    });
}

} // namespace

// The fallback reads the member m_endpoint, because the parameter has been moved from by then.
// This needs m_endpoint to stay declared before m_baseURL in the class.
AzureOpenAIClient::AzureOpenAIClient(QString apiKey, QString endpoint, QList<AzureDeployment> deployments,
                                     std::optional<QString> baseURL)
    : m_apiKey(std::move(apiKey)), m_endpoint(std::move(endpoint)), m_deployments(std::move(deployments)),
      m_baseURL(baseURL ? std::move(*baseURL) : m_endpoint)
{
}

// An exact comparison without the fallbacks of deploymentName(): if a deployment serves
// "gpt-35-turbo", then "gpt-3.5-turbo" gives false here, though deploymentName() finds that
// deployment.
bool AzureOpenAIClient::supportsModel(const QString &model) const
{
    return std::any_of(m_deployments.cbegin(), m_deployments.cend(),
                       [&](const AzureDeployment &d) { return d.model == model; });
}

QString AzureOpenAIClient::deploymentName(const std::optional<QString> &model) const
{
    const QString wanted = model.value_or(QString());
    for (const AzureDeployment &d : m_deployments) {
        if (d.model == wanted)
            return d.deploymentId;
    }
    // With one deployment "chat" serving "gpt-35-turbo", the model "gpt-3.5-turbo" misses the loop
    // above, becomes "gpt-35-turbo", matches no deployment id, and gets "chat" from the last loop.
    QString normalized = wanted;
    normalized.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    for (const AzureDeployment &d : m_deployments) {
        if (d.deploymentId == normalized)
            return normalized;
    }
    for (const AzureDeployment &d : m_deployments) {
        if (d.model == normalized)
            return d.deploymentId;
    }
    // No match is no failure here: the name goes into the URL as it is, so an unknown deployment
    // shows only in the service's answer.
    return normalized;
}

QUrl AzureOpenAIClient::url(OpenAIEndpoint endpoint, const std::optional<QString> &model) const
{
    // The model is resolved inside the lambda, so the model list and the image case never look up
    // a deployment.
    const auto deployment = [&](QStringList tail, const char *version) {
        return makeEndpointURL(m_baseURL, QStringList{QStringLiteral("openai"), QStringLiteral("deployments"), deploymentName(model)} + tail,
                               QStringLiteral("api-version=") + QLatin1String(version));
    };
    switch (endpoint) {
    case OpenAIEndpoint::chatCompletions:
        return deployment({QStringLiteral("chat"), QStringLiteral("completions")}, "2025-03-01-preview");
    case OpenAIEndpoint::createTranscribe:
        return deployment({QStringLiteral("audio"), QStringLiteral("transcriptions")}, "2024-12-01-preview");
    case OpenAIEndpoint::createSpeech:
        return deployment({QStringLiteral("audio"), QStringLiteral("speech")}, "2024-02-15-preview");
    case OpenAIEndpoint::fetchModels:
        return makeEndpointURL(m_baseURL, QStringList{QStringLiteral("openai"), QStringLiteral("models")},
                               QStringLiteral("api-version=2024-12-01-preview"));
    // Leaves the switch for the throw below. As there is no default label, a compiler can warn
    // when an endpoint is added to the enum and not handled here.
    case OpenAIEndpoint::createImage:
        break;
    }
    throw OpenAIError::unimplemented();
}

HttpHeaders AzureOpenAIClient::headers() const
{
    HttpHeaders fields;
    fields.add("api-key", m_apiKey.toUtf8());
    return fields;
}

QCoro::Task<AzureOpenAIClient::Deployments> AzureOpenAIClient::listDeployments(std::stop_token stop) const
{
    HttpHeaders fields = headers();
    fields.add("Content-Type", "application/json");
    HttpRequest request = ownRequest(*this,
                                     makeEndpointURL(m_endpoint, std::nullopt,
                                                     QStringLiteral("/openai/deployments?api-version=2022-12-01")),
                                     std::move(fields), deploymentListIdleTimeout);
    request.stopToken = std::move(stop);
    co_return co_await sendDeploymentListing(std::move(request));
}

QCoro::Task<QList<GeneratedImage>> AzureOpenAIClient::generateImages(QString, QString)
{
    // The co_return after the throw is not reached, but it makes this function a coroutine: the
    // error then surfaces when the task is awaited, not at the call.
    throw OpenAIError::unimplemented();
    co_return {};
}

QCoro::Task<EventChannel<GeneratedImage>> AzureOpenAIClient::streamImages(QString, QString)
{
    throw OpenAIError::unimplemented();
    co_return {};
}

QCoro::Task<LLMClient::TestResult> AzureOpenAIClient::test(QString, std::stop_token stop)
{
    // The token is copied into the listing, so it can still be asked in the handler.
    auto listing = listDeployments(stop);
    try {
        co_await std::move(listing);
    } catch (...) {
        // Once a stop was requested, whatever failure arrives is turned into Cancelled, so that a
        // cancelled test is not reported as a failed one.
        if (stop.stop_requested())
            throw Cancelled{};
        co_return TestResult{false, errorMessage(std::current_exception())};
    }
    co_return TestResult{true, QString()};
}

} // namespace velmora
