// A thousand streamed replies, each given up at a random point (before the
// answer, between two events, while waiting for the next, after the end)
// against a local server that streams them slowly: every transfer ends and
// none is left behind. Run by the sanitizer build too, where a use of freed
// memory on any of these roads fails it.
#include "LLMClients/ChatCompletions/EngineTestSupport.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"

#include <gtest/gtest.h>

#include <random>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

ChatCompletionsRequest stormRequest()
{
    return ChatCompletionsRequest(QStringLiteral("gpt-4o"), {ChatMessage::user(QStringLiteral("hello"))}, false, 1.0);
}

// Gives the reply up after `events` events: 0 stops before the server answers;
// odd counts cancel the stream, even ones drop it.
QCoro::Task<> giveUpAfter(OpenAICompatibleClient &client, int events, int *finished)
{
    std::stop_source stop;
    ChatCompletionsRequest request = stormRequest();
    request.stopToken = stop.get_token();
    try {
        auto starting = client.stream(request);
        if (events == 0)
            stop.request_stop();
        EventChannel<StreamEvent> replies = co_await std::move(starting);
        for (int taken = 0; taken < events; ++taken) {
            std::optional<StreamEvent> event = co_await replies.next();
            if (!event)
                break;
        }
        if (events % 2 == 1)
            replies.cancel();
    } catch (...) {
        // Given up: whatever the road says about it.
    }
    ++*finished;
}

} // namespace

TEST(CancelStorm, AThousandRepliesGivenUpAtRandomPointsLeaveNoTransfer)
{
    ScriptedHttpServer server;
    server.setHandler([](const RecordedRequest &) {
        QList<QByteArray> events;
        for (int i = 0; i < 12; ++i)
            events << chunk(R"("content":"tok ")");
        events << chunk("", "stop") << "[DONE]";
        return HttpScript::sse(events, 1);
    });
    OpenAICompatibleClient client(server.url("/v1").toString(), QStringLiteral("k"));
    std::mt19937 random(20261217);
    constexpr int total = 1000;
    constexpr int batch = 50;
    int finished = 0;
    for (int started = 0; started < total; started += batch) {
        for (int i = 0; i < batch; ++i)
            giveUpAfter(client, int(random() % 20), &finished);
        ASSERT_TRUE(spinUntil([&] { return finished == started + batch; }, 60s)) << "stuck after " << finished;
    }
    EXPECT_TRUE(spinUntil([] { return HttpClient::forCurrentThread().activeTransfers() == 0; }, 5s))
        << HttpClient::forCurrentThread().activeTransfers() << " transfers left";
}
