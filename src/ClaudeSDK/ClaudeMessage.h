#pragma once

// The message shape of the Claude Messages protocol: a role and typed content
// blocks, written with snake_case member names (only mediaType differs from
// its field name). Absent optionals leave no member. Reading is strict; a
// content block is read by trying its kinds in a fixed order (text, document,
// image, tool result), since the wire tells them apart only by "type".

#include "Foundation/JsonFwd.h"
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
    static ClaudeImageSource fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

struct ClaudeTextContent {
    QString type; // "text"
    QString text;
    friend bool operator==(const ClaudeTextContent &, const ClaudeTextContent &) = default;
    static ClaudeTextContent fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

struct ClaudeImageContent {
    QString type; // "image"
    ClaudeImageSource source;
    friend bool operator==(const ClaudeImageContent &, const ClaudeImageContent &) = default;
    static ClaudeImageContent fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

struct ClaudeDocumentContent {
    QString type; // "document"
    ClaudeImageSource source;
    friend bool operator==(const ClaudeDocumentContent &, const ClaudeDocumentContent &) = default;
    static ClaudeDocumentContent fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

struct ClaudeToolResultContent {
    QString type; // "tool_result"
    QString tool_use_id;
    QString content;
    friend bool operator==(const ClaudeToolResultContent &, const ClaudeToolResultContent &) = default;
    static ClaudeToolResultContent fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

struct ClaudeToolUseContent {
    QString type; // "tool_use"
    QString id;
    QString name;
    JSONValue input;
    friend bool operator==(const ClaudeToolUseContent &, const ClaudeToolUseContent &) = default;
    static ClaudeToolUseContent fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

using ClaudeContentType =
    std::variant<ClaudeTextContent, ClaudeImageContent, ClaudeDocumentContent, ClaudeToolResultContent, ClaudeToolUseContent>;

// Written as the block's own object; read by trial ("Wrong type for ContentType").
OrderedJson toJson(const ClaudeContentType &block);
ClaudeContentType claudeContentFromJson(const OrderedJson &value);

struct ClaudeMessage {
    QString role;
    QList<ClaudeContentType> content; // always an array on the wire
    friend bool operator==(const ClaudeMessage &, const ClaudeMessage &) = default;
    static ClaudeMessage fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

} // namespace velmora
