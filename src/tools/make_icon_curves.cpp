// velmora-icon-curves SOURCE OUTPUT [SOURCE OUTPUT]...
//
// Writes each icon of the icon set (an <svg> around one <path>) again with its
// path's elliptical arcs as the cubic curves the SVG renderer would make of
// them: the renderer draws OUTPUT exactly as SOURCE, but without the sine,
// cosine and arc tangent it needs for an arc, whose tables in libm (about
// 0.3 MB of it) a launch then never reads. Each output is drawn beside its
// source at a few sizes, and any pixel that differs fails the run.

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
    }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { ++others; }
    void drawTextItem(const QPointF &, const QTextItem &) override { ++others; }
    Type type() const override { return User; }

    QList<QPainterPath> paths;
    QList<QTransform> transforms;
    int others = 0;
};

// A device of the icons' own view box, so that the paths come in its units.
class RecordingDevice final : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &m_engine; }
    PathRecorder &recorder() { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 256;
        case PdmWidthMM:
        case PdmHeightMM:
            return 68;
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

QByteArray withCurves(const QByteArray &svg)
{
    static const QRegularExpression shape(QStringLiteral(
        R"(^<svg xmlns="http://www\.w3\.org/2000/svg" viewBox="0 0 256 256" fill="currentColor"><path d="[^"]*"/></svg>\s*$)"));
    const QString text = QString::fromUtf8(svg);
    if (!shape.match(text).hasMatch())
        throw Failure(QStringLiteral("not a 256-unit <svg> around one <path>"));
    RecordingDevice device;
    {
        QPainter painter(&device);
        QSvgRenderer renderer(svg);
        if (!renderer.isValid())
            throw Failure(QStringLiteral("the renderer cannot read it"));
        renderer.render(&painter);
    }
    const PathRecorder &recorder = device.recorder();
    if (recorder.paths.size() != 1 || recorder.others != 0 || !recorder.transforms.first().isIdentity()
        || recorder.paths.first().fillRule() != Qt::WindingFill)
        throw Failure(QStringLiteral("it draws something other than one path"));
    const qsizetype start = text.indexOf(QLatin1String(" d=\"")) + 4;
    const qsizetype end = text.indexOf(QLatin1Char('"'), start);
    QString result = text;
    result.replace(start, end - start, pathData(recorder.paths.first()));
    return result.toUtf8();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: velmora-icon-curves SOURCE OUTPUT [SOURCE OUTPUT]...\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        try {
            QFile in(source);
            if (!in.open(QIODevice::ReadOnly))
                throw Failure(in.errorString());
            const QByteArray svg = in.readAll();
            const QByteArray curves = withCurves(svg);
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
