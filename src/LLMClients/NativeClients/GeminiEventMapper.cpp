/*
 * Turns the lines of a streamed Gemini reply into normalized events. GeminiReplyDecoder parses
 * each line and gives a resulting chunk to GeminiEventMapper::map, whose events pass through the
 * decoder's ReplySink to the caller's sink. Chunks must come in order and finish() after the last
 * one, because the mapper remembers between chunks which start events went out and whether a
 * finish reason came.
 */
#include "LLMClients/NativeClients/GeminiEventMapper.h"

#include "Foundation/EventStreamError.h"
#include "Foundation/Json.h"
#include "Foundation/UuidText.h"

#include <QUuid>

namespace velmora {

using Event = StreamingEventType;

QString GeminiEventMapper::argumentsJSON(const GeminiObject &args)
{
    return QString::fromUtf8(json::dump(toJson(args)));
}

void GeminiEventMapper::map(const GeminiGenerateContentResponse &chunk)
{
    // Handled before the candidates are looked at, so a chunk with usage alone still reports it.
    // Missing counts become 0.
    if (const auto &usage = chunk.usageMetadata) {
        StreamUsage out;
        out.promptTokens = usage->promptTokenCount.value_or(0);
        out.completionTokens = usage->candidatesTokenCount.value_or(0);
        out.totalTokens = usage->totalTokenCount.value_or(0);
        if (usage->thoughtsTokenCount) {
            StreamUsage::CompletionTokensDetails details;
            details.reasoningTokens = usage->thoughtsTokenCount;
            out.completionTokensDetails = details;
        }
        m_sink(Event::usage(std::move(out)));
    }
    if (chunk.candidates.isEmpty())
        return;
    const auto &candidate = chunk.candidates.first();
    for (const auto &part : candidate.content.parts) {
        if (part.text) {
            if (part.thought.value_or(false)) {
                if (!std::exchange(m_thinkingStarted, true))
                    m_sink(Event::thinkingStart(-1));
                m_sink(Event::thinkingDelta(*part.text, -1));
            } else {
                if (!std::exchange(m_textStarted, true))
                    m_sink(Event::textStart(0));
                m_sink(Event::textDelta(*part.text, 0));
            }
        }
        if (part.functionCall) {
            ToolCall call;
            call.index = m_nextToolIndex;
            call.id = newUuidText();
            call.function.name = part.functionCall->name;
            // If the arguments cannot be encoded they stay unset, and the call is still reported.
            try {
                call.function.arguments = argumentsJSON(part.functionCall->args);
            } catch (const EncodingError &) {
            }
            call.thoughtSignature = part.thoughtSignature;
            // A part holds a whole call, so start and end follow each other directly. The start
            // copies the call, because the end moves it away.
            m_sink(Event::toolCallStart(m_nextToolIndex, call));
            m_sink(Event::toolCallEnd(m_nextToolIndex, std::move(call)));
            ++m_nextToolIndex;
        }
    }
    // Comes after the parts, so the content of the last chunk precedes the done event.
    if (candidate.finishReason) {
        m_finished = true;
        m_sink(Event::done(*candidate.finishReason));
    }
}

void GeminiEventMapper::finish() const
{
    if (!m_finished)
        throw EventStreamError::cutOff();
}

// The lambda holds this, so the decoder must stay where it was built: a copy's mapper would still
// feed the first one's sink.
GeminiReplyDecoder::GeminiReplyDecoder(Sink sink, qsizetype maxReplyCharacters)
    : m_sink(std::move(sink), maxReplyCharacters)
    , m_mapper([this](StreamingEventType &&event) { m_sink(std::move(event)); })
{
}

// The result tells whether the line was a data line, even when no chunk could be read from it.
bool GeminiReplyDecoder::consumeLine(QByteArrayView line)
{
    const bool data = line.trimmed().startsWith("data:");
    if (std::optional<GeminiGenerateContentResponse> chunk = GeminiGenerateContentResponse::parseLine(line))
        m_mapper.map(*chunk);
    return data;
}

} // namespace velmora
