// The streamed replies that succeed, played by mockttp over HTTPS with HTTP/2:
// a real TLS and HTTP/2 stack between the engine and the peer.
#include "LLMClients/ChatCompletions/StreamScenarios.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "support/MockttpPeer.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

TEST(StreamingCallOverTLS, VendorStreamsOverHTTPSAndHTTP2)
{
    // A machine that cannot run the peer reports a skip with the reason, so a missing tool does
    // not look like a broken engine.
    if (!MockttpPeer::available())
        GTEST_SKIP() << MockttpPeer::unavailableReason().toStdString();
    MockttpPeer peer;
    ASSERT_TRUE(peer.start()) << peer.error().toStdString();
    HttpClient &http = HttpClient::forCurrentThread();
    // The guard declared next comes after the peer, so it is destroyed first and clears the CA
    // path while the peer still exists, also when an ASSERT below returns early.
    http.setExtraCaFile(peer.caFile());
    // The peer's CA file goes with the peer; later tests on this thread trust the system alone.
    const std::unique_ptr<HttpClient, void (*)(HttpClient *)> trustReset(&http, [](HttpClient *client) {
        client->setExtraCaFile(QString());
    });

    for (const auto &scenario : streamScenarios()) {
        if (scenario.failure)
            continue;
        SCOPED_TRACE(scenario.name);
        // One name ties three paths together. For "citations" the body is stored at
        // /__reply/citations, the engine posts to /replay/citations/v1/chat/completions, and
        // /__seen/citations tells what arrived.
        const QByteArray name = scenario.name;
        HttpRequest put;
        put.method = "PUT";
        put.url = peer.url("/__reply/" + name);
        put.headers.add("x-delay-ms", "5");
        put.body = scenario.body;
        // The reply has to be stored before the engine asks for it, so the PUT is awaited first.
        ASSERT_EQ(await(http.fetch(put)).head.status, 204);

        OpenAICompatibleClient client(peer.url("/replay/" + name + "/v1").toString(), QStringLiteral("k"));
        const ChatCompletionsRequest request(QStringLiteral("gpt-4o"), {ChatMessage::user(QStringLiteral("hi"))}, false, 1.0);
        const Outcome outcome = run(client.streamingEvents(request));
        EXPECT_TRUE(outcome.ok()) << outcome.failureText().toStdString();
        EXPECT_EQ(outcome.events, scenario.expected);

        HttpRequest seen;
        seen.url = peer.url("/__seen/" + name);
        const Json requests = json::parse(await(http.fetch(seen)).body);
        // Exactly one recorded request also shows that the engine did not send the call twice.
        ASSERT_EQ(requests.size(), 1u);
        const Json &sent = requests.at(0);
        EXPECT_EQ(sent.at("httpVersion"), "2.0");
        EXPECT_EQ(sent.at("method"), "POST");
        EXPECT_EQ(sent.at("path"), "/replay/" + name.toStdString() + "/v1/chat/completions");
        EXPECT_EQ(sent.at("headers").at("authorization"), "Bearer k");
        EXPECT_EQ(sent.at("headers").at("content-type"), "application/json");
        EXPECT_EQ(sent.at("headers").at("accept"), "text/event-stream");
        // The peer reports the body as a string inside its own JSON, hence the second parse.
        EXPECT_EQ(json::parse(sent.at("body").get<std::string>()).at("stream"), true);
    }
}
