// Dictation and inline answers into real applications from Debian, with a
// text that has accents, an emoji, CJK and a line break: LibreOffice Writer
// (a document body: UTF-16 offsets, a paragraph object per line), Kate (Text
// without EditableText), xterm (a terminal not on the accessibility bus) and
// xfce4-terminal (a VTE terminal on it). Each application starts once for
// all its cases: dictation at the caret in the middle of a text and over a
// selection, and an inline answer after its command. Each case asserts what
// the application holds (the text once), what the dictation window or the
// answer's window says, and that the user's clipboard came back.
#include "DictationFixture.h"
#include "RealApplications.h"
#include "support/TextTargets.h"
#include "support/XClipboard.h"
#include "Velmora/AutoCompletion/CompletionPeer.h"
#include "Velmora/AutoCompletion/FakeWindows.h"

#include "Velmora/AutoCompletion/AutoCompletionService.h"
#include "Velmora/Notifications/NotificationBus.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

const QString kAppText = QStringLiteral("Grüße 😀 世界 — ok\nzweite Zeile");
const QByteArray kUsersClipboard = "the user's own clipboard";
const QString kTypedUnchecked =
    QStringLiteral("Typed. This application does not share its text, so Velmora could not check that it arrived.");

struct Target {
    const char *name;
    std::function<std::unique_ptr<test::RealApplication>()> make;
    // What the dictation window says after the text went in ("" where it was read back).
    QString message;
    // Whether an inline command can be read there (the application shares its text).
    bool readable = true;
};

class InApplication : public ::testing::TestWithParam<Target>, protected test::DictationFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::enableAccessibilityBus()); }

    void SetUp() override
    {
        settings.setCopyToClipboard(false);
        environment.focusedField = []() -> std::shared_ptr<WriteTarget> { return FocusedField::now(); };
        environment.setClipboardText = DictationEnvironment::application().setClipboardText;
        environment.requestAccessibility = [] { return test::enableAccessibilityBus(); };
        application = GetParam().make();
        ASSERT_TRUE(application->start()) << application->name();
    }

    std::shared_ptr<VoiceInputState> dictate(const QString &text)
    {
        scripts.assign(1, {.finals = {{text, true}}});
        auto state = makeState();
        bool ended = false;
        QObject::connect(state.get(), &VoiceInputState::runEnded, [&] { ended = true; });
        const std::size_t before = microphones.size();
        state->startTranscription();
        EXPECT_TRUE(test::spinUntil([&] { return microphones.size() > before && microphones.back()->started; }));
        speak();
        state->stopRecording();
        EXPECT_TRUE(test::spinUntil([&] { return ended; }, 30s));
        return state;
    }

    std::unique_ptr<test::RealApplication> application;
};

TEST_P(InApplication, DictationAndInlineAnswersLandOnceOrAreKeptAndSaid)
{
    const Target &target = GetParam();
    test::RealApplication &app = *application;
    const QString base = QStringLiteral("Note: old end");
    const QString flat = QString(kAppText).replace(u'\n', u' ');

    // Dictation: at the caret after "Note:", over "old", and at the caret in
    // a paragraph that goes on for longer after it than before it (Writer
    // then keeps the paragraph's object with its end); a terminal takes it
    // where its program reads.
    const QString longer = base + QStringLiteral(", and the paragraph goes on well past the caret");
    struct Place {
        const char *name;
        QString text;
        TextRange range;
    };
    const std::vector<Place> places = app.isTerminal()
                                          ? std::vector<Place>{{"where the program reads", QString(), {0, 0}}}
                                          : std::vector<Place>{{"at the caret", base, {5, 0}},
                                                               {"over a selection", base, {6, 3}},
                                                               {"at the caret of a long paragraph", longer, {5, 0}}};
    for (const auto &[name, text, place] : places) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(app.prepare(text, place));
        ASSERT_TRUE(test::clipboardFromXclip(kUsersClipboard));
        const std::shared_ptr<VoiceInputState> state = dictate(kAppText);
        const QString expected = app.isTerminal() ? flat : QString(text).replace(place.location, place.length, kAppText);
        EXPECT_TRUE(app.holdsOnce(expected)) << app.contents().toStdString();
        EXPECT_EQ(state->heldMessage(), target.message);
        EXPECT_TRUE(test::spinUntil([&] { return test::clipboardThroughXclip() == kUsersClipboard; }))
            << test::clipboardThroughXclip().constData();
    }

    // An inline answer streamed after its command.
    test::CompletionPeer peer;
    peer.settings.setValue(rawValue(StorageKey::autoCompleteServiceEnabled), false);
    NotificationBus bus;
    test::FakeWindows windows;
    AutoCompletionService service(peer.environment(bus, &windows));
    const QString command = app.isTerminal() ? QStringLiteral("/chat what is 2+2") : QStringLiteral("Note: /chat what is 2+2");
    ASSERT_TRUE(app.prepare(command, TextRange{int(command.size()), 0}));
    ASSERT_TRUE(test::clipboardFromXclip(kUsersClipboard));
    if (!target.readable) {
        // Nothing to read a command from: a window says why, and nothing is written.
        service.handleLegacyTrigger();
        EXPECT_EQ(windows.notices.size(), 1u);
        EXPECT_TRUE(app.holdsOnce(command));
        return;
    }
    peer.replyWith({test::delta("Grüße 😀"), test::delta(" 世界 —"), test::delta(" ok\nzwei"), test::delta("te Zeile"),
                    test::delta(nullptr, "stop"), "[DONE]"},
                   30);
    bool finished = false;
    QObject::connect(&service, &AutoCompletionService::runFinished, [&] { finished = true; });
    service.handleLegacyTrigger();
    ASSERT_TRUE(test::spinUntil([&] { return finished; }, 30s)) << windows.notices.size() << " notices";
    EXPECT_TRUE(app.holdsOnce(command + (app.isTerminal() ? flat : kAppText))) << app.contents().toStdString();
    EXPECT_TRUE(windows.unwritten.empty());
    EXPECT_TRUE(windows.notices.empty());
    EXPECT_EQ(peer.sent(0), QStringList{QStringLiteral("user: what is 2+2")});
    EXPECT_TRUE(test::spinUntil([&] { return test::clipboardThroughXclip() == kUsersClipboard; }))
        << test::clipboardThroughXclip().constData();
}

INSTANTIATE_TEST_SUITE_P(
    Debian, InApplication,
    ::testing::Values(Target{"LibreOfficeWriter", [] { return std::make_unique<test::Writer>(); }, QString()},
                      Target{"Kate", [] { return std::make_unique<test::Kate>(); }, QString()},
                      Target{"XTerm",
                             [] { return std::make_unique<test::Terminal>(test::Terminal::Kind::xterm); },
                             kTypedUnchecked, false},
                      Target{"Xfce4Terminal",
                             [] { return std::make_unique<test::Terminal>(test::Terminal::Kind::xfce4Terminal); },
                             QString()}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
