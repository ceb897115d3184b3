// What menus and sheets change besides sending: separators, clearing and
// deleting, pending images, one setting at a time, title and system prompt.

#include "ChatFixture.h"

#include "Velmora/Persistence/Database.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>

using namespace velmora;
using namespace velmora::test;

namespace {

// Each test acts on a ConversationState and then checks two places: the list the chat holds, and
// the rows read back through storedMessages. The two can differ for a while, because some
// deletions change the list first and reach the store from the event loop, which is why tests wait
// with spinUntil. Rows without a chat id belong to the casual chat, and passing no conversation to
// addMessage creates one. Actions that need the existing rows come after loadMessages has been
// awaited.
class MaintenanceTest : public testing::Test, public ChatFixture {
protected:
    std::shared_ptr<StoredMessage> addMessage(const std::shared_ptr<StoredConversation> &conversation, const QString &text)
    {
        // A null conversation gives the row no chat id, which puts it in the casual chat.
        auto row = MessageManager(context()).createMessage(ChatMessage::Role::user, text, std::nullopt,
                                                              conversation ? conversation->id() : std::nullopt, true);
        return row;
    }
    QStringList storedRoles(const std::optional<QUuid> &chat)
    {
        QStringList roles;
        // Rows are read back by chat id instead of taken from the chat's list, so a row dropped
        // from the list but not yet deleted still appears here.
        for (const auto &row : storedMessages(chat))
            roles.append(row->role().value_or(QString()));
        return roles;
    }
};

TEST_F(MaintenanceTest, SeparatorToggleAddsAndRemovesTheCut)
{
    auto conversation = this->conversation();
    addMessage(conversation, QStringLiteral("hello"));
    auto chat = this->chat(conversation);
    await(chat->messagesStore().loadMessages());

    // The newest row decides what the toggle does: behind "hello" it adds a separator, and with a
    // separator newest the second call takes that one away.
    await(chat->toggleContextSeparator());
    EXPECT_EQ(storedRoles(conversation->id()), (QStringList{QStringLiteral("user"), QStringLiteral("separator")}));
    // Nothing lies after the separator, so none of the twenty allowed messages are in the context.
    EXPECT_EQ(chat->contextCountText(), QStringLiteral("0/20"));
    await(chat->toggleContextSeparator());
    // The separator leaves the list first and is deleted from the store later, so the stored rows
    // have to be waited for.
    ASSERT_TRUE(spinUntil([&] { return storedRoles(conversation->id()).size() == 1; }));
    EXPECT_EQ(chat->messages().size(), 1u);

    // A chat without rows gets a separator too, even though its messages were not loaded first.
    auto empty = this->chat(this->conversation());
    await(empty->toggleContextSeparator());
    EXPECT_EQ(empty->messages().size(), 1u);
    EXPECT_EQ(empty->messages().front()->role(), QStringLiteral("separator"));
}

TEST_F(MaintenanceTest, ClearingTheCasualChatLeavesConversationsAlone)
{
    auto conversation = this->conversation();
    addMessage(conversation, QStringLiteral("kept"));
    addMessage(nullptr, QStringLiteral("casual"));
    ConversationState casual(nullptr, context(), false, true, services());
    await(casual.messagesStore().loadMessages());
    // Two rows are stored, but only the one without a chat id is loaded.
    ASSERT_EQ(casual.messages().size(), 1u);

    await(casual.clearMessages());
    EXPECT_TRUE(casual.messages().empty());
    EXPECT_TRUE(storedMessages(std::nullopt).empty());
    // Clearing has to match rows without a chat id only; a delete that ignored the id would take
    // "kept" as well.
    EXPECT_EQ(storedMessages(conversation->id()).size(), 1u);
}

TEST_F(MaintenanceTest, DeletedMessagesLeaveTheListAndTheStore)
{
    auto conversation = this->conversation();
    for (int n = 0; n < 4; ++n)
        addMessage(conversation, QString::number(n));
    auto chat = this->chat(conversation);
    await(chat->messagesStore().loadMessages());

    // Positions refer to the list as it is at the call, may come in any order, and one past the
    // end is ignored: of rows 0 to 3, rows 2 and 0 go and 9 does nothing.
    chat->deleteMessages({2, 0, 9});
    ASSERT_TRUE(spinUntil([&] { return chat->messages().size() == 2; }));
    EXPECT_EQ(chat->messages()[0]->content(), QStringLiteral("1"));
    EXPECT_EQ(chat->messages()[1]->content(), QStringLiteral("3"));
    chat->deleteMessage(chat->messages()[0]);
    ASSERT_TRUE(spinUntil([&] { return storedMessages(conversation->id()).size() == 1; }));
    EXPECT_EQ(chat->messages().size(), 1u);
}

TEST_F(MaintenanceTest, SettingsGoToTheConversationElseToTheDefaults)
{
    using A = StoredConversation;
    // Each case is written twice: through a chat without conversation, where defaultSetting reads
    // the result from the settings, and through a chat with one, where the value must be saved on
    // the conversation.
    struct Case {
        const char *name;
        A::Attribute attribute;
        QVariant value;
        std::function<QVariant(MaintenanceTest &)> defaultSetting; // read after writing without a conversation
        QVariant expectedDefault;
    };
    // An empty value is treated differently per attribute: for the model it leaves the default
    // alone, for the provider it clears it. A provider id is kept in the settings as upper-case
    // text without braces.
    const Case cases[] = {
        {"temperature", A::Temperature, 0.4, [](MaintenanceTest &t) { return QVariant(t.settings.defaultTemperature()); },
         0.4},
        {"context count", A::TrackCount, qlonglong(6),
         [](MaintenanceTest &t) { return QVariant(t.settings.defaultContextMessages()); }, 6},
        {"model", A::Model, QStringLiteral("other-model"),
         [](MaintenanceTest &t) { return QVariant(t.settings.defaultModel()); }, QStringLiteral("other-model")},
        {"no model writes nothing", A::Model, QVariant(),
         [](MaintenanceTest &t) { return QVariant(t.settings.defaultModel()); }, QStringLiteral("test-model")},
        {"provider", A::ProviderID, QVariant::fromValue(QUuid(QStringLiteral("{3c1e7395-5336-4208-8f10-6cbe0896113d}"))),
         [](MaintenanceTest &t) { return QVariant(t.settings.defaultProviderID()); },
         QStringLiteral("3C1E7395-5336-4208-8F10-6CBE0896113D")},
        {"no provider empties the default", A::ProviderID, QVariant(),
         [](MaintenanceTest &t) { return QVariant(t.settings.defaultProviderID()); }, QString()},
        {"archiving has no default", A::IsArchived, true, [](MaintenanceTest &) { return QVariant(); }, QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MaintenanceTest &self = *this;
        // The settings are shared by all cases, so both are put back each time. "before" is a
        // value no case expects, which makes clearing the provider visible as a change.
        settings.setDefaultModel(QStringLiteral("test-model"));
        settings.setDefaultProviderID(QStringLiteral("before"));
        auto fresh = this->chat(nullptr, false);
        QSignalSpy version(fresh.get(), &ConversationState::conversationVersionChanged);
        fresh->setConversationValue(c.attribute, c.value);
        // The version rises and is announced once per call, even when nothing is written, as in
        // the case of the empty model.
        EXPECT_EQ(fresh->conversationVersion(), 1);
        EXPECT_EQ(version.count(), 1);
        EXPECT_EQ(c.defaultSetting(self), c.expectedDefault);
        // Changing a setting does not create a conversation, unlike updateTitleAndSystemPrompt.
        EXPECT_FALSE(fresh->conversation());

        auto conversation = this->conversation();
        auto chat = this->chat(conversation);
        chat->setConversationValue(c.attribute, c.value);
        EXPECT_EQ(chat->conversationVersion(), 1);
        EXPECT_FALSE(conversation->hasChanges()) << "saved";
    }
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    chat->setConversationValue(A::Temperature, 1.3);
    // On a conversation an empty provider is stored as no provider; the default is not copied in.
    chat->setConversationValue(A::ProviderID, QVariant());
    chat->setConversationValue(A::IsArchived, true);
    EXPECT_DOUBLE_EQ(conversation->temperature(), 1.3);
    EXPECT_FALSE(conversation->providerID());
    EXPECT_TRUE(conversation->isArchived());
    EXPECT_EQ(chat->conversationVersion(), 3);
}

TEST_F(MaintenanceTest, PendingImagesAreSavedOnceAndAnUnreadableFileKeepsNone)
{
    TempDir home;
    // Saved images go below the user's data directory, so it is pointed into the temporary one
    // before anything is saved. Being declared after home, it is undone before that directory is
    // removed.
    ScopedEnvironment data{"XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data")))};
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    auto chat = this->chat(nullptr);
    // Of the three entries, the bytes that are no image are skipped and the repeated PNG is kept
    // once, which leaves one.
    chat->savePendingImages({png, QByteArray("not an image"), png});
    ASSERT_EQ(chat->pendingImages().size(), 1);
    EXPECT_TRUE(chat->pendingImages()[0].toLocalFile().contains(QStringLiteral("chatImages")));

    const QString readable = home.filePath(QStringLiteral("picture.png"));
    QFile file(readable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    file.close();
    const auto before = chat->pendingImages();
    // One unreadable file makes the whole call throw, and the pending list stays as it was even
    // though the first file can be read.
    EXPECT_THROW(chat->readImageFiles({QUrl::fromLocalFile(readable), QUrl::fromLocalFile(home.filePath("missing.png"))}),
                 Error);
    EXPECT_EQ(chat->pendingImages(), before);
}

// A store that refuses a write (an SQLite trigger raises, as a full disk or a
// read-only file would make the save fail): every action says so and leaves
// nothing pending for a later save to write after all.
TEST_F(MaintenanceTest, FailedSavesAreShownAndLeaveNothingBehind)
{
    // The text passed in is the middle of a CREATE TRIGGER statement: the event, the table and
    // optionally a WHEN condition. RAISE(ABORT) makes the matching statement fail with "disk
    // full", the text the error message is later searched for. The trigger name is fixed, so
    // allow() must drop one before the next can be created.
    const auto refuse = [&](const QString &when) {
        QSqlQuery query(context().database().connection());
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                   .arg(when)))
            << query.lastError().text().toStdString();
    };
    const auto allow = [&] {
        QSqlQuery query(context().database().connection());
        ASSERT_TRUE(query.exec(QStringLiteral("DROP TRIGGER refuse")));
    };
    auto conversation = this->conversation();
    addMessage(conversation, QStringLiteral("hello"));
    auto chat = this->chat(conversation);
    await(chat->messagesStore().loadMessages());

    // Only inserts of separator rows fail; other writes to the table still work.
    refuse(QStringLiteral(R"(BEFORE INSERT ON "Message" WHEN NEW."role" = 'separator')"));
    await(chat->toggleContextSeparator());
    EXPECT_TRUE(chat->showError()) << "the separator";
    EXPECT_TRUE(chat->errorMessage().contains(QStringLiteral("disk full"))) << chat->errorMessage().toStdString();
    EXPECT_EQ(chat->messages().size(), 1u);
    // The refused row must not stay in the context as an unsaved insert, since the next successful
    // save would write it.
    EXPECT_FALSE(context().hasChanges());
    allow();

    // Taking a separator away, and deleting a message, happen after the list
    // changed: their failure is shown when it comes.
    chat->setShowError(false);
    // With the trigger gone this adds the separator for real, giving the next toggle something to
    // remove.
    await(chat->toggleContextSeparator());
    ASSERT_EQ(chat->messages().size(), 2u);
    refuse(QStringLiteral(R"(BEFORE DELETE ON "Message")"));
    await(chat->toggleContextSeparator());
    // The removal is refused only when the later delete runs, after the awaited call has returned,
    // so the error is waited for.
    EXPECT_TRUE(spinUntil([&] { return chat->showError(); })) << "removing the separator";
    EXPECT_TRUE(chat->errorMessage().contains(QStringLiteral("disk full"))) << chat->errorMessage().toStdString();

    // The flag is lowered before each action, otherwise the error of the previous one would
    // satisfy the next check.
    chat->setShowError(false);
    await(chat->clearMessages());
    EXPECT_TRUE(chat->showError()) << "clearing";
    EXPECT_EQ(storedRoles(conversation->id()), QStringList{QStringLiteral("user")});
    allow();

    chat->setShowError(false);
    // The trigger fires only for updates that set the title column.
    refuse(QStringLiteral(R"(BEFORE UPDATE OF "title" ON "Conversation")"));
    chat->updateTitleAndSystemPrompt(QStringLiteral("Name"), QString());
    EXPECT_TRUE(chat->showError()) << "the title";
    allow();

    // A new conversation that cannot be stored is not announced, nothing is
    // sent, and no later save writes it.
    refuse(QStringLiteral(R"(BEFORE INSERT ON "Conversation")"));
    auto fresh = this->chat(nullptr, true);
    QSignalSpy created(&bus, &NotificationBus::newConversationCreated);
    // A false result tells the caller that the text was not taken, and the request count below
    // confirms that the server was not contacted.
    EXPECT_FALSE(fresh->send(QStringLiteral("hi"))) << "nothing sent: the caller keeps the text";
    ASSERT_TRUE(spinUntil([&] { return fresh->showError(); }));
    EXPECT_EQ(created.count(), 0);
    EXPECT_FALSE(fresh->conversation());
    EXPECT_EQ(server.requestCount(), 0);
    allow();
    // This save goes through the same context, so a conversation or message left over from the
    // failed send would be written along with it and show up in the two checks that follow.
    addMessage(conversation, QStringLiteral("a later save"));
    EXPECT_EQ(context().count(StoredConversation::fetchRequest()), 1) << "only the first conversation is stored";
    EXPECT_TRUE(storedMessages(std::nullopt).empty()) << "the text did not land in the casual chat";
}

TEST_F(MaintenanceTest, TitleAndPromptCreateTheConversationWhenThereIsNone)
{
    auto chat = this->chat(nullptr, false);
    QSignalSpy created(&bus, &NotificationBus::newConversationCreated);
    // The title is stored with its surrounding spaces, and the empty prompt as an empty string.
    chat->updateTitleAndSystemPrompt(QStringLiteral(" Name "), QString());
    ASSERT_TRUE(chat->conversation());
    EXPECT_EQ(created.count(), 1);
    EXPECT_EQ(chat->conversation()->title(), QStringLiteral(" Name "));
    EXPECT_EQ(chat->conversation()->systemPrompt(), QString());
    EXPECT_FALSE(chat->conversation()->hasChanges());
    // The conversation created on the way takes its model from the default settings.
    EXPECT_EQ(chat->conversation()->model(), QStringLiteral("test-model"));
}

} // namespace
