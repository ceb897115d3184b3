#pragma once

// The sidebar's colours, background gradient and fixed-entry icons in a light
// and a dark variant, and AppTheme, through which the rows read the variant of
// the window's appearance.
//
// The highlight behind a selected row darkens (light) or lightens (dark) what
// lies beneath; over the sidebar's near-white or near-black base a plain
// translucent fill gives the same result, so that is what is drawn.

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

struct SidebarIcons {
    Q_GADGET
    Q_PROPERTY(QString casualChat MEMBER casualChat)
    Q_PROPERTY(QString translation MEMBER translation)
    Q_PROPERTY(QString library MEMBER library)
    Q_PROPERTY(QString image MEMBER image)
public:
    QString casualChat;
    QString translation;
    QString library;
    QString image;
    bool operator==(const SidebarIcons &) const = default;
};

struct SidebarTheme {
    Q_GADGET
    Q_PROPERTY(QColor sidebarBackgroundColor MEMBER sidebarBackgroundColor)
    Q_PROPERTY(QColor gradientStart MEMBER gradientStart)
    Q_PROPERTY(QColor gradientEnd MEMBER gradientEnd)
    Q_PROPERTY(QPointF gradientStartPoint MEMBER gradientStartPoint)
    Q_PROPERTY(QPointF gradientEndPoint MEMBER gradientEndPoint)
    Q_PROPERTY(QColor activeConversationIconColor MEMBER activeConversationIconColor)
    Q_PROPERTY(QColor inactiveConversationIconColor MEMBER inactiveConversationIconColor)
    Q_PROPERTY(QColor activeTextColor MEMBER activeTextColor)
    Q_PROPERTY(QColor inactiveTextColor MEMBER inactiveTextColor)
    Q_PROPERTY(QColor activeBackgroundColor MEMBER activeBackgroundColor)
    Q_PROPERTY(QColor secondaryTextColor MEMBER secondaryTextColor)
    Q_PROPERTY(velmora::SidebarIcons icons MEMBER icons)
    Q_PROPERTY(QColor addButtonForegroundColor MEMBER addButtonForegroundColor)
    Q_PROPERTY(QColor searchBarBackgroundColor MEMBER searchBarBackgroundColor)
public:
    QColor sidebarBackgroundColor;
    // sidebarBackgroundLinear: two stops at 0 and 1 between unit points.
    QColor gradientStart;
    QColor gradientEnd;
    QPointF gradientStartPoint;
    QPointF gradientEndPoint;
    QColor activeConversationIconColor;
    QColor inactiveConversationIconColor;
    QColor activeTextColor;
    QColor inactiveTextColor;
    QColor activeBackgroundColor;
    QColor secondaryTextColor;
    SidebarIcons icons;
    QColor addButtonForegroundColor;
    QColor searchBarBackgroundColor;

    static const SidebarTheme &light();
    static const SidebarTheme &dark();
    // The symbol drawn for an icon asset name ("V2-Light/chat", ...).
    static QString symbolForAsset(const QString &assetName);

    bool operator==(const SidebarTheme &) const = default;
};

class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY sidebarChanged)
    Q_PROPERTY(velmora::SidebarTheme sidebar READ sidebar WRITE setSidebar NOTIFY sidebarChanged)
public:
    explicit AppTheme(QObject *parent = nullptr) : QObject(parent) {}

    bool dark() const { return m_sidebar == SidebarTheme::dark(); }
    // Picks the ready-made theme of the appearance.
    void setDark(bool dark) { setSidebar(dark ? SidebarTheme::dark() : SidebarTheme::light()); }
    const SidebarTheme &sidebar() const { return m_sidebar; }
    void setSidebar(const SidebarTheme &sidebar);

    // The symbol of a fixed entry's scene (RootViewModel::SceneKind).
    Q_INVOKABLE QString sceneSymbol(int sceneKind) const;

Q_SIGNALS:
    void sidebarChanged();

private:
    SidebarTheme m_sidebar = SidebarTheme::light();
};

} // namespace velmora
