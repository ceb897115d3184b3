#pragma once

// Small literals shared by the client-core tests.

#include <QByteArray>
#include <QString>

namespace velmora::test {

inline QString s(const char *text) { return QString::fromUtf8(text); }

// The first bytes of a JPEG file, enough for type sniffing.
inline const QByteArray jpegBytes("\xff\xd8\xff\xe0....", 8);

} // namespace velmora::test
