/*
 * Asks the X server about windows through blocking xcb round trips on one process-wide connection,
 * which shared() opens once and session() hands out only outside Wayland. The queries that take a
 * window climb the window tree from it, either to a process id or to a top-level frame. A request
 * that gets no reply ends in an empty result, not in an exception.
 */
#include "DesktopIntegration/X11Display.h"

#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace velmora {

X11Display *X11Display::shared()
{
    // The initialiser runs once, guarded by the language. A failed attempt is stored too, so later
    // calls return null without trying again.
    static std::unique_ptr<X11Display> display = []() -> std::unique_ptr<X11Display> {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return nullptr;
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        // xcb reports a failed connection through an error flag on a non-null object, which still
        // has to be released with xcb_disconnect.
        if (!connection || xcb_connection_has_error(connection)) {
            if (connection)
                xcb_disconnect(connection);
            return nullptr;
        }
        const xcb_setup_t *setup = xcb_get_setup(connection);
        return std::unique_ptr<X11Display>(new X11Display(connection, xcb_setup_roots_iterator(setup).data->root));
    }();
    return display.get();
}

X11Display::~X11Display()
{
    xcb_disconnect(m_connection);
}

X11Display *X11Display::session()
{
    return isX11Session() ? shared() : nullptr;
}

bool X11Display::isX11Session()
{
    // One sign of Wayland is enough: with WAYLAND_DISPLAY set, a DISPLAY of ":0" from Xwayland
    // still gives false.
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

std::uint32_t X11Display::atom(const char *name) const
{
    // The 0 is only_if_exists, so the server creates a name it does not know yet; XCB_ATOM_NONE
    // therefore means that the request failed.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(m_connection, 0, std::uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
    const std::uint32_t atom = reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

std::optional<std::uint32_t> X11Display::inputFocus() const
{
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    if (!reply)
        return std::nullopt;
    // The reply is malloc memory owned by the caller, so the value is copied out before it is
    // freed.
    const std::uint32_t window = reply->focus;
    std::free(reply);
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == m_root)
        return std::nullopt;
    return window;
}

std::optional<qint64> X11Display::processOfWindow(std::uint32_t window) const
{
    static const std::uint32_t pidAtom = atom("_NET_WM_PID");
    // The bound ends the climb after 32 levels, each of which can cost two round trips.
    for (int depth = 0; depth < 32 && window != XCB_NONE && window != m_root; ++depth) {
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (property) {
            // One 32-bit unit was requested. A window without the property answers with format 0,
            // so the parent is tried next.
            const bool found = property->format == 32 && xcb_get_property_value_length(property) >= 4;
            const std::uint32_t pid = found ? *static_cast<const std::uint32_t *>(xcb_get_property_value(property)) : 0;
            std::free(property);
            if (found)
                return qint64(pid);
        }
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        if (!tree)
            return std::nullopt;
        window = tree->parent;
        std::free(tree);
    }
    return std::nullopt;
}

std::optional<QRect> X11Display::frameOf(std::uint32_t window) const
{
    // Up to the child of the root: the application's top-level window.
    for (int depth = 0; depth < 32; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        if (!tree)
            return std::nullopt;
        const std::uint32_t parent = tree->parent;
        std::free(tree);
        // Geometry is relative to the parent, so only a direct child of the root has its position
        // in root coordinates.
        if (parent == XCB_NONE || parent == m_root)
            break;
        window = parent;
    }
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
    if (!geometry)
        return std::nullopt;
    const QRect frame(geometry->x, geometry->y, geometry->width, geometry->height);
    std::free(geometry);
    return frame.isEmpty() ? std::nullopt : std::optional<QRect>(frame);
}

} // namespace velmora
