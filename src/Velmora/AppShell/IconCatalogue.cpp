#include "Velmora/AppShell/IconCatalogue.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

#include <mutex>
#include <string_view>

namespace velmora {

namespace {

const QString kResourceRoot = QStringLiteral(":/velmora/icons/");

// symbol name -> resource path of its SVG
const QHash<QString, QString> &table()
{
    // Read once and kept for the process. If the file can't be opened the map stays empty for
    // good, and the table's symbols are unknown.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        QFile file(kResourceRoot + QStringLiteral("symbols.tsv"));
        if (!file.open(QIODevice::ReadOnly))
            return m;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QList<QByteArray> cols = line.split('\t');
            // The columns are symbol name, icon name and weight. A row of gear, gear-six and fill
            // leads to fill/gear-six-fill.svg; a weight other than fill leads to the regular
            // folder. Rows of another width are skipped.
            if (cols.size() != 3)
                continue;
            // The weight ends the line, so trimming removes a carriage return that would make the
            // comparison with fill fail.
            const QString weight = QString::fromUtf8(cols[2]).trimmed();
            const QString icon = QString::fromUtf8(cols[1]);
            const QString file = weight == QLatin1String("fill") ? QStringLiteral("fill/%1-fill.svg").arg(icon)
                                                                 : QStringLiteral("regular/%1.svg").arg(icon);
            // When a symbol name occurs twice, the later row wins.
            m.insert(QString::fromUtf8(cols[0]), kResourceRoot + file);
        }
        return m;
    }();
    return map;
}

struct Badge {
    QString text;
    bool square = false;
    bool filled = false;
};

// "ab.circle", "7.square.fill": one or two lower-case letters or digits, the
// shape, and whether it is filled (a final line feed allowed, as a pattern's
// end allows it). Read with a plain scan: icons are drawn for the first frame.
std::optional<Badge> badgeFor(QStringView name)
{
    if (name.endsWith(u'\n'))
        name.chop(1);
    const auto isBadgeChar = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); };
    qsizetype letters = 0;
    while (letters < name.size() && letters < 3 && isBadgeChar(name[letters]))
        ++letters;
    if (letters < 1 || letters > 2 || letters >= name.size() || name[letters] != u'.')
        return std::nullopt;
    QStringView rest = name.mid(letters + 1);
    const bool filled = rest.endsWith(u".fill");
    if (filled)
        rest.chop(5);
    if (rest != u"circle" && rest != u"square")
        return std::nullopt;
    return Badge{name.left(letters).toString().toUpper(), rest == u"square", filled};
}

QByteArray badgeSvg(const Badge &b, const QColor &color)
{
    // HexRgb drops the alpha channel, so a translucent colour is drawn opaque.
    const QString c = color.name(QColor::HexRgb);
    const QString shape = b.square
        ? QStringLiteral("<rect x='28' y='28' width='200' height='200' rx='40' %1/>")
        : QStringLiteral("<circle cx='128' cy='128' r='100' %1/>");
    const QString shapeStyle = b.filled ? QStringLiteral("fill='%1'").arg(c)
                                        : QStringLiteral("fill='none' stroke='%1' stroke-width='16'").arg(c);
    // On a filled shape the label is white, since in the shape's own colour it would vanish.
    const QString textColor = b.filled ? QStringLiteral("#ffffff") : c;
    // Two characters get a smaller font, to fit the same 200-unit shape.
    const int fontSize = b.text.size() == 1 ? 120 : 96;
    // SVG places text by its baseline, so y lies below the centre by 36% of the font size, rounded
    // down: 128 + 43 = 171 for one character, 128 + 34 = 162 for two.
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 256 256'>%1"
                          "<text x='128' y='%2' text-anchor='middle' font-family='sans-serif' font-weight='bold' "
                          "font-size='%3' fill='%4'>%5</text></svg>")
        .arg(shape.arg(shapeStyle))
        .arg(128 + fontSize * 36 / 100)
        .arg(fontSize)
        .arg(textColor, b.text)
        .toUtf8();
}

// One path of absolute moves, lines and cubic curves in a square view box,
// filled in the colour asked for (the file's "currentColor") or in one the
// file names.
struct Curves {
    QPainterPath path;
    qreal side = 256;
    std::optional<QColor> fill;
};

// The icon set's files, and the model icons drawn as one path in one colour,
// are such a path (the build writes their arcs as curves, the view box's side
// and the fill in a plain form): it is read here, and anything else is
// std::nullopt.
std::optional<Curves> curvesOf(const QByteArray &svg)
{
    static constexpr QByteArrayView head(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )");
    static constexpr QByteArrayView fillHead(R"(" fill=")");
    static constexpr QByteArrayView evenOdd(R"(" fill-rule="evenodd)");
    static constexpr QByteArrayView pathHead(R"("><path d=")");
    static constexpr QByteArrayView tail(R"("/></svg>)");
    if (!svg.startsWith(head))
        return std::nullopt;
    Curves curves;
    qsizetype at = head.size();
    const qsizetype space = svg.indexOf(' ', at);
    const qsizetype boxEnd = svg.indexOf('"', at);
    if (space < 0 || boxEnd < space)
        return std::nullopt;
    const QByteArrayView side = QByteArrayView(svg).sliced(at, space - at);
    if (side != QByteArrayView(svg).sliced(space + 1, boxEnd - space - 1))
        return std::nullopt;
    bool ok = false;
    curves.side = side.toInt(&ok);
    if (!ok || curves.side <= 0 || !QByteArrayView(svg).sliced(boxEnd).startsWith(fillHead))
        return std::nullopt;
    at = boxEnd + fillHead.size();
    const qsizetype fillEnd = svg.indexOf('"', at);
    if (fillEnd < 0)
        return std::nullopt;
    const QByteArrayView fill = QByteArrayView(svg).sliced(at, fillEnd - at);
    if (fill != "currentColor") {
        const QColor named = QColor::fromString(QLatin1StringView(fill));
        if (!fill.startsWith('#') || !named.isValid())
            return std::nullopt;
        curves.fill = named;
    }
    at = fillEnd;
    curves.path.setFillRule(Qt::WindingFill);
    if (QByteArrayView(svg).sliced(at).startsWith(evenOdd)) {
        curves.path.setFillRule(Qt::OddEvenFill);
        at += evenOdd.size();
    }
    if (!QByteArrayView(svg).sliced(at).startsWith(pathHead))
        return std::nullopt;
    at += pathHead.size();
    const qsizetype end = svg.indexOf('"', at);
    if (end < 0 || QByteArrayView(svg).sliced(end).trimmed() != tail)
        return std::nullopt;
    const QByteArrayView data = QByteArrayView(svg).sliced(at, end - at);
    at = 0;
    const auto number = [&data, &at](qreal &value) {
        while (at < data.size() && (data[at] == ' ' || data[at] == ','))
            ++at;
        const qsizetype from = at;
        while (at < data.size() && data[at] != ' ' && data[at] != ',' && data[at] != 'M' && data[at] != 'L'
               && data[at] != 'C')
            ++at;
        bool ok = false;
        value = data.sliced(from, at - from).toDouble(&ok); // the C locale's, whatever the user's
        return ok;
    };
    QPainterPath &path = curves.path;
    qreal v[6] = {};
    while (at < data.size()) {
        const char command = data[at++];
        const int count = command == 'C' ? 6 : (command == 'M' || command == 'L') ? 2 : 0;
        for (int i = 0; i < count; ++i)
            if (!number(v[i]))
                return std::nullopt;
        if (command == 'M')
            path.moveTo(v[0], v[1]);
        else if (command == 'L')
            path.lineTo(v[0], v[1]);
        else if (command == 'C')
            path.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        else
            return std::nullopt;
    }
    return curves;
}

// Draws such a path as the SVG renderer draws the file into target, without
// the renderer: at launch its XML and style sheet code (and the pages of Qt
// Gui's style sheet parser) then stay unread.
void drawCurves(QPainter &painter, const Curves &curves, const QColor &color, const QRectF &target)
{
    painter.save();
    painter.translate(target.x(), target.y());
    painter.scale(target.width() / curves.side, target.height() / curves.side);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(curves.fill.value_or(color).rgb())); // opaque, as the file's colour name is
    painter.drawPath(curves.path);
    painter.restore();
}

// The symbol's file as it is stored, empty when the symbol has none.
QByteArray fileOf(const QString &symbolName)
{
    QString path = table().value(symbolName);
    // The model families' icons (subsystem Components' resources); the
    // monochrome ones are drawn in currentColor like the symbols.
    if (path.isEmpty() && symbolName.startsWith(QLatin1String("model-icons/")) && !symbolName.contains(QLatin1String("..")))
        path = QStringLiteral(":/velmora/") + symbolName + QStringLiteral(".svg");
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The symbols the first main window draws as it is made and laid out (its
// input bar, title bar and sidebar).
constexpr std::u16string_view kFirstWindowSymbols[] = {
    u"arrow.up.circle.fill", u"eraser", u"hammer", u"photo.badge.plus", u"arrow.down.circle.fill",
    u"ellipsis", u"mic", u"square.and.pencil", u"gearshape", u"bubble.left.and.bubble.right",
    u"translate", u"photo", u"pencil.and.outline", u"triangle.fill", u"xmark"};

// Their curves read ahead, each taken once by the first drawing of its symbol.
struct ReadAhead {
    std::mutex mutex;
    QHash<QString, Curves> curves;
};
ReadAhead &readAhead()
{
    static ReadAhead *const state = new ReadAhead; // drawn from any thread until the process ends
    return *state;
}

std::optional<Curves> takeReadAhead(const QString &symbolName)
{
    ReadAhead &state = readAhead();
    const std::lock_guard lock(state.mutex);
    const auto found = state.curves.find(symbolName);
    if (found == state.curves.end())
        return std::nullopt;
    Curves curves = std::move(*found);
    state.curves.erase(found);
    return curves;
}

// What draws the symbol, its file read once: the curves where the file is
// one path of them, else the SVG in color (a badge, a file of another shape);
// both empty where there is no such symbol.
struct Drawing {
    QByteArray svg;
    std::optional<Curves> curves;
};
Drawing drawingOf(const QString &symbolName, const QColor &color)
{
    if (auto badge = badgeFor(symbolName))
        return {badgeSvg(*badge, color), std::nullopt};
    if (std::optional<Curves> curves = takeReadAhead(symbolName))
        return {QByteArray(), std::move(curves)};
    QByteArray bytes = fileOf(symbolName);
    if (std::optional<Curves> curves = curvesOf(bytes))
        return {QByteArray(), std::move(curves)};
    bytes.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    return {std::move(bytes), std::nullopt};
}

// Renders the symbol at whatever size the icon is asked for.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QByteArray svg, std::optional<Curves> curves, QColor color)
        : m_svg(std::move(svg)), m_curves(std::move(curves)), m_color(color)
    {
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        if (m_curves) {
            drawCurves(*painter, *m_curves, m_color, rect);
            return;
        }
        QSvgRenderer renderer(m_svg);
        renderer.render(painter, rect);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine *clone() const override { return new SymbolIconEngine(m_svg, m_curves, m_color); }

private:
    QByteArray m_svg;
    std::optional<Curves> m_curves;
    QColor m_color;
};

} // namespace

bool IconCatalogue::contains(const QString &symbolName)
{
    return table().contains(symbolName) || badgeFor(symbolName).has_value();
}

QByteArray IconCatalogue::svg(const QString &symbolName, const QColor &color)
{
    if (auto badge = badgeFor(symbolName))
        return badgeSvg(*badge, color);
    QByteArray bytes = fileOf(symbolName);
    bytes.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    return bytes;
}

QImage IconCatalogue::image(const QString &symbolName, const QSize &size, const QColor &color)
{
    if (size.isEmpty())
        return {};
    const auto [data, curves] = drawingOf(symbolName, color);
    if (!curves && data.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        if (curves) {
            drawCurves(painter, *curves, color, QRectF(QPointF(0, 0), QSizeF(size)));
        } else {
            QSvgRenderer renderer(data);
            renderer.render(&painter);
        }
    }
    // An image keeps the paint engine that drew it, with that engine's path
    // buffers, for as long as it lives; the image caches hold these for good.
    // The copy has the pixels alone.
    return image.copy();
}

QIcon IconCatalogue::icon(const QString &symbolName, const QColor &color)
{
    auto [data, curves] = drawingOf(symbolName, color);
    if (!curves && data.isEmpty())
        return {};
    return QIcon(new SymbolIconEngine(std::move(data), std::move(curves), color));
}

void IconCatalogue::prepare()
{
    image(QStringLiteral("square.and.pencil"), QSize(16, 16));
}

void IconCatalogue::readFirstWindowSymbols(const std::function<bool()> &goOn)
{
    for (std::u16string_view name : kFirstWindowSymbols) {
        if (!goOn())
            return;
        const QString symbolName = QString::fromUtf16(name.data(), qsizetype(name.size()));
        if (std::optional<Curves> curves = curvesOf(fileOf(symbolName))) {
            ReadAhead &state = readAhead();
            const std::lock_guard lock(state.mutex);
            state.curves.insert(symbolName, std::move(*curves));
        }
    }
}

QStringList IconCatalogue::tableSymbolNames()
{
    QStringList names = table().keys();
    // The hash returns its keys in no fixed order; sorting makes the list stable.
    names.sort();
    return names;
}

std::optional<QIcon> IconCatalogue::systemSymbolPreferFilled(const QString &symbolName, const QColor &color)
{
    // For a.circle this is a.circle.fill, which the badge pattern accepts, so the letter forms
    // come out filled. Other names depend on the table having a row for the filled variant.
    const QString filled = symbolName + QStringLiteral(".fill");
    if (contains(filled))
        return icon(filled, color);
    if (contains(symbolName))
        return icon(symbolName, color);
    return std::nullopt;
}

} // namespace velmora
