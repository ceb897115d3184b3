// The catalogue's network road, apart from its decoding (which has no
// coroutine and so builds into the fuzz targets too).
#include "ModelCard/ModelCardClient.h"

#include "Foundation/HelperFetch.h"
#include "ModelCard/ModelCardError.h"
#include "Threading/Cancellation.h"

namespace velmora::modelcard {

// Delegates to fetchOrFailure() and turns a returned HttpError back into an exception, so both
// entry points share the same status checks and decoding.
QCoro::Task<ModelCardClient> ModelCardClient::fetch(QUrl url, std::stop_token stop)
{
    std::variant<ModelCardClient, HttpError> fetched = co_await fetchOrFailure(std::move(url), std::move(stop));
    if (HttpError *failure = std::get_if<HttpError>(&fetched))
        throw std::move(*failure);
    co_return std::get<ModelCardClient>(std::move(fetched));
}

QCoro::Task<std::variant<ModelCardClient, HttpError>> ModelCardClient::fetchOrFailure(QUrl url, std::stop_token stop)
{
    // stop is copied here, not moved, because it is checked again once the answer is in.
    FetchedOrFailed answer = co_await fetchInHelperOrFailure(std::move(url), maxDocumentBytes, stop);
    if (HttpError *failure = std::get_if<HttpError>(&answer))
        co_return std::move(*failure);
    const FetchedDocument &document = std::get<FetchedDocument>(answer);
    // Comes before the status checks, so a stop requested by now ends in cancellation and not in a
    // status or decoding error.
    throwIfCancelled(stop);
    // Must precede the test for 200: a status of 0 would otherwise be reported as httpError(0).
    if (document.status < 100)
        throw ModelCardError::invalidResponse();
    if (document.status != 200)
        throw ModelCardError::httpError(document.status);
    // A decodingError leaves as an exception; the variant's HttpError carries transport failures
    // only.
    co_return decode(document.body);
}

} // namespace velmora::modelcard
