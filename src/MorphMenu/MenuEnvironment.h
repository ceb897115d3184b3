#pragma once

// What the views inside a menu panel know of their place in the cascade,
// attached to any item: `MenuEnvironment.menuDepth` (0 outside any menu, 1 in
// a menu opened from a top-level label, 2 in its submenus, ...), the menu
// they are shown in, the label that opened it (for a submenu's back row), and
// the two dismissal actions. Outside any menu the actions do nothing.

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace velmora {

class FloatingMenuPanel;

class MenuEnvironment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MenuEnvironment is an attached property")
    QML_ATTACHED(MenuEnvironment)
    Q_PROPERTY(int menuDepth READ menuDepth NOTIFY changed)
    Q_PROPERTY(QString menuId READ menuId NOTIFY changed)
    Q_PROPERTY(QQmlComponent *parentMenuLabel READ parentMenuLabel NOTIFY changed)

public:
    explicit MenuEnvironment(QObject *attachee);

    static MenuEnvironment *qmlAttachedProperties(QObject *object);

    int menuDepth() const;
    QString menuId() const;
    QQmlComponent *parentMenuLabel() const;

    Q_INVOKABLE void dismissMenu() const;
    Q_INVOKABLE void dismissAllMenus() const;

Q_SIGNALS:
    void changed();

private:
    FloatingMenuPanel *panel() const;

    QPointer<QQuickItem> m_item;
};

} // namespace velmora
