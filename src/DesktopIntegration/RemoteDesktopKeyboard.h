#pragma once

// A keyboard through the desktop portal's RemoteDesktop interface, for the
// keys Velmora types or presses (a paste) where no X server takes
// synthesized keys (Wayland). The desktop asks the user, once, whether
// Velmora may use the keyboard; where the portal can keep that answer it
// hands back a restore token, kept by the store the application gives, and
// later sessions start with it without asking again. Keys go by keysym
// (NotifyKeyboardKeysym): the compositor finds them in its keymap.
//
// SyntheticKeyboard::shared() uses it once a session has started, so its
// callers (pasting, typing) need not know which keyboard they press.
//
//     RemoteDesktopKeyboard::shared().setRestoreTokenStore(load, save);
//     RemoteDesktopKeyboard::shared().requestAccess();   // the desktop may ask the user
//
// Main thread.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace velmora {

class RemoteDesktopKeyboard : public QObject {
    Q_OBJECT
public:
    enum class State { idle, starting, ready, refused, unavailable };

    static RemoteDesktopKeyboard &shared();

    // Where the permission the desktop granted is kept between runs.
    void setRestoreTokenStore(std::function<QString()> load, std::function<void(const QString &)> save);
    // Whether the session's portal has a RemoteDesktop interface (asked once).
    bool isAvailable();
    // Starts a session unless one runs or is starting: with a kept
    // permission the desktop restores it, else it asks the user.
    void requestAccess();
    State state() const { return m_state; }
    bool isReady() const { return m_state == State::ready; }

    // A key of the session's keyboard down or up.
    void key(std::uint32_t keysym, bool pressed);

    // For tests: forget the session.
    void reset();

Q_SIGNALS:
    void stateChanged();

private Q_SLOTS:
    void onClosed(const QDBusMessage &message);

private:
    enum class Step { createSession, selectDevices, start };

    RemoteDesktopKeyboard() = default;
    QDBusConnection bus() const;
    void request(Step step, const QString &method, const QList<QVariant> &arguments, const QString &token);
    void answered(Step step, uint code, const QVariantMap &results);
    void fail(State state);
    void setState(State state);
    void sendNextKey();

    int m_available = -1;
    uint m_version = 0;
    State m_state = State::idle;
    QString m_session;
    QPointer<class PortalRequest> m_request;
    int m_tokenCounter = 0;
    std::function<QString()> m_loadToken;
    std::function<void(const QString &)> m_saveToken;
    // Keys not yet taken: one is sent when the portal has answered the one before
    // (it may handle calls that arrive together in any order).
    std::deque<std::pair<std::uint32_t, bool>> m_keys;
    bool m_sending = false;
};

} // namespace velmora
