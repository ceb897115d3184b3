// The catalogue's network road, apart from its decoding (which has no
// coroutine and so builds into the fuzz targets too).
#include "ModelCard/ModelCardClient.h"

#include "Foundation/HelperFetch.h"
#include "ModelCard/ModelCardError.h"
#include "Threading/Cancellation.h"

namespace velmora::modelcard {

QCoro::Task<ModelCardClient> ModelCardClient::fetch(QUrl url, std::stop_token stop)
{
    const FetchedDocument document = co_await fetchInHelper(std::move(url), maxDocumentBytes, stop);
    throwIfCancelled(stop);
    if (document.status < 100)
        throw ModelCardError::invalidResponse();
    if (document.status != 200)
        throw ModelCardError::httpError(document.status);
    co_return decode(document.body);
}

} // namespace velmora::modelcard
