/*
 * Translates and trims text; the QString overload of localized() hands its UTF-8 bytes to the
 * const char one.
 */
#include "Velmora/AppShell/StringHelpers.h"

#include <QCoreApplication>

namespace velmora {

QString localized(const char *text)
{
    return QCoreApplication::translate("Localizable", text);
}

QString localized(const QString &text)
{
    return localized(text.toUtf8().constData());
}

std::optional<QString> nonEmptyTrimmed(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

QString trimmingSlashes(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // For "//" this loop ends with start and end both 2, so the result is empty.
    while (start < end && text.at(start) == u'/')
        ++start;
    while (end > start && text.at(end - 1) == u'/')
        --end;
    return text.mid(start, end - start);
}

} // namespace velmora
