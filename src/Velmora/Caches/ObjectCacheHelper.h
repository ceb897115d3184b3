#pragma once

#include <QString>

namespace velmora {

class ObjectCacheHelper {
public:
    // The SHA-256 digest of the text's UTF-8 bytes as 64 lower-case hex digits.
    static QString sha256Hex(const QString &text);
};

} // namespace velmora
