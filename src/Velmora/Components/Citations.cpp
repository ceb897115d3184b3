/*
 * Adapts the rules of CitationLinks to QML values, and adds the choice of quotes and the opening
 * of an address.
 */
#include "Velmora/Components/Citations.h"

#include "Velmora/Components/CitationLinks.h"

#include <QDesktopServices>
#include <QSet>

namespace velmora {

QVariant Citations::citedQuoteNumbers(const QString &text) const
{
    const auto numbers = CitationLinks::citedQuoteNumbers(text);
    // Absence becomes a null value and not an empty list, so QML can test for it directly.
    if (!numbers)
        return QVariant::fromValue(nullptr);
    QVariantList list;
    for (int n : *numbers)
        list.append(n);
    return list;
}

QVariantList Citations::citedQuotes(const QVariantList &quotes, const QString &text) const
{
    const auto numbers = CitationLinks::citedQuoteNumbers(text);
    if (!numbers)
        return quotes;
    const QSet<int> cited(numbers->begin(), numbers->end());
    QSet<qint64> taken;
    QVariantList kept;
    for (const QVariant &quote : quotes) {
        const qint64 num = quote.toMap().value(QStringLiteral("num")).toLongLong();
        // Walking the stored quotes sets the order, and the first of a repeated number wins:
        // quotes 1, 2, 2, 3 with a text citing 2, 1, 2 give 1, 2.
        if (cited.contains(int(num)) && !taken.contains(num)) {
            taken.insert(num);
            kept.append(quote);
        }
    }
    return kept;
}

QString Citations::titleLine(qint64 number, const QString &title) const
{
    return CitationLinks::titleLine(number, title);
}

bool Citations::open(const QString &address) const
{
    const QUrl url = CitationLinks::openableUrl(address);
    if (url.isEmpty())
        return false;
    // The result is false too when the desktop could not open the address.
    return QDesktopServices::openUrl(url);
}

} // namespace velmora
