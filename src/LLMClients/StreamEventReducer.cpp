/*
 * Each reduce call applies one event to the members and then has makeChunk build the snapshot from
 * them, with partsSnapshot filling the parts list. m_parts holds the parts in opening order, and
 * m_partIndexMap leads from a content index to a position in it, so a start event must come before
 * the deltas meant for its part. Tool calls are kept apart in m_toolCalls and appear in a snapshot
 * only once they have ended or a finish reason is set.
 */
#include "LLMClients/StreamEventReducer.h"


namespace velmora {

using Event = StreamingEventType;
using PartType = ContentPart::ContentPartType;

StreamEventReducer::StreamEventReducer(QString model) : m_model(std::move(model)) {}

// Null for an index no part was opened under. The pointer leads into m_parts, so it must not be
// kept across openPart, whose push_back may move the elements.
StreamEventReducer::PartState *StreamEventReducer::mappedPart(std::int64_t contentIndex)
{
    const auto it = m_partIndexMap.constFind(contentIndex);
    if (it == m_partIndexMap.cend() || *it < 0 || *it >= qsizetype(m_parts.size()))
        return nullptr;
    return &m_parts[size_t(*it)];
}

// An index used again is mapped to the new part; the earlier part stays in the list but receives
// no more deltas.
void StreamEventReducer::openPart(std::int64_t contentIndex, PartState part)
{
    m_parts.push_back(std::move(part));
    // Must follow the push_back: with two parts present the new one becomes the third and is
    // mapped to position 2.
    m_partIndexMap.insert(contentIndex, qsizetype(m_parts.size()) - 1);
}

// The running text grows in any case; the part only when the index names one
// (whatever its type).
void StreamEventReducer::appendText(TextBuilder &running, std::int64_t contentIndex, QStringView delta)
{
    running.append(delta);
    if (auto *part = mappedPart(contentIndex)) {
        part->hasText = true;
        part->text.append(delta);
    }
}

// The first match wins. A call whose index is absent equals no content index and is never found.
ToolCall *StreamEventReducer::toolCallAt(std::int64_t contentIndex)
{
    for (auto &call : m_toolCalls)
        if (call.index == contentIndex)
            return &call;
    return nullptr;
}

StreamChunk StreamEventReducer::reduce(const StreamingEventType &event)
{
    std::visit(
        [this](const auto &e) {
            using T = std::decay_t<decltype(e)>;
            // For text 0, tool call 1, text 2 the tool call adds no part, so 0 and 2 both map to
            // position 0 and their deltas join. A reasoning block in between would make text 2 a
            // part of its own.
            if constexpr (std::is_same_v<T, Event::TextStart>) {
                // Text blocks in a row (or with only tool calls between them) form one part.
                if (!m_parts.empty() && m_parts.back().type == PartType::text)
                    m_partIndexMap.insert(e.contentIndex, qsizetype(m_parts.size()) - 1);
                else
                    openPart(e.contentIndex, PartState{PartType::text, true});
            } else if constexpr (std::is_same_v<T, Event::TextDelta>) {
                appendText(m_text, e.contentIndex, e.delta);
            } else if constexpr (std::is_same_v<T, Event::ThinkingStart>) {
                // Unlike text, reasoning blocks in a row stay separate, so each keeps its own
                // signature.
                openPart(e.contentIndex, PartState{PartType::thought, true});
            } else if constexpr (std::is_same_v<T, Event::ThinkingDelta>) {
                appendText(m_reasoning, e.contentIndex, e.delta);
            } else if constexpr (std::is_same_v<T, Event::SignatureDelta>) {
                if (auto *part = mappedPart(e.contentIndex))
                    part->thoughtSignature = part->thoughtSignature.value_or(QString()) + e.signature;
            } else if constexpr (std::is_same_v<T, Event::ToolCallStart>) {
                // Later deltas and the end find the call by the index inside toolCall, not by this
                // event's contentIndex.
                m_toolCalls.push_back(e.toolCall);
            } else if constexpr (std::is_same_v<T, Event::ToolCallDelta>) {
                if (auto *call = toolCallAt(e.contentIndex))
                    call->function.arguments = call->function.arguments.value_or(QString()) + e.delta;
            } else if constexpr (std::is_same_v<T, Event::ToolCallEnd>) {
                // The final form replaces the whole call, including the arguments gathered from
                // deltas.
                if (auto *call = toolCallAt(e.contentIndex))
                    *call = e.toolCall;
                // Recorded even when no call matched; makeChunk walks m_toolCalls, so such an
                // index alone publishes nothing.
                m_completedToolCallIndices.insert(e.contentIndex);
            } else if constexpr (std::is_same_v<T, Event::ServerToolUseStart>) {
                // hasText stays false here, so the snapshot's text is absent rather than empty.
                PartState part{PartType::serverToolUse};
                part.serverToolUse = e.serverToolUse;
                openPart(e.contentIndex, std::move(part));
            } else if constexpr (std::is_same_v<T, Event::ServerToolResult>) {
                PartState part{PartType::serverToolResult};
                part.serverToolResult = e.serverToolResult;
                openPart(e.contentIndex, std::move(part));
            } else if constexpr (std::is_same_v<T, Event::Citation>) {
                m_quotes.push_back(e.quote);
            } else if constexpr (std::is_same_v<T, Event::Usage>) {
                // Replaced, not added up: reports of 10 and then 25 tokens leave 25.
                m_usage = e.usage;
            } else if constexpr (std::is_same_v<T, Event::Done>) {
                // A closing "stop" sent after the end of the stream (when held-back
                // text was flushed) must not hide why the model really stopped.
                const bool realReason = m_finishReason && !m_finishReason->isEmpty()
                    && *m_finishReason != QLatin1String("stop");
                // An empty reason counts as a closing one too. "length" followed by "stop" stays
                // "length", while "stop" followed by "length" becomes "length".
                const bool closingStop = e.reason.isEmpty() || e.reason == QLatin1String("stop");
                if (!(realReason && closingStop))
                    m_finishReason = e.reason;
            }
            // TextEnd, ThinkingEnd and Ping change nothing.
        },
        event.value);
    return makeChunk();
}

StreamChunk StreamEventReducer::makeChunk() const
{
    std::optional<QList<ToolCall>> toolCalls;
    // Once finished, all calls are handed out, even those that never got an end event. An empty
    // finish reason counts as finished as well.
    if (m_finishReason && !m_toolCalls.isEmpty()) {
        toolCalls = m_toolCalls;
    } else if (!m_completedToolCallIndices.isEmpty()) {
        QList<ToolCall> ready;
        // With calls 0 and 1 started and only 1 ended, just call 1 is ready. The -999 stands in
        // for an absent index.
        for (const auto &call : m_toolCalls)
            if (m_completedToolCallIndices.contains(call.index.value_or(-999)))
                ready.push_back(call);
        if (!ready.isEmpty())
            toolCalls = std::move(ready);
    }

    std::optional<SharedText> reasoning;
    // Only the snapshot is trimmed; the builder keeps its whitespace, so "a " followed by "b"
    // gives "a" and then "a b".
    if (SharedText trimmed = m_reasoning.trimmed(); !trimmed.isEmpty())
        reasoning = std::move(trimmed);

    StreamChunk chunk(m_model, std::move(reasoning), m_text.trimmed(), m_finishReason,
                      m_quotes.isEmpty() ? std::nullopt : std::optional(m_quotes), std::nullopt, std::move(toolCalls),
                      m_usage);
    chunk.parts = partsSnapshot();
    return chunk;
}

// Every snapshot needs a list of its own (the last part's text grows with each
// event), but the list of an earlier snapshot that nobody holds any more is
// filled again instead of allocating a new one.
QList<ContentPart> StreamEventReducer::partsSnapshot() const
{
    const auto count = qsizetype(m_parts.size());
    QList<ContentPart> *target = &m_partLists.acquire(count, 4);
    // A reused list may still hold older parts, so the loop must assign every field, the absent
    // ones included, or stale values would show up in the new snapshot.
    target->resize(count);
    for (qsizetype i = 0; i < count; ++i) {
        const PartState &state = m_parts[size_t(i)];
        ContentPart &part = (*target)[i];
        part.type = state.type;
        part.text = state.hasText ? std::optional(state.text.text()) : std::nullopt;
        part.thoughtSignature = state.thoughtSignature;
        part.serverToolUse = state.serverToolUse;
        part.serverToolResult = state.serverToolResult;
    }
    return *target;
}

} // namespace velmora
