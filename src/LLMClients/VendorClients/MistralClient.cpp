/*
 * Tests a connection by sending one GET for the model list and turning the outcome into a result
 * pair. The helper throws for a refused or unreadable answer, and test() catches it in one place.
 */
#include "LLMClients/VendorClients/MistralClient.h"

#include "LLMClients/EndpointURL.h"
#include "LLMClients/VendorClients/OwnRequest.h"
#include "Threading/Cancellation.h"
#include "LLMClients/WireJson.h"
#include "OpenAISDK/OpenAIError.h"

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds mistralListIdleTimeout = 60s;

QCoro::Task<> sendMistralListing(HttpRequest request)
{
    HttpResponse response = co_await HttpClient::forCurrentThread().send(std::move(request));
    if (response.head.status != 200)
        throw OpenAIError::httpError(response.head.status);
    const QByteArray body = co_await response.readAll(ownAnswerLimit);
    // Decoded only to prove that the body is a model list; the result is dropped.
    MistralClient::MistralModelResult::fromJson(json::parseOrdered(body));
}

} // namespace

QCoro::Task<LLMClient::TestResult> MistralClient::test(QString, std::stop_token stop)
{
    try {
        HttpRequest request =
            ownRequest(*this, makeEndpointURL(m_modelsBase, std::nullopt, QStringLiteral("/models")), headers(), mistralListIdleTimeout);
        request.stopToken = stop;
        co_await sendMistralListing(std::move(request));
    } catch (...) {
        // A stopped request also ends up here, and must not be reported as a failed connection.
        if (stop.stop_requested())
            throw Cancelled{};
        co_return TestResult{false, errorMessage(std::current_exception())};
    }
    co_return TestResult{true, QString()};
}

} // namespace velmora
