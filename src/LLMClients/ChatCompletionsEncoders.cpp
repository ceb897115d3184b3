/*
 * Writes the JSON bodies of chat-completions calls and turns the request's one thinking effort
 * into each vendor's own key. The extra encoder hands the object filled with the common body to
 * encodeExtra(), so a vendor key named like a common one would replace it. The OpenAI and Claude
 * forms are shared helpers, because the common encoder picks one by model id while the dedicated
 * encoders call theirs directly. Without an effort no thinking key is written.
 */
#include "LLMClients/ChatCompletionsEncodeRules.h"
#include "LLMClients/ClaudeChatCompletionsEncoder.h"
#include "LLMClients/CloudChatCompletionsEncoder.h"
#include "LLMClients/CommonChatCompletionsEncoder.h"
#include "LLMClients/EncoderPayloads.h"
#include "LLMClients/NvidiaChatCompletionsEncoder.h"
#include "LLMClients/OpenAIChatCompletionsEncoder.h"
#include "LLMClients/OpenRouterChatCompletionsEncoder.h"

#include "Foundation/Json.h"

namespace velmora {

using Effort = ChatCompletionsRequest::ThinkingEffort;

OrderedJson ChatCompletionsEncoder::encode() const
{
    OrderedJson body = OrderedJson::object();
    m_request.writeCommonBody(body);
    return body;
}

OrderedJson ChatCompletionsExtraEncoder::encode() const
{
    OrderedJson body = ChatCompletionsEncoder::encode();
    encodeExtra(body);
    return body;
}

namespace {

// fast and none take the first entry of the model's list and thinking the last; other efforts pass
// through without a check against the list. For "gpt-5", fast gives "minimal" and thinking gives
// "high".
void writeOpenAIForm(OrderedJson &body, const ChatCompletionsRequest &request)
{
    if (!request.thinkingEffort)
        return;
    const auto supported = OpenAIChatCompletionsEncoder::supportedEfforts(request.model);
    if (supported.isEmpty())
        return;
    std::optional<Effort> chosen;
    switch (*request.thinkingEffort) {
    case Effort::thinking: chosen = supported.last(); break;
    case Effort::fast:
    case Effort::none: chosen = supported.first(); break;
    default: chosen = request.thinkingEffort; break;
    }
    // Empty when the list starts with nullopt: fast on "gpt-5.1-chat" leaves the key out.
    if (chosen)
        body["reasoning_effort"] = ChatCompletionsRequest::rawValue(*chosen);
}

// thinking shares the 16000 budget of high, so only xhigh asks for more. fast and none return
// early and leave the body without a "thinking" key.
void writeClaudeForm(OrderedJson &body, const ChatCompletionsRequest &request)
{
    if (!request.thinkingEffort)
        return;
    std::int64_t budget = 0;
    switch (*request.thinkingEffort) {
    case Effort::fast:
    case Effort::none: return;
    case Effort::minimal: budget = 512; break;
    case Effort::low: budget = 1024; break;
    case Effort::medium: budget = 4000; break;
    case Effort::high:
    case Effort::thinking: budget = 16000; break;
    case Effort::xhigh: budget = 32000; break;
    }
    body["thinking"] = ClaudeThinkingExtra{QStringLiteral("enabled"), budget}.toJson();
}

bool turnsThinkingOff(const std::optional<Effort> &effort)
{
    // An empty optional equals neither value, so a request without an effort does not count as
    // off.
    return effort == Effort::fast || effort == Effort::none;
}

} // namespace

// Each list must run from weakest to strongest, since writeOpenAIForm() uses its two ends. Longer
// ids are tested first, because contains("gpt-5.1") also holds for "gpt-5.1-chat".
QList<std::optional<Effort>> OpenAIChatCompletionsEncoder::supportedEfforts(const QString &modelId)
{
    const auto has = [&](const char *keyword) { return modelId.contains(QLatin1String(keyword)); };
    if (has("gpt-5.1-chat") || has("gpt-5.2-chat"))
        return {std::nullopt, Effort::medium};
    if (modelId.startsWith(QLatin1String("gpt-5-chat")))
        return {};
    if (has("gpt-5.2") || has("gpt-5.4"))
        return {Effort::none, Effort::low, Effort::medium, Effort::high, Effort::xhigh};
    if (has("gpt-5.1"))
        return {Effort::none, Effort::low, Effort::medium, Effort::high};
    if (has("gpt-5"))
        return {Effort::minimal, Effort::low, Effort::medium, Effort::high};
    return {Effort::low, Effort::high};
}

void OpenAIChatCompletionsEncoder::encodeExtra(OrderedJson &body) const { writeOpenAIForm(body, m_request); }

void ClaudeChatCompletionsEncoder::encodeExtra(OrderedJson &body) const { writeClaudeForm(body, m_request); }

void CommonChatCompletionsEncoder::encodeExtra(OrderedJson &body) const
{
    using Rules = ChatCompletionsEncodeRules;
    const QString lowered = m_request.model.toLower();
    // The model family outranks the endpoint's strategy: an "o3" model on an enableThinking
    // endpoint gets "reasoning_effort", not "enable_thinking". The early returns keep two forms
    // out of one body.
    if (lowered.contains(QLatin1String("claude-"))) {
        writeClaudeForm(body, m_request);
        return;
    }
    if (Rules::matches(Rules::reasoningEnabled, lowered)) {
        writeOpenAIForm(body, m_request);
        return;
    }
    // For other models only switching off is expressed; an effort such as high adds nothing.
    if (!turnsThinkingOff(m_request.thinkingEffort))
        return;
    switch (m_strategy) {
    case DisableThinkingStrategy::none: break;
    case DisableThinkingStrategy::thinkingType:
        body["thinking"] = ThinkingTypePayload{QStringLiteral("disabled")}.toJson();
        break;
    case DisableThinkingStrategy::enableThinking: body["enable_thinking"] = false; break;
    }
}

void OpenRouterChatCompletionsEncoder::encodeExtra(OrderedJson &body) const
{
    if (!m_request.thinkingEffort)
        return;
    OpenRouterReasoning reasoning;
    // fast and thinking need their own cases, or they would go out as "$fast" and "$thinking".
    switch (*m_request.thinkingEffort) {
    case Effort::fast:
    case Effort::none: reasoning = {QStringLiteral("none"), false}; break;
    case Effort::thinking: reasoning = {QStringLiteral("xhigh"), true}; break;
    default: reasoning = {ChatCompletionsRequest::rawValue(*m_request.thinkingEffort), true}; break;
    }
    body["reasoning"] = reasoning.toJson();
}

void NvidiaChatCompletionsEncoder::encodeExtra(OrderedJson &body) const
{
    if (!m_request.thinkingEffort)
        return;
    // Six efforts fold into three levels: minimal goes out as "low", xhigh as "high".
    switch (*m_request.thinkingEffort) {
    case Effort::fast:
    case Effort::none: body["chat_template_kwargs"] = NvidiaChatTemplateKwargs{false}.toJson(); break;
    case Effort::minimal:
    case Effort::low: body["reasoning_effort"] = "low"; break;
    case Effort::medium: body["reasoning_effort"] = "medium"; break;
    case Effort::thinking:
    case Effort::high:
    case Effort::xhigh: body["reasoning_effort"] = "high"; break;
    }
}

void CloudChatCompletionsEncoder::encodeExtra(OrderedJson &body) const
{
    if (m_request.thinkingEffort)
        body["thinking_effort"] = ChatCompletionsRequest::rawValue(*m_request.thinkingEffort);
    // An empty list is treated like an absent one: no "server_tools" key.
    if (m_request.serverTools && !m_request.serverTools->isEmpty()) {
        OrderedJson tools = OrderedJson::array();
        for (auto tool : *m_request.serverTools)
            tools.push_back(ChatCompletionsRequest::rawValue(tool));
        body["server_tools"] = std::move(tools);
    }
}

} // namespace velmora
