// Each insertion strategy writes "a😀é" and a line break into the Qt and the
// GTK target, deletes backwards, and (the clipboard one) gives the user's
// clipboard back once the target has taken the paste, even from a target
// slow to take it or one that reads the text of one paste twice.
#include "support/TextTargets.h"
#include "support/XClipboard.h"

#include "DesktopIntegration/TextInsertion.h"
#include "DesktopIntegration/X11Display.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora {
namespace {

using test::TextTarget;

enum class Strategy { Accessible, Clipboard, KeyPress };

const char *strategyName(Strategy strategy)
{
    switch (strategy) {
    case Strategy::Accessible:
        return "Accessible";
    case Strategy::Clipboard:
        return "Clipboard";
    case Strategy::KeyPress:
        return "KeyPress";
    }
    return "";
}

using test::clipboardFromXclip;
using test::clipboardThroughXclip;

using Case = std::tuple<Strategy, TextTarget::Toolkit>;

class Insertion : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::enableAccessibilityBus()); }

    void SetUp() override
    {
        target = std::make_unique<TextTarget>(std::get<1>(GetParam()));
        ASSERT_TRUE(target->start());
        ASSERT_TRUE(target->setText(QStringLiteral("multi"), QStringLiteral("x")));
        ASSERT_TRUE(target->focus(QStringLiteral("multi")));
        ASSERT_TRUE(target->setCaret(QStringLiteral("multi"), 1));
        switch (std::get<0>(GetParam())) {
        case Strategy::Accessible:
            insertion = std::make_unique<AccessibleTextInsertion>(*AccessibleElementHelper::focusedElement());
            break;
        case Strategy::Clipboard:
            insertion = std::make_unique<ClipboardTextInsertion>();
            break;
        case Strategy::KeyPress:
            insertion = std::make_unique<KeyPressTextInsertion>(std::chrono::microseconds(1000));
            break;
        }
    }

    std::unique_ptr<TextTarget> target;
    std::unique_ptr<TextInsertionProtocol> insertion;
};

TEST_P(Insertion, WritesEmojiAccentAndLineBreakThenDeletesBackwards)
{
    const QString expected = QStringLiteral("xa\U0001F600\u00e9\nb");
    insertion->insert(QStringLiteral("a\U0001F600\u00e9\n"));
    insertion->insert(QStringLiteral("b"));
    test::await(insertion->finished());
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [&](const QString &now) { return now == expected; }))
        << target->text(QStringLiteral("multi")).toStdString();

    test::await(insertion->deleteBackward());
    test::await(insertion->deleteBackward());
    test::await(insertion->deleteBackward());
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("xa\U0001F600"); }))
        << target->text(QStringLiteral("multi")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    StrategiesAndTargets, Insertion,
    ::testing::Combine(::testing::Values(Strategy::Accessible, Strategy::Clipboard, Strategy::KeyPress),
                       ::testing::Values(TextTarget::Toolkit::Qt, TextTarget::Toolkit::Gtk)),
    [](const auto &info) {
        return std::string(strategyName(std::get<0>(info.param)))
               + (std::get<1>(info.param) == TextTarget::Toolkit::Qt ? "Qt" : "Gtk");
    });

const QByteArray usersClipboard = "the user's own clipboard";

// The GTK target with the keyboard in its editor, and the user's clipboard
// held by another application.
bool startWithTheUsersClipboard(TextTarget &target)
{
    return test::enableAccessibilityBus() && target.start() && target.focus(QStringLiteral("multi"))
           && clipboardFromXclip(usersClipboard);
}

TEST(ClipboardInsertion, GivesTheUsersClipboardBackAfterThePaste)
{
    TextTarget target(TextTarget::Toolkit::Gtk);
    ASSERT_TRUE(startWithTheUsersClipboard(target));

    ClipboardTextInsertion insertion;
    insertion.saveClipboard();
    ASSERT_TRUE(insertion.savedContents());
    insertion.insert(QStringLiteral("pasted"));
    insertion.restoreClipboard();
    EXPECT_FALSE(insertion.savedContents());
    test::await(insertion.finished());

    ASSERT_TRUE(target.waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("pasted"); }));
    EXPECT_EQ(clipboardThroughXclip(), usersClipboard);
}

// The user copies something while the restore waits for the target to stop
// reading: the new copy stays, what was saved before the paste does not come
// over it. The copy is made in another application, then in a Velmora window
// (a code block's copy button), where this process owns the clipboard before
// and after it.
TEST(ClipboardInsertion, ACopyMadeBeforeTheClipboardIsBackStays)
{
    const std::pair<QByteArray, std::function<bool()>> copies[] = {
        {"a newer copy", [] { return clipboardFromXclip("a newer copy"); }},
        {"a copy made in Velmora",
         [] {
             QGuiApplication::clipboard()->setText(QStringLiteral("a copy made in Velmora"), QClipboard::Clipboard);
             return true;
         }},
    };
    for (const auto &[copied, copy] : copies) {
        SCOPED_TRACE(copied.toStdString());
        TextTarget target(TextTarget::Toolkit::Gtk);
        ASSERT_TRUE(startWithTheUsersClipboard(target));
        ClipboardTextInsertion insertion;
        insertion.saveClipboard();
        EXPECT_TRUE(test::await(insertion.pasteTaken(QStringLiteral("pasted"))));
        insertion.restoreClipboard();
        ASSERT_TRUE(copy());
        test::await(insertion.finished());
        EXPECT_EQ(clipboardThroughXclip(), copied);
    }
}

// Another application reads the clipboard just before a paste (a clipboard
// manager does so each time it changes), and the target is slow to handle
// Ctrl+V: only the target's read says the paste is over. The target must get
// the pasted text, not the user's clipboard put back meanwhile.
TEST(ClipboardInsertion, WaitsForTheTargetsReadNotAnEarlierOne)
{
    TextTarget target(TextTarget::Toolkit::Gtk);
    ASSERT_TRUE(startWithTheUsersClipboard(target));
    ClipboardTextInsertion insertion;
    insertion.saveClipboard();
    EXPECT_TRUE(test::await(insertion.pasteTaken(QStringLiteral("a"))));
    ASSERT_EQ(clipboardThroughXclip(), QByteArray("a"));

    const qint64 pid = target.pid();
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    QTimer::singleShot(std::chrono::milliseconds(400), [pid] { ::kill(pid_t(pid), SIGCONT); });
    EXPECT_TRUE(test::await(insertion.pasteTaken(QStringLiteral("b"))));
    insertion.restoreClipboard();
    test::await(insertion.finished());
    EXPECT_TRUE(target.waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("ab"); }))
        << target.text(QStringLiteral("multi")).toStdString();
    EXPECT_EQ(clipboardThroughXclip(), usersClipboard);
}

// A window of its own with the keyboard focus that, on Ctrl+V, reads the
// clipboard's text twice, the second time a while after the first, and keeps
// what the second read gave: a browser asks again for the text of one paste,
// and on a loaded machine well apart.
class TwiceReadingTarget {
public:
    explicit TwiceReadingTarget(std::chrono::milliseconds gap)
    {
        std::promise<bool> focused;
        m_ready = focused.get_future();
        m_thread = std::thread([this, gap, focused = std::move(focused)]() mutable { run(gap, focused); });
    }
    ~TwiceReadingTarget()
    {
        m_stop = true;
        m_thread.join();
    }
    bool focused() { return m_ready.get(); }
    // The text of the second read, once there.
    std::optional<QByteArray> pasted() const
    {
        std::lock_guard lock(m_mutex);
        return m_pasted;
    }

private:
    void run(std::chrono::milliseconds gap, std::promise<bool> &focused)
    {
        // Atoms are the server's: the same on this window's own connection.
        const X11Display *display = X11Display::shared();
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        if (!display || xcb_connection_has_error(c)) {
            focused.set_value(false);
            xcb_disconnect(c);
            return;
        }
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t window = xcb_generate_id(c);
        const std::uint32_t values[] = {1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, window);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        focused.set_value(focus && focus->focus == window);
        std::free(focus);
        const xcb_atom_t clipboard = display->atom("CLIPBOARD"), utf8 = display->atom("UTF8_STRING"),
                         into = display->atom("PASTED");
        std::optional<QByteArray> last;
        int reads = 0;
        auto read = [&] {
            xcb_convert_selection(c, window, clipboard, utf8, into, XCB_CURRENT_TIME);
            xcb_flush(c);
        };
        std::chrono::steady_clock::time_point again{};
        while (!m_stop) {
            if (reads == 1 && again != std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() >= again) {
                again = {};
                read();
            }
            xcb_generic_event_t *event = xcb_poll_for_event(c);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const int type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS && (reinterpret_cast<xcb_key_press_event_t *>(event)->state & XCB_MOD_MASK_CONTROL)
                && reads == 0) {
                read();
            } else if (type == XCB_SELECTION_NOTIFY) {
                xcb_get_property_reply_t *value = xcb_get_property_reply(
                    c, xcb_get_property(c, 1, window, into, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr);
                last = value ? QByteArray(static_cast<const char *>(xcb_get_property_value(value)),
                                          xcb_get_property_value_length(value))
                             : QByteArray();
                std::free(value);
                if (++reads == 1) {
                    again = std::chrono::steady_clock::now() + gap;
                } else {
                    std::lock_guard lock(m_mutex);
                    m_pasted = last;
                }
            }
            std::free(event);
        }
        xcb_destroy_window(c, window);
        xcb_disconnect(c);
    }

    std::thread m_thread;
    std::future<bool> m_ready;
    std::atomic<bool> m_stop = false;
    mutable std::mutex m_mutex;
    std::optional<QByteArray> m_pasted;
};

// The target asks again for the text of the paste 300 ms after its first
// read: the user's clipboard must not be back by then.
TEST(ClipboardInsertion, GivesTheClipboardBackOnlyOnceTheTargetStoppedReading)
{
    ASSERT_TRUE(clipboardFromXclip(usersClipboard));
    TwiceReadingTarget target(std::chrono::milliseconds(300));
    ASSERT_TRUE(target.focused());
    ClipboardTextInsertion insertion;
    insertion.saveClipboard();
    EXPECT_TRUE(test::await(insertion.pasteTaken(QStringLiteral("pasted"))));
    insertion.restoreClipboard();
    test::await(insertion.finished());
    ASSERT_TRUE(test::spinUntil([&] { return target.pasted().has_value(); }));
    EXPECT_EQ(target.pasted()->toStdString(), "pasted");
    EXPECT_EQ(clipboardThroughXclip(), usersClipboard);
}

// Two insertions at once (a dictation's and an inline answer's): each paste
// reaches the target with its own text, in order, and neither's restore comes
// between the other's paste and its target's read.
TEST(ClipboardInsertion, TwoInsertionsPasteInTurnAndGiveTheClipboardBackOnce)
{
    TextTarget target(TextTarget::Toolkit::Gtk);
    ASSERT_TRUE(startWithTheUsersClipboard(target));
    ClipboardTextInsertion first, second;
    for (auto [insertion, text] : {std::pair{&first, "a"}, std::pair{&second, "b"}}) {
        insertion->saveClipboard();
        insertion->insert(QString::fromLatin1(text));
        insertion->restoreClipboard();
    }
    test::await(first.finished());
    test::await(second.finished());
    EXPECT_TRUE(target.waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("ab"); }))
        << target.text(QStringLiteral("multi")).toStdString();
    EXPECT_EQ(clipboardThroughXclip(), usersClipboard);
}

TEST(ClipboardInsertion, RestoringWithoutASaveChangesNothing)
{
    ClipboardTextInsertion insertion;
    insertion.restoreClipboard();
    EXPECT_FALSE(insertion.savedContents());
    test::await(insertion.finished());
}

TEST(TextForTarget, ATerminalGetsNoLineBreak)
{
    EXPECT_EQ(textForTarget(QStringLiteral("ls\nrm -rf x\r\n"), true), QStringLiteral("ls rm -rf x "));
    EXPECT_EQ(textForTarget(QStringLiteral("a\nb"), false), QStringLiteral("a\nb"));
}

} // namespace
} // namespace velmora
