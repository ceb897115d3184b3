/*
 * Reads the SVG once as a token stream and splits it: ordinary elements go into an outer document,
 * while nested svg elements are set aside with the transforms in force around them. The outer
 * document is rendered first, then each nested one is wrapped as a document of its own and passed
 * back through the same function, so nesting inside nesting is handled by recursion. The nested
 * pieces rely on the same mapping from root view box to target that the renderer used, and on a
 * copy of the definitions.
 */
#include "Velmora/MessageRendering/FormulaSvgPainter.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTransform>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace velmora {

namespace {

// An SVG transform list ("translate(1,2) scale(3)") as the matrix that maps
// the element's user units into its parent's (QTransform's row-vector form).
QTransform parseTransform(QStringView text)
{
    static const QRegularExpression function(QStringLiteral(R"((\w+)\s*\(([^)]*)\))"));
    static const QRegularExpression separator(QStringLiteral(R"([\s,]+)"));
    // For "translate(1,2) scale(3)" the loop ends with scale * translate, so the point (1,1)
    // becomes (3,3) and then (4,5).
    QTransform out;
    QRegularExpressionMatchIterator it = function.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        QList<double> v;
        for (const QString &part : m.captured(2).split(separator, Qt::SkipEmptyParts))
            v.append(part.toDouble());
        QTransform f;
        // Left-out arguments get their SVG defaults: translate(5) keeps y at 0, and scale(3)
        // scales both axes by 3. An unknown function leaves f as the identity.
        if (name == u"translate" && !v.isEmpty())
            f.translate(v[0], v.value(1, 0));
        else if (name == u"scale" && !v.isEmpty())
            f.scale(v[0], v.value(1, v[0]));
        else if (name == u"rotate" && !v.isEmpty())
            f.rotate(v[0]);
        else if (name == u"matrix" && v.size() == 6)
            f = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
        // Later functions act first on the element's points.
        out = f * out;
    }
    return out;
}

std::optional<QRectF> parseViewBox(QStringView text)
{
    static const QRegularExpression separator(QStringLiteral(R"([\s,]+)"));
    const QStringList parts = text.toString().split(separator, Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    bool ok[4];
    const QRectF box(parts[0].toDouble(&ok[0]), parts[1].toDouble(&ok[1]), parts[2].toDouble(&ok[2]),
                     parts[3].toDouble(&ok[3]));
    // Callers divide by the width and height, so a box without a positive size counts as none.
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || box.width() <= 0 || box.height() <= 0)
        return std::nullopt;
    return box;
}

struct Nested {
    QTransform transform;  // its ancestors' transforms, root view box excluded
    QRectF viewport;       // x, y, width, height in its parent's units
    QRectF viewBox;
    QString content;       // its children, as XML
};

void copyElement(QXmlStreamReader &reader, QXmlStreamWriter &writer)
{
    // Namespace processing is off in the reader, so a name such as xlink:href is copied with its
    // prefix as plain text.
    writer.writeStartElement(reader.qualifiedName().toString());
    for (const QXmlStreamAttribute &a : reader.attributes())
        writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
}

// Copies the children of the current element (up to its end) into each writer.
void copyChildren(QXmlStreamReader &reader, std::initializer_list<QXmlStreamWriter *> writers)
{
    // Starts at 1 for the element the reader has already entered. That element's end tag is
    // consumed but not written, which leaves closing it to the caller.
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            for (QXmlStreamWriter *w : writers)
                copyElement(reader, *w);
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            if (--depth > 0) {
                for (QXmlStreamWriter *w : writers)
                    w->writeEndElement();
            }
            break;
        case QXmlStreamReader::Characters:
            for (QXmlStreamWriter *w : writers)
                w->writeCharacters(reader.text().toString());
            break;
        default: break;
        }
    }
}

bool paint(const QString &svg, QPainter &painter, const QRectF &target, int level)
{
    QXmlStreamReader reader(svg);
    reader.setNamespaceProcessing(false);
    QString outer;
    QXmlStreamWriter writer(&outer);
    QString defs;
    QList<Nested> nested;
    QList<QTransform> stack; // per open element below the root
    std::optional<QRectF> rootBox;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = reader.qualifiedName();
            const QXmlStreamAttributes attributes = reader.attributes();
            if (depth == 0) {
                rootBox = parseViewBox(attributes.value(QLatin1String("viewBox")));
                copyElement(reader, writer);
                ++depth;
                // The identity stands for the root, whose view box mapping joins in only when the
                // nested pieces are drawn. It also gives the root's children a parent entry to
                // read.
                stack.append(QTransform());
                continue;
            }
            const QTransform parent = stack.last();
            // Levels 0 to 3 take nested elements out; at level 4 they are copied like any other
            // element, which bounds the recursion.
            if (name == u"svg" && level < 4) {
                Nested n;
                n.transform = parent;
                n.viewport = QRectF(attributes.value(QLatin1String("x")).toDouble(), attributes.value(QLatin1String("y")).toDouble(),
                                    attributes.value(QLatin1String("width")).toDouble(), attributes.value(QLatin1String("height")).toDouble());
                // Without a usable view box the content keeps its parent's scale: a 40 by 10
                // viewport gets the box 0 0 40 10.
                n.viewBox = parseViewBox(attributes.value(QLatin1String("viewBox")))
                                .value_or(QRectF(QPointF(0, 0), n.viewport.size()));
                QXmlStreamWriter inner(&n.content);
                copyChildren(reader, {&inner});
                nested.append(std::move(n));
                // copyChildren has already read the end tag, so neither depth nor stack may change
                // for this element.
                continue;
            }
            // Only the first defs directly under the root is kept. Nested documents get it as
            // their first child, so this branch finds it again there and hands it on to deeper
            // levels.
            if (name == u"defs" && depth == 1 && defs.isEmpty()) {
                // Kept apart as well, for the nested documents.
                QXmlStreamWriter definitions(&defs);
                copyElement(reader, definitions);
                copyElement(reader, writer);
                copyChildren(reader, {&definitions, &writer});
                definitions.writeEndElement();
                writer.writeEndElement();
                continue;
            }
            copyElement(reader, writer);
            ++depth;
            // The element's own transform comes first and its ancestors' after it, since points
            // are multiplied from the left.
            stack.append(parseTransform(attributes.value(QLatin1String("transform"))) * parent);
        } else if (token == QXmlStreamReader::EndElement) {
            writer.writeEndElement();
            --depth;
            stack.removeLast();
        } else if (token == QXmlStreamReader::Characters) {
            writer.writeCharacters(reader.text().toString());
        }
    }
    // Checked before anything is drawn, so malformed XML or a missing root view box leaves the
    // painter untouched.
    if (reader.hasError() || !rootBox)
        return false;

    QSvgRenderer renderer(outer.toUtf8());
    if (!renderer.isValid())
        return false;
    // Both axes must scale independently here, because the matrix built below for the nested
    // pieces does the same; otherwise they would drift from the rest of the formula.
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    renderer.render(&painter, target);

    // The root view box mapped onto target, as the renderer did.
    QTransform root;
    // The last call acts first on a point. With the view box 0 -800 1000 1000 and a 100 by 50
    // target at the origin, (500,-300) moves to (500,500) and scales to (50,25).
    root.translate(target.x(), target.y());
    root.scale(target.width() / rootBox->width(), target.height() / rootBox->height());
    root.translate(-rootBox->x(), -rootBox->y());
    for (const Nested &n : std::as_const(nested)) {
        // A missing width or height was read as 0, so such an element is skipped.
        if (n.viewport.isEmpty())
            continue;
        const QString document =
            QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "viewBox=\"%1 %2 %3 %4\">")
                .arg(n.viewBox.x())
                .arg(n.viewBox.y())
                .arg(n.viewBox.width())
                .arg(n.viewBox.height())
            + defs + n.content + QStringLiteral("</svg>");
        painter.save();
        // Read from left to right: viewport units through the ancestors, then the root mapping,
        // then whatever transform the painter already had.
        painter.setWorldTransform(n.transform * root * painter.worldTransform());
        // Set after the transform because the viewport is in those units. Intersecting keeps the
        // clips of the enclosing levels in force.
        painter.setClipRect(n.viewport, Qt::IntersectClip);
        paint(document, painter, n.viewport, level + 1);
        painter.restore();
    }
    return true;
}

} // namespace

bool paintFormulaSvg(const QString &svg, QPainter &painter, const QRectF &target)
{
    return paint(svg, painter, target, 0);
}

} // namespace velmora
