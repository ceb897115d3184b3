/*
 * Builds a scripted event stream: one chunk carrying the whole text, an empty chunk whose
 * finish_reason is "stop", then the [DONE] marker.
 */
#pragma once

// What a local chat-completions server streams for one reply of one text.

#include "Foundation/Json.h"
#include "support/ScriptedHttpServer.h"

#include <QString>

namespace velmora::test {

inline HttpScript chatReplyOf(const QString &text)
{
    const auto chunk = [](const QByteArray &delta, const char *finish) {
        return R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"test-model","choices":[{"index":0,"delta":{)"
            + delta + R"(},"finish_reason":)" + (finish ? QByteArray("\"") + finish + "\"" : QByteArray("null")) + "}]}";
    };
    // Dumping through Json quotes and escapes the text, so quotes or line breaks in it keep the
    // chunk valid.
    const QByteArray content = "\"content\":" + QByteArray::fromStdString(Json(text.toStdString()).dump());
    return HttpScript::sse({chunk(content, nullptr), chunk("", "stop"), "[DONE]"});
}

} // namespace velmora::test
