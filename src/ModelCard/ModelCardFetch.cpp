// The catalogue's network road, apart from its decoding (which has no
// coroutine and so builds into the fuzz targets too).
#include "ModelCard/ModelCardClient.h"

#include "Foundation/HttpClient.h"
#include "ModelCard/ModelCardError.h"
#include "Threading/Cancellation.h"

namespace velmora::modelcard {

QCoro::Task<ModelCardClient> ModelCardClient::fetch(QUrl url, HttpClient &client, std::stop_token stop)
{
    HttpRequest request;
    request.method = "GET";
    request.url = std::move(url);
    request.stopToken = stop;
    // A public document without credentials: it may be served from elsewhere.
    request.redirects = RedirectPolicy::AnyOrigin;
    HttpResponse response = co_await client.send(std::move(request));
    if (response.head.status < 100)
        throw ModelCardError::invalidResponse();
    if (response.head.status != 200)
        throw ModelCardError::httpError(response.head.status); // dropping the body aborts the transfer
    const QByteArray body = co_await response.readAll(maxDocumentBytes);
    throwIfCancelled(stop);
    co_return decode(body);
}

} // namespace velmora::modelcard
