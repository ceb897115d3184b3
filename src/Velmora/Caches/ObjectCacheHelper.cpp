#include "Velmora/Caches/ObjectCacheHelper.h"

#include <QCryptographicHash>

namespace velmora {

QString ObjectCacheHelper::sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace velmora
