#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The translation of text from the application's string table, the text
// itself when there is none.
QString localized(const char *text);
QString localized(const QString &text);

// Without leading and trailing white space and line breaks.
inline QString trimmed(const QString &text) { return text.trimmed(); }

// The trimmed text, or nothing when only white space was there.
std::optional<QString> nonEmptyTrimmed(const QString &text);

// Without leading and trailing "/" (server addresses, URL paths).
QString trimmingSlashes(const QString &text);

} // namespace velmora
