// The WebSocket layer, the realtime client and the health check against a
// scripted WebSocket server on loopback, and refused upgrades against the
// scripted HTTP server.
#include "ElevenLabs/ElevenLabsHealthChecker.h"
#include "Foundation/Json.h"

#include "ScriptedWebSocketServer.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::await;

// Serves both kinds of scripted server, because a WebSocket handshake begins as an ordinary HTTP
// request.
QNetworkRequest requestTo(quint16 port)
{
    return QNetworkRequest(QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/speech-to-text/realtime").arg(port)));
}

// Runs the event loop until the channel gives its next item, and lets an error that ends the
// stream through as an exception. The channel is a parameter of the coroutine, not a lambda
// capture: captures live in the closure object, while a reference parameter stays valid as long as
// the caller's channel, which outlasts the await.
template<typename T>
std::optional<T> nextOf(EventChannel<T> &channel)
{
    auto task = [](EventChannel<T> &c) -> QCoro::Task<std::optional<T>> { co_return co_await c.next(); };
    return await(task(channel));
}

TEST(AsyncWebSocket, RefusedUpgradeGivesItsStatus)
{
    test::ScriptedHttpServer server;
    server.enqueue(test::HttpScript::json(403, R"({"detail":"forbidden"})"));
    AsyncWebSocket socket;
    try {
        await(socket.connect(requestTo(server.port())));
        ADD_FAILURE() << "the upgrade was refused";
    } catch (const WebSocketError &error) {
        // The status of the HTTP answer has to survive as a number, since callers tell a refused
        // key from a network failure by it.
        EXPECT_EQ(error.statusCode(), 403);
        EXPECT_EQ(error.message(), QStringLiteral("HTTP error 403"));
    }
    // A failed connect must not leave the socket in a state between idle and connected.
    EXPECT_EQ(socket.state(), AsyncWebSocket::State::idle);
}

TEST(AsyncWebSocket, CloseBeforeOpenAndUnreachableHost)
{
    // A server that takes the connection and closes it without answering.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // Closes only once request bytes have arrived, so the TCP connection succeeds and it is the
    // handshake that fails.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket *peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] { peer->close(); });
    });
    AsyncWebSocket socket;
    EXPECT_THROW(await(socket.connect(requestTo(server.serverPort()))), Error);
    EXPECT_EQ(socket.state(), AsyncWebSocket::State::idle);

    // Finds a port with no listener: the probe is given a free one and releases it when the lambda
    // returns, so the connect below is refused.
    const quint16 closedPort = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }();
    try {
        await(socket.connect(requestTo(closedPort)));
        // Without a server there is no HTTP status to report, so the exception has to be the
        // transport error; the empty handler further down is the passing path.
        ADD_FAILURE();
    } catch (const WebSocketError &) {
        ADD_FAILURE() << "no HTTP status without a server";
    } catch (const WebSocketTransportError &) {
    }
    EXPECT_EQ(socket.state(), AsyncWebSocket::State::idle);
}

TEST(AsyncWebSocket, MessagesInOrderAndTheEnds)
{
    test::ScriptedWebSocketServer server;
    // This text is sent before the test asks for a message, so the stream has to keep it until the
    // first read.
    server.greetWith({QStringLiteral("one")});
    // Echoes the text as a binary message, so that the two reads below cover both alternatives of
    // Message, and then closes with the normal code, 1000.
    server.onMessage([](QWebSocket &peer, const QString &text, int) {
        peer.sendBinaryMessage(text.toUtf8());
        peer.close(QWebSocketProtocol::CloseCodeNormal);
    });
    AsyncWebSocket socket;
    await(socket.send(QStringLiteral("before connect"))); // nothing, no error
    AsyncWebSocket::MessageStream messages = await(socket.connect(requestTo(server.port())));
    EXPECT_EQ(socket.state(), AsyncWebSocket::State::connected);
    await(socket.send(QStringLiteral("two")));
    const std::optional<AsyncWebSocket::Message> first = nextOf(messages);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::get<QString>(*first), QStringLiteral("one"));
    const std::optional<AsyncWebSocket::Message> second = nextOf(messages);
    ASSERT_TRUE(second);
    EXPECT_EQ(std::get<QByteArray>(*second), QByteArray("two"));
    // The server closed: the stream ends with an error, the state stays, and
    // a late write says that the connection is gone.
    try {
        // Even a normal close by the server ends the stream with an exception rather than an empty
        // optional, so a reader can tell that the end did not come from its own side.
        nextOf(messages);
        ADD_FAILURE() << "the stream goes on";
    } catch (const AsyncWebSocketError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The server closed the connection (1000)"));
    }
    EXPECT_EQ(socket.state(), AsyncWebSocket::State::connected);
    try {
        await(socket.send(QStringLiteral("late")));
        ADD_FAILURE() << "a write to a closed connection";
    } catch (const WebSocketTransportError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The connection is no longer open.")) << error.message().toStdString();
    }
    // The state becomes idle through the socket's own close(), and a second call must do no harm.
    socket.close();
    socket.close();
    EXPECT_EQ(socket.state(), AsyncWebSocket::State::idle);
    // Neither "before connect" nor "late" reached the server.
    EXPECT_EQ(server.received(), QStringList{QStringLiteral("two")});
}

// Changes the endpoint alone, so the tests run with the other settings the recognizer uses by
// default.
ElevenLabsRealtimeConfiguration localConfiguration(const test::ScriptedWebSocketServer &server)
{
    ElevenLabsRealtimeConfiguration configuration = ElevenLabsRealtimeConfiguration::recognizerDefault();
    configuration.endpoint = server.endpoint();
    return configuration;
}

// The greeting that opens a session; it decodes to alternative 0 of ServerMessage. Its sample rate
// matches the one expected in the audio chunks.
const QString sessionStarted = QStringLiteral(
    R"({"message_type":"session_started","session_id":"s1","config":{"sample_rate":16000,"audio_format":"pcm_16000","model_id":"scribe_v2_realtime"}})");

TEST(RealtimeClient, SendsChunksAndReadsMessages)
{
    test::ScriptedWebSocketServer server;
    server.greetWith({sessionStarted});
    // The index counts the client's messages from zero: the first chunk is answered with a
    // transcript, the second with a type the client does not know.
    server.onMessage([](QWebSocket &peer, const QString &, int index) {
        if (index == 0)
            peer.sendTextMessage(QStringLiteral(R"({"message_type":"committed_transcript","text":"hi"})"));
        else
            peer.sendTextMessage(QStringLiteral(R"({"message_type":"surprise"})"));
    });
    ElevenLabsRealtimeClient client(ElevenLabsRealtimeClient::AuthenticationMethod::apiKey(QStringLiteral("k")),
                                    localConfiguration(server));
    EXPECT_THROW(await(client.sendAudio(QByteArray("x"), false)), ElevenLabsClientError);
    // Asking for the stream before connecting does not throw; the error comes with the first read
    // from it.
    ElevenLabsRealtimeClient::MessageStream early = client.messages();
    EXPECT_THROW(nextOf(early), ElevenLabsClientError);

    await(client.connect());
    await(client.connect()); // connected already: nothing
    // The second connect() opened no second connection.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().rawHeader("xi-api-key"), QByteArray("k"));
    ElevenLabsRealtimeClient::MessageStream messages = client.messages();
    // The index is the position in the variant: 0 is the session start, and 2, read after the
    // first chunk, is a committed transcript.
    ASSERT_EQ(nextOf(messages)->value.index(), 0u);
    // The length is given because the second byte is zero; without it the array would end after
    // one byte.
    await(client.sendAudio(QByteArray("\x01\x00", 2), false));
    ASSERT_EQ(nextOf(messages)->value.index(), 2u);
    // A commit may carry no audio; it still goes out as a chunk, with an empty audio field.
    await(client.sendAudio(QByteArray(), true));
    try {
        nextOf(messages);
        ADD_FAILURE() << "an unknown message ends the stream";
    } catch (const DecodingError &error) {
        EXPECT_EQ(error.detail(), QStringLiteral("Unknown message type: surprise"));
    }
    ASSERT_TRUE(test::spinUntil([&] { return server.received().size() == 2; }));
    // The bytes 01 00 are "AQA=" in base64. The sample rate comes from the configuration, as
    // sendAudio() takes just the bytes and the commit flag.
    EXPECT_EQ(server.received().at(0),
              QStringLiteral(R"({"message_type":"input_audio_chunk","audio_base_64":"AQA=","commit":false,"sample_rate":16000})"));
    EXPECT_EQ(server.received().at(1),
              QStringLiteral(R"({"message_type":"input_audio_chunk","audio_base_64":"","commit":true,"sample_rate":16000})"));
    client.disconnect();
    client.disconnect();
    EXPECT_FALSE(client.isConnected());
}

TEST(RealtimeClient, RefusedHandshakeBecomesHttpErrorWithTheReason)
{
    // The status line's reason says what happened; the code alone, twice, did not.
    struct Case {
        test::HttpScript answer;
        int status;
        const char *message;
    };
    // The text is built from the code and the reason of the status line, not from the body:
    // "invalid key" appears nowhere in the expected message. The second answer has a reason of its
    // own, which shows that the text is not looked up from the code.
    const Case cases[] = {
        {test::HttpScript::json(401, R"({"detail":"invalid key"})"), 401, "HTTP 401: Unauthorized"},
        {test::HttpScript().head(403, {}, test::BodyFraming::ContentLength, -1, "Key revoked").body("{}"), 403,
         "HTTP 403: Key revoked"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        test::ScriptedHttpServer server;
        server.enqueue(c.answer);
        ElevenLabsRealtimeConfiguration configuration = ElevenLabsRealtimeConfiguration::recognizerDefault();
        configuration.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        ElevenLabsRealtimeClient client(ElevenLabsRealtimeClient::AuthenticationMethod::apiKey(QStringLiteral("k")),
                                        configuration);
        try {
            await(client.connect());
            ADD_FAILURE();
        } catch (const ElevenLabsClientError &error) {
            // The client turns the socket layer's error into its own type, so callers need to
            // handle just that one.
            EXPECT_EQ(error.kind(), ElevenLabsClientError::Kind::httpError);
            EXPECT_EQ(error.statusCode(), c.status);
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        }
    }
}

// Short waits, so that cases which end because nothing arrives finish in a fraction of a second.
ElevenLabsHealthChecker::Timing quick()
{
    using std::chrono::milliseconds;
    return {milliseconds(150), milliseconds(1), milliseconds(150)};
}

// Zero bytes are enough, since the scripted server never looks at the sound; the length alone
// matters, as it decides the chunks.
QByteArray pcm(int bytes)
{
    return QByteArray(bytes, '\0');
}

TEST(HealthChecker, CommitsJoinedAndChunked)
{
    test::ScriptedWebSocketServer server;
    server.greetWith({sessionStarted});
    // Answers the commit alone, and with two transcripts, so the checker must go on collecting
    // after the first and join them with a space.
    server.onMessage([](QWebSocket &peer, const QString &text, int) {
        if (text.contains(QStringLiteral("\"commit\":true"))) {
            peer.sendTextMessage(QStringLiteral(R"({"message_type":"committed_transcript","text":"Nice to"})"));
            peer.sendTextMessage(QStringLiteral(R"({"message_type":"committed_transcript","text":"meet you."})"));
        }
    });
    auto client = std::make_shared<ElevenLabsRealtimeClient>(
        ElevenLabsRealtimeClient::AuthenticationMethod::apiKey(QStringLiteral("k")), localConfiguration(server));
    // 70000 bytes make three messages: 65536 bytes in the first two and the remaining 4464 in the
    // last. That last chunk carries the commit flag itself, so no empty commit follows.
    EXPECT_EQ(await(ElevenLabsHealthChecker(client, quick()).check(pcm(70000))), QStringLiteral("Nice to meet you."));
    ASSERT_EQ(server.received().size(), 3);
    EXPECT_TRUE(server.received().at(0).contains(QStringLiteral("\"commit\":false")));
    EXPECT_TRUE(server.received().at(2).contains(QStringLiteral("\"commit\":true")));
    EXPECT_EQ(QByteArray::fromBase64(json::parseOrdered(server.received().at(2).toUtf8())["audio_base_64"].get<std::string>().c_str()).size(),
              70000 - 65536);
    // The checker closes the connection when it is done, although the test still holds the client.
    EXPECT_FALSE(client->isConnected());
}

TEST(HealthChecker, FailuresOfTheSession)
{
    struct Case {
        QStringList greeting;
        QString afterCommit;
        const char *message;
        int serviceCode; // -1: not a service error
    };
    // In order: an error right after the session start, no session at all, a partial transcript
    // without a committed one, and an error in answer to the commit. The service codes follow from
    // the message type: auth_error gives 401 and quota_exceeded gives 429.
    const Case cases[] = {
        {{sessionStarted, QStringLiteral(R"({"message_type":"auth_error","error":"Invalid API key"})")}, {}, "Invalid API key", 401},
        {{}, {}, "Session did not start", -1},
        {{sessionStarted, QStringLiteral(R"({"message_type":"partial_transcript","text":"nice"})")}, {},
         "No transcription received from service", -1},
        {{sessionStarted}, QStringLiteral(R"({"message_type":"quota_exceeded","error":"Quota used up"})"), "Quota used up", 429},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        test::ScriptedWebSocketServer server;
        server.greetWith(c.greeting);
        const QString answer = c.afterCommit;
        server.onMessage([answer](QWebSocket &peer, const QString &text, int) {
            if (!answer.isEmpty() && text.contains(QStringLiteral("\"commit\":true")))
                peer.sendTextMessage(answer);
        });
        auto client = std::make_shared<ElevenLabsRealtimeClient>(
            ElevenLabsRealtimeClient::AuthenticationMethod::apiKey(QStringLiteral("k")), localConfiguration(server));
        try {
            await(ElevenLabsHealthChecker(client, quick()).check(pcm(1000)));
            ADD_FAILURE();
        } catch (const ElevenLabsServiceError &error) {
            EXPECT_EQ(error.code(), c.serviceCode);
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        } catch (const Error &error) {
            EXPECT_EQ(c.serviceCode, -1);
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
        // A failed check must not leave the connection open either.
        EXPECT_FALSE(client->isConnected());
        if (c.greeting.isEmpty()) {
            EXPECT_TRUE(server.received().isEmpty()) << "no audio without a session";
        }
    }
}

TEST(HealthChecker, MissingSampleOpensNothing)
{
    test::ScriptedWebSocketServer server;
    // The loader is static and so shared by the whole test program; it is reset below to keep
    // later tests from seeing it.
    ElevenLabsHealthChecker::setSampleLoader([] { return std::optional<QByteArray>(); });
    auto client = std::make_shared<ElevenLabsRealtimeClient>(
        ElevenLabsRealtimeClient::AuthenticationMethod::apiKey(QStringLiteral("k")), localConfiguration(server));
    try {
        // Called without audio, check() takes the sample from the loader.
        await(ElevenLabsHealthChecker(client, quick()).check());
        ADD_FAILURE();
    } catch (const ElevenLabsHealthCheckError &error) {
        EXPECT_EQ(error.kind(), ElevenLabsHealthCheckError::Kind::testAudioNotFound);
        EXPECT_EQ(error.message(), QStringLiteral("Built-in test audio file not found"));
    }
    ElevenLabsHealthChecker::setSampleLoader({});
    // The sample is looked up before connecting, so a missing one costs no connection.
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
} // namespace velmora
