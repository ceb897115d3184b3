#pragma once

#include <QString>

namespace velmora {

class ObjectCacheHelper {
public:
    // The SHA-256 digest of the text's UTF-8 bytes as 64 lower-case hex digits.
    static QString sha256Hex(const QString &text);
    // A number in a key text: the shortest decimal that reads back as the same
    // double, a whole number with ".0" (14 gives "14.0").
    static QString numberText(double value);
};

} // namespace velmora
