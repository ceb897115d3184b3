// The dictation's floating window in its real QML over a real dictation (the
// fixture's fed microphone, scripted recognizer and recording field): what it
// shows in each phase, its stop and close buttons, and a failure's alert,
// whose buttons fit the failure and each reach the dictation in their own way
// (the help window on the missing permission, a retry that types the
// recording's text, OK that dismisses).
#include "DictationFixture.h"

#include "support/qml/QmlHarness.h"
#include "support/qml/QuickItems.h"

#include "Velmora/VoiceInput/PermissionHelp.h"
#include "Velmora/VoiceInput/QmlVoiceInputWindow.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Phase = VoiceInputState::WindowState;
using test::chunk;

// The voice-input help window the application opens, if one is up.
QQuickWindow *helpWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->title() == QStringLiteral("Voice Input Help"))
            return qobject_cast<QQuickWindow *>(window);
    return nullptr;
}

class DictationWindow : public ::testing::Test, protected test::DictationFixture {
protected:
    DictationWindow()
    {
        // As the application: "Open Settings" shows the help window.
        environment.openPermissionHelp = DictationEnvironment::application().openPermissionHelp;
        PermissionHelp::install(h.engine());
    }
    ~DictationWindow() override
    {
        if (QQuickWindow *help = helpWindow())
            delete help;
    }

    std::shared_ptr<VoiceInputState> show()
    {
        auto state = makeState();
        windows.show(*state);
        return state;
    }
    QQuickItem *item(const QString &name) const { return test::findItem(windows.window()->contentItem(), name); }
    bool shows(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    void click(QQuickWindow *window, QQuickItem *target)
    {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible());
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        ASSERT_TRUE(h.waitForFrame(window));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    void click(const QString &name) { click(windows.window(), item(name)); }
    bool waitUntil(const std::function<bool()> &done) { return test::spinUntil(done, 10s); }

    QmlHarness h;
    QmlVoiceInputWindow windows{h.engine()};
};

TEST_F(DictationWindow, EachPhaseShowsItsControl)
{
    auto state = show();
    ASSERT_NE(windows.window(), nullptr);
    struct Case {
        Phase phase;
        const char *transcript;
        const char *control; // the one of stopButton, progressRing, failureSymbol shown
        const char *symbol;  // in the ring
        const char *letter;
        bool transcriptShown;
    };
    const Case cases[] = {
        {Phase::recording, "", "stopButton", nullptr, nullptr, false},
        {Phase::uploading, "", "progressRing", "arrow.up", "", false},
        {Phase::transcripting, "Hello wor", "progressRing", "character.bubble", "A", true},
        {Phase::transcripting, "", "progressRing", "character.bubble", "A", false},
        {Phase::translating, "Hello world", "progressRing", "character.bubble", "", false},
        {Phase::error, "", "failureSymbol", nullptr, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.phase));
        state->setInputState(c.phase);
        state->setTranscriptText(QString::fromUtf8(c.transcript));
        for (const char *control : {"stopButton", "progressRing", "failureSymbol"})
            EXPECT_EQ(shows(QString::fromUtf8(control)), qstrcmp(control, c.control) == 0) << control;
        if (c.symbol) {
            EXPECT_EQ(item(QStringLiteral("phaseSymbol"))->property("symbol").toString(), QString::fromUtf8(c.symbol));
            EXPECT_EQ(item(QStringLiteral("phaseSymbol"))->property("letter").toString(), QString::fromUtf8(c.letter));
        }
        EXPECT_EQ(shows(QStringLiteral("transcriptLine")), c.transcriptShown);
        if (c.transcriptShown) {
            EXPECT_EQ(item(QStringLiteral("transcriptLine"))->property("text").toString(), QString::fromUtf8(c.transcript));
        }
        EXPECT_FALSE(shows(QStringLiteral("alert"))) << "no failure, no alert";
    }
}

TEST_F(DictationWindow, StopTypesTheTextAndCloseAbandonsIt)
{
    // A recognizer that answers at the end: the stop button stays until the user presses it.
    scripts.push_back({.finals = {chunk("Hello world", true)}});
    auto state = show();
    state->startTranscription();
    ASSERT_TRUE(waitUntil([&] { return state->pipeline() && !microphones.empty() && microphones.back()->started; }));
    speak(2);
    click(QStringLiteral("stopButton"));
    ASSERT_TRUE(waitUntil([&] { return dismissals == 1; }));
    EXPECT_EQ(field->content, QStringLiteral("Hello world"));

    // One that answers while the user speaks: the words show, the stop button
    // gives way to the ring, and the close button abandons what was said.
    scripts.push_back({.partials = {chunk("Never"), chunk("Never typ")}, .finals = {chunk("Never typed", true)}});
    auto second = show();
    second->startTranscription();
    ASSERT_TRUE(waitUntil([&] { return second->pipeline() && microphones.size() == 2 && microphones.back()->started; }));
    speak(2);
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("transcriptLine")); }));
    EXPECT_EQ(item(QStringLiteral("transcriptLine"))->property("text").toString(), second->transcriptText());
    EXPECT_FALSE(shows(QStringLiteral("stopButton")));
    EXPECT_TRUE(shows(QStringLiteral("progressRing")));
    click(QStringLiteral("closeButton"));
    EXPECT_GE(dismissals, 2) << "at once";
    EXPECT_TRUE(second->wasCancelled());
    EXPECT_TRUE(waitUntil([&] { return microphoneReleased(); }));
    test::spinFor(50ms);
    EXPECT_EQ(field->content, QStringLiteral("Hello world")) << "nothing of the abandoned dictation is typed";
}

// The round buttons as a screen reader presses them: stop ends the recording
// and the text lands, close abandons the dictation.
TEST_F(DictationWindow, AScreenReadersPressStopsAndCloses)
{
    for (const char *button : {"stopButton", "closeButton"}) {
        SCOPED_TRACE(button);
        const int dismissed = dismissals;
        const size_t before = microphones.size();
        field = std::make_shared<test::FakeField>();
        scripts.push_back({.finals = {chunk("Hello world", true)}});
        auto state = show();
        state->startTranscription();
        ASSERT_TRUE(waitUntil([&] { return microphones.size() > before && microphones.back()->started; }));
        speak(2);
        ASSERT_TRUE(h.accessiblePress(item(QString::fromUtf8(button))));
        ASSERT_TRUE(waitUntil([&] { return dismissals == dismissed + 1; }));
        const bool stopped = qstrcmp(button, "stopButton") == 0;
        EXPECT_EQ(state->wasCancelled(), !stopped);
        EXPECT_TRUE(waitUntil([&] { return microphoneReleased(); }));
        test::spinFor(50ms);
        EXPECT_EQ(field->content, stopped ? QStringLiteral("Hello world") : QString());
    }
}

// The failure's alert: the buttons it offers and what the one pressed does.
struct AlertCase {
    const char *name;
    enum Failure { noAccessibility, noMicrophone, failedWithRecording, failedWithoutRecording } failure;
    std::vector<const char *> buttons; // of openSettingsButton, retryButton, okButton
    const char *pressed;
    const char *helpSection; // the help window's section afterwards, or none
    int dismissals;
    std::vector<QString> typed;
};

class DictationAlert : public DictationWindow, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(DictationAlert, OffersWhatFitsTheFailureAndEachButtonDoesItsPart)
{
    const AlertCase &c = GetParam();
    if (c.failure == AlertCase::noAccessibility)
        accessibility = false;
    if (c.failure == AlertCase::failedWithRecording) {
        scripts.push_back({.partials = {chunk("par")}, .failure = std::make_exception_ptr(Error(QStringLiteral("the service hung up"))),
                           .savedFile = recording});
        scripts.push_back({.fileChunks = {chunk("retried text", true)}});
    }
    if (c.failure == AlertCase::failedWithoutRecording)
        recognizerFailure = std::make_exception_ptr(Error(QStringLiteral("No speech model is installed")));
    auto state = show();
    const QRect before = windows.window()->geometry();
    if (c.failure == AlertCase::noMicrophone) {
        state->setInputState(Phase::error);
        state->setError(VoiceInputError(VoiceInputError::Kind::noMicrophonePermission));
    } else {
        state->startTranscription();
    }
    if (c.failure == AlertCase::failedWithRecording) {
        ASSERT_TRUE(waitUntil([&] { return state->pipeline() && !microphones.empty() && microphones.back()->started; }));
        speak();
        state->stopRecording();
    }
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("alert")) && (c.failure != AlertCase::failedWithRecording || state->canRetry()); }));
    EXPECT_TRUE(shows(QStringLiteral("failureSymbol")));
    EXPECT_EQ(item(QStringLiteral("alertTitle"))->property("text").toString(), state->errorTitle());
    EXPECT_NE(state->errorTitle(), VoiceInputError::untitled());
    for (const char *button : {"openSettingsButton", "retryButton", "okButton"}) {
        const bool offered = std::find_if(c.buttons.begin(), c.buttons.end(),
                                          [&](const char *b) { return qstrcmp(b, button) == 0; }) != c.buttons.end();
        EXPECT_EQ(shows(QString::fromUtf8(button)), offered) << button;
    }
    // The frame grows upwards to hold the alert: its bottom edge stays.
    EXPECT_TRUE(waitUntil([&] {
        const QRect now = windows.window()->geometry();
        return now.height() > before.height() && now.bottom() == before.bottom();
    })) << before.bottom() << " " << windows.window()->geometry().bottom();

    click(QString::fromUtf8(c.pressed));
    QString typed;
    for (const QString &text : c.typed)
        typed += text;
    ASSERT_TRUE(waitUntil([&] { return dismissals == c.dismissals && field->content == typed; }))
        << dismissals << " dismissals, field holds " << field->content.toStdString();
    EXPECT_FALSE(shows(QStringLiteral("alert")));
    QQuickWindow *help = helpWindow();
    if (c.helpSection) {
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->property("section").toString(), QString::fromUtf8(c.helpSection));
        EXPECT_TRUE(shows(QStringLiteral("failureSymbol"))) << "the dictation stays on its failure";
        // A new failure opens the alert again.
        state->setError(VoiceInputError(VoiceInputError::Kind::unknown, QStringLiteral("later")));
        EXPECT_TRUE(shows(QStringLiteral("alert")));
    } else {
        EXPECT_EQ(help, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DictationAlert,
    ::testing::Values(
        AlertCase{"NoAccessibility", AlertCase::noAccessibility, {"openSettingsButton", "okButton"}, "openSettingsButton",
                  "accessibility", 0, {}},
        AlertCase{"NoMicrophone", AlertCase::noMicrophone, {"openSettingsButton", "okButton"}, "openSettingsButton",
                  "microphone", 0, {}},
        AlertCase{"OkOnAPermission", AlertCase::noAccessibility, {"openSettingsButton", "okButton"}, "okButton", nullptr,
                  1, {}},
        AlertCase{"RetryTypesTheRecording", AlertCase::failedWithRecording, {"retryButton", "okButton"}, "retryButton",
                  nullptr, 1, {QStringLiteral("retried text")}},
        AlertCase{"OkDismisses", AlertCase::failedWithoutRecording, {"okButton"}, "okButton", nullptr, 1, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A text that did not land stays in the window in full under its reason, with
// Copy, Retry (into the field focused now) and Close, each doing its part; no
// Retry where the field changed without showing the text (it may stand
// there), and a Retry asked for anyway writes nothing.
struct HeldCase {
    const char *name;
    WriteOutcome outcome;
    bool retryOffered;
    const char *pressed; // copyButton, retryDeliveryButton or closeHeldButton
};

class HeldText : public DictationWindow, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldText, StaysInFullAndEachButtonDoesItsPart)
{
    const HeldCase &c = GetParam();
    const QString text = QStringLiteral("Grüße 😀 世界\nzweite Zeile");
    auto state = show();
    state->setInputState(Phase::error);
    state->hold(text, c.outcome, WriteRoad::paste);
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("heldPanel")); }));
    EXPECT_FALSE(shows(QStringLiteral("alert")));
    EXPECT_EQ(item(QStringLiteral("heldText"))->property("text").toString(), text);
    EXPECT_EQ(item(QStringLiteral("heldMessage"))->property("text").toString(), state->heldMessage());
    EXPECT_TRUE(shows(QStringLiteral("copyButton")));
    EXPECT_TRUE(shows(QStringLiteral("closeHeldButton")));
    EXPECT_EQ(shows(QStringLiteral("retryDeliveryButton")), c.retryOffered);
    if (!c.retryOffered) {
        state->retryDelivery();
        test::spinFor(50ms);
        EXPECT_TRUE(field->content.isEmpty()) << field->content.toStdString();
        EXPECT_EQ(state->heldText(), text);
    }

    click(QString::fromUtf8(c.pressed));
    const std::string_view pressed = c.pressed;
    if (pressed == "copyButton") {
        EXPECT_EQ(clipboard, std::vector<QString>{text});
        EXPECT_EQ(item(QStringLiteral("copyButton"))->property("text").toString(), QStringLiteral("Copied"));
        EXPECT_EQ(dismissals, 0);
        EXPECT_TRUE(shows(QStringLiteral("heldPanel")));
    } else if (pressed == "retryDeliveryButton") {
        EXPECT_TRUE(waitUntil([&] { return dismissals == 1; }));
        EXPECT_EQ(field->content, text);
        EXPECT_TRUE(state->heldText().isEmpty());
    } else {
        EXPECT_EQ(dismissals, 1);
        EXPECT_TRUE(state->wasCancelled());
        EXPECT_TRUE(field->content.isEmpty());
        EXPECT_TRUE(clipboard.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, HeldText,
    ::testing::Values(HeldCase{"CopyNotLanded", WriteOutcome::notLanded, true, "copyButton"},
                      HeldCase{"RetryNotLanded", WriteOutcome::notLanded, true, "retryDeliveryButton"},
                      HeldCase{"RetryUnchecked", WriteOutcome::unchecked, true, "retryDeliveryButton"},
                      HeldCase{"CloseUnchecked", WriteOutcome::unchecked, true, "closeHeldButton"},
                      HeldCase{"CopyUnconfirmed", WriteOutcome::unconfirmed, false, "copyButton"},
                      HeldCase{"CloseUnconfirmed", WriteOutcome::unconfirmed, false, "closeHeldButton"}),
    [](const auto &info) { return std::string(info.param.name); });

// The help window that "Open Settings" and the permission rows open: one
// window, raised again for the next ask, its asked card outlined; Close closes it.
TEST_F(DictationWindow, TheHelpWindowOutlinesWhatWasAskedAndCloses)
{
    DictationEnvironment::permissionHelpOpener()(VoiceInputError::Kind::noMicrophonePermission);
    QQuickWindow *help = helpWindow();
    ASSERT_NE(help, nullptr);
    auto asked = [&](const char *card) {
        return test::findItem(help->contentItem(), QString::fromUtf8(card))->property("asked").toBool();
    };
    EXPECT_TRUE(asked("microphoneHelp"));
    EXPECT_FALSE(asked("accessibilityHelp"));
    DictationEnvironment::permissionHelpOpener()(VoiceInputError::Kind::noAccessibilityPermission);
    EXPECT_EQ(helpWindow(), help);
    EXPECT_TRUE(asked("accessibilityHelp"));
    EXPECT_FALSE(asked("microphoneHelp"));
    EXPECT_FALSE(asked("shortcutHelp"));

    // Close is in sight at the window's size, whatever the cards' length.
    QQuickItem *close = test::findItem(help->contentItem(), QStringLiteral("closeHelpButton"));
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(waitUntil([&] { return help->isExposed(); }));
    ASSERT_TRUE(h.waitForFrame(help));
    const QRectF shown = close->mapRectToScene(QRectF(0, 0, close->width(), close->height()));
    EXPECT_TRUE(QRectF(0, 0, help->width(), help->height()).contains(shown)) << shown.bottom() << " of " << help->height();
    QPointer<QQuickWindow> closing(help);
    click(help, close);
    EXPECT_TRUE(waitUntil([&] { return closing.isNull(); })) << "closed, and let go";
}

} // namespace
} // namespace velmora
