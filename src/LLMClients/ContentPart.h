#pragma once

// One ordered part of a reply: a thought, a text, a tool the provider ran on
// its own side, or that tool's result.

#include "LLMClients/SharedText.h"

#include <QMap>
#include <QString>

#include <optional>
#include <variant>

namespace velmora {

// A tool the provider runs itself (a web search, say), as it announced it.
struct ServerToolUse {
    QString id;
    QString name;
    // The input as JSON text, when the producer has it.
    std::optional<QString> input;

    friend bool operator==(const ServerToolUse &, const ServerToolUse &) = default;

    // The input read as a JSON object of text members; nullopt when there is no
    // input or it is anything else (never an error).
    std::optional<QMap<QString, QString>> parsedInput() const;
};

struct ServerToolResult {
    // The id of the ServerToolUse this answers.
    QString toolUseID;
    // The provider's name for the kind of result block.
    QString type;
    std::optional<QString> content;

    friend bool operator==(const ServerToolResult &, const ServerToolResult &) = default;
};

struct ContentPart {
    enum class ContentPartType { thought, text, serverToolUse, serverToolResult };

    struct TextPayload {
        QString text;
        friend bool operator==(const TextPayload &, const TextPayload &) = default;
    };
    struct ThoughtPayload {
        QString text;
        std::optional<QString> signature;
        friend bool operator==(const ThoughtPayload &, const ThoughtPayload &) = default;
    };
    // The typed view of a part, in the case order text, thought, serverToolUse, serverToolResult.
    using Payload = std::variant<TextPayload, ThoughtPayload, ServerToolUse, ServerToolResult>;

    ContentPartType type = ContentPartType::text;
    // The text of a text part, the reasoning of a thought part.
    std::optional<SharedText> text;
    std::optional<QString> thoughtSignature;
    std::optional<velmora::ServerToolUse> serverToolUse;
    std::optional<velmora::ServerToolResult> serverToolResult;

    ContentPart() = default;
    ContentPart(ContentPartType type, std::optional<SharedText> text = std::nullopt,
                std::optional<QString> thoughtSignature = std::nullopt)
        : type(type), text(std::move(text)), thoughtSignature(std::move(thoughtSignature))
    {
    }
    explicit ContentPart(velmora::ServerToolUse use)
        : type(ContentPartType::serverToolUse), serverToolUse(std::move(use))
    {
    }
    explicit ContentPart(velmora::ServerToolResult result)
        : type(ContentPartType::serverToolResult), serverToolResult(std::move(result))
    {
    }

    friend bool operator==(const ContentPart &, const ContentPart &) = default;

    // The part by its type, with empty texts (and empty ids) for absent fields.
    Payload payload() const;
};

} // namespace velmora
