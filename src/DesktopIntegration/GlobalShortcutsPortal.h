#pragma once

// Global shortcuts on Wayland: the desktop portal's GlobalShortcuts interface
// (org.freedesktop.portal.GlobalShortcuts). The portal, not this process,
// watches the keys: we bind shortcuts by id with a description and a
// preferred trigger (which the desktop may change, or let the user choose),
// and hear Activated and Deactivated (press and release).
//
// One session per process, in the name of our application id (see
// PortalAppIdentity). Every change of the set binds the whole set again, once
// per turn of the event loop, in a new session: desktops bind what a session
// is created with (KDE) or what BindShortcuts names (the portal's own
// road), and both are asked. What the desktop really bound is read back
// (ListShortcuts, and ShortcutsChanged later) and logged: a shortcut it left
// out, or bound to no key, is shown as such.
//
//     GlobalShortcutsPortal &portal = GlobalShortcutsPortal::shared();
//     if (portal.isAvailable()) {
//         portal.setShortcut({QStringLiteral("suggestions"), tr("Open suggestions"), QStringLiteral("CTRL+ALT+g")});
//         connect(&portal, &GlobalShortcutsPortal::activated, this, [](const QString &id) { ... });
//     }

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

class GlobalShortcutsPortal : public QObject {
    Q_OBJECT
public:
    struct Shortcut {
        QString id;
        QString description;
        QString preferredTrigger; // "CTRL+ALT+g"; empty to let the desktop (the user) choose
    };
    // A shortcut as the desktop bound it.
    struct Bound {
        QString id;
        QString description;
        QString trigger; // the desktop's words for its keys ("Ctrl+Alt+D"); empty for none
    };
    enum class State {
        idle,        // nothing asked yet, or nothing to bind
        unavailable, // the session's portal has no global shortcuts
        binding,
        bound,       // the desktop answered; boundShortcuts() says what it bound
        failed,      // the desktop refused or did not answer
    };

    static GlobalShortcutsPortal &shared();

    // Whether the session's portal offers global shortcuts (asked once).
    bool isAvailable();
    void setShortcut(const Shortcut &shortcut);
    void removeShortcut(const QString &id);

    State state() const { return m_state; }
    QList<Shortcut> requested() const { return m_shortcuts; }
    QList<Bound> boundShortcuts() const { return m_bound; }
    std::optional<Bound> bound(const QString &id) const;
    QStringList boundIds() const;

    // For tests: forget the session and what was learnt of the portal.
    void reset();

    // The D-Bus types of the portal's shortcut lists, a(sa{sv}) (for tests that play the portal).
    static const char *shortcutsSignature() { return "a(sa{sv})"; }

Q_SIGNALS:
    void activated(const QString &id);
    void deactivated(const QString &id);
    // The desktop answered a binding; these are the ids it bound.
    void shortcutsBound(const QStringList &ids);
    void stateChanged();

private Q_SLOTS:
    void onActivated(const QDBusMessage &message);
    void onDeactivated(const QDBusMessage &message);
    void onShortcutsChanged(const QDBusMessage &message);

private:
    enum class Step { createSession, bindShortcuts, listShortcuts };

    GlobalShortcutsPortal();
    QDBusConnection bus() const;
    void scheduleBind();
    void rebind();
    void createSession();
    void bindShortcuts();
    void listShortcuts();
    void request(Step step, const QString &method, const QList<QVariant> &arguments, const QString &token);
    void answered(Step step, uint code, const QVariantMap &results);
    void takeBound(const QVariant &shortcuts);
    void setState(State state);
    void finish(const QVariant &shortcuts);
    QString nextToken();

    int m_available = -1; // unknown
    State m_state = State::idle;
    QString m_session;
    bool m_bindScheduled = false;
    QList<Shortcut> m_shortcuts;
    QList<Shortcut> m_sessionShortcuts; // what the current session was made with
    QList<Bound> m_bound;
    bool m_rebindAfter = false;         // the set changed while a binding was under way
    QPointer<class PortalRequest> m_request; // the one being waited for
    int m_tokenCounter = 0;
};

} // namespace velmora
