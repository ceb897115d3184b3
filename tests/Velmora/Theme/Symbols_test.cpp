/*
 * Checks symbol images in two stages: directly through the provider, then as QML items in a
 * window. The direct tests parse request ids into a name and colour, then draw images and count
 * pixels near the tint, so they do not depend on exact glyph shapes. The QML test loads one scene,
 * grabs it in the light theme, switches the harness to dark and grabs it again. The second grab
 * therefore shows whether items that are already loaded take up the new colours.
 */
#include "Velmora/Theme/SymbolImageProvider.h"

#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Pixels close to the colour and mostly opaque.
int pixelsOf(const QImage &image, const QColor &color, int minAlpha = 160)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be off by up to 39, which lets blended edge pixels of a thin symbol
            // still count.
            if (c.alpha() >= minAlpha && std::abs(c.red() - color.red()) < 40 &&
                std::abs(c.green() - color.green()) < 40 && std::abs(c.blue() - color.blue()) < 40)
                ++count;
        }
    return count;
}

} // namespace

TEST(SymbolImageProvider, ParsesNameAndColour)
{
    struct Case {
        const char *id;
        const char *name;
        QColor color;
    };
    // Eight hex digits put alpha first: 8000ff00 is alpha 0x80 = 128 over pure green. Three digits
    // are doubled, so 00f is blue. The name and the colour are both percent-decoded, %23 being
    // '#'. A missing or unreadable colour gives black.
    const Case cases[] = {
        {"trash", "trash", Qt::black},
        {"trash?color=ff0000", "trash", QColor(255, 0, 0)},
        {"trash?color=%23ff0000", "trash", QColor(255, 0, 0)},
        {"speaker.wave.2?color=8000ff00", "speaker.wave.2", QColor(0, 255, 0, 128)},
        {"trash?color=nonsense", "trash", Qt::black},
        {"a%20b?color=00f", "a b", QColor(0, 0, 255)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const auto request = SymbolImageProvider::parse(QString::fromLatin1(c.id));
        EXPECT_EQ(request.name, QString::fromLatin1(c.name));
        EXPECT_EQ(request.color, c.color);
    }
}

TEST(SymbolImageProvider, DrawsAtTheAskedSizeWithAVisibleFallback)
{
    SymbolImageProvider provider;
    QSize size;
    const QImage trash = provider.requestImage(QStringLiteral("trash?color=ff0000"), &size, QSize(40, 40));
    EXPECT_EQ(size, QSize(40, 40));
    EXPECT_GT(pixelsOf(trash, Qt::red), 40);

    // With one side zero the other decides both, so 0 by 24 gives a 24 by 24 square.
    const QImage square = provider.requestImage(QStringLiteral("trash"), &size, QSize(0, 24));
    EXPECT_EQ(size, QSize(24, 24));
    const QImage defaultSize = provider.requestImage(QStringLiteral("trash"), &size, QSize());
    EXPECT_EQ(size, QSize(SymbolImageProvider::kDefaultSize, SymbolImageProvider::kDefaultSize));

    // An unknown name is never a blank square.
    const QImage unknown = provider.requestImage(QStringLiteral("no.such.symbol?color=0000ff"), &size, QSize(32, 32));
    EXPECT_EQ(size, QSize(32, 32));
    EXPECT_GT(pixelsOf(unknown, Qt::blue), 20);

    // A translucent tint fades the symbol.
    const QImage faded = provider.requestImage(QStringLiteral("trash?color=80ff0000"), &size, QSize(40, 40));
    // pixelsOf is no use here: its alpha floor of 160 would reject every pixel of a
    // half-transparent symbol. The tint's alpha is 0x80 = 128, so the strongest pixel must land
    // near that value.
    int maxAlpha = 0;
    for (int y = 0; y < faded.height(); ++y)
        for (int x = 0; x < faded.width(); ++x)
            maxAlpha = std::max(maxAlpha, faded.pixelColor(x, y).alpha());
    EXPECT_GT(maxAlpha, 100);
    EXPECT_LT(maxAlpha, 140);
}

TEST(SymbolImage, FollowsTheThemeInQml)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.Theme
        Rectangle {
            width: 64; height: 32
            color: Theme.chatsBackground
            Row {
                anchors.centerIn: parent
                SymbolImage { objectName: "icon"; name: "gear"; size: 24; color: Theme.textPrimary }
                SymbolImage { name: "no.such.symbol"; size: 24; color: Theme.accentColor }
            }
        }
    )")) << h.errors().toStdString();
    auto *icon = h.find<QQuickItem>(QStringLiteral("icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width(), 24);

    const QImage light = h.grab();
    EXPECT_GT(pixelsOf(light, Theme::valueOf(QStringLiteral("textPrimary"), false)), 20);
    // Accent-coloured pixels can only come from the second item, so this shows that the fallback
    // for an unknown name also reaches QML.
    EXPECT_GT(pixelsOf(light, Theme::valueOf(QStringLiteral("accentColor"), false)), 10);
    h.saveShot(QStringLiteral("Theme-SymbolImage-light"));

    h.setDark(true);
    const QImage dark = h.grab();
    EXPECT_GT(pixelsOf(dark, Theme::valueOf(QStringLiteral("textPrimary"), true)), 20);
    // The two 24-pixel items make a 48 by 24 row centred in 64 by 32, so it starts at (8, 4).
    // Pixel (1, 1) is bare background and can be compared exactly.
    EXPECT_EQ(dark.pixelColor(1, 1), Theme::valueOf(QStringLiteral("chatsBackground"), true));
    h.saveShot(QStringLiteral("Theme-SymbolImage-dark"));
}
