// The store at the size of a long-used installation: 10,000 conversations and
// 200,000 messages, one conversation holding 10,000 of them. Measures the
// sidebar's history fetch, the first page of a long conversation, and one save
// of a streamed assistant reply while the sidebar's live lists are open.
//
// Targets: history (limit 200) < 5 ms, first page of 15 < 2 ms, streamed save < 0.5 ms.

#include "Velmora/Persistence/FetchedResultsModel.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Preferences/SecretStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <random>

using namespace velmora;

namespace {

// The fill below needs longConversationLength to be at most messageCount, and conversationCount to
// be at least 2, because it divides by conversationCount - 1. With these values 190,000 messages
// are left for the 9,999 other conversations, about 19 each.
constexpr int conversationCount = 10'000;
constexpr int messageCount = 200'000;
constexpr int longConversationLength = 10'000;

// Member order matters: members are destroyed in reverse, so the reply goes before the controller,
// and the controller before the secret store and the directory that holds its database file.
struct Store {
    QTemporaryDir dir;
    InMemorySecretStore secrets;
    std::unique_ptr<PersistenceController> controller;
    QUuid longConversation;
    std::shared_ptr<StoredMessage> reply;

    Store()
    {
        controller = std::make_unique<PersistenceController>(dir.filePath(QStringLiteral("Velmora.sqlite")), &secrets);
        ManagedObjectContext &context = controller->viewContext();
        // The fixed seed gives the same mix of dates, flags and chat assignments on every run;
        // only the UUIDs differ. Adding or moving a random() call shifts all the draws after it.
        std::mt19937 random(42);
        const QString text = QStringLiteral("A message of moderate length, as people write them to an assistant. ").repeated(3);
        std::vector<QUuid> ids;
        for (int i = 0; i < conversationCount; ++i) {
            auto conversation = context.insertNew<StoredConversation>();
            ids.push_back(QUuid::createUuid());
            conversation->setId(ids.back());
            conversation->setTitle(QStringLiteral("Conversation %1").arg(i));
            conversation->setModel(QStringLiteral("gpt-4o"));
            conversation->setCreatedAt(1'600'000'000 + i);
            // The update time is drawn independently of the creation time, so the two orders
            // differ and a sort by update time can't profit from insertion order.
            conversation->setUpdatedAt(1'600'000'000 + qint64(random() % 100'000'000));
            conversation->setPinned(random() % 50 == 0);
            // About one conversation in ten is archived, which leaves some 9,000 others, far more
            // than the 200 rows BM_SidebarHistory insists on.
            conversation->setArchived(random() % 10 == 0);
            if (random() % 10 == 0)
                conversation->setSystemPrompt(QStringLiteral("You are a careful translator."));
            conversation->setLastMessagePreview(text.left(100));
        }
        context.save();
        longConversation = ids.front();
        qint64 createdAt = 1'600'000'000'000;
        for (int i = 0; i < messageCount; ++i) {
            auto message = context.insertNew<StoredMessage>();
            message->setId(QUuid::createUuid());
            // The first 10,000 messages go to the first conversation. For the rest the index is 1
            // + (0 to 9,998), so 1 to 9,999: the long conversation is never drawn again and keeps
            // its exact length.
            message->setChatId(i < longConversationLength ? ids.front() : ids[size_t(1 + random() % (conversationCount - 1))]);
            message->setRole(i % 2 ? QStringLiteral("assistant") : QStringLiteral("user"));
            message->setContent(text);
            // The time is advanced before it is used, so no two messages share one: the first gets
            // 1'600'000'001'000, the last 1'600'200'000'000.
            message->setCreatedAt(createdAt += 1000);
            // Saving in batches of 5,000 bounds the unsaved changes the context holds. The last
            // batch ends at i = 199,999; the save after the loop matters only if messageCount
            // stops being a multiple of 5,000.
            if (i % 5000 == 4999)
                context.save();
        }
        context.save();
        // The reply is dated after every other message and saved here without content, so
        // BM_StreamedReplySave measures updates of an existing row, not an insert. Keeping the
        // pointer lets it change the same object each time.
        reply = context.insertNew<StoredMessage>();
        reply->setId(QUuid::createUuid());
        reply->setChatId(longConversation);
        reply->setRole(QStringLiteral("assistant"));
        reply->setCreatedAt(createdAt + 1000);
        context.save();
    }
};

Store &store()
{
    // Built on the first call and shared by all the benchmarks. What one of them writes, such as
    // the reply's text, is there for the next.
    static Store instance;
    return instance;
}

void BM_SidebarHistory(benchmark::State &state)
{
    ManagedObjectContext &context = store().controller->viewContext();
    const FetchRequest request = StoredConversation::historyRequest(false, 200);
    for (auto _ : state) {
        // Nobody holds the rows between fetches: each one builds its objects anew.
        auto rows = context.fetch<StoredConversation>(request);
        benchmark::DoNotOptimize(rows.data());
        // The row count guards the figure: a fetch that finds too little would look fast.
        if (rows.size() != 200)
            state.SkipWithError("expected 200 rows");
    }
}
BENCHMARK(BM_SidebarHistory)->Unit(benchmark::kMillisecond);

void BM_FirstMessagePage(benchmark::State &state)
{
    ManagedObjectContext &context = store().controller->viewContext();
    FetchRequest request = StoredMessage::fetchRequest();
    // 10,001 rows match, the 10,000 from the fill and the reply, of which 15 are wanted.
    request.predicate = Predicate::equal("chatId", store().longConversation);
    request.sortDescriptors = {{"createdAt", false}};
    request.fetchLimit = 15;
    for (auto _ : state) {
        auto rows = context.fetch<StoredMessage>(request);
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != 15)
            state.SkipWithError("expected 15 rows");
    }
}
BENCHMARK(BM_FirstMessagePage)->Unit(benchmark::kMillisecond);

void BM_StreamedReplySave(benchmark::State &state)
{
    ManagedObjectContext &context = store().controller->viewContext();
    // The sidebar's lists are open while a reply streams.
    FetchedResultsModel all(context, StoredConversation::historyRequest());
    // These models share the context that saves and live through the whole loop, so any work a
    // save causes in them is part of the measured time. Building them before the loop keeps their
    // first fetch out of it.
    FetchedResultsModel archived(context, StoredConversation::historyRequest(true, 200));
    FetchedResultsModel current(context, StoredConversation::historyRequest(false, 200));
    FetchedResultsModel templates(context, StoredConversation::promptTemplatesRequest());
    StoredMessage &reply = *store().reply;
    QString text = QStringLiteral("The answer grows token by token. ").repeated(60);
    int tick = 0;
    for (auto _ : state) {
        // Eight characters are replaced by an eight-digit number, "10000001" on the first pass, so
        // the text differs from the previous pass while its length stays at 1,980. The change
        // falls within the first 200 characters, so the reasoning content changes too.
        text.replace(0, 8, QString::number(10'000'000 + ++tick));
        reply.setContent(text);
        reply.setReasoningContent(text.left(200));
        context.save();
    }
    state.counters["reply_chars"] = double(text.size());
}
BENCHMARK(BM_StreamedReplySave)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Fills the store before any benchmark runs; otherwise the first one to call store() would pay
    // for it. It comes after QCoreApplication so that the application object exists by then.
    store();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
