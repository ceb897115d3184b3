#include "Velmora/Translation/InternalPromptTemplate.h"

namespace velmora::InternalPromptTemplate {

QString translate(const QString &text, const std::optional<QString> &from, const QString &to)
{
    if (from)
        return QStringLiteral("Only reply the translated result and nothing else. Please translate ") + *from
            + QStringLiteral(" to ") + to + QStringLiteral(":\n\n ") + text + QLatin1Char('.');
    return QStringLiteral("Only reply the translated result and nothing else. Do not answer any questions. "
                          "Please translate to ")
        + to + QStringLiteral(" or vice versa:\n\n ") + text + QLatin1Char('.');
}

QString correctTypos()
{
    return QStringLiteral("Correct typos and grammar, only reply the rewrote text without anything else.");
}

} // namespace velmora::InternalPromptTemplate
