/*
 * Resolves the module's factory function on the first call and keeps the outcome, function or
 * failure text, for the life of the process, so a failed load is not tried again.
 */
#include "AsyncWebSocket/WebSocketTransport.h"

#include "Foundation/OnDemandModule.h"

#include <mutex>

namespace velmora::websocket {

std::unique_ptr<WebSocketTransport> makeTransport(QString *failure)
{
    static websocket::TransportFunction make = nullptr;
    static QString why;
    static std::once_flag once;
    std::call_once(once, [] {
        make = reinterpret_cast<TransportFunction>(
            resolveModuleFunction("velmora-websocket.so", "velmora_websocket_transport", why));
    });
    if (!make) {
        if (failure)
            *failure = why;
        return nullptr;
    }
    return std::unique_ptr<WebSocketTransport>(make());
}

} // namespace velmora::websocket
