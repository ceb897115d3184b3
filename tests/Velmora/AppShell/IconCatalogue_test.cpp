/*
 * Checks IconCatalogue against QSvgRenderer: the catalogue hands out a symbol as SVG text, and its
 * own drawing as an image or icon must equal what the renderer makes of that text, pixel for
 * pixel. Other tests settle which names exist, including letter badges such as "a.circle" that are
 * drawn instead of listed in the table, and when the filled variant is preferred. Names from the
 * table drive the broad loops, so a symbol added there is covered without a change here.
 */
#include "Velmora/AppShell/IconCatalogue.h"
#include "Velmora/AppShell/PlatformHelpers.h"

#include <gtest/gtest.h>

#include "support/GeneratedText.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

using namespace velmora;

TEST(IconCatalogue, EveryTableSymbolRendersInTheAskedColour)
{
    const QStringList names = IconCatalogue::tableSymbolNames();
    // Guards the loop below, which would pass without checking anything if the table came back
    // empty.
    ASSERT_GT(names.size(), 150);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray svg = IconCatalogue::svg(name, QColor(0x12, 0x34, 0x56));
        ASSERT_FALSE(svg.isEmpty());
        EXPECT_TRUE(QSvgRenderer(svg).isValid());
        // A "currentColor" left in the text would mean that the asked colour had not been put in.
        EXPECT_FALSE(svg.contains("currentColor"));
    }
    const QImage trash = IconCatalogue::image(QStringLiteral("trash"), QSize(32, 32), Qt::red);
    ASSERT_FALSE(trash.isNull());
    // One strongly red, nearly opaque pixel is enough. Exact red is not asked for, as the edges of
    // the shape are blended.
    bool red = false;
    for (int y = 0; y < 32 && !red; ++y)
        for (int x = 0; x < 32 && !red; ++x)
            red = trash.pixelColor(x, y).red() > 200 && trash.pixelColor(x, y).alpha() > 200;
    EXPECT_TRUE(red);
}

// The icon set's files are drawn without the SVG renderer: pixel for pixel as it draws them.
TEST(IconCatalogue, SymbolsLookAsTheSvgRendererDrawsThem)
{
    // Both sides start from a transparent image in the same format, because the comparison covers
    // every pixel, the empty ones and their alpha included.
    const auto drawn = [](const QByteArray &svg, const QSize &size, const QRectF &target) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QSvgRenderer(svg).render(&painter, target);
        return image;
    };
    // The second colour is half transparent, which brings out differences in blending that an
    // opaque colour would hide.
    const QColor colours[] = {QColor(0x12, 0x34, 0x56), QColor(255, 255, 255, 128)};
    for (const QString &name : IconCatalogue::tableSymbolNames()) {
        SCOPED_TRACE(name.toStdString());
        for (const QColor &colour : colours) {
            const QByteArray svg = IconCatalogue::svg(name, colour);
            // 24 by 20 is there for its shape: a symbol must fit a target that is not square just
            // as the renderer fits it.
            for (const QSize size : {QSize(13, 13), QSize(16, 16), QSize(24, 20), QSize(64, 64)}) {
                ASSERT_EQ(IconCatalogue::image(name, size, colour), drawn(svg, size, QRectF(QPointF(0, 0), QSizeF(size))))
                    << size.width() << "x" << size.height();
            }
            QImage fromIcon(QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
            fromIcon.fill(Qt::transparent);
            {
                // The painter has its own block so that it has finished with the image before the
                // comparison.
                QPainter painter(&fromIcon);
                painter.setOpacity(0.5);
                // Painting the icon away from the corner and at half opacity checks that it
                // respects the painter's state, not only that it can fill a fresh image.
                IconCatalogue::icon(name, colour).paint(&painter, QRect(3, 5, 30, 30));
            }
            QImage expected(QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            {
                QPainter painter(&expected);
                painter.setOpacity(0.5);
                QSvgRenderer(svg).render(&painter, QRectF(3, 5, 30, 30));
            }
            ASSERT_EQ(fromIcon, expected);
        }
    }
}

TEST(IconCatalogue, AvailabilityOfNames)
{
    struct Case {
        const char *name;
        bool available;
    };
    // Letter badges take one or two characters, so "01.circle" exists and "abc.circle" does not.
    // Names are case-sensitive, as "Trash" shows.
    const Case cases[] = {
        {"trash", true},
        {"speaker.wave.2.fill", true},
        {"thermometer.medium", true},
        {"a.circle", true},          // drawn letter forms
        {"9.square", true},
        {"1.circle.fill", true},
        {"01.circle", true},
        {"", false},
        {"trash.fil", false},        // misspelt
        {"Trash", false},
        {"abc.circle", false},
        {"applelogo", true},         // resolves to a neutral icon, never platform artwork
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isSystemSymbolAvailable(QString::fromLatin1(c.name)), c.available) << c.name;
        // Both questions must agree: the icon is null exactly when the name is reported as
        // unavailable.
        EXPECT_EQ(IconCatalogue::icon(QString::fromLatin1(c.name)).isNull(), !c.available) << c.name;
    }
    EXPECT_TRUE(QSvgRenderer(IconCatalogue::svg(QStringLiteral("m.circle"))).isValid());
}

TEST(IconCatalogue, LetterBadgesAreTheNamesTheirPatternMatches)
{
    // The drawn letter forms, against the pattern that first defined them:
    // one or two lower-case letters or digits, the shape, ".fill" or not.
    static const QRegularExpression pattern(QStringLiteral("^([a-z0-9]{1,2})\\.(circle|square)(\\.fill)?$"));
    // Pieces that make both real names and near misses. The line feed matters because "$" in the
    // pattern also matches before a final one: "a.circle" followed by a line feed is accepted. The
    // last two are a digit outside 0 to 9 and half a surrogate pair, which a looser test for
    // digits or letters might let through.
    const QStringList pieces{QStringLiteral("a"),      QStringLiteral("z"),      QStringLiteral("7"),
                             QStringLiteral("A"),      QStringLiteral("."),      QStringLiteral(".circle"),
                             QStringLiteral("square"), QStringLiteral(".fill"),  QStringLiteral("fill"),
                             QStringLiteral("\n"),     QString(QChar(0x0663)), QString(QChar(0xD800))};
    const QStringList table = IconCatalogue::tableSymbolNames();
    for (const QString &name : velmora::testsupport::generatedTexts(pieces, 20000, 6)) {
        // Names in the table exist in their own right, so the pattern says nothing about them.
        if (!table.contains(name)) {
            const QRegularExpressionMatch match = pattern.match(name);
            ASSERT_EQ(IconCatalogue::contains(name), match.hasMatch()) << name.toUtf8().toPercentEncoding().constData();
            if (match.hasMatch()) // drawn as the name spelt plainly
                ASSERT_EQ(IconCatalogue::svg(name),
                          IconCatalogue::svg(match.captured(1) + u'.' + match.captured(2) + match.captured(3)))
                    << name.toUtf8().constData();
        }
    }
    // Changes one part at a time, the shape, the fill and then a letter, to show that each of them
    // affects the drawing.
    EXPECT_NE(IconCatalogue::svg(QStringLiteral("ab.circle")), IconCatalogue::svg(QStringLiteral("ab.square")));
    EXPECT_NE(IconCatalogue::svg(QStringLiteral("ab.circle")), IconCatalogue::svg(QStringLiteral("ab.circle.fill")));
    EXPECT_NE(IconCatalogue::svg(QStringLiteral("ab.circle")), IconCatalogue::svg(QStringLiteral("ac.circle")));
}

TEST(IconCatalogue, PreferFilledTakesTheFilledVariantWhenThereIsOne)
{
    const QSize size(24, 24);
    auto filled = IconCatalogue::systemSymbolPreferFilled(QStringLiteral("star"));
    ASSERT_TRUE(filled.has_value());
    // Icons cannot be compared directly, so both are turned into images of the same size. The
    // check against plain "star" below rules out that the two variants simply look alike.
    EXPECT_EQ(filled->pixmap(size).toImage(), IconCatalogue::icon(QStringLiteral("star.fill")).pixmap(size).toImage());
    EXPECT_NE(filled->pixmap(size).toImage(), IconCatalogue::icon(QStringLiteral("star")).pixmap(size).toImage());

    auto plain = IconCatalogue::systemSymbolPreferFilled(QStringLiteral("gearshape"));
    ASSERT_TRUE(plain.has_value());
    // For this name the plain symbol comes back, so the caller still gets an icon and not an empty
    // result.
    EXPECT_EQ(plain->pixmap(size).toImage(), IconCatalogue::icon(QStringLiteral("gearshape")).pixmap(size).toImage());

    // Empty only when the name itself is unknown.
    EXPECT_FALSE(IconCatalogue::systemSymbolPreferFilled(QStringLiteral("no.such.symbol")).has_value());
}

// The first window's symbols read ahead draw as the SVG renderer draws their
// files, in any colour and size, and so does each drawn again, read on demand.
TEST(IconCatalogue, SymbolsReadAheadDrawAsTheSvgRendererDrawsThem)
{
    // Has to come before any drawing here, so that the first image of each symbol can use what was
    // read ahead.
    IconCatalogue::readFirstWindowSymbols([] { return true; });
    const struct {
        const char *name;
        QSize size;
        QColor color;
    } cases[] = {
        {"arrow.up.circle.fill", {26, 26}, QColor(0x1c, 0x1c, 0x21)},
        {"square.and.pencil", {17, 17}, Qt::red},
        {"triangle.fill", {6, 6}, QColor(0x5d, 0x5f, 0x69)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        QImage svgDrawn(c.size, QImage::Format_ARGB32_Premultiplied);
        svgDrawn.fill(Qt::transparent);
        {
            // Ends the painter before the image is compared. Without a target rectangle the
            // renderer fills the whole image.
            QPainter painter(&svgDrawn);
            QSvgRenderer(IconCatalogue::svg(name, c.color)).render(&painter);
        }
        EXPECT_EQ(IconCatalogue::image(name, c.size, c.color), svgDrawn);
        // The same call again on purpose: the first draw may use up the data read ahead, and the
        // second must look no different.
        EXPECT_EQ(IconCatalogue::image(name, c.size, c.color), svgDrawn);
    }
}
