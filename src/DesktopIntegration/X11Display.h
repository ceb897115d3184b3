#pragma once

// A connection of our own to the X server of the session, for requests that
// must not wait behind Qt's (input focus, window properties, synthesized keys).
// Absent when the session has no X display (Wayland without Xwayland, tests on
// the offscreen platform without DISPLAY). Internal to DesktopIntegration.

#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace velmora {

class X11Display {
public:
    // The shared connection, opened on first use; null without a display.
    static X11Display *shared();
    ~X11Display();

    xcb_connection_t *connection() const { return m_connection; }
    std::uint32_t root() const { return m_root; }

    // The window with the input focus; none for no window, PointerRoot or the root.
    std::optional<std::uint32_t> inputFocus() const;
    // The _NET_WM_PID of the window or of its nearest ancestor that has one.
    std::optional<qint64> processOfWindow(std::uint32_t window) const;
    std::uint32_t atom(const char *name) const;
    // The window's rectangle in root coordinates, that of its top-level
    // ancestor (the application's window); none when unreadable.
    std::optional<QRect> frameOf(std::uint32_t window) const;

    // Whether the session is an X11 one (not Wayland, even with Xwayland).
    static bool isX11Session();
    // The shared connection in an X11 session; null on Wayland, where
    // Xwayland's input focus says nothing of the Wayland windows.
    static X11Display *session();

private:
    X11Display(xcb_connection_t *connection, std::uint32_t root) : m_connection(connection), m_root(root) {}

    xcb_connection_t *m_connection;
    std::uint32_t m_root;
};

} // namespace velmora
