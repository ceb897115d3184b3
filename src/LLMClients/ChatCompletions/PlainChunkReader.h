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

// The chunk of one "data:" payload, or nullopt when the full decoder must read it.
std::optional<ChatDelta> readPlainChunk(QByteArrayView payload);

} // namespace velmora
