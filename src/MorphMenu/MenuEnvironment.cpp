/*
 * Answers each question by looking up the item's current window and casting it to a panel, so
 * nothing is cached and an item moved between windows gets fresh answers. An attachee that is not
 * an item is treated like one outside any menu.
 */
#include "MorphMenu/MenuEnvironment.h"

#include "MorphMenu/FloatingMenuManager.h"
#include "MorphMenu/FloatingMenuPanel.h"

#include <QQuickItem>

namespace velmora {

MenuEnvironment::MenuEnvironment(QObject *attachee) : QObject(attachee), m_item(qobject_cast<QQuickItem *>(attachee))
{
    // Each property depends on the window, so this one signal is what makes bindings read them
    // again.
    if (m_item)
        connect(m_item, &QQuickItem::windowChanged, this, &MenuEnvironment::changed);
}

MenuEnvironment *MenuEnvironment::qmlAttachedProperties(QObject *object)
{
    return new MenuEnvironment(object);
}

FloatingMenuPanel *MenuEnvironment::panel() const
{
    // The item pointer turns null when the item is destroyed, hence the test.
    return m_item ? qobject_cast<FloatingMenuPanel *>(m_item->window()) : nullptr;
}

int MenuEnvironment::menuDepth() const
{
    FloatingMenuPanel *p = panel();
    return p ? p->depth() : 0;
}

QString MenuEnvironment::menuId() const
{
    FloatingMenuPanel *p = panel();
    return p ? p->menuId() : QString();
}

QQmlComponent *MenuEnvironment::parentMenuLabel() const
{
    FloatingMenuPanel *p = panel();
    return p ? p->parentLabel() : nullptr;
}

void MenuEnvironment::dismissMenu() const
{
    if (FloatingMenuPanel *p = panel())
        FloatingMenuManager::shared().dismiss(p->menuId());
}

void MenuEnvironment::dismissAllMenus() const
{
    if (panel())
        FloatingMenuManager::shared().dismissAll();
}

} // namespace velmora
