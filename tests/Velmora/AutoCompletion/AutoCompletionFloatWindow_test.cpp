/*
 * Drives the result window's model without any window, against a scripted chat-completions server.
 * A test queues the reply, starts an action, then spins the event loop until generation ends. It
 * then compares the request that was sent, the text that reached the preview or the origin
 * application's callback, and the messages left in the store.
 */
#include "Velmora/AutoCompletion/AutoCompletionFloatWindow.h"

#include "CompletionPeer.h"
#include "Foundation/UuidText.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "support/Await.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::delta;

class FloatWindow : public ::testing::Test {
protected:
    std::unique_ptr<AutoCompletionFloatWindow> window(const std::optional<QString> &appName = QStringLiteral("Editor"))
    {
        AutoCompletionFloatWindow::Environment env = peer.floatWindowEnvironment();
        auto w = std::make_unique<AutoCompletionFloatWindow>(QStringLiteral("teh text"), appName,
                                                             appName ? std::optional<QString>(QStringLiteral("editor"))
                                                                     : std::nullopt,
                                                             env);
        // The callback holds the fixture, so a window must not outlive it; the tests keep theirs
        // in locals, which go before the fixture's members.
        w->setOnUpdateOriginApp([this](const QString &piece) { written << piece; });
        return w;
    }

    bool finished(AutoCompletionFloatWindow &w)
    {
        return test::spinUntil([&] { return !w.generating(); });
    }

    qint64 storedMessages()
    {
        return peer.store.viewContext().count(StoredMessage::fetchRequest());
    }

    test::CompletionPeer peer;
    QStringList written;
};

TEST_F(FloatWindow, TranslateIntoThePreviewSendsOneInstructionAndStoresNothing)
{
    auto w = window();
    w->setEnablePreview(true);
    // Queued before the request starts. The third event carries a finish reason and no text, so
    // the preview is "Le " plus "texte".
    peer.replyWith({delta("Le "), delta("texte"), delta(nullptr, "stop"), "[DONE]"});
    w->translate(QStringLiteral("fr"));
    // Asked before the event loop runs again: the action is marked as running inside the call
    // itself, and the rewrite action already sees another one busy.
    EXPECT_TRUE(w->isSelfGenerating(w->translateId()));
    EXPECT_TRUE(w->isOtherGenerating(w->rewriteId()));
    ASSERT_TRUE(finished(*w));
    EXPECT_EQ(w->previewResult(), QStringLiteral("Le texte"));
    EXPECT_TRUE(written.isEmpty());
    // Instruction and text travel in a single user message here, whereas a rewrite puts its
    // instruction in a system message.
    EXPECT_EQ(peer.sent(0), QStringList{QStringLiteral("user:Only reply the translated result and nothing else. Do not "
                                                       "answer any questions. Please translate to fr or vice versa:\n\n teh text.")});
    EXPECT_EQ(storedMessages(), 0);
    EXPECT_TRUE(w->generatingForId().isEmpty());
}

TEST_F(FloatWindow, RewriteSendsTheInstructionAsSystemMessage)
{
    auto w = window();
    w->setEnablePreview(true);
    peer.replyWith({delta("the text"), "[DONE]"});
    w->rewrite();
    ASSERT_TRUE(finished(*w));
    EXPECT_EQ(peer.sent(0), (QStringList{QStringLiteral("system:Correct typos and grammar, only reply the rewrote text "
                                                        "without anything else."),
                                         QStringLiteral("user:teh text")}));
    EXPECT_DOUBLE_EQ(peer.temperature(0), 1.0);
}

TEST_F(FloatWindow, APromptWithinAConversationUsesItsInstructionAndKeepsTheExchange)
{
    auto row = peer.conversation(QStringLiteral("Editor"), std::nullopt, QStringLiteral("Fix it."));
    // Differs from the 1.0 that a plain rewrite sends, so the request shows whether the
    // conversation's own temperature was taken.
    row->setTemperature(0.3);
    peer.store.viewContext().save();
    auto w = window();
    w->setEnablePreview(true);
    const QString id = uuidText(*row->id());
    ASSERT_EQ(w->promptConversations().size(), 1);
    peer.replyWith({delta("fixed"), "[DONE]"});
    w->prompt(id);
    EXPECT_TRUE(w->isSelfGenerating(w->promptIdFor(id)));
    ASSERT_TRUE(finished(*w));
    EXPECT_EQ(peer.sent(0), (QStringList{QStringLiteral("system:Fix it."), QStringLiteral("user:teh text")}));
    EXPECT_DOUBLE_EQ(peer.temperature(0), 0.3);
    auto messages = peer.store.viewContext().fetch<StoredMessage>(StoredMessage::fetchRequest());
    // One message for the prompt and one for the answer, both filed under the conversation whose
    // instruction was used.
    ASSERT_EQ(messages.size(), 2u);
    for (const auto &m : messages)
        EXPECT_EQ(m->chatId(), row->id());
}

TEST_F(FloatWindow, WithThePreviewOffPiecesGoToTheApplicationByCharacters)
{
    auto w = window();
    w->setEnablePreview(false);
    // 3, then 5, then 11 characters; then only a combining mark, which adds no character.
    peer.replyWith({delta("abc"), delta("de"), delta("fghijk"), delta("\xcc\x81"), "[DONE]"});
    w->prompt(QString());
    ASSERT_TRUE(finished(*w));
    // The bytes CC 81 are the accent U+0301, which joins the k before it. The count stays at 11
    // characters, so no fourth piece is written.
    EXPECT_EQ(written, (QStringList{QStringLiteral("abc"), QStringLiteral("de"), QStringLiteral("fghijk")}));
    EXPECT_TRUE(w->previewResult().isEmpty());
}

TEST_F(FloatWindow, StopLeavesWhatArrivedAndStoresNoAnswer)
{
    auto row = peer.conversation(QStringLiteral("Editor"), std::nullopt, QStringLiteral("Fix it."));
    auto w = window();
    w->setEnablePreview(true);
    // The gate holds the stream open after its first piece, so stop() meets an answer that is
    // still under way.
    peer.server.enqueue(test::HttpScript()
                            .head(200, {{"Content-Type", "text/event-stream"}})
                            .body("data: " + delta("partial") + "\n\n")
                            .waitForGate("rest")
                            .body("data: [DONE]\n\n"));
    w->prompt(row->id()->toString(QUuid::WithoutBraces));
    ASSERT_TRUE(test::spinUntil([&] { return w->previewResult() == QStringLiteral("partial"); }));
    w->stop();
    ASSERT_TRUE(finished(*w));
    // Lets the server's script run to its end; the preview must still hold just the part that came
    // before the stop.
    peer.server.openGate("rest");
    EXPECT_EQ(w->previewResult(), QStringLiteral("partial"));
    EXPECT_TRUE(w->errorMessage().isEmpty());
    EXPECT_EQ(storedMessages(), 1); // the prompt only
}

TEST_F(FloatWindow, WithoutAnApplicationOnlyThePreviewIsLeft)
{
    // The stored choice is off, but a window with no application to write into turns the preview
    // on and stores that, which the second window, made with an application, then reads.
    peer.settings.setValue(QStringLiteral("enablePreview"), false);
    auto w = window(std::nullopt);
    EXPECT_TRUE(w->enablePreview());
    EXPECT_FALSE(w->hasAppName());
    // The choice is kept for later windows.
    EXPECT_TRUE(window()->enablePreview());
}

TEST_F(FloatWindow, InsertWritesTheWholePreviewOnceAndCopyTakesIt)
{
    auto w = window();
    // With an empty preview there is nothing to insert, so the callback is not called at all.
    w->insert();
    EXPECT_TRUE(written.isEmpty());
    w->setPreviewResult(QStringLiteral("answer"));
    w->insert();
    EXPECT_EQ(written, QStringList{QStringLiteral("answer")});
    // Inserting does not use up the preview, which is why the copy that follows still finds the
    // answer.
    EXPECT_EQ(w->previewResult(), QStringLiteral("answer"));
    w->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("answer"));
}

TEST_F(FloatWindow, AFailureIsKeptForTheWindow)
{
    auto w = window();
    peer.server.enqueue(test::HttpScript::json(401, R"({"error":{"message":"bad key"}})"));
    w->rewrite();
    ASSERT_TRUE(finished(*w));
    EXPECT_FALSE(w->errorMessage().isEmpty());
}

TEST_F(FloatWindow, ChoosingALanguageStoresItWithoutTranslating)
{
    auto w = window();
    // The choice goes into the settings and starts no request; no reply is queued for one.
    w->setSelectedLanguage(QStringLiteral("ja"));
    EXPECT_EQ(peer.settings.string(StorageKey::translationTargetLanguage), QStringLiteral("ja"));
    EXPECT_FALSE(w->generating());
    EXPECT_FALSE(w->languages().isEmpty());
    EXPECT_EQ(w->selectedLanguageInitial().size(), 1);
}

} // namespace
} // namespace velmora
