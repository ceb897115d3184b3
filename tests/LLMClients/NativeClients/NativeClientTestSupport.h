/*
 * Turns the stream a chat client yields into a list of short strings plus an error text, so a test
 * can check a whole reply with plain equality. runEvents starts the request, pulls events until
 * the channel has none left and passes each one through describe. What it gathers goes into an
 * Outcome, where events that came before a failure stay in the list.
 */
#pragma once

// Shared by the native chat clients' tests: a reply's events written as short
// texts ("text 0 Hel", "toolEnd 1 {...}"), so transcripts compare as lists.

#include "Foundation/Error.h"
#include "LLMClients/LLMClient.h"

#include <QStringList>

namespace velmora::test {

struct Outcome {
    QStringList events;
    QString error;
    // True when streamingEvents itself threw, so events is empty; false with an error text means
    // the stream broke while it was being read.
    bool failedAtCall = false;
};

inline QString describe(const StreamingEventType &e)
{
    using C = StreamingEventType::Case;
    switch (e.kind()) {
    case C::textStart: return QStringLiteral("textStart %1").arg(e.as<StreamingEventType::TextStart>()->contentIndex);
    case C::textDelta: return QStringLiteral("text %1 %2").arg(e.as<StreamingEventType::TextDelta>()->contentIndex).arg(e.as<StreamingEventType::TextDelta>()->delta);
    case C::textEnd: return QStringLiteral("textEnd %1").arg(e.as<StreamingEventType::TextEnd>()->contentIndex);
    case C::thinkingStart: return QStringLiteral("thinkingStart %1").arg(e.as<StreamingEventType::ThinkingStart>()->contentIndex);
    case C::thinkingDelta: return QStringLiteral("thinking %1 %2").arg(e.as<StreamingEventType::ThinkingDelta>()->contentIndex).arg(e.as<StreamingEventType::ThinkingDelta>()->delta);
    case C::thinkingEnd: return QStringLiteral("thinkingEnd %1").arg(e.as<StreamingEventType::ThinkingEnd>()->contentIndex);
    case C::signatureDelta: return QStringLiteral("signature %1 %2").arg(e.as<StreamingEventType::SignatureDelta>()->contentIndex).arg(e.as<StreamingEventType::SignatureDelta>()->signature);
    case C::toolCallStart: {
        const auto *s = e.as<StreamingEventType::ToolCallStart>();
        // Id and name go in through one arg call, so a "%3" inside an id is not taken for the
        // name's place. A missing value leaves an empty field.
        return QStringLiteral("toolStart %1 %2 %3").arg(s->contentIndex).arg(s->toolCall.id.value_or(QString()), s->toolCall.function.name.value_or(QString()));
    }
    case C::toolCallDelta: return QStringLiteral("toolDelta %1 %2").arg(e.as<StreamingEventType::ToolCallDelta>()->contentIndex).arg(e.as<StreamingEventType::ToolCallDelta>()->delta);
    case C::toolCallEnd: {
        const auto *s = e.as<StreamingEventType::ToolCallEnd>();
        return QStringLiteral("toolEnd %1 %2").arg(s->contentIndex).arg(s->toolCall.function.arguments.value_or(QString()));
    }
    case C::serverToolUseStart: {
        const auto *s = e.as<StreamingEventType::ServerToolUseStart>();
        return QStringLiteral("serverToolUse %1 %2 %3").arg(s->contentIndex).arg(s->serverToolUse.id, s->serverToolUse.name);
    }
    case C::serverToolResult: {
        const auto *s = e.as<StreamingEventType::ServerToolResult>();
        return QStringLiteral("serverToolResult %1 %2 %3").arg(s->contentIndex).arg(s->serverToolResult.toolUseID, s->serverToolResult.content.value_or(QString()));
    }
    case C::citation: {
        const auto &q = e.as<StreamingEventType::Citation>()->quote;
        // The number is the citation's own num, not a content index as in the other texts.
        return QStringLiteral("citation %1 %2 %3").arg(q.num).arg(q.url, q.title);
    }
    case C::usage: {
        const auto &u = e.as<StreamingEventType::Usage>()->usage;
        // "cached=-" means the usage had no prompt details at all; "cached=-1" means it had them
        // but without a cached count.
        return QStringLiteral("usage %1 %2 %3 cached=%4").arg(u.promptTokens).arg(u.completionTokens).arg(u.totalTokens)
            .arg(u.promptTokensDetails ? QString::number(u.promptTokensDetails->cachedTokens.value_or(-1)) : QStringLiteral("-"));
    }
    case C::done: return QStringLiteral("done ") + e.as<StreamingEventType::Done>()->reason;
    case C::ping: return QStringLiteral("ping");
    }
    // A kind with no case above still takes a place in the transcript, as an empty string.
    return {};
}

// The client is held by reference, so it must outlive the task.
inline QCoro::Task<Outcome> runEvents(ComposedLLMClient &client, ChatCompletionsRequest request)
{
    Outcome out;
    try {
        EventChannel<StreamingEventType> events = co_await client.streamingEvents(std::move(request));
        // The inner try keeps a failure in next() from the outer handler, which would wrongly set
        // failedAtCall.
        try {
            while (std::optional<StreamingEventType> e = co_await events.next())
                out.events.append(describe(*e));
        } catch (const Error &e) {
            out.error = e.message();
        }
    } catch (const Error &e) {
        out.failedAtCall = true;
        out.error = e.message();
    }
    co_return out;
}


} // namespace velmora::test
