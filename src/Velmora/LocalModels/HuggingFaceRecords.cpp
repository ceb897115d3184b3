/*
 * Turns the hub's JSON into records, either a list of search hits or one model's details. Both
 * parsers share the reading of tags and throw on a wrong shape, so a caller gets complete records
 * or none. They differ in the texts that may be missing: a search hit treats one of the wrong type
 * as absent.
 */
#include "Velmora/LocalModels/HuggingFaceModelService.h"

#include "Foundation/Json.h"

// The hub's answers read into records, apart from the requests that fetch
// them, so that the fuzz target reads them without any of the network code.

namespace velmora {

namespace {

// Never throws over the value's type: a missing key, a null and a number such as 5 all give
// nothing.
std::optional<QString> lenientText(const Json &object, const char *key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? std::optional(QString::fromStdString(it->get<std::string>()))
                                                  : std::nullopt;
}

// The key has to be there and hold an array of strings. An empty array gives an empty list, but a
// single item of another type fails the whole record.
QStringList texts(const Json &object, const char *key)
{
    const Json list = json::required<Json>(object, key);
    if (!list.is_array())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QString::fromLatin1(key),
                            QStringLiteral("Expected to decode Array."));
    QStringList out;
    for (const Json &item : list) {
        if (!item.is_string())
            throw DecodingError(DecodingError::Kind::TypeMismatch, QString::fromLatin1(key),
                                QStringLiteral("Expected to decode String."));
        out.append(QString::fromStdString(item.get<std::string>()));
    }
    return out;
}

} // namespace

QList<HuggingFaceSearchResult> HuggingFaceSearchResult::parseList(const QByteArray &text)
{
    const Json list = json::parse(text);
    if (!list.is_array())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QString(), QStringLiteral("Expected to decode Array."));
    QList<HuggingFaceSearchResult> hits;
    for (const Json &e : list) {
        if (!e.is_object())
            throw DecodingError(DecodingError::Kind::TypeMismatch, QString(), QStringLiteral("Expected to decode Dictionary."));
        HuggingFaceSearchResult hit;
        const auto id = lenientText(e, "modelId");
        // The fallback also applies when "modelId" is present but not text. A hit with neither key
        // usable fails the list.
        hit.modelId = id ? *id : json::required<QString>(e, "id");
        hit.author = lenientText(e, "author");
        hit.lastModified = lenientText(e, "lastModified");
        hit.tags = texts(e, "tags");
        hit.downloads = json::required<qint64>(e, "downloads");
        hit.likes = json::required<qint64>(e, "likes");
        hit.description = lenientText(e, "description");
        // Reached only when every field of the hit was read, so no half-filled hit enters the
        // list.
        hits.append(std::move(hit));
    }
    return hits;
}

HuggingFaceModel HuggingFaceModel::parse(const QByteArray &text)
{
    const Json e = json::parse(text);
    HuggingFaceModel m;
    // There is no fallback to "id" here, as there is for search hits.
    m.modelId = json::required<QString>(e, "modelId");
    m.author = json::optional<QString>(e, "author");
    m.lastModified = json::optional<QString>(e, "lastModified");
    m.tags = texts(e, "tags");
    m.downloads = json::required<qint64>(e, "downloads");
    m.likes = json::required<qint64>(e, "likes");
    m.description = json::optional<QString>(e, "description");
    return m;
}

} // namespace velmora
