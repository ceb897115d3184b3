/*
 * Builds the light and dark sidebar palettes from fixed colours and the named colours of Theme,
 * then serves them through AppTheme. Each palette is made once, on first use, and shared by
 * reference. AppTheme holds a copy of one and announces a change only when the new value differs.
 * Icons travel as asset names carrying the variant's prefix, and are turned into symbol names when
 * a row asks for its scene.
 */
#include "Velmora/Shell/SidebarTheme.h"

#include "Velmora/Shell/RootViewModel.h"
#include "Velmora/Theme/Theme.h"

namespace velmora {

namespace {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

SidebarTheme make(bool dark)
{
    const auto named = [dark](const char *name) { return Theme::valueOf(QLatin1String(name), dark); };
    const QColor accent = named("accentColor");
    const QString prefix = dark ? QStringLiteral("V2-Dark/") : QStringLiteral("V2-Light/");
    SidebarTheme t;
    t.sidebarBackgroundColor = dark ? withOpacity(Qt::black, 0.75) : withOpacity(Qt::white, 0.8);
    t.gradientStart = withOpacity(dark ? rgb(0.3, 0.32, 0.68) : rgb(0.09, 0.1, 0.3), 0.1);
    t.gradientEnd = withOpacity(dark ? rgb(0.46, 0.55, 0.9) : rgb(0.37, 0.5, 1.0), 0.1);
    t.gradientStartPoint = QPointF(0, 1);
    // The dark end point lies just outside the unit square, so the corner (1, 0) stops a little
    // short of gradientEnd.
    t.gradientEndPoint = dark ? QPointF(1.05, -0.04) : QPointF(1, 0);
    t.activeConversationIconColor = accent;
    t.inactiveConversationIconColor = accent;
    t.activeTextColor = named("textPrimary");
    t.inactiveTextColor = dark ? named("textSecondary") : named("textPrimary");
    t.activeBackgroundColor = dark ? withOpacity(Qt::white, 0.06) : withOpacity(QColor(152, 128, 138), 0.08);
    t.secondaryTextColor = named("textSecondary");
    // Filled by position, so the order must follow the declaration of SidebarIcons; all four are
    // strings, and a swap would still compile.
    t.icons = {prefix + QStringLiteral("chat"), prefix + QStringLiteral("translation"),
               prefix + QStringLiteral("library"), prefix + QStringLiteral("image")};
    t.addButtonForegroundColor = dark ? named("textSecondary") : named("textPrimary");
    t.searchBarBackgroundColor = dark ? named("fillQuaternary") : named("fillTertiary");
    return t;
}

} // namespace

const SidebarTheme &SidebarTheme::light()
{
    // Initialised on the first call and kept for the life of the process, so later changes to
    // Theme's colours do not reach it.
    static const SidebarTheme theme = make(false);
    return theme;
}

const SidebarTheme &SidebarTheme::dark()
{
    static const SidebarTheme theme = make(true);
    return theme;
}

QString SidebarTheme::symbolForAsset(const QString &assetName)
{
    // Drops the variant prefix, so "V2-Dark/chat" and "V2-Light/chat" both become "chat"; a name
    // without a slash gives an empty string and matches nothing below.
    const QString name = assetName.section(QLatin1Char('/'), 1);
    if (name == QLatin1String("chat"))
        return QStringLiteral("bubble.left.and.bubble.right");
    if (name == QLatin1String("translation"))
        return QStringLiteral("translate");
    if (name == QLatin1String("library"))
        return QStringLiteral("books.vertical");
    if (name == QLatin1String("image"))
        return QStringLiteral("photo");
    return {};
}

void AppTheme::setSidebar(const SidebarTheme &sidebar)
{
    // Compares every field; setting the current theme again emits nothing, which also keeps
    // setDark quiet when the appearance is unchanged.
    if (m_sidebar == sidebar)
        return;
    m_sidebar = sidebar;
    Q_EMIT sidebarChanged();
}

QString AppTheme::sceneSymbol(int sceneKind) const
{
    switch (RootViewModel::SceneKind(sceneKind)) {
    case RootViewModel::ImageGeneration:
        return SidebarTheme::symbolForAsset(m_sidebar.icons.image);
    case RootViewModel::Translation:
        return SidebarTheme::symbolForAsset(m_sidebar.icons.translation);
    // Any other value, including an integer outside the enum, falls back to the chat symbol.
    default:
        return SidebarTheme::symbolForAsset(m_sidebar.icons.casualChat);
    }
}

} // namespace velmora
