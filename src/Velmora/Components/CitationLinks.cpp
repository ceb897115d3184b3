/*
 * Holds the stateless text and address rules for citations, built on one regular expression and
 * QUrl's strict parser.
 */
#include "Velmora/Components/CitationLinks.h"

#include <QRegularExpression>

namespace velmora {

std::optional<QList<int>> CitationLinks::citedQuoteNumbers(const QString &text)
{
    // The lookarounds keep the tags out of the match, so the capture is digits alone; a marker
    // holding "1,2" does not match at all.
    static const QRegularExpression marker(QStringLiteral("(?<=<sup>)\\d+(?=</sup>)"));
    QList<int> numbers;
    auto matches = marker.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        bool ok = false;
        const int number = match.capturedView(0).toInt(&ok, 10);
        if (ok)
            numbers.append(number);
    }
    if (numbers.isEmpty())
        return std::nullopt;
    return numbers;
}

QUrl CitationLinks::openableUrl(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    // A bare name such as page.html parses as a relative path without a host and is refused here.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return url;
}

QString CitationLinks::titleLine(qint64 number, const QString &title)
{
    const QString shown = title.startsWith(QLatin1Char(':')) ? title.mid(1) : title;
    return QString::number(number) + QStringLiteral(". ") + shown;
}

} // namespace velmora
