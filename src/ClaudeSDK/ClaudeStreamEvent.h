#pragma once

// The records of a streamed Claude Messages reply: one event per "data:"
// line, about the whole message (start, delta, stop, with usage and stop
// reason) or about one content block (text, thinking, tool use, server tool
// use, web search results), and the error body. Read with snake_case members
// mapped to the fields; the writable records write their field names.

#include "Foundation/JsonFwd.h"
#include "OpenAISDK/JSONValue.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace velmora {

struct ClaudeUsage {
    struct CacheCreation {
        std::optional<std::int64_t> ephemeral5mInputTokens; // "ephemeral_5m_input_tokens"
        std::optional<std::int64_t> ephemeral1hInputTokens; // "ephemeral_1h_input_tokens"
        friend bool operator==(const CacheCreation &, const CacheCreation &) = default;
        static CacheCreation fromJson(const Json &value);
        Json toJson() const; // under the snake_case keys
    };
    // The closing delta of a reply may carry the output count alone; the
    // input count is then the one the reply started with.
    std::optional<std::int64_t> inputTokens;
    std::int64_t outputTokens = 0;
    std::optional<std::int64_t> cacheCreationInputTokens;
    std::optional<std::int64_t> cacheReadInputTokens;
    std::optional<CacheCreation> cacheCreation;

    friend bool operator==(const ClaudeUsage &, const ClaudeUsage &) = default;
    static ClaudeUsage fromJson(const Json &value);
    Json toJson() const;
};

struct ClaudeWebSearchResult {
    QString type;
    QString title;
    QString url;
    std::optional<QString> encryptedContent;
    std::optional<QString> pageAge;
    friend bool operator==(const ClaudeWebSearchResult &, const ClaudeWebSearchResult &) = default;
    static ClaudeWebSearchResult fromJson(const Json &value);
    Json toJson() const;
};

struct ClaudeCitation {
    QString type;
    std::optional<QString> citedText;
    std::optional<std::int64_t> documentIndex;
    std::optional<QString> documentTitle;
    std::optional<QString> url;
    std::optional<QString> title;
    std::optional<QString> encryptedIndex;
    friend bool operator==(const ClaudeCitation &, const ClaudeCitation &) = default;
    static ClaudeCitation fromJson(const Json &value);
    Json toJson() const;
};

struct ClaudeContentBlockEvent {
    struct ContentBlock {
        QString type;
        std::optional<QString> id;
        std::optional<QString> name;
        std::optional<JSONValue> input;
        std::optional<QString> toolUseId;
        std::optional<QList<ClaudeWebSearchResult>> content;
        std::optional<QString> text;
        std::optional<QString> thinking;
        std::optional<QList<ClaudeCitation>> citations;
        friend bool operator==(const ContentBlock &, const ContentBlock &) = default;
        static ContentBlock fromJson(const Json &value);
    };
    struct Delta {
        QString type;
        std::optional<QString> text;
        std::optional<QString> thinking;
        std::optional<QString> signature;
        std::optional<QString> partialJson;
        std::optional<ClaudeCitation> citation;
        friend bool operator==(const Delta &, const Delta &) = default;
        static Delta fromJson(const Json &value);
    };

    QString type;
    std::int64_t index = 0;
    std::optional<Delta> delta;
    std::optional<ContentBlock> contentBlock;

    friend bool operator==(const ClaudeContentBlockEvent &, const ClaudeContentBlockEvent &) = default;
    static ClaudeContentBlockEvent fromJson(const Json &value);
};

struct ClaudeMessageEvent {
    struct Message {
        std::optional<ClaudeUsage> usage;
        friend bool operator==(const Message &, const Message &) = default;
        static Message fromJson(const Json &value);
    };
    struct Delta {
        std::optional<QString> stopReason;
        std::optional<QString> stopSequence;
        friend bool operator==(const Delta &, const Delta &) = default;
        static Delta fromJson(const Json &value);
    };

    QString type;
    std::optional<Message> message;
    std::optional<Delta> delta;
    std::optional<ClaudeUsage> usage;

    friend bool operator==(const ClaudeMessageEvent &, const ClaudeMessageEvent &) = default;
    static ClaudeMessageEvent fromJson(const Json &value);
};

struct ClaudeErrorResponse {
    struct Error {
        QString type;
        QString message;
        friend bool operator==(const Error &, const Error &) = default;
    };
    Error error;
    friend bool operator==(const ClaudeErrorResponse &, const ClaudeErrorResponse &) = default;
    static ClaudeErrorResponse fromJson(const Json &value);
    Json toJson() const;
};

struct ClaudeStreamEvent {
    std::variant<ClaudeMessageEvent, ClaudeContentBlockEvent> value;
    const ClaudeMessageEvent *asMessage() const { return std::get_if<ClaudeMessageEvent>(&value); }
    const ClaudeContentBlockEvent *asContentBlock() const { return std::get_if<ClaudeContentBlockEvent>(&value); }
    friend bool operator==(const ClaudeStreamEvent &, const ClaudeStreamEvent &) = default;

    // One line of a streamed reply: a "data:" line whose payload is a message
    // or content-block event gives it; every other line (another field, a
    // comment, "{}", a payload that does not read) gives nothing. A payload
    // that is an error body throws ClaudeClientError(apiError).
    static std::optional<ClaudeStreamEvent> parseLine(QByteArrayView line);

    // The full decoder of one "data:" payload, as parseLine uses it.
    static std::optional<ClaudeStreamEvent> decodePayload(QByteArrayView payload);

    // The fast road for the events that make up nearly every reply: a
    // content_block_delta with a text or thinking delta, read in one pass
    // without building a document. Nothing when the payload has any other
    // shape: the full decoder then reads it. For every payload it takes it
    // gives what the full decoder gives.
    static std::optional<ClaudeStreamEvent> readPlainDelta(QByteArrayView payload);
};

// The lines of one streamed reply in order: each read as parseLine reads it,
// except the data of an "error" event (named by the "event:" line before it),
// which ends the reply with the server's own message whatever shape it has:
// the Claude error body, or a flat {"type", "message"} object as other
// servers of the protocol send it.
class ClaudeStreamLines {
public:
    std::optional<ClaudeStreamEvent> read(QByteArrayView line);

    // Throws ClaudeClientError(apiError) for the data of an error event.
    [[noreturn]] static void throwErrorEvent(QByteArrayView payload);

private:
    bool m_inErrorEvent = false;
};

} // namespace velmora
