// Dictation and inline answers into real editors of two toolkits from
// Debian, Mousepad (GTK 3) and FeatherPad (Qt 5), with the dictation's own
// window up meanwhile: the field focused when the user finished speaking is
// found again and written over the accessibility bus, and the text stands
// there once, at the caret, as the editor itself reports it on the bus.
#include "DictationFixture.h"
#include "RealApplications.h"
#include "support/TextTargets.h"
#include "support/XClipboard.h"
#include "support/qml/QmlHarness.h"
#include "Velmora/AutoCompletion/CompletionPeer.h"
#include "Velmora/AutoCompletion/FakeWindows.h"

#include "Velmora/AutoCompletion/AutoCompletionService.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/VoiceInput/QmlVoiceInputWindow.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

struct Editor {
    const char *name;
    const char *program;
};

// The microphone and the recognizer stay those of the fixture, while the field, the clipboard and
// the accessibility bus are the real ones. Each editor in the table gets a process and a document
// of its own for the test.
class InEditor : public ::testing::TestWithParam<Editor>, protected test::DictationFixture {
protected:
    static void SetUpTestSuite()
    {
        // Done once, before the first editor starts, since the editors are to be reached over this
        // bus.
        ASSERT_TRUE(test::enableAccessibilityBus());
        ASSERT_TRUE(test::publishAccessibilityBusAddress());
    }

    void SetUp() override
    {
        settings.setCopyToClipboard(false);
        scripts.assign(1, {.finals = {{QStringLiteral("Hello world"), true}}});
        // Replaces the fixture's fake field with a lookup of whatever really has the focus on the
        // desktop at the time of the call.
        environment.focusedField = []() -> std::shared_ptr<WriteTarget> { return FocusedField::now(); };
        environment.setClipboardText = DictationEnvironment::application().setClipboardText;
        environment.requestAccessibility = [] { return test::enableAccessibilityBus(); };

        const QString document = home.filePath(QStringLiteral("notes.txt"));
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Note:");
        // Closing writes out the buffered text; the editor must not open a file that is still
        // empty.
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A platform set for the test's own process would otherwise be inherited by the Qt editor,
        // which needs a real window that xdotool can find.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // The editor's home and configuration lie in the test's directory, so the user's settings
        // neither influence the run nor are changed by it.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
        // No desktop portal for the document: its mount would outlive the test's session.
        env.insert(QStringLiteral("GTK_USE_PORTAL"), QStringLiteral("0"));
        editor.setProcessEnvironment(env);
        editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        editor.setStandardOutputFile(QProcess::nullDevice());
        // Makes the editor the leader of its own process group, so TearDown can end it together
        // with any children it starts, without touching the test's group.
        editor.setChildProcessModifier([] { ::setpgid(0, 0); });
        editor.start(QString::fromLatin1(GetParam().program), {document});
        ASSERT_TRUE(editor.waitForStarted(10000));
        // The window appears some time after the process has started, so finding and focusing it
        // is tried again until it works.
        ASSERT_TRUE(test::spinUntil([&] { return focusWindow(); }, 30s));
        // Its document's field has the focus on the bus; the caret goes to the end.
        ASSERT_TRUE(test::spinUntil(
            [&] {
                // The process id and the text are both compared, so that a focused field of
                // another application, or another field of this editor, is not taken for the
                // document.
                field = AccessibleElementHelper::focusedElement();
                return field && field->processId() == editor.processId() && field->text() == QStringLiteral("Note:");
            },
            20s));
        field->setCaretOffset(5);
        // The caret is moved by another process, so the test waits until the editor itself reports
        // offset 5, the end of "Note:".
        ASSERT_TRUE(test::spinUntil([&] { return field->caretOffset() == 5; }));
    }

    void TearDown() override
    {
        // A QProcess that is not running reports process id 0, and kill() with 0 would signal the
        // test's own group. The check also covers a SetUp that failed early, since TearDown runs
        // after that too.
        if (editor.state() != QProcess::NotRunning) {
            ::kill(-pid_t(editor.processId()), SIGKILL);
            editor.waitForFinished(5000);
        }
    }

    bool focusWindow()
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--pid"), QString::number(editor.processId())});
        search.waitForFinished(5000);
        // value(0) gives an empty string when the search found nothing, where indexing would be
        // out of range; the empty string then means "not yet" to the caller.
        const QString window = QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).value(0);
        if (window.isEmpty())
            return false;
        QProcess focus;
        focus.start(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        return focus.waitForFinished(5000) && focus.exitCode() == 0;
    }

    bool holdsOnce(const QString &text)
    {
        if (!test::spinUntil([&] { return field->text() == text; }, 10s))
            return false;
        // A second write could follow shortly after the first, so the text is read again after a
        // pause. The comparison is with the whole text, so a doubled one fails.
        test::spinFor(400ms);
        return field->text() == text;
    }

    QProcess editor;
    // Hides the fixture's member of the same name: here it is the element on the bus, empty until
    // SetUp has found it.
    std::optional<AccessibleElement> field;
};

TEST_P(InEditor, DictationAndInlineAnswersLandOnceAtTheCaret)
{
    const QByteArray usersClipboard = "the user's own clipboard";
    // Another program owns the clipboard here, as a user's application would, and its content has
    // to be there again after the dictation.
    ASSERT_TRUE(test::clipboardFromXclip(usersClipboard));
    QmlHarness qml;
    QmlVoiceInputWindow window(qml.engine());
    auto state = makeState();
    bool ended = false;
    QObject::connect(state.get(), &VoiceInputState::runEnded, [&] { ended = true; });
    // Shown before the recording starts, so if the window took the focus from the editor, the text
    // would not arrive there.
    window.show(*state);
    state->startTranscription();
    ASSERT_TRUE(test::spinUntil([&] { return !microphones.empty() && microphones.back()->started; }));
    speak();
    state->stopRecording();
    ASSERT_TRUE(test::spinUntil([&] { return ended; }, 20s));
    window.hide();
    EXPECT_TRUE(holdsOnce(QStringLiteral("Note:Hello world"))) << field->text().value_or(QString()).toStdString();
    EXPECT_TRUE(state->heldText().isEmpty());
    EXPECT_EQ(test::clipboardThroughXclip(), usersClipboard);

    // An inline answer after a command typed at the end.
    test::CompletionPeer peer;
    NotificationBus bus;
    test::FakeWindows windows;
    AutoCompletionService service(peer.environment(bus, &windows));
    // "Note:Hello world" has 5 + 11 = 16 characters, so offset 16 is its end. The inserted command
    // has 19 with both line breaks, which puts the caret at 35 on the empty line below it.
    ASSERT_TRUE(field->insertText(16, QStringLiteral("\n/chat what is 2+2\n")));
    field->setCaretOffset(35);
    ASSERT_TRUE(test::spinUntil([&] { return field->caretOffset() == 35; }));
    peer.replyWith({test::delta("It"), test::delta(" is"), test::delta(" four."), test::delta(nullptr, "stop"), "[DONE]"},
                   30);
    bool finished = false;
    QObject::connect(&service, &AutoCompletionService::runFinished, [&] { finished = true; });
    service.handleLegacyTrigger();
    ASSERT_TRUE(test::spinUntil([&] { return finished; }, 20s));
    EXPECT_TRUE(holdsOnce(QStringLiteral("Note:Hello world\n/chat what is 2+2\nIt is four.")))
        << field->text().value_or(QString()).toStdString();
    EXPECT_TRUE(windows.unwritten.empty());
    // Only the command's own text is sent: neither "/chat" nor the line above goes along, while
    // the line break after the question does.
    EXPECT_EQ(peer.sent(0), QStringList{QStringLiteral("user: what is 2+2\n")});
}

INSTANTIATE_TEST_SUITE_P(Toolkits, InEditor,
                         ::testing::Values(Editor{"MousepadGtk3", "/usr/bin/mousepad"},
                                           Editor{"FeatherPadQt5", "/usr/bin/featherpad"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
