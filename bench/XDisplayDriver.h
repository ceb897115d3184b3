#pragma once

// What a benchmark needs of the X server to drive an application from outside
// as its user would: its top-level windows, the keyboard focus, keys pressed
// through XTest, and the window manager's ping (_NET_WM_PING), which a Qt
// application answers from its main thread, so that the time a ping waits for
// its answer is the time that thread was busy. No window manager may run: the
// driver focuses windows itself.

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::bench {

class XDisplayDriver {
public:
    XDisplayDriver() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_pid = atom("_NET_WM_PID");
        readKeyboard();
    }
    ~XDisplayDriver() { xcb_disconnect(m_connection); }
    XDisplayDriver(const XDisplayDriver &) = delete;
    XDisplayDriver &operator=(const XDisplayDriver &) = delete;

    bool connected() const { return !xcb_connection_has_error(m_connection); }

    // The viewable top-level windows of process pid, oldest first.
    std::vector<xcb_window_t> windowsOf(std::uint32_t pid)
    {
        std::vector<xcb_window_t> out;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree)
            return out;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t window = children[i];
            xcb_get_window_attributes_reply_t *attributes =
                xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
            const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
                            && !attributes->override_redirect;
            std::free(attributes);
            if (!shown)
                continue;
            xcb_get_property_reply_t *property = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, window, m_pid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            if (property && xcb_get_property_value_length(property) == 4
                && *static_cast<const std::uint32_t *>(xcb_get_property_value(property)) == pid)
                out.push_back(window);
            std::free(property);
        }
        std::free(tree);
        return out;
    }

    void focus(xcb_window_t window)
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

    // Presses and releases the key of keysym, with the modifiers' keys held.
    void press(std::uint32_t keysym, std::initializer_list<std::uint32_t> modifiers = {})
    {
        for (const std::uint32_t m : modifiers)
            key(keycode(m), true);
        key(keycode(keysym), true);
        key(keycode(keysym), false);
        for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m)
            key(keycode(*m), false);
        xcb_flush(m_connection);
    }
    // Lower-case letters, digits and spaces.
    void type(const std::string &text)
    {
        for (const char c : text)
            press(c == ' ' ? 0x20u : std::uint32_t(static_cast<unsigned char>(c)));
    }

    // Moves the pointer to x, y of the screen and clicks its first button
    // there; returns when the release is sent.
    void click(int x, int y)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, std::int16_t(x),
                            std::int16_t(y), 0);
        xcb_flush(m_connection);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }

    // The window's title (_NET_WM_NAME, UTF-8).
    std::string title(xcb_window_t window)
    {
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr);
        std::string out;
        if (property)
            out.assign(static_cast<const char *>(xcb_get_property_value(property)),
                       size_t(xcb_get_property_value_length(property)));
        std::free(property);
        return out;
    }

    static constexpr std::uint32_t kReturn = 0xff0d;
    static constexpr std::uint32_t kControl = 0xffe3;
    static constexpr std::uint32_t kShift = 0xffe1;

    // Pings window every interval from a thread of its own, each ping sent
    // once the one before was answered; kept until stopPinging(): the delay
    // of each answer (ms) and, when the main thread of process pid is given,
    // the CPU time that thread spent meanwhile (ms, from its schedstat): a
    // delay the thread spent waiting for a processor (a busy machine) is not
    // time it worked.
    struct Ping {
        double delay = 0;
        double busy = -1;
        double at = 0; // when it was sent, in seconds since the pinging started
        double monotonic = 0; // and on CLOCK_MONOTONIC (for perf record -k CLOCK_MONOTONIC)
    };
    void startPinging(xcb_window_t window, std::chrono::milliseconds interval, int pid = 0)
    {
        m_pinging = true;
        m_pinger = std::thread([this, window, interval, pid] { ping(window, interval, pid); });
    }
    std::vector<Ping> stopPinging()
    {
        m_pinging = false;
        if (m_pinger.joinable())
            m_pinger.join();
        std::lock_guard lock(m_mutex);
        return std::exchange(m_pings, {});
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    void readKeyboard()
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        m_minKeycode = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, std::uint8_t(count)), nullptr);
        if (!mapping)
            return;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping);
        m_perKeycode = mapping->keysyms_per_keycode;
        m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping));
        std::free(mapping);
    }

    std::uint8_t keycode(std::uint32_t keysym) const
    {
        // The first column: the key's own symbol, unshifted.
        for (size_t i = 0; m_perKeycode > 0 && i < m_keysyms.size(); i += m_perKeycode)
            if (m_keysyms[i] == keysym)
                return std::uint8_t(m_minKeycode + i / m_perKeycode);
        return 0;
    }

    void key(std::uint8_t code, bool pressed)
    {
        xcb_test_fake_input(m_connection, pressed ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
    }

    // The time the thread has run on a processor so far, in ms; -1 unknown.
    static double runMs(int pid)
    {
        if (pid <= 0)
            return -1;
        const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat";
        FILE *file = std::fopen(path.c_str(), "r");
        if (!file)
            return -1;
        unsigned long long ns = 0;
        const int read = std::fscanf(file, "%llu", &ns);
        std::fclose(file);
        return read == 1 ? double(ns) / 1e6 : -1;
    }

    // A connection of its own: its answers are read there.
    void ping(xcb_window_t window, std::chrono::milliseconds interval, int pid)
    {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t protocols = atom("WM_PROTOCOLS");
        const xcb_atom_t netPing = atom("_NET_WM_PING");
        std::uint32_t sequence = 1;
        using Clock = std::chrono::steady_clock;
        const auto started = Clock::now();
        auto next = started;
        while (m_pinging) {
            std::this_thread::sleep_until(next);
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = netPing;
            event.data.data32[1] = sequence;
            event.data.data32[2] = window;
            const double ranBefore = runMs(pid);
            timespec mono{};
            clock_gettime(CLOCK_MONOTONIC, &mono);
            const auto sent = Clock::now();
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
            xcb_flush(c);
            bool answered = false;
            while (!answered && m_pinging) {
                xcb_generic_event_t *e = xcb_poll_for_event(c);
                if (!e) {
                    if (xcb_connection_has_error(c))
                        break;
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    continue;
                }
                if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *reply = reinterpret_cast<const xcb_client_message_event_t *>(e);
                    answered = reply->type == protocols && reply->data.data32[0] == netPing
                            && reply->data.data32[1] == sequence;
                }
                std::free(e);
            }
            if (answered) {
                const double delay = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                const double ranAfter = runMs(pid);
                std::lock_guard lock(m_mutex);
                m_pings.push_back(Ping{delay, ranBefore < 0 || ranAfter < 0 ? -1 : ranAfter - ranBefore,
                                       std::chrono::duration<double>(sent - started).count(),
                                       double(mono.tv_sec) + double(mono.tv_nsec) / 1e9});
            }
            ++sequence;
            next = std::max(sent + interval, Clock::now());
        }
        xcb_disconnect(c);
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pid = XCB_ATOM_NONE;
    int m_minKeycode = 8;
    int m_perKeycode = 0;
    std::vector<xcb_keysym_t> m_keysyms;

    std::atomic<bool> m_pinging{false};
    std::thread m_pinger;
    std::mutex m_mutex;
    std::vector<Ping> m_pings;
};

// The frames an application paints into one of its windows, as the X server
// reports them (the damage extension, on a connection of its own), and what
// the window shows: with no compositor, what the server has of the window is
// what is on screen.
class FrameWatcher {
public:
    using Clock = std::chrono::steady_clock;
    // Pixels of the window from column left on, a row after the other.
    using Image = std::vector<std::uint32_t>;
    struct Frame {
        Clock::time_point at; // when its report came
        Image image;          // what the window showed just after it
    };

    FrameWatcher(xcb_window_t window, int left) : m_connection(xcb_connect(nullptr, nullptr)), m_window(window), m_left(left)
    {
        const xcb_query_extension_reply_t *extension = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!extension || !extension->present)
            return;
        m_event = extension->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (geometry) {
            m_width = geometry->width;
            m_height = geometry->height;
        }
        std::free(geometry);
        m_damage = xcb_generate_id(m_connection);
        xcb_damage_create(m_connection, m_damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(m_connection);
    }
    ~FrameWatcher() { xcb_disconnect(m_connection); }
    FrameWatcher(const FrameWatcher &) = delete;
    FrameWatcher &operator=(const FrameWatcher &) = delete;

    bool valid() const { return m_damage != 0 && m_width > m_left; }

    Image grab()
    {
        xcb_get_image_reply_t *reply = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, std::int16_t(m_left), 0,
                          std::uint16_t(m_width - m_left), std::uint16_t(m_height), ~0u),
            nullptr);
        Image image;
        if (reply && xcb_get_image_data_length(reply) == (m_width - m_left) * m_height * 4) {
            const auto *data = reinterpret_cast<const std::uint32_t *>(xcb_get_image_data(reply));
            image.assign(data, data + size_t(m_width - m_left) * size_t(m_height));
            for (std::uint32_t &pixel : image)
                pixel &= 0xffffffu;
        }
        std::free(reply);
        return image;
    }

    // The frames reported until deadline, each with the image shown just
    // after its report (reports that came while an image was read share it).
    std::vector<Frame> framesUntil(Clock::time_point deadline)
    {
        std::vector<Frame> frames;
        while (Clock::now() < deadline) {
            xcb_generic_event_t *e = xcb_poll_for_event(m_connection);
            if (!e) {
                if (xcb_connection_has_error(m_connection))
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            const bool damage = (e->response_type & 0x7f) == m_event;
            std::free(e);
            if (!damage)
                continue;
            const auto at = Clock::now();
            xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
            frames.push_back(Frame{at, grab()});
        }
        return frames;
    }
    // Forgets the reports so far.
    void drain()
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_connection))
            std::free(e);
        xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window;
    int m_left;
    int m_width = 0;
    int m_height = 0;
    std::uint8_t m_event = 0;
    xcb_damage_damage_t m_damage = 0;
};

} // namespace velmora::bench
