#include "LocalLLMClient/LocalModelCache.h"

#include <QCoroFuture>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

#include <vector>

namespace velmora {

namespace {

std::uint64_t halfThePhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) / 2 : 0;
}

} // namespace

LocalModelCache::LocalModelCache() : m_budget(halfThePhysicalMemory()) {}

LocalModelCache::~LocalModelCache()
{
    // A load in flight writes into this cache when it ends.
    QList<QFuture<void>> loads;
    {
        std::lock_guard lock(m_mutex);
        for (const Entry &entry : std::as_const(m_entries))
            if (entry.loading)
                loads.append(entry.loading->done);
    }
    for (QFuture<void> &load : loads)
        load.waitForFinished();
}

// Never destroyed: freeing a model at exit runs llama.cpp's logging after
// the thread's own log buffer is gone (the heap was corrupted at exit), and
// the system takes the memory back faster anyway.
LocalModelCache &LocalModelCache::shared()
{
    static LocalModelCache *const cache = new LocalModelCache;
    return *cache;
}

QString LocalModelCache::stampOf(const LocalModel::Files &files)
{
    QString stamp;
    for (const QString &path : {files.model, files.projector.value_or(QString())}) {
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        stamp += QStringLiteral("%1|%2|%3\n")
                     .arg(path)
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch());
    }
    return stamp;
}

QString LocalModelCache::keyOf(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

std::uint64_t LocalModelCache::filesSize(const LocalModel::Files &files)
{
    std::uint64_t size = std::uint64_t(std::max<qint64>(0, QFileInfo(files.model).size()));
    if (files.projector)
        size += std::uint64_t(std::max<qint64>(0, QFileInfo(*files.projector).size()));
    return size;
}

std::vector<std::shared_ptr<LocalModel>> LocalModelCache::makeRoomLocked(const QString &keep)
{
    std::vector<std::shared_ptr<LocalModel>> released;
    for (;;) {
        std::uint64_t kept = 0;
        for (const Entry &entry : std::as_const(m_entries))
            kept += entry.bytes;
        if (kept <= m_budget)
            break;
        // The least recently used model that nothing but the cache holds: a
        // model in use would stay in memory anyway, and its next request
        // would load it a second time beside it.
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it.key() == keep || !it->model || it->model.use_count() > 1)
                continue;
            if (oldest == m_entries.end() || it->lastUse < oldest->lastUse)
                oldest = it;
        }
        if (oldest == m_entries.end())
            break;
        released.push_back(std::move(oldest->model));
        m_entries.erase(oldest);
    }
    return released;
}

QCoro::Task<std::shared_ptr<LocalModel>> LocalModelCache::model(QString folder, std::function<void(double)> progress)
{
    const QString key = keyOf(folder);
    const std::optional<LocalModel::Files> files = LocalModel::findFiles(key);
    if (!files) {
        throw LocalModelError(
            QCoreApplication::translate("LocalModel", "No model file (.gguf) in the folder %1").arg(key));
    }
    const QString stamp = stampOf(*files);

    std::shared_ptr<Load> load;
    std::vector<std::shared_ptr<LocalModel>> released; // freed outside the lock
    {
        std::lock_guard lock(m_mutex);
        Entry *entry = &m_entries[key];
        entry->lastUse = ++m_uses;
        if (entry->stamp == stamp && entry->model) {
            // Handed on as a copy: QCoro moves from a named object given to
            // co_return, which took the kept model out of the cache and made
            // every other request load it again.
            std::shared_ptr<LocalModel> kept = entry->model;
            co_return kept;
        }
        if (entry->stamp != stamp || !entry->loading) {
            entry->stamp = stamp;
            if (entry->model)
                released.push_back(std::move(entry->model));
            // Room for the new model before it loads: until it is loaded its
            // files tell what it will take.
            entry->bytes = filesSize(*files);
            for (auto &evicted : makeRoomLocked(key))
                released.push_back(std::move(evicted));
            entry = &m_entries[key]; // the hash moves entries when others leave
            ++m_loads;
            auto fresh = std::make_shared<Load>();
            // The outcome is kept before the load counts as done, so every
            // request that waited finds it kept, and it is kept even when
            // nobody waits for it any more.
            fresh->done = QtConcurrent::run([this, key, stamp, fresh, files = *files, progress = std::move(progress)] {
                std::shared_ptr<LocalModel> model;
                std::exception_ptr error;
                try {
                    model = LocalModel::load(files, progress);
                } catch (...) {
                    error = std::current_exception();
                }
                std::vector<std::shared_ptr<LocalModel>> evicted;
                std::lock_guard lock(m_mutex);
                fresh->model = model;
                fresh->error = error;
                auto it = m_entries.find(key);
                if (it == m_entries.end() || it->loading != fresh)
                    return; // let go (deleted) or replaced while it loaded
                if (model) {
                    it->model = model;
                    it->bytes = model->memoryBytes();
                    it->loading.reset();
                    evicted = makeRoomLocked(key);
                } else {
                    m_entries.erase(it);
                }
            });
            entry->loading = std::move(fresh);
        }
        load = entry->loading;
    }
    released.clear();
    co_await load->done;
    if (load->error)
        std::rethrow_exception(load->error);
    std::shared_ptr<LocalModel> model = load->model;
    load.reset();
    co_return model;
}

std::shared_ptr<LocalModel> LocalModelCache::cached(const QString &folder) const
{
    const QString key = keyOf(folder);
    std::lock_guard lock(m_mutex);
    auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() ? nullptr : it->model;
}

void LocalModelCache::release(const QString &folder)
{
    std::shared_ptr<LocalModel> released;
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(keyOf(folder));
    if (it == m_entries.end())
        return;
    released = std::move(it->model);
    m_entries.erase(it);
}

void LocalModelCache::setMemoryBudget(std::uint64_t bytes)
{
    std::vector<std::shared_ptr<LocalModel>> released;
    std::lock_guard lock(m_mutex);
    m_budget = bytes;
    released = makeRoomLocked(QString());
}

std::uint64_t LocalModelCache::memoryBudget() const
{
    std::lock_guard lock(m_mutex);
    return m_budget;
}

std::uint64_t LocalModelCache::keptBytes() const
{
    std::lock_guard lock(m_mutex);
    std::uint64_t kept = 0;
    for (const Entry &entry : m_entries)
        kept += entry.bytes;
    return kept;
}

int LocalModelCache::loadCount() const
{
    std::lock_guard lock(m_mutex);
    return m_loads;
}

void LocalModelCache::clear()
{
    QHash<QString, Entry> released;
    std::lock_guard lock(m_mutex);
    released.swap(m_entries);
}

} // namespace velmora
