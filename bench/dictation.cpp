// Dictation, measured (a driver, not a Google Benchmark):
//
// 1. The streaming differ: a 10,000-character transcript reaching it in 1,000
//    growing versions; the cost of a version at the end against the start.
// 2. With a display and the accessibility bus (xvfb-run ... dbus-run-session --
//    scripts/with-keyring.sh build/bench/bench_dictation): making the window
//    ahead, then the shortcut's press, injected through XTest, to the first
//    frame of the dictation window.
// 3. The recognizer's final 200-character text to its last character in the Qt
//    target's field, through the accessibility bus and through the clipboard.
#include "Median.h"
#include "support/TextTargets.h"
#include "support/qml/QmlHarness.h"
#include "Velmora/VoiceInput/DictationFixture.h"

#include "DesktopIntegration/GlobalKeyListener.h"
#include "DesktopIntegration/TextStreamingDiffer.h"
#include "Velmora/VoiceInput/QmlVoiceInputWindow.h"
#include "Velmora/VoiceInput/VoiceInputService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTextStream>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <vector>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

QTextStream out(stdout);

// "median M ms, max X ms (N runs)".
QString summary(const std::vector<double> &samples)
{
    const double most = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
    return QStringLiteral("median %1 ms, max %2 ms (%3 runs)").arg(bench::median(samples)).arg(most).arg(samples.size());
}

void differ()
{
    // Words with an accent written as a combining mark and an emoji now and then.
    const QStringList words{QStringLiteral("the"), QStringLiteral("quick"), QStringLiteral("cafe\u0301"),
                            QStringLiteral("dictation"), QStringLiteral("\U0001F600"), QStringLiteral("of"),
                            QStringLiteral("text")};
    QString transcript;
    for (int i = 0; transcript.size() < 11000; ++i)
        transcript += words[i % words.size()] + u' ';
    constexpr int versions = 1000;
    constexpr int rounds = 20;
    std::vector<double> first(rounds), last(rounds);
    for (int round = 0; round < rounds; ++round) {
        TextStreamingDiffer diff;
        QElapsedTimer clock;
        qint64 start = 0, end = 0;
        for (int v = 1; v <= versions; ++v) {
            // Each version is longer, and its last word is often revised.
            QString version = transcript.left(v * 10);
            if (v % 3 == 0)
                version += QStringLiteral("hm");
            clock.start();
            const auto parts = diff.diff(version);
            const qint64 spent = clock.nsecsElapsed();
            if (v <= 100)
                start += spent;
            else if (v > versions - 100)
                end += spent;
            Q_UNUSED(parts);
        }
        first[round] = double(start) / 100 / 1000.0;
        last[round] = double(end) / 100 / 1000.0;
    }
    out << "differ, per version: " << bench::median(first) << " µs among the first 100, " << bench::median(last)
        << " µs among the last 100 (of 10,000 characters), ratio " << bench::median(last) / bench::median(first) << "\n";
    out.flush();
}

// Presses or releases a key through XTest from this process, as a user's key.
class Keyboard {
public:
    Keyboard() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~Keyboard() { xcb_disconnect(m_connection); }
    void send(std::uint8_t keycode, bool pressed)
    {
        xcb_test_fake_input(m_connection, pressed ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t *m_connection;
};

std::uint8_t keycodeOf(std::uint32_t keysym)
{
    for (int code = 8; code < 256; ++code)
        if (GlobalKeyListener::shared().keysymOf(std::uint8_t(code)) == keysym)
            return std::uint8_t(code);
    return 0;
}

// The focused field with its EditableText left out: the text goes by paste.
struct PastingField final : FocusedField {
    using FocusedField::FocusedField;
    bool canWriteAccessibly() override { return false; }
};

class Bench : public test::DictationFixture {
public:
    explicit Bench(bool clipboard)
    {
        settings.setShortcutKey(ShortcutKey::rightOption);
        settings.setCopyToClipboard(false);
        environment.requestAccessibility = [] { return true; };
        environment.focusedField = [clipboard]() -> std::shared_ptr<WriteTarget> {
            std::shared_ptr<FocusedField> focused = FocusedField::now();
            if (clipboard)
                return std::make_shared<PastingField>(focused->element(), focused->window());
            return focused;
        };
        windows = std::make_unique<QmlVoiceInputWindow>(qml.engine());
        VoiceInputService::Environment env;
        env.settings = &settings;
        env.dictation = environment;
        env.windows = windows.get();
        env.runsBridge = false;
        service = std::make_shared<VoiceInputService>(env);
        service->start();
    }
    ~Bench() { service->stop(); }

    QmlHarness qml;
    std::unique_ptr<QmlVoiceInputWindow> windows;
    std::shared_ptr<VoiceInputService> service;
};

void pressToWindow()
{
    Bench bench(false);
    bench.held = std::make_shared<test::HeldRecognizer::Shared>();
    Keyboard keyboard;
    const std::uint8_t altR = keycodeOf(Keysym::Alt_R);
    std::vector<double> samples;
    double firstShow = 0;
    // The service makes the window a moment after it starts; here at once, timed.
    QElapsedTimer preparing;
    preparing.start();
    bench.windows->prepare();
    const double prepared = double(preparing.nsecsElapsed()) / 1e6;
    for (int round = 0; round < 21; ++round) {
        QElapsedTimer clock;
        bool framed = false;
        QMetaObject::Connection frame;
        const auto watch = [&] {
            if (QQuickWindow *window = bench.windows->window())
                frame = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&, window] {
                    if (!framed && window->isVisible()) {
                        framed = true;
                        const double ms = double(clock.nsecsElapsed()) / 1e6;
                        if (round == 0)
                            firstShow = ms;
                        else
                            samples.push_back(ms);
                    }
                });
        };
        watch();
        // The window is made on the first dictation: follow it from its creation.
        QMetaObject::Connection created =
            QObject::connect(bench.service.get(), &VoiceInputService::windowShown, bench.service.get(), [&] {
                if (!frame)
                    watch();
            });
        clock.start();
        keyboard.send(altR, true);
        keyboard.send(altR, false);
        test::spinUntil([&] { return framed; }, 5s);
        QObject::disconnect(frame);
        QObject::disconnect(created);
        if (auto state = bench.service->currentState())
            state->cancel();
        test::spinUntil([&] { return !bench.service->isRecording(); }, 5s);
        test::spinFor(50ms);
    }
    out << "dictation window made ahead: " << prepared << " ms; shortcut press to the window on screen: first "
        << firstShow << " ms, then " << summary(samples) << "\n";
    out.flush();
}

void finalTextToField(test::TextTarget &target, bool clipboard)
{
    Bench bench(clipboard);
    QString text;
    while (text.size() < 200)
        text += QStringLiteral("Dictated words land where the caret was. ");
    text.truncate(200);
    std::vector<double> samples;
    for (int round = 0; round < 15; ++round) {
        target.setText(QStringLiteral("multi"), QStringLiteral("x"));
        target.focus(QStringLiteral("multi"));
        target.setCaret(QStringLiteral("multi"), 1);
        bench.held = std::make_shared<test::HeldRecognizer::Shared>();
        bench.held->finalText = text;
        bench.service->handleKeyDown();
        bench.service->handleKeyUp();
        if (!test::spinUntil([&] { return !bench.microphones.empty() && bench.microphones.back()->started; }, 5s))
            continue;
        bench.service->currentState()->stopRecording();
        test::spinUntil([&] { return bench.held->audioEnded; }, 5s);
        test::spinFor(20ms);
        QElapsedTimer clock;
        clock.start();
        bench.held->release();
        const QString expected = QStringLiteral("x") + text;
        if (!target.waitForText(QStringLiteral("multi"), [&](const QString &now) { return now == expected; }, 5s))
            continue;
        samples.push_back(double(clock.nsecsElapsed()) / 1e6);
        test::spinUntil([&] { return !bench.service->isRecording(); }, 5s);
    }
    out << "final 200-character text to its last character in the field, "
        << (clipboard ? "by the clipboard: " : "by the accessibility bus: ") << summary(samples) << "\n";
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    differ();
    if (!GlobalKeyListener::shared().isAvailable()) {
        out << "no X11 session: the rest needs a display\n";
        return 0;
    }
    if (!test::enableAccessibilityBus()) {
        out << "no accessibility bus: run inside dbus-run-session\n";
        return 1;
    }
    pressToWindow();
    test::TextTarget target(test::TextTarget::Toolkit::Qt);
    if (!target.start()) {
        out << "the Qt target did not start\n";
        return 1;
    }
    finalTextToField(target, false);
    finalTextToField(target, true);
    return 0;
}
