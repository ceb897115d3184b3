/*
 * Reads a formula's size from the first svg start tag by matching text, without an XML parser. The
 * constructor cuts the tag into name="value" pairs and converts the four it needs. It throws when
 * the tag is not found or one of the four is absent or malformed, and assigns the fields only
 * after that check.
 */
#include "Velmora/MessageRendering/SVGGeometry.h"

#include <QLocale>
#include <QRegularExpression>

#include <optional>

namespace velmora {

namespace {

// The standard text form of a number and nothing else: no spaces around it.
std::optional<double> number(QStringView text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    bool ok = false;
    // The C locale keeps "." as the decimal point whatever the user's locale is.
    const double value = QLocale::c().toDouble(text, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// characters is a set, not a suffix: each end loses characters for as long as they belong to it,
// so "2.5ex" with "ex" gives "2.5".
QStringView trimmed(QStringView text, QStringView characters)
{
    while (!text.isEmpty() && characters.contains(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && characters.contains(text.back()))
        text.chop(1);
    return text;
}

} // namespace

SVGGeometry::ParsingError::ParsingError(Kind kind)
    : Error(kind == Kind::missingSVGElement ? QStringLiteral("The SVG has no start tag")
                                            : QStringLiteral("The SVG start tag has no usable size")),
      m_kind(kind)
{
}

SVGGeometry::SVGGeometry(const QString &svg)
{
    // The match ends at the first ">", and "." stops at any kind of line break, so the start tag
    // has to stand on one line.
    static const QRegularExpression startTag(QStringLiteral("(*ANY)<svg.*?>"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression attribute(QStringLiteral(R"(\w*:*\w+=".*?")"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch tag = startTag.match(svg);
    if (!tag.hasMatch())
        throw ParsingError(ParsingError::Kind::missingSVGElement);
    const QString inside = tag.captured(0).mid(1).chopped(1);

    std::optional<double> alignment, w, h;
    std::optional<QRectF> box;
    bool any = false;
    QRegularExpressionMatchIterator it = attribute.globalMatch(inside);
    while (it.hasNext()) {
        any = true;
        const QString match = it.next().captured(0);
        // A value that itself holds "=" gives more than two parts, and the attribute is skipped.
        const QList<QStringView> parts = QStringView(match).split(u'=');
        if (parts.size() != 2)
            continue;
        const QStringView name = parts[0];
        const QStringView value = parts[1];
        if (name == u"style") {
            // "vertical-align: -0.5ex;" in its quotes becomes two fields, and the second is
            // trimmed to "-0.5". A second declaration adds another ":" and so leaves no alignment,
            // which ends in missingGeometry.
            const QList<QStringView> declaration = trimmed(value, u"\";").split(u':');
            alignment = declaration.size() == 2 ? number(trimmed(trimmed(declaration[1], u" \t"), u"ex"))
                                                : std::nullopt;
        } else if (name == u"width" || name == u"height") {
            (name == u"width" ? w : h) = number(trimmed(trimmed(value, u"\""), u"ex"));
        } else if (name == u"viewBox") {
            const QStringView inner = trimmed(value, u"\"");
            QList<QStringView> fields;
            qsizetype from = 0;
            // The pass at i == size closes the last field. Every single space or tab separates, so
            // "0 -750 500 1000" gives four fields, while a doubled space adds an empty one and
            // leaves no box.
            for (qsizetype i = 0; i <= inner.size(); ++i) {
                if (i == inner.size() || inner[i] == u' ' || inner[i] == u'\t') {
                    fields.append(inner.mid(from, i - from));
                    from = i + 1;
                }
            }
            box.reset();
            if (fields.size() == 4) {
                const auto x = number(fields[0]), y = number(fields[1]), bw = number(fields[2]), bh = number(fields[3]);
                if (x && y && bw && bh)
                    box = QRectF(*x, *y, *bw, *bh);
            }
        }
    }
    if (!any || !alignment || !w || !h || !box)
        throw ParsingError(ParsingError::Kind::missingGeometry);
    verticalAlignment = *alignment;
    width = *w;
    height = *h;
    frame = *box;
}

} // namespace velmora
