/*
 * Asks the compositor for its keymap over a separate connection and answers which characters that
 * layout can type. Control runs through listeners: the registry announces a seat, the seat a
 * keyboard, and the keyboard sends a keymap that load() turns into a set of keysyms. The
 * constructor drives this with blocking round trips; afterwards a socket notifier dispatches
 * events, so a later keymap replaces the set. types() and typesAll() only look into that set,
 * which all listeners reach through the one Data.
 */
#include "DesktopIntegration/WaylandKeymap.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <set>

namespace velmora {

struct WaylandKeymap::Data {
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_seat *seat = nullptr;
    wl_keyboard *keyboard = nullptr;
    std::unique_ptr<QSocketNotifier> events;
    // The keysyms the first layout's keys give at their first two levels.
    std::set<xkb_keysym_t> keysyms;
    // Set once a keymap has compiled; it ends the constructor's round trips and decides whether
    // shared() hands the object out.
    bool received = false;

    // Takes over fd and closes it; the mapping stays valid without it. A size of 0 makes mmap
    // fail, so size - 1 below cannot wrap around. That one byte is the text's terminating NUL,
    // which is not part of the keymap.
    void load(int fd, std::uint32_t size)
    {
        void *map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (map == MAP_FAILED)
            return;
        xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_keymap *keymap = context ? xkb_keymap_new_from_buffer(context, static_cast<const char *>(map), size - 1,
                                                                  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
                                     : nullptr;
        ::munmap(map, size);
        if (keymap) {
            // Cleared only after the new keymap compiled: one that does not leaves the former set
            // in use.
            keysyms.clear();
            const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
            for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
                // Level 0 is the plain key and level 1 usually the one with Shift: a US "a" key
                // adds "a" and "A". A key with no levels in this layout adds nothing, and
                // characters on higher levels (AltGr) are left out.
                for (xkb_level_index_t level = 0; level < 2 && level < xkb_keymap_num_levels_for_key(keymap, key, 0);
                     ++level) {
                    const xkb_keysym_t *syms = nullptr;
                    const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms);
                    for (int i = 0; i < count; ++i)
                        keysyms.insert(syms[i]);
                }
            }
            received = true;
            xkb_keymap_unref(keymap);
        }
        if (context)
            xkb_context_unref(context);
    }
};

namespace {

void keymapEvent(void *data, wl_keyboard *, std::uint32_t format, int fd, std::uint32_t size)
{
    auto *d = static_cast<WaylandKeymap::Data *>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
        d->load(fd, size);
    else
        ::close(fd);
}
// libwayland needs a handler for each event that arrives, so the events of no interest here get
// empty ones.
void enterEvent(void *, wl_keyboard *, std::uint32_t, wl_surface *, wl_array *) {}
void leaveEvent(void *, wl_keyboard *, std::uint32_t, wl_surface *) {}
void keyEvent(void *, wl_keyboard *, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void modifiersEvent(void *, wl_keyboard *, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void repeatEvent(void *, wl_keyboard *, std::int32_t, std::int32_t) {}
const wl_keyboard_listener keyboardListener{keymapEvent, enterEvent, leaveEvent, keyEvent, modifiersEvent, repeatEvent};

void seatCapabilities(void *data, wl_seat *seat, std::uint32_t capabilities)
{
    auto *d = static_cast<WaylandKeymap::Data *>(data);
    // Capabilities may be announced again; the check on keyboard keeps a second one from being
    // made.
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !d->keyboard) {
        d->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(d->keyboard, &keyboardListener, d);
    }
}
void seatName(void *, wl_seat *, const char *) {}
const wl_seat_listener seatListener{seatCapabilities, seatName};

void globalAdded(void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t)
{
    auto *d = static_cast<WaylandKeymap::Data *>(data);
    if (!d->seat && std::string_view(interface) == wl_seat_interface.name) {
        // The first seat is the one used. Version 1 already has the capabilities event and the
        // request for a keyboard.
        d->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(d->seat, &seatListener, d);
    }
}
void globalRemoved(void *, wl_registry *, std::uint32_t) {}
const wl_registry_listener registryListener{globalAdded, globalRemoved};

} // namespace

WaylandKeymap *WaylandKeymap::shared()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return nullptr;
    // Made on the first call in a Wayland session. A failure is kept too: later calls return null
    // without connecting again.
    static std::unique_ptr<WaylandKeymap> keymap = []() -> std::unique_ptr<WaylandKeymap> {
        std::unique_ptr<WaylandKeymap> made(new WaylandKeymap);
        return made->d->received ? std::move(made) : nullptr;
    }();
    return keymap.get();
}

WaylandKeymap::WaylandKeymap() : d(std::make_unique<Data>())
{
    d->display = wl_display_connect(nullptr);
    if (!d->display)
        return;
    d->registry = wl_display_get_registry(d->display);
    wl_registry_add_listener(d->registry, &registryListener, d.get());
    // The seat, its keyboard, the keymap: each answers the round trip before.
    for (int i = 0; i < 4 && !d->received; ++i)
        wl_display_roundtrip(d->display);
    // A new layout comes as a new keymap.
    d->events = std::make_unique<QSocketNotifier>(wl_display_get_fd(d->display), QSocketNotifier::Read);
    // The notifier is also the connection's context, so the lambda ends with it and does not
    // outlive the Data that owns it.
    QObject::connect(d->events.get(), &QSocketNotifier::activated, d->events.get(), [data = d.get()] {
        // A negative result means the connection is broken; its socket could stay readable and
        // fire the notifier without end.
        if (wl_display_dispatch(data->display) < 0)
            data->events->setEnabled(false);
    });
    wl_display_flush(d->display);
}

WaylandKeymap::~WaylandKeymap()
{
    // The notifier goes before the disconnect closes its descriptor, and the proxies before the
    // display they belong to. The null checks cover a constructor that got only part of the way.
    d->events.reset();
    if (d->keyboard)
        wl_keyboard_destroy(d->keyboard);
    if (d->seat)
        wl_seat_destroy(d->seat);
    if (d->registry)
        wl_registry_destroy(d->registry);
    if (d->display)
        wl_display_disconnect(d->display);
}

bool WaylandKeymap::types(char32_t scalar) const
{
    // U+00FC becomes the keysym 0xfc, present on a German layout and absent on a US one. A
    // character reached only through a dead key is not found, since the set holds the keysyms of
    // single keys.
    return d->keysyms.count(xkb_utf32_to_keysym(scalar)) > 0;
}

bool WaylandKeymap::typesAll(QStringView text) const
{
    // Works on whole code points, so a surrogate pair is looked up as one character. Empty text
    // gives true.
    for (char32_t scalar : text.toUcs4()) {
        // xkbcommon maps a line feed to the Linefeed keysym, not to the Return key that types a
        // line break, so both break characters are looked up as Return.
        if (scalar == u'\n' || scalar == u'\r')
            scalar = 0; // Return
        if (scalar == 0 ? !d->keysyms.count(XKB_KEY_Return) : !types(scalar))
            return false;
    }
    return true;
}

} // namespace velmora
