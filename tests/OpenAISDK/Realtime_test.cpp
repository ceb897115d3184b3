// The realtime records and server events read and written, and the client
// against a local WebSocket peer: set-up, audio, events in order, and the
// close when the client goes away.
#include "OpenAISDK/OpenAIRealtimeClient.h"
#include "SdkTestSupport.h"

#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// A reading failure is not caught here, so callers can expect DecodingError from this call
// directly.
ServerEvent readEvent(const char *text)
{
    return ServerEvent::fromJson(json::parseOrdered(text));
}

// The smallest session the reader accepts. It is also spliced into larger event texts, both here
// and by the local peer, so it has to stay one complete JSON object.
const char *session = R"({"modalities":["text","audio"],"tools":[],"temperature":0.8})";

} // namespace

TEST(RealtimeTypes, ReadAndWrite)
{
    struct Case {
        const char *name;
        const char *text;
        bool accepted;
    };
    // Modalities, tools and temperature appear in the accepted row; leaving out tools or
    // temperature, or setting tools to null, is refused, while an empty tools list is fine. A
    // tool's type is matched by exact case, so "Function" fails.
    const Case sessions[] = {
        {"minimal", session, true},
        {"without tools", R"({"modalities":[],"temperature":1})", false},
        {"null tools", R"({"modalities":[],"tools":null,"temperature":1})", false},
        {"without temperature", R"({"modalities":[],"tools":[]})", false},
        {"a tool of another type", R"({"modalities":[],"tools":[{"type":"Function","name":"f","parameters":{}}],"temperature":1})", false},
        {"a tool without parameters", R"({"modalities":[],"tools":[{"type":"function","name":"f"}],"temperature":1})", false},
    };
    for (const Case &c : sessions) {
        SCOPED_TRACE(c.name);
        if (c.accepted)
            EXPECT_NO_THROW(RealtimeSession::fromJson(json::parseOrdered(c.text)));
        else
            EXPECT_THROW(RealtimeSession::fromJson(json::parseOrdered(c.text)), DecodingError);
    }
    // Holds two nulls that must fare differently: the one for instructions is an absent optional,
    // while n inside parameters belongs to a free-form schema.
    const RealtimeSession full = RealtimeSession::fromJson(json::parseOrdered(
        R"({"modalities":["text"],"instructions":null,"voice":"alloy","input_audio_format":"pcm16","tools":[
            {"type":"function","name":"f","parameters":{"type":"object","required":["a"],"n":null}}],"temperature":0.5})"));
    EXPECT_EQ(full.instructions, std::nullopt);
    EXPECT_EQ(full.tools.at(0).description, std::nullopt);
    // The null instructions key is gone from the written form, but "n":null inside parameters
    // survives, because the schema has to be passed on as it was given.
    EXPECT_EQ(full.toJson(), json::parseOrdered(
        R"({"modalities":["text"],"voice":"alloy","input_audio_format":"pcm16","tools":[
            {"type":"function","name":"f","parameters":{"type":"object","required":["a"],"n":null}}],"temperature":0.5})"));
    EXPECT_EQ(RealtimeSession::fromJson(full.toJson()), full);

    // Role and content are required even for a function call, and role and content type are
    // matched against fixed spellings. The last row shows that a text part need not carry text.
    const Case items[] = {
        {"a function call without role", R"({"type":"function_call","content":[],"call_id":"c","name":"n","arguments":"{}"})", false},
        {"a function call without content", R"({"type":"function_call","role":"assistant","call_id":"c"})", false},
        {"a role in another case", R"({"type":"message","role":"User","content":[]})", false},
        {"a content type outside the list", R"({"type":"message","role":"user","content":[{"type":"audio"}]})", false},
        {"a text part with audio only", R"({"type":"message","role":"assistant","content":[{"type":"text","audio":"QUJD"}]})", true},
    };
    for (const Case &c : items) {
        SCOPED_TRACE(c.name);
        if (c.accepted)
            EXPECT_NO_THROW(RealtimeConversation::Item::fromJson(json::parseOrdered(c.text)));
        else
            EXPECT_THROW(RealtimeConversation::Item::fromJson(json::parseOrdered(c.text)), DecodingError);
    }
    // Index 4 is the accepted row above, so that row's position in the table matters.
    const auto part = RealtimeConversation::Item::fromJson(json::parseOrdered(items[4].text)).content.at(0);
    // The audio stays as its base64 text; QUJD is not decoded to ABC.
    EXPECT_EQ(part.audio, "QUJD");
    EXPECT_EQ(part.text, std::nullopt);

    EXPECT_THROW(RealtimeResponse::Usage::fromJson(json::parseOrdered(R"({"total_tokens":1,"input_tokens":1})")), DecodingError);
    // The total is taken as sent and not checked against its parts: 9 is accepted beside 1 and 1.
    EXPECT_EQ(RealtimeResponse::Usage::fromJson(json::parseOrdered(R"({"total_tokens":9,"input_tokens":1,"output_tokens":1})")).total_tokens, 9);
    // A count with a fraction is refused instead of being cut down to 1.
    EXPECT_THROW(RealtimeResponse::Usage::fromJson(json::parseOrdered(R"({"total_tokens":1.5,"input_tokens":1,"output_tokens":1})")), DecodingError);
}

TEST(RealtimeServerEvent, ReadsByType)
{
    using Case = ServerEventPayload::Case;
    // Shared by the created and done rows below, and it carries usage with all three counts.
    const QByteArray response = R"({"id":"r","object":"realtime.response","status":"completed","output":[],
                                    "usage":{"total_tokens":3,"input_tokens":1,"output_tokens":2}})";
    // An event whose type is not recognised reads as unknown instead of failing, so new server
    // events do not break the stream. Types are matched by exact case: "Session.Created" is
    // unknown and therefore gets by without a session.
    const std::pair<QByteArray, Case> accepted[] = {
        {R"({"event_id":"e","type":"error","error":{"type":"invalid_request_error","message":"m","code":"x"}})", Case::error},
        {QByteArray(R"({"event_id":"e","type":"session.created","session":)") + session + "}", Case::sessionCreated},
        {QByteArray(R"({"event_id":"e","type":"session.updated","session":)") + session + "}", Case::sessionUpdated},
        {R"({"event_id":"e","type":"conversation.created","conversation":{"id":"c","object":"realtime.conversation"}})", Case::conversationCreated},
        {R"({"event_id":"e","type":"conversation.item.created","previous_item_id":null,"item":{"type":"message","role":"user","content":[]}})", Case::conversationItemCreated},
        {R"({"event_id":"e","type":"conversation.item.deleted","item_id":"i"})", Case::conversationItemDeleted},
        {R"({"event_id":"e","type":"response.created","response":)" + response + "}", Case::responseCreated},
        {R"({"event_id":"e","type":"response.done","response":)" + response + "}", Case::responseDone},
        {R"({"event_id":"e","type":"input_audio_buffer.speech_started","audio_start_ms":5})", Case::unknown},
        {R"({"event_id":"e","type":"Session.Created"})", Case::unknown},
    };
    for (const auto &[text, kind] : accepted) {
        SCOPED_TRACE(text.toStdString());
        const ServerEvent event = ServerEvent::fromJson(json::parseOrdered(text));
        EXPECT_EQ(event.payload.kind(), kind);
        // The type text is kept as received, also for unknown events, where the payload kind alone
        // would not tell which event it was.
        EXPECT_EQ(event.type, QString::fromStdString(json::parse(text)["type"].get<std::string>()));
    }
    // A missing previous_item_id is accepted, just as the null one in the table is.
    EXPECT_EQ(readEvent(R"({"event_id":"e","type":"conversation.item.created","item":{"type":"message","role":"user","content":[]}})")
                  .payload.as<ConversationItemCreatedPayload>()->previous_item_id,
              std::nullopt);
    // A recognised type with an incomplete payload must throw and not fall back to unknown. The
    // second row shows that event_id is required even when the type is not recognised, and the
    // last one is refused for its missing usage.
    const char *refused[] = {
        R"({"event_id":"e","type":"session.created"})",
        R"({"type":"input_audio_buffer.speech_started"})",
        R"({"event_id":"e","type":"conversation.item.created"})",
        R"({"event_id":"e","type":"conversation.item.deleted"})",
        R"({"event_id":"e","type":"error","error":{"type":"t"}})",
        R"({"event_id":"e","type":"response.done","response":{"id":"r","object":"o","status":"s","output":[]}})",
    };
    for (const char *text : refused)
        EXPECT_THROW(readEvent(text), DecodingError) << text;

    // An event built locally takes its type from the payload it is given; the empty payload gives
    // "unknown" and a done payload "response.done".
    EXPECT_EQ(ServerEvent::make(QStringLiteral("e1"), {}).type, "unknown");
    ServerEventPayload done;
    done.value = ResponseDonePayload{};
    EXPECT_EQ(ServerEvent::make(QStringLiteral("e2"), done).type, "response.done");

    // A default item writes as a user message with empty content, and the absent previous id
    // leaves no key behind.
    ConversationItemCreatedPayload created{std::nullopt, {}};
    EXPECT_EQ(created.toJson(), json::parseOrdered(R"({"item":{"type":"message","role":"user","content":[]}})"));
}

TEST(OpenAIRealtimeClient, TalksToALocalPeerAndClosesWhenDropped)
{
    QWebSocketServer server(QStringLiteral("peer"), QWebSocketServer::NonSecureMode);
    // No port is given, so the system picks a free one; the client's address below reads it back
    // through serverPort.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QList<QByteArray> received;
    QByteArray authorization;
    bool peerSawClose = false;
    // The server leaves its sockets to whoever takes them; this one goes
    // before what its handlers write to.
    std::unique_ptr<QWebSocket> owned;
    // Stays null until the connection handler has run. It is first used further down, after three
    // messages have come in through this socket, which proves that it is set.
    QWebSocket *peer = nullptr;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
        owned.reset(server.nextPendingConnection());
        peer = owned.get();
        // The key travels in the header of the upgrade request, so it can be read as soon as the
        // connection is taken.
        authorization = peer->request().rawHeader("Authorization");
        QObject::connect(peer, &QWebSocket::textMessageReceived, peer,
                         [&](const QString &text) { received.append(text.toUtf8()); });
        QObject::connect(peer, &QWebSocket::disconnected, peer, [&] { peerSawClose = true; });
        // Sent at once, before the test asks for any event, so the client must hold it until the
        // first read.
        peer->sendTextMessage(QStringLiteral(R"({"event_id":"e1","type":"session.created","session":%1})").arg(QLatin1String(session)));
    });

    auto client = std::make_unique<OpenAIRealtimeClient>(QStringLiteral("sk-test"));
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server.serverPort());
    url.setPath(QStringLiteral("/v1/realtime"));
    // Client and peer live in this one thread, so the event loop has to run while waiting, or the
    // handshake could not finish.
    EventChannel<ServerEvent> events = await(client->connect(url));
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(authorization, "Bearer sk-test");

    RealtimeSession configuration;
    // Voice and the audio format are left unset on purpose of the comparison below, which expects
    // no keys for them, while the empty tools list is still written.
    configuration.modalities = {QStringLiteral("text")};
    configuration.temperature = 0.7;
    configuration.instructions = QStringLiteral("Be brief");
    await(client->updateSession(configuration));
    // The client does the base64 encoding: bytes 01 02 03 go out as AQID.
    await(client->appendAudio(QByteArray("\x01\x02\x03", 3)));
    await(client->commitAudio());
    // Sending does not mean the peer has received. This waits for all three messages and stops the
    // test if they do not arrive, since received is indexed next.
    ASSERT_TRUE(spinUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(json::parse(received[0]), json::parse(R"({"type":"session.update","session":{"modalities":["text"],
                                                     "instructions":"Be brief","tools":[],"temperature":0.7}})"));
    EXPECT_EQ(json::parse(received[1]), json::parse(R"({"type":"input_audio_buffer.append","audio":"AQID"})"));
    EXPECT_EQ(json::parse(received[2]), json::parse(R"({"type":"input_audio_buffer.commit"})"));

    peer->sendTextMessage(QStringLiteral(R"({"event_id":"e2","type":"session.updated","session":%1})").arg(QLatin1String(session)));
    peer->sendTextMessage(QStringLiteral(R"({"event_id":"e3","type":"input_audio_buffer.committed","item_id":"i"})"));
    peer->sendTextMessage(QStringLiteral(R"({"event_id":"e4","type":"conversation.item.deleted","item_id":"i"})"));
    QStringList order;
    // Four events: the one sent on connection and the three just above.
    for (int i = 0; i < 4; ++i) {
        // The coroutine refers to events through the lambda's captures. The lambda is a temporary
        // that lives until the end of this full expression, and await finishes within it, so the
        // captures stay valid while the coroutine runs.
        std::optional<ServerEvent> event = await([&]() -> QCoro::Task<std::optional<ServerEvent>> {
            co_return co_await events.next();
        }());
        // An empty result would mean that the channel has ended; stop before it is dereferenced.
        ASSERT_TRUE(event);
        order.append(event->eventId + u' ' + event->type);
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("e1 session.created"), QStringLiteral("e2 session.updated"),
                                  QStringLiteral("e3 input_audio_buffer.committed"),
                                  QStringLiteral("e4 conversation.item.deleted")}));

    // The event channel is still in scope here, so holding on to it must not keep the connection
    // open. The peer learns of the close only once the loop runs again.
    client.reset();
    EXPECT_TRUE(spinUntil([&] { return peerSawClose; })) << "dropping the client closes its socket";
}
