#pragma once

// The message shape of the Claude Messages protocol, as far as converting chat
// messages needs it: a role and typed content blocks. The Claude protocol
// module builds its requests from these.

#include "OpenAISDK/JSONValue.h"

#include <QList>
#include <QString>

#include <variant>

namespace velmora {

// The inline data of an image or document block.
struct ClaudeImageSource {
    QString type;      // the encoding of data: "base64"
    QString mediaType; // the MIME type
    QString data;
    friend bool operator==(const ClaudeImageSource &, const ClaudeImageSource &) = default;
};

struct ClaudeTextContent {
    QString type; // "text"
    QString text;
    friend bool operator==(const ClaudeTextContent &, const ClaudeTextContent &) = default;
};

struct ClaudeImageContent {
    QString type; // "image"
    ClaudeImageSource source;
    friend bool operator==(const ClaudeImageContent &, const ClaudeImageContent &) = default;
};

struct ClaudeDocumentContent {
    QString type; // "document"
    ClaudeImageSource source;
    friend bool operator==(const ClaudeDocumentContent &, const ClaudeDocumentContent &) = default;
};

struct ClaudeToolResultContent {
    QString type; // "tool_result"
    QString tool_use_id;
    QString content;
    friend bool operator==(const ClaudeToolResultContent &, const ClaudeToolResultContent &) = default;
};

struct ClaudeToolUseContent {
    QString type; // "tool_use"
    QString id;
    QString name;
    JSONValue input;
    friend bool operator==(const ClaudeToolUseContent &, const ClaudeToolUseContent &) = default;
};

using ClaudeContentType =
    std::variant<ClaudeTextContent, ClaudeImageContent, ClaudeDocumentContent, ClaudeToolResultContent, ClaudeToolUseContent>;

struct ClaudeMessage {
    QString role;
    QList<ClaudeContentType> content;
    friend bool operator==(const ClaudeMessage &, const ClaudeMessage &) = default;
};

} // namespace velmora
