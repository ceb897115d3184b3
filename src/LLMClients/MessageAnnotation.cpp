/*
 * Reads, writes and hashes annotations and the citation nested in them. Reader and Writer get the
 * caller's key style, so one set of declared names serves both the wire and the message store.
 */
#include "LLMClients/MessageAnnotation.h"

#include "LLMClients/WireJson.h"

#include <QHashFunctions>

namespace velmora {

using URLCitation = MessageAnnotation::URLCitation;

URLCitation URLCitation::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    return {in.optional<QString>("title"), in.optional<QString>("url")};
}

OrderedJson URLCitation::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("title", title);
    out.put("url", url);
    return out.take();
}

MessageAnnotation MessageAnnotation::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    return {in.optional<QString>("type"), in.optional<URLCitation>("urlCitation")};
}

OrderedJson MessageAnnotation::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("type", type);
    // Named as declared; in snake case the key is written as url_citation.
    out.put("urlCitation", urlCitation);
    return out.take();
}

namespace {
// Mixes in the presence flag before the text, so an absent text and an empty one feed different
// input to the hash, in line with equality, which tells them apart.
size_t hashOptional(size_t seed, const std::optional<QString> &text)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, text.has_value());
    return text ? combine(seed, *text) : seed;
}
} // namespace

size_t qHash(const URLCitation &citation, size_t seed)
{
    return hashOptional(hashOptional(seed, citation.title), citation.url);
}

size_t qHash(const MessageAnnotation &annotation, size_t seed)
{
    seed = hashOptional(seed, annotation.type);
    QtPrivate::QHashCombine combine;
    seed = combine(seed, annotation.urlCitation.has_value());
    // The seed so far is handed on, so the type and the citation both shape the result.
    return annotation.urlCitation ? qHash(*annotation.urlCitation, seed) : seed;
}

} // namespace velmora
