#pragma once

#include "Foundation/HttpClient.h"
#include "MCPClients/Deadline.h"

#include <memory>

namespace velmora {

// Reads what is left of a reply that says nothing more, so that its connection
// can serve the next request; a body that goes on past the exchange's end is
// cut off there.
inline QCoro::Task<> discardRest(HttpResponse response, std::shared_ptr<GracefulStop> exchange)
{
    try {
        const std::stop_token stop = exchange->token();
        while (true) {
            // Awaited as a statement of its own, the token named: GCC 12 lets a
            // temporary of an awaited loop condition go while the wait goes on.
            const std::optional<QByteArray> chunk = co_await response.body.next(stop);
            if (!chunk)
                break;
        }
    } catch (...) {
    }
}

} // namespace velmora
