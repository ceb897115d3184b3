// Inline autocompletion in the Qt and the GTK target: a slash command typed
// there, the trigger key pressed (injected through XTest), the answer of a
// scripted local server streamed into the same field.
#include "CompletionPeer.h"
#include "FakeWindows.h"
#include "support/TextTargets.h"

#include "DesktopIntegration/TextInsertion.h"
#include "Velmora/AutoCompletion/AutoCompletionFloatWindow.h"
#include "Velmora/AutoCompletion/AutoCompletionService.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/StoredMessage.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::delta;
using test::TextTarget;

// QProcess::execute waits until xdotool has exited, so the injected keys have been sent when this
// returns. Their effect on the field still arrives later and has to be waited for.
void xdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// One service and one fresh target process per test, run once for each toolkit given as parameter.
// The peer plays the completion server and holds settings and store, and the fake windows record
// what the service opens.
class Completion : public ::testing::TestWithParam<TextTarget::Toolkit> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::enableAccessibilityBus()); }

    void SetUp() override
    {
        // The service is asserted to be enabled right after it is built, so the switch has to be
        // in the settings before the constructor runs.
        peer.settings.setValue(rawValue(StorageKey::autoCompleteServiceEnabled), true);
        service = std::make_unique<AutoCompletionService>(peer.environment(bus, &windows));
        ASSERT_TRUE(service->isEnabled());
        target = std::make_unique<TextTarget>(GetParam());
        ASSERT_TRUE(target->start());
        ASSERT_TRUE(target->focus(QStringLiteral("multi")));
    }

    // Types the command into the field and presses Shift+Return.
    void typeAndTrigger(const QString &command)
    {
        // Finishing the insertion only means the keys were sent. The trigger waits for the exact
        // command in the field as well, because the service takes the prompt from what stands
        // there when Shift+Return arrives.
        KeyPressTextInsertion typing(std::chrono::microseconds(500));
        typing.insert(command);
        test::await(typing.finished());
        ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [&](const QString &now) { return now == command; }))
            << target->text(QStringLiteral("multi")).toStdString();
        xdotool({QStringLiteral("key"), QStringLiteral("shift+Return")});
    }

    // No run is active before the first one starts either, so a zero count alone would pass too
    // early. A recorded loading window proves that a run began, and the zero count after it that
    // the run is over.
    bool waitForRunEnd()
    {
        return test::spinUntil([&] { return !windows.loading.empty() && service->runningCount() == 0; });
    }

    // Members are destroyed in reverse order, so target and service go before the peer, the bus
    // and the windows that the service was given. Keep the service declared after those three.
    test::CompletionPeer peer;
    NotificationBus bus;
    test::FakeWindows windows;
    std::unique_ptr<AutoCompletionService> service;
    std::unique_ptr<TextTarget> target;
};

TEST_P(Completion, TheAnswerStreamsIntoTheFieldAfterTheLineBreak)
{
    // The answer comes in three text pieces, then a piece with only a stop reason, then the end
    // mark, so the test also covers a piece without text.
    peer.replyWith({delta("2+2 "), delta("is "), delta("4."), delta(nullptr, "stop"), "[DONE]"}, 20);
    typeAndTrigger(QStringLiteral("/chat what is 2+2"));
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [](const QString &now) {
        // The line break is the one Shift+Return itself types, and the rest is the three pieces
        // joined. An exact comparison also catches a lost or doubled piece.
        return now == QStringLiteral("/chat what is 2+2\n2+2 is 4.");
    })) << target->text(QStringLiteral("multi")).toStdString();
    ASSERT_TRUE(waitForRunEnd());
    // Entries read as role, colon, content. Only "/chat" is cut off, so the content keeps the
    // space after the command and the line break of the trigger key.
    EXPECT_EQ(peer.sent(0), QStringList{QStringLiteral("user: what is 2+2\n")});
    // The loading window sat at the caret and closed with the run.
    ASSERT_EQ(windows.loading.size(), 1u);
    EXPECT_GT(windows.loading[0].caret.height(), 0);
    EXPECT_EQ(windows.openLoadingWindows(), 0);
}

TEST_P(Completion, StopLeavesThePartialAnswerAndNoError)
{
    // The gate holds back the second piece until the test opens it, so the stop falls between two
    // pieces on every run and doesn't depend on timing.
    peer.server.enqueue(test::HttpScript()
                            .head(200, {{"Content-Type", "text/event-stream"}})
                            .body("data: " + delta("partial answer") + "\n\n")
                            .waitForGate("rest")
                            .body("data: " + delta(" more") + "\n\ndata: [DONE]\n\n"));
    typeAndTrigger(QStringLiteral("/chat tell me"));
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [](const QString &now) {
        return now == QStringLiteral("/chat tell me\npartial answer");
    })) << target->text(QStringLiteral("multi")).toStdString();
    ASSERT_EQ(windows.loading.size(), 1u);
    windows.loading[0].stop();
    // Checked without waiting: stop() has to close the loading window before it returns.
    EXPECT_EQ(windows.openLoadingWindows(), 0);
    // The server offers " more" only after the stop, so this piece must be dropped and not typed.
    peer.server.openGate("rest");
    ASSERT_TRUE(waitForRunEnd());
    // Text that must not appear can't be waited for, so a late piece or an error message gets a
    // fixed time to show up before the field is compared.
    test::spinFor(std::chrono::milliseconds(200));
    EXPECT_EQ(target->text(QStringLiteral("multi")), QStringLiteral("/chat tell me\npartial answer"));
}

INSTANTIATE_TEST_SUITE_P(Targets, Completion, ::testing::Values(TextTarget::Toolkit::Qt, TextTarget::Toolkit::Gtk),
                         [](const auto &info) { return info.param == TextTarget::Toolkit::Qt ? "Qt" : "Gtk"; });

// A separate fixture name lets the cases below be instantiated for Qt only, while they keep the
// setup and helpers of Completion.
class CompletionInQt : public Completion {};

TEST_P(CompletionInQt, ARefusedKeyWritesTheShortErrorWhereTheAnswerWouldGo)
{
    // In the raw string the \n is a JSON escape, so the decoded message has a real line break. The
    // field must show a space in its place, which the wait below looks for.
    peer.server.enqueue(test::HttpScript::json(401, R"({"error":{"message":"Incorrect API key\nprovided"}})"));
    typeAndTrigger(QStringLiteral("/chat hi"));
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [](const QString &now) {
        return now.startsWith(QStringLiteral("/chat hi\n")) && now.contains(QStringLiteral("Incorrect API key provided"));
    })) << target->text(QStringLiteral("multi")).toStdString();
    ASSERT_TRUE(waitForRunEnd());
    // "/chat hi" and its line break are 9 characters, so mid(9) leaves just the error text. It has
    // to stay on one line and within 160 characters.
    const QString error = target->text(QStringLiteral("multi")).mid(9);
    EXPECT_FALSE(error.contains(u'\n'));
    EXPECT_LE(error.size(), 160);
}

TEST_P(CompletionInQt, AConversationCommandKeepsTheExchange)
{
    // SetUp has already built the service, so both this setting and the conversation below must
    // take effect without a restart of the service.
    peer.settings.setValue(rawValue(StorageKey::saveMessagesInConversation), true);
    auto notes = peer.conversation(QStringLiteral("Daily Notes"), QStringLiteral("dn"), QStringLiteral("Be brief."));
    peer.replyWith({delta("Noted."), delta(nullptr, "stop"), "[DONE]"});
    typeAndTrigger(QStringLiteral("/dn buy milk"));
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"),
                                    [](const QString &now) { return now == QStringLiteral("/dn buy milk\nNoted."); }));
    ASSERT_TRUE(waitForRunEnd());
    // The conversation's own prompt goes first as the system message. The user content still has
    // the leading space and the line break, as with "/chat".
    EXPECT_EQ(peer.sent(0), (QStringList{QStringLiteral("system:Be brief."), QStringLiteral("user: buy milk\n")}));
    QStringList stored;
    // Both halves of the exchange must be stored under the conversation's id. Here the user text
    // is trimmed: " buy milk\n" was sent, "buy milk" is kept.
    for (const auto &message : peer.store.viewContext().fetch<StoredMessage>(StoredMessage::fetchRequest())) {
        EXPECT_EQ(message->chatId(), notes->id());
        stored << message->role().value_or(QString()) + u':' + message->content().value_or(QString());
    }
    // Sorting makes the comparison independent of the order in which the fetch returns the two
    // messages.
    stored.sort();
    EXPECT_EQ(stored, (QStringList{QStringLiteral("assistant:Noted."), QStringLiteral("user:buy milk")}));
    EXPECT_EQ(notes->lastMessagePreview(), QStringLiteral("Noted."));
}

TEST_P(CompletionInQt, ReturnAloneIsNoTriggerByDefaultButStillTypesTheLineBreak)
{
    // Typed by hand here because typeAndTrigger() would press Shift+Return, which is the trigger.
    KeyPressTextInsertion typing(std::chrono::microseconds(500));
    typing.insert(QStringLiteral("/chat hi"));
    test::await(typing.finished());
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("/chat hi\n"); }));
    // The wait outlasts the service's debounce by 200 ms, so a wrongly accepted Return would have
    // had time to open a window or send a request.
    test::spinFor(std::chrono::milliseconds(AutoCompletionService::debounceMs + 200));
    EXPECT_TRUE(windows.loading.empty());
    EXPECT_EQ(peer.server.requests().size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, CompletionInQt, ::testing::Values(TextTarget::Toolkit::Qt),
                         [](const auto &) { return "Qt"; });

} // namespace
} // namespace velmora
