#pragma once

// The body of a request that creates a response in the Responses API. These
// records are only written (ReasoningConfig can also be read back): every
// key is the wire's own, an absent optional writes no key, and a present one
// is always written, even when false, zero or empty. Unions that are a plain
// value (a text or a list) are written as that value; the others carry a
// "type" beside their own keys.

#include "Foundation/JsonFwd.h"
#include "OpenAISDK/JSONValue.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace velmora {

struct ReasoningConfig {
    std::optional<QString> effort;
    std::optional<QString> summary;
    friend bool operator==(const ReasoningConfig &, const ReasoningConfig &) = default;
    OrderedJson toJson() const;
    // Both keys optional; anything but a text or null under them fails.
    static ReasoningConfig fromJson(const Json &value);
};

struct TextFormat {
    QString type;
    OrderedJson toJson() const;
};

struct TextConfig {
    std::optional<TextFormat> format;
    OrderedJson toJson() const;
};

struct InputContentPart {
    struct InputText {
        QString text;
    };
    struct InputImage {
        QString url; // a web address or a data URL, written as a plain string
        std::optional<QString> detail;
    };
    std::variant<InputText, InputImage> value;

    static InputContentPart inputText(QString text) { return {InputText{std::move(text)}}; }
    static InputContentPart inputImage(QString url, std::optional<QString> detail = std::nullopt)
    {
        return {InputImage{std::move(url), std::move(detail)}};
    }
    OrderedJson toJson() const;
};

// A text, or a list of parts.
struct InputContent {
    std::variant<QString, QList<InputContentPart>> value;
    OrderedJson toJson() const;
};

// A role message; it carries no "type".
struct InputMessage {
    QString role;
    InputContent content;
    std::optional<QString> toolCallId;
    std::optional<QString> output;
    OrderedJson toJson() const;
};

struct InputItem {
    struct FunctionCall {
        QString callId;
        QString name;
        QString arguments; // the arguments' JSON text, written as a string
    };
    struct FunctionCallOutput {
        QString callId;
        QString output;
    };
    std::variant<InputMessage, FunctionCall, FunctionCallOutput> value;

    static InputItem message(InputMessage message) { return {std::move(message)}; }
    static InputItem functionCall(QString callId, QString name, QString arguments)
    {
        return {FunctionCall{std::move(callId), std::move(name), std::move(arguments)}};
    }
    static InputItem functionCallOutput(QString callId, QString output)
    {
        return {FunctionCallOutput{std::move(callId), std::move(output)}};
    }
    OrderedJson toJson() const;
};

// A text, a list of role messages, or a list of items.
struct ResponseInput {
    std::variant<QString, QList<InputMessage>, QList<InputItem>> value;
    OrderedJson toJson() const;
};

struct WebSearchConfig {
    std::optional<QString> searchContextSize;
    OrderedJson toJson() const;
};

struct FunctionTool {
    QString name;
    std::optional<QString> description;
    std::optional<JSONValue> parameters;
    std::optional<bool> strict;
    OrderedJson toJson() const;
};

struct ResponseTool {
    struct WebSearch {
        std::optional<WebSearchConfig> config;
    };
    std::variant<WebSearch, FunctionTool> value;

    static ResponseTool webSearch(std::optional<WebSearchConfig> config = std::nullopt)
    {
        return {WebSearch{std::move(config)}};
    }
    static ResponseTool function(FunctionTool tool) { return {std::move(tool)}; }
    // Flat: the function's own keys stand beside "type".
    OrderedJson toJson() const;
};

struct ResponseCreateParams {
    QString model;
    ResponseInput input;
    std::optional<QString> instructions;
    std::optional<QList<ResponseTool>> tools;
    std::optional<bool> stream;
    std::optional<double> temperature;
    std::optional<double> topP;                 // "top_p"
    std::optional<std::int64_t> maxOutputTokens; // "max_output_tokens"
    std::optional<ReasoningConfig> reasoning;
    std::optional<TextConfig> text;
    std::optional<QString> user;
    std::optional<bool> store;
    std::optional<QMap<QString, QString>> metadata;
    std::optional<QString> previousResponseId; // "previous_response_id"
    std::optional<QStringList> include;

    // Keys in field order. A number that is not finite throws EncodingError.
    OrderedJson toJson() const;
};

} // namespace velmora
