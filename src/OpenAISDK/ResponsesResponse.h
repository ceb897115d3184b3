#pragma once

// The server's answer in the Responses API: a Response and the items of its
// output. Item kinds this SDK does not model become unknown instead of
// failing the answer. Reading follows the wire's keys exactly: a required key
// that is missing, null or of another type fails the whole answer; an
// optional one that is missing or null is absent; other keys are ignored.
// The item records, parts, annotations, summaries, usage and error can be
// written back with the same keys.

#include "Foundation/JsonFwd.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace velmora {

struct Annotation {
    QString type;
    std::optional<QString> url;
    std::optional<QString> title;
    std::optional<std::int64_t> startIndex; // "start_index"
    std::optional<std::int64_t> endIndex;   // "end_index"
    friend bool operator==(const Annotation &, const Annotation &) = default;
    static Annotation fromJson(const Json &value);
    Json toJson() const;
};

// One part of a message's content (the SDK's, not the chat reply's).
struct ResponseContentPart {
    QString type;
    std::optional<QString> text;
    std::optional<QList<Annotation>> annotations;
    friend bool operator==(const ResponseContentPart &, const ResponseContentPart &) = default;
    static ResponseContentPart fromJson(const Json &value);
    Json toJson() const;
};

struct ReasoningSummary {
    QString type;
    QString text;
    friend bool operator==(const ReasoningSummary &, const ReasoningSummary &) = default;
    static ReasoningSummary fromJson(const Json &value);
    Json toJson() const;
};

struct MessageOutputItem {
    QString id;
    QString type;
    QString role;
    std::optional<QString> status;
    std::optional<QList<ResponseContentPart>> content;
    friend bool operator==(const MessageOutputItem &, const MessageOutputItem &) = default;
    static MessageOutputItem fromJson(const Json &value);
    Json toJson() const;
};

struct FunctionCallOutputItem {
    QString id;
    QString type;
    QString callId; // "call_id"
    std::optional<QString> name;
    std::optional<QString> arguments; // JSON text, held as a string
    std::optional<QString> status;
    friend bool operator==(const FunctionCallOutputItem &, const FunctionCallOutputItem &) = default;
    static FunctionCallOutputItem fromJson(const Json &value);
    Json toJson() const;
};

struct WebSearchCallOutputItem {
    QString id;
    QString type;
    std::optional<QString> status;
    friend bool operator==(const WebSearchCallOutputItem &, const WebSearchCallOutputItem &) = default;
    static WebSearchCallOutputItem fromJson(const Json &value);
    Json toJson() const;
};

struct ReasoningOutputItem {
    QString id;
    QString type;
    std::optional<QList<ReasoningSummary>> summary;
    friend bool operator==(const ReasoningOutputItem &, const ReasoningOutputItem &) = default;
    static ReasoningOutputItem fromJson(const Json &value);
    Json toJson() const;
};

// One element of a response's output, chosen by its "type" (compared exactly).
struct OutputItem {
    struct Unknown {
        QString type;
        std::optional<QString> id;
        friend bool operator==(const Unknown &, const Unknown &) = default;
    };
    enum class Case { message, functionCall, webSearchCall, reasoning, unknown };
    std::variant<MessageOutputItem, FunctionCallOutputItem, WebSearchCallOutputItem, ReasoningOutputItem, Unknown> value;

    Case kind() const { return Case(value.index()); }
    template<typename T>
    const T *as() const
    {
        return std::get_if<T>(&value);
    }
    friend bool operator==(const OutputItem &, const OutputItem &) = default;
    static OutputItem fromJson(const Json &value);
};

struct ResponseUsage {
    std::int64_t inputTokens = 0;  // "input_tokens"
    std::int64_t outputTokens = 0; // "output_tokens"
    std::optional<std::int64_t> totalTokens;
    friend bool operator==(const ResponseUsage &, const ResponseUsage &) = default;
    static ResponseUsage fromJson(const Json &value);
    Json toJson() const;
};

struct ResponseError {
    std::optional<QString> code;
    QString message;
    friend bool operator==(const ResponseError &, const ResponseError &) = default;
    static ResponseError fromJson(const Json &value);
    Json toJson() const;
};

struct Response {
    QString id;
    QString object;
    QString status;
    QList<OutputItem> output;
    std::optional<ResponseUsage> usage;
    std::optional<ResponseError> error;
    std::optional<QString> model;
    friend bool operator==(const Response &, const Response &) = default;
    static Response fromJson(const Json &value);
};

} // namespace velmora
