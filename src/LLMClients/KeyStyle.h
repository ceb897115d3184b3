#pragma once

namespace velmora {

// How the records of the chat-completions protocol spell their keys in JSON.
enum class KeyStyle {
    // The chat-completions wire: declared names are written in snake case, and
    // every key read is converted from snake case before it is matched (so a
    // vendor's camel-case key still matches).
    SnakeCase,
    // The message store: the declared names, unchanged both ways.
    AsDeclared,
};

} // namespace velmora
