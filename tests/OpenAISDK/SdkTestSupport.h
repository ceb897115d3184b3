/*
 * Turns the asynchronous results of the SDK clients into plain values a test can compare. A
 * channel is read to its end into a list plus the exception that ended it, and a failing task is
 * reduced to its exception, which can then be narrowed to one type. Small builders supply request
 * headers and an event-stream answer, and a recorded request's body is parsed back into JSON.
 */
#pragma once

// Shared by the SDK's client tests: reading a whole channel, and the JSON of
// a recorded request body.

#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "Threading/EventChannel.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/ScriptedHttpServer.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace velmora::test {

template<typename T>
struct Drained {
    QList<T> values;
    std::exception_ptr error;

    // Rethrows the stored exception to find its type. No error and an error of another type both
    // give nullopt, so check the error member to tell them apart.
    template<typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
    QString errorText() const
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const Error &e) {
            return e.message();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    }
};

// Values received before a failure are kept beside the error. The channel is taken by value so
// that it lives as long as the suspended coroutine.
template<typename T>
QCoro::Task<Drained<T>> drainTask(EventChannel<T> channel)
{
    Drained<T> out;
    try {
        while (std::optional<T> value = co_await channel.next())
            out.values.append(std::move(*value));
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

template<typename T>
Drained<T> drain(EventChannel<T> channel)
{
    return await(drainTask(std::move(channel)));
}

// The exception a task ends with (nullptr when it succeeds).
template<typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Copies the exception out as E, and gives nullopt for a null pointer or another type.
template<typename E>
std::optional<E> as(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const E &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

inline HttpHeaders bearerHeaders()
{
    HttpHeaders h;
    h.add("Authorization", "Bearer k");
    return h;
}

inline Json bodyJson(const RecordedRequest &request) { return json::parse(request.body); }

// Offsets in splitAt cut the body into pieces, which lets a test break it in the middle of a line.
inline HttpScript eventStream(const QByteArray &body, QList<qsizetype> splitAt = {})
{
    HttpScript script = HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked);
    if (splitAt.isEmpty())
        script.body(body);
    else
        script.bodySplitAt(body, splitAt);
    return script;
}

} // namespace velmora::test
