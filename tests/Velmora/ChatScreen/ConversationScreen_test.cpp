// The conversation window's logic: what a submitted text does in each edit
// mode, the shortcut rule, the window's texts, the alerts' texts, links that
// carry a message, messages added from elsewhere, and pasting.

#include "ChatScreenFixture.h"

#include "Foundation/UuidText.h"
#include "Velmora/AppShell/AppEvents.h"
#include "Velmora/ChatScreen/ConversationTexts.h"
#include "Velmora/Providers/ModelUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>

using namespace velmora;
using namespace velmora::test;

namespace {

class ConversationScreenTest : public testing::Test, public ChatScreenFixture {};

TEST_F(ConversationScreenTest, SubmittedTextsInEachEditMode)
{
    auto conversation = this->conversation();
    auto screen = this->screen(conversation);

    // One screen goes through the modes in turn. Each successful submit ends its mode, so the mode
    // has to be set again before the next text.
    screen->setEditMode(ConversationScreenModel::Title);
    screen->submit(QString());
    EXPECT_EQ(conversation->title(), QStringLiteral("New Chat")) << "an empty title";
    EXPECT_EQ(screen->editMode(), ConversationScreenModel::None);

    screen->setEditMode(ConversationScreenModel::SystemPrompt);
    // Without an argument, submit() takes the text set here; the other calls pass theirs directly.
    screen->setEditText(QStringLiteral("Answer in verse"));
    screen->submit();
    EXPECT_EQ(conversation->systemPrompt(), QStringLiteral("Answer in verse"));
    EXPECT_EQ(screen->subtitle(), QStringLiteral("Answer in verse"));

    screen->setEditMode(ConversationScreenModel::Shortcut);
    // The surrounding white space goes first, then the leading slash: "  /poet2 \n" is stored as
    // "poet2".
    screen->submit(QStringLiteral("  /poet2 \n"));
    EXPECT_EQ(conversation->shortcut(), QStringLiteral("poet2"));
    EXPECT_FALSE(context().hasChanges()) << "saved";

    // A failed save says so (and the mode still ends).
    context().database().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"Conversation\" "
                                             "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                              QStringLiteral("test"));
    // A title change is an UPDATE of the Conversation row, which the trigger aborts; its message
    // has to come through in the error text. Unlike a rejected shortcut, a failed save does not
    // keep the edit mode open.
    screen->setEditMode(ConversationScreenModel::Title);
    screen->submit(QStringLiteral("Poems"));
    EXPECT_TRUE(screen->showError());
    EXPECT_TRUE(screen->errorMessage().contains(QStringLiteral("disk full")));
    EXPECT_EQ(screen->editMode(), ConversationScreenModel::None);
}

// The window shows chat after chat in one screen: a conversation by id gets a
// state of its own, which goes when the next chat comes; a given state is
// adopted; neither id nor state is a new chat.
TEST_F(ConversationScreenTest, ChatAfterChatInOneScreen)
{
    auto first = conversation();
    auto second = conversation();
    addMessage(second, "user", QStringLiteral("hello"));
    // Made by hand, not through the fixture's helper, so that it starts without a chat and
    // showChat() alone decides which state it has.
    ConversationScreenModel screen(context(), settings, bus);

    screen.showChat(nullptr, first->id()->toString());
    // A QPointer turns null when its object is destroyed, so the check further down can prove the
    // deletion without touching freed memory.
    QPointer<ConversationState> built = screen.state();
    ASSERT_TRUE(built);
    EXPECT_EQ(built->conversation(), first);

    // Switching by id builds a second state and must have destroyed the first by the time the call
    // returns, as nothing is waited for before the check.
    screen.showChat(nullptr, second->id()->toString());
    ASSERT_TRUE(screen.state());
    EXPECT_EQ(screen.state()->conversation(), second);
    EXPECT_TRUE(built.isNull()) << "the previous chat's own state is gone";
    EXPECT_TRUE(spinUntil([&] { return screen.state()->messagesStore().messages().size() == 1; }))
        << "its messages load as it appears";

    // This state belongs to the test. Given both a state and an id, the screen takes the state
    // itself and does not build another for the same conversation.
    auto given = chat(first);
    screen.showChat(given.get(), first->id()->toString());
    EXPECT_EQ(screen.state(), given.get());

    // With neither, the screen still has a state, but one without a stored conversation. It must
    // not go on using the adopted one.
    screen.showChat(nullptr, QString());
    ASSERT_TRUE(screen.state());
    EXPECT_NE(screen.state(), given.get());
    EXPECT_EQ(screen.state()->conversation(), nullptr);
}

// A title stored from elsewhere (the model's title, the sidebar, another
// window) shows in the title bar at once, on one line.
TEST_F(ConversationScreenTest, TheTitleFollowsTheStoredConversation)
{
    auto state = chat(nullptr);
    ConversationScreenModel screen(context(), settings, bus);
    screen.setState(state.get());
    EXPECT_EQ(screen.title(), QStringLiteral("New Chat"));
    // The conversation comes into being after the screen took the state, so the screen has to
    // start following it at this point, not just when a state is set.
    state->createConversation();
    ASSERT_TRUE(state->conversation());
    // Both spies start after the conversation was created; signals from the creation itself would
    // otherwise spoil the check that changed() stays silent.
    QSignalSpy changed(&screen, &ConversationScreenModel::changed);
    QSignalSpy titleChanged(&screen, &ConversationScreenModel::titleChanged);
    state->conversation()->setTitle(QStringLiteral("Trip to\nLisbon"));
    context().save();
    EXPECT_FALSE(titleChanged.isEmpty());
    // A line break becomes a space, so "Trip to\nLisbon" reads "Trip to Lisbon", while the stored
    // title keeps its break.
    EXPECT_EQ(screen.title(), QStringLiteral("Trip to Lisbon"));
    // Only the title is read again; the stamp of a reply's end is read by nothing.
    EXPECT_TRUE(changed.isEmpty());
    state->conversation()->setLastMessagePreview(QStringLiteral("The answer"));
    // A minute ahead, so the value differs from a stamp set during this test even when everything
    // happens within the same second.
    state->conversation()->setUpdatedAt(QDateTime::currentSecsSinceEpoch() + 60);
    context().save();
    EXPECT_TRUE(changed.isEmpty());
}

TEST_F(ConversationScreenTest, ShortcutNamesTable)
{
    const QString spaces = QStringLiteral("It is not allowed to use white spaces or new lines in a shortcut.");
    const QString english = QStringLiteral("Use only English characters and numbers as the shortcut name.");
    // Either stored or error is filled. An empty error marks a name that must be accepted, which
    // is how the loop chooses its check.
    struct Case {
        const char *typed;
        QString stored, error;
    };
    // Trimming comes before the rules: the spaces around "name" are fine, the one inside "two
    // words" is not. "/" has nothing left once its slash is gone, and an empty name gets the
    // message about characters, not the one about spaces.
    const Case cases[] = {
        {"/abc123", QStringLiteral("abc123"), {}}, {"  name \n", QStringLiteral("name"), {}},
        {"two words", {}, spaces},                 {"line\nbreak", {}, spaces},
        {"with-hyphen", {}, english},              {"caf\u00e9", {}, english},
        {"/", {}, english},                        {"", {}, english},
    };
    for (const Case &c : cases) {
        // The result is a variant of the cleaned name or an error. std::get throws on the wrong
        // alternative, so a name accepted or refused by mistake fails the test as well.
        const auto result = ConversationTexts::validateShortcut(QString::fromUtf8(c.typed));
        if (c.error.isEmpty())
            EXPECT_EQ(std::get<QString>(result), c.stored) << c.typed;
        else
            EXPECT_EQ(std::get<ConversationTexts::ShortcutError>(result).message, c.error) << c.typed;
    }

    // An invalid name leaves the mode and the stored shortcut alone.
    auto conversation = this->conversation();
    conversation->setShortcut(QStringLiteral("old"));
    context().save();
    auto screen = this->screen(conversation);
    screen->setEditMode(ConversationScreenModel::Shortcut);
    screen->submit(QStringLiteral("two words"));
    EXPECT_EQ(screen->errorMessage(), spaces);
    EXPECT_TRUE(screen->showError());
    // The mode stays open so that the user can correct the name.
    EXPECT_EQ(screen->editMode(), ConversationScreenModel::Shortcut);
    EXPECT_EQ(conversation->shortcut(), QStringLiteral("old"));
}

TEST_F(ConversationScreenTest, WindowAndAlertTexts)
{
    auto conversation = this->conversation();
    conversation->setTitle(QStringLiteral("   "));
    // Fifty characters is the limit: exactly 50 are shown whole, 51 are cut to 50 and followed by
    // three dots.
    conversation->setSystemPrompt(QString(50, QLatin1Char('a')));
    EXPECT_EQ(ConversationTexts::windowTitle(conversation.get(), false), QStringLiteral("New Chat"));
    EXPECT_EQ(ConversationTexts::windowSubtitle(conversation.get(), "m"), QString(50, QLatin1Char('a')));
    conversation->setSystemPrompt(QString(51, QLatin1Char('a')));
    EXPECT_EQ(ConversationTexts::windowSubtitle(conversation.get(), "m"), QString(50, QLatin1Char('a')) + "...");
    // Fifty characters as the user counts them: emoji and combined letters whole.
    const QString wave = QString::fromUtf8("\xf0\x9f\x91\x8b\xf0\x9f\x8f\xbd"); // one emoji of two code points
    // The letter e and a combining accent: two code points, one character to the user.
    const QString accented = QStringLiteral("e\u0301");
    // 49 letters and the emoji make 50 characters, though the string is 49 + 4 = 53 UTF-16 units
    // long. Counting units would cut it.
    conversation->setSystemPrompt(QString(49, QLatin1Char('a')) + wave);
    EXPECT_EQ(ConversationTexts::windowSubtitle(conversation.get(), "m"), QString(49, QLatin1Char('a')) + wave);
    conversation->setSystemPrompt(QString(49, QLatin1Char('a')) + wave + accented);
    EXPECT_EQ(ConversationTexts::windowSubtitle(conversation.get(), "m"), QString(49, QLatin1Char('a')) + wave + "...");
    // 48 letters, the accented e, the emoji and b are 51 characters, so only the b is dropped and
    // neither cluster is split.
    conversation->setSystemPrompt(QString(48, QLatin1Char('a')) + accented + wave + QLatin1Char('b'));
    EXPECT_EQ(ConversationTexts::windowSubtitle(conversation.get(), "m"),
              QString(48, QLatin1Char('a')) + accented + wave + "...");
    conversation->setSystemPrompt(QStringLiteral("one\ntwo"));
    EXPECT_EQ(ConversationTexts::windowSubtitle(conversation.get(), "m"), QStringLiteral("one two"));
    // A prompt of white space alone counts as none, and the model's display name takes its place.
    conversation->setSystemPrompt(QStringLiteral(" \n "));
    EXPECT_EQ(ConversationTexts::windowSubtitle(conversation.get(), "gpt-4o"), ModelUtils::displayName("gpt-4o"));
    EXPECT_EQ(ConversationTexts::windowTitle(nullptr, true), QStringLiteral("Casual Chat"));
    conversation->setTitle(QStringLiteral("Two\nlines"));
    EXPECT_EQ(ConversationTexts::windowTitle(conversation.get(), false), QStringLiteral("Two lines"));

    EXPECT_EQ(ConversationTexts::sendFailureTitle("OpenAI", "gpt-4o"), QStringLiteral("Error from OpenAI(gpt-4o)"));
    // The second argument decides whether the sentence about training is appended; the rest of the
    // text is the same in both cases.
    EXPECT_EQ(ConversationTexts::consentMessage("Acme", false),
              QStringLiteral("This app uses Acme to generate responses.\n\nTo provide this service, the text you "
                             "input will be sent to Acme for processing."));
    EXPECT_EQ(ConversationTexts::consentMessage("Acme", true),
              QStringLiteral("This app uses Acme to generate responses.\n\nTo provide this service, the text you "
                             "input will be sent to Acme for processing.\n\nYour data is not used for training "
                             "their models."));
    EXPECT_EQ(ConversationTexts::gettingStartedMessage("m1"), QStringLiteral("Your selected model m1 is not available"));

    // The send-failure alert never opens without its error.
    auto screen = this->screen(conversation);
    // The state's flag is raised with no error behind it, and the screen must still report the
    // alert as closed.
    screen->state()->setShowSendError(true);
    EXPECT_FALSE(screen->showSendError());
}

TEST_F(ConversationScreenTest, ALinkedMessageLandsInTheInputOfOneScreenAndIsNotSent)
{
    auto first = this->conversation();
    auto second = this->conversation();
    // Two of the three screens show the same conversation, so a message without an id has to pick
    // between them.
    auto a = this->screen(first);
    auto b = this->screen(second);
    auto c = this->screen(second);
    a->state()->setInput(QStringLiteral("typed"));
    // Ids are compared as exact text, so the same id in lower case matches nothing and the message
    // is dropped.
    const QString idOfFirst = uuidText(*first->id());

    Q_EMIT bus.receiveUrlSchema({{"message", "from a link"}, {"id", idOfFirst.toLower()}});
    EXPECT_EQ(a->input(), QStringLiteral("typed")) << "a lower-case id names no conversation";

    Q_EMIT bus.receiveUrlSchema({{"message", "from a link"}, {"id", idOfFirst}});
    EXPECT_EQ(a->input(), QStringLiteral("typed\nfrom a link")) << "what was typed stays";
    EXPECT_TRUE(b->input().isEmpty());

    // Without an id: one screen only, the active window's.
    c->setWindowActive(true);
    // Of the two screens on the second conversation the active one takes the text; the other stays
    // empty, as does nothing to the first screen's own input.
    Q_EMIT bus.receiveUrlSchema({{"message", "anywhere"}});
    EXPECT_EQ(c->input(), QStringLiteral("anywhere"));
    EXPECT_TRUE(b->input().isEmpty());
    EXPECT_EQ(a->input(), QStringLiteral("typed\nfrom a link"));
    EXPECT_EQ(server.connectionCount(), 0) << "nothing is sent";
    EXPECT_EQ(a->state()->messagesStore().messages().size(), 0);

    // With its input bar, the screen's text is the bar's.
    auto bar = inputBar();
    // The bar is tied to the screen's state before the screen gets it. From then on linked text is
    // appended to the bar's draft, not to the text typed earlier.
    bar->setConversation(a->state());
    a->setInputBar(bar.get());
    bar->setInput(QStringLiteral("draft"));
    Q_EMIT bus.receiveUrlSchema({{"message", "linked"}, {"id", idOfFirst}});
    EXPECT_EQ(bar->input(), QStringLiteral("draft\nlinked"));
    EXPECT_EQ(a->input(), bar->input());
}

TEST_F(ConversationScreenTest, MessagesAddedElsewhereJoinTheirConversationOnly)
{
    auto conversation = this->conversation();
    auto screen = this->screen(conversation);
    // A second conversation on the same bus: the signal reaches the screen too, which has to
    // compare the conversation before it takes the message.
    auto other = this->conversation();
    auto elsewhere = addMessage(other, "user", QStringLiteral("not mine"));
    Q_EMIT bus.newConversationMessage(other.get(), elsewhere.get());
    EXPECT_TRUE(screen->state()->messagesStore().messages().isEmpty());
    // Stored after the screen was made, so it is the signal that brings it in. Exactly one message
    // shows that it was not added twice.
    auto mine = addMessage(conversation, "user", QStringLiteral("mine"));
    Q_EMIT bus.newConversationMessage(conversation.get(), mine.get());
    EXPECT_EQ(screen->state()->messagesStore().messages().size(), 1);
}

} // namespace

TEST_F(ConversationScreenTest, AChangedIconReachesTheMenuBar)
{
    // The events object is shared by the whole process, so the spy is made here and counts from
    // this point on.
    QSignalSpy announced(&AppEvents::shared(), &AppEvents::shouldUpdateMenubar);
    auto conversation = this->conversation();
    auto screen = this->screen(conversation);
    // Choosing an icon changes the state alone; closing the sheet writes it to the conversation
    // and announces it.
    screen->state()->setSelectedIcon(QStringLiteral("star"));
    screen->iconSheetClosed();
    EXPECT_EQ(conversation->systemIcon(), QStringLiteral("star"));
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0][0].value<StoredConversation *>(), conversation.get());

    // Closed without another choice: nothing written, nothing announced.
    screen->iconSheetClosed();
    EXPECT_EQ(announced.size(), 1);

    // A chat without a stored conversation has no menu-bar item to refresh.
    auto casual = this->screen(nullptr);
    // The icon does change here, unlike in the second closing above, so it is the lack of a stored
    // conversation that keeps the signal from being sent.
    casual->state()->setSelectedIcon(QStringLiteral("star"));
    casual->iconSheetClosed();
    EXPECT_EQ(announced.size(), 1);
}
