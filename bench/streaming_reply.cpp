// One streamed reply of 1,000 to 20,000 chunks of ten characters through the
// whole chat road but the network: the client's events go through the reducer
// and the stream adapters into the conversation state, which writes the reply
// into its row and the row into a SQLite file, as a send does.
//
// Targets: the cost per chunk at 20,000 chunks within 1.5 times the cost at
// 1,000 (total work linear in the reply); at most 10 store writes per second
// while the reply streams (the paced run); the whole text saved at the end.
//
// Counters: ns_per_chunk, saves (store writes of the reply while it streamed,
// the final save not counted), saves_per_s, saved (1 when the stored row holds
// the whole reply and has no unsaved change).

#include "LLMClients/LLMClient.h"
#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Caches/SharedCaches.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Tools/ToolService.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QCoro/QCoroTimer>

#include <memory>

using namespace velmora;

namespace {

const QString piece = QStringLiteral("token abc ");

QCoro::Task<> produce(ChannelProducer<StreamingEventType> producer, int chunks, int chunksPerMillisecond)
{
    producer.yield(StreamingEventType{StreamingEventType::TextStart{0}});
    for (int i = 0; i < chunks; ++i) {
        producer.yield(StreamingEventType{StreamingEventType::TextDelta{piece, 0}});
        if (chunksPerMillisecond && (i + 1) % chunksPerMillisecond == 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
    producer.yield(StreamingEventType{StreamingEventType::TextEnd{0}});
    producer.yield(StreamingEventType{StreamingEventType::Done{QStringLiteral("stop")}});
    producer.finish();
}

// A backend that answers with the given number of text deltas, all at once or
// paced like a fast model (chunksPerMillisecond, then a millisecond's pause).
class GeneratingClient : public ComposedLLMClient {
public:
    int chunks = 1000;
    int chunksPerMillisecond = 0;

    QString name() const override { return QStringLiteral("Generating"); }
    bool supportsModel(const QString &) const override { return true; }
    QCoro::Task<EventChannel<StreamingEventType>> streamingEvents(ChatCompletionsRequest) override
    {
        auto [channel, producer] = EventChannel<StreamingEventType>::create();
        produce(producer, chunks, chunksPerMillisecond);
        co_return std::move(channel);
    }
};

struct Chat {
    QTemporaryDir dir;
    InMemorySecretStore secrets;
    std::unique_ptr<PersistenceController> store;
    std::unique_ptr<SettingsStore> standard;
    std::unique_ptr<SettingsStore> shared;
    std::unique_ptr<Credentials> credentials;
    std::unique_ptr<UserSettings> settings;
    NotificationBus bus;
    ToolService::ToolListCache toolCache{std::nullopt, MemoryConfig{}};
    ToolService tools{&toolCache};
    std::shared_ptr<GeneratingClient> client = std::make_shared<GeneratingClient>();
    QUuid providerId;

    Chat()
    {
        store = std::make_unique<PersistenceController>(dir.filePath(QStringLiteral("Velmora.sqlite")), &secrets);
        standard = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("standard.sqlite")));
        shared = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("shared.sqlite")));
        credentials = std::make_unique<Credentials>(&secrets, *shared, *standard);
        settings = std::make_unique<UserSettings>(*standard, *shared, *credentials, [] { return QStringLiteral("m"); });
        settings->setThirdPartyDataSharingConsented(true);
        auto row = insertProviderRow(OpenAICompatibleSettings(QStringLiteral("p"), LLMVendor::openaiCompatible,
                                                              QStringLiteral("http://127.0.0.1:9/v1")),
                                     context());
        context().save();
        providerId = *row->providerId();
    }

    ManagedObjectContext &context() { return store->viewContext(); }

    ConversationServices services()
    {
        ConversationServices services;
        services.userSettings = settings.get();
        services.toolService = &tools;
        services.bus = &bus;
        services.loadRouter = [this] {
            LLMRouterSources sources;
            sources.context = &context();
            sources.cloudToken = [] { return QString(); };
            sources.localModelsFolder = dir.filePath(QStringLiteral("models"));
            sources.systemModelAvailable = [] { return false; };
            return LLMRouter::load(sources);
        };
        services.makeClient = [this](const LLMProvider &) { return client; };
        return services;
    }
};

void BM_StreamingReply(benchmark::State &state)
{
    Chat chat;
    chat.client->chunks = int(state.range(0));
    chat.client->chunksPerMillisecond = int(state.range(1));
    qint64 savesWhileStreaming = 0;
    qint64 streamingNanoseconds = 0;
    bool allSaved = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto conversation = ConversationManager(chat.context())
                                .create(QUuid::createUuid(), QStringLiteral("titled"), std::nullopt,
                                        QStringLiteral("m"), chat.providerId);
        ConversationState conversationState(conversation, chat.context(), false, false, chat.services());
        int saves = 0;
        auto counting = QObject::connect(&chat.context(), &ManagedObjectContext::didSave, [&] { ++saves; });
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        conversationState.send(QStringLiteral("go"));
        while (conversationState.isSending())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        streamingNanoseconds += timer.nsecsElapsed();

        state.PauseTiming();
        QObject::disconnect(counting);
        // Not counted: the user's message before the reply, the reply's row when
        // it is created, and the final save.
        savesWhileStreaming += std::max(0, saves - 3);
        const auto reply = conversationState.messages().back();
        allSaved = allSaved && reply->content().value_or(QString()).size() == chat.client->chunks * piece.size() - 1
            && !reply->hasChanges();
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["ns_per_chunk"] = double(streamingNanoseconds) / iterations / double(chat.client->chunks);
    state.counters["saves"] = double(savesWhileStreaming) / iterations;
    state.counters["saves_per_s"] = double(savesWhileStreaming) / (double(streamingNanoseconds) / 1e9);
    state.counters["saved"] = allSaved ? 1 : 0;
    state.SetItemsProcessed(state.iterations() * chat.client->chunks);
}
// At once: the cost of the road itself.
BENCHMARK(BM_StreamingReply)->Args({1'000, 0})->Args({5'000, 0})->Args({20'000, 0})->Unit(benchmark::kMillisecond);
// Paced over about two seconds: how often the store is written while a reply streams.
BENCHMARK(BM_StreamingReply)->Args({20'000, 10})->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
