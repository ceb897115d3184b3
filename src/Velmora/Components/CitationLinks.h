#pragma once

// The sources a reply cites: which numbers its text marks between <sup> and
// </sup>, how a source card names itself, and which addresses a card may open.

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmora {

class CitationLinks {
public:
    // The numbers written as <sup>N</sup> in the text, in order of occurrence
    // with duplicates kept; none when there is no such marker. A number too
    // large for an int is skipped.
    static std::optional<QList<int>> citedQuoteNumbers(const QString &text);

    // The address a source card opens: only a valid http or https URL (the
    // address comes from a model, and other schemes would hand it files,
    // application links or other programs). An empty URL means "do nothing".
    static QUrl openableUrl(const QString &address);

    // The first line of a source card: "N. title", the title losing one leading ':'.
    static QString titleLine(qint64 number, const QString &title);
};

} // namespace velmora
