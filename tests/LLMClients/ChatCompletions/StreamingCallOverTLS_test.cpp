// The streamed replies that succeed, played by mockttp over HTTPS with HTTP/2:
// a real TLS and HTTP/2 stack between the engine and the peer.
#include "LLMClients/ChatCompletions/StreamScenarios.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "support/MockttpPeer.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// The peer plays this reply at /replay/NAME.
void playReply(MockttpPeer &peer, HttpClient &http, const QByteArray &name, const QByteArray &body)
{
    HttpRequest put;
    put.method = "PUT";
    put.url = peer.url("/__reply/" + name);
    put.headers.add("x-delay-ms", "5");
    put.body = body;
    ASSERT_EQ(await(http.fetch(put)).head.status, 204);
}

// The one request the peer saw at /replay/NAME: a streaming chat post with the key.
void theOneStreamingPost(MockttpPeer &peer, HttpClient &http, const QByteArray &name, const char *httpVersion,
                         Json &sent)
{
    HttpRequest seen;
    seen.url = peer.url("/__seen/" + name);
    const Json requests = json::parse(await(http.fetch(seen)).body);
    ASSERT_EQ(requests.size(), 1u);
    sent = requests.at(0);
    EXPECT_EQ(sent.at("httpVersion"), httpVersion);
    EXPECT_EQ(sent.at("method"), "POST");
    EXPECT_EQ(sent.at("path"), "/replay/" + name.toStdString() + "/v1/chat/completions");
    EXPECT_EQ(sent.at("headers").at("authorization"), "Bearer k");
    EXPECT_EQ(sent.at("headers").at("accept"), "text/event-stream");
    EXPECT_EQ(json::parse(sent.at("body").get<std::string>()).at("stream"), true);
}

} // namespace

TEST(StreamingCallOverTLS, VendorStreamsOverHTTPSAndHTTP2)
{
    if (!MockttpPeer::available())
        GTEST_SKIP() << MockttpPeer::unavailableReason().toStdString();
    MockttpPeer peer;
    ASSERT_TRUE(peer.start()) << peer.error().toStdString();
    HttpClient &http = HttpClient::forCurrentThread();
    http.setExtraCaFile(peer.caFile());
    // The peer's CA file goes with the peer; later tests on this thread trust the system alone.
    const std::unique_ptr<HttpClient, void (*)(HttpClient *)> trustReset(&http, [](HttpClient *client) {
        client->setExtraCaFile(QString());
    });

    for (const auto &scenario : streamScenarios()) {
        if (scenario.failure)
            continue;
        SCOPED_TRACE(scenario.name);
        const QByteArray name = scenario.name;
        ASSERT_NO_FATAL_FAILURE(playReply(peer, http, name, scenario.body));

        OpenAICompatibleClient client(peer.url("/replay/" + name + "/v1").toString(), QStringLiteral("k"));
        const ChatCompletionsRequest request(QStringLiteral("gpt-4o"), {ChatMessage::user(QStringLiteral("hi"))}, false, 1.0);
        const Outcome outcome = run(client.streamingEvents(request));
        EXPECT_TRUE(outcome.ok()) << outcome.failureText().toStdString();
        EXPECT_EQ(outcome.events, scenario.expected);

        Json sent;
        ASSERT_NO_FATAL_FAILURE(theOneStreamingPost(peer, http, name, "2.0", sent));
        EXPECT_EQ(sent.at("headers").at("content-type"), "application/json");
    }
}

// The command line's road (streamHere) over the same TLS stack: HTTP/1.1, the
// process's extra CA trusted as HttpClient trusts it, and a peer nobody
// trusts refused with HttpClient's error.
TEST(StreamingCallOverTLS, TheRoadReadOnTheCallingThreadStreamsOverHTTPS)
{
    if (!MockttpPeer::available())
        GTEST_SKIP() << MockttpPeer::unavailableReason().toStdString();
    MockttpPeer peer;
    ASSERT_TRUE(peer.start()) << peer.error().toStdString();
    const auto readHere = [](OpenAICompatibleClient &client, QStringList &events) -> QString {
        const ChatCompletionsRequest request(QStringLiteral("gpt-4o"), {ChatMessage::user(QStringLiteral("hi"))}, false, 1.0);
        try {
            EXPECT_TRUE(client.streamHere(request, [&events](StreamEvent &&event) { events << describe(event.event); }));
        } catch (...) {
            return errorMessage(std::current_exception());
        }
        return {};
    };

    // Untrusted first: nothing of the peer's CA is known yet.
    {
        const QByteArray name = streamScenarios().first().name;
        OpenAICompatibleClient client(peer.url("/replay/" + name + "/v1").toString(), QStringLiteral("k"));
        QStringList events;
        const QString refused = readHere(client, events);
        const ChatCompletionsRequest request(QStringLiteral("gpt-4o"), {ChatMessage::user(QStringLiteral("hi"))}, false, 1.0);
        const Outcome loop = run(client.streamingEvents(request));
        EXPECT_FALSE(refused.isEmpty());
        EXPECT_EQ(refused, loop.failureText());
        ASSERT_TRUE(loop.failureAs<HttpError>().has_value());
        EXPECT_EQ(loop.failureAs<HttpError>()->kind(), HttpError::Kind::Tls);
    }

    HttpClient::setDefaultExtraCaFile(peer.caFile());
    HttpClient http; // made after: trusts the peer
    const std::unique_ptr<int, void (*)(int *)> trustReset(nullptr, [](int *) { HttpClient::setDefaultExtraCaFile(QString()); });
    for (const auto &scenario : streamScenarios()) {
        if (scenario.failure)
            continue;
        SCOPED_TRACE(scenario.name);
        const QByteArray name = QByteArray(scenario.name) + "-here";
        ASSERT_NO_FATAL_FAILURE(playReply(peer, http, name, scenario.body));

        OpenAICompatibleClient client(peer.url("/replay/" + name + "/v1").toString(), QStringLiteral("k"));
        QStringList events;
        EXPECT_EQ(readHere(client, events), QString());
        EXPECT_EQ(events, scenario.expected);

        Json sent;
        ASSERT_NO_FATAL_FAILURE(theOneStreamingPost(peer, http, name, "1.1", sent));
    }
}
