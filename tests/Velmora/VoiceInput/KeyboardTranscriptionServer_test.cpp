// The dictation bridge's server as curl sees it: the exact replies of every
// route, the request id required everywhere, JSON escaping, byte lengths, the
// two event streams, and the limits on what a request may be.
#include "Foundation/UuidText.h"
#include "support/Await.h"
#include "support/TempDir.h"
#include "ScriptedBridgeHost.h"

#include "Foundation/Error.h"
#include "Foundation/Json.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/VoiceInput/KeyboardTranscriptionServer.h"

#include <QProcess>
#include <QTcpSocket>
#include <QUuid>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Stored in the settings by SetUp and sent by curl() by default, so both sides agree unless a test
// passes another id. It holds upper-case letters, which lets a test send the same UUID in lower
// case and expect a refusal.
const QString kRequestId = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");

// Gives each test a started server over its own settings file, with a scripted host attached.
// Requests come from a real curl process and are compared with reply() byte for byte, so header
// order and the spaces inside the JSON count as well.
class BridgeServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<SettingsStore>(home.filePath(QStringLiteral("group.sqlite")));
        defaults = std::make_unique<KeyboardSharedSettings>(store.get());
        defaults->setRequestID(kRequestId);
        server = std::make_unique<KeyboardTranscriptionServer>(*defaults);
        // start() returns an error or nothing, so a false value here means that the server is
        // listening.
        ASSERT_FALSE(server->start());
        // The fixture's own shared pointer keeps the host alive; tests detach it by passing an
        // empty delegate.
        server->setDelegate(delegate);
    }

    QString url(const QString &path) const { return server->baseURL() + path; }

    // curl's whole answer, head and body, with the request id unless told otherwise.
    QByteArray curl(const QStringList &arguments, const std::optional<QString> &requestId = kRequestId)
    {
        // With -i the status line and headers come out ahead of the body, so a comparison covers
        // them too; -s keeps curl's progress meter out.
        QStringList all{QStringLiteral("-s"), QStringLiteral("-i")};
        // No value leaves the header out altogether, which is a different case from sending a
        // wrong id.
        if (requestId)
            all << QStringLiteral("-H") << QStringLiteral("X-Request-ID: ") + *requestId;
        all << arguments;
        QProcess process;
        process.start(QStringLiteral("curl"), all);
        // Spins instead of blocking in waitForFinished: the server lives in this same process, and
        // a blocked thread could not run its event loop. The exit code is not looked at; a refused
        // connection shows as empty output.
        EXPECT_TRUE(test::spinUntil([&] { return process.state() == QProcess::NotRunning; }));
        return process.readAllStandardOutput();
    }
    QByteArray post(const QString &path, const std::optional<QString> &requestId = kRequestId)
    {
        // -X changes only the method, so the request has no body, which the server would refuse.
        return curl({QStringLiteral("-X"), QStringLiteral("POST"), url(path)}, requestId);
    }

    // The whole expected answer. The length is the body's size in bytes: {"success": true} gives
    // Content-Length: 17.
    static QByteArray reply(int status, const char *phrase, const QByteArray &body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + ' ' + phrase
               + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
               + "\r\nConnection: close\r\n\r\n" + body;
    }

    test::TempDir home;
    // Declaration order matters: the shared settings hold a pointer to the store and the server is
    // built on the shared settings, so destruction in reverse order takes the server down first.
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<KeyboardSharedSettings> defaults;
    std::shared_ptr<test::ScriptedBridgeHost> delegate = std::make_shared<test::ScriptedBridgeHost>();
    std::unique_ptr<KeyboardTranscriptionServer> server;
};

const QByteArray kUnauthorized = R"({"error": {"code": "unauthorized", "message": "Invalid or missing X-Request-ID"}})";
const QByteArray kNotReady = R"({"error": {"code": "service_unavailable", "message": "Service not ready"}})";

TEST_F(BridgeServer, ListensOnTheLoopbackAddressAndPublishesIt)
{
    ASSERT_TRUE(server->activePort());
    EXPECT_EQ(server->baseURL(), QStringLiteral("http://127.0.0.1:%1").arg(*server->activePort()));
    EXPECT_EQ(defaults->taskUrl(), server->baseURL());
    EXPECT_EQ(server->start(), KeyboardTranscriptionServer::ServerError::alreadyRunning);
    server->stop();
    // Stopping also withdraws the published address, so a client reading the settings does not
    // find one where nobody listens.
    EXPECT_FALSE(defaults->taskUrl());
    EXPECT_FALSE(server->isRunning());
}

// The port is the server's from its start until its stop, whether or not a
// client came in between: a second server cannot have it, and once stopped it
// is free for the next.
TEST_F(BridgeServer, HoldsItsPortFromStartToStopWithOrWithoutAClient)
{
    const QString health = QLatin1String(KeyboardVoiceInputConfig::healthPath);
    // Read while the server still runs; both rounds then ask for this same number, so the second
    // start also shows that the first round's stop released it.
    const quint16 port = *server->activePort();
    server->stop();
    for (const bool clientFirst : {false, true}) {
        SCOPED_TRACE(clientFirst ? "after a client" : "before any client");
        ASSERT_FALSE(server->start(port)) << "the server stopped last round left its port";
        if (clientFirst) {
            EXPECT_EQ(curl({url(health)}), reply(200, "OK", R"({"success": true})"));
        }
        KeyboardTranscriptionServer second(*defaults);
        // Asked for one particular port, start() reports failure when it is taken and does not
        // move to another.
        EXPECT_EQ(second.start(port), KeyboardTranscriptionServer::ServerError::noAvailablePort);
        server->stop();
        // curl -s prints nothing when the connection is refused, so empty output means that the
        // port is closed.
        EXPECT_EQ(curl({QStringLiteral("http://127.0.0.1:%1").arg(port) + health}), QByteArray()) << "still listening";
    }
}

TEST_F(BridgeServer, EveryRouteRefusesAMissingOrWrongRequestId)
{
    using namespace KeyboardVoiceInputConfig;
    const QString wrong = newUuidText();
    // No id, a well-formed but different UUID, and the right UUID in lower case: the id is
    // compared as exact text, not as a UUID value.
    for (const std::optional<QString> &id : {std::optional<QString>(), std::optional<QString>(wrong),
                                             std::optional<QString>(kRequestId.toLower())}) {
        for (const char *path : {startPath, stopPath, cancelPath})
            EXPECT_EQ(post(QLatin1String(path), id), reply(401, "Unauthorized", kUnauthorized)) << path;
        // These three are read with GET and the three above with POST, each by the method its
        // route expects, so that the 401 comes from the id and not from an unknown route.
        for (const char *path : {healthPath, transcriptionEventsPath, powerEventsPath})
            EXPECT_EQ(curl({url(QLatin1String(path))}, id), reply(401, "Unauthorized", kUnauthorized)) << path;
    }
    // Without a delegate too, and with no stored request id at all.
    server->setDelegate({});
    // With both the host and the id missing the answer is 401, not 503: the id is checked before
    // the host's readiness.
    EXPECT_EQ(post(QLatin1String(stopPath), std::nullopt), reply(401, "Unauthorized", kUnauthorized));
    // No stored id means that nothing matches, not that the check is off: curl still sends
    // kRequestId here and is refused.
    defaults->setRequestID(std::nullopt);
    EXPECT_EQ(post(QLatin1String(startPath)), reply(401, "Unauthorized", kUnauthorized));
    EXPECT_TRUE(delegate->starts.empty());
    EXPECT_EQ(delegate->stops, 0);
}

TEST_F(BridgeServer, StartAnswersByTheHostsReadiness)
{
    const QString start = QLatin1String(KeyboardVoiceInputConfig::startPath);
    struct Case {
        const char *name;
        bool attached, microphone, busy;
        QByteArray expected;
    };
    const Case cases[] = {
        {"no host", false, true, false, reply(503, "Service Unavailable", kNotReady)},
        {"no microphone", true, false, false,
         reply(503, "Service Unavailable",
               R"({"error": {"code": "needs_app_launch", "message": "Microphone not active, launch app to start recording"}})")},
        {"busy", true, true, true,
         reply(503, "Service Unavailable", R"({"error": {"code": "busy", "message": "A dictation is already running"}})")},
        {"ready", true, true, false, reply(200, "OK", R"({"success": true, "taskId": "T-1"})")},
    };
    for (const Case &c : cases) {
        // An empty weak pointer stands for no host. The other two flags have to be set afresh in
        // each round, because the scripted host is shared by all rows.
        server->setDelegate(c.attached ? std::weak_ptr<KeyboardTranscriptionServerDelegate>(delegate)
                                       : std::weak_ptr<KeyboardTranscriptionServerDelegate>());
        delegate->microphone = c.microphone;
        delegate->busy = c.busy;
        EXPECT_EQ(post(start + QStringLiteral("?id=T-1")), c.expected) << c.name;
    }
    // Of the four rows only the ready one may leave a start behind; the refused ones must not
    // begin a dictation.
    ASSERT_EQ(delegate->starts.size(), 1u);
}

TEST_F(BridgeServer, StartHandsTheDecodedQueryToTheHost)
{
    const QString start = QLatin1String(KeyboardVoiceInputConfig::startPath);
    // The query has to be split before it is decoded: %26 and %3D belong to the model's name,
    // giving "gpt-4o mini&x=1", and %2B becomes a plus sign, not a space. Of the two model values
    // the first wins.
    EXPECT_EQ(post(start + QStringLiteral("?id=T-2&model=gpt-4o%20mini%26x%3D1&providerId=P%2B1&model=second")),
              reply(200, "OK", R"({"success": true, "taskId": "T-2"})"));
    // An id that is present but empty is passed on as it is; only a missing one is replaced.
    EXPECT_EQ(post(start + QStringLiteral("?id=")), reply(200, "OK", R"({"success": true, "taskId": ""})"));
    const QByteArray fresh = post(start);
    ASSERT_EQ(delegate->starts.size(), 3u);
    EXPECT_EQ(delegate->starts[0],
              std::make_tuple(QStringLiteral("T-2"), std::optional<QString>(QStringLiteral("gpt-4o mini&x=1")),
                              std::optional<QString>(QStringLiteral("P+1"))));
    EXPECT_EQ(std::get<0>(delegate->starts[1]), QString());
    EXPECT_FALSE(std::get<1>(delegate->starts[1]));
    // Without an id the server makes one, in the canonical upper-case form.
    const QString made = std::get<0>(delegate->starts[2]);
    EXPECT_FALSE(QUuid(made).isNull());
    EXPECT_EQ(made, made.toUpper());
    // The client is told the same id that the host was given.
    EXPECT_EQ(fresh, reply(200, "OK", "{\"success\": true, \"taskId\": \"" + made.toUtf8() + "\"}"));
}

TEST_F(BridgeServer, FailuresBecomeValidJsonWithTheirLengthInBytes)
{
    using namespace KeyboardVoiceInputConfig;
    // Quotes, a backslash, a newline, a tab and a control character need escaping in JSON; the
    // other special characters take two, three and four bytes in UTF-8.
    const QString description = QStringLiteral("Mikrofon \"USB\" fehlt \\ na\u00efve \u2014 \U0001F3A4\n\ttab\x01");
    delegate->startFailure = description;
    // Serves for cancel as well: the loop expects this same description under cancel_failed.
    delegate->stopFailure = description;
    for (const auto &[path, code] : {std::pair{startPath, "start_failed"}, std::pair{stopPath, "stop_failed"},
                                     std::pair{cancelPath, "cancel_failed"}}) {
        const QByteArray answer = post(QLatin1String(path));
        const qsizetype split = answer.indexOf("\r\n\r\n");
        ASSERT_GT(split, 0);
        const QByteArray body = answer.mid(split + 4);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 500 Internal Server Error\r\n")) << answer.constData();
        EXPECT_TRUE(answer.contains("Content-Length: " + QByteArray::number(body.size()) + "\r\n"));
        // Holds only if the non-ASCII characters are sent as raw UTF-8. They take 9 bytes but 4
        // UTF-16 units, so a length counted on the QString would cut the body 5 bytes short.
        EXPECT_GT(body.size(), QString::fromUtf8(body).size()); // bytes, not characters
        const Json parsed = json::parse(body);
        EXPECT_EQ(json::required<QString>(parsed["error"], "code"), QLatin1String(code));
        EXPECT_EQ(json::required<QString>(parsed["error"], "message"), description);
    }
}

TEST_F(BridgeServer, StopAndCancelNeedARunningHost)
{
    using namespace KeyboardVoiceInputConfig;
    EXPECT_EQ(post(QLatin1String(stopPath)), reply(200, "OK", R"({"success": true})"));
    EXPECT_EQ(post(QLatin1String(cancelPath)), reply(200, "OK", R"({"success": true})"));
    EXPECT_EQ(delegate->stops, 1);
    EXPECT_EQ(delegate->cancels, 1);
    // A host that is attached but fails gives 500 with its own message; a host that is absent
    // gives 503.
    delegate->stopFailure = QStringLiteral("No dictation is running");
    EXPECT_EQ(post(QLatin1String(stopPath)),
              reply(500, "Internal Server Error",
                    R"({"error": {"code": "stop_failed", "message": "No dictation is running"}})"));
    server->setDelegate({});
    EXPECT_EQ(post(QLatin1String(stopPath)), reply(503, "Service Unavailable", kNotReady));
    EXPECT_EQ(post(QLatin1String(cancelPath)), reply(503, "Service Unavailable", kNotReady));
}

TEST_F(BridgeServer, HealthAnswersWhileAHostIsAttached)
{
    const QString health = url(QLatin1String(KeyboardVoiceInputConfig::healthPath));
    EXPECT_EQ(curl({health}), reply(200, "OK", R"({"success": true})"));
    server->setDelegate({});
    EXPECT_EQ(curl({health}), reply(503, "Service Unavailable", kNotReady));
}

TEST_F(BridgeServer, RefusesOversizedMalformedAndUnknownRequests)
{
    const QByteArray notFound = reply(404, "Not Found", R"({"error": {"code": "not_found", "message": "Not found"}})");
    EXPECT_EQ(curl({url(QStringLiteral("/v1/other"))}), notFound);
    // A known path with the wrong method gets the same 404 as an unknown path.
    EXPECT_EQ(curl({url(QLatin1String(KeyboardVoiceInputConfig::startPath))}), notFound); // GET
    const QByteArray tooLarge =
        reply(400, "Bad Request", R"({"error": {"code": "bad_request", "message": "Request too large"}})");
    // The excess sits in the request line here and in a header in the next request; both get the
    // same refusal.
    EXPECT_EQ(curl({url(QStringLiteral("/health?") + QString(5000, u'a'))}), tooLarge);
    EXPECT_EQ(curl({QStringLiteral("-H"), QStringLiteral("X-Padding: ") + QString(30000, u'b'),
                    url(QLatin1String(KeyboardVoiceInputConfig::healthPath))}),
              tooLarge);
    EXPECT_EQ(curl({QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("--data-binary"), QString(10000, u'c'),
                    url(QLatin1String(KeyboardVoiceInputConfig::stopPath))}),
              reply(400, "Bad Request",
                    R"({"error": {"code": "bad_request", "message": "Request bodies are not accepted"}})"));
    // The stop request with a body had a valid id and route, yet it must not reach the host.
    EXPECT_EQ(delegate->stops, 0);

    // A request that never ends is dropped.
    KeyboardTranscriptionServer::Limits limits;
    // Short, so that the test need not sit out the default, and set before the socket connects.
    limits.requestTimeoutMs = 50;
    server->setLimits(limits);
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, *server->activePort());
    ASSERT_TRUE(test::spinUntil([&] { return slow.state() == QAbstractSocket::ConnectedState; }));
    // The blank line that would end the headers is left out, so the request stays incomplete. The
    // socket never closes itself, so the disconnect awaited below comes from the server.
    slow.write("GET /health HTTP/1.1\r\nHost: x\r\n");
    EXPECT_TRUE(test::spinUntil([&] { return slow.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(BridgeServer, StreamsCarryTheirEventsAndALateStreamHearsTheTasksState)
{
    using E = KeyboardPipelineEvent;
    // The task begins and sends two events before any stream is open; the first stream must still
    // receive them.
    server->beginTask();
    server->send({E::StateChanged{KeyboardTranscriptionState::recording}});
    server->send({E::PartialText{QStringLiteral("Hel")}});

    const auto open = [&](const char *path, QProcess &process) {
        // -N turns off curl's output buffering, which could otherwise hold back short events.
        // Without -i the collected text is the event stream alone.
        process.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-N"), QStringLiteral("-H"),
                                               QStringLiteral("X-Request-ID: ") + kRequestId, url(QLatin1String(path))});
    };
    QProcess transcription, power;
    QByteArray transcriptionText, powerText;
    QObject::connect(&transcription, &QProcess::readyReadStandardOutput,
                     [&] { transcriptionText += transcription.readAllStandardOutput(); });
    QObject::connect(&power, &QProcess::readyReadStandardOutput, [&] { powerText += power.readAllStandardOutput(); });
    open(KeyboardVoiceInputConfig::transcriptionEventsPath, transcription);
    open(KeyboardVoiceInputConfig::powerEventsPath, power);
    ASSERT_TRUE(test::spinUntil(
        [&] { return server->transcriptionStreamCount() == 1 && server->powerStreamCount() == 1; }));
    const QByteArray replayed = "event: status\ndata: {\"state\": \"recording\"}\n\n"
                                "event: partial\ndata: {\"text\": \"Hel\", \"isFinal\": false}\n\n";
    // Waiting for the replay before sending more separates it from the live events and shows that
    // each earlier event comes once.
    ASSERT_TRUE(test::spinUntil([&] { return transcriptionText == replayed; })) << transcriptionText.constData();

    // JSON has no NaN, so that level is expected as -160. Sent among the other events, it must
    // show up in the power stream alone, since both texts are compared whole.
    server->send({E::Power{{-12.5f, -160.0f, std::numeric_limits<float>::quiet_NaN()}}});
    server->send({E::FinalText{QStringLiteral("Hello \"w\u00f6rld\"\n")}});
    server->send({E::Failure{QStringLiteral("recognition_failed"), QStringLiteral("no \"model\"")}});
    server->send({E::Done{}});
    // The newline in the text must travel as an escape: a raw one would end the data line and
    // break the event apart.
    const QByteArray rest = "event: final\ndata: {\"text\": \"Hello \\\"w\xc3\xb6rld\\\"\\n\", \"isFinal\": true}\n\n"
                            "event: error\ndata: {\"code\": \"recognition_failed\", \"message\": \"no \\\"model\\\"\"}\n\n"
                            "event: done\ndata: {}\n\n";
    EXPECT_TRUE(test::spinUntil([&] { return transcriptionText == replayed + rest; }))
        << transcriptionText.constData();
    EXPECT_TRUE(test::spinUntil(
        [&] { return powerText == "event: power\ndata: {\"power\": [-12.5, -160, -160]}\n\n"; }))
        << powerText.constData();

    // A closed stream leaves the server's list.
    transcription.kill();
    // Killing curl drops the connections without a farewell, so the server has to notice the
    // disconnect by itself.
    power.kill();
    EXPECT_TRUE(test::spinUntil(
        [&] { return server->transcriptionStreamCount() == 0 && server->powerStreamCount() == 0; }));
    // The text buffers are declared after the processes and are destroyed first; finishing both
    // here means that no late output is delivered into a buffer already gone.
    transcription.waitForFinished();
    power.waitForFinished();
}

TEST_F(BridgeServer, NoReplyCarriesACorsHeader)
{
    // Covers a success, a start, a refusal and a browser-style OPTIONS request with an Origin.
    // Without these headers a browser does not let a page from another origin read the replies.
    const QByteArray answers = curl({url(QLatin1String(KeyboardVoiceInputConfig::healthPath))})
                               + post(QLatin1String(KeyboardVoiceInputConfig::startPath))
                               + post(QLatin1String(KeyboardVoiceInputConfig::stopPath), std::nullopt)
                               + curl({QStringLiteral("-X"), QStringLiteral("OPTIONS"), QStringLiteral("-H"),
                                       QStringLiteral("Origin: https://example.com"),
                                       url(QLatin1String(KeyboardVoiceInputConfig::startPath))});
    // Header names are case-insensitive, hence the lower-casing; the common prefix catches the
    // whole family of headers.
    EXPECT_FALSE(answers.toLower().contains("access-control")) << answers.constData();
}

} // namespace
} // namespace velmora
