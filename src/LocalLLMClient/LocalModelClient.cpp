#include "LocalLLMClient/LocalModelClient.h"

#include "LLMClients/ThinkTagProcessor.h"
#include "LocalLLMClient/LocalModelCache.h"
#include "LocalLLMClient/LocalModelClientError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <stop_token>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace velmora {

namespace {

const Logger &log()
{
    static const Logger logger(QStringLiteral("LocalModelClient"));
    return logger;
}

// The domain of the errors thrown below; their codes tell a missing model (-1) from too little
// memory (-2).
const QString kDomain = QStringLiteral("LocalModelClient");

// The threads that generate replies. A thread that ends a reply waits for the
// next one rather than ending: llama.cpp's compute threads belong to the
// thread that starts a computation, so a new thread per reply paid for a new
// set of them and read its prompt about a fifth slower. Idle threads sleep;
// there are as many as replies have run at once. At exit they are told to
// stop and waited for, so none runs while the process tears down.
//
// A reply's body does the work and returns the reply's last step (its final
// events), which runs once the thread counts as idle again: a reply sent the
// moment the previous one is seen to end takes that thread and its compute
// threads, instead of starting a second set beside them.
class ReplyWorkers {
public:
    using LastStep = std::function<void()>;
    using Body = std::function<LastStep(std::stop_token)>;

    static ReplyWorkers &shared()
    {
        static ReplyWorkers workers;
        return workers;
    }
    ~ReplyWorkers()
    {
        // The stop request runs the registered stop callbacks on this very thread, so it is made
        // before the mutex is taken. Running replies then end early instead of being waited for in
        // full.
        m_stop.request_stop();
        std::unique_lock lock(m_mutex);
        m_exiting = true;
        m_wake.notify_all();
        // The threads are detached and cannot be joined, so the counters are what tells that they
        // have left. They use this object's members until then.
        m_changed.wait(lock, [this] { return m_running == 0 && m_threads == 0; });
    }

    void start(Body body)
    {
        std::lock_guard lock(m_mutex);
        ++m_running;
        // The new body already counts in the comparison below. With one idle thread, a first reply
        // gives 1 > 1, false, and wakes it; a second one, queued before that thread took the
        // first, gives 2 > 1 and starts another thread.
        m_queue.push_back(std::move(body));
        // Every waiting reply gets a thread of its own at once.
        if (m_queue.size() > m_idle) {
            ++m_threads;
            std::thread([this] { serve(); }).detach();
        } else {
            m_wake.notify_one();
        }
    }

    // Asks nothing to stop: it waits for replies to end by themselves, including any started
    // during the wait.
    void waitAll()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_running == 0; });
    }

private:
    // The life of one worker thread. The mutex is let go only while sleeping and while a body or
    // last step runs, so other replies can start and end meanwhile.
    void serve()
    {
        std::unique_lock lock(m_mutex);
        ++m_idle;
        while (true) {
            m_wake.wait(lock, [this] { return m_exiting || !m_queue.empty(); });
            // Only an exit ends the wait with an empty queue. Replies still queued at exit are run
            // too, with their stop already requested, so that m_running can reach 0.
            if (m_queue.empty())
                break;
            --m_idle;
            Body body = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            LastStep last = body(m_stop.get_token());
            body = nullptr; // what the reply holds goes before it counts as done
            lock.lock();
            // The thread counts as idle before its last step: a reply queued during that step
            // finds m_idle at 1 and starts no thread. Its wake-up may reach nobody, but the loop
            // looks at the queue before it sleeps.
            ++m_idle;
            lock.unlock();
            if (last)
                last();
            last = nullptr;
            lock.lock();
            // Lowered only after the last step, so when waitAll() returns the final events have
            // been sent.
            --m_running;
            m_changed.notify_all();
        }
        --m_idle;
        --m_threads;
        // Notified with the mutex still held: the destructor cannot leave its wait and destroy the
        // condition variable before this call is over.
        m_changed.notify_all();
    }

    // Guards the queue, the three counters and m_exiting.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_changed;
    std::deque<Body> m_queue;
    // Threads not running a body: asleep, or busy with a last step.
    std::size_t m_idle = 0;
    // Replies queued or running, until their last step is over.
    int m_running = 0;
    // Raised by start() before the thread exists and lowered by the thread as it leaves, so a
    // thread that has not begun yet is waited for too.
    int m_threads = 0;
    bool m_exiting = false;
    std::stop_source m_stop;
};

// Turns the generated text into the events of one reply: reasoning and answer
// split at the think tags, each block opened by its first piece and closed at
// the end, then done.
class ReplyEvents : public LocalModel::Sink {
public:
    explicit ReplyEvents(ChannelProducer<StreamingEventType> producer) : m_producer(std::move(producer)) {}

    // Replaces the splitter with whatever it holds, so this has to come before the first piece of
    // text.
    void prepared(bool startsInReasoning) override { m_splitter = ThinkTagProcessor(startsInReasoning); }
    void text(const QString &piece) override { send(m_splitter.process(piece)); }

    void close(const QString &reason)
    {
        // Flushed first, since the text the splitter held back may open a block that then has to
        // be closed below.
        send(m_splitter.flush());
        if (m_thinkingStarted)
            m_producer.yield(StreamingEventType::thinkingEnd(-1));
        if (m_textStarted)
            m_producer.yield(StreamingEventType::textEnd(0));
        m_producer.yield(StreamingEventType::done(reason));
    }

private:
    // std::exchange sets the flag and returns its old value, so a block is opened once. Content
    // "Hi" and then " you" gives textStart(0), textDelta("Hi"), textDelta(" you"). Empty parts
    // send nothing and open no block.
    void send(const ThinkTagProcessor::Result &split)
    {
        if (!split.content.isEmpty()) {
            if (!std::exchange(m_textStarted, true))
                m_producer.yield(StreamingEventType::textStart(0));
            m_producer.yield(StreamingEventType::textDelta(split.content, 0));
        }
        if (!split.reasoning.isEmpty()) {
            if (!std::exchange(m_thinkingStarted, true))
                m_producer.yield(StreamingEventType::thinkingStart(-1));
            m_producer.yield(StreamingEventType::thinkingDelta(split.reasoning, -1));
        }
    }

    ChannelProducer<StreamingEventType> m_producer;
    ThinkTagProcessor m_splitter;
    bool m_textStarted = false;
    bool m_thinkingStarted = false;
};

} // namespace

QList<LocalModel::Message> LocalModelClient::modelMessages(const QList<ChatMessage> &messages)
{
    QList<LocalModel::Message> converted;
    for (const ChatMessage &message : messages) {
        // The lower-case role is also what the model gets: "User" is passed on as "user".
        const QString role = message.role.toLower();
        if (role != u"user" && role != u"assistant" && role != u"system")
            continue;
        LocalModel::Message out{role, message.text(), {}};
        if (role == u"user") {
            for (const QByteArray &bytes : message.images().value_or(QList<QByteArray>())) {
                QImage image = QImage::fromData(bytes);
                if (!image.isNull())
                    out.images.append(std::move(image));
            }
        }
        converted.append(std::move(out));
    }
    return converted;
}

namespace {

// The parameters are taken by value because this coroutine goes on after streamingEvents() has
// returned.
QCoro::Task<> runReply(QCoro::Task<std::shared_ptr<LocalModel>> loading, ChatCompletionsRequest request,
                       ChannelProducer<StreamingEventType> producer)
{
    std::shared_ptr<LocalModel> model;
    try {
        model = co_await std::move(loading);
    } catch (...) {
        // The caller may already hold the channel by now, so a failed load is reported there.
        producer.fail(std::current_exception());
        co_return;
    }
    // The reply was dropped during the load: no worker is taken for it.
    if (producer.isCancelled())
        co_return;
    LocalModel::Request input;
    input.enableThinking = LocalModelClient::enableThinking(request.thinkingEffort);
    input.maxTokens = request.maxTokens;
    input.temperature = float(request.temperature);
    ReplyWorkers::shared().start([model = std::move(model), input = std::move(input),
                                  messages = std::move(request.messages),
                                  producer = std::move(producer)](std::stop_token exiting) mutable -> ReplyWorkers::LastStep {
        // Joins two reasons to stop, a dropped channel and the process exit, into the one token
        // that generate() takes. The callbacks refer to this object, so they are declared after it
        // and destroyed before it.
        std::stop_source stop;
        std::stop_callback consumerGone(producer.stopToken(), [&stop] { stop.request_stop(); });
        std::stop_callback processExit(exiting, [&stop] { stop.request_stop(); });
        ReplyEvents events(producer);
        try {
            // Converted here rather than before start(), so that images are decoded on the worker
            // thread and a failure reaches the channel through the catch below.
            input.messages = LocalModelClient::modelMessages(messages);
            const LocalModel::Finish finish = model->generate(input, stop.get_token(), events);
            // A reply cut off by a full context says so; every other end is a stop.
            const QString reason = finish == LocalModel::Finish::contextFull ? QStringLiteral("length")
                                                                               : QStringLiteral("stop");
            // The last step holds no model. The worker destroys the body, and the model reference
            // in it, before these events go out, so this reply no longer keeps the model in use
            // when its end is seen.
            return [events = std::move(events), producer = std::move(producer), reason]() mutable {
                events.close(reason);
                producer.finish();
            };
        } catch (...) {
            return [producer = std::move(producer), error = std::current_exception()] { producer.fail(error); };
        }
    });
}

} // namespace

LocalModelClient::LocalModelClient(QString modelsPath)
    : m_modelsPath(std::move(modelsPath))
    , m_state(std::make_shared<State>())
    , m_memory(&LocalModelClient::physicalMemory)
{
}

// The result owns its models: while a caller keeps it, they stay loaded. Entries whose model is
// gone are skipped but remain in the table.
QHash<QString, std::shared_ptr<LocalModel>> LocalModelClient::modelContainers() const
{
    std::lock_guard lock(m_state->mutex);
    QHash<QString, std::shared_ptr<LocalModel>> live;
    for (auto it = m_state->containers.cbegin(); it != m_state->containers.cend(); ++it)
        if (auto model = it->lock())
            live.insert(it.key(), std::move(model));
    return live;
}

QStringList LocalModelClient::scanLocalModels(const QString &folder)
{
    namespace fs = std::filesystem;
    QStringList names;
    // Asked through Qt's file system code, which a launch runs anyway: most
    // users have no models folder, and the C++ library's file system and
    // string code (128 KB of its pages) then stays unread.
    if (!QFileInfo(folder).isDir())
        return names;
    std::error_code error;
    const fs::path path(QFile::encodeName(folder).toStdString());
    fs::directory_iterator it(path, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            names.append(QFile::decodeName(QByteArray::fromStdString(it->path().filename().string())));
            VLOG_DEBUG(log(), QCoreApplication::translate("LocalModelClient", "Found model: %1").arg(names.last()));
        }
    }
    if (error) {
        if (error != std::errc::no_such_file_or_directory) {
            VLOG_WARNING(log(), QCoreApplication::translate("LocalModelClient", "Scanning the local models failed: %1")
                                    .arg(QString::fromStdString(error.message())));
        }
        return {};
    }
    return names;
}

QCoro::Task<QStringList> LocalModelClient::fetchModels()
{
    co_return scanLocalModels(m_modelsPath);
}

// Reads the folder anew on each call. With folders "Abc" and "abc", the id "abc" gives "abc",
// while "ABC" gives whichever the file system lists first.
std::optional<QString> LocalModelClient::folderName(const QString &id) const
{
    const QStringList names = scanLocalModels(m_modelsPath);
    if (names.contains(id))
        return id;
    const QString wanted = id.toLower();
    for (const QString &name : names) {
        if (name.toLower() == wanted)
            return name;
    }
    return std::nullopt;
}

bool LocalModelClient::supportsModel(const QString &model) const
{
    return folderName(model).has_value();
}

QCoro::Task<LLMClient::TestResult> LocalModelClient::test(QString model, std::stop_token)
{
    if (supportsModel(model))
        co_return TestResult{true, QCoreApplication::translate("LocalModelClient", "Model supported")};
    co_return TestResult{false, QCoreApplication::translate("LocalModelClient", "Unsupported model: %1").arg(model)};
}

bool LocalModelClient::enableThinking(std::optional<ChatCompletionsRequest::ThinkingEffort> effort)
{
    using E = ChatCompletionsRequest::ThinkingEffort;
    if (!effort)
        return false;
    switch (*effort) {
    case E::fast:
    case E::none:
        return false;
    case E::thinking:
    case E::minimal:
    case E::low:
    case E::medium:
    case E::high:
    case E::xhigh:
        return true;
    }
    // Reached only by a value outside the listed ones, which counts as no thinking.
    return false;
}

std::uint64_t LocalModelClient::physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf() returns -1 on failure; the 0 given then is below kMinimumMemory, so loading is
    // refused. For example, 2097152 pages of 4096 bytes make 8589934592 bytes, 8 GiB.
    return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
}

void LocalModelClient::waitForReplies()
{
    ReplyWorkers::shared().waitAll();
}

QCoro::Task<std::shared_ptr<LocalModel>> LocalModelClient::loadModel(QString id)
{
    // Nothing of this client is touched after the load: the client may be gone by then.
    const std::shared_ptr<State> state = m_state;
    {
        std::lock_guard lock(state->mutex);
        if (auto it = state->containers.constFind(id); it != state->containers.constEnd()) {
            // An expired entry means the model was let go; the code then goes on to load it, and
            // the insert below replaces the entry.
            if (std::shared_ptr<LocalModel> model = it->lock()) {
                VLOG_INFO(log(), QCoreApplication::translate("LocalModelClient", "Using the loaded model: %1").arg(id));
                co_return model;
            }
        }
    }
    // Folder names are matched in any letter case, as supportsModel() does;
    // the folder is opened by its real name on this case-sensitive system.
    const QString folder = QDir(m_modelsPath).filePath(folderName(id).value_or(id));
    // Without a matching folder the path was built from the id itself, and this check turns that
    // into the error.
    if (!QFileInfo::exists(folder))
        throw LocalModelClientError(kDomain, -1,
                             QCoreApplication::translate("LocalModelClient", "The model path does not exist: %1").arg(folder));
    if (m_memory() < kMinimumMemory)
        throw LocalModelClientError(kDomain, -2,
                             QCoreApplication::translate(
                                 "LocalModelClient", "Not enough available memory: loading a model needs at least 4 GB"));

    const auto files = LocalModel::findFiles(folder);
    // Used for the log lines only.
    const QString kind = files && files->projector ? QStringLiteral("VLM") : QStringLiteral("LLM");
    LocalModelCache &cache = LocalModelCache::shared();
    // Asked before the load, which would make the answer true in either case.
    const bool loaded = bool(cache.cached(folder));
    if (!loaded)
        VLOG_INFO(log(), QCoreApplication::translate("LocalModelClient", "Loading the local model: %1 (%2)...").arg(id, kind));
    std::shared_ptr<LocalModel> model;
    try {
        // Shared with the callback, which may be called after this frame is gone. Each whole
        // percent is logged once in a row: 0.421 and 0.428 both give 42, so the second is silent.
        // Starting at -1 lets 0 be logged.
        auto lastPercent = std::make_shared<std::atomic<int>>(-1);
        std::function<void(double)> progress = [lastPercent](double fraction) {
            const int percent = int(fraction * 100);
            if (lastPercent->exchange(percent) != percent)
                VLOG_DEBUG(log(), QCoreApplication::translate("LocalModelClient", "Model loading progress: %1%").arg(percent));
        };
        auto pending = cache.model(folder, std::move(progress));
        model = co_await std::move(pending);
    } catch (const std::exception &e) {
        VLOG_WARNING(log(), QCoreApplication::translate("LocalModelClient", "Loading the model failed: %1, error: %2")
                                .arg(id, errorMessage(e)));
        throw;
    }
    {
        std::lock_guard lock(state->mutex);
        // Stored under the id as requested, so another spelling of it misses this table and goes
        // through the cache, which goes by folder.
        state->containers.insert(id, model);
    }
    if (!loaded)
        VLOG_INFO(log(), QCoreApplication::translate("LocalModelClient", "Model %1 (%2) loaded").arg(id, kind));
    co_return model;
}

QCoro::Task<EventChannel<StreamingEventType>> LocalModelClient::streamingEvents(ChatCompletionsRequest request)
{
    if (!supportsModel(request.model))
        throw LocalModelClientError(kDomain, -1,
                             QCoreApplication::translate("LocalModelClient", "Unsupported model: %1").arg(request.model));
    auto [channel, producer] = EventChannel<StreamingEventType>::create();
    // A QCoro task starts running when called, so the load begins here. Whatever it throws is kept
    // in the task until runReply() awaits it. The model id is copied before the request is moved
    // away.
    auto loading = loadModel(request.model);
    // The returned task is dropped on purpose: the coroutine runs on without it and reports
    // through the producer.
    runReply(std::move(loading), std::move(request), std::move(producer));
    co_return std::move(channel);
}

} // namespace velmora
