#pragma once

// Global shortcuts on Wayland: the desktop portal's GlobalShortcuts interface
// (org.freedesktop.portal.GlobalShortcuts). The portal, not this process,
// watches the keys: we bind shortcuts by id with a preferred trigger (which
// the desktop may let the user change) and hear Activated and Deactivated.
// One session per process; every change of the set binds the whole set again
// (once per turn of the event loop). Modifier keys alone cannot be bound.
//
//     GlobalShortcutsPortal &portal = GlobalShortcutsPortal::shared();
//     if (portal.isAvailable()) {
//         portal.setShortcut({QStringLiteral("suggestions"), tr("Open suggestions"), chord.portalTrigger()});
//         connect(&portal, &GlobalShortcutsPortal::activated, this, [](const QString &id) { ... });
//     }

#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace velmora {

class GlobalShortcutsPortal : public QObject {
    Q_OBJECT
public:
    struct Shortcut {
        QString id;
        QString description;
        QString preferredTrigger; // "CTRL+ALT+g"
    };

    static GlobalShortcutsPortal &shared();

    // Whether the session's portal offers global shortcuts (asked once).
    bool isAvailable();
    void setShortcut(const Shortcut &shortcut);
    void removeShortcut(const QString &id);
    QStringList boundIds() const { return m_boundIds; }

    // For tests: forget the session and what was learnt of the portal.
    void reset();

Q_SIGNALS:
    void activated(const QString &id);
    void deactivated(const QString &id);
    // The portal answered a binding with these shortcuts.
    void shortcutsBound(const QStringList &ids);

private Q_SLOTS:
    void onActivated(const QDBusMessage &message);
    void onDeactivated(const QDBusMessage &message);
    void onSessionCreated(const QDBusMessage &message);
    void onBound(const QDBusMessage &message);

private:
    GlobalShortcutsPortal();
    void scheduleBind();
    void createSession();
    void bind();
    QString requestPath(const QString &token) const;

    int m_available = -1; // unknown
    QString m_session;
    bool m_creating = false;
    bool m_bindScheduled = false;
    QList<Shortcut> m_shortcuts;
    QStringList m_boundIds;
    int m_tokenCounter = 0;
};

} // namespace velmora
