#include "OpenAISDK/EventStreamBody.h"

#include "Foundation/EventStreamReader.h"
#include "Foundation/Json.h"
#include "Foundation/Utf8.h"

namespace velmora {

void requireEventStream(const HttpResponseHead &head)
{
    if (!isEventStream(head))
        throw EventStreamError::notAnEventStream(head.headers.value("Content-Type"));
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
        const QByteArray repaired = utf8::withReplacements(utf8);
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
