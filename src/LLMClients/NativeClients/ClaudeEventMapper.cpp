/*
 * Translates Claude stream events into normalized ones while tracking which block each index
 * currently names. In the decoder, a line is parsed, checked for the closing message, mapped, and
 * passed through the size-limited reply sink. Block starts register an index, and later deltas and
 * stops look tool calls up by it, so events must arrive in stream order. Tool arguments accumulate
 * in the mapper, which lets the end event carry the whole call. After the last line, finish()
 * decides whether the reply was complete.
 */
#include "LLMClients/NativeClients/ClaudeEventMapper.h"

#include "Foundation/EventStreamError.h"
#include "Foundation/Json.h"

#include <algorithm>
#include <limits>

namespace velmora {

using Event = StreamingEventType;

void ClaudeEventMapper::map(const ClaudeStreamEvent &event)
{
    if (const ClaudeMessageEvent *message = event.asMessage()) {
        mapMessage(*message);
        return;
    }
    // An event that is no message must be a content block, as the pointer is used without a check.
    const ClaudeContentBlockEvent &block = *event.asContentBlock();
    if (block.type == u"content_block_start")
        blockStart(block);
    else if (block.type == u"content_block_stop")
        blockStop(block);
    else
        blockDelta(block);
}

void ClaudeEventMapper::mapMessage(const ClaudeMessageEvent &event)
{
    // Usage nested in the message wins over usage on the event itself; with neither, no usage
    // event goes out.
    const ClaudeUsage *usage = event.message && event.message->usage ? &*event.message->usage
                               : event.usage                         ? &*event.usage
                                                                     : nullptr;
    if (usage) {
        // The closing delta may count only the output; the input is then the
        // count the reply started with.
        if (usage->inputTokens)
            m_inputTokens = usage->inputTokens;
        // With a start that counted 25 input tokens and a closing delta that has only 15 output
        // tokens, this gives prompt 25, completion 15, total 40. If no input count ever came, the
        // prompt counts as 0.
        const std::int64_t input = m_inputTokens.value_or(0);
        StreamUsage out;
        out.promptTokens = input;
        out.completionTokens = usage->outputTokens;
        out.totalTokens = input + usage->outputTokens;
        if (usage->cacheCreationInputTokens || usage->cacheReadInputTokens) {
            StreamUsage::PromptTokensDetails details;
            details.cachedTokens = usage->cacheReadInputTokens;
            out.promptTokensDetails = details;
        }
        m_sink(Event::usage(std::move(out)));
    }
    // Sent after the usage of the same event, so a consumer that stops at done has already seen
    // the final counts.
    if (event.delta && event.delta->stopReason)
        m_sink(Event::done(*event.delta->stopReason));
}

void ClaudeEventMapper::blockStart(const ClaudeContentBlockEvent &event)
{
    if (!event.contentBlock)
        return;
    const auto &block = *event.contentBlock;
    const std::int64_t index = event.index;
    if (block.type == u"text") {
        claim(index);
        m_blockKinds.insert(index, ContentPart::ContentPartType::text);
        m_sink(Event::textStart(index));
    } else if (block.type == u"thinking") {
        claim(index);
        m_blockKinds.insert(index, ContentPart::ContentPartType::thought);
        m_sink(Event::thinkingStart(index));
    } else if (block.type == u"tool_use") {
        claim(index);
        // Say block 1 opens a tool call and then starts again as another. claim(1) leaves the
        // highest index at 1, call index 1 is taken, so the second call goes out as 2. Block 1 now
        // points at the second call, and its deltas and stop are sent under index 2.
        const std::int64_t contentIndex = carriesToolCall(index) ? spareIndex() : index;
        m_highestIndex = std::max(m_highestIndex, contentIndex);
        ToolCall call;
        call.index = contentIndex;
        call.id = block.id;
        call.function.name = block.name;
        // An empty string rather than no value: the argument pieces are appended to it as they
        // arrive.
        call.function.arguments = QString();
        // The position is read before the append, so it is the slot the new call is about to fill.
        m_toolCallAt.insert(index, m_toolCalls.size());
        m_toolCalls.append(call);
        m_sink(Event::toolCallStart(contentIndex, std::move(call)));
    } else if (block.type == u"server_tool_use") {
        claim(index);
        m_blockKinds.insert(index, ContentPart::ContentPartType::serverToolUse);
        m_sink(Event::serverToolUseStart(index, {block.id.value_or(QString()), block.name.value_or(QString()), std::nullopt}));
    } else if (block.type == u"web_search_tool_result") {
        claim(index);
        m_blockKinds.insert(index, ContentPart::ContentPartType::serverToolResult);
        // Stays unset when the block has no result list; an empty list becomes the text of an
        // empty JSON array instead.
        std::optional<QString> content;
        if (block.content) {
            Json results = Json::array();
            for (const ClaudeWebSearchResult &result : *block.content)
                results.push_back(result.toJson());
            content = QString::fromUtf8(json::dump(results));
        }
        m_sink(Event::serverToolResult(index, {block.toolUseId.value_or(QString()), block.type, std::move(content)}));
    }
}

// Frees an index for a new block. Both maps must forget it, or a stop for the new block could be
// answered with the end of the old one. Earlier calls stay in m_toolCalls, so their content
// indexes remain taken.
void ClaudeEventMapper::claim(std::int64_t index)
{
    m_blockKinds.remove(index);
    m_toolCallAt.remove(index);
    m_highestIndex = std::max(m_highestIndex, index);
}

bool ClaudeEventMapper::carriesToolCall(std::int64_t contentIndex) const
{
    return std::any_of(m_toolCalls.cbegin(), m_toolCalls.cend(),
                       [contentIndex](const ToolCall &call) { return call.index == contentIndex; });
}

std::int64_t ClaudeEventMapper::spareIndex() const
{
    // One above the highest index seen is free by definition, but adding 1 to the largest 64-bit
    // value would overflow. In that case the search runs downwards past the indexes that tool
    // calls hold, and ends because the list is finite.
    if (m_highestIndex < std::numeric_limits<std::int64_t>::max())
        return m_highestIndex + 1;
    std::int64_t candidate = std::numeric_limits<std::int64_t>::max();
    while (carriesToolCall(candidate))
        --candidate;
    return candidate;
}

// Returns a pointer into m_toolCalls so that deltas change the stored call. It is valid only until
// the next append, so use it at once and don't keep it.
ToolCall *ClaudeEventMapper::openToolCall(std::int64_t index)
{
    const auto at = m_toolCallAt.constFind(index);
    return at == m_toolCallAt.constEnd() ? nullptr : &m_toolCalls[*at];
}

void ClaudeEventMapper::blockStop(const ClaudeContentBlockEvent &event)
{
    const std::int64_t index = event.index;
    // Tool calls are looked up first because they are not in m_blockKinds, and they end under
    // their content index, which may differ from the block index.
    if (const ToolCall *call = openToolCall(index)) {
        m_sink(Event::toolCallEnd(*call->index, *call));
        return;
    }
    const auto kind = m_blockKinds.constFind(index);
    if (kind == m_blockKinds.constEnd())
        return;
    // Server tool blocks have a kind but no end event, so their stop passes silently.
    if (*kind == ContentPart::ContentPartType::thought)
        m_sink(Event::thinkingEnd(index));
    else if (*kind == ContentPart::ContentPartType::text)
        m_sink(Event::textEnd(index));
}

void ClaudeEventMapper::blockDelta(const ClaudeContentBlockEvent &event)
{
    if (!event.delta)
        return;
    const auto &delta = *event.delta;
    const std::int64_t index = event.index;
    if (delta.type == u"input_json_delta") {
        // Argument pieces for a block that is no open tool call, such as a server tool use, are
        // dropped.
        if (ToolCall *call = openToolCall(index)) {
            const QString piece = delta.partialJson.value_or(QString());
            call->function.arguments = call->function.arguments.value_or(QString()) + piece;
            m_sink(Event::toolCallDelta(piece, *call->index));
        }
    } else if (delta.type == u"text_delta") {
        if (delta.text)
            m_sink(Event::textDelta(*delta.text, index));
    } else if (delta.type == u"thinking_delta") {
        if (delta.thinking)
            m_sink(Event::thinkingDelta(*delta.thinking, index));
    } else if (delta.type == u"signature_delta") {
        if (delta.signature)
            m_sink(Event::signatureDelta(*delta.signature, index));
    } else if (delta.type == u"citations_delta") {
        // A citation without a URL is skipped; the others go out with number 0, as no numbering
        // happens here.
        if (delta.citation && delta.citation->url)
            m_sink(Event::citation({0, *delta.citation->url, delta.citation->title.value_or(QString())}));
    } else {
        // A delta of another type still delivers whatever text or thinking it carries, possibly
        // both.
        if (delta.text)
            m_sink(Event::textDelta(*delta.text, index));
        if (delta.thinking)
            m_sink(Event::thinkingDelta(*delta.thinking, index));
    }
}

// m_sink is declared before m_mapper and so exists when the mapper's callback is built. The
// callback holds this, so the decoder must stay at the same address while lines are read.
ClaudeReplyDecoder::ClaudeReplyDecoder(Sink sink, qsizetype maxReplyCharacters)
    : m_sink(std::move(sink), maxReplyCharacters)
    , m_mapper([this](StreamingEventType &&event) { m_sink(std::move(event)); })
{
}

// Returns false for a line that yields no event, true once an event has been mapped.
bool ClaudeReplyDecoder::consumeLine(QByteArrayView line)
{
    std::optional<ClaudeStreamEvent> event = m_lines.read(line);
    if (!event)
        return false;
    // Once set, the flag stays set whatever message events follow.
    if (const ClaudeMessageEvent *message = event->asMessage())
        m_stopped = m_stopped || message->type == u"message_stop";
    m_mapper.map(*event);
    return true;
}

void ClaudeReplyDecoder::finish()
{
    if (!m_stopped)
        throw EventStreamError::cutOff();
}

} // namespace velmora
