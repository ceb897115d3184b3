#pragma once

// The one manager of the process's floating menu panels. Each open menu level
// has a panel of its own, keyed by the menu's identifier; the manager places
// it next to the label that opened it, keeps it on the screen, and dismisses
// it on a click outside it, on Escape (which no view then receives) and when
// the application stops being the active one.
//
// A menu dismissed less than 0.1 s ago is not opened again: the press that
// dismissed it is usually the start of a click on its own label. A click on
// the label that dismissed its open menu never re-opens it either, however
// long the button is held (see dismissedByPress). A click inside a submenu is
// not outside the menus that opened it: the cascade stays.
//
// Main thread only.

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

class QJSEngine;
class QQmlEngine;
class QQuickItem;

namespace velmora {

class FloatingMenuPanel;

class FloatingMenuManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds reopenGuard{100};
    // Room around a panel's content for its shadow.
    static constexpr int shadowMargin = 12;

    static FloatingMenuManager &shared();
    static FloatingMenuManager *create(QQmlEngine *, QJSEngine *);

    // Opens a panel for menuId showing content (which the panel then owns)
    // next to anchor (the label's rectangle on the screen). parentMenuId names
    // the menu whose content holds the label; empty for a top-level menu.
    // onDismiss runs when the menu is dismissed (not when its panel is
    // replaced by another show). False when refused by the re-open guard; the
    // content is then deleted.
    bool show(const QString &menuId, const QString &parentMenuId, const QRectF &anchor, QQuickItem *content,
              std::function<void()> onDismiss, QQmlComponent *label = nullptr);
    // The same for QML: the content is made from a component in the label's
    // context; onDismiss is a function.
    Q_INVOKABLE bool show(const QString &menuId, const QString &parentMenuId, const QRectF &anchor,
                          QQmlComponent *content, const QJSValue &onDismiss, QQmlComponent *label = nullptr);

    Q_INVOKABLE void dismiss(const QString &menuId);
    // Tears a panel down without recording a dismissal or running its action.
    void closePanel(const QString &menuId);
    Q_INVOKABLE void dismissAll();
    Q_INVOKABLE bool isMouseInsidePanel(const QString &menuId) const;
    Q_INVOKABLE bool hasPanel(const QString &menuId) const;
    Q_INVOKABLE QString newMenuId();

    // Numbers the mouse presses of the application; a label notes the number
    // of the press that starts its click. dismissedByPress tells whether that
    // very press dismissed the label's menu, so the click must not re-open it.
    Q_INVOKABLE int pressSerial() const { return m_pressSerial; }
    Q_INVOKABLE bool dismissedByPress(const QString &menuId, int serial) const;

    FloatingMenuPanel *panel(const QString &menuId) const;
    QList<FloatingMenuPanel *> panels() const;
    // Tests replace the clock of the re-open guard.
    void setClock(Clock clock) { m_clock = std::move(clock); }

public Q_SLOTS:
    // The application stopped being the active one.
    void applicationDeactivated() { dismissAll(); }

Q_SIGNALS:
    void panelsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FloatingMenuManager();
    bool insideCascade(const QString &menuId, const QPointF &globalPos) const;
    void dismissLevel(const QString &menuId);
    void updateFilter();

    QHash<QString, QPointer<FloatingMenuPanel>> m_panels;
    QHash<QString, std::function<void()>> m_dismissCallbacks;
    QHash<QString, std::chrono::steady_clock::time_point> m_lastDismissTime;
    QHash<QString, int> m_dismissPress;
    Clock m_clock;
    int m_pressSerial = 0;
    quint64 m_nextId = 0;
    bool m_filtering = false;
};

} // namespace velmora
