/*
 * Builds Claude payloads from chat requests and opens the streamed reply. A request passes through
 * makePayload, is logged if debug logging is on, and is sent by the wrapped ClaudeClient; the
 * response is then decoded line by line into normalized events. MiniMaxClient holds a
 * ClaudeLLMClient and forwards to it, differing in endpoint, key type and model check.
 */
#include "LLMClients/NativeClients/ClaudeLLMClient.h"

#include "Foundation/Json.h"
#include "LLMClients/ModuleLogger.h"
#include "LLMClients/NativeClients/ClaudeEventMapper.h"
#include "LLMClients/ReplyStream.h"

namespace velmora {

namespace {

using Effort = ChatCompletionsRequest::ThinkingEffort;
using ClaudeTool = ClaudeMessagesRequestPayload::ClaudeTool;

constexpr std::int64_t maxOutputTokens = 4096;

// Whether the conversation is inside a tool round: an assistant turn with
// tool calls came after the last message the user wrote.
bool inToolRound(const QList<ChatMessage> &messages)
{
    // Walks back from the newest message, so whichever comes first decides. For user, assistant
    // with calls, tool, the tool message is skipped and the assistant turn gives true; a further
    // user message at the end would give false.
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const ChatMessage &message = messages[i];
        if (message.role == u"user")
            return false;
        if (message.role == u"assistant" && message.toolCalls && !message.toolCalls->isEmpty())
            return true;
    }
    return false;
}

ClaudeTool functionTool(const ChatCompletionsRequest::Tool &tool)
{
    JSONValue schema = tool.function.parameters.value_or(JSONValue(JSONValue::Object{
        {QStringLiteral("type"), JSONValue(QStringLiteral("object"))},
        {QStringLiteral("properties"), JSONValue(JSONValue::Object{})}}));
    return {ClaudeTool::FunctionTool{tool.function.name, tool.function.description, std::move(schema)}};
}

} // namespace

ClaudeLLMClient::ClaudeLLMClient(QString apiKey, QString baseURL, std::optional<QString> customDomain,
                                 QStringList customModels, ClaudeClient::AuthType authType)
    : m_client(std::move(apiKey), std::move(baseURL), std::move(customDomain), {}, authType)
    , m_customModels(std::move(customModels))
{
}

ClaudeLLMClient::ClaudeLLMClient(ClaudeClient client, QStringList customModels)
    : m_client(std::move(client))
    , m_customModels(std::move(customModels))
{
}

bool ClaudeLLMClient::supportsModel(const QString &model) const
{
    return model.startsWith(u"claude") || m_customModels.contains(model);
}

QCoro::Task<QStringList> ClaudeLLMClient::fetchModels()
{
    co_return co_await m_client.fetchModels();
}

// Joins neighbouring turns of one role by appending their content blocks in order: user, user,
// assistant becomes two messages, the first holding the blocks of both user turns.
QList<ClaudeMessage> ClaudeLLMClient::mergeConsecutiveRoles(const QList<ClaudeMessage> &messages)
{
    QList<ClaudeMessage> merged;
    for (const ClaudeMessage &message : messages) {
        if (!merged.isEmpty() && merged.last().role == message.role)
            merged.last().content.append(message.content);
        else
            merged.append(message);
    }
    return merged;
}

ClaudeMessagesRequestPayload ClaudeLLMClient::makePayload(const ChatCompletionsRequest &request)
{
    ClaudeMessagesRequestPayload payload;
    payload.model = request.model;
    QList<ClaudeMessage> turns;
    for (const ChatMessage &message : request.messages) {
        if (message.role == u"system") {
            // Only the first system message is used, even if its text is empty; later ones are
            // dropped, not joined.
            if (!payload.system)
                payload.system = MessageContent::joinedText(message.contents);
            continue;
        }
        // Messages that give no Claude turn are left out before merging, so two turns of one role
        // on either side of such a message still become one.
        if (std::optional<ClaudeMessage> turn = message.toClaudeMessage())
            turns.append(std::move(*turn));
    }
    payload.messages = mergeConsecutiveRoles(turns);
    // A request without an effort value counts as not thinking.
    const bool thinking = request.thinkingEffort && *request.thinkingEffort != Effort::fast
                          && *request.thinkingEffort != Effort::none && !inToolRound(request.messages);
    // Thinking overrides the caller's temperature, because the Claude API does not accept an
    // altered temperature together with thinking.
    payload.temperature = thinking ? 1.0 : request.temperature;
    if (thinking)
        payload.thinking = ClaudeMessagesRequestPayload::Thinking::enabled();
    payload.max_tokens = maxOutputTokens;
    payload.stream = true;
    QList<ClaudeTool> tools;
    if (request.tools) {
        for (const auto &tool : *request.tools)
            tools.append(functionTool(tool));
    }
    if (request.serverTools) {
        // Only the number of server tools matters: two entries append two default-built tools,
        // after the function tools.
        for (qsizetype i = 0; i < request.serverTools->size(); ++i)
            tools.append({ClaudeTool::ServerTool{}});
    }
    // With no tools the field stays unset rather than holding an empty list.
    if (!tools.isEmpty())
        payload.tools = std::move(tools);
    return payload;
}

QCoro::Task<EventChannel<StreamingEventType>> ClaudeLLMClient::streamingEvents(ChatCompletionsRequest request)
{
    const ClaudeMessagesRequestPayload payload = makePayload(request);
    // Capturing by reference is fine because encode() runs, if at all, before logDebugPayload
    // returns.
    logDebugPayload([&payload] { return payload.toJson(); });
    const std::chrono::milliseconds idleTimeout = m_client.idleTimeout();
    // Suspends until the response is open; failures up to this point reach the caller through the
    // awaited task, not through the channel.
    HttpResponse response = co_await m_client.openMessages(payload, request.stopToken);
    co_return decodedReply<ClaudeReplyDecoder>(std::move(response), idleTimeout);
}

QString MiniMaxClient::defaultBaseURL()
{
    return QStringLiteral("https://api.minimax.io/anthropic/v1");
}

// m_client is declared first and so initialized first: it copies customModels before the next
// initializer moves the list away. Reversing the members would hand the inner client an emptied
// list.
MiniMaxClient::MiniMaxClient(QString apiKey, QString baseURL, QStringList customModels)
    : m_client(ClaudeClient(std::move(apiKey), std::move(baseURL), std::nullopt, {}, ClaudeClient::AuthType::bearer),
               customModels)
    , m_customModels(std::move(customModels))
{
}

bool MiniMaxClient::supportsModel(const QString &model) const
{
    // The inner client's own check is not consulted, so an id beginning "claude" is accepted here
    // only as a custom model.
    return model.startsWith(u"minimax") || m_customModels.contains(model);
}

QCoro::Task<QStringList> MiniMaxClient::fetchModels()
{
    co_return co_await m_client.fetchModels();
}

QCoro::Task<EventChannel<StreamingEventType>> MiniMaxClient::streamingEvents(ChatCompletionsRequest request)
{
    // The model id is forwarded without a check against supportsModel.
    co_return co_await m_client.streamingEvents(std::move(request));
}

} // namespace velmora
