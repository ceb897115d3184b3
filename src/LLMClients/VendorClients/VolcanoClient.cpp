/*
 * Swaps the picked model name for its endpoint id on the way out and hands the name to
 * streamEvents() for the way back. test() starts from an endpoint id, so it skips that swap and
 * calls the base stream directly.
 */
#include "LLMClients/VendorClients/VolcanoClient.h"

#include "LLMClients/StreamAdapters.h"

namespace velmora {

bool VolcanoClient::supportsModel(const QString &model) const
{
    // Iterating a QMap yields its values, so this compares model names, not endpoint ids.
    return std::find(m_modelMapping.cbegin(), m_modelMapping.cend(), model) != m_modelMapping.cend();
}

QCoro::Task<EventChannel<StreamEvent>> VolcanoClient::stream(ChatCompletionsRequest request)
{
    // Kept before the loop overwrites request.model, since the reply's events need the picked
    // name.
    QString model = request.model;
    for (auto it = m_modelMapping.cbegin(); it != m_modelMapping.cend(); ++it) {
        if (it.value() == model) {
            request.model = it.key();
            break;
        }
    }
    auto pending = streamingEvents(std::move(request));
    auto upstream = co_await std::move(pending);
    co_return streamEvents(std::move(upstream), std::move(model));
}

QCoro::Task<LLMClient::TestResult> VolcanoClient::test(QString, std::stop_token stop)
{
    if (m_modelMapping.isEmpty())
        co_return TestResult{false, QStringLiteral("No available model")};
    // The endpoint id itself: the mapping of stream() does not apply.
    ChatCompletionsRequest request(m_modelMapping.firstKey(), {ChatMessage::user(QStringLiteral("hello"))}, false, 1.0);
    request.streamOptions = ChatCompletionsRequest::StreamOptions{true};
    // Copied here because the last use below moves the token.
    request.stopToken = stop;
    auto checked = readToEnd(ComposedLLMClient::stream(std::move(request)), std::move(stop));
    co_return co_await std::move(checked);
}

} // namespace velmora
