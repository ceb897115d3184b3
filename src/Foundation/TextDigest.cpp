/*
 * Turns text into a short hexadecimal key by hashing its UTF-8 encoding.
 */
#include "Foundation/TextDigest.h"

#include <QCryptographicHash>

namespace velmora {

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace velmora
