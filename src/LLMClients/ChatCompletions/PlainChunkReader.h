#pragma once

// The fast road for the chunks that make up nearly every streamed reply: text
// and reasoning pieces, roles and finish reasons. They are read in one pass
// over the bytes, without building a JSON document. Anything else (tool calls,
// citations, usage, an error member, a value of an unexpected type, malformed
// JSON) is left to the full decoder, which alone decides what such a payload
// means; for the payloads this reader takes, both give the same chunk.

#include "LLMClients/ChatDelta.h"

#include <QByteArrayView>

#include <optional>

namespace velmora {

// What the stream parser needs of a plain chunk: its first choice's delta (the
// members that carry text: content, reasoning_content, reasoning) and finish
// reason. Every other member is checked as the full decoder checks it, so
// that a payload the full decoder would refuse is left to it, but not kept.
struct PlainChunk {
    bool hasChoice = false;
    std::optional<ChatDelta::Delta> delta;
    std::optional<QString> finishReason;

    friend bool operator==(const PlainChunk &, const PlainChunk &) = default;

    // The same parts of a chunk the full decoder read (for comparing the two roads).
    static PlainChunk of(const ChatDelta &chunk);
};

// The plain chunk of one "data:" payload, or nullopt when the full decoder must read it.
std::optional<PlainChunk> readPlainChunk(QByteArrayView payload);

} // namespace velmora
