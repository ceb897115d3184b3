/*
 * Creates answer objects and changes their fields, telling observers through Qt signals. A setter
 * compares first, stores second and emits last, so a directly connected slot already reads the new
 * value.
 */
#include "Velmora/Providers/CompletionResponse.h"

#include "Velmora/Providers/MainThreadDeleter.h"

namespace velmora {

std::shared_ptr<CompletionResponse> CompletionResponse::create(Status status, std::optional<QString> lastError,
                                                               std::optional<QUuid> providerId,
                                                               std::optional<QString> model,
                                                               std::optional<SharedText> thinking,
                                                               std::optional<SharedText> completion)
{
    // The constructor is private, so instances come from here, already under shared ownership. The
    // fields below are written directly rather than through the setters: nobody can be connected
    // yet, so there is nothing to announce.
    auto response = makeMainThreadShared(new CompletionResponse());
    response->m_status = status;
    response->m_lastError = std::move(lastError);
    response->m_providerId = providerId;
    response->m_model = std::move(model);
    response->m_thinking = std::move(thinking);
    response->m_completion = std::move(completion);
    return response;
}

void CompletionResponse::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void CompletionResponse::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    Q_EMIT lastErrorChanged();
}

void CompletionResponse::setProviderId(const std::optional<QUuid> &id)
{
    if (m_providerId == id)
        return;
    m_providerId = id;
    Q_EMIT providerIdChanged();
}

void CompletionResponse::setModel(const std::optional<QString> &model)
{
    if (m_model == model)
        return;
    m_model = model;
    Q_EMIT modelChanged();
}

void CompletionResponse::setThinking(const std::optional<SharedText> &thinking)
{
    // The comparison guards only thinkingChanged(). Setting the same text twice emits that signal
    // once but updates() twice.
    if (m_thinking != thinking) {
        m_thinking = thinking;
        Q_EMIT thinkingChanged();
    }
    Q_EMIT updates();
}

void CompletionResponse::setCompletion(const std::optional<SharedText> &completion)
{
    if (m_completion != completion) {
        m_completion = completion;
        Q_EMIT completionChanged();
    }
    Q_EMIT updates();
    // Setting nullopt over existing text emits completionChanged() and updates() but stops here,
    // as there is no text to pass on.
    if (m_completion)
        Q_EMIT completionUpdates(*m_completion);
}

} // namespace velmora
