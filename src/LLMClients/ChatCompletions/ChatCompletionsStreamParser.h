#pragma once

// Turns the lines of a streamed chat-completions body into the events of one
// reply. It owns the reply's per-stream state (think tags, which blocks are
// open, the tool calls seen so far) and knows nothing of HTTP, so the same
// code serves the network loop, the tests and the benchmark.
//
// Per chunk, in this order: answer text (through the think-tag splitter),
// "reasoning_content", "reasoning", tool-call fragments, "quote" and
// "annotations" citations, usage, and the finish reason, which closes the open
// blocks and yields done. Text events carry content index 0, reasoning events
// -1, tool calls their own index (or their position when they have none).

#include "Foundation/EventStreamError.h"
#include "LLMClients/ChatCompletions/PlainChunkReader.h"
#include "LLMClients/ChatDelta.h"
#include "LLMClients/MessageAnnotation.h"
#include "LLMClients/MessageQuote.h"
#include "LLMClients/ReplyLineDecoder.h"
#include "LLMClients/StreamingEventType.h"
#include "LLMClients/ThinkTagProcessor.h"
#include "OpenAISDK/OpenAIError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace velmora {


class ChatCompletionsStreamParser {
public:
    using Sink = ReplySink::Sink;

    // maxReplyCharacters caps the text, reasoning and tool arguments of the reply together.
    explicit ChatCompletionsStreamParser(Sink sink, qsizetype maxReplyCharacters = ReplySizeLimit::defaultLimit);

    // One line of the body, without its line break; returns whether it was a
    // "data:" line (progress, for the idle timeout). Only "data:" lines count;
    // "[DONE]" marks the end, and a payload that is no chunk is skipped.
    // Throws OpenAIError (apiError) when the payload is an error object, and
    // EventStreamError(TooLarge) when the reply outgrows its cap.
    bool consumeLine(QByteArrayView line);

    // The body ended without a failure: yields what the think-tag splitter
    // still holds, and then done. Throws OpenAIError when the body held no
    // "data:" line at all but a JSON error, and EventStreamError(CutOff)
    // (after the held text) when neither a finish reason nor "[DONE]" came.
    void finish();

    // The tool calls of one reply get distinct content indices: the call's own
    // index while no earlier call has it, else the first free number from the
    // call's position on. Used by the whole-reply road as well.
    class ToolCallNumbering {
    public:
        std::int64_t assign(const std::optional<std::int64_t> &index);
        void clear() { m_taken.clear(); }

    private:
        QList<std::int64_t> m_taken;
    };

private:
    struct KnownCall {
        std::optional<QString> id;
        std::optional<std::int64_t> index;
        std::int64_t contentIndex = 0;
    };

    void handleChunk(ChatDelta &chunk);
    void handleChunk(const PlainChunk &chunk);
    void handleDelta(ChatDelta::Delta &delta);
    // The delta's text and reasoning members.
    void handleTexts(const ChatDelta::Delta &delta);
    void handleFinish(QString reason);
    void handleToolCalls(QList<ToolCall> &fragments);
    void emitText(const QString &text);
    void emitReasoning(const QString &reasoning);

    ReplySink m_sink;
    ThinkTagProcessor m_thinkTagProcessor;
    PlainChunkReader m_plainChunks;
    bool m_textStarted = false;
    bool m_thinkingStarted = false;
    QList<KnownCall> m_toolCalls;
    ToolCallNumbering m_numbering;
    std::optional<QString> m_lastFinishReason;
    bool m_complete = false; // a finish reason or "[DONE]" came
    bool m_sawDataLine = false;
    // The body's other lines while no data line came, joined, bounded.
    QByteArray m_otherText;
};

// The full decoder of one "data:" payload, for what the fast reader leaves to
// it: the chunk, nothing when the payload is no chunk, or OpenAIError
// (apiError) thrown for an error object.
std::optional<ChatDelta> decodeChunkPayload(QByteArrayView payload);

// Numbered citations from a reply's annotations: repeated annotations are
// dropped (the first stays); every remaining one takes the next number, and
// those with a URL citation that has a URL become quotes (title empty when absent).
QList<MessageQuote> quotesFromAnnotations(const QList<MessageAnnotation> &annotations);

// The error that a body which should have been a reply holds instead: an
// OpenAI error object (apiError), or a flat {"message": ...} body without
// "choices" (httpError with status 200 and that message). Else nothing.
std::optional<OpenAIError> errorInReplyBody(QByteArrayView body);

} // namespace velmora
