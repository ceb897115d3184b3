// The application's side of the local models: finding a model's files, and
// handing everything else to the engine module (see LocalEngine.h), loaded the
// first time a model loads.

#include "LocalLLMClient/LocalModel.h"

#include "Foundation/Logger.h"
#include "Foundation/OnDemandModule.h"
#include "LocalLLMClient/LocalEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cstring>
#include <mutex>

namespace velmora {

namespace local_engine {

namespace {

// Any name other than "llama.cpp" gets the LocalModel logger. Both loggers are built on the first
// call, which C++ makes thread-safe for local statics.
const Logger &loggerOf(const char *source)
{
    static const Logger model(QStringLiteral("LocalModel"));
    static const Logger engine(QStringLiteral("llama.cpp"));
    return std::strcmp(source, "llama.cpp") == 0 ? engine : model;
}

// The module receives the address of this object, so it has static storage. The lambdas must stay
// without captures to convert to the plain function pointers in Host.
const Host host{
    [](const char *source, LogLevel level) { return loggerOf(source).isEnabled(level); },
    [](const char *source, LogLevel level, const QString &text) { loggerOf(source).log(level, text); },
};

} // namespace

const Engine *loadEngine(const char *moduleFile, QString &failure)
{
    const auto entry = reinterpret_cast<EntryFunction>(resolveModuleFunction(moduleFile, kEntrySymbol, failure));
    if (!entry)
        return nullptr;
    const Engine *engine = entry(&host);
    // Nothing else in the engine may be read before this check: with another version, the members
    // after version may be laid out differently.
    if (!engine || engine->version != kVersion) {
        failure = QCoreApplication::translate("LocalModel", "The module %1 belongs to another version of Velmora.")
                      .arg(QLatin1String(moduleFile));
        return nullptr;
    }
    return engine;
}

} // namespace local_engine

namespace {

// 0 means not set, so load() asks the module. Atomic because it may be set while worker threads
// are loading models.
std::atomic<int> defaultThreads{0};

// The engine, loaded once; throws LocalModelError when it cannot be.
const local_engine::Engine &engine()
{
    static const local_engine::Engine *loaded = nullptr;
    static QString failure;
    static std::once_flag once;
    // A failure is kept as well: loadEngine() runs once per process, and every later call throws
    // again with the same text instead of retrying.
    std::call_once(once, [] { loaded = local_engine::loadEngine(local_engine::kModuleFile, failure); });
    if (!loaded)
        throw LocalModelError(
            QCoreApplication::translate("LocalModel", "Local models are unavailable. %1").arg(failure));
    return *loaded;
}

} // namespace

struct LocalModel::Impl {
    const local_engine::Engine *engine = nullptr;
    void *model = nullptr;

    // A failed load leaves model null, so there is nothing to release.
    ~Impl()
    {
        if (model)
            engine->release(model);
    }
};

std::optional<LocalModel::Files> LocalModel::findFiles(const QString &folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("*.gguf"), QStringLiteral("*.GGUF")}, QDir::Files, QDir::Name);
    QStringList models;
    QStringList projectors;
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().contains(QLatin1String("mmproj"), Qt::CaseInsensitive))
            projectors.append(entry.filePath());
        else
            models.append(entry.filePath());
    }
    // A folder with only projectors counts as having no model.
    if (models.isEmpty())
        return std::nullopt;
    // A split model is opened by its first shard; llama.cpp finds the others.
    QString model = models.first();
    // The first shard wins over name order: with "extra.gguf", "m-00001-of-00002.gguf" and
    // "m-00002-of-00002.gguf", the second is chosen although "extra.gguf" sorts first.
    for (const QString &candidate : models) {
        if (candidate.contains(QLatin1String("-00001-of-"))) {
            model = candidate;
            break;
        }
    }
    Files files;
    files.model = model;
    if (!projectors.isEmpty())
        files.projector = projectors.first();
    return files;
}

std::shared_ptr<LocalModel> LocalModel::load(const Files &files, const std::function<void(double)> &progress,
                                             int threads)
{
    const local_engine::Engine &loaded = engine();
    // The caller's count comes first, then setDefaultThreads(), then the module's own; the engine
    // needs a number above 0.
    if (threads <= 0)
        threads = defaultThreads.load();
    if (threads <= 0)
        threads = loaded.defaultThreads();
    // Created before the load so that the handle has an owner at once and is released if a later
    // step throws.
    auto impl = std::make_unique<Impl>();
    impl->engine = &loaded;
    QString error;
    impl->model = loaded.load(files, progress, threads, error);
    if (!impl->model)
        throw LocalModelError(error);
    // The constructor is private, so std::make_shared cannot be used.
    return std::shared_ptr<LocalModel>(new LocalModel(std::move(impl), files));
}

LocalModel::LocalModel(std::unique_ptr<Impl> impl, Files files) : m_impl(std::move(impl)), m_files(std::move(files)) {}

// Defaulted here because destroying m_impl needs the complete Impl.
LocalModel::~LocalModel() = default;

void LocalModel::setDefaultThreads(int threads)
{
    // Affects later loads only; 0 or less returns the choice to the module.
    defaultThreads = threads;
}

bool LocalModel::isVision() const
{
    return m_impl->engine->isVision(m_impl->model);
}

int LocalModel::contextLength() const
{
    return m_impl->engine->contextLength(m_impl->model);
}

std::uint64_t LocalModel::memoryBytes() const
{
    return m_impl->engine->memoryBytes(m_impl->model);
}

QString LocalModel::renderPrompt(const Request &request)
{
    QString prompt;
    QString error;
    if (!m_impl->engine->renderPrompt(m_impl->model, request, prompt, error))
        throw LocalModelError(error);
    return prompt;
}

LocalModel::Finish LocalModel::generate(const Request &request, std::stop_token stop, Sink &sink, Stats *stats)
{
    // Held while the sink is called, so a sink that calls generate() on the same model would
    // deadlock. A request waiting here notices its stop only once it has the lock.
    std::lock_guard use(m_use);
    Finish finish = Finish::endOfTurn;
    QString error;
    if (!m_impl->engine->generate(m_impl->model, request, std::move(stop), sink, stats, finish, error))
        throw LocalModelError(error);
    return finish;
}

} // namespace velmora
