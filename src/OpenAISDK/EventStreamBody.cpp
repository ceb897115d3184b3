#include "OpenAISDK/EventStreamBody.h"

#include "Foundation/Json.h"

namespace velmora {

EventStreamError EventStreamError::notAnEventStream(const QByteArray &contentType)
{
    return EventStreamError(Kind::NotAnEventStream,
                            QStringLiteral("The server's reply is not an event stream (content type %1).")
                                .arg(QString::fromUtf8(contentType.left(100))));
}

EventStreamError EventStreamError::cutOff()
{
    return EventStreamError(Kind::CutOff, QStringLiteral("The connection closed before the reply was complete."));
}

void requireEventStream(const HttpResponseHead &head)
{
    const std::optional<QByteArray> type = head.headers.value("Content-Type");
    if (!type)
        return;
    const QByteArray media = type->split(';').first().trimmed().toLower();
    if (!media.isEmpty() && media != "text/event-stream")
        throw EventStreamError::notAnEventStream(*type);
}

namespace {

template<typename J, typename Parse>
J parseReplacing(QByteArrayView utf8, Parse parse)
{
    try {
        return parse(std::string_view(utf8.data(), size_t(utf8.size())));
    } catch (const DecodingError &) {
        // Only text that fails can hold invalid UTF-8 that matters; valid text
        // is never copied.
        const QByteArray repaired = QString::fromUtf8(utf8).toUtf8();
        if (repaired == utf8)
            throw;
        return parse(std::string_view(repaired.constData(), size_t(repaired.size())));
    }
}

} // namespace

Json parseEventJson(QByteArrayView utf8)
{
    return parseReplacing<Json>(utf8, [](std::string_view text) { return json::parse(text); });
}

OrderedJson parseEventJsonOrdered(QByteArrayView utf8)
{
    return parseReplacing<OrderedJson>(utf8, [](std::string_view text) { return json::parseOrdered(text); });
}

} // namespace velmora
