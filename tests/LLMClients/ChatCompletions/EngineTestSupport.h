#pragma once

// Shared by the engine's and the vendor clients' tests: run a call to its end
// and read the events as short lines ("textDelta 0 Hel", "done stop"), so that
// expected replies read as tables.

#include "Foundation/Json.h"
#include "LLMClients/StreamingEventType.h"
#include "OpenAISDK/OpenAIError.h"
#include "Threading/EventChannel.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/ScriptedHttpServer.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <exception>
#include <optional>

namespace velmora::test {

inline QString describe(const StreamingEventType &event)
{
    using E = StreamingEventType;
    return std::visit(
        [](const auto &e) -> QString {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, E::TextStart>)
                return QStringLiteral("textStart %1").arg(e.contentIndex);
            else if constexpr (std::is_same_v<T, E::TextDelta>)
                return QStringLiteral("textDelta %1 %2").arg(e.contentIndex).arg(e.delta);
            else if constexpr (std::is_same_v<T, E::TextEnd>)
                return QStringLiteral("textEnd %1").arg(e.contentIndex);
            else if constexpr (std::is_same_v<T, E::ThinkingStart>)
                return QStringLiteral("thinkingStart %1").arg(e.contentIndex);
            else if constexpr (std::is_same_v<T, E::ThinkingDelta>)
                return QStringLiteral("thinkingDelta %1 %2").arg(e.contentIndex).arg(e.delta);
            else if constexpr (std::is_same_v<T, E::ThinkingEnd>)
                return QStringLiteral("thinkingEnd %1").arg(e.contentIndex);
            else if constexpr (std::is_same_v<T, E::ToolCallStart>)
                return QStringLiteral("toolCallStart %1 %2")
                    .arg(e.contentIndex)
                    .arg(QString::fromUtf8(json::dump(e.toolCall.toJson(KeyStyle::SnakeCase))));
            else if constexpr (std::is_same_v<T, E::ToolCallDelta>)
                return QStringLiteral("toolCallDelta %1 %2").arg(e.contentIndex).arg(e.delta);
            else if constexpr (std::is_same_v<T, E::Citation>)
                return QStringLiteral("citation %1 %2 %3").arg(e.quote.num).arg(e.quote.url, e.quote.title);
            else if constexpr (std::is_same_v<T, E::Usage>)
                return QStringLiteral("usage %1 %2 %3")
                    .arg(e.usage.promptTokens)
                    .arg(e.usage.completionTokens)
                    .arg(e.usage.totalTokens);
            else if constexpr (std::is_same_v<T, E::Done>)
                return QStringLiteral("done ") + e.reason;
            else
                return QStringLiteral("other %1").arg(int(StreamingEventType::Value(e).index()));
        },
        event.value);
}

// What one call gave: the events read, and the failure that ended it, either
// at the call (no stream) or in the stream after the events.
struct Outcome {
    QStringList events;
    std::exception_ptr failure;
    bool failedAtCall = false;

    bool ok() const { return !failure; }
    QString failureText() const { return failure ? errorMessage(failure) : QString(); }
    template<typename E>
    std::optional<E> failureAs() const
    {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const E &e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

template<typename Element>
QCoro::Task<Outcome> collect(QCoro::Task<EventChannel<Element>> call)
{
    Outcome out;
    out.failedAtCall = true;
    try {
        EventChannel<Element> events = co_await std::move(call);
        out.failedAtCall = false;
        while (true) {
            std::optional<Element> event = co_await events.next();
            if (!event)
                break;
            if constexpr (std::is_same_v<Element, StreamingEventType>)
                out.events.append(describe(*event));
            else
                out.events.append(describe(event->event));
        }
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}

template<typename Element>
Outcome run(QCoro::Task<EventChannel<Element>> call)
{
    return await(collect(std::move(call)));
}

// A chat-completions chunk as a vendor sends it: one choice with this delta
// (JSON object text, may be empty) and finish reason.
inline QByteArray chunk(const QByteArray &delta, const QByteArray &finishReason = {})
{
    QByteArray out = R"({"created":1,"model":"m","choices":[{"delta":{)" + delta + "}";
    out += finishReason.isEmpty() ? QByteArray(R"(,"finish_reason":null)") : R"(,"finish_reason":")" + finishReason + "\"";
    return out + "}]}";
}

// A text/event-stream body: one "data: " line and a blank line per payload.
inline QByteArray sseBody(const QList<QByteArray> &payloads)
{
    QByteArray out;
    for (const auto &p : payloads)
        out += "data: " + p + "\n\n";
    return out;
}

inline HttpScript sseScript(const QByteArray &body)
{
    return HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body(body);
}

inline Json bodyOf(const RecordedRequest &request)
{
    return json::parse(request.body);
}

} // namespace velmora::test
