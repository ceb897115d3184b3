#pragma once

// Runs one prompt on several models at once: one streaming task per (client,
// request) pair, each feeding an observable CompletionResponse. The tasks
// start on the next turn of the event loop, so the caller can keep the batch
// and index its responses first.
//
// Each answer goes connecting -> generating when its stream opens -> thinking
// while only reasoning arrives -> generating from the first answer text ->
// finished. A failure marks it failed with the error's readable text; a
// cancellation ends it as finished with what it had received. One pair's
// failure or cancellation never touches the others.

#include "LLMClients/ChatCompletionsRequest.h"
#include "LLMClients/ChatMessage.h"
#include "Velmora/Providers/BatchCompletionsSession.h"
#include "Velmora/Providers/LLMRouter.h"

#include <QList>

#include <memory>

namespace velmora {

class LLMClient;

class LLMRequestManager {
public:
    // One unit of work.
    struct ClientRquest {
        std::shared_ptr<LLMClient> client;
        ChatCompletionsRequest request;
    };

    explicit LLMRequestManager(LLMRouter router) : m_router(std::move(router)) {}

    const LLMRouter &router() const { return m_router; }
    const QList<std::shared_ptr<CompletionResponse>> &responses() const { return m_responses; }
    bool isRequesting() const { return m_isRequesting; }

    // A new batch with one connecting response and one task per pair, in order.
    std::shared_ptr<BatchCompletionsSession> start(const QList<ClientRquest> &requests);

private:
    LLMRouter m_router;
    QList<std::shared_ptr<CompletionResponse>> m_responses;
    bool m_isRequesting = false;
};

// A holder of one conversation's messages.
struct LLMSession {
    QList<ChatMessage> messages;
};

} // namespace velmora
