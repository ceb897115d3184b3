// velmora-icon-curves [--others-as-they-are] SOURCE OUTPUT [SOURCE OUTPUT]...
//
// Writes each icon of the icon set (an <svg> around one <path>) again with its
// path's elliptical arcs as the cubic curves the SVG renderer would make of
// them: the renderer draws OUTPUT exactly as SOURCE, but without the sine,
// cosine and arc tangent it needs for an arc, whose tables in libm (about
// 0.3 MB of it) a launch then never reads. Each output is drawn beside its
// source at a few sizes, and any pixel that differs fails the run.
//
// With --others-as-they-are (the model families' icons) a file whose drawing
// is one path in one colour is written in the same plain form, its view box
// and fill kept, so that the icon catalogue draws it without the renderer;
// any other file is copied as it is, for the renderer to draw.

#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

struct Failure : std::runtime_error {
    explicit Failure(const QString &why) : std::runtime_error(why.toStdString()) {}
};

// Keeps the paths the renderer draws, as it builds them.
class PathRecorder final : public QPaintEngine {
public:
    PathRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++others; }
    void drawPath(const QPainterPath &path) override
    {
        paths.append(path);
        transforms.append(painter()->transform());
        brushes.append(painter()->brush());
        opacities.append(painter()->opacity());
    }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { ++others; }
    void drawTextItem(const QPointF &, const QTextItem &) override { ++others; }
    Type type() const override { return User; }

    QList<QPainterPath> paths;
    QList<QTransform> transforms;
    QList<QBrush> brushes;
    QList<qreal> opacities;
    int others = 0;
};

// A device of the icons' own view box, so that the paths come in its units.
class RecordingDevice final : public QPaintDevice {
public:
    explicit RecordingDevice(int side) : m_side(side) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    PathRecorder &recorder() { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return m_side;
        case PdmWidthMM:
        case PdmHeightMM:
            return m_side * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0;
        }
        return 0;
    }

private:
    int m_side;
    mutable PathRecorder m_engine;
};

// The shortest text that reads back as the same number.
QString number(qreal value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString point(qreal x, qreal y)
{
    return number(x) + QLatin1Char(',') + number(y);
}

// The path's elements as absolute moves, lines and cubic curves.
QString pathData(const QPainterPath &path)
{
    QString data;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            data += QLatin1Char('M') + point(element.x, element.y);
            break;
        case QPainterPath::LineToElement:
            data += QLatin1Char('L') + point(element.x, element.y);
            break;
        case QPainterPath::CurveToElement: {
            if (i + 2 >= path.elementCount())
                throw Failure(QStringLiteral("a curve without its end"));
            const QPainterPath::Element second = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            data += QLatin1Char('C') + point(element.x, element.y) + QLatin1Char(' ') + point(second.x, second.y)
                + QLatin1Char(' ') + point(end.x, end.y);
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            throw Failure(QStringLiteral("a curve's point out of place"));
        }
    }
    return data;
}

QImage drawn(const QByteArray &svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer renderer(svg);
    renderer.render(&painter);
    return image;
}

// The one path the renderer draws of svg, in a view box of side units, with
// the brush it fills it with; throws when it draws anything else.
struct OnePath {
    QPainterPath path;
    QBrush brush;
};
OnePath onePathOf(const QByteArray &svg, int side)
{
    RecordingDevice device(side);
    {
        QPainter painter(&device);
        QSvgRenderer renderer(svg);
        if (!renderer.isValid())
            throw Failure(QStringLiteral("the renderer cannot read it"));
        if (renderer.viewBoxF() != QRectF(0, 0, side, side))
            throw Failure(QStringLiteral("its view box is not the square of %1 units at the origin").arg(side));
        renderer.render(&painter);
    }
    const PathRecorder &recorder = device.recorder();
    if (recorder.paths.size() != 1 || recorder.others != 0 || !recorder.transforms.first().isIdentity()
        || recorder.opacities.first() != 1.0 || recorder.brushes.first().style() != Qt::SolidPattern
        || recorder.brushes.first().color().alpha() != 255)
        throw Failure(QStringLiteral("it draws something other than one path in one colour"));
    return {recorder.paths.first(), recorder.brushes.first()};
}

QByteArray withCurves(const QByteArray &svg)
{
    static const QRegularExpression shape(QStringLiteral(
        R"(^<svg xmlns="http://www\.w3\.org/2000/svg" viewBox="0 0 256 256" fill="currentColor"><path d="[^"]*"/></svg>\s*$)"));
    const QString text = QString::fromUtf8(svg);
    if (!shape.match(text).hasMatch())
        throw Failure(QStringLiteral("not a 256-unit <svg> around one <path>"));
    const OnePath drawn = onePathOf(svg, 256);
    if (drawn.path.fillRule() != Qt::WindingFill)
        throw Failure(QStringLiteral("it draws something other than one path"));
    const qsizetype start = text.indexOf(QLatin1String(" d=\"")) + 4;
    const qsizetype end = text.indexOf(QLatin1Char('"'), start);
    QString result = text;
    result.replace(start, end - start, pathData(drawn.path));
    return result.toUtf8();
}

// Another set's file (any attributes, a title) that draws one path in one
// colour, in the form above: its view box kept, its fill "currentColor" where
// the file's is (no other colour named in it), else the colour it names, and
// its fill rule.
QByteArray inPlainForm(const QByteArray &svg)
{
    static const QRegularExpression viewBox(QStringLiteral(R"(viewBox="0 0 (\d+) \1")"));
    const QRegularExpressionMatch box = viewBox.match(QString::fromUtf8(svg));
    if (!box.hasMatch())
        throw Failure(QStringLiteral("not a square view box at the origin"));
    const int side = box.captured(1).toInt();
    const OnePath drawn = onePathOf(svg, side);
    static const QRegularExpression colourNamed(QStringLiteral(R"(fill="(?!currentColor"|none"))"));
    const bool current = svg.contains(R"(fill="currentColor")") && !colourNamed.match(QString::fromUtf8(svg)).hasMatch();
    const QString fill = current ? QStringLiteral("currentColor") : drawn.brush.color().name(QColor::HexRgb);
    const QString rule = drawn.path.fillRule() == Qt::OddEvenFill ? QStringLiteral(R"( fill-rule="evenodd")") : QString();
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %1 %1" fill="%2"%3><path d="%4"/></svg>)")
        .arg(side)
        .arg(fill, rule, pathData(drawn.path))
        .toUtf8() + '\n';
}

} // namespace

int main(int argc, char **argv)
{
    const bool othersAsTheyAre = argc > 1 && std::strcmp(argv[1], "--others-as-they-are") == 0;
    const int first = othersAsTheyAre ? 2 : 1;
    if (argc - first < 2 || (argc - first) % 2 != 0) {
        std::fprintf(stderr, "usage: velmora-icon-curves [--others-as-they-are] SOURCE OUTPUT [SOURCE OUTPUT]...\n");
        return 2;
    }
    for (int i = first; i + 1 < argc; i += 2) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        try {
            QFile in(source);
            if (!in.open(QIODevice::ReadOnly))
                throw Failure(in.errorString());
            const QByteArray svg = in.readAll();
            QByteArray curves;
            if (!othersAsTheyAre) {
                curves = withCurves(svg);
            } else {
                try {
                    curves = inPlainForm(svg);
                } catch (const Failure &) {
                    curves = svg;
                }
            }
            // The sizes the icons are drawn at, and a large one that shows any curve's difference.
            for (int size : {12, 16, 20, 24, 32, 64, 256})
                if (drawn(svg, size) != drawn(curves, size))
                    throw Failure(QStringLiteral("drawn at %1 pixels, it differs from the source").arg(size));
            QFile out(QString::fromLocal8Bit(argv[i + 1]));
            if (!out.open(QIODevice::WriteOnly) || out.write(curves) != curves.size() || !out.flush())
                throw Failure(out.errorString());
        } catch (const Failure &failure) {
            std::fprintf(stderr, "velmora-icon-curves: %s: %s\n", qPrintable(source), failure.what());
            return 1;
        }
    }
    return 0;
}
