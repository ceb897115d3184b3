/*
 * Holds the colours, the light or dark choice and the font families that the QML engines share
 * through one Theme. The list macro VELMORA_THEME_COLORS is expanded twice, once into the lookup
 * table and once into a getter per colour, so both follow the same rows. Every colour lookup ends
 * in valueOf(), with dark() picking the side of the pair, and changed() is emitted when that side
 * flips.
 */
#include "Velmora/Theme/Theme.h"

#include "Velmora/AppShell/IconCatalogue.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QJSEngine>
#include <QQmlEngine>

namespace velmora {

namespace {

struct ColorPair {
    QColor light;
    QColor dark;
};

// The names are kept apart because a QHash has no order of its own; the list keeps that of the
// rows.
struct ColorTable {
    QStringList names;
    QHash<QString, ColorPair> values;
};

const ColorTable &colorTable()
{
    // Built on first use and constant afterwards, so iterators into it stay valid.
    static const ColorTable table = [] {
        ColorTable t;
#define VELMORA_THEME_ROW(name, light, dark)                                                                          \
    t.names.append(QStringLiteral(#name));                                                                             \
    t.values.insert(QStringLiteral(#name), ColorPair{QColor(QStringLiteral(light)), QColor(QStringLiteral(dark))});
        VELMORA_THEME_COLORS(VELMORA_THEME_ROW)
#undef VELMORA_THEME_ROW
        return t;
    }();
    return table;
}

// Fonts the desktop names for its interface, else what fontconfig's sans-serif
// and monospace resolve to (Noto on Debian, which also covers CJK text).
QString uiFontFamily()
{
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    return general.family().isEmpty() ? QStringLiteral("Sans Serif") : general.family();
}

QString fixedFontFamily()
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return fixed.family().isEmpty() ? QStringLiteral("Monospace") : fixed.family();
}

} // namespace

// Both families are looked up here, once. The font database needs the QGuiApplication, so the
// first call of instance() has to come after it exists.
Theme::Theme() : m_fontFamily(uiFontFamily()), m_monoFontFamily(fixedFontFamily()) {}

Theme &Theme::instance()
{
    // Lives until exit; QML engines only borrow it.
    static Theme *theme = new Theme;
    return *theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    Theme *theme = &instance();
    // Without this an engine could delete the object on its way out, while other engines and C++
    // code still use it.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::setAppearance(Appearance appearance)
{
    if (m_appearance == appearance)
        return;
    // Taken before the assignment, to tell a new setting from a new look: going from System on a
    // dark desktop to Dark emits appearanceChanged() but not changed().
    const bool wasDark = dark();
    m_appearance = appearance;
    Q_EMIT appearanceChanged();
    if (wasDark != dark())
        Q_EMIT changed();
}

bool Theme::dark() const
{
    switch (m_appearance) {
    case Appearance::Light:
        return false;
    case Appearance::Dark:
        return true;
    case Appearance::System:
        break;
    }
    return m_systemDark;
}

void Theme::setSystemDark(bool systemDark)
{
    // The preference is stored even while Light or Dark is forced. dark() does not move then, so
    // nothing is emitted, and the value counts once the appearance is System again.
    if (m_systemDark == systemDark)
        return;
    const bool wasDark = dark();
    m_systemDark = systemDark;
    if (wasDark != dark())
        Q_EMIT changed();
}

// The third parameter must not be called dark: the preprocessor would then replace the dark in the
// call dark() as well.
#define VELMORA_THEME_GETTER(name, light, darkValue)                                                                   \
    QColor Theme::name() const { return valueOf(QStringLiteral(#name), dark()); }
VELMORA_THEME_COLORS(VELMORA_THEME_GETTER)
#undef VELMORA_THEME_GETTER

QColor Theme::color(const QString &name) const
{
    return valueOf(name, dark());
}

QColor Theme::valueOf(const QString &name, bool dark)
{
    const auto it = colorTable().values.constFind(name);
    // An unknown name gives an invalid QColor, not a default colour.
    if (it == colorTable().values.cend())
        return {};
    return dark ? it->dark : it->light;
}

QStringList Theme::names()
{
    return colorTable().names;
}

bool Theme::hasSymbol(const QString &name)
{
    return IconCatalogue::contains(name);
}

QFont Theme::font(qreal pixelSize, int weight) const
{
    QFont f(m_fontFamily);
    // QFont takes whole pixels, so 13.5 becomes 14.
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// The font comes in by value, so the caller's own is left as it was; the same goes for the two
// functions below.
QFont Theme::boldExpanded(QFont font)
{
    font.setBold(true);
    font.setStretch(QFont::Expanded);
    return font;
}

QFont Theme::boldCondensed(QFont font)
{
    font.setBold(true);
    font.setStretch(QFont::Condensed);
    return font;
}

QFont Theme::condensed(QFont font)
{
    font.setStretch(QFont::Condensed);
    return font;
}

QFont Theme::monoFont(qreal pixelSize, int weight) const
{
    // The family is a fixed-pitch one already; no style hint, so that every
    // code font shares one list of fallback families.
    QFont f(m_monoFontFamily);
    f.setPixelSize(qRound(pixelSize));
    // Weights are on QFont's scale, where 400 is normal and 700 bold.
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

} // namespace velmora
