// Formula images: the SVG geometry, the converter on its thread, the caches,
// and QtSvg's drawing of the converter's output against rsvg-convert.
#include "Velmora/Caches/ObjectCacheHelper.h"
#include "Velmora/MessageRendering/FormulaEngine.h"
#include "Velmora/MessageRendering/LatexImageCache.h"
#include "Velmora/MessageRendering/MarkdownParser.h"
#include "Velmora/Theme/QmlEngineSetup.h"

#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <utility>

#include <csignal>

using namespace velmora;

namespace {

// The application runs its own scripts in Qt's interpreter (its converter
// processes compile theirs to machine code); this program runs its own the
// same way, set before its first script engine is made.
const bool g_interpreted = [] {
    interpretQmlScripts();
    return true;
}();

QString svgTag(const QString &attributes)
{
    return QStringLiteral("<svg %1 xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0\"/></svg>").arg(attributes);
}

// One engine for the whole program: loading the converter takes a while. It
// goes as the application's own does, while the event loops still deliver:
// its script engine keeps what it compiled on a heap of its own, which only
// deleting the engine gives back.
FormulaEngine &engine()
{
    static FormulaEngine *shared = nullptr;
    if (!shared) {
        shared = new FormulaEngine(std::chrono::seconds(30));
        qAddPostRoutine([] { delete std::exchange(shared, nullptr); });
    }
    return *shared;
}

// The SVG of formula, converted by the real converter.
QString convert(const QString &formula)
{
    QSignalSpy converted(&engine(), &FormulaEngine::converted);
    QSignalSpy failed(&engine(), &FormulaEngine::failed);
    engine().request(formula);
    while (converted.isEmpty() && failed.isEmpty())
        converted.wait(60000);
    if (!failed.isEmpty())
        ADD_FAILURE() << failed.first().at(1).toString().toStdString();
    return converted.isEmpty() ? QString() : converted.first().at(1).toString();
}

std::unique_ptr<SvgStore> storeIn(const test::TempDir &dir)
{
    DiskConfig disk = LatexImageCache::svgDiskConfig();
    disk.directory = dir.path();
    return std::make_unique<SvgStore>(disk, LatexImageCache::svgMemoryConfig());
}

// Share of the image covered by ink (alpha), from 0 to 1.
double coverage(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum / (255.0 * image.width() * image.height());
}

} // namespace

TEST(SVGGeometry, ReadsTheStartTag)
{
    const SVGGeometry g(svgTag(QStringLiteral(
        R"(style="vertical-align: -0.186ex;" width="12.5ex" height="2.009ex" role="img" viewBox="0 -806 5524.4 888")")));
    EXPECT_DOUBLE_EQ(g.verticalAlignment, -0.186);
    EXPECT_DOUBLE_EQ(g.width, 12.5);
    EXPECT_DOUBLE_EQ(g.height, 2.009);
    EXPECT_EQ(g.frame, QRectF(0, -806, 5524.4, 888));

    using Kind = SVGGeometry::ParsingError::Kind;
    const std::pair<QString, Kind> bad[] = {
        {QStringLiteral("<math>no svg</math>"), Kind::missingSVGElement},
        {QStringLiteral("<svg>"), Kind::missingGeometry},
        {svgTag(QStringLiteral(R"(style="vertical-align: 0ex;" width="1ex" height="1ex")")), Kind::missingGeometry},
        {svgTag(QStringLiteral(R"(style="vertical-align: 0ex; color: red" width="1ex" height="1ex" viewBox="0 0 1 1")")),
         Kind::missingGeometry},
        {svgTag(QStringLiteral(R"(style="vertical-align: 0ex;" width="1em" height="1ex" viewBox="0 0 1 1")")),
         Kind::missingGeometry},
        {svgTag(QStringLiteral(R"(style="vertical-align: 0ex;" width="1ex" height="1ex" viewBox="0  0 1 1")")),
         Kind::missingGeometry},
    };
    for (const auto &[svg, kind] : bad) {
        try {
            SVGGeometry geometry(svg);
            ADD_FAILURE() << "parsed " << svg.toStdString();
        } catch (const SVGGeometry::ParsingError &e) {
            EXPECT_EQ(e.kind(), kind) << svg.toStdString();
        }
    }
    // An attribute whose value holds "=" is skipped; a later one overrides an earlier one.
    const SVGGeometry later(svgTag(QStringLiteral(
        R"(width="2ex" style="vertical-align: 1ex;" data-x="a=b" width="3ex" height="1ex" viewBox="0 0 1 1")")));
    EXPECT_DOUBLE_EQ(later.width, 3);
}

TEST(LatexImageCache, KeysHoldTheFontSize)
{
    EXPECT_NE(LatexImageCache::cacheKey(QStringLiteral("x"), 14), LatexImageCache::cacheKey(QStringLiteral("x"), 15));
    EXPECT_EQ(LatexImageCache::cacheKey(QStringLiteral("x"), 14), LatexImageCache::cacheKey(QStringLiteral("x"), 14.0));
    EXPECT_EQ(LatexImageCache::cacheKey(QStringLiteral("x"), 0), ObjectCacheHelper::sha256Hex(QStringLiteral("x0.0")));
    EXPECT_EQ(ObjectCacheHelper::numberText(4086), QStringLiteral("4086.0"));
    EXPECT_EQ(ObjectCacheHelper::numberText(14.5), QStringLiteral("14.5"));
    EXPECT_EQ(ObjectCacheHelper::numberText(0.1), QStringLiteral("0.1"));
}

TEST(LatexImageCache, ConvertsOnceAndReadsTheStoreAfterARestart)
{
    test::TempDir dir;
    const QString formula = QStringLiteral("\\frac{a}{b} + \\sqrt{x^2}");
    {
        LatexImageCache cache(&engine(), storeIn(dir));
        QSignalSpy ready(&cache, &LatexImageCache::formulaReady);
        EXPECT_EQ(cache.lookup(formula).status, FormulaSource::Status::Pending);
        EXPECT_EQ(cache.lookup(formula).status, FormulaSource::Status::Pending) << "one conversion at a time";
        ASSERT_TRUE(ready.wait(60000));
        EXPECT_EQ(ready.size(), 1);
        const FormulaSource::Lookup found = cache.lookup(formula);
        ASSERT_EQ(found.status, FormulaSource::Status::Ready);
        EXPECT_GT(found.geometry.width, found.geometry.height);
    }
    // A new cache (a new launch) without any converter finds it in the store.
    LatexImageCache restarted(nullptr, storeIn(dir));
    const FormulaSource::Lookup found = restarted.lookup(formula);
    EXPECT_EQ(found.status, FormulaSource::Status::Ready);
    EXPECT_EQ(restarted.lookup(QStringLiteral("y")).status, FormulaSource::Status::Failed) << "no converter, no store entry";
    const QString file = restarted.cachedSvg(formula).value_or(QString());
    EXPECT_TRUE(file.startsWith(QStringLiteral("<svg")));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/SVG"))) << "the store lies in the given cache folder";
}

TEST(LatexImageCache, InvalidTeXFailsInsteadOfDrawingTheError)
{
    // The converter sets a TeX error as a formula of its message; that image
    // is not the formula, so the formula shows as code.
    test::TempDir dir;
    const QString formula = QStringLiteral("\\frac{a");
    {
        LatexImageCache cache(&engine(), storeIn(dir));
        QSignalSpy ready(&cache, &LatexImageCache::formulaReady);
        EXPECT_EQ(cache.lookup(formula).status, FormulaSource::Status::Pending);
        ASSERT_TRUE(ready.wait(60000));
        EXPECT_EQ(cache.lookup(formula).status, FormulaSource::Status::Failed);
        EXPECT_FALSE(cache.cachedSvg(formula)) << "the error is not stored";

        const MarkdownParser parser(&cache);
        const AttributedString s = parser.parse(QStringLiteral("Then $\\frac{a$ holds."), 14, false);
        EXPECT_EQ(s.string(), QStringLiteral("Then $\\frac{a$ holds."));
        EXPECT_FALSE(s.attributes(6).attachment);
        EXPECT_EQ(s.attributes(6).font->family, FontFamily::Monospace);
    }
    // An error stored by an earlier version fails as well.
    auto store = storeIn(dir);
    const QString error = convert(formula);
    ASSERT_TRUE(error.startsWith(QStringLiteral("<svg")));
    store->store(error, LatexImageCache::cacheKey(formula, 0));
    LatexImageCache restarted(nullptr, std::move(store));
    EXPECT_EQ(restarted.lookup(formula).status, FormulaSource::Status::Failed);
}

TEST(LatexImageCache, ImagesAreUntintedAndTintedWhenDrawn)
{
    test::TempDir dir;
    LatexImageCache cache(&engine(), storeIn(dir));
    const QString formula = QStringLiteral("E = mc^2");
    QSignalSpy ready(&cache, &LatexImageCache::formulaReady);
    cache.lookup(formula);
    ASSERT_TRUE(ready.wait(60000));
    const SVGGeometry g = cache.lookup(formula).geometry;

    const QSizeF size(g.width * 7, g.height * 7);
    const QImage image = cache.image(formula, size, 2);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(qCeil(size.width() * 2), qCeil(size.height() * 2)));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    const double ink = coverage(image);
    EXPECT_GT(ink, 0.05);

    const QImage red = LatexImageCache::tinted(image, QColor(255, 0, 0));
    EXPECT_DOUBLE_EQ(coverage(red), ink) << "tinting keeps the coverage";
    for (int y = 0; y < red.height(); ++y) {
        for (int x = 0; x < red.width(); ++x) {
            const QRgb p = red.pixel(x, y);
            if (qAlpha(p) == 255) {
                ASSERT_EQ(p, qRgba(255, 0, 0, 255));
            }
            ASSERT_EQ(qGreen(p), 0);
        }
    }
    // The cached image itself stays untinted: drawn again it is black.
    const QImage again = cache.image(formula, size, 2);
    EXPECT_EQ(again, image);
}

// A formula long enough that its conversion takes seconds.
QString runaway()
{
    QString big;
    for (int i = 0; i < 2000; ++i)
        big += QStringLiteral("\\frac{x_{%1}}{\\sqrt{y^{%1}}} + ").arg(i);
    return big + QStringLiteral("1");
}

// The converter processes this program started, by their process ids, but
// those in besides (another engine's, such as the tests' shared one).
QList<qint64> converterProcesses(const QList<qint64> &besides = {})
{
    QList<qint64> found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces.
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.contains("(velmora-formula)") && rest.size() > 1 && rest[1] == self.toLatin1()
            && !besides.contains(entry.toLongLong()))
            found << entry.toLongLong();
    }
    return found;
}

// A conversion that runs away is ended at the time limit (its process is
// killed), fails, and the next formula converts in a new process.
TEST(FormulaEngine, EndsAConversionThatRunsTooLongAndGoesOn)
{
    FormulaEngine hasty(std::chrono::seconds(2));
    QSignalSpy converted(&hasty, &FormulaEngine::converted);
    QSignalSpy failed(&hasty, &FormulaEngine::failed);
    const QString big = runaway();
    hasty.request(big);
    hasty.request(QStringLiteral("x^2"));
    while (converted.size() + failed.size() < 2)
        ASSERT_TRUE(converted.wait(60000) || !failed.isEmpty());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().at(0).toString(), big);
    EXPECT_EQ(failed.first().at(1).toString(), QStringLiteral("The formula took too long to convert"));
    ASSERT_EQ(converted.size(), 1);
    EXPECT_EQ(converted.first().at(0).toString(), QStringLiteral("x^2"));
    EXPECT_TRUE(converted.first().at(1).toString().startsWith(QStringLiteral("<svg")));
}

// A converter that dies (here killed from outside while it converts) fails
// the formula it was on; the formulas after it convert in a new process.
TEST(FormulaEngine, GoesOnAfterItsConverterDies)
{
    const QList<qint64> others = converterProcesses();
    FormulaEngine engine(std::chrono::seconds(60));
    QSignalSpy converted(&engine, &FormulaEngine::converted);
    QSignalSpy failed(&engine, &FormulaEngine::failed);
    engine.request(QStringLiteral("a^2"));
    ASSERT_TRUE(converted.wait(60000));
    const QString big = runaway();
    engine.request(big);
    engine.request(QStringLiteral("b^2"));
    QTest::qWait(200);
    const QList<qint64> converters = converterProcesses(others);
    ASSERT_EQ(converters.size(), 1);
    ASSERT_EQ(::kill(pid_t(converters.first()), SIGKILL), 0);
    while (converted.size() < 2)
        ASSERT_TRUE(converted.wait(60000));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().at(0).toString(), big);
    EXPECT_EQ(failed.first().at(1).toString(), QStringLiteral("The formula converter stopped"));
    EXPECT_EQ(converted.at(1).at(0).toString(), QStringLiteral("b^2"));
    EXPECT_NE(converterProcesses(others), converters) << "a new converter took the rest";
}

// A reply's worth of formulas at once: two converters share them, and each
// formula is converted once, asked for twice or not.
TEST(FormulaEngine, ConvertsEachOfManyFormulasOnce)
{
    const QList<qint64> others = converterProcesses();
    FormulaEngine engine(std::chrono::seconds(60));
    QSignalSpy converted(&engine, &FormulaEngine::converted);
    QSignalSpy failed(&engine, &FormulaEngine::failed);
    QStringList formulas;
    for (int i = 0; i < 240; ++i)
        formulas << QStringLiteral("\\frac{%1}{x_{%1}}").arg(i);
    for (const QString &formula : formulas)
        engine.request(formula);
    for (const QString &formula : formulas)
        engine.request(formula);
    int converters = 0;
    while (converted.size() + failed.size() < formulas.size()) {
        converters = std::max(converters, int(converterProcesses(others).size()));
        ASSERT_TRUE(converted.wait(60000));
    }
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(converters, 2);
    QTest::qWait(200);
    QStringList done;
    for (const QList<QVariant> &signal : converted) {
        done << signal.at(0).toString();
        // The SVG is that formula's: its numerator's first digit is drawn.
        const QChar digit = done.last().at(6);
        EXPECT_TRUE(signal.at(1).toString().contains(QStringLiteral("data-c=\"3%1\"").arg(digit)))
            << done.last().toStdString();
    }
    done.sort();
    QStringList expected = formulas;
    expected.sort();
    EXPECT_EQ(done, expected);
}

// The second converter is for a long backlog: a few formulas, once the
// converters have ended for want of work, start one again, not two.
TEST(FormulaEngine, StartsASecondConverterOnlyWhileManyWait)
{
    const QList<qint64> others = converterProcesses();
    FormulaEngine engine(std::chrono::seconds(60), std::chrono::seconds(1));
    QSignalSpy converted(&engine, &FormulaEngine::converted);
    for (int i = 0; i < 240; ++i)
        engine.request(QStringLiteral("x^{%1}").arg(i));
    int most = 0;
    while (converted.size() < 240) {
        most = std::max(most, int(converterProcesses(others).size()));
        ASSERT_TRUE(converted.wait(60000));
    }
    EXPECT_EQ(most, 2);
    QElapsedTimer idle;
    idle.start();
    while (!converterProcesses(others).isEmpty() && idle.elapsed() < 10000)
        QTest::qWait(50);
    ASSERT_TRUE(converterProcesses(others).isEmpty()) << "the converters end without work";
    converted.clear();
    for (int i = 0; i < 8; ++i)
        engine.request(QStringLiteral("y^{%1}").arg(i));
    while (converted.size() < 8)
        ASSERT_TRUE(converted.wait(60000));
    // The converters that took them are still there (for a second).
    EXPECT_EQ(converterProcesses(others).size(), 1);
}

// The converter's script engine is let go while nothing is to be converted,
// and made again for the next formula.
TEST(FormulaEngine, ConvertsAgainAfterLettingItsScriptEngineGo)
{
    FormulaEngine idling(std::chrono::seconds(30), std::chrono::milliseconds(50));
    QSignalSpy converted(&idling, &FormulaEngine::converted);
    idling.request(QStringLiteral("x^2"));
    ASSERT_TRUE(converted.wait(60000));
    QTest::qWait(300);
    idling.request(QStringLiteral("y^2"));
    ASSERT_TRUE(converted.wait(60000));
    ASSERT_EQ(converted.size(), 2);
    // The SVG of y (U+1D466, mathematical italic y) squared.
    const QString svg = converted.at(1).at(1).toString();
    EXPECT_TRUE(svg.startsWith(QStringLiteral("<svg")));
    EXPECT_TRUE(svg.contains(QStringLiteral("data-c=\"1D466\"")));
}

// QtSvg draws the converter's output as the reference renderer does.
TEST(FormulaImages, QtSvgMatchesRsvgConvert)
{
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    ASSERT_FALSE(rsvg.isEmpty()) << "rsvg-convert (librsvg2-bin) is installed by scripts/setup.sh";
    const QStringList formulas = {
        QStringLiteral("x^2"),
        QStringLiteral("\\frac{a+b}{c-d}"),
        QStringLiteral("\\sqrt[3]{x^3+y^3}"),
        QStringLiteral("\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}"),
        QStringLiteral("\\int_0^\\infty e^{-x^2}\\,dx = \\frac{\\sqrt{\\pi}}{2}"),
        QStringLiteral("\\prod_{k=1}^{n} k = n!"),
        QStringLiteral("\\lim_{x \\to 0} \\frac{\\sin x}{x} = 1"),
        QStringLiteral("\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}"),
        QStringLiteral("\\begin{bmatrix} 1 & 0 & 0 \\\\ 0 & 1 & 0 \\\\ 0 & 0 & 1 \\end{bmatrix}"),
        QStringLiteral("\\det\\begin{vmatrix} a & b \\\\ c & d \\end{vmatrix} = ad - bc"),
        QStringLiteral("\\alpha + \\beta = \\gamma"),
        QStringLiteral("\\Gamma(z) = \\int_0^\\infty t^{z-1} e^{-t} dt"),
        QStringLiteral("\\nabla \\cdot \\vec{E} = \\frac{\\rho}{\\varepsilon_0}"),
        QStringLiteral("\\hat{x} \\tilde{y} \\bar{z} \\dot{a} \\ddot{b}"),
        QStringLiteral("\\overline{AB} \\underline{CD}"),
        QStringLiteral("\\left( \\frac{1}{2} \\right)^{n}"),
        QStringLiteral("\\binom{n}{k} = \\frac{n!}{k!(n-k)!}"),
        QStringLiteral("f(x) = \\begin{cases} 1 & x > 0 \\\\ 0 & x \\le 0 \\end{cases}"),
        QStringLiteral("\\begin{aligned} a &= b + c \\\\ d &= e \\end{aligned}"),
        QStringLiteral("e^{i\\pi} + 1 = 0"),
        QStringLiteral("\\mathbb{R}^n \\subseteq \\mathbb{C}^n"),
        QStringLiteral("\\mathcal{L}\\{f\\}(s) = F(s)"),
        QStringLiteral("\\forall \\epsilon > 0\\ \\exists \\delta > 0"),
        QStringLiteral("a \\equiv b \\pmod{m}"),
        QStringLiteral("\\text{speed} = \\frac{\\text{distance}}{\\text{time}}"),
        QStringLiteral("\\lVert x \\rVert_2 = \\sqrt{\\sum_i x_i^2}"),
        QStringLiteral("\\underbrace{1 + 2 + \\cdots + n}_{n \\text{ terms}}"),
        QStringLiteral("\\overbrace{a+b}^{c}"),
        QStringLiteral("x_{1,2} = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}"),
        QStringLiteral("\\oint_C \\mathbf{F} \\cdot d\\mathbf{r}"),
    };
    ASSERT_EQ(formulas.size(), 30);
    test::TempDir dir;
    LatexImageCache cache(nullptr, storeIn(dir));
    for (qsizetype i = 0; i < formulas.size(); ++i) {
        const QString &formula = formulas[i];
        const QString svg = convert(formula);
        ASSERT_FALSE(svg.isEmpty()) << formula.toStdString();
        // Through the store, as a launch would find it.
        DiskConfig disk = LatexImageCache::svgDiskConfig();
        disk.directory = dir.path();
        SvgStore(disk, LatexImageCache::svgMemoryConfig()).store(svg, LatexImageCache::cacheKey(formula, 0));
        const FormulaSource::Lookup found = cache.lookup(formula);
        ASSERT_EQ(found.status, FormulaSource::Status::Ready) << formula.toStdString();

        const QSizeF size(found.geometry.width * 9, found.geometry.height * 9);
        const QImage ours = cache.image(formula, size, 1);
        ASSERT_FALSE(ours.isNull()) << formula.toStdString();

        const QString svgFile = dir.path() + QStringLiteral("/f%1.svg").arg(i);
        const QString pngFile = dir.path() + QStringLiteral("/f%1.png").arg(i);
        QFile out(svgFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(svg.toUtf8());
        out.close();
        QProcess process;
        process.start(rsvg, {QStringLiteral("-w"), QString::number(ours.width()), QStringLiteral("-h"),
                             QString::number(ours.height()), QStringLiteral("-o"), pngFile, svgFile});
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QImage reference = QImage(pngFile).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(reference.size(), ours.size()) << formula.toStdString();

        const double a = coverage(ours);
        const double b = coverage(reference);
        EXPECT_GT(b, 0.01) << formula.toStdString();
        EXPECT_NEAR(a, b, 0.08 * b) << formula.toStdString();
        double difference = 0;
        const QImage mine = ours.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < mine.height(); ++y)
            for (int x = 0; x < mine.width(); ++x)
                difference += std::abs(qAlpha(mine.pixel(x, y)) - qAlpha(reference.pixel(x, y)));
        // Mean difference of coverage per inked pixel, small against its ink.
        EXPECT_LT(difference / 255.0, 0.25 * b * mine.width() * mine.height()) << formula.toStdString();
    }
}
