#pragma once

// Text from a server on its way to a terminal. A reply or an error body can
// hold escape sequences that retitle the window, clear the screen or write the
// clipboard, and an error page can run to many kilobytes: what is printed
// keeps no control character but line feed and tab, and an error shows only
// its beginning.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace velmora {

// Appends text as UTF-8 without control characters (C0 except line feed and
// tab, DEL, C1); a lone surrogate becomes U+FFFD.
void appendTerminalText(QStringView text, QByteArray &out);

// The same as text.
QString terminalText(QStringView text);

// At most maxCharacters of the cleaned text, "…" marking a cut.
QString terminalExcerpt(QStringView text, qsizetype maxCharacters = 400);

} // namespace velmora
