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
#include <string>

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

// readPlainChunk() over the chunks of one reply, which nearly always differ
// only in the string of one text member: a chunk with the same bytes as the
// last one read in full before and after that string is read by reading the
// string alone, into the chunk read before. A chunk is read on that road only
// when it gives what readPlainChunk() gives; every other one is read in full.
class PlainChunkReader {
public:
    // What readPlainChunk(payload) gives, held by the reader until its next
    // read; null when the full decoder must read the payload.
    PlainChunk *read(QByteArrayView payload);

private:
    PlainChunk m_chunk;
    // Where the last chunk read in full has a text member's string token:
    // its bytes up to and with the opening quote, and from the closing quote
    // on; no member when it has none.
    std::optional<QString> ChatDelta::Delta::*m_text = nullptr;
    std::string m_before, m_after;
};

} // namespace velmora
