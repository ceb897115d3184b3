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

SizeCache &attributedStringSizeCache()
{
    static const std::unique_ptr<SizeCache> cache =
        makeStandardCache<QSizeF, SizeCacheCodec>(QStringLiteral("NSAttributedStringCGSize"));
    return *cache;
}

} // namespace velmora
