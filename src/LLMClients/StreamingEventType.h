#pragma once

// The normalized events of one reply, whatever protocol the backend speaks.
//
// Every content block of a reply (a text block, a reasoning block, a tool
// call, a provider-run tool use or its result) carries a content index of its
// own, and all events about one block carry that index. Distinct blocks use
// distinct indices. For a tool call the content index equals the call's
// ToolCall::index: the reducer finds the call a delta or end is about by it.

#include "LLMClients/ContentPart.h"
#include "LLMClients/MessageQuote.h"
#include "LLMClients/StreamUsage.h"
#include "LLMClients/ToolCall.h"

#include <QString>

#include <cstdint>
#include <variant>

namespace velmora {

struct StreamingEventType {
    struct TextStart {
        std::int64_t contentIndex = 0;
        friend bool operator==(const TextStart &, const TextStart &) = default;
    };
    struct TextDelta {
        QString delta;
        std::int64_t contentIndex = 0;
        friend bool operator==(const TextDelta &, const TextDelta &) = default;
    };
    struct TextEnd {
        std::int64_t contentIndex = 0;
        friend bool operator==(const TextEnd &, const TextEnd &) = default;
    };
    struct ThinkingStart {
        std::int64_t contentIndex = 0;
        friend bool operator==(const ThinkingStart &, const ThinkingStart &) = default;
    };
    struct ThinkingDelta {
        QString delta;
        std::int64_t contentIndex = 0;
        friend bool operator==(const ThinkingDelta &, const ThinkingDelta &) = default;
    };
    struct ThinkingEnd {
        std::int64_t contentIndex = 0;
        friend bool operator==(const ThinkingEnd &, const ThinkingEnd &) = default;
    };
    // The next piece of the signature a provider attaches to a reasoning block.
    struct SignatureDelta {
        QString signature;
        std::int64_t contentIndex = 0;
        friend bool operator==(const SignatureDelta &, const SignatureDelta &) = default;
    };
    // toolCall holds the call as far as the producer knows it so far.
    struct ToolCallStart {
        std::int64_t contentIndex = 0;
        velmora::ToolCall toolCall;
        friend bool operator==(const ToolCallStart &, const ToolCallStart &) = default;
    };
    // The next piece of the call's arguments text.
    struct ToolCallDelta {
        QString delta;
        std::int64_t contentIndex = 0;
        friend bool operator==(const ToolCallDelta &, const ToolCallDelta &) = default;
    };
    // toolCall is the call's final form.
    struct ToolCallEnd {
        std::int64_t contentIndex = 0;
        velmora::ToolCall toolCall;
        friend bool operator==(const ToolCallEnd &, const ToolCallEnd &) = default;
    };
    struct ServerToolUseStart {
        std::int64_t contentIndex = 0;
        velmora::ServerToolUse serverToolUse;
        friend bool operator==(const ServerToolUseStart &, const ServerToolUseStart &) = default;
    };
    struct ServerToolResult {
        std::int64_t contentIndex = 0;
        velmora::ServerToolResult serverToolResult;
        friend bool operator==(const ServerToolResult &, const ServerToolResult &) = default;
    };
    struct Citation {
        MessageQuote quote;
        friend bool operator==(const Citation &, const Citation &) = default;
    };
    // Each event carries a complete usage record.
    struct Usage {
        StreamUsage usage;
        friend bool operator==(const Usage &, const Usage &) = default;
    };
    // The reply finished, with the provider's finish reason.
    struct Done {
        QString reason;
        friend bool operator==(const Done &, const Done &) = default;
    };
    // Keep-alive without content.
    struct Ping {
        friend bool operator==(const Ping &, const Ping &) = default;
    };

    // The cases in their fixed order (also the index of value).
    enum class Case {
        textStart, textDelta, textEnd, thinkingStart, thinkingDelta, thinkingEnd, signatureDelta, toolCallStart,
        toolCallDelta, toolCallEnd, serverToolUseStart, serverToolResult, citation, usage, done, ping
    };
    using Value = std::variant<TextStart, TextDelta, TextEnd, ThinkingStart, ThinkingDelta, ThinkingEnd, SignatureDelta,
                               ToolCallStart, ToolCallDelta, ToolCallEnd, ServerToolUseStart, ServerToolResult,
                               Citation, Usage, Done, Ping>;

    Value value;

    static StreamingEventType textStart(std::int64_t contentIndex) { return {TextStart{contentIndex}}; }
    static StreamingEventType textDelta(QString delta, std::int64_t contentIndex)
    {
        return {TextDelta{std::move(delta), contentIndex}};
    }
    static StreamingEventType textEnd(std::int64_t contentIndex) { return {TextEnd{contentIndex}}; }
    static StreamingEventType thinkingStart(std::int64_t contentIndex) { return {ThinkingStart{contentIndex}}; }
    static StreamingEventType thinkingDelta(QString delta, std::int64_t contentIndex)
    {
        return {ThinkingDelta{std::move(delta), contentIndex}};
    }
    static StreamingEventType thinkingEnd(std::int64_t contentIndex) { return {ThinkingEnd{contentIndex}}; }
    static StreamingEventType signatureDelta(QString signature, std::int64_t contentIndex)
    {
        return {SignatureDelta{std::move(signature), contentIndex}};
    }
    static StreamingEventType toolCallStart(std::int64_t contentIndex, velmora::ToolCall toolCall)
    {
        return {ToolCallStart{contentIndex, std::move(toolCall)}};
    }
    static StreamingEventType toolCallDelta(QString delta, std::int64_t contentIndex)
    {
        return {ToolCallDelta{std::move(delta), contentIndex}};
    }
    static StreamingEventType toolCallEnd(std::int64_t contentIndex, velmora::ToolCall toolCall)
    {
        return {ToolCallEnd{contentIndex, std::move(toolCall)}};
    }
    static StreamingEventType serverToolUseStart(std::int64_t contentIndex, velmora::ServerToolUse use)
    {
        return {ServerToolUseStart{contentIndex, std::move(use)}};
    }
    static StreamingEventType serverToolResult(std::int64_t contentIndex, velmora::ServerToolResult result)
    {
        return {ServerToolResult{contentIndex, std::move(result)}};
    }
    static StreamingEventType citation(MessageQuote quote) { return {Citation{std::move(quote)}}; }
    static StreamingEventType usage(StreamUsage usage) { return {Usage{std::move(usage)}}; }
    static StreamingEventType done(QString reason) { return {Done{std::move(reason)}}; }
    static StreamingEventType ping() { return {Ping{}}; }

    Case kind() const { return Case(value.index()); }
    template<typename T>
    const T *as() const
    {
        return std::get_if<T>(&value);
    }

    friend bool operator==(const StreamingEventType &, const StreamingEventType &) = default;
};

} // namespace velmora
