/*
 * Makes a window sticky on X11 by one of two ways, chosen by whether it is visible. A hidden
 * window gets its properties written directly, followed by a wait for the server; a visible one
 * has requests sent to the root window, where the window manager listens. isOnAllWorkspaces()
 * reads the same two properties back, so after a request it may give false until the window
 * manager has acted.
 */
#include "DesktopIntegration/WorkspacePlacement.h"

#include "DesktopIntegration/X11Display.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace velmora::WorkspacePlacement {

namespace {

constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr std::uint32_t kAdd = 1; // _NET_WM_STATE_ADD

// The atoms in a property, empty when it is missing, has another type or cannot be read. The
// reply's length is in bytes: 12 bytes make 3 atoms.
std::vector<std::uint32_t> atoms(xcb_connection_t *connection, std::uint32_t window, std::uint32_t property)
{
    std::vector<std::uint32_t> values;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// None is kept apart from 0, which is a real desktop number. The length check matters because a
// property of another type is answered with its format but no value.
std::optional<std::uint32_t> cardinal(xcb_connection_t *connection, std::uint32_t window, std::uint32_t property)
{
    std::optional<std::uint32_t> value;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

// The event names the window it is about but goes to the root window; the two masks are those a
// window manager selects there to receive such requests.
void sendToRoot(const X11Display &display, std::uint32_t window, std::uint32_t type, std::uint32_t d0, std::uint32_t d1)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[3] = 1; // a normal application
    xcb_send_event(display.connection(), 0, display.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
}

} // namespace

void showOnAllWorkspaces(QWindow &window)
{
    X11Display *display = X11Display::isX11Session() ? X11Display::shared() : nullptr;
    if (!display)
        return;
    xcb_connection_t *connection = display->connection();
    // winId() creates the native window if there is none yet, so there is something to set
    // properties on before the first show.
    const auto id = std::uint32_t(window.winId());
    static const std::uint32_t desktop = display->atom("_NET_WM_DESKTOP");
    static const std::uint32_t state = display->atom("_NET_WM_STATE");
    static const std::uint32_t sticky = display->atom("_NET_WM_STATE_STICKY");
    if (window.isVisible()) {
        // Mapped: only the window manager may change them now.
        sendToRoot(*display, id, desktop, kAllDesktops, 0);
        sendToRoot(*display, id, state, kAdd, sticky);
        // Nothing here waits for a reply, so without the flush the requests could stay in xcb's
        // buffer.
        xcb_flush(connection);
        return;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    // The write below replaces the whole list, so the states already set are read first and kept:
    // one state becomes that state plus sticky. If sticky is already there, nothing is written.
    std::vector<std::uint32_t> states = atoms(connection, id, state);
    if (std::find(states.begin(), states.end(), sticky) == states.end()) {
        states.push_back(sticky);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            std::uint32_t(states.size()), states.data());
    }
    // A round trip: the server has the properties before the toolkit maps the window.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

bool isOnAllWorkspaces(const QWindow &window)
{
    X11Display *display = X11Display::isX11Session() ? X11Display::shared() : nullptr;
    if (!display)
        return false;
    const auto id = std::uint32_t(window.winId());
    const std::vector<std::uint32_t> states = atoms(display->connection(), id, display->atom("_NET_WM_STATE"));
    const bool sticky = std::find(states.begin(), states.end(), display->atom("_NET_WM_STATE_STICKY")) != states.end();
    // Both must hold. A window without _NET_WM_DESKTOP gives none, which does not equal
    // kAllDesktops, so the answer is false.
    return sticky && cardinal(display->connection(), id, display->atom("_NET_WM_DESKTOP")) == kAllDesktops;
}

} // namespace velmora::WorkspacePlacement
