// What the rows of the message list show, decided from stored messages:
// header hiding, the assistant row's parts, cited sources, tool steps and
// chat images; and the row of a voice message being transcribed.

#include "ChatScreenFixture.h"

#include "Velmora/ChatScreen/ChatRowRules.h"
#include "Velmora/ChatScreen/WhisperLoadingMessage.h"

#include "support/qml/QmlHarness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>

using namespace velmora;
using namespace velmora::test;

namespace {

// Holds the row rules to tables of cases, then checks the list and the views that draw rows.
// Messages built in the context go straight to ChatRowRules; where the list matters too, a message
// is saved, a screen loads its conversation, and a MessageListModel over that screen's store must
// answer the same through its roles. The later tests do without the fixture: they set a message
// object or a text, let a QML view settle in a harness, and read back its named items. Clicks
// travel the other way, through the retry callback. Stores and message objects are declared before
// the list or harness that uses them, so they are destroyed after it.
class ChatRowsTest : public testing::Test, public ChatScreenFixture {
protected:
    // Inserts a message without saving it and without a chat id, so it belongs to no conversation
    // even if a later save of the context stores it. Content, stop reason and tool calls stay
    // unset; tests rely on that and set just what their case needs.
    std::shared_ptr<StoredMessage> row(const QString &role, const std::optional<QString> &model = {},
                                   const std::optional<QUuid> &threadId = {})
    {
        auto message = context().insertNew<StoredMessage>();
        message->setId(QUuid::createUuid());
        message->setRole(role);
        message->setModel(model);
        message->setThreadId(threadId);
        return message;
    }
};

TEST_F(ChatRowsTest, HeaderHidingTable)
{
    const QString m = QStringLiteral("gpt-4o");
    const auto user = row("user");
    const auto first = row("assistant", m);
    const auto tool = row("tool");
    // Same model as the first reply but a message of its own, with the tool row between them. The
    // tool row has no model, so comparing the second reply with its direct neighbour would not
    // find a match.
    const auto second = row("assistant", m);
    // user, assistant, tool, assistant of the same model: only the second hides.
    const std::vector rows{user, first, tool, second};
    // Row 0 has nothing above it to share a header with, so its header stays.
    EXPECT_FALSE(ChatRowRules::shouldHideHeader(rows, 0));
    EXPECT_FALSE(ChatRowRules::shouldHideHeader(rows, 1));
    // Row 3 is compared with row 1, past the tool row at 2: both are assistant rows of "gpt-4o",
    // so the second header would repeat the first.
    EXPECT_TRUE(ChatRowRules::shouldHideHeader(rows, 3));
    // Index 9 lies beyond the four rows. The rule has to answer false there instead of reading
    // past the end of the list.
    EXPECT_FALSE(ChatRowRules::shouldHideHeader(rows, 9)) << "not in the list";

    struct Case {
        const char *name;
        std::shared_ptr<StoredMessage> previous, message;
        bool hides;
    };
    const QUuid thread = QUuid::createUuid();
    const auto anyUser = row("user");
    const auto threaded = row("assistant", QStringLiteral("x"));
    // The thread id is the id of the row above itself, not one that both rows carry. The models
    // differ here (none and "x") and so do the roles, so the hiding can come from the thread
    // alone.
    threaded->setThreadId(anyUser->id());
    // Two cases mark the limits of comparing models. Two assistants without a model count as the
    // same and hide; a user below an assistant without a model has an equally empty model and
    // still keeps its header, so equal models are not enough without the role.
    const Case cases[] = {
        {"different models", row("assistant", m), row("assistant", QStringLiteral("claude")), false},
        {"same model", row("assistant", m), row("assistant", m), true},
        {"both without model", row("assistant"), row("assistant"), true},
        {"thread is the row above, whatever its role", anyUser, threaded, true},
        {"same thread", row("user", {}, thread), row("assistant", QStringLiteral("y"), thread), true},
        {"assistant after a user", row("user"), row("assistant", m), false},
        {"user after an assistant of no model", row("assistant"), row("user"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChatRowRules::shouldHideHeader({c.previous, c.message}, 1), c.hides) << c.name;
}

TEST_F(ChatRowsTest, AssistantRowVisibilityTable)
{
    // The first group is the input; hadContent and loading are passed beside the message because
    // its stored fields do not tell them. The last three are the expected showReply, loading and
    // showActionBar.
    struct Case {
        const char *name;
        std::optional<QString> content, reasoning;
        bool toolCalls, hadContent, loading;
        bool reply, circle, bar;
    };
    // The action bar needs text, no tool calls and no loading: "Hi" has it when done, loses it
    // while streaming, and "Let me look" with a tool call has none. The reply part is wider:
    // reasoning alone shows it, and so does content that was emptied after it had text, while
    // white space alone does not.
    const Case cases[] = {
        {"only white space", QStringLiteral(" \n "), {}, false, false, false, false, false, false},
        {"reasoning without text", {}, QStringLiteral("thinking"), false, false, false, true, false, false},
        {"done", QStringLiteral("Hi"), {}, false, false, false, true, false, true},
        {"streaming, text already there", QStringLiteral("Hi"), {}, false, false, true, true, true, false},
        {"asked for tools", QStringLiteral("Let me look"), {}, true, false, false, true, false, false},
        {"emptied after it had text", QString(), {}, false, true, false, true, false, false},
    };
    for (const Case &c : cases) {
        auto message = row("assistant");
        message->setContent(c.content);
        message->setReasoningContent(c.reasoning);
        // The calls stay unset in the other cases rather than being set to an empty list; a single
        // call is enough to take the action bar away.
        if (c.toolCalls) {
            ToolCall call;
            call.id = QStringLiteral("call_1");
            call.function.name = QStringLiteral("search");
            message->setToolCalls({call});
        }
        const auto facts = ChatRowRules::assistantFacts(*message, c.hadContent, c.loading);
        EXPECT_EQ(facts.showReply, c.reply) << c.name;
        EXPECT_EQ(facts.loading, c.circle) << c.name;
        EXPECT_EQ(facts.showActionBar, c.bar) << c.name;
    }
    // Loading is passed as true here, so the false that comes back is due to the missing id.
    auto withoutId = row("assistant");
    withoutId->setId(std::nullopt);
    EXPECT_FALSE(ChatRowRules::assistantFacts(*withoutId, false, true).loading) << "a message without id never loads";
}

TEST_F(ChatRowsTest, AReplyCutShortSaysSo)
{
    struct Case {
        const char *name;
        std::optional<QString> stopReason;
        bool loading;
        QString note;
    };
    // A missing stop reason means two things, told apart by loading: with loading false the reply
    // was abandoned and reads "Cut off", with loading true it is still being written and has no
    // note. "length" ends a reply as "stop" does, without a note.
    const Case cases[] = {
        {"finished", QStringLiteral("stop"), false, QString()},
        {"at the token limit: the model's own end", QStringLiteral("length"), false, QString()},
        {"stopped by the user", ConversationState::stoppedReason(), false, QStringLiteral("Stopped before the end")},
        {"failed after some text", ConversationState::failedReason(), false, QStringLiteral("Cut off by an error")},
        {"never closed: the application stopped meanwhile", std::nullopt, false, QStringLiteral("Cut off")},
        {"still streaming", std::nullopt, true, QString()},
    };
    for (const Case &c : cases) {
        auto message = row("assistant");
        // The text is the same in each case, so the note depends on the stop reason and loading.
        // Some text is needed, as a reply without any gets no note.
        message->setContent(QStringLiteral("Half"));
        message->setStopReason(c.stopReason);
        EXPECT_EQ(ChatRowRules::assistantFacts(*message, true, c.loading).cutNote, c.note) << c.name;
    }
    // This row has no stop reason and is not loading, just like the "never closed" case; the
    // missing content is what keeps the note away.
    auto empty = row("assistant");
    EXPECT_TRUE(ChatRowRules::assistantFacts(*empty, false, false).cutNote.isEmpty()) << "nothing to cut";

    // Through the list: the row of a stored reply left unfinished.
    auto conversation = this->conversation();
    // addMessage gives an assistant row the stop reason "stop" and saves it, so the reason has to
    // be cleared and the context saved again to get an unfinished reply.
    auto cut = addMessage(conversation, "assistant", QStringLiteral("Half a"), QStringLiteral("m"));
    cut->setStopReason(std::nullopt);
    context().save();
    // screen() waits for the messages to load before it returns, so the row count can be checked
    // at once, without spinning the event loop.
    auto screen = this->screen(conversation);
    MessageListModel list;
    list.setStore(&screen->state()->messagesStore());
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.data(list.index(0), MessageListModel::CutNoteRole).toString(), QStringLiteral("Cut off"));
}

TEST_F(ChatRowsTest, SourcesAreTheCitedQuotesAndNoneAreNoBlock)
{
    const QList<MessageQuote> quotes{{1, QStringLiteral("https://a"), QStringLiteral("A")},
                                     {2, QStringLiteral("https://b"), QStringLiteral("B")},
                                     {3, QStringLiteral("https://c"), QStringLiteral("C")}};
    // Reduces quotes to their numbers, so that a comparison covers both which quotes were chosen
    // and their order.
    const auto nums = [](const QList<MessageQuote> &list) {
        QList<qint64> out;
        for (const auto &q : list)
            out.append(q.num);
        return out;
    };
    // Three outcomes are kept apart: a cited number selects its quote, a text with no marks at all
    // gives back the whole list, and a mark that matches no quote gives nothing. The last must not
    // fall back to the whole list, or the row would show sources the reply did not cite.
    EXPECT_EQ(nums(ChatRowRules::citedQuotes(QStringLiteral("see<sup>2</sup>"), quotes)), QList<qint64>{2});
    EXPECT_EQ(nums(ChatRowRules::citedQuotes(QStringLiteral("no citation"), quotes)), (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(ChatRowRules::citedQuotes(QStringLiteral("x<sup>7</sup>"), quotes).isEmpty());
    EXPECT_EQ(nums(ChatRowRules::citedQuotes(QStringLiteral("<sup>3</sup> and <sup>1</sup>"), quotes)),
              (QList<qint64>{1, 3}))
        << "in the quotes' own order";

    // Through the list: a reply citing a number no quote has shows no sources block.
    auto conversation = this->conversation();
    auto reply = addMessage(conversation, "assistant", QStringLiteral("x<sup>7</sup>"), QStringLiteral("m"));
    reply->setQuotes(quotes);
    context().save();
    auto screen = this->screen(conversation);
    MessageListModel list;
    list.setStore(&screen->state()->messagesStore());
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_TRUE(list.data(list.index(0), MessageListModel::QuotesRole).toList().isEmpty());
}

TEST_F(ChatRowsTest, ToolStepRules)
{
    struct Toggle {
        std::optional<QString> arguments;
        bool shows;
    };
    // The empty object is recognised by its text, not by parsing: "{}" hides the toggle while "{
    // }", the same value in JSON, shows it. Arguments of white space alone count as absent.
    const Toggle toggles[] = {{QStringLiteral("{\"q\":1}"), true},
                              {QStringLiteral("{}"), false},
                              {QStringLiteral("{ }"), true},
                              {QStringLiteral("  \n"), false},
                              {std::nullopt, false}};
    for (const Toggle &t : toggles)
        EXPECT_EQ(ChatRowRules::showsArgumentsToggle(t.arguments), t.shows) << t.arguments.value_or("<none>").toStdString();

    using S = ToolMessage::Status;
    using I = ChatRowRules::StepIndicator;
    // An indicator stands for a step that waits, runs or went wrong. Approved and finished steps
    // have none, and neither has a row without a tool message.
    const std::pair<std::optional<ToolMessage>, I> indicators[] = {
        {ToolMessage{S::need_user_confirmation, {}}, I::run}, {ToolMessage{S::user_rejected, {}}, I::rejected},
        {ToolMessage{S::user_approved, {}}, I::none},         {ToolMessage{S::running, {}}, I::running},
        {ToolMessage{S::finished, {}}, I::none},              {ToolMessage{S::failed, {}}, I::failed},
        {std::nullopt, I::none},
    };
    for (const auto &[message, indicator] : indicators)
        EXPECT_EQ(ChatRowRules::stepIndicator(message), indicator);

    // The arguments box: open while awaiting confirmation, else only by the toggle.
    EXPECT_TRUE(ChatRowRules::showsArguments(ToolMessage{S::need_user_confirmation, {}}, false));
    // The second argument is the user's toggle. It decides for a finished step, whereas the step
    // awaiting confirmation above is open with the toggle off, so its arguments can be read before
    // it is approved.
    EXPECT_FALSE(ChatRowRules::showsArguments(ToolMessage{S::finished, {}}, false));
    EXPECT_TRUE(ChatRowRules::showsArguments(ToolMessage{S::finished, {}}, true));
    EXPECT_FALSE(ChatRowRules::showsArguments(std::nullopt, false));
}

TEST_F(ChatRowsTest, OnlyFilesInsideTheChatImagesFolderAreRead)
{
    TempDir home;
    const QString folder = QDir(home.path()).filePath(QStringLiteral("chatImages"));
    QDir().mkpath(folder);
    // The file has to exist on disk: a URL from elsewhere is mapped by its file name into this
    // folder, and a name not found there gives no URL.
    QFile image(QDir(folder).filePath(QStringLiteral("abc.jpeg")));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write("x");
    image.close();
    // This file exists next to the folder, so refusing it below is due to where it lies and not to
    // its absence.
    QFile outside(QDir(home.path()).filePath(QStringLiteral("secret.png")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();

    // The canonical path resolves symbolic links, which a temporary directory may sit behind. It
    // is empty for a file that does not exist, so the image must be written before this line.
    const QUrl expected = QUrl::fromLocalFile(QFileInfo(image).canonicalFilePath());
    // Another user's or container's folder: the same file name in ours.
    EXPECT_EQ(ChatRowRules::chatImageURL(QUrl(QStringLiteral("file:///Users/old/Documents/chatImages/abc.jpeg")), folder),
              expected);
    // "mychatImagesold" merely contains the folder's name, yet the path is mapped: abc.jpeg is
    // taken from its end and looked up in the folder given.
    EXPECT_EQ(ChatRowRules::chatImageURL(QUrl::fromLocalFile(QStringLiteral("/tmp/mychatImagesold/abc.jpeg")), folder),
              expected)
        << "the word anywhere re-roots by the file name";
    EXPECT_EQ(ChatRowRules::chatImageURL(QUrl::fromLocalFile(outside.fileName()), folder), std::nullopt);
    EXPECT_EQ(ChatRowRules::chatImageURL(QUrl(QStringLiteral("https://tracker.example/chatImages/p.png")), folder),
              std::nullopt)
        << "no remote fetch: a file of that name is not there";
    // The path starts inside the folder but ".." leads out of it to the existing secret.png. Taken
    // by its file name instead, it would be a secret.png inside the folder, which does not exist.
    // Both readings must end in no URL.
    EXPECT_EQ(ChatRowRules::chatImageURL(QUrl::fromLocalFile(folder + QStringLiteral("/../secret.png")), folder),
              std::nullopt);
}

} // namespace

namespace {

// Retry has two conditions, a callback and a failure, and the test adds them one at a time: with
// neither, then with the callback alone, nothing runs; with both the count goes from 0 to 1.
TEST(WhisperLoadingMessageTest, RetryIsOfferedOnlyAfterAFailure)
{
    WhisperLoadingMessage first(false, {QStringLiteral("a.m4a"), QStringLiteral("/tmp/a.m4a")});
    WhisperLoadingMessage second(false, {});
    EXPECT_NE(first.id(), second.id());
    EXPECT_FALSE(first.canRetry());
    EXPECT_EQ(first.statusText(), QStringLiteral("Transcribing Voice to Text..."));
    first.retry(); // no action yet: nothing happens

    int retries = 0;
    first.setRetryCallback([&retries] { ++retries; });
    first.retry();
    EXPECT_EQ(retries, 0) << "nothing to retry while transcribing";
    first.setHasOccurredError(true);
    EXPECT_EQ(first.statusText(), QStringLiteral("Transcription Failed, Long Press to Retry"));
    first.retry();
    EXPECT_EQ(retries, 1);
    // Clearing the failure withdraws the retry again even though the callback is still set.
    first.setHasOccurredError(false);
    EXPECT_FALSE(first.canRetry());
}

// The row itself: the ring while transcribing; after a failure the failure
// text, and Retry in the context menu calls the owner's action.
TEST(WhisperLoadingMessageTest, TheRowSwapsRingForFailureAndOffersRetry)
{
    // Declared before the harness, so the message outlives the QML that is bound to it through a
    // plain pointer.
    WhisperLoadingMessage message(false, {QStringLiteral("a.m4a"), QStringLiteral("/tmp/a.m4a")});
    int retries = 0;
    message.setRetryCallback([&retries] { ++retries; });
    QmlHarness h;
    ASSERT_TRUE(h.loadData("import QtQuick\nimport Velmora.ChatScreen\n"
                           "Item { width: 400; height: 100; property var message\n"
                           "  WhisperTranscriptionView { width: parent.width; loadingMessage: parent.message } }",
                           {{"message", QVariant::fromValue<QObject *>(&message)}}, QSize(400, 100)))
        << h.errors().toStdString();
    h.settle();
    // The same pointer is used again after the failure and after the recovery, so the row has to
    // hide and show its ring, not destroy and remake it.
    auto *ring = h.find<QQuickItem>("transcriptionRing");
    auto *status = h.find<QQuickItem>("transcriptionStatus");
    auto *bubble = h.find<QQuickItem>("transcriptionBubble");
    ASSERT_TRUE(ring && status && bubble);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->width(), 18);
    EXPECT_EQ(ring->height(), 18);
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("Transcribing Voice to Text..."));
    // Maps the bubble's right edge into the window, which is 400 wide; half a pixel is left for
    // rounding.
    EXPECT_NEAR(bubble->mapToScene({bubble->width(), 0}).x(), 400, 0.5) << "the bubble sits at the trailing edge";
    h.click(bubble, Qt::RightButton);
    h.settle();
    // The item may not exist yet or may exist unseen, and both mean that no menu is open. It is
    // looked up again after the failure because this pointer can be null.
    auto *retry = h.find<QQuickItem>("retryItem");
    EXPECT_TRUE(!retry || !retry->isVisible()) << "no menu while transcribing";

    // Changed on the object while the view is showing it, so the row must follow the change
    // without being loaded again.
    message.setHasOccurredError(true);
    h.settle();
    EXPECT_FALSE(ring->isVisible());
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("Transcription Failed, Long Press to Retry"));
    h.click(bubble, Qt::RightButton);
    h.settle();
    retry = h.find<QQuickItem>("retryItem");
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(retry->isVisible());
    h.click(retry);
    EXPECT_EQ(retries, 1);

    message.setHasOccurredError(false);
    h.settle();
    EXPECT_TRUE(ring->isVisible());
}

// A user message over ten lines is cut at the end of its tenth line, as laid
// out in the bubble's own font and line spacing, and ends with "…".
TEST(UserMessageViewTest, ALongMessageIsCutAtItsTenthLine)
{
    // Thirty sentences of 77 or 78 characters, joined by spaces into one paragraph of about 2,360,
    // so the lines counted below come from wrapping alone. The text is pasted into a quoted QML
    // string and therefore must hold no quotes, backslashes or line breaks.
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("Line %1 of a long note that goes on past the width of the bubble, so it wraps.").arg(i);
    QmlHarness h;
    ASSERT_TRUE(h.loadData("import QtQuick\nimport Velmora.ChatScreen\n"
                           "Item { width: 700; height: 600\n"
                           "  UserMessageView { width: parent.width; fontSize: 18; content: \"" +
                               lines.join(QLatin1Char(' ')).toUtf8() + "\" } }",
                           {}, QSize(700, 600)));
    h.settle();
    auto *text = h.find<QQuickItem>("userText");
    ASSERT_NE(text, nullptr);
    const QString shown = text->property("text").toString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Exactly ten: the "…" has to fit on the tenth line, since adding it after a full line would
    // wrap into an eleventh.
    EXPECT_EQ(text->property("lineCount").toInt(), 10) << shown.toStdString();
}

// A user's text of 10 MB (a pasted log) is never laid out whole: its row is
// made from its beginning, and shows ten lines and "…"; a text cut short of
// ten lines (one long line) ends in "…" too, and a short one shows whole.
TEST(UserMessageViewTest, AHugeTextIsLaidOutFromItsBeginningOnly)
{
    // Each line is 54 characters, so the loop makes about 194,000 of them, far beyond the ten that
    // can show.
    QString huge;
    huge.reserve(10 * 1024 * 1024);
    while (huge.size() < 10 * 1024 * 1024)
        huge += QStringLiteral("2024-01-01 12:00:00 INFO a request was served in 3 ms\n");
    const QString oneLine(50000, QLatin1Char('x'));
    // Nine line breaks separate ten lines. The next check has no breaks to stop at, so there the
    // length limit does the cutting.
    EXPECT_EQ(ChatRowRules::userTextHead(huge).count(u'\n'), 9);
    EXPECT_LE(ChatRowRules::userTextHead(oneLine).size(), ChatRowRules::userTextHeadLength);
    EXPECT_EQ(ChatRowRules::userTextHead(QStringLiteral("short")), QStringLiteral("short"));
    // The emoji takes two UTF-16 units. After limit - 1 letters its first unit is the last one
    // within the limit and its second falls outside, so a plain cut at the limit would split it.
    const QString emoji = QString(ChatRowRules::userTextHeadLength - 1, QLatin1Char('a')) + QStringLiteral("😀b");
    EXPECT_FALSE(ChatRowRules::userTextHead(emoji).back().isHighSurrogate()) << "never half a character";

    const struct {
        const char *name;
        QString content;
        bool endsCut;
    } cases[] = {{"10 MB of lines", huge, true},
                 {"one long line", oneLine, true},
                 {"a short text", QStringLiteral("Hi"), false},
                 {"wrapped lines that end in an emoji",
                  QStringLiteral("2024-05-01 12:00:04 INFO request 4 served in 3 ms from cache node eu-7 中文 😀\n").repeated(12),
                  true}};
    // The fourth text has twelve lines, so its head keeps ten; those that wrap take more than ten
    // on screen, and the view must cut once more by itself, near emoji.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QmlHarness h;
        ASSERT_TRUE(h.loadData("import QtQuick\nimport Velmora.ChatScreen\n"
                               "Item { width: 700; height: 600; property string head; property bool cut\n"
                               "  UserMessageView { width: parent.width; content: parent.head; contentCut: parent.cut } }",
                               {}, QSize(700, 600)));
        // The head is taken before the clock starts and the QML is already loaded, so the time
        // covers giving the text to the view, laying it out and checking it. Setting properties
        // also lets the text hold line breaks without escaping.
        const QString head = ChatRowRules::userTextHead(c.content);
        QElapsedTimer clock;
        clock.start();
        h.root()->setProperty("head", head);
        // The view receives the head alone and cannot tell that more followed, so it is told. For
        // "Hi" both sizes are 2 and no "…" appears; the line of 50,000 has a shorter head and must
        // end in one.
        h.root()->setProperty("cut", head.size() < c.content.size());
        h.settle();
        auto *text = h.find<QQuickItem>("userText");
        ASSERT_NE(text, nullptr);
        const QString shown = text->property("text").toString();
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.endsCut) << shown.left(200).toStdString();
        // Never half of a character outside the BMP (drawn as a replacement mark).
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // A high surrogate needs a low one right after it and a low one needs a high one right
            // before it; other units stand alone. The bounds checks make a half at either end of
            // the text count as unpaired.
            const bool paired = shown[i].isHighSurrogate() ? i + 1 < shown.size() && shown[i + 1].isLowSurrogate()
                : shown[i].isLowSurrogate()               ? i > 0 && shown[i - 1].isHighSurrogate()
                                                          : true;
            ASSERT_TRUE(paired) << "half a character at " << i << " of " << shown.size();
        }
        EXPECT_LE(text->property("lineCount").toInt(), 10);
        // Far more than a frame, far less than a laid-out 10 MB (minutes).
        EXPECT_LT(clock.elapsed(), 5000);
    }
}

// The spinner of a running tool call (the tour's mockup draws one as the
// chat does) is drawn large enough to be seen, and runs. (Its turning is the
// style's animation, which the offscreen renderer does not step.)
TEST(ToolCallSpinnerTest, TheMockupsSpinnerIsDrawnAndRuns)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl::fromLocalFile(QStringLiteral(VELMORA_SOURCE_DIR "/src/Velmora/Mockups/ToolCallMockup.qml")),
                       {{QStringLiteral("width"), 600}}, QSize(600, 120)))
        << h.errors().toStdString();
    // A frame must have been drawn first, so that the spinner has its final place and size when it
    // is measured.
    ASSERT_TRUE(h.waitForFrame());
    auto *spinner = h.find<QQuickItem>(QStringLiteral("toolCallSpinner"));
    ASSERT_NE(spinner, nullptr);
    // The rectangle is widened to whole units and then used directly as pixels of the grab, which
    // holds while one scene unit is one pixel.
    const QRect area = spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height())).toAlignedRect();
    ASSERT_GE(area.width(), 14);
    EXPECT_TRUE(spinner->property("running").toBool());
    const QImage first = h.grab().copy(area);
    int inked = 0;
    // The corner pixel stands for the background, so the spinner must leave its corner undrawn.
    const QRgb background = first.pixel(0, 0);
    // Counts pixels whose grey differs from the background by more than 40 of 255, lighter or
    // darker alike. On a background of 255, a pixel of 214 counts and one of 215 does not, which
    // leaves out faint edges.
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            inked += qAbs(qGray(first.pixel(x, y)) - qGray(background)) > 40;
    EXPECT_GT(inked, 12) << "the spinner is drawn";
}

} // namespace
