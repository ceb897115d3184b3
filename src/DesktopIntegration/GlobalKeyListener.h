#pragma once

// The passive system-wide key listener: XInput 2 raw key events of the X
// server's root window, so every key the user presses is seen (also a modifier
// alone, on press and on release) and still reaches the application it was
// meant for; nothing is grabbed. Keys this process synthesizes itself are left
// out. Only keys some subscriber asked for cost more than a table look-up, and
// no key costs a round trip to the X server.
//
// Subscribers name the keysyms they want (none: every key) and whether keys
// typed into this application's own windows count:
//
//     auto subscription = GlobalKeyListener::shared().subscribe(
//         {Keysym::Return}, GlobalKeyListener::Scope::OtherApplications,
//         [](const KeyEvent &event) { if (event.pressed && !event.isRepeat) ... });
//
// Keep the Subscription; dropping it unsubscribes. Handlers run on the main
// thread. Without an X11 session isAvailable() is false and no event comes:
// on Wayland use GlobalShortcutsPortal.

#include "DesktopIntegration/KeyChord.h"

#include <QList>
#include <QObject>

#include <array>
#include <bitset>
#include <functional>
#include <map>
#include <memory>

struct xcb_connection_t;
typedef struct _XCBKeySymbols xcb_key_symbols_t;
class QSocketNotifier;

namespace velmora {

class GlobalKeyListener : public QObject {
    Q_OBJECT
public:
    enum class Scope {
        OtherApplications, // not while a window of this application is active
        Everywhere,
    };
    using Handler = std::function<void(const KeyEvent &)>;

    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
        Subscription &operator=(Subscription &&other) noexcept;
        ~Subscription();
        explicit operator bool() const { return m_id != 0; }

    private:
        friend class GlobalKeyListener;
        explicit Subscription(int id) : m_id(id) {}
        int m_id = 0;
    };

    // The listener of this process, connected on first use.
    static GlobalKeyListener &shared();
    ~GlobalKeyListener() override;

    bool isAvailable() const { return m_connection != nullptr; }
    [[nodiscard]] Subscription subscribe(QList<std::uint32_t> keysyms, Scope scope, Handler handler);

    // Feeds one raw event as if it came from the server (benchmarks, tests).
    void handleRawKey(std::uint8_t keycode, bool pressed);
    // The modifiers the user holds down now (keys this process synthesizes
    // left out); none without an X11 session.
    KeyModifiers heldModifiers() const { return m_held; }
    // The keysym of a keycode in the current keymap (first level).
    std::uint32_t keysymOf(std::uint8_t keycode) const { return m_keysyms[keycode]; }

private:
    GlobalKeyListener();
    void readEvents();
    void loadKeymap();
    void updateCandidates();
    void unsubscribe(int id);
    static bool ownWindowHasFocus();

    struct Subscriber {
        QList<std::uint32_t> keysyms;
        Scope scope;
        Handler handler;
    };

    xcb_connection_t *m_connection = nullptr;
    xcb_key_symbols_t *m_symbols = nullptr;
    std::uint8_t m_xinputOpcode = 0;
    QSocketNotifier *m_notifier = nullptr;
    std::array<std::uint32_t, 256> m_keysyms{};
    std::array<std::uint8_t, 256> m_modifierOf{}; // KeyModifier bits of modifier keys
    std::bitset<256> m_down;
    std::bitset<256> m_candidate;
    bool m_everyKey = false;
    KeyModifiers m_held;
    std::map<int, Subscriber> m_subscribers;
    int m_nextId = 1;
};

} // namespace velmora
