#pragma once

#include <QString>

namespace velmora {

// The MD5 digest of the text's UTF-8 bytes (as stored, no normalization), as
// 32 lowercase hexadecimal digits: a fixed-length key for any text.
QString md5Hex(const QString &text);

} // namespace velmora
