// Tool rounds end to end: the reply asks for tools over the wire, the tool
// messages run against an in-process tool provider, and the continuation goes
// back to the scripted server once every call has an outcome.

#include "ChatFixture.h"

#include "Foundation/Error.h"
#include "Velmora/Tools/MCPToolProvider.h"
#include "Velmora/Tools/ToolMessageHelper.h"

#include "support/McpServers.h"

#include <QCoro/QCoroTimer>

using namespace velmora;
using namespace velmora::test;

namespace {

// The arguments travel as JSON text inside a JSON string, so they are wrapped in a string value
// and dumped, which adds the quotes and escapes: {"q":"x"} becomes "{\"q\":\"x\"}". The last three
// values go into a single arg() call, so a percent sign inside one of them is not taken for
// another placeholder.
QByteArray toolCall(int index, const char *id, const char *name, const char *arguments)
{
    return QStringLiteral(R"({"index":%1,"id":"%2","type":"function","function":{"name":"%3","arguments":%4}})")
        .arg(index)
        .arg(QString::fromUtf8(id), QString::fromUtf8(name),
             QString::fromStdString(Json(std::string(arguments)).dump()))
        .toUtf8();
}

// Puts the calls into one chunk as a single tool_calls array, then ends the turn with a chunk
// whose finish reason is "tool_calls" and the [DONE] mark. The comma is added once the list holds
// more than its opening bracket.
HttpScript toolCallReply(const QList<QByteArray> &calls)
{
    QByteArray list = "[";
    for (const QByteArray &call : calls)
        list += (list.size() > 1 ? "," : "") + call;
    list += "]";
    return HttpScript::sse({sseChunk(R"("role":"assistant","content":null,"tool_calls":)" + list),
                            sseChunk("", "tool_calls"), "[DONE]"});
}

// Tells a continuation from the opening request by its content: a message with the role "tool"
// appears once results are sent back.
bool carriesToolResults(const RecordedRequest &request)
{
    const Json body = requestJson(request);
    for (const auto &message : body["messages"]) {
        if (message["role"] == "tool")
            return true;
    }
    return false;
}

class ToolRoundTest : public testing::Test, public ChatFixture {
protected:
    // setProviders takes the complete list, so the new provider is appended to a copy of the
    // present one. The order of the calls to this method is the order of the providers, which
    // decides who wins when two offer a tool of the same name.
    std::shared_ptr<InProcessToolProvider> addProvider(const QString &name, const QStringList &toolNames)
    {
        auto provider = std::make_shared<InProcessToolProvider>(name, toolNames);
        auto list = tools.providers();
        list.append(provider);
        tools.setProviders(list);
        return provider;
    }

    // The first request asks for calls, a request with tool results is answered "Done".
    void answerWith(QList<QByteArray> calls)
    {
        // The answer depends on what a request contains and not on when it arrives, because a
        // title request can come between the rounds. The calls are captured by value, since the
        // handler is used after answerWith has returned.
        server.setHandler([calls](const RecordedRequest &request) -> std::optional<HttpScript> {
            if (isTitleRequest(request))
                return textReply({QStringLiteral("Tools")});
            if (carriesToolResults(request))
                return textReply({QStringLiteral("Done")});
            return toolCallReply(calls);
        });
    }

    std::vector<std::shared_ptr<StoredMessage>> rowsOf(const std::shared_ptr<StoredConversation> &conversation,
                                                   const QString &role)
    {
        std::vector<std::shared_ptr<StoredMessage>> found;
        for (const auto &row : storedMessages(conversation->id()))
            if (row->role() == role)
                found.push_back(row);
        return found;
    }

    // A finished round leaves two assistant rows: the one that asked for the tools and the one
    // that answers "Done". Waiting for hasChanges() to turn false as well means the answer has
    // been saved, so tests can look at the stored rows afterwards.
    bool hasFinalReply(const std::shared_ptr<StoredConversation> &conversation)
    {
        const auto replies = rowsOf(conversation, QStringLiteral("assistant"));
        return replies.size() == 2 && replies[1]->content() == QStringLiteral("Done") && !replies[1]->hasChanges();
    }
};

TEST_F(ToolRoundTest, TwoParallelCallsOneFailingAreContinuedOnceWithBothResults)
{
    auto provider = addProvider(QStringLiteral("Lab"), {QStringLiteral("lookup"), QStringLiteral("explode")});
    answerWith({toolCall(0, "call_a", "lookup", R"({"q":"x"})"), toolCall(1, "call_b", "explode", "{}")});
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    // A second state of the same conversation is alive while the tools finish. It must not send a
    // continuation of its own, which the count of two requests below would reveal.
    auto sameConversationElsewhere = this->chat(conversation);
    chat->setSelectedToolIDs({provider->id()});

    ASSERT_TRUE(chat->send(QStringLiteral("use the tools")));
    ASSERT_TRUE(spinUntil([&] { return hasFinalReply(conversation); }));
    spinFor(std::chrono::milliseconds(100)); // room for a second continuation, which must not come

    const auto replies = rowsOf(conversation, QStringLiteral("assistant"));
    const auto toolRows = rowsOf(conversation, QStringLiteral("tool"));
    ASSERT_EQ(toolRows.size(), 2u);
    for (const auto &row : toolRows) {
        // Tool rows belong to the assistant reply that asked for them: their thread is the id of
        // that reply. The continued answer joins the same thread.
        EXPECT_EQ(row->threadId(), replies[0]->id());
        EXPECT_EQ(row->toolProviderId(), provider->id());
    }
    EXPECT_EQ(toolRows[0]->toolCallId(), QStringLiteral("call_a"));
    EXPECT_EQ(toolRows[0]->toolMessage()->status, ToolMessage::Status::finished);
    EXPECT_EQ(toolRows[0]->toolMessage()->output, QStringLiteral(R"(Lab says {"q":"x"})"));
    EXPECT_EQ(toolRows[1]->toolMessage()->status, ToolMessage::Status::failed);
    EXPECT_EQ(toolRows[1]->toolMessage()->output, QStringLiteral("the tool broke"));
    EXPECT_EQ(replies[0]->toolCallsJSON().value_or(QString()).count(QStringLiteral("call_")), 2);
    EXPECT_EQ(replies[1]->threadId(), replies[0]->id()) << "the answer joins the round's thread";

    const auto requests = chatRequests();
    ASSERT_EQ(requests.size(), 2) << "one request with tools, one continuation";
    const Json first = requestJson(requests[0]);
    ASSERT_EQ(first["tools"].size(), 2u);
    EXPECT_EQ(first["tools"][0]["function"]["name"], "lookup");
    EXPECT_EQ(first["messages"][0]["role"], "system");
    EXPECT_TRUE(QString::fromStdString(first["messages"][0]["content"]).startsWith(QStringLiteral("Current Time: ")));

    const Json continuation = requestJson(requests[1]);
    QStringList results;
    for (const auto &message : continuation["messages"]) {
        // The continuation has to repeat the assistant message with both calls, as each tool
        // result refers to one of them by its tool_call_id.
        if (message["role"] == "assistant" && message.contains("tool_calls")) {
            EXPECT_EQ(message["tool_calls"].size(), 2u);
        }
        if (message["role"] == "tool")
            results.append(QString::fromStdString(message["tool_call_id"].get<std::string>() + " "
                                                  + message["content"].get<std::string>()));
    }
    // The failed call is answered like the successful one: its error text goes back as the content
    // of a tool message, so the model learns of the failure and the round is not stuck on it.
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results[0].startsWith(QStringLiteral("call_a ")) && results[0].contains(QStringLiteral("Lab says")));
    EXPECT_TRUE(results[1].startsWith(QStringLiteral("call_b ")) && results[1].contains(QStringLiteral("the tool broke")));
    EXPECT_EQ(provider->calls.size(), 2);
}

TEST_F(ToolRoundTest, ToolNamedAlikeByTwoProvidersIsOfferedOnceByTheFirst)
{
    auto first = addProvider(QStringLiteral("First"), {QStringLiteral("lookup")});
    auto second = addProvider(QStringLiteral("Second"), {QStringLiteral("lookup"), QStringLiteral("other")});
    answerWith({toolCall(0, "call_a", "lookup", "{}")});
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    chat->setSelectedToolIDs({first->id(), second->id()});

    ASSERT_TRUE(chat->send(QStringLiteral("go")));
    ASSERT_TRUE(spinUntil([&] { return hasFinalReply(conversation); }));
    const Json body = requestJson(chatRequests().at(0));
    QStringList offered;
    for (const auto &tool : body["tools"])
        offered.append(QString::fromStdString(tool["function"]["name"].get<std::string>()));
    // "lookup" comes from First, and the one of Second is dropped, while "other" of the same
    // provider is still offered. The call must then reach First alone.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("lookup"), QStringLiteral("other")}));
    EXPECT_EQ(first->calls, QStringList{QStringLiteral("lookup {}")});
    EXPECT_TRUE(second->calls.isEmpty());
}

TEST_F(ToolRoundTest, CallWaitingForConfirmationHoldsTheRoundUntilItHasAnOutcome)
{
    auto provider = addProvider(QStringLiteral("Lab"), {QStringLiteral("lookup"), QStringLiteral("delete")});
    // A tool listed here needs the user's confirmation, so "delete" gets a row but does not run,
    // while "lookup" runs at once.
    provider->confirmed = {QStringLiteral("delete")};
    answerWith({toolCall(0, "call_a", "lookup", "{}"), toolCall(1, "call_b", "delete", "{}")});
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    chat->setSelectedToolIDs({provider->id()});

    ASSERT_TRUE(chat->send(QStringLiteral("go")));
    ASSERT_TRUE(spinUntil([&] {
        const auto rows = rowsOf(conversation, QStringLiteral("tool"));
        return rows.size() == 2 && rows[0]->toolMessage()->status == ToolMessage::Status::finished;
    }));
    // The finished lookup could set off a continuation too early. The pause gives such a request
    // time to reach the server before the requests are counted.
    spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(chatRequests().size(), 1) << "the call awaiting confirmation holds the continuation";
    EXPECT_EQ(provider->calls, QStringList{QStringLiteral("lookup {}")});

    // The user rejects the call.
    auto waiting = rowsOf(conversation, QStringLiteral("tool"))[1];
    // A rejection is an outcome too, though it has no output. The status is set and saved first
    // and announced on the bus afterwards, so whoever reacts to the signal finds the outcome in
    // place. With it both calls are settled and the continuation goes out.
    waiting->setToolMessage(ToolMessage{ToolMessage::Status::user_rejected, std::nullopt});
    context().save();
    Q_EMIT bus.toolCallFinished(waiting.get());
    ASSERT_TRUE(spinUntil([&] { return hasFinalReply(conversation); }));
    EXPECT_EQ(chatRequests().size(), 2);
}

TEST_F(ToolRoundTest, CallOfAToolThatWasNotOfferedFailsAndTheRoundGoesOn)
{
    // No tool is selected in this chat, yet the model calls one. The call still gets a row,
    // without a provider and marked as failed, and that counts as an outcome, so the reply goes
    // on.
    answerWith({toolCall(0, "call_a", "made_up", "{}")});
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    ASSERT_TRUE(chat->send(QStringLiteral("go")));
    ASSERT_TRUE(spinUntil([&] { return hasFinalReply(conversation); }));
    const auto toolRows = rowsOf(conversation, QStringLiteral("tool"));
    ASSERT_EQ(toolRows.size(), 1u);
    EXPECT_FALSE(toolRows[0]->toolProviderId());
    EXPECT_EQ(toolRows[0]->toolMessage()->status, ToolMessage::Status::failed);
    EXPECT_EQ(toolRows[0]->toolMessage()->output, QStringLiteral("Error: can't find server"));
    EXPECT_FALSE(requestJson(chatRequests().at(0)).contains("tools")) << "no tool offered, no time note";
}

TEST_F(ToolRoundTest, FailingToolListFailsTheSendBeforeAnythingIsAsked)
{
    class Unreachable : public InProcessToolProvider {
    public:
        Unreachable() : InProcessToolProvider(QStringLiteral("Down"), {}) {}
        QCoro::Task<QList<ToolDefinition>> tools() override
        {
            // The co_return after the throw is never reached but makes the function a coroutine.
            // The error is therefore kept in the task and surfaces where the task is awaited, not
            // at the plain call of tools().
            throw Error(QStringLiteral("server not running"));
            co_return {};
        }
    };
    auto provider = std::make_shared<Unreachable>();
    tools.setProviders({provider});
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    chat->setSelectedToolIDs({provider->id()});
    sendAndWait(*chat, QStringLiteral("go"));
    // The tool list is fetched before the model is asked, so its failure leaves the server without
    // a single request, a title request included. The error is shown as the send error, and no
    // empty assistant row stays behind.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(chat->showSendError());
    EXPECT_EQ(chat->providerError()->errorMessage, QStringLiteral("server not running"));
    EXPECT_EQ(rowsOf(conversation, QStringLiteral("assistant")).size(), 0u);
}

} // namespace

namespace {

// The whole road with a real MCP server: the model asks for the server's
// tool, the server is set to ask first, the user confirms, the server answers
// and the reply goes on with its answer.
TEST_F(ToolRoundTest, ConfirmedCallOfAnMCPServerToolContinuesTheReply)
{
    if (const QString reason = McpServers::unavailableReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    // This local name hides the scripted HTTP server of the fixture inside the test body.
    // answerWith is a method of the fixture and still sets its handler on the HTTP server.
    MCPServerConfiguration server;
    server.id = QUuid::createUuid();
    server.name = QStringLiteral("Everything");
    server.type = MCPServerConfiguration::ToolType::stdio;
    server.confirmation = MCPServerConfirmation::every_time;
    server.configuration = StdioConfiguration{McpServers::nodeProgram(), {McpServers::everything(), QStringLiteral("stdio")}, {}};
    auto provider = std::make_shared<MCPToolProvider>(server);
    tools.setProviders({provider});
    answerWith({toolCall(0, "call_e", "echo", R"({"message":"from the model"})")});
    auto conversation = this->conversation();
    auto chat = this->chat(conversation);
    chat->setSelectedToolIDs({provider->id()});

    ASSERT_TRUE(chat->send(QStringLiteral("echo something")));
    // The wait is longer than in the other tests because a Node process has to start and answer
    // first. The row must then stand at need_user_confirmation with one chat request made, as the
    // server is set to ask every time.
    ASSERT_TRUE(spinUntil([&] { return rowsOf(conversation, QStringLiteral("tool")).size() == 1; }, std::chrono::seconds(30)));
    auto row = rowsOf(conversation, QStringLiteral("tool"))[0];
    EXPECT_EQ(row->toolMessage()->status, ToolMessage::Status::need_user_confirmation);
    EXPECT_EQ(chatRequests().size(), 1);

    // The user presses Run.
    await(ToolMessageHelper(context(), row, tools, &bus).execute(true), std::chrono::seconds(30));
    // The confirmed execution has stored its result by the time it returns. The helper was given
    // the bus as well, through which the waiting round hears of the outcome and sends its
    // continuation.
    EXPECT_EQ(row->toolMessage()->status, ToolMessage::Status::finished);
    EXPECT_EQ(row->toolMessage()->output, QStringLiteral("Echo: from the model"));
    ASSERT_TRUE(spinUntil([&] { return hasFinalReply(conversation); }, std::chrono::seconds(30)));
    const Json continuation = requestJson(chatRequests().at(1));
    // One message has to meet the three conditions together: the role "tool", the id "call_e" and
    // the echoed text. On failure the whole message list is printed.
    bool carried = false;
    for (const auto &message : continuation["messages"])
        carried |= message["role"] == "tool" && message["tool_call_id"] == "call_e"
                && QString::fromStdString(message["content"].get<std::string>()).contains(QStringLiteral("Echo: from the model"));
    EXPECT_TRUE(carried) << continuation["messages"].dump();
}

} // namespace
