#pragma once

// Folds the events of one reply into the reply so far: running texts, ordered
// parts, tool calls, citations, usage and the finish reason; after every event
// it hands out a complete StreamChunk. The cost of one event does not grow
// with the length of the reply: texts are shared with earlier snapshots, not
// copied into each.
//
// Text, reasoning and signature events address parts by content index; tool
// call events address tool calls by their index only. So a tool call that a
// producer numbered like a text block never cuts that text off from its part.

#include "Foundation/Recycler.h"
#include "LLMClients/SharedText.h"
#include "LLMClients/StreamChunk.h"
#include "LLMClients/StreamingEventType.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

class StreamEventReducer {
public:
    explicit StreamEventReducer(QString model);

    // Applies the event and returns the snapshot after it. Never fails: events
    // for unknown indices change only what they can (the running texts).
    StreamChunk reduce(const StreamingEventType &event);
    StreamChunk makeChunk() const;

    const QString &model() const { return m_model; }

private:
    struct PartState {
        ContentPart::ContentPartType type;
        bool hasText = false;
        TextBuilder text;
        std::optional<QString> thoughtSignature;
        std::optional<ServerToolUse> serverToolUse;
        std::optional<ServerToolResult> serverToolResult;
    };

    PartState *mappedPart(std::int64_t contentIndex);
    void openPart(std::int64_t contentIndex, PartState part);
    void appendText(TextBuilder &running, std::int64_t contentIndex, QStringView delta);
    ToolCall *toolCallAt(std::int64_t contentIndex);
    QList<ContentPart> partsSnapshot() const;

    QString m_model;
    TextBuilder m_text;
    TextBuilder m_reasoning;
    QList<ToolCall> m_toolCalls;
    QSet<std::int64_t> m_completedToolCallIndices;
    std::vector<PartState> m_parts;
    QHash<std::int64_t, qsizetype> m_partIndexMap;
    QList<MessageQuote> m_quotes;
    std::optional<StreamUsage> m_usage;
    std::optional<QString> m_finishReason;
    // The parts lists of the latest snapshots, filled again once nobody holds
    // them (as many as a consumer may leave unread).
    mutable Recycler<QList<ContentPart>> m_partLists{320};
};

} // namespace velmora
