/*
 * Converts text sizes and tool lists to JSON and back, and creates the two disk-backed caches that
 * use these codecs. A decoder reports bad bytes by throwing, which the synchronous lookup of the
 * cache treats as a miss.
 */
#include "Velmora/Caches/SharedCaches.h"

#include "Foundation/Json.h"

namespace velmora {

QByteArray SizeCacheCodec::encode(const QSizeF &size)
{
    return json::dump(Json{{"width", size.width()}, {"height", size.height()}});
}

QSizeF SizeCacheCodec::decode(QByteArrayView bytes)
{
    const Json j = json::parse(std::string_view(bytes.data(), size_t(bytes.size())));
    return QSizeF(json::required<double>(j, "width"), json::required<double>(j, "height"));
}

QByteArray ToolDefinitionsCodec::encode(const QList<ToolDefinition> &tools)
{
    Json list = Json::array();
    for (const ToolDefinition &tool : tools)
        list.push_back(tool.toJson());
    return json::dump(list);
}

QList<ToolDefinition> ToolDefinitionsCodec::decode(QByteArrayView bytes)
{
    const Json list = json::parse(std::string_view(bytes.data(), size_t(bytes.size())));
    // Iterating a JSON object would visit its member values, so only an array is let through.
    if (!list.is_array())
        throw DecodingError(DecodingError::Kind::TypeMismatch, {}, QStringLiteral("Expected an array of tools."));
    QList<ToolDefinition> tools;
    for (const Json &item : list)
        tools.append(ToolDefinition::fromJson(item));
    return tools;
}

ToolDefinitionsCache &mcpToolsCache()
{
    // A local static is built once even when several threads call first; it holds a pointer
    // because the cache's mutex makes it immovable.
    static const std::unique_ptr<ToolDefinitionsCache> cache =
        makeStandardCache<QList<ToolDefinition>, ToolDefinitionsCodec>(QStringLiteral("mcpTools"));
    return *cache;
}

SizeCache &attributedStringSizeCache()
{
    static const std::unique_ptr<SizeCache> cache =
        makeStandardCache<QSizeF, SizeCacheCodec>(QStringLiteral("NSAttributedStringCGSize"));
    return *cache;
}

} // namespace velmora
