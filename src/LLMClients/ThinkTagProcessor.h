#pragma once

// Splits a streamed reply whose reasoning is written into the text between
// "<think>" and "</think>" into answer text and reasoning, chunk by chunk.
// Tags may be cut anywhere by the chunking, so text that may still become a
// tag is held back until later chunks decide. Only one think block is
// recognised, at the very start of the reply (or the block already open when
// the processor starts in reasoning); everything after it is answer text,
// tags included.

#include <QString>

namespace velmora {

class ThinkTagProcessor {
public:
    struct Result {
        QString content;
        QString reasoning;
        friend bool operator==(const Result &, const Result &) = default;
    };

    // startsInReasoning: the prompt already opened the think block.
    explicit ThinkTagProcessor(bool startsInReasoning = false);

    Result process(const QString &chunk);
    // After the last chunk: whatever is still held back. A held start that
    // contains the opening tag (a reply that came in one piece) is split like
    // any other; otherwise no flag changes.
    Result flush();

    bool isCollectingReasoning() const { return m_isCollectingReasoning; }
    void setIsCollectingReasoning(bool value) { m_isCollectingReasoning = value; }
    const QString &thinkTagBuffer() const { return m_thinkTagBuffer; }
    void setThinkTagBuffer(const QString &value) { m_thinkTagBuffer = value; }
    const QString &reasoningBuffer() const { return m_reasoningBuffer; }
    void setReasoningBuffer(const QString &value) { m_reasoningBuffer = value; }
    bool isFirstChunk() const { return m_isFirstChunk; }
    void setIsFirstChunk(bool value) { m_isFirstChunk = value; }
    bool ignoreThinkTags() const { return m_ignoreThinkTags; }
    void setIgnoreThinkTags(bool value) { m_ignoreThinkTags = value; }
    bool hasProcessedFirstThink() const { return m_hasProcessedFirstThink; }
    void setHasProcessedFirstThink(bool value) { m_hasProcessedFirstThink = value; }

private:
    Result enterBlock(const QString &text);
    Result insideReasoning(const QString &text);

    bool m_isCollectingReasoning = false;
    QString m_thinkTagBuffer;  // the start of the reply, while it may become "<think>"
    QString m_reasoningBuffer; // the end of the reasoning, while it may become "</think>"
    bool m_isFirstChunk = true;
    bool m_ignoreThinkTags = false;
    bool m_hasProcessedFirstThink = false;
};

} // namespace velmora
