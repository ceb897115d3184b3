#include "Velmora/Theme/SheetFocus.h"

#include "Velmora/Theme/FocusChain.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace velmora {

namespace {

// The open sheets, the latest last: only the top one of a window keeps the
// focus in.
QList<SheetFocus *> &openSheets()
{
    static QList<SheetFocus *> sheets;
    return sheets;
}

bool isShown(QQuickItem *item)
{
    return FocusChain::canTakeFocus(item);
}

bool isInside(const QQuickItem *item, const QQuickItem *scope)
{
    return item && scope && (item == scope || scope->isAncestorOf(item));
}

// In a popup of the window: the popups' items live in its overlay.
bool isInPopup(const QQuickItem *item)
{
    for (const QQuickItem *i = item; i; i = i->parentItem())
        if (i->inherits("QQuickOverlay"))
            return true;
    return false;
}

} // namespace

SheetFocus::SheetFocus(QObject *parent) : QObject(parent) {}

SheetFocus::~SheetFocus()
{
    openSheets().removeAll(this);
}

void SheetFocus::setPopup(QObject *popup)
{
    if (m_popup == popup)
        return;
    if (m_popup)
        disconnect(m_popup, nullptr, this, nullptr);
    m_popup = popup;
    if (popup) {
        connect(popup, SIGNAL(aboutToShow()), this, SLOT(aboutToShow()));
        connect(popup, SIGNAL(opened()), this, SLOT(opened()));
        connect(popup, SIGNAL(aboutToHide()), this, SLOT(aboutToHide()));
        connect(popup, SIGNAL(closed()), this, SLOT(closed()));
    }
    updateAccessible();
    Q_EMIT popupChanged();
}

void SheetFocus::setInitialItem(QQuickItem *item)
{
    if (m_initialItem == item)
        return;
    m_initialItem = item;
    Q_EMIT initialItemChanged();
}

void SheetFocus::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    updateAccessible();
    Q_EMIT nameChanged();
}

void SheetFocus::setDescription(const QString &description)
{
    if (m_description == description)
        return;
    m_description = description;
    updateAccessible();
    Q_EMIT descriptionChanged();
}

void SheetFocus::componentComplete()
{
    m_complete = true;
    updateAccessible();
    // A popup declared open is open before this exists.
    if (m_popup && m_popup->property("opened").toBool()) {
        aboutToShow();
        opened();
    }
}

QQuickItem *SheetFocus::popupItem() const
{
    // The popup's content lies in the item that stands for it in the overlay.
    auto *content = m_popup ? m_popup->property("contentItem").value<QQuickItem *>() : nullptr;
    return content ? content->parentItem() : nullptr;
}

// The item inside the popup that has the focus within it.
QQuickItem *SheetFocus::scopedFocus() const
{
    QQuickItem *scope = popupItem();
    QQuickItem *item = scope ? scope->scopedFocusItem() : nullptr;
    while (item && item->isFocusScope() && item->scopedFocusItem())
        item = item->scopedFocusItem();
    return item;
}

QQuickWindow *SheetFocus::window() const
{
    if (QQuickItem *item = popupItem(); item && item->window())
        return item->window();
    auto *parent = m_popup ? m_popup->property("parent").value<QQuickItem *>() : nullptr;
    return parent ? parent->window() : nullptr;
}

void SheetFocus::updateAccessible()
{
    QQuickItem *item = popupItem();
    if (!m_complete || !item)
        return;
    // Accessible is attached to the popup's item, not to the popup (no Item).
    QQmlContext *context = qmlContext(this);
    QQmlProperty(item, QStringLiteral("Accessible.name"), context).write(m_name);
    QQmlProperty(item, QStringLiteral("Accessible.description"), context).write(m_description);
}

void SheetFocus::aboutToShow()
{
    updateAccessible();
    if (!m_keepsKeyboard)
        return;
    if (!m_openedBefore) {
        m_openedBefore = true;
        m_declared = scopedFocus();
    }
    m_window = window();
    m_returnTo = m_window ? m_window->activeFocusItem() : nullptr;
    m_lastInside = nullptr;
    m_open = true;
    openSheets().removeAll(this);
    openSheets().append(this);
    updateAccessible();
    if (m_window && !m_focusWatch)
        m_focusWatch = connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &SheetFocus::focusMoved);
}

void SheetFocus::opened()
{
    if (!m_keepsKeyboard)
        return;
    if (!m_open)
        aboutToShow();
    takeFocus();
    // Content made as the popup opens (a loader's page) may come a moment later.
    if (!m_lastInside)
        QTimer::singleShot(0, this, [this] {
            if (m_open && !m_lastInside)
                takeFocus();
        });
}

void SheetFocus::takeFocus()
{
    QQuickItem *scope = popupItem();
    QQuickWindow *w = window();
    if (!scope || !w)
        return;
    QQuickItem *focus = w->activeFocusItem();
    // The popup's own choice (a default button with focus: true), whether or
    // not its window is active yet.
    QQuickItem *chosen = scopedFocus();
    QQuickItem *target = nullptr;
    if (m_initialItem && isInside(m_initialItem, scope) && isShown(m_initialItem))
        target = m_initialItem;
    else if (chosen && isShown(chosen) && FocusChain::isControl(chosen) && !chosen->inherits("QQuickItemView"))
        target = chosen;
    else
        target = FocusChain::firstItem(scope);
    if (!target) {
        if (!isInside(focus, scope))
            scope->forceActiveFocus(Qt::PopupFocusReason);
        return;
    }
    if (target != focus)
        target->forceActiveFocus(Qt::PopupFocusReason);
    m_lastInside = target;
}

void SheetFocus::focusMoved()
{
    if (!m_open || !m_window)
        return;
    QQuickItem *focus = m_window->activeFocusItem();
    QQuickItem *scope = popupItem();
    if (isInside(focus, scope)) {
        if (focus != scope)
            m_lastInside = focus;
        return;
    }
    if (!focus || isInPopup(focus))
        return; // a menu or an alert over the sheet
    // Only the sheet on top keeps the focus.
    for (auto it = openSheets().crbegin(); it != openSheets().crend(); ++it) {
        if ((*it)->m_window != m_window)
            continue;
        if (*it != this)
            return;
        break;
    }
    // Something behind the sheet took the focus: it comes back, later, as the
    // item that took it may still be setting it.
    QTimer::singleShot(0, this, [this] {
        if (!m_open || !m_window || isInside(m_window->activeFocusItem(), popupItem()))
            return;
        if (m_lastInside && isShown(m_lastInside))
            m_lastInside->forceActiveFocus(Qt::PopupFocusReason);
        else
            takeFocus();
    });
}

void SheetFocus::aboutToHide()
{
    m_open = false;
    openSheets().removeAll(this);
}

void SheetFocus::closed()
{
    if (!m_keepsKeyboard)
        return;
    m_open = false;
    openSheets().removeAll(this);
    disconnect(m_focusWatch);
    m_focusWatch = {};
    QQuickItem *back = m_returnTo;
    m_returnTo = nullptr;
    m_lastInside = nullptr;
    // Opened again, it starts afresh, not on the control it was left on:
    // on the one it declares, else as it first did.
    if (QQuickItem *left = scopedFocus(); left && left != m_declared) {
        // Every scope on the way down lets go (a list keeps its own).
        QQuickItem *scope = popupItem();
        for (QQuickItem *f = scope ? scope->scopedFocusItem() : nullptr; f;) {
            QQuickItem *next = f->isFocusScope() ? f->scopedFocusItem() : nullptr;
            f->setFocus(false);
            f = next;
        }
        if (m_declared)
            m_declared->setFocus(true);
    }
    // Another sheet still open takes the focus back itself.
    if (!m_window || !back || !isShown(back) || back->window() != m_window)
        return;
    QQuickItem *focus = m_window->activeFocusItem();
    if (focus && isInPopup(focus) && !isInside(focus, popupItem()))
        return; // moved on into another popup
    back->forceActiveFocus(Qt::PopupFocusReason);
}

} // namespace velmora
