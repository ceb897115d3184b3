/*
 * Gives hashes and number texts that are the same on every run, for use in cache keys and file
 * names.
 */
#include "Velmora/Caches/ObjectCacheHelper.h"

#include <QCryptographicHash>

#include <charconv>
#include <cmath>

namespace velmora {

QString ObjectCacheHelper::sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString ObjectCacheHelper::numberText(double value)
{
    char buffer[64];
    // Plain digits in the range where Swift prints them so, exponent form outside it.
    const double magnitude = std::fabs(value);
    const bool plain = value == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    const auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // The letters n and i catch nan and inf, which must not gain a ".0"; 14 becomes 14.0, while
    // 1e16, printed as 1e+16, stays as it is.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace velmora
