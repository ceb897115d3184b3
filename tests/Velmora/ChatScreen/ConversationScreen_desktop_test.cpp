// The conversation screen end to end in a real window (X11 under Xvfb),
// against a local OpenAI-compatible server: type and send, watch the reply
// stream in, stop one, resend, run a tool that needs the user's confirmation
// and see the conversation continue, then start again over the same store
// and find the conversation as it was.

#include "ChatScreenFixture.h"

#include "support/qml/QmlHarness.h"

#include "Velmora/ChatScreen/ToolStep.h"

#include <QQuickItem>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

const QUrl kScreen(QStringLiteral("qrc:/qt/qml/Velmora/ChatScreen/ConversationScreen.qml"));

// One element of a streamed tool_calls array. The arguments are themselves JSON inside a JSON
// string, so the backslashes of the raw literal must reach the wire; once decoded they are
// {"text":"ping"}, the form the provider records.
QByteArray echoCall()
{
    return R"({"index":0,"id":"call_echo","type":"function","function":{"name":"echo","arguments":"{\"text\":\"ping\"}"}})";
}

// Looks for raw bytes, so it relies on the request body being written without a space after the
// colon. It tells the request that follows a tool run from the one that asked for the run.
bool carriesToolResult(const RecordedRequest &request)
{
    return request.body.contains("\"role\":\"tool\"");
}

// The window is declared after the bar and so destroyed before it, which keeps the bar model alive
// as long as the QML that was handed its raw pointer.
class ConversationEndToEndTest : public testing::Test, public ChatScreenFixture {
protected:
    std::unique_ptr<BottomBarModel> bar = inputBar();
    std::unique_ptr<QmlHarness> h = std::make_unique<QmlHarness>();

    ConversationScreenModel *screen() const
    {
        return qvariant_cast<ConversationScreenModel *>(h->root()->property("screen"));
    }
    // Looked up on each call, because the test replaces the window halfway and a kept pointer
    // would belong to the old one. Gives null when the list is not found or its model is of
    // another type, so callers that poll must check.
    MessageListModel *rows() const
    {
        QObject *list = h->find<QObject>("messageList");
        return list ? qobject_cast<MessageListModel *>(qvariant_cast<QObject *>(list->property("model"))) : nullptr;
    }
    // An empty string stands for no model as well as for no rows, which lets the waits below poll
    // it at any moment.
    QString lastContent() const
    {
        MessageListModel *model = rows();
        if (!model || model->rowCount() == 0)
            return {};
        return model->data(model->index(model->rowCount() - 1), MessageListModel::ContentRole).toString();
    }
    // A failed ASSERT in here leaves this helper only; the test itself goes on. The focus is
    // forced first because key events go to the item that holds it.
    void type(const QString &text)
    {
        QQuickItem *field = h->find<QQuickItem>("growingFieldText");
        ASSERT_NE(field, nullptr);
        field->forceActiveFocus();
        h->typeText(text);
    }
};

TEST_F(ConversationEndToEndTest, SendStreamStopResendRunAToolAndFindItAllAfterARestart)
{
    auto provider = std::make_shared<InProcessToolProvider>(QStringLiteral("Local"), QStringList{"echo"});
    // Puts echo among the tools that wait for the user, which is what brings up the Run button
    // later on.
    provider->confirmed = QStringList{"echo"};
    tools.setProviders({provider});

    // Answers by what the conversation holds, whatever else (titles, icons) is asked in between.
    server.setHandler([](const RecordedRequest &request) -> std::optional<HttpScript> {
        // Tested before the phrases below, so a title request gets its title whatever conversation
        // text it carries.
        if (isTitleRequest(request))
            return textReply({QStringLiteral("Greetings")});
        // The newest phrase is tested first: later requests still carry the earlier turns, so a
        // request with this text can hold "Another one" too and would otherwise get the wrong
        // reply.
        if (request.body.contains("Use the echo tool")) {
            if (carriesToolResult(request))
                return textReply({QStringLiteral("The tool said "), QStringLiteral("ping.")});
            // The first round has no text, just the call, and ends with the finish reason
            // tool_calls. The round after the run carries a tool message and takes the branch
            // above.
            return HttpScript::sse({sseChunk(R"("role":"assistant","content":null,"tool_calls":[)" + echoCall() + "]"),
                                    sseChunk("", "tool_calls"), "[DONE]"});
        }
        // The same phrase serves two requests. The first gets one chunk and then stalls, so there
        // is a reply to stop; the resent one holds the partial answer in its history, and that
        // picks the finished text.
        if (request.body.contains("Another one"))
            return request.body.contains("This will be cut")
                ? textReply({QStringLiteral("Resent answer")})
                : stalledReply({sseChunk(textDelta(QStringLiteral("This will be cut")))});
        QList<QByteArray> events;
        for (int i = 0; i < 30; ++i)
            events.append(sseChunk(textDelta(QStringLiteral("part%1 ").arg(i))));
        events.append(sseChunk("", "stop"));
        events.append("[DONE]");
        return HttpScript::sse(events, 15);
    });

    auto conversation = this->conversation();
    auto state = std::make_shared<ConversationState>(conversation, context(), true, false, services());
    state->setSelectedToolIDs({provider->id()});
    // The QML gets plain pointers to the state and the bar. Both stay owned by the test and have
    // to outlive the window.
    ASSERT_TRUE(h->load(kScreen,
                        {{"conversationState", QVariant::fromValue<QObject *>(state.get())},
                         {"inputBarModel", QVariant::fromValue<QObject *>(bar.get())}},
                        QSize(960, 800)))
        << h->errors().toStdString();
    h->settle();

    // Type and send; the reply streams in.
    type(QStringLiteral("Hello there"));
    h->keyClick(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return lastContent().contains(QStringLiteral("part5")); }));
    // Holds as long as the later parts are still on their way, so a reply delivered in one go
    // could fail here. Numbers stop at 29, so "part5" matches the sixth piece alone.
    EXPECT_TRUE(state->isSending());
    ASSERT_TRUE(spinUntil([&] { return !state->isSending() && lastContent().contains(QStringLiteral("part29")); }));
    h->saveShot("ConversationEndToEnd-streamed");

    // Send again and stop mid-reply with the button.
    type(QStringLiteral("Another one"));
    h->keyClick(Qt::Key_Return);
    // Stopping before this text has arrived would leave nothing to keep, and the handler could not
    // recognise the resend either.
    ASSERT_TRUE(spinUntil([&] { return lastContent().contains(QStringLiteral("This will be cut")); }));
    h->click(h->find<QQuickItem>("sendStop"));
    ASSERT_TRUE(spinUntil([&] { return !state->isSending(); }));
    EXPECT_EQ(lastContent(), QStringLiteral("This will be cut")) << "what arrived stays";

    // Resend the conversation.
    screen()->resend();
    ASSERT_TRUE(spinUntil([&] { return lastContent() == QStringLiteral("Resent answer") && !state->isSending(); }));

    // A tool that needs confirmation: Run, then the conversation goes on.
    type(QStringLiteral("Use the echo tool"));
    h->keyClick(Qt::Key_Return);
    QQuickItem *run = nullptr;
    // The button is looked up again on each poll, since it appears with the tool step, and it is
    // clicked only once it is visible and enabled.
    ASSERT_TRUE(spinUntil([&] {
        run = h->find<QQuickItem>("runButton");
        return run && run->isVisible() && run->isEnabled();
    }));
    h->saveShot("ConversationEndToEnd-awaitingConfirmation");
    h->click(run);
    // The longer limit covers two things in a row: the tool's run and a second request that
    // carries its result.
    ASSERT_TRUE(spinUntil([&] { return lastContent() == QStringLiteral("The tool said ping."); }, std::chrono::seconds(15)));
    EXPECT_EQ(provider->calls, QStringList{"echo {\"text\":\"ping\"}"}) << "one run";
    ASSERT_TRUE(spinUntil([&] { return !state->isSending(); }));
    h->settle();
    h->saveShot("ConversationEndToEnd-continued");
    // Taken after sending has ended and the window has settled, so no late piece of a reply can
    // change the texts it is compared with.
    QStringList before;
    for (int i = 0; i < rows()->rowCount(); ++i)
        before.append(rows()->data(rows()->index(i), MessageListModel::ContentRole).toString());

    // Start again: a new window over the reopened store shows the conversation as it was.
    const QUuid id = *conversation->id();
    // The order matters: the window goes first because it holds a raw pointer to the state, then
    // the state and the conversation, and only then is the store they came from reopened.
    h.reset();
    state.reset();
    conversation.reset();
    store.reopen();
    h = std::make_unique<QmlHarness>();
    FetchRequest request = StoredConversation::fetchRequest();
    request.predicate = Predicate::equal("id", id);
    auto reopened = context().fetchFirst<StoredConversation>(request);
    ASSERT_NE(reopened, nullptr);
    state = std::make_shared<ConversationState>(reopened, context(), true, false, services());
    ASSERT_TRUE(h->load(kScreen,
                        {{"conversationState", QVariant::fromValue<QObject *>(state.get())},
                         {"inputBarModel", QVariant::fromValue<QObject *>(bar.get())}},
                        QSize(960, 800)));
    // The model may not be there yet and the messages may still be loading, so both are polled
    // before the rows are read.
    ASSERT_TRUE(spinUntil([&] { return rows() && rows()->rowCount() == before.size(); }));
    QStringList after;
    for (int i = 0; i < rows()->rowCount(); ++i)
        after.append(rows()->data(rows()->index(i), MessageListModel::ContentRole).toString());
    EXPECT_EQ(after, before);
    EXPECT_EQ(screen()->title(), QStringLiteral("Greetings"));
}

} // namespace
