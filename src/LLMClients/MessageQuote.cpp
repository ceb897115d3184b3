/*
 * Maps a cited source to and from a flat JSON object, passing the caller's key style on to the
 * wire reader and writer.
 */
#include "LLMClients/MessageQuote.h"

#include "LLMClients/WireJson.h"

namespace velmora {

MessageQuote MessageQuote::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    return {in.required<std::int64_t>("num"), in.required<QString>("url"), in.required<QString>("title")};
}

OrderedJson MessageQuote::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("num", num);
    out.put("url", url);
    out.put("title", title);
    return out.take();
}

} // namespace velmora
