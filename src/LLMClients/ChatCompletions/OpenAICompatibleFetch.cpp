/*
 * Fetches the model ids with a single GET. The member function prepares the request, and a free
 * coroutine sends it, checks the status, decodes the body and moves the ids out, without using the
 * client again.
 */
#include "LLMClients/ChatCompletions/OpenAICompatibleFetch.h"

#include "Foundation/Json.h"
#include "LLMClients/ChatCompletions/FetchModelResponse.h"
#include "OpenAISDK/OpenAIError.h"

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds modelListIdleTimeout = 60s;
// The largest catalogues are a few megabytes.
constexpr qsizetype modelListLimit = 32 * 1024 * 1024;

QCoro::Task<QStringList> sendModelListCall(HttpRequest request)
{
    HttpResponse response = co_await HttpClient::forCurrentThread().send(std::move(request));
    if (response.head.status != 200)
        throw OpenAIError::httpError(response.head.status);
    const QByteArray body = co_await response.readAll(modelListLimit);
    FetchModelResponse list;
    try {
        // Parsing and decoding share one try block, so a DecodingError from either becomes the
        // same OpenAIError.
        list = FetchModelResponse::fromJson(json::parseOrdered(body));
    } catch (const DecodingError &error) {
        // The 500 is chosen here and does not come from the server, whose status was 200 at this
        // point.
        throw OpenAIError::httpError(500, QStringLiteral("Decode error: ") + error.message());
    }
    QStringList ids;
    ids.reserve(list.data.size());
    for (auto &model : list.data)
        ids.append(std::move(model.id));
    co_return ids;
}

} // namespace

QCoro::Task<QStringList> OpenAICompatibleFetch::fetchModels()
{
    // No model and no extra headers are passed, so only the client's own headers go out.
    HttpRequest request = makeRequest("GET", OpenAIEndpoint::fetchModels, std::nullopt, {}, std::nullopt);
    request.idleTimeout = idleTimeout().value_or(modelListIdleTimeout);
    co_return co_await sendModelListCall(std::move(request));
}

} // namespace velmora
