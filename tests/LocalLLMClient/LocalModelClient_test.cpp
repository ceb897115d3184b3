// The local model client against real llama.cpp and the small scripted
// models written at build time (see CMakeLists.txt): "chat" answers "Hello
// there!", after "Let me think" as reasoning when the prompt opens a think
// block, in a context of 2,048 tokens; "endless" repeats "Hello there!"
// until stopped or its 256-token context is full.

#include "LLMClients/StreamAdapters.h"
#include "LocalLLMClient/LocalEngine.h"
#include "LocalLLMClient/LocalModel.h"
#include "LocalLLMClient/LocalModelCache.h"
#include "LocalLLMClient/LocalModelClient.h"
#include "LocalLLMClient/LocalModelClientError.h"
#include "support/Await.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <filesystem>
#include <iterator>

using namespace velmora;
using velmora::test::await;
using E = StreamingEventType;

namespace {

// A bound for work that runs a model, not an expected time: loading the test
// models' vocabulary and answering takes about a second, but a small machine
// running other test programs beside this one can take many times that.
constexpr std::chrono::milliseconds kModelWork = std::chrono::minutes(2);

QString testModel(const char *name)
{
    return QStringLiteral(VELMORA_TEST_MODELS "/%1.gguf").arg(QLatin1String(name));
}

// A models folder with the test models linked in under the given folder names.
class ModelsFolder {
public:
    void add(const QString &folder, const char *model)
    {
        QDir(m_dir.path()).mkpath(folder);
        QFile::link(testModel(model), QDir(m_dir.path()).filePath(folder + QStringLiteral("/model.gguf")));
    }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    velmora::test::TempDir m_dir;
};

struct Reply {
    std::vector<E> events;
    std::exception_ptr error;

    QString joined(E::Case kind) const
    {
        QString text;
        for (const E &e : events) {
            if (e.kind() != kind)
                continue;
            if (auto d = e.as<E::TextDelta>())
                text += d->delta;
            if (auto d = e.as<E::ThinkingDelta>())
                text += d->delta;
        }
        return text;
    }
    // The event kinds with runs of deltas shown once.
    std::vector<E::Case> shape() const
    {
        std::vector<E::Case> kinds;
        for (const E &e : events) {
            if (kinds.empty() || kinds.back() != e.kind() || (e.kind() != E::Case::textDelta && e.kind() != E::Case::thinkingDelta))
                kinds.push_back(e.kind());
        }
        return kinds;
    }
};

template<typename T>
QCoro::Task<std::optional<T>> nextOf(EventChannel<T> &channel)
{
    co_return co_await channel.next();
}

template<typename T>
std::optional<T> nextNow(EventChannel<T> &channel)
{
    return await(nextOf(channel), kModelWork);
}

QCoro::Task<Reply> readAll(LocalModelClient &client, ChatCompletionsRequest request)
{
    Reply reply;
    try {
        auto events = co_await client.streamingEvents(std::move(request));
        while (auto e = co_await events.next())
            reply.events.push_back(*e);
    } catch (...) {
        reply.error = std::current_exception();
    }
    co_return reply;
}

ChatCompletionsRequest ask(const QString &model, std::optional<ChatCompletionsRequest::ThinkingEffort> effort = {})
{
    ChatCompletionsRequest request(model, {ChatMessage::user(QStringLiteral("Hi"))}, true, 0.7);
    request.thinkingEffort = effort;
    return request;
}

QString errorText(const std::exception_ptr &error)
{
    return error ? errorMessage(error) : QString();
}

class LocalModelClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One thread is plenty for these models, and keeps parallel tests on
        // a small machine from waiting on each other's threads.
        LocalModel::setDefaultThreads(1);
        models.add(QStringLiteral("Tiny-Chat"), "chat");
        models.add(QStringLiteral("Endless"), "endless");
    }
    void TearDown() override { LocalModelClient::waitForReplies(); }

    ModelsFolder models;
};

TEST_F(LocalModelClientTest, ListsTheSubFoldersOfTheModelsFolder)
{
    QDir(models.path()).mkpath(QStringLiteral(".hidden-model"));
    QFile stray(models.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();

    QStringList found = LocalModelClient::scanLocalModels(models.path());
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral(".hidden-model"), QStringLiteral("Endless"), QStringLiteral("Tiny-Chat")}));
    EXPECT_TRUE(LocalModelClient::scanLocalModels(models.filePath(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(LocalModelClient::scanLocalModels(models.filePath(QStringLiteral("notes.txt"))).isEmpty());

    LocalModelClient client(models.path());
    EXPECT_EQ(client.name(), QStringLiteral("MLX Local"));
    EXPECT_EQ(client.id(), QStringLiteral("local"));
    EXPECT_TRUE(client.supportsModel(QStringLiteral("tiny-chat")));
    EXPECT_FALSE(client.supportsModel(QStringLiteral("Tiny")));
    EXPECT_EQ(await(client.test(QStringLiteral("TINY-CHAT"))), (LLMClient::TestResult{true, QStringLiteral("Model supported")}));
    LocalModelClient nowhere(models.filePath(QStringLiteral("missing")));
    EXPECT_TRUE(await(nowhere.fetchModels()).isEmpty());
    EXPECT_EQ(await(nowhere.test(QStringLiteral("Tiny-Chat"))),
              (LLMClient::TestResult{false, QStringLiteral("Unsupported model: Tiny-Chat")}));
}

TEST_F(LocalModelClientTest, ThinkingEffortSwitchesTheTemplatesReasoning)
{
    using T = ChatCompletionsRequest::ThinkingEffort;
    const std::vector<std::pair<std::optional<T>, bool>> table = {
        {std::nullopt, false}, {T::fast, false}, {T::none, false},   {T::thinking, true}, {T::minimal, true},
        {T::low, true},        {T::medium, true}, {T::high, true},   {T::xhigh, true},
    };
    for (const auto &[effort, expected] : table)
        EXPECT_EQ(LocalModelClient::enableThinking(effort), expected);

    auto model = LocalModel::load(*LocalModel::findFiles(models.filePath(QStringLiteral("Tiny-Chat"))));
    LocalModel::Request request;
    request.messages = {{QStringLiteral("system"), QStringLiteral("Be brief."), {}},
                        {QStringLiteral("user"), QStringLiteral("Hi"), {}}};
    request.enableThinking = true;
    EXPECT_EQ(model->renderPrompt(request),
              QStringLiteral("<|im_start|>system\nBe brief.<|im_end|>\n<|im_start|>user\nHi<|im_end|>\n"
                             "<|im_start|>assistant\n<think>"));
    request.enableThinking = false;
    EXPECT_TRUE(model->renderPrompt(request).endsWith(QStringLiteral("assistant\n<think>\n\n</think>\n\n")));
}

TEST_F(LocalModelClientTest, ReplyWithReasoningIsSplitIntoThinkingAndText)
{
    LocalModelClient client(models.path());
    const Reply reply = await(readAll(client, ask(QStringLiteral("Tiny-Chat"), ChatCompletionsRequest::ThinkingEffort::high)), kModelWork);
    ASSERT_FALSE(reply.error) << errorText(reply.error).toStdString();
    using C = E::Case;
    EXPECT_EQ(reply.shape(), (std::vector<C>{C::thinkingStart, C::thinkingDelta, C::textStart, C::textDelta,
                                             C::thinkingEnd, C::textEnd, C::done}));
    EXPECT_EQ(reply.joined(C::thinkingDelta), QStringLiteral("Let me think"));
    EXPECT_EQ(reply.joined(C::textDelta), QStringLiteral("Hello there!"));
    EXPECT_EQ(reply.events.front(), E::thinkingStart(-1));
    EXPECT_EQ(reply.events.back(), E::done(QStringLiteral("stop")));
}

TEST_F(LocalModelClientTest, ReplyWithoutReasoningIsTextOnly)
{
    LocalModelClient client(models.path());
    const Reply reply = await(readAll(client, ask(QStringLiteral("Tiny-Chat"))), kModelWork);
    ASSERT_FALSE(reply.error) << errorText(reply.error).toStdString();
    using C = E::Case;
    EXPECT_EQ(reply.shape(), (std::vector<C>{C::textStart, C::textDelta, C::textEnd, C::done}));
    EXPECT_EQ(reply.joined(C::textDelta), QStringLiteral("Hello there!"));

    // Through the shared reducer, as every client's stream.
    auto events = await(client.stream(ask(QStringLiteral("Tiny-Chat"), ChatCompletionsRequest::ThinkingEffort::thinking)), kModelWork);
    StreamChunk last;
    while (auto e = nextNow(events))
        last = e->result;
    EXPECT_EQ(last.completed, QStringLiteral("Hello there!"));
    EXPECT_EQ(last.reasoning, QStringLiteral("Let me think"));
}

TEST_F(LocalModelClientTest, EndsAtMaxTokensAndAtAFullContext)
{
    LocalModelClient client(models.path());
    ChatCompletionsRequest limited = ask(QStringLiteral("Tiny-Chat"));
    limited.maxTokens = 2;
    Reply reply = await(readAll(client, limited), kModelWork);
    EXPECT_EQ(reply.joined(E::Case::textDelta), QStringLiteral("Hello there"));
    EXPECT_EQ(reply.events.back(), E::done(QStringLiteral("stop")));

    limited.maxTokens = 0;
    reply = await(readAll(client, limited), kModelWork);
    EXPECT_EQ(reply.events, (std::vector<E>{E::done(QStringLiteral("stop"))}));

    // The endless model fills its 256-token context: the reply says why it ends.
    // (A generous limit: a busy machine running many tests at once is slow.)
    reply = await(readAll(client, ask(QStringLiteral("Endless"))), std::chrono::minutes(3));
    ASSERT_FALSE(reply.error) << errorText(reply.error).toStdString();
    EXPECT_EQ(reply.events.back(), E::done(QStringLiteral("length")));
    EXPECT_TRUE(reply.joined(E::Case::textDelta).startsWith(QStringLiteral("Hello there!Hello there!")));

    // A conversation longer than the context is refused with a clear message.
    ChatCompletionsRequest tooLong(QStringLiteral("Endless"),
                                   {ChatMessage::user(QStringLiteral("word ").repeated(400))}, true, 0.7);
    reply = await(readAll(client, tooLong), kModelWork);
    ASSERT_TRUE(reply.error);
    EXPECT_TRUE(errorText(reply.error).startsWith(QStringLiteral("The conversation is too long for this model")))
        << errorText(reply.error).toStdString();
}

// A sink that asks to stop from inside the k-th piece of text.
class StoppingSink : public LocalModel::Sink {
public:
    StoppingSink(std::stop_source &stop, int after) : m_stop(stop), m_after(after) {}
    void prepared(bool) override { ++preparedCalls; }
    void text(const QString &piece) override
    {
        pieces.append(piece);
        if (pieces.size() == m_after)
            m_stop.request_stop();
    }
    int preparedCalls = 0;
    QStringList pieces;

private:
    std::stop_source &m_stop;
    int m_after;
};

TEST_F(LocalModelClientTest, StopEndsGenerationBeforeTheNextToken)
{
    auto model = LocalModel::load(*LocalModel::findFiles(models.filePath(QStringLiteral("Endless"))));
    LocalModel::Request request;
    request.messages = {{QStringLiteral("user"), QStringLiteral("Hi"), {}}};
    for (int after : {1, 5}) {
        std::stop_source stop;
        StoppingSink sink(stop, after);
        LocalModel::Stats stats;
        EXPECT_EQ(model->generate(request, stop.get_token(), sink, &stats), LocalModel::Finish::stopped);
        EXPECT_EQ(sink.pieces.size(), after);
        EXPECT_EQ(stats.generatedTokens, after);
    }
    // A stop before the prompt is read ends at once.
    std::stop_source stopped;
    stopped.request_stop();
    StoppingSink sink(stopped, 1);
    EXPECT_EQ(model->generate(request, stopped.get_token(), sink), LocalModel::Finish::stopped);
    EXPECT_EQ(sink.preparedCalls, 0);
    EXPECT_TRUE(sink.pieces.isEmpty());
}

// Long prompts are read in steps of 512 tokens and only the prompt's last
// token is scored: the reply follows from it (here the open think block),
// whether the prompt ends inside a step or on its boundary.
TEST_F(LocalModelClientTest, APromptOfSeveralStepsIsAnsweredFromItsLastToken)
{
    auto model = LocalModel::load(*LocalModel::findFiles(models.filePath(QStringLiteral("Tiny-Chat"))));
    auto answer = [&](int words, int &promptTokens) {
        LocalModel::Request request;
        request.messages = {{QStringLiteral("user"), QStringLiteral("word ").repeated(words), {}}};
        request.enableThinking = true;
        request.temperature = 0.7f;
        std::stop_source stop;
        StoppingSink sink(stop, 100);
        LocalModel::Stats stats;
        EXPECT_EQ(model->generate(request, stop.get_token(), sink, &stats), LocalModel::Finish::endOfTurn);
        promptTokens = stats.promptTokens;
        return sink.pieces.join(QString());
    };
    int tokens = 0;
    EXPECT_EQ(answer(1200, tokens), QStringLiteral("Let me think</think>Hello there!"));
    EXPECT_GT(tokens, 1024);
    // One word is one token: a prompt of exactly two steps.
    const int overhead = tokens - 1200;
    EXPECT_EQ(answer(1024 - overhead, tokens), QStringLiteral("Let me think</think>Hello there!"));
    EXPECT_EQ(tokens, 1024);
}

TEST_F(LocalModelClientTest, DroppingTheReplyStopsItAndTheModelIsReusedByTheNextClient)
{
    const int loadsBefore = LocalModelCache::shared().loadCount();
    {
        LocalModelClient client(models.path());
        auto events = await(client.streamingEvents(ask(QStringLiteral("Endless"))), kModelWork);
        int deltas = 0;
        while (deltas < 3) {
            auto e = nextNow(events);
            ASSERT_TRUE(e);
            deltas += e->kind() == E::Case::textDelta;
        }
        events.cancel();
        // The generating thread ends by itself: nothing waits for the full context.
        LocalModelClient::waitForReplies();
        EXPECT_TRUE(client.modelContainers().contains(QStringLiteral("Endless")));
    }
    // The provider layer makes a new client per request: the model stays
    // loaded for every later one, not only the next.
    for (int send = 0; send < 3; ++send) {
        LocalModelClient next(models.path());
        ChatCompletionsRequest request = ask(QStringLiteral("endless"));
        request.maxTokens = 3;
        const Reply reply = await(readAll(next, request), kModelWork);
        ASSERT_FALSE(reply.error) << errorText(reply.error).toStdString();
        EXPECT_EQ(reply.joined(E::Case::textDelta), QStringLiteral("Hello there!"));
        EXPECT_EQ(LocalModelCache::shared().loadCount(), loadsBefore + 1) << "send " << send;
        EXPECT_TRUE(next.modelContainers().contains(QStringLiteral("endless")));
    }
}

// The kept models fit the memory budget: the least recently used one goes
// first, a model in use never; a deleted model goes at once, also from the
// clients that used it.
TEST_F(LocalModelClientTest, KeptModelsFitTheBudgetAndADeletedOneIsLetGo)
{
    models.add(QStringLiteral("Third"), "chat");
    LocalModelCache cache;
    auto load = [&](const char *name) {
        return await(cache.model(models.filePath(QString::fromLatin1(name))), kModelWork);
    };
    std::weak_ptr<LocalModel> chat = load("Tiny-Chat");
    std::weak_ptr<LocalModel> endless = load("Endless");
    ASSERT_FALSE(chat.expired());
    ASSERT_FALSE(endless.expired());
    const std::uint64_t chatBytes = chat.lock()->memoryBytes();
    const std::uint64_t endlessBytes = endless.lock()->memoryBytes();
    EXPECT_GT(chatBytes, endlessBytes) << "the larger context takes more";
    EXPECT_EQ(cache.keptBytes(), chatBytes + endlessBytes);

    load("Tiny-Chat"); // used again: Endless is now the least recently used
    cache.setMemoryBudget(chatBytes + endlessBytes - 1);
    EXPECT_TRUE(endless.expired()) << "the least recently used model was let go";
    EXPECT_FALSE(chat.expired());
    EXPECT_EQ(cache.keptBytes(), chatBytes);

    // Room for one model: loading another lets the kept one go.
    cache.setMemoryBudget(chatBytes);
    std::shared_ptr<LocalModel> third = load("Third");
    EXPECT_TRUE(chat.expired());
    EXPECT_EQ(cache.keptBytes(), chatBytes);
    EXPECT_EQ(cache.loadCount(), 3);

    // Nothing fits any more, but a model a request holds stays.
    cache.setMemoryBudget(0);
    EXPECT_EQ(cache.cached(models.filePath(QStringLiteral("Third"))), third);

    // Deleted: let go, and freed when its request ends.
    cache.release(models.filePath(QStringLiteral("Third")));
    EXPECT_EQ(cache.cached(models.filePath(QStringLiteral("Third"))), nullptr);
    std::weak_ptr<LocalModel> deleted = third;
    third.reset();
    EXPECT_TRUE(deleted.expired());

    // A client remembers what it used without keeping it loaded.
    LocalModelClient client(models.path());
    std::weak_ptr<LocalModel> used = await(client.loadModel(QStringLiteral("Endless")), kModelWork);
    EXPECT_TRUE(client.modelContainers().contains(QStringLiteral("Endless")));
    LocalModelCache::shared().release(models.filePath(QStringLiteral("Endless")));
    EXPECT_TRUE(used.expired());
    EXPECT_FALSE(client.modelContainers().contains(QStringLiteral("Endless")));
}

// A reply sent the moment the previous one ends runs on the previous one's
// thread (and would on its compute threads), not on a new thread beside it.
TEST_F(LocalModelClientTest, BackToBackRepliesReuseTheReplyThread)
{
    auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
    };
    auto reply = [&] {
        LocalModelClient client(models.path());
        const Reply r = await(readAll(client, ask(QStringLiteral("Tiny-Chat"))), kModelWork);
        EXPECT_EQ(r.joined(E::Case::textDelta), QStringLiteral("Hello there!"));
    };
    reply();
    const auto before = threads();
    for (int send = 0; send < 10; ++send)
        reply();
    EXPECT_EQ(threads(), before);
}

TEST_F(LocalModelClientTest, RefusesUnknownModelsMissingFilesAndSmallMachines)
{
    LocalModelClient client(models.path());
    try {
        auto events = await(client.streamingEvents(ask(QStringLiteral("Nope"))), kModelWork);
        FAIL() << "a stream was started";
    } catch (const LocalModelClientError &e) {
        EXPECT_EQ(e.domain(), QStringLiteral("LocalModelClient"));
        EXPECT_EQ(e.code(), -1);
        EXPECT_EQ(e.message(), QStringLiteral("Unsupported model: Nope"));
    }

    QDir(models.path()).mkpath(QStringLiteral("Empty"));
    Reply reply = await(readAll(client, ask(QStringLiteral("Empty"))), kModelWork);
    EXPECT_TRUE(errorText(reply.error).startsWith(QStringLiteral("No model file (.gguf) in the folder")))
        << errorText(reply.error).toStdString();

    LocalModelClient small(models.path());
    small.setPhysicalMemoryProbe([] { return LocalModelClient::kMinimumMemory - 1; });
    reply = await(readAll(small, ask(QStringLiteral("Tiny-Chat"))), kModelWork);
    ASSERT_TRUE(reply.error);
    try {
        std::rethrow_exception(reply.error);
    } catch (const LocalModelClientError &e) {
        EXPECT_EQ(e.code(), -2);
        EXPECT_EQ(e.message(), QStringLiteral("Not enough available memory: loading a model needs at least 4 GB"));
    }
    small.setPhysicalMemoryProbe([] { return LocalModelClient::kMinimumMemory; });
    reply = await(readAll(small, ask(QStringLiteral("Tiny-Chat"))), kModelWork);
    EXPECT_FALSE(reply.error) << errorText(reply.error).toStdString();
}

TEST_F(LocalModelClientTest, HistoryKeepsUserAssistantAndSystemTextOnly)
{
    QImage pixel(4, 4, QImage::Format_RGB32);
    pixel.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixel.save(&buffer, "PNG");

    ToolCall call;
    call.id = QStringLiteral("call-1");
    const QList<ChatMessage> history = {
        ChatMessage::system(QStringLiteral("Be brief.")),
        ChatMessage(ChatMessage::Role::user, QStringLiteral("Look"), QList<QByteArray>{png, QByteArray("not an image")}),
        ChatMessage(ChatMessage::Role::assistant, QStringLiteral("Calling"), std::nullopt, QList<ToolCall>{call}),
        ChatMessage(ChatMessage::Role::tool, QStringLiteral("42"), std::nullopt, std::nullopt, QStringLiteral("call-1")),
        ChatMessage(QStringLiteral("USER"), QStringLiteral("Thanks")),
    };
    const QList<LocalModel::Message> converted = LocalModelClient::modelMessages(history);
    ASSERT_EQ(converted.size(), 4);
    EXPECT_EQ(converted[0].role, QStringLiteral("system"));
    EXPECT_EQ(converted[1].role, QStringLiteral("user"));
    EXPECT_EQ(converted[1].text, QStringLiteral("Look"));
    EXPECT_EQ(converted[1].images.size(), 1);
    EXPECT_EQ(converted[2].text, QStringLiteral("Calling"));
    EXPECT_EQ(converted[3].role, QStringLiteral("user"));

    // A model without an image projector answers and leaves the images out.
    LocalModelClient client(models.path());
    ChatCompletionsRequest request(QStringLiteral("Tiny-Chat"), history, true, 0.0);
    const Reply reply = await(readAll(client, request), kModelWork);
    ASSERT_FALSE(reply.error) << errorText(reply.error).toStdString();
    EXPECT_EQ(reply.joined(E::Case::textDelta), QStringLiteral("Hello there!"));
}

TEST_F(LocalModelClientTest, FindsTheModelFileAndProjectorOfAFolder)
{
    velmora::test::TempDir dir;
    auto touch = [&](const char *name) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    EXPECT_FALSE(LocalModel::findFiles(dir.path()));
    touch("mmproj-model-f16.gguf");
    EXPECT_FALSE(LocalModel::findFiles(dir.path()));
    touch("Big-Q4_K_M-00002-of-00002.gguf");
    touch("Big-Q4_K_M-00001-of-00002.gguf");
    touch("config.json");
    const auto files = LocalModel::findFiles(dir.path());
    ASSERT_TRUE(files);
    EXPECT_EQ(files->model, dir.filePath(QStringLiteral("Big-Q4_K_M-00001-of-00002.gguf")));
    EXPECT_EQ(files->projector, dir.filePath(QStringLiteral("mmproj-model-f16.gguf")));
}

// llama.cpp runs in a module loaded with the first model; a missing module is
// named, and one of another build is refused.
TEST_F(LocalModelClientTest, TheEngineModuleIsFoundAndAMissingOneIsNamed)
{
    QString failure;
    EXPECT_EQ(local_engine::loadEngine("velmora-absent.so", failure), nullptr);
    EXPECT_EQ(failure, QStringLiteral("The module velmora-absent.so is not installed."));

    failure.clear();
    const local_engine::Engine *engine = local_engine::loadEngine(local_engine::kModuleFile, failure);
    ASSERT_NE(engine, nullptr) << failure.toStdString();
    EXPECT_TRUE(failure.isEmpty());
    EXPECT_EQ(engine->version, local_engine::kVersion);
    EXPECT_GT(engine->defaultThreads(), 0);

    // Its failures reach the caller as the error's text.
    try {
        LocalModel::load({QDir(models.path()).filePath(QStringLiteral("missing.gguf")), std::nullopt});
        FAIL() << "a missing file loaded";
    } catch (const LocalModelError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The model file cannot be loaded: missing.gguf"));
    }
}

} // namespace
