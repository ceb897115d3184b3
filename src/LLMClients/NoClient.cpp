/*
 * Turns a stream request into a task that fails.
 */
#include "LLMClients/NoClient.h"

#include "LLMClients/AppError.h"

namespace velmora {

QCoro::Task<EventChannel<StreamEvent>> NoClient::stream(ChatCompletionsRequest)
{
    throw AppError::noServiceFound();
    // Unreachable, but it makes this a coroutine, so the error reaches the awaiter through the
    // task.
    co_return {};
}

} // namespace velmora
