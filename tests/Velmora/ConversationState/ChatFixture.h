#pragma once

// One chat over real parts: a SQLite store in a temporary folder, settings in
// temporary suites, an OpenAI-compatible provider stored in the store whose
// endpoint is the scripted server, the real router and client factory, and a
// tool service of its own. Plus the server-sent-event texts of replies.

#include "Velmora/Persistence/StoreFixture.h"
#include "Velmora/Preferences/PreferencesTestSupport.h"

#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include "Foundation/Json.h"
#include "LLMClients/LLMClient.h"
#include "Velmora/Caches/SharedCaches.h"
#include "Velmora/ConversationState/ConversationMessageStore.h"
#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Persistence/MessageManager.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Tools/ToolService.h"
#include "Foundation/Error.h"
#include "ToolProviders/ToolProviderProtocol.h"

#include <QCoro/QCoroTimer>

#include <QRegularExpression>

#include <memory>

namespace velmora::test {

// One chat-completions chunk carrying delta (the members of "delta").
inline QByteArray sseChunk(const QByteArray &delta, const char *finish = nullptr,
                           const QByteArray &model = "test-model")
{
    const QByteArray reason = finish ? QByteArray("\"") + finish + "\"" : QByteArray("null");
    return R"({"id":"c1","object":"chat.completion.chunk","created":1,"model":")" + model
        + R"(","choices":[{"index":0,"delta":{)" + delta + R"(},"finish_reason":)" + reason + "}]}";
}

inline QByteArray textDelta(const QString &text)
{
    return "\"content\":" + QByteArray::fromStdString(Json(text.toStdString()).dump());
}

// A whole streamed reply of text pieces, finished with "stop".
inline HttpScript textReply(const QStringList &pieces, const QByteArray &model = "test-model")
{
    QList<QByteArray> events;
    for (const QString &piece : pieces)
        events.append(sseChunk(textDelta(piece), nullptr, model));
    events.append(sseChunk("", "stop", model));
    events.append("[DONE]");
    return HttpScript::sse(events);
}

// The head of a streamed reply and the given events, then nothing more: the
// connection stays open until the client closes it.
inline HttpScript stalledReply(const QList<QByteArray> &events)
{
    HttpScript script;
    script.head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked);
    for (const QByteArray &event : events)
        script.body("data: " + event + "\n\n");
    return script.stall();
}

// A chat client inside the test: every request is answered with the given
// accumulated replies, one stream event each.
class InProcessClient : public LLMClient {
public:
    QString name() const override { return QStringLiteral("In process"); }
    bool supportsModel(const QString &) const override { return true; }
    QCoro::Task<EventChannel<StreamEvent>> stream(ChatCompletionsRequest request) override
    {
        requests.append(request);
        auto [channel, producer] = EventChannel<StreamEvent>::create();
        for (const StreamChunk &chunk : chunks)
            producer.yield(StreamEvent{chunk, StreamingEventType{StreamingEventType::TextDelta{}}});
        producer.finish();
        co_return std::move(channel);
    }

    QList<StreamChunk> chunks;
    QList<ChatCompletionsRequest> requests;
};

// A tool provider inside the test: its calls wait a little, as calls to
// outside servers do, and "explode" fails.
class InProcessToolProvider : public ToolProviderProtocol {
public:
    InProcessToolProvider(QString name, QStringList tools) : m_name(std::move(name)), m_tools(std::move(tools)) {}

    QUuid id() const override { return m_id; }
    QString name() const override { return m_name; }
    QCoro::Task<QList<ToolDefinition>> tools() override
    {
        QList<ToolDefinition> definitions;
        for (const QString &tool : m_tools)
            definitions.append(ToolDefinition(tool, QStringLiteral("%1 of %2").arg(tool, m_name),
                                              std::optional<QString>(R"({"type":"object","properties":{}})")));
        co_return definitions;
    }
    QCoro::Task<QString> call(QString tool, std::optional<QString> given) override
    {
        const QString arguments = given.value_or(QString());
        calls.append(tool + QLatin1Char(' ') + arguments);
        // Calls overlap while they wait, as calls to outside servers do.
        co_await QCoro::sleepFor(std::chrono::milliseconds(tool == QStringLiteral("explode") ? 10 : 40));
        if (tool == QStringLiteral("explode"))
            throw Error(QStringLiteral("the tool broke"));
        co_return QStringLiteral("%1 says %2").arg(m_name, arguments);
    }
    bool requiresConfirmation(const QString &tool) const override { return confirmed.contains(tool); }

    QStringList calls;
    QStringList confirmed;

private:
    QUuid m_id = QUuid::createUuid();
    QString m_name;
    QStringList m_tools;
};

inline Json requestJson(const RecordedRequest &request)
{
    return Json::parse(request.body.toStdString());
}

inline bool isTitleRequest(const RecordedRequest &request)
{
    return request.body.contains("Create a simple and clear title");
}

// A router over the store's providers only: no cloud token, no local models
// (an empty folder), no system model.
inline LLMRouter storeRouter(ManagedObjectContext &context, const QString &emptyModelsFolder)
{
    LLMRouterSources sources;
    sources.context = &context;
    sources.cloudToken = [] { return QString(); };
    sources.localModelsFolder = emptyModelsFolder;
    sources.systemModelAvailable = [] { return false; };
    return LLMRouter::load(sources);
}

class ChatFixture {
public:
    ScriptedHttpServer server;
    StoreFixture store{StoreKind::File};
    TestSuites suites;
    UserSettings settings{*suites.standard, *suites.shared, *suites.credentials, [] { return QStringLiteral("test-model"); }};
    NotificationBus bus;
    ToolService::ToolListCache toolCache{std::nullopt, MemoryConfig{}};
    ToolService tools{&toolCache};
    TempDir modelsFolder;
    QUuid providerId;

    ChatFixture()
    {
        settings.setThirdPartyDataSharingConsented(true);
        const OpenAICompatibleSettings endpoint(QStringLiteral("Scripted"), LLMVendor::openaiCompatible,
                                                server.url("/v1").toString(), std::nullopt,
                                                QStringLiteral("test-key"), QStringList{QStringLiteral("test-model")});
        auto row = insertProviderRow(endpoint, context());
        context().save();
        providerId = *row->providerId();
    }

    ManagedObjectContext &context() { return store.context(); }

    // The provider stops working on a reply as soon as it is stopped: the
    // server sees the (first) connection close within 200 ms.
    void expectClosedSoonAfter(ServerClock::time_point stoppedAt)
    {
        const auto closedAt = server.waitForClientClose(1, std::chrono::seconds(2));
        ASSERT_TRUE(closedAt.has_value()) << "the server never saw the connection close";
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(*closedAt - stoppedAt).count(), 200);
    }

    ConversationServices services()
    {
        ConversationServices services;
        services.userSettings = &settings;
        services.toolService = &tools;
        services.bus = &bus;
        services.loadRouter = [this] { return storeRouter(context(), modelsFolder.path()); };
        services.isSymbolAvailable = [](const QString &name) {
            return name == QStringLiteral("sun.max") || name == QStringLiteral("star");
        };
        // The title is asked for in the reply's last turn: its request follows the reply's.
        services.titleDelay = std::chrono::milliseconds(0);
        return services;
    }

    // A stored conversation served by the scripted provider.
    std::shared_ptr<StoredConversation> conversation(qint64 trackCount = 20)
    {
        return ConversationManager(context()).create(QUuid::createUuid(), std::nullopt, std::nullopt,
                                                     QStringLiteral("test-model"), providerId, std::nullopt,
                                                     std::nullopt, trackCount);
    }

    std::unique_ptr<ConversationState> chat(std::shared_ptr<StoredConversation> conversation, bool autoCreate = true)
    {
        return std::make_unique<ConversationState>(std::move(conversation), context(), autoCreate, false, services());
    }

    // Sends text and waits until the reply (and the title request after it) is over.
    static void sendAndWait(ConversationState &chat, const QString &text)
    {
        ASSERT_TRUE(chat.send(text));
        ASSERT_TRUE(spinUntil([&] { return !chat.isSending(); }));
    }

    // The stored rows of a conversation, oldest first, read from the store.
    std::vector<std::shared_ptr<StoredMessage>> storedMessages(const std::optional<QUuid> &chat)
    {
        FetchRequest request = StoredMessage::fetchRequest();
        request.predicate = Predicate::equal("chatId", chat);
        request.sortDescriptors = {{"createdAt", true}};
        return context().fetch<StoredMessage>(request);
    }

    QList<RecordedRequest> chatRequests(bool withTitles = false) const
    {
        QList<RecordedRequest> found;
        for (const auto &request : server.requests()) {
            if (request.path == "/v1/chat/completions" && (withTitles || !isTitleRequest(request)))
                found.append(request);
        }
        return found;
    }
};

} // namespace velmora::test
