/*
 * Checks the colours, fonts and appearance rules of the shared theme, and how a desktop's dark or
 * light preference is read. The theme tests all work on one process-wide instance, so their
 * fixture puts it back to light when each ends. The appearance test walks through a sequence of
 * settings and counts change signals, each step relying on the state left by the one before. The
 * watcher tests call static functions with hand-made values and palettes, so they need neither a
 * running portal nor a desktop.
 */
#include "Velmora/Theme/ColorSchemeWatcher.h"
#include "Velmora/Theme/Theme.h"

#include <gtest/gtest.h>

#include <QDBusVariant>
#include <QSignalSpy>

using namespace velmora;

namespace {

// Restores the process-wide theme after each test.
class ThemeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Both inputs are reset: the explicit choice alone would hide a system value left dark,
        // and that value would show up in the next test that selects System.
        Theme::instance().setSystemDark(false);
        Theme::instance().setAppearance(Theme::Appearance::Light);
    }
    Theme &theme = Theme::instance();
};

} // namespace

TEST_F(ThemeTest, EveryNamedColourHasALightAndADarkValue)
{
    const QStringList names = Theme::names();
    // This list is a minimum. The loop below walks only what names() returns, so a colour that
    // vanished from there would go unnoticed without it.
    for (const char *name : {"accentColor", "askMessage", "bubbleBackground", "buttonPressed", "chatsBackground",
                             "controlBorderColor", "fillQuaternary", "fillTertiary", "hoverLinearColor1",
                             "hoverLinearColor2", "modelNameLinearColor1", "modelNameLinearColor2",
                             "primaryBackground", "primaryForegroundColor", "purpleLinearColor1",
                             "purpleLinearColor2", "revertPrimaryColor", "secondaryBackground", "tertiaryBGColor",
                             "textPrimary", "textSecondary", "textTertiary", "textQuaternary",
                             "chatLinearBackgroundColor1", "chatLinearBackgroundColor2"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(Theme::valueOf(name, false).isValid());
        EXPECT_TRUE(Theme::valueOf(name, true).isValid());
        // Each colour is also a property of the same name, for QML.
        EXPECT_EQ(theme.property(name.toUtf8().constData()).value<QColor>(), theme.color(name));
    }
    EXPECT_FALSE(Theme::valueOf(QStringLiteral("noSuchColour"), false).isValid());
    // Text stays readable on its background in both appearances.
    for (bool dark : {false, true}) {
        // Lightness runs from 0 to 255, so a gap above 180 forces the two colours to opposite
        // ends: 20 on 240 passes, 60 on 230 does not.
        const int text = Theme::valueOf(QStringLiteral("textPrimary"), dark).lightness();
        const int background = Theme::valueOf(QStringLiteral("chatsBackground"), dark).lightness();
        EXPECT_GT(std::abs(text - background), 180) << dark;
    }
}

TEST_F(ThemeTest, AppearanceFollowsTheDesktopUnlessChosen)
{
    theme.setAppearance(Theme::Appearance::System);
    // The spy starts after the switch to System, so the counts below cover only the steps that
    // follow.
    QSignalSpy changed(&theme, &Theme::changed);

    theme.setSystemDark(true);
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(theme.textPrimary(), Theme::valueOf(QStringLiteral("textPrimary"), true));
    EXPECT_EQ(changed.size(), 1);

    // The system value already made the theme dark, so choosing Dark alters the setting but not
    // the result, and the count stays at 1.
    theme.setAppearance(Theme::Appearance::Dark); // no visible change
    EXPECT_EQ(changed.size(), 1);
    theme.setAppearance(Theme::Appearance::Light);
    EXPECT_FALSE(theme.dark());
    EXPECT_EQ(changed.size(), 2);

    theme.setSystemDark(false); // hidden by the choice
    // The system value is stored even while Light overrides it. That is why the return to System
    // below turns dark at once and raises the count from 2 to 3.
    theme.setSystemDark(true);
    EXPECT_FALSE(theme.dark());
    EXPECT_EQ(changed.size(), 2);

    theme.setAppearance(Theme::Appearance::System);
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(changed.size(), 3);
}

TEST_F(ThemeTest, FontsArePixelSized)
{
    EXPECT_EQ(theme.body().pixelSize(), 13);
    EXPECT_EQ(theme.largeTitle().pixelSize(), 26);
    EXPECT_EQ(theme.headline().weight(), QFont::DemiBold);
    // Pixel sizes are whole numbers in QFont, so 17.4 becomes 17.
    EXPECT_EQ(theme.font(17.4, QFont::Bold).pixelSize(), 17);
    EXPECT_EQ(theme.font(17.4, QFont::Bold).weight(), QFont::Bold);
    EXPECT_FALSE(theme.fontFamily().isEmpty());
    EXPECT_NE(theme.monoFontFamily(), theme.fontFamily());
}

TEST(ColorSchemeWatcher, ReadsThePortalValue)
{
    struct Case {
        QVariant value;
        std::optional<bool> dark;
    };
    // Two D-Bus variant wrappers around the number 1: the reader has to unwrap until it reaches a
    // plain value, not just once.
    const QVariant nested = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u)))));
    // Only 1 and 2 give an answer. Everything else, including 0, an unknown number, text and an
    // invalid variant, gives nullopt, which keeps "no preference" apart from "light".
    const Case cases[] = {
        {QVariant(1u), true},
        {QVariant(2u), false},
        {QVariant(0u), std::nullopt},
        {QVariant(7u), std::nullopt},
        {nested, true},
        {QVariant(QStringLiteral("dark")), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(ColorSchemeWatcher::darkFromPortal(c.value), c.dark);
    }
}

TEST(ColorSchemeWatcher, PaletteLightnessDecidesWithoutAPortal)
{
    QPalette light;
    // The window colours have a lightness of (246 + 244) / 2 = 245 here and 36 for the dark
    // palette, far from the middle on either side.
    light.setColor(QPalette::Window, QColor(0xf6, 0xf5, 0xf4));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
    EXPECT_FALSE(ColorSchemeWatcher::darkFromPalette(light));
    EXPECT_TRUE(ColorSchemeWatcher::darkFromPalette(dark));
}
