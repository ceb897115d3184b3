/*
 * Turns an image id into a tinted symbol: parse() splits the id, requestImage() settles the size
 * and has IconCatalogue draw, and fallback() steps in when the catalogue returns a null image. The
 * class keeps no state between requests.
 */
#include "Velmora/Theme/SymbolImageProvider.h"

#include "Velmora/AppShell/IconCatalogue.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrlQuery>

namespace velmora {

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

SymbolImageProvider::Request SymbolImageProvider::parse(const QString &id)
{
    Request request;
    // Without a '?' the mark is -1, and left(-1) returns the whole id as the name.
    const qsizetype mark = id.indexOf(QLatin1Char('?'));
    request.name = QUrl::fromPercentEncoding(id.left(mark).toUtf8());
    request.color = Qt::black;
    if (mark < 0)
        return request;
    const QUrlQuery query(id.mid(mark + 1));
    // "ff0000" and "%23ff0000" both end up as "#ff0000". Eight digits put the alpha first:
    // "80ff0000" is red at alpha 128. A missing colour leaves a bare "#", which is invalid, so
    // black stays.
    QString hex = query.queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded);
    if (!hex.startsWith(QLatin1Char('#')))
        hex.prepend(QLatin1Char('#'));
    const QColor color = QColor::fromString(hex);
    if (color.isValid())
        request.color = color;
    return request;
}

QImage SymbolImageProvider::fallback(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(size.width(), size.height());
    const qreal pen = qMax<qreal>(1.0, side / 14.0);
    // The box is a centred square, inset by the pen's width so that the stroke is not cut off. For
    // 42 by 28, side is 28 and pen 2, so the box starts at (9, 2) and measures 24 by 24.
    const QRectF box = QRectF((size.width() - side) / 2, (size.height() - side) / 2, side, side)
                           .adjusted(pen, pen, -pen, -pen);
    QPen outline(color, pen, Qt::DashLine);
    outline.setDashPattern({2.0, 1.5});
    p.setPen(outline);
    p.drawRoundedRect(box, side / 6, side / 6);
    QFont font;
    font.setBold(true);
    font.setPixelSize(qMax(6, qRound(side * 0.6)));
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
    return image;
}

QImage SymbolImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const Request request = parse(id);
    // A side that is not positive counts as not given: (24, 0) becomes 24 by 24, and (-1, -1) the
    // default size.
    QSize target = requestedSize;
    if (target.width() <= 0 && target.height() <= 0)
        target = QSize(kDefaultSize, kDefaultSize);
    else if (target.width() <= 0)
        target.setWidth(target.height());
    else if (target.height() <= 0)
        target.setHeight(target.width());

    // The catalogue draws opaque strokes; a translucent tint fades the whole symbol.
    QColor opaque = request.color;
    opaque.setAlpha(255);
    QImage image = IconCatalogue::image(request.name, target, opaque);
    if (image.isNull())
        image = fallback(target, opaque);
    // Fading the finished image once keeps the alpha from adding up where strokes overlap.
    if (request.color.alpha() < 255) {
        QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(request.color.alphaF());
        p.drawImage(0, 0, image);
        p.end();
        image = faded;
    }
    if (size)
        *size = image.size();
    return image;
}

} // namespace velmora
