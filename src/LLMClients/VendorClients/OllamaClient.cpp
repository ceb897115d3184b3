/*
 * Lists the models installed on an Ollama server and derives the "/v1" address from the server's.
 * Both start from m_ollamaURL, but the listing ignores m_baseURL, so a base URL given by the
 * caller does not move it.
 */
#include "LLMClients/VendorClients/OllamaClient.h"

#include "LLMClients/VendorClients/BaseAddress.h"
#include "LLMClients/VendorClients/OwnRequest.h"
#include "LLMClients/WireJson.h"
#include "OpenAISDK/OpenAIError.h"

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds ollamaTagsIdleTimeout = 10s;

QCoro::Task<OllamaClient::ModelResult> sendTagsCall(HttpRequest request)
{
    HttpResponse response = co_await HttpClient::forCurrentThread().send(std::move(request));
    if (response.head.status != 200)
        throw OpenAIError::httpError(response.head.status);
    const QByteArray body = co_await response.readAll(ownAnswerLimit);
    co_return OllamaClient::ModelResult::fromJson(json::parseOrdered(body), KeyStyle::SnakeCase);
}

} // namespace

// m_baseURL is built from the member m_ollamaURL, since the parameter has been moved from by then;
// m_ollamaURL must stay declared first.
OllamaClient::OllamaClient(QString ollamaURL, std::optional<QString> baseURL)
    : m_ollamaURL(std::move(ollamaURL)),
      m_baseURL(baseURL ? std::move(*baseURL) : normalizedBaseAddress(m_ollamaURL) + QStringLiteral("/v1"))
{
}

QCoro::Task<OllamaClient::ModelResult> OllamaClient::fetchInstalledModels(std::stop_token stop) const
{
    const QUrl url(normalizedBaseAddress(m_ollamaURL) + QStringLiteral("/api/tags"), QUrl::StrictMode);
    // The blank test needs the raw address, as url already has "/api/tags" in it; a valid QUrl can
    // still lack a host.
    if (m_ollamaURL.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty())
        throw OpenAIError::urlError();
    HttpRequest request = ownRequest(*this, url, {}, ollamaTagsIdleTimeout);
    request.stopToken = std::move(stop);
    co_return co_await sendTagsCall(std::move(request));
}

} // namespace velmora
