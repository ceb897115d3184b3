// The dictation bridge's client against the real server: the direct start, the
// fall back to the application's link and the wait for it (on a clock the test
// moves), stop, cancel and resume, and the events of the two streams.
#include "support/Await.h"
#include "support/TempDir.h"
#include "ScriptedBridgeHost.h"

#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/VoiceInput/KeyboardVoiceInputClient.h"

#include <QTcpServer>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Kind = KeyboardVoiceInputError::Kind;

// The client and a real server share one settings store, through which the address and the request
// id pass from one to the other. The server is not started here: a test starts it at the moment
// the application is supposed to come up, often from onOpen. Time is simulated for the client's
// waiting, while the network traffic is real.
class BridgeClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<SettingsStore>(home.filePath(QStringLiteral("group.sqlite")));
        defaults = std::make_unique<KeyboardSharedSettings>(store.get());
        server = std::make_unique<KeyboardTranscriptionServer>(*defaults);
        server->setDelegate(host);
        // The first function tells the time and the second stands for a pause. It moves the time
        // forward and returns without waiting, so a wait of many seconds takes hardly any real
        // time, and the pauses can be counted.
        client = std::make_unique<KeyboardVoiceInputClient>(
            *defaults, KeyboardVoiceInputClient::Clock{[this] { return now; },
                                                       [this](std::chrono::milliseconds pause) -> QCoro::Task<> {
                                                           now += pause;
                                                           ++pauses;
                                                           co_return;
                                                       }});
        client->onEvent = [this](const SSEClientEvent &event) { events.push_back(event); };
    }

    // An address where nothing listens (the application is not running).
    void publishDeadAddress()
    {
        // Listening on no particular port makes the system pick a free one. The probe closes when
        // the function returns, so the published port then has no listener.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        defaults->setTaskUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
    }

    // Starts and returns the failure, if any.
    std::optional<KeyboardVoiceInputError> start(std::optional<QString> model, std::optional<QString> providerId)
    {
        // Only the client's own error type is turned into a result; any other exception leaves
        // this function and fails the test.
        try {
            test::await(client->start(std::move(model), std::move(providerId),
                                      [this](const QUrl &link) {
                                          // The link is recorded before onOpen runs, so it can be
                                          // checked even when the callback changes the state of
                                          // the host or the settings.
                                          opened.push_back(link);
                                          if (onOpen)
                                              onOpen(link);
                                      }),
                        30s);
        } catch (const KeyboardVoiceInputError &e) {
            return e;
        }
        return std::nullopt;
    }

    bool waitForEvents(size_t count)
    {
        return test::spinUntil([&] { return events.size() >= count; });
    }

    test::TempDir home;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<KeyboardSharedSettings> defaults;
    std::shared_ptr<test::ScriptedBridgeHost> host = std::make_shared<test::ScriptedBridgeHost>();
    std::unique_ptr<KeyboardTranscriptionServer> server;
    std::unique_ptr<KeyboardVoiceInputClient> client;
    std::chrono::milliseconds now{0};
    int pauses = 0;
    std::vector<QUrl> opened;
    std::function<void(const QUrl &)> onOpen;
    std::vector<SSEClientEvent> events;
};

TEST_F(BridgeClient, StartsARunningHostDirectlyAndReadsBothStreams)
{
    ASSERT_FALSE(server->start());
    // Runs while the host handles the start request, so this state is sent before the client can
    // know that the start succeeded and open its streams.
    host->onStart = [this](const QString &) {
        server->beginTask();
        server->send({KeyboardPipelineEvent::StateChanged{KeyboardTranscriptionState::recording}});
    };
    ASSERT_FALSE(start(QStringLiteral("gpt-4o-transcribe"), QStringLiteral("P-1")));
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(host->starts.size(), 1u);
    const auto &[taskId, model, providerId] = host->starts[0];
    EXPECT_EQ(client->taskId(), taskId);
    // The client's task id is also the stored request id. The server accepts requests by that
    // setting, so the two must agree for the later requests of the task.
    EXPECT_EQ(defaults->requestID(), taskId);
    EXPECT_EQ(model, QStringLiteral("gpt-4o-transcribe"));
    EXPECT_EQ(providerId, QStringLiteral("P-1"));

    // The state sent before the streams opened still arrives, then the rest in order.
    ASSERT_TRUE(waitForEvents(1));
    // The first event only proves that the transcription stream is open. The power stream connects
    // separately and has to be there before a power event is sent.
    ASSERT_TRUE(test::spinUntil([&] { return server->powerStreamCount() == 1; }));
    server->send({KeyboardPipelineEvent::Power{{-20.0f}}});
    server->send({KeyboardPipelineEvent::FinalText{QStringLiteral("Hello world")}});
    server->send({KeyboardPipelineEvent::Done{}});
    // One status, one power, one final text and one done event make four.
    ASSERT_TRUE(waitForEvents(4));
    // The power stream is read on its own: its event may come anywhere between the others.
    std::vector<SSEClientEvent> transcription;
    int powers = 0;
    for (const SSEClientEvent &event : events) {
        if (std::holds_alternative<SSEClientEvent::Power>(event.value))
            ++powers;
        else
            transcription.push_back(event);
    }
    EXPECT_EQ(powers, 1);
    ASSERT_EQ(transcription.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<SSEClientEvent::Status>(transcription[0].value));
    EXPECT_EQ(std::get<SSEClientEvent::Final>(transcription[1].value).text, QStringLiteral("Hello world"));
    EXPECT_TRUE(std::holds_alternative<SSEClientEvent::Done>(transcription[2].value));
    // After its end the task's streams close.
    EXPECT_TRUE(test::spinUntil([&] { return !client->hasStreams(); }));
}

TEST_F(BridgeClient, WithoutARunningHostOpensTheLinkAndWaitsForIt)
{
    // The application can be absent in two ways: no address is stored, or one is stored but
    // nothing answers there. Both must lead to the link.
    for (bool published : {false, true}) {
        SCOPED_TRACE(published ? "dead address" : "no address");
        opened.clear();
        // The server still runs from the first round. It is stopped before the address is set,
        // because stopping clears the stored address.
        server->stop();
        if (published)
            publishDeadAddress();
        else
            defaults->setTaskUrl(std::nullopt);
        // The application comes up with the link: it starts the task itself, then its server answers.
        onOpen = [this](const QUrl &) { ASSERT_FALSE(server->start()); };
        // The model name contains an & and a = to show that it cannot add a parameter to the link.
        // The space becomes %20, & becomes %26 and = becomes %3D, so everything stays inside the
        // model value.
        ASSERT_FALSE(start(QStringLiteral("whisper 1&providerId=evil"), std::nullopt));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].toEncoded(), "velmora://keyboard/voice-input?id=" + client->taskId()->toUtf8()
                                             + "&model=whisper%201%26providerId%3Devil");
        // An absent parameter reads as an empty string, so the link really has no provider id.
        EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("providerId")), QString());
        EXPECT_TRUE(client->hasStreams());
    }
}

TEST_F(BridgeClient, LaunchesWhenTheHostCannotRecordYet)
{
    ASSERT_FALSE(server->start());
    // The server answers here but reports that the microphone is not active. The client takes this
    // as a reason to open the link, and the callback then makes the host ready.
    host->microphone = false;
    onOpen = [this](const QUrl &) { host->microphone = true; };
    ASSERT_FALSE(start(std::nullopt, QStringLiteral("a b")));
    ASSERT_EQ(opened.size(), 1u);
    // No model was given, so the link has no model parameter at all, not an empty one.
    EXPECT_EQ(opened[0].toEncoded(), "velmora://keyboard/voice-input?id=" + client->taskId()->toUtf8()
                                         + "&providerId=a%20b");
}

TEST_F(BridgeClient, ARunningHostsRefusalIsTheAnswer)
{
    ASSERT_FALSE(server->start());
    // A busy host is refused with status 503 just like an inactive microphone, but opening the
    // link would not help. The client therefore has to go by more than the status.
    host->busy = true;
    auto failure = start(QStringLiteral("m"), std::nullopt);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::requestFailed);
    EXPECT_EQ(failure->message(), QStringLiteral("A dictation is already running"));
    host->busy = false;
    // The quotes are escaped in the server's JSON, so the equal message below shows that the
    // client decodes it.
    host->startFailure = QStringLiteral("No microphone \"USB\" found");
    failure = start(QStringLiteral("m"), std::nullopt);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), QStringLiteral("No microphone \"USB\" found"));
    // Neither refusal may open the application or leave a stream behind.
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(client->hasStreams());
}

TEST_F(BridgeClient, GivesUpOnASilentHostAfterFifteenSeconds)
{
    publishDeadAddress();
    const auto failure = start(QStringLiteral("m"), std::nullopt);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::timeout);
    EXPECT_EQ(failure->message(), QStringLiteral("Request timeout"));
    // The link is opened once and not again with every poll.
    EXPECT_EQ(opened.size(), 1u);
    // Polls every 100 ms until more than 15 s have passed.
    EXPECT_EQ(pauses, 151);
    EXPECT_EQ(now, 15100ms);
}

TEST_F(BridgeClient, StopsWaitingOnTheTaskFailureTheHostReports)
{
    defaults->setTaskUrl(std::nullopt);
    // The link carries the task's id. Storing the failure under that id is what lets the client
    // recognise it as its own.
    onOpen = [this](const QUrl &link) {
        defaults->setTaskId(QUrlQuery(link).queryItemValue(QStringLiteral("id")));
        defaults->setTaskResult(QStringLiteral(R"({"error": {"message": "No microphone was found."}})"));
    };
    auto failure = start(QStringLiteral("m"), std::nullopt);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::requestFailed);
    EXPECT_EQ(failure->message(), QStringLiteral("No microphone was found."));
    // The failure is already stored when the link callback returns, and it is found before the
    // first pause.
    EXPECT_EQ(pauses, 0);

    // The same failure under another task is not this task's.
    onOpen = [this](const QUrl &) {
        // The result is the same but the id differs, so the client must ignore it and wait until
        // the time runs out.
        defaults->setTaskId(QStringLiteral("another task"));
        defaults->setTaskResult(QStringLiteral(R"({"error": {"message": "No microphone was found."}})"));
    };
    failure = start(QStringLiteral("m"), std::nullopt);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::timeout);
}

TEST_F(BridgeClient, StopCancelAndResume)
{
    ASSERT_FALSE(server->start());
    ASSERT_FALSE(start(QStringLiteral("m"), std::nullopt));
    test::await(client->stop());
    EXPECT_EQ(host->stops, 1);
    EXPECT_TRUE(client->hasStreams()); // the task's last events still come

    // Another client took over: this one's requests are refused.
    const QString mine = *client->taskId();
    // The server now expects another id while the client still sends its own, so the request is
    // refused.
    defaults->setRequestID(QStringLiteral("someone else"));
    EXPECT_THROW(
        {
            try {
                // The inner handler checks the message and throws the error again, so that the
                // outer check still sees its type.
                test::await(client->stop());
            } catch (const KeyboardVoiceInputError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Stop request failed"));
                throw;
            }
        },
        KeyboardVoiceInputError);
    // A refused stop changes nothing for the client, so its streams stay open.
    EXPECT_TRUE(client->hasStreams());

    // Resuming puts the task's id back into the shared settings, which is why the cancel that
    // follows is accepted.
    test::await(client->resume(mine));
    EXPECT_EQ(defaults->requestID(), mine);
    test::await(client->cancel());
    EXPECT_EQ(host->cancels, 1);
    // Unlike a stop, a cancel closes the streams at once and forgets the task.
    EXPECT_FALSE(client->hasStreams());
    EXPECT_FALSE(client->taskId());
    // Without a task the next request carries no id, and is refused.
    EXPECT_THROW(test::await(client->stop()), KeyboardVoiceInputError);
    // Still the one stop from the beginning: neither of the two refused requests reached the host.
    EXPECT_EQ(host->stops, 1);

    // With the server gone there is nothing to resume against, and the caller learns this through
    // an exception.
    server->stop();
    EXPECT_THROW(test::await(client->resume(mine)), KeyboardVoiceInputError);
}

} // namespace
} // namespace velmora
