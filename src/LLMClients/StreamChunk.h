#pragma once

// The reply accumulated so far: a complete snapshot, never a difference to the
// previous one. A chunk already handed out never changes as the reply grows.

#include "LLMClients/ContentPart.h"
#include "LLMClients/MessageQuote.h"
#include "LLMClients/SharedText.h"
#include "LLMClients/StreamUsage.h"
#include "LLMClients/ToolCall.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

struct StreamChunk {
    // The requested model name.
    QString model;
    // The parts in the order in which they opened.
    QList<ContentPart> parts;
    // All reasoning so far; absent when there is none.
    std::optional<SharedText> reasoning;
    // All reply text so far.
    SharedText completed;
    // Set once the reply finished.
    std::optional<QString> finishReason;
    // Cited sources in arrival order; absent when there are none.
    std::optional<QList<MessageQuote>> quotes;
    // Set by producers that know it; the reducer leaves it absent.
    std::optional<QString> role;
    // The tool calls that are ready to run; absent when none is.
    std::optional<QList<ToolCall>> toolCalls;
    // The latest usage.
    std::optional<StreamUsage> usage;

    StreamChunk() = default;
    // parts starts empty.
    StreamChunk(QString model, std::optional<SharedText> reasoning, SharedText completed,
                std::optional<QString> finishReason = std::nullopt,
                std::optional<QList<MessageQuote>> quotes = std::nullopt, std::optional<QString> role = std::nullopt,
                std::optional<QList<ToolCall>> toolCalls = std::nullopt,
                std::optional<StreamUsage> usage = std::nullopt)
        : model(std::move(model)), reasoning(std::move(reasoning)), completed(std::move(completed)),
          finishReason(std::move(finishReason)), quotes(std::move(quotes)), role(std::move(role)),
          toolCalls(std::move(toolCalls)), usage(std::move(usage))
    {
    }

    friend bool operator==(const StreamChunk &, const StreamChunk &) = default;
};

} // namespace velmora
