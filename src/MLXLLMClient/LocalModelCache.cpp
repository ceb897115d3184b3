#include "MLXLLMClient/LocalModelCache.h"

#include <QCoroFuture>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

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

QCoro::Task<std::shared_ptr<LocalModel>> LocalModelCache::model(QString folder, std::function<void(double)> progress)
{
    const QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const std::optional<LocalModel::Files> files = LocalModel::findFiles(key);
    if (!files) {
        throw LocalModelError(
            QCoreApplication::translate("LocalModel", "No model file (.gguf) in the folder %1").arg(key));
    }
    const QString stamp = stampOf(*files);

    QFuture<Outcome> pending;
    bool started = false;
    {
        std::lock_guard lock(m_mutex);
        Entry &entry = m_entries[key];
        if (entry.stamp == stamp && entry.model) {
            // Handed on as a copy: QCoro moves from a named object given to
            // co_return, which took the kept model out of the cache and made
            // every other request load it again.
            std::shared_ptr<LocalModel> kept = entry.model;
            co_return kept;
        }
        if (entry.stamp != stamp || !entry.pending.isValid()) {
            entry.stamp = stamp;
            entry.model.reset();
            ++m_loads;
            entry.pending = QtConcurrent::run([files = *files, progress = std::move(progress)] {
                Outcome outcome;
                try {
                    outcome.model = LocalModel::load(files, progress);
                } catch (...) {
                    outcome.error = std::current_exception();
                }
                return outcome;
            });
            started = true;
        }
        pending = entry.pending;
    }
    if (started) {
        // The model is kept even when nobody waits for it any more.
        pending.then(QtFuture::Launch::Sync, [this, key, stamp](const Outcome &outcome) {
            std::lock_guard lock(m_mutex);
            auto it = m_entries.find(key);
            if (it == m_entries.end() || it->stamp != stamp)
                return;
            if (outcome.model) {
                it->model = outcome.model;
                it->pending = {};
            } else {
                m_entries.erase(it);
            }
        });
    }
    const Outcome outcome = co_await pending;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.model;
}

std::shared_ptr<LocalModel> LocalModelCache::cached(const QString &folder) const
{
    const QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    std::lock_guard lock(m_mutex);
    auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() ? nullptr : it->model;
}

int LocalModelCache::loadCount() const
{
    std::lock_guard lock(m_mutex);
    return m_loads;
}

void LocalModelCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace velmora
