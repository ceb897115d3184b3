// The send road end to end: the scripted server speaks the chat-completions
// wire format, the provider is a stored row read by the real router, the
// client is the one the factory makes, the rows land in a SQLite file.

#include "ChatFixture.h"

#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "Velmora/ConversationState/LoadingStatus.h"
#include "Velmora/ConversationState/RunningChats.h"
#include "Velmora/ConversationState/StreamingSpeech.h"
#include "Velmora/Persistence/Database.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Providers/APIKeyProviderSettings.h"
#include "Velmora/Providers/CloudProviderSettings.h"
#include "Velmora/Providers/TeamProviderSettings.h"

#include <QPointer>
#include <QSignalSpy>
#include <QSqlQuery>

using namespace velmora;
using namespace velmora::test;

namespace {

// Runs a message through ConversationState and checks the traces it leaves: requests recorded by
// the scripted server, rows in the store, and the flags the chat offers its window. Server scripts
// are queued before the send; the reply takes the first, and a title request, where one follows,
// takes the next. Sending goes on in the event loop, so the tests spin it until isSending() falls
// or a title arrives before they look. Tests that cut a reply hold the stream open with a stall or
// a gate, so the cut lands at a known text.
class SendTest : public testing::Test, public ChatFixture {};

// The lines logged while it lives; problems() are those at warning level or
// above, or that call themselves errors.
class LogCapture {
public:
    // The handler is installed in the initializer, before current() is set. A line logged between
    // the two finds a null pointer in handle() and is dropped. While the capture lives, lines are
    // not passed on to the previous handler.
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle)) { current() = this; }
    ~LogCapture()
    {
        // The old handler goes back first, so that new lines no longer come here by the time the
        // pointer is cleared.
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QStringList problems() const { return m_problems; }

private:
    // Qt takes a plain function as its message handler, with no room for an object, so the capture
    // is reached through this static pointer. It holds one capture: a second one made meanwhile
    // would take over the pointer, and its end would set it to null for both.
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (LogCapture *capture = current()) {
            // The types are named one by one because their numbers do not follow severity:
            // QtInfoMsg is numbered above QtFatalMsg, so a plain "at least warning" comparison
            // would take in info lines too. The text test then adds lines of lower levels that
            // contain "error" in any case.
            if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg
                || text.contains(QLatin1String("error"), Qt::CaseInsensitive))
                capture->m_problems.append(text);
        }
    }

    QtMessageHandler m_previous;
    QStringList m_problems;
};

// The plain road with everything checked on it: trimming of both texts, the two rows, the
// conversation's own summary fields, and the two requests behind them.
TEST_F(SendTest, NormalReplyIsStoredStampedAndTitled)
{
    server.enqueue(textReply({QStringLiteral("Hello"), QStringLiteral(" there")}));
    // The spaces and the line break are there to be trimmed: the title must be stored as "Greeting
    // the user".
    server.enqueue(textReply({QStringLiteral("  Greeting the user\n")}));
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);

    sendAndWait(*chat, QStringLiteral("  Hi!  "));
    // The title has a request of its own that may end after the send does. Without this wait the
    // checks on the title and on the conversation's unsaved changes could run too early.
    ASSERT_TRUE(spinUntil([&] { return conversation->title().has_value(); }));

    const auto rows = storedMessages(conversation->id());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->role(), QStringLiteral("user"));
    EXPECT_EQ(rows[0]->content(), QStringLiteral("Hi!"));
    EXPECT_EQ(rows[1]->role(), QStringLiteral("assistant"));
    EXPECT_EQ(rows[1]->content(), QStringLiteral("Hello there"));
    EXPECT_EQ(rows[1]->stopReason(), QStringLiteral("stop"));
    EXPECT_EQ(rows[1]->toolCallsJSON(), QStringLiteral("[]"));
    EXPECT_EQ(rows[1]->model(), QStringLiteral("test-model"));
    EXPECT_FALSE(rows[1]->hasChanges()) << "the reply is saved";
    EXPECT_FALSE(LoadingStatus::shared().contains(*rows[1]->id()));
    EXPECT_EQ(chat->generationState(), GenerationState::ready);
    EXPECT_EQ(chat->messages().size(), 2u);

    EXPECT_EQ(conversation->lastMessageId(), rows[1]->id());
    EXPECT_EQ(conversation->lastMessagePreview(), QStringLiteral("Hello there"));
    EXPECT_GT(conversation->updatedAt(), 0);
    EXPECT_EQ(conversation->title(), QStringLiteral("Greeting the user"));
    EXPECT_FALSE(conversation->hasChanges());

    const auto requests = chatRequests(true);
    ASSERT_EQ(requests.size(), 2);
    const Json reply = requestJson(requests[0]);
    EXPECT_EQ(reply["model"], "test-model");
    EXPECT_EQ(reply["stream"], true);
    // Two rows exist by the end but one message was sent: the assistant's row that waits for the
    // reply is not part of the request.
    ASSERT_EQ(reply["messages"].size(), 1u);
    EXPECT_EQ(reply["messages"][0]["content"], "Hi!");
    EXPECT_FALSE(reply.contains("tools"));
    EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer test-key"));
    const Json title = requestJson(requests[1]);
    // The title request is built from the trimmed user text, "Hi!", not from the seven characters
    // that were typed.
    EXPECT_EQ(title["messages"][0]["content"], ConversationState::titlePrompt(QStringLiteral("Hi!")).toStdString());
}

// The title is asked for a moment after the reply, when its end is on
// screen; a chat closed in that moment asks for none.
TEST_F(SendTest, TheTitleIsAskedForAMomentAfterTheReply)
{
    // The open pass has to run first. The closed pass leaves its "Greeting" script unused in the
    // queue, and a pass after it would receive that as its reply.
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        server.enqueue(textReply({QStringLiteral("Hello")}));
        server.enqueue(textReply({QStringLiteral("Greeting")}));
        auto services = this->services();
        // Long enough for the count right after the reply to be taken before the title is due. The
        // closed pass then waits 400 ms, past the 300, so a title request that was still alive
        // would show up in the count.
        services.titleDelay = std::chrono::milliseconds(300);
        auto conversation = this->conversation();
        auto chat = std::make_unique<ConversationState>(conversation, context(), true, false, services);
        // The server counts on through both passes, so each one compares with its own starting
        // number.
        const int before = server.requestCount();
        sendAndWait(*chat, QStringLiteral("Hi!"));
        EXPECT_EQ(server.requestCount(), before + 1) << "only the reply so far";
        if (closed) {
            chat.reset();
            spinFor(std::chrono::milliseconds(400));
            EXPECT_EQ(server.requestCount(), before + 1);
        } else {
            ASSERT_TRUE(spinUntil([&] { return conversation->title().has_value(); }));
            EXPECT_EQ(conversation->title(), QStringLiteral("Greeting"));
            EXPECT_EQ(server.requestCount(), before + 2);
        }
    }
}

// The chat-completions engine reports the requested model in every chunk, so a
// backend that names the model it really used is played in process here.
TEST_F(SendTest, ModelNameThatChangesMidStreamIsStored)
{
    auto client = std::make_shared<InProcessClient>();
    // Each chunk carries the whole text so far, not the new piece: "a", "ab", "abc" must end as
    // "abc", where joining them would give "aababc". The model name goes from "test-model" to
    // "test-model-2024" to empty, and the last non-empty one is kept.
    client->chunks = {StreamChunk(QStringLiteral("test-model"), std::nullopt, SharedText(QStringLiteral("a"))),
                      StreamChunk(QStringLiteral("test-model-2024"), std::nullopt, SharedText(QStringLiteral("ab"))),
                      StreamChunk(QString(), std::nullopt, SharedText(QStringLiteral("abc")), QStringLiteral("length"))};
    auto services = this->services();
    // The same client is handed out on each call, so its request list gathers the reply's request
    // and the title's, in that order.
    services.makeClient = [client](const LLMProvider &) { return client; };
    auto conversation = this->conversation();
    ConversationState chat(conversation, context(), true, false, services);
    sendAndWait(chat, QStringLiteral("go"));
    const auto reply = storedMessages(conversation->id()).back();
    EXPECT_EQ(reply->content(), QStringLiteral("abc"));
    EXPECT_EQ(reply->model(), QStringLiteral("test-model-2024")) << "an empty model name changes nothing";
    EXPECT_EQ(reply->stopReason(), QStringLiteral("length"));
    ASSERT_EQ(client->requests.size(), 2) << "the reply and the title";
    EXPECT_EQ(client->requests[0].model, QStringLiteral("test-model"));
}

TEST_F(SendTest, RejectedKeyBeforeAnyTextRemovesTheReplyAndShowsTheFailure)
{
    // A failure before any text: the assistant's row is taken out of both the store and the list,
    // unlike in FailureAfterSomeTextKeepsThePartialReplySaved, where text had already arrived.
    server.enqueue(HttpScript::json(401, R"({"error":{"message":"Incorrect API key provided","code":"invalid_api_key"}})"));
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    sendAndWait(*chat, QStringLiteral("hello"));
    // A pause for a title request to turn up in. Without it the count of one below could be taken
    // before a wrongly sent second request reached the server.
    spinFor(std::chrono::milliseconds(50));

    const auto rows = storedMessages(conversation->id());
    ASSERT_EQ(rows.size(), 1u) << "only the user's message stays";
    EXPECT_EQ(rows[0]->role(), QStringLiteral("user"));
    EXPECT_EQ(chat->messages().size(), 1u) << "the deleted reply left the list";
    EXPECT_TRUE(chat->showSendError());
    // The text is kept for a second try:
    // ResendSendsTheStoredConversationAgainWithoutStoringAnything passes pendingMessage() back to
    // send().
    EXPECT_EQ(chat->pendingMessage(), QStringLiteral("hello"));
    // Stops the test here if there is no error, since the lines below look inside the optional.
    ASSERT_TRUE(chat->providerError().has_value());
    EXPECT_EQ(chat->providerError()->serviceName, QStringLiteral("OpenAI Compatible"));
    EXPECT_EQ(chat->providerError()->modelName, QStringLiteral("test-model"));
    EXPECT_TRUE(chat->providerError()->errorMessage.contains(QStringLiteral("Incorrect API key provided")));
    EXPECT_EQ(chat->generationState(), GenerationState::ready);
    EXPECT_FALSE(conversation->title()) << "no title is asked for without a reply";
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(SendTest, CloudQuotaFailureAsksForTheQuotaSheetInsteadOfAnAlert)
{
    // The body has no code field, so apart from the status the quota marker is found in the
    // message text alone. It turns the failure into a signal, and the send error, the provider
    // error and the general error all stay unset.
    server.enqueue(HttpScript::json(429, R"({"error":{"message":"cloud_insufficient_quota: no credits left"}})"));
    auto chat = this->chat(conversation());
    // A spy records from the moment it is made, so it has to exist before the send.
    QSignalSpy quota(chat.get(), &ConversationState::insufficientQuotaRequested);
    sendAndWait(*chat, QStringLiteral("hello"));
    EXPECT_EQ(quota.count(), 1);
    EXPECT_FALSE(chat->showSendError());
    EXPECT_FALSE(chat->providerError());
    EXPECT_FALSE(chat->showError());
}

TEST_F(SendTest, StopMidStreamKeepsAndSavesThePartialReplyAndClosesTheConnection)
{
    // After two pieces the server falls silent with the connection open. The reply cannot end by
    // itself, so its end below comes from stop().
    server.enqueue(stalledReply({sseChunk(textDelta("Partial ")), sseChunk(textDelta("answer"))}));
    server.enqueue(textReply({QStringLiteral("Stopped early")})); // the title, asked for all the same
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    ASSERT_TRUE(chat->send(QStringLiteral("tell me")));
    // Waits for both pieces to be joined on screen, so that the text at the moment of the stop is
    // known exactly.
    ASSERT_TRUE(spinUntil([&] {
        return chat->messages().size() == 2 && chat->messages().back()->content() == QStringLiteral("Partial answer");
    }));
    EXPECT_EQ(chat->generationState(), GenerationState::generating);
    EXPECT_FALSE(chat->send(QStringLiteral("another"))) << "a second send while one streams is refused";

    // Starts here so that lines logged by the setup or the refused send do not count against the
    // stop.
    const LogCapture logs;
    // Taken before stop(), so that the time until the server sees the connection close covers the
    // whole stop.
    const ServerClock::time_point stoppedAt = ServerClock::now();
    chat->stop();
    expectClosedSoonAfter(stoppedAt);
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));
    EXPECT_TRUE(logs.problems().isEmpty()) << "a stop is no error: " << logs.problems().join('\n').toStdString();

    const auto reply = chat->messages().back();
    EXPECT_EQ(reply->content(), QStringLiteral("Partial answer"));
    EXPECT_EQ(reply->stopReason(), ConversationState::stoppedReason()) << "marked as cut, not as finished";
    EXPECT_FALSE(reply->hasChanges());
    // The store is opened anew so that the rows checked next come from what reached the file, not
    // from the state of the chat's live objects.
    store.reopen();
    const auto stored = storedMessages(conversation->id());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1]->content(), QStringLiteral("Partial answer"));
    EXPECT_EQ(stored[1]->stopReason(), ConversationState::stoppedReason());
    EXPECT_FALSE(chat->showSendError());
    EXPECT_FALSE(chat->showError());
    EXPECT_EQ(chat->generationState(), GenerationState::ready);
}

TEST_F(SendTest, NothingLeavesTheMachineBeforeConsentAndOneRequestAfterIt)
{
    // Consent is a setting, not a state of the chat. It is switched off before the chat is made,
    // and consentAndSend() must leave it switched on.
    settings.setThirdPartyDataSharingConsented(false);
    server.enqueue(textReply({QStringLiteral("ok")}));
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);

    sendAndWait(*chat, QStringLiteral("private text"));
    spinFor(std::chrono::milliseconds(50));
    // Connections are counted rather than requests: an open connection without a request would
    // already be contact with the server.
    EXPECT_EQ(server.connectionCount(), 0) << "neither the reply nor a title is asked for";
    EXPECT_TRUE(chat->showThirdPartyConsentAlert());
    EXPECT_EQ(chat->consentVendorName(), QStringLiteral("OpenAI Compatible"));
    EXPECT_FALSE(chat->consentShowTrainingNote());
    EXPECT_EQ(storedMessages(conversation->id()).size(), 1u) << "the user's message is kept";

    chat->consentAndSend();
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));
    // The pause lets a second request show itself; the expected total stays at one, so this reply
    // is not followed by a title request in that time.
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(settings.thirdPartyDataSharingConsented());
    const auto rows = storedMessages(conversation->id());
    // The blocked send had already stored the user's row. consentAndSend() sends that row and adds
    // only the reply, which makes two rows; storing the text again would make three.
    ASSERT_EQ(rows.size(), 2u) << "the user's message is not stored twice";
    EXPECT_EQ(rows[1]->content(), QStringLiteral("ok"));
    EXPECT_EQ(requestJson(server.requests()[0])["messages"][0]["content"], "private text");
}

// Who the consent names: the maker of the model behind the vendor cloud and a
// team server (with the training note), and no question at all for a local model.
TEST_F(SendTest, TheConsentNamesWhoReceivesTheTextAndLocalModelsNeedNone)
{
    settings.setThirdPartyDataSharingConsented(false);
    // A handler that answers any request instead of a queue, because the cases differ in how many
    // they make: none where consent is asked for, one or more for the local model.
    server.setHandler([](const RecordedRequest &) { return textReply({QStringLiteral("ok")}); });
    struct Case {
        const char *name;
        LLMProviderSettings provider;
        QString model;
        bool asks;
        QString vendorName;
        bool trainingNote;
    };
    // In the first two rows the vendor name follows from the model's name, not from the provider
    // that passes the text on. With the user's own key it is the display name of the provider's
    // vendor, without the training note. The local model leaves all three values at their empty
    // state.
    const Case cases[] = {
        {"team server", LLMProviderSettings::team(TeamProviderSettings(QStringLiteral("team.example"), QStringLiteral("t"))),
         QStringLiteral("claude-sonnet-4-5"), true, QStringLiteral("Anthropic"), true},
        {"vendor cloud", LLMProviderSettings::cloud(CloudProviderSettings(QStringLiteral("t"))),
         QStringLiteral("gemini-2.5-pro"), true, QStringLiteral("Google"), true},
        {"own key", LLMProviderSettings(LLMVendor::deepSeek, APIKeyProviderSettings(QStringLiteral("DeepSeek"),
                                                                                   LLMVendor::deepSeek, std::nullopt,
                                                                                   QStringLiteral("k"))),
         QStringLiteral("deepseek-chat"), true, displayName(LLMVendor::deepSeek), false},
        {"local model", LLMProviderSettings::mlx(), QStringLiteral("mlx-community/Qwen3-0.6B-4bit"), false, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a fresh id, given to both the router's single provider and the
        // conversation, so the lookup finds exactly this provider.
        const LLMProvider provider{QUuid::createUuid(), c.provider};
        ConversationServices services = this->services();
        services.loadRouter = [provider] { return LLMRouter({provider}); };
        // Whoever the provider is, its requests reach the scripted server.
        services.makeClient = [this](const LLMProvider &) {
            return std::make_shared<OpenAICompatibleClient>(server.url("/v1").toString(), QStringLiteral("k"));
        };
        auto conversation = ConversationManager(context()).create(QUuid::createUuid(), std::nullopt, std::nullopt,
                                                                  c.model, provider.id, std::nullopt, std::nullopt, 20);
        // A new chat for each case, so the alert, the name and the note start unset. No case gives
        // its consent, so the setting stays off for the next one.
        auto chat = std::make_unique<ConversationState>(conversation, context(), true, false, services);
        const int before = server.requestCount();
        sendAndWait(*chat, QStringLiteral("private text"));
        EXPECT_EQ(chat->showThirdPartyConsentAlert(), c.asks);
        EXPECT_EQ(chat->consentVendorName(), c.vendorName);
        EXPECT_EQ(chat->consentShowTrainingNote(), c.trainingNote);
        if (c.asks)
            EXPECT_EQ(server.requestCount(), before) << "nothing left the machine";
        else
            EXPECT_GT(server.requestCount(), before) << "a local model answers without a question";
    }
}

// The model must get the full context window even if the list on screen has loaded less of it: 15
// rows are shown, the limit is 20, and the request has to hold 20 older messages and the new one.
TEST_F(SendTest, ReopenedLongConversationSendsTheWholeContextWindow)
{
    auto conversation = this->conversation(20);
    MessageManager manager(context());
    for (int n = 1; n <= 300; ++n) {
        auto row = manager.createMessage(n % 2 ? ChatMessage::Role::user : ChatMessage::Role::assistant,
                                         QStringLiteral("m%1").arg(n), std::nullopt, conversation->id(), false);
        // Times 1 to 300 give the rows a definite order; rows made in a quick loop could otherwise
        // share a time. Odd numbers are the user's, even ones the assistant's, so m300 is the
        // newest and a reply.
        row->setCreatedAt(n);
    }
    context().save();
    server.enqueue(textReply({QStringLiteral("ok")}));

    auto chat = this->chat(conversation);
    await(chat->messagesStore().loadMessages());
    ASSERT_EQ(chat->messages().size(), 15u) << "the list shows its first page only";
    EXPECT_EQ(chat->contextCountText(), QStringLiteral("20"));
    sendAndWait(*chat, QStringLiteral("next"));

    const Json body = requestJson(chatRequests().at(0));
    // With "next" there are 301 messages. The last 21 are sent and 280 left out, so the first is
    // m281, m300 stands at index 19 and "next" at index 20.
    ASSERT_EQ(body["messages"].size(), 21u) << "the limit, plus one for the newest user message";
    EXPECT_EQ(body["messages"][0]["content"], "m281");
    EXPECT_EQ(body["messages"][19]["content"], "m300");
    EXPECT_EQ(body["messages"][20]["content"], "next");
}

TEST_F(SendTest, NoProviderForTheModelShowsTheServicesGuideAndStoresNothing)
{
    settings.setDefaultModel(QStringLiteral("unknown-model"));
    // A null conversation is a new chat, whose conversation is made on sending. The provider has
    // to be looked for before that, or the refusal would leave an empty conversation behind.
    auto chat = std::make_unique<ConversationState>(nullptr, context(), true, false, services());
    const auto conversationsBefore = context().count(StoredConversation::fetchRequest());
    // The refusal comes from send() itself, so the checks after it need no spinning of the event
    // loop.
    EXPECT_FALSE(chat->send(QStringLiteral("hello"))) << "refused: the text stays in the field";
    EXPECT_TRUE(chat->showEmptyServicesGuide());
    EXPECT_FALSE(chat->isSending());
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(chat->conversation()) << "no empty conversation is made";
    EXPECT_EQ(context().count(StoredConversation::fetchRequest()), conversationsBefore);
    EXPECT_EQ(context().count(StoredMessage::fetchRequest()), 0);
    EXPECT_EQ(chat->generationState(), GenerationState::ready);

    // In a stored conversation whose provider and model went away: nothing stored either.
    auto conversation = this->conversation();
    // The default model is still "unknown-model" here, so falling back to it would not find a
    // provider either.
    conversation->setModel(QStringLiteral("gone-model"));
    conversation->setProviderID(QUuid::createUuid());
    context().save();
    auto stored = this->chat(conversation);
    EXPECT_FALSE(stored->send(QStringLiteral("hello again")));
    EXPECT_TRUE(stored->showEmptyServicesGuide());
    EXPECT_TRUE(storedMessages(conversation->id()).empty());
}

TEST_F(SendTest, FailedSaveOfTheUserMessageSendsNothingAndSaysSo)
{
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    // The trigger makes SQLite refuse each insert into the message table while other tables stay
    // writable. The failure thus falls on the user's row, the first one a send stores, and its
    // text "disk full" can be recognised in the error message.
    context().database().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"Message\" "
                                             "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                              QStringLiteral("test"));
    EXPECT_FALSE(chat->send(QStringLiteral("hello"))) << "the caller keeps the text";
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));
    EXPECT_TRUE(chat->showError());
    EXPECT_TRUE(chat->errorMessage().contains(QStringLiteral("disk full")));
    EXPECT_TRUE(chat->errorMessage().contains(store.path())) << "said as the store's, with its file";
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_FALSE(context().hasChanges()) << "the message is not left for a later save";
    EXPECT_TRUE(chat->messages().empty());
}

// The store fills up while the reply streams (SQLite's limit on the real
// file stands for a full disk): the failure is said as the store's, with its
// file, not as the provider's; the reply stays on screen.
TEST_F(SendTest, AStoreThatFillsUpDuringTheReplyIsSaidAsTheStore)
{
    // Forty pieces of 4000 characters make 160,000. The letter goes round the alphabet, so piece
    // 26 is "a" again.
    QList<QByteArray> events;
    for (int i = 0; i < 40; ++i)
        events.append(sseChunk(textDelta(QString(4000, QLatin1Char('a' + i % 26)))));
    events.append(sseChunk("", "stop"));
    events.append("[DONE]");
    HttpScript script;
    // The gate stands between the headers and the first text. The chat is then already generating
    // while nothing of the reply has been written, which is the moment to fix the size of the
    // database.
    script.head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).waitForGate("full");
    for (const QByteArray &event : events)
        script.body("data: " + event + "\n\n");
    server.enqueue(script);
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    ASSERT_TRUE(chat->send(QStringLiteral("Write a lot")));
    ASSERT_TRUE(spinUntil([&] { return chat->generationState() == GenerationState::generating; }));
    QSqlQuery pages(context().database().connection());
    ASSERT_TRUE(pages.exec(QStringLiteral("PRAGMA page_count")) && pages.next());
    const qlonglong full = pages.value(0).toLongLong();
    // Ends the SELECT-like statement, so that it is no longer active on the connection when the
    // limit is set and the reply is written.
    pages.finish();
    // The limit is set to the present number of pages, so the file cannot grow. At 4096 bytes a
    // page the 160,000 characters would need about 40 more. SQLite keeps this limit per
    // connection, so it has to be set on the one the chat's context writes through.
    context().database().exec(QStringLiteral("PRAGMA max_page_count = %1").arg(full), QStringLiteral("test"));
    server.openGate("full");
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));

    // The text after the arrows is evaluated only if the check fails, that is, when a send error
    // is shown, so an absent provider error is not looked into on the normal path.
    EXPECT_FALSE(chat->showSendError()) << "not the provider's failure: " << chat->providerError()->errorMessage.toStdString();
    ASSERT_TRUE(chat->showError());
    EXPECT_TRUE(chat->errorMessage().contains(store.path())) << chat->errorMessage().toStdString();
    // SQLite's own words for this failure are "database or disk is full".
    EXPECT_TRUE(chat->errorMessage().contains(QLatin1String("full"))) << chat->errorMessage().toStdString();
    ASSERT_FALSE(chat->messages().empty());
    // No piece may be missing from the screen, although the store could not take them: 40 times
    // 4000 characters.
    EXPECT_EQ(chat->messages().back()->content().value_or(QString()).size(), 40 * 4000);
}

TEST_F(SendTest, ResendSendsTheStoredConversationAgainWithoutStoringAnything)
{
    server.enqueue(HttpScript::json(500, R"({"error":{"message":"overloaded"}})"));
    server.enqueue(textReply({QStringLiteral("second try")}));
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    sendAndWait(*chat, QStringLiteral("question"));
    ASSERT_TRUE(chat->showSendError());

    // The third argument marks a resend: the text is passed along but not stored. The failed try
    // left the one row "question", so the request holds one message, and the new reply makes two
    // rows.
    ASSERT_TRUE(chat->send(chat->pendingMessage(), {}, true));
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));
    const auto rows = storedMessages(conversation->id());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->content(), QStringLiteral("question"));
    EXPECT_EQ(rows[1]->content(), QStringLiteral("second try"));
    // At least two, because a title request may have followed already. It would come third, so
    // index 1 is the resend in either case.
    ASSERT_GE(server.requestCount(), 2);
    EXPECT_EQ(requestJson(server.requests()[1])["messages"].size(), 1u);
}

TEST_F(SendTest, FailureAfterSomeTextKeepsThePartialReplySaved)
{
    // Two pieces and then a broken connection, with neither a stop reason nor the end marker. The
    // reply must not pass for a finished one, so its reason is stored as "error".
    server.enqueue(HttpScript()
                       .head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
                       .body("data: " + sseChunk(textDelta("Half an ")) + "\n\n")
                       .body("data: " + sseChunk(textDelta("answer")) + "\n\n")
                       .reset());
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    sendAndWait(*chat, QStringLiteral("question"));
    const auto rows = storedMessages(conversation->id());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->content(), QStringLiteral("Half an answer"));
    EXPECT_EQ(rows[1]->stopReason(), QStringLiteral("error"));
    EXPECT_FALSE(rows[1]->hasChanges());
    EXPECT_TRUE(chat->showSendError());
}

// The two chats are separate objects, so the refusal cannot rest on a chat's own sending state; it
// has to be known per conversation. The second chat also stores nothing: the two rows are "one"
// and its cut reply.
TEST_F(SendTest, SecondChatOnTheSameConversationCannotInterleaveAReply)
{
    server.enqueue(stalledReply({sseChunk(textDelta("streaming"))}));
    auto conversation = this->conversation();
    auto first = this->chat(conversation);
    auto second = this->chat(conversation);
    ASSERT_TRUE(first->send(QStringLiteral("one")));
    ASSERT_TRUE(spinUntil([&] { return first->messages().size() == 2 && first->messages().back()->content(); }));
    EXPECT_FALSE(second->send(QStringLiteral("two")));
    first->stop();
    ASSERT_TRUE(spinUntil([&] { return !first->isSending(); }));
    EXPECT_EQ(storedMessages(conversation->id()).size(), 2u);
}

} // namespace

namespace {

// Writes each call as one line of text, so that a test can compare order and arguments. The list
// belongs to the test and is held by reference, so it must outlive the engine.
class RecordingSpeech : public StreamingSpeech {
public:
    explicit RecordingSpeech(QStringList &log) : m_log(log) {}
    void configure(const QString &voice, const QString &model) override
    {
        m_log.append(QStringLiteral("configure %1 %2").arg(voice, model));
    }
    void clearBuffer() override { m_log.append(QStringLiteral("clear")); }
    void append(const QString &wholeText) override { m_log.append(QStringLiteral("append ") + wholeText); }
    void stop() override { m_log.append(QStringLiteral("stop")); }

private:
    QStringList &m_log;
};

TEST_F(SendTest, SpeechModeHandsTheReplyToTheSpeechEngine)
{
    QStringList spoken;
    // The factory is shared by the whole process. It is set before the chat is made and emptied
    // right after, so later chats do not write into this test's list; the chat goes on with the
    // engine it received.
    StreamingSpeech::setFactory([&spoken] { return std::make_unique<RecordingSpeech>(spoken); });
    settings.setDefaultSpeechVoice(QStringLiteral("alto"));
    server.enqueue(textReply({QStringLiteral("One. "), QStringLiteral("Two.")}));
    auto chat = this->chat(conversation());
    StreamingSpeech::setFactory({});

    chat->setSpeechMode(false);
    EXPECT_EQ(spoken, QStringList{QStringLiteral("stop")}) << "turning speech off always stops it";
    spoken.clear();
    chat->setSpeechMode(true);
    sendAndWait(*chat, QStringLiteral("count"));
    // How many appends there are depends on how the stream is cut up. Fixed are the start,
    // configure and then clear, and the last append, which carries the whole text and not just
    // "Two.".
    ASSERT_GE(spoken.size(), 3);
    EXPECT_EQ(spoken[0], QStringLiteral("configure alto siri"));
    EXPECT_EQ(spoken[1], QStringLiteral("clear"));
    EXPECT_EQ(spoken.last(), QStringLiteral("append One. Two."));
}

} // namespace

namespace {

TEST_F(SendTest, AfterItsConversationIsDeletedAChatStoresIntoANewOne)
{
    // The conversation is deleted (from the sidebar, another window) while
    // its chat is open and a reply streams: the reply stops, and the next
    // message starts a new conversation instead of writing under the old id.
    server.enqueue(stalledReply({sseChunk(textDelta("Going"))}));
    server.enqueue(textReply({QStringLiteral("Fresh answer")}));
    auto conversation = this->conversation();
    // Copied now, because after the deletion the chat has no conversation left to ask.
    const QUuid deletedId = *conversation->id();
    auto chat = this->chat(conversation);
    ASSERT_TRUE(chat->send(QStringLiteral("first")));
    ASSERT_TRUE(spinUntil([&] { return chat->messages().size() == 2 && chat->messages().back()->content(); }));

    QSignalSpy changed(chat.get(), &ConversationState::conversationChanged);
    // The deletion goes through a manager of its own on the same context, not through the chat.
    // The chat lets go of its conversation within this call, as the checks right after it show.
    ConversationManager(context()).deleteConversation(*conversation);
    EXPECT_FALSE(chat->conversation()) << "the chat goes on as a new chat";
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(chat->messages().empty());
    // The cut reply ends a little later than the conversation goes. A send before that would be
    // refused, as one is still running.
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));

    sendAndWait(*chat, QStringLiteral("second"));
    ASSERT_TRUE(chat->conversation());
    EXPECT_NE(chat->conversation()->id(), deletedId);
    EXPECT_TRUE(storedMessages(deletedId).empty()) << "nothing under the deleted conversation's id";
    const auto rows = storedMessages(chat->conversation()->id());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->content(), QStringLiteral("second"));
    EXPECT_EQ(rows[1]->content(), QStringLiteral("Fresh answer"));
    const auto newId = rows[0]->chatId();
    chat.reset();
    store.reopen();
    FetchRequest request = StoredConversation::fetchRequest();
    request.predicate = Predicate::equal("id", newId);
    EXPECT_EQ(store.context().count(request), 1) << "the new conversation is stored, listed in the sidebar";
}

TEST_F(SendTest, AChatLetGoOfMidStreamFinishesItsReply)
{
    // The window opens another chat (or starts a new one) while a reply
    // streams: the reply goes on to its end, is stored whole and is titled.
    HttpScript script;
    // The gate splits the reply in two, so that the chat can be let go of after the first half has
    // arrived and before the second is sent.
    script.head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
        .body("data: " + sseChunk(textDelta("First half, ")) + "\n\n")
        .waitForGate("rest")
        .body("data: " + sseChunk(textDelta("second half.")) + "\n\n")
        .body("data: " + sseChunk("", "stop") + "\n\n")
        .body("data: [DONE]\n\n");
    server.enqueue(script);
    server.enqueue(textReply({QStringLiteral("Halves")}));
    auto conversation = this->conversation();
    auto chat = std::make_shared<ConversationState>(conversation, context(), true, false, services());
    ASSERT_TRUE(chat->send(QStringLiteral("tell me")));
    ASSERT_TRUE(spinUntil([&] { return chat->messages().size() == 2 && chat->messages().back()->content(); }));
    // The row is held separately, so that its final state can be read once the chat is gone.
    const auto reply = chat->messages().back();
    // A QPointer does not keep the chat alive and becomes null when it is destroyed, so it shows
    // how long others hold it.
    QPointer<ConversationState> watched(chat.get());
    RunningChats running; // the window's
    // The move gives up the test's own share. From here the chat lives through what keep()
    // arranged, for as long as its send and title take.
    running.keep(std::move(chat)); // it lets go of the chat
    ASSERT_TRUE(watched) << "the chat lives while its send runs";

    server.openGate("rest");
    ASSERT_TRUE(spinUntil([&] { return watched.isNull(); }, std::chrono::seconds(5)))
        << "and goes once its send (and its title) has ended";
    EXPECT_EQ(running.count(), 0);
    running.keep(this->chat(conversation)); // an idle chat is not kept
    EXPECT_EQ(running.count(), 0);
    EXPECT_EQ(reply->content(), QStringLiteral("First half, second half."));
    EXPECT_EQ(reply->stopReason(), QStringLiteral("stop"));
    EXPECT_FALSE(reply->hasChanges());
    EXPECT_FALSE(LoadingStatus::shared().contains(*reply->id()));
    EXPECT_EQ(conversation->title(), QStringLiteral("Halves"));
    auto again = this->chat(conversation);
    // No script is queued for this reply. What counts is that send() accepts it, which it refuses
    // while another reply runs on the same conversation.
    EXPECT_TRUE(again->send(QStringLiteral("next"))) << "the conversation is free for the next reply";
}

TEST_F(SendTest, AChatDestroyedMidStreamStopsTheReplyAndMarksItCut)
{
    server.enqueue(stalledReply({sseChunk(textDelta("Kept text"))}));
    auto conversation = this->conversation();
    auto chat = this->chat(conversation); // owned alone: destroying it ends its send
    ASSERT_TRUE(chat->send(QStringLiteral("tell me")));
    ASSERT_TRUE(spinUntil([&] { return chat->messages().size() == 2 && chat->messages().back()->content(); }));
    const auto reply = chat->messages().back();
    const ServerClock::time_point closedChatAt = ServerClock::now();
    // No other owner exists, so this destroys the chat in the middle of its send. Contrast the
    // test above, where RunningChats holds it until the reply is whole.
    chat.reset();
    expectClosedSoonAfter(closedChatAt);
    // The chat can no longer be asked whether it is sending, so the wait is on the row: no unsaved
    // changes means its last state has been stored.
    ASSERT_TRUE(spinUntil([&] { return !reply->hasChanges(); }));
    EXPECT_EQ(reply->content(), QStringLiteral("Kept text"));
    EXPECT_EQ(reply->stopReason(), ConversationState::stoppedReason());
    EXPECT_FALSE(LoadingStatus::shared().contains(*reply->id()));
}

TEST_F(SendTest, QuittingMidStreamStoresTheReplyAsStopped)
{
    server.enqueue(stalledReply({sseChunk(textDelta("Half a thought"))}));
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    ASSERT_TRUE(chat->send(QStringLiteral("think")));
    ASSERT_TRUE(spinUntil([&] {
        return chat->messages().size() == 2 && chat->messages().back()->content() == QStringLiteral("Half a thought");
    }));
    const auto reply = chat->messages().back();
    // Nothing runs after the event loop: the reply is closed in this very call.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    EXPECT_EQ(reply->stopReason(), ConversationState::stoppedReason());
    EXPECT_FALSE(reply->hasChanges()) << "saved";
    EXPECT_FALSE(LoadingStatus::shared().contains(*reply->id()));

    chat.reset();
    ASSERT_TRUE(server.waitForClientClose(1, std::chrono::seconds(2)));
    // Lets events that are still queued from the closed connection run before the store is opened
    // anew.
    QCoreApplication::processEvents();
    store.reopen();
    const auto stored = storedMessages(conversation->id());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1]->content(), QStringLiteral("Half a thought"));
    EXPECT_EQ(stored[1]->stopReason(), ConversationState::stoppedReason());
}

} // namespace

namespace {

TEST_F(SendTest, StopBeforeTheServerAnswersEndsTheReplyAtOnce)
{
    // The server takes the request and sends nothing back, not even headers, so the stop meets a
    // reply without any text.
    server.enqueue(HttpScript().stall());
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    ASSERT_TRUE(chat->send(QStringLiteral("anyone there?")));
    // Makes sure the request has arrived, so that the stop ends a waiting request and not one
    // still to be sent.
    ASSERT_TRUE(server.waitForRequests(1));
    // The reply's row is in the list from the start, before any text. After the stop it must be
    // gone, whereas a stop after some text keeps the row.
    ASSERT_EQ(chat->messages().size(), 2u);
    const ServerClock::time_point stoppedAt = ServerClock::now();
    chat->stop();
    expectClosedSoonAfter(stoppedAt);
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }, std::chrono::seconds(2)));
    EXPECT_EQ(chat->generationState(), GenerationState::ready);
    EXPECT_EQ(storedMessages(conversation->id()).size(), 1u) << "the empty reply is gone";
    EXPECT_EQ(chat->messages().size(), 1u);
    EXPECT_FALSE(chat->showSendError());
}

} // namespace
