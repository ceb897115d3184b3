#pragma once

// One open menu level: a borderless tool window that floats above the
// application, takes no keyboard focus and does not activate the application
// when clicked, so the window that opened it keeps the focus. It knows its
// place in the cascade (which menu it belongs to, the menu that opened it,
// its depth) so that the views inside it can ask.

#include <QPointer>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QString>


namespace velmora {

class FloatingMenuPanel : public QQuickWindow {
    Q_OBJECT

public:
    FloatingMenuPanel(QString menuId, QString parentMenuId, int depth);

    const QString &menuId() const { return m_menuId; }
    const QString &parentMenuId() const { return m_parentMenuId; }
    // The depth the content sees: 1 for a menu opened from a top-level label.
    int depth() const { return m_depth; }

    // The label that opened this menu, for the back row of a submenu.
    QQmlComponent *parentLabel() const { return m_parentLabel; }
    void setParentLabel(QQmlComponent *label) { m_parentLabel = label; }

    // Where the menu's content lies on the screen (the window also holds its shadow).
    QRect contentGeometry() const;
    void setContentMargin(int margin) { m_margin = margin; }
    int contentMargin() const { return m_margin; }

private:
    QString m_menuId;
    QString m_parentMenuId;
    int m_depth;
    int m_margin = 0;
    QPointer<QQmlComponent> m_parentLabel;
};

} // namespace velmora
