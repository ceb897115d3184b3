#pragma once

// The key events this process has just synthesized, so that the passive key
// listener does not take our own typing (a line break, a paste) for the user's
// keys. Events synthesized by others (tests, xdotool) are the user's.
// Internal to DesktopIntegration; main thread.

#include <QElapsedTimer>

#include <cstdint>
#include <deque>

namespace velmora {

class InjectedKeys {
public:
    static InjectedKeys &shared()
    {
        static InjectedKeys keys;
        return keys;
    }

    void expect(std::uint8_t keycode, bool pressed)
    {
        if (!m_clock.isValid())
            m_clock.start();
        m_pending.push_back({keycode, pressed, m_clock.elapsed()});
    }

    // Whether the event is one we synthesized; it is then taken off the list.
    bool consume(std::uint8_t keycode, bool pressed)
    {
        if (m_pending.empty())
            return false;
        const qint64 now = m_clock.elapsed();
        // An event the server never delivered back is forgotten after a while.
        while (!m_pending.empty() && now - m_pending.front().at > 2000)
            m_pending.pop_front();
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->keycode == keycode && it->pressed == pressed) {
                m_pending.erase(it);
                return true;
            }
        }
        return false;
    }

private:
    struct Pending {
        std::uint8_t keycode;
        bool pressed;
        qint64 at;
    };
    std::deque<Pending> m_pending;
    QElapsedTimer m_clock;
};

} // namespace velmora
