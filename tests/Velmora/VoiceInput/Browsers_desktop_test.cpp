// Dictation and inline answers into the fields of real browsers: Firefox ESR
// (its fields answer an insert over the bus with success and change
// nothing), Chromium with renderer accessibility (its fields share their
// text but offer no EditableText) and Chromium without it (its page is not
// on the bus). A local page reports what its textarea, input and
// contenteditable block hold to a loopback server of the test; the dictated
// text (accents, an emoji, CJK, a line break) comes from a recording
// recognizer that uploads to another one. Each text must stand once at the
// caret in the middle of a field's text and over a selection, the window say
// what it could check, and the user's clipboard come back.
// And in Firefox, the right Alt key as the dictation shortcut leaves the
// keyboard in the page.
#include "DictationFixture.h"
#include "support/Browsers.h"
#include "support/TextTargets.h"
#include "support/XClipboard.h"
#include "Velmora/AutoCompletion/CompletionPeer.h"
#include "Velmora/AutoCompletion/FakeWindows.h"

#include "LLMClients/VendorClients/OpenAIClient.h"
#include "Velmora/AutoCompletion/AutoCompletionService.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Speech/LLMStreamingSpeechRecognizer.h"
#include "Velmora/VoiceInput/VoiceInputService.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::Browser;
using test::FieldPage;

const QByteArray usersClipboard = "the user's own clipboard";
const QString kBrowserText = QStringLiteral("Grüße 😀 世界 — ok\nzweite Zeile");
const QString kPasted =
    QStringLiteral("Pasted. This application does not share its text, so Velmora could not check that it arrived.");

// What a field holds of a text: a one-line field none of its line breaks.
QString asHeldBy(const char *field, const QString &text)
{
    return std::string_view(field) == "input" ? QString(text).replace(u'\n', u' ') : text;
}

class InBrowser : public ::testing::TestWithParam<Browser::Kind>, protected test::DictationFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::enableAccessibilityBus()); }

    void SetUp() override
    {
        settings.setCopyToClipboard(false);
        QDir().mkpath(recordings);
        auto client = std::make_shared<OpenAIClient>(QStringLiteral("sk"), std::nullopt, std::nullopt, QStringList{},
                                                     QStringLiteral("http://127.0.0.1:%1/v1").arg(transcriptions.port()));
        environment.makeRecognizer = [this, client](const QString &model, std::optional<QUuid>, const QString &) {
            return std::make_unique<LLMStreamingSpeechRecognizer>(client, model, recordings);
        };
        environment.focusedField = []() -> std::shared_ptr<WriteTarget> { return FocusedField::now(); };
        environment.setClipboardText = DictationEnvironment::application().setClipboardText;
        environment.requestAccessibility = [] { return test::enableAccessibilityBus(); };
        ASSERT_TRUE(browser.start(page)) << browser.log().toStdString();
    }

    // Puts text into the field with the caret at caret (its end when negative),
    // or [caret, end) selected, and the keyboard there.
    bool prepare(const char *field, const QString &text, int caret = -1, int end = -1)
    {
        if (!page.setField(field, text, caret, end) || !browser.focusWindow())
            return false;
        if (!browser.sharesPageText())
            return true;
        // The bus has seen the focus move to the page's field: the text goes
        // to the field the bus says is focused when the user stops speaking.
        // The read-only one is focused without being editable.
        const AccessibleElement::State shows =
            std::string_view(field) == FieldPage::locked ? AccessibleElement::StateFocused : AccessibleElement::StateEditable;
        return test::spinUntil(
            [&] {
                const std::optional<AccessibleElement> focused = AccessibleElementHelper::focusedElement();
                return focused && focused->hasState(shows) && focused->text() == std::optional<QString>(text);
            },
            10s);
    }

    // One dictation of text, from the first word to the end of its delivery.
    std::shared_ptr<VoiceInputState> dictate(const QString &text)
    {
        transcriptions.enqueue(test::HttpScript::sse(
            {QByteArray(R"({"type":"transcript.text.done","text":")") + text.toUtf8().replace("\n", "\\n")
             + R"("})"}));
        auto state = makeState();
        bool ended = false;
        QObject::connect(state.get(), &VoiceInputState::runEnded, [&] { ended = true; });
        const std::size_t before = microphones.size();
        state->startTranscription();
        EXPECT_TRUE(test::spinUntil([&] { return microphones.size() > before && microphones.back()->started; }));
        speak(3);
        state->stopRecording();
        EXPECT_TRUE(test::spinUntil([&] { return ended; }, 20s));
        return state;
    }

    FieldPage page;
    Browser browser{GetParam()};
    test::ScriptedHttpServer transcriptions;
    QString recordings = home.filePath(QStringLiteral("recordings"));
};

TEST_P(InBrowser, DictationAndInlineAnswersLandOnceAtTheCaret)
{
    const QString base = QStringLiteral("Note: old end");
    for (const char *field : FieldPage::fields) {
        // At the caret after "Note:", and over "old".
        for (const TextRange place : {TextRange{5, 0}, TextRange{6, 3}}) {
            SCOPED_TRACE(std::string(field) + (place.length ? " over a selection" : " at the caret"));
            ASSERT_TRUE(prepare(field, base, place.location, place.location + place.length));
            ASSERT_TRUE(test::clipboardFromXclip(usersClipboard));
            const std::shared_ptr<VoiceInputState> state = dictate(kBrowserText);
            const QString expected = QString(base).replace(place.location, place.length, asHeldBy(field, kBrowserText));
            EXPECT_TRUE(page.holdsOnce(field, expected)) << page.value(field).toStdString();
            // Read back from the page's field, or (with nothing on the bus) pasted and said so.
            EXPECT_EQ(state->heldMessage(), browser.sharesPageText() ? QString() : kPasted);
            EXPECT_TRUE(test::spinUntil([&] { return test::clipboardThroughXclip() == usersClipboard; }))
                << test::clipboardThroughXclip().constData();
        }
    }

    // A field nothing can write to: the text stays in the window and on the
    // clipboard, and Retry writes it into the field focused then.
    {
        ASSERT_TRUE(prepare(FieldPage::locked, QStringLiteral("read only")));
        const std::shared_ptr<VoiceInputState> state = dictate(QStringLiteral("Hello world"));
        EXPECT_EQ(state->heldText(), QStringLiteral("Hello world"));
        if (browser.sharesPageText()) {
            EXPECT_EQ(dismissals, 2 * int(std::size(FieldPage::fields))); // only the ones that landed
            EXPECT_EQ(state->heldReason(), QStringLiteral("notLanded"));
            EXPECT_EQ(test::clipboardThroughXclip(), QByteArray("Hello world"));
        }
        EXPECT_EQ(page.value(FieldPage::locked), QStringLiteral("read only"));
        ASSERT_TRUE(prepare("textarea", QStringLiteral("Again:")));
        state->retryDelivery();
        EXPECT_TRUE(page.holdsOnce("textarea", QStringLiteral("Again:Hello world"))) << page.value("textarea").toStdString();
        EXPECT_TRUE(test::spinUntil([&] { return state->heldText().isEmpty() == browser.sharesPageText(); }));
    }

    test::CompletionPeer peer;
    peer.settings.setValue(rawValue(StorageKey::autoCompleteServiceEnabled), false);
    NotificationBus bus;
    test::FakeWindows windows;
    AutoCompletionService service(peer.environment(bus, &windows));
    for (const char *field : FieldPage::fields) {
        SCOPED_TRACE(field);
        const QString command = QStringLiteral("/chat what is 2+2");
        ASSERT_TRUE(prepare(field, command));
        ASSERT_TRUE(test::clipboardFromXclip(usersClipboard));
        if (!browser.sharesPageText()) {
            // Nothing to read a command from: a window says why.
            const std::size_t notices = windows.notices.size();
            service.handleLegacyTrigger();
            EXPECT_EQ(windows.notices.size(), notices + 1);
            EXPECT_EQ(page.value(field), command);
            continue;
        }
        peer.replyWith({test::delta("Grüße 😀"), test::delta(" 世界 —"), test::delta(" ok\nzwei"),
                        test::delta("te Zeile"), test::delta(nullptr, "stop"), "[DONE]"},
                       30);
        bool finished = false;
        const QMetaObject::Connection watch =
            QObject::connect(&service, &AutoCompletionService::runFinished, [&] { finished = true; });
        service.handleLegacyTrigger();
        ASSERT_TRUE(test::spinUntil([&] { return finished; }, 20s)) << windows.notices.size() << " notices";
        QObject::disconnect(watch);
        EXPECT_TRUE(page.holdsOnce(field, command + asHeldBy(field, kBrowserText))) << page.value(field).toStdString();
        EXPECT_TRUE(windows.unwritten.empty());
        EXPECT_TRUE(test::spinUntil([&] { return test::clipboardThroughXclip() == usersClipboard; }))
            << test::clipboardThroughXclip().constData();
    }
}

// Firefox takes Alt pressed and released alone as the way into its menu bar:
// the shortcut's taps must not get it there.
using InFirefox = InBrowser;

TEST_P(InFirefox, TheRightAltKeyTappedLeavesTheKeyboardInThePage)
{
    ASSERT_TRUE(prepare("textarea", QStringLiteral("Note:")));
    transcriptions.enqueue(test::HttpScript::sse({R"({"type":"transcript.text.done","text":"Hello world"})"}));
    settings.setShortcutKey(ShortcutKey::rightOption);
    VoiceInputService::Environment env;
    env.settings = &settings;
    env.dictation = environment;
    env.runsBridge = false;
    auto service = std::make_shared<VoiceInputService>(env);
    service->start();
    test::tapKey(QStringLiteral("Alt_R"));
    ASSERT_TRUE(test::spinUntil([&] { return service->isToggleRecording() && !microphones.empty(); }));
    speak(3);
    test::tapKey(QStringLiteral("Alt_R"));
    EXPECT_TRUE(page.holdsOnce("textarea", QStringLiteral("Note:Hello world"))) << page.value("textarea").toStdString();
    ASSERT_TRUE(test::spinUntil([&] { return !service->isRecording(); }, 20s));
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                  QStringLiteral("20"), QStringLiteral("ok")});
    EXPECT_TRUE(page.holdsOnce("textarea", QStringLiteral("Note:Hello worldok"))) << page.value("textarea").toStdString();
    service->stop();
}

INSTANTIATE_TEST_SUITE_P(Browsers, InBrowser,
                         ::testing::Values(Browser::Kind::Firefox, Browser::Kind::ChromiumWithRendererAccessibility,
                                           Browser::Kind::Chromium),
                         [](const auto &info) {
                             switch (info.param) {
                             case Browser::Kind::Firefox:
                                 return "Firefox";
                             case Browser::Kind::ChromiumWithRendererAccessibility:
                                 return "ChromiumWithRendererAccessibility";
                             case Browser::Kind::Chromium:
                                 return "Chromium";
                             case Browser::Kind::FirefoxOnWayland:
                                 return "FirefoxOnWayland";
                             }
                             return "";
                         });

INSTANTIATE_TEST_SUITE_P(Browsers, InFirefox, ::testing::Values(Browser::Kind::Firefox),
                         [](const auto &) { return std::string("Firefox"); });

} // namespace
} // namespace velmora
