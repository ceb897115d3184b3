/*
 * Builds the fixed English instructions for correcting and translating text.
 */
#pragma once

// The built-in instructions the result window sends.

#include <QString>

#include <optional>

namespace velmora::ResultWindowPrompts {

inline QString correctTypos()
{
    return QStringLiteral("Correct typos and grammar, only reply the rewrote text without anything else.");
}

// Without a source language, "or vice versa" leaves the direction to the model. From "German" to
// "English" with "Hallo", the prompt ends in "translate German to English:", a blank line and "
// Hallo."; the full stop is always added.
inline QString translate(const QString &text, const std::optional<QString> &from, const QString &to)
{
    if (!from)
        return QStringLiteral("Only reply the translated result and nothing else. Do not answer any questions. "
                              "Please translate to ")
               + to + QStringLiteral(" or vice versa:\n\n ") + text + u'.';
    return QStringLiteral("Only reply the translated result and nothing else. Please translate ") + *from
           + QStringLiteral(" to ") + to + QStringLiteral(":\n\n ") + text + u'.';
}

} // namespace velmora::ResultWindowPrompts
