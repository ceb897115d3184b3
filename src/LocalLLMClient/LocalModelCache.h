#pragma once

// The loaded local models of the whole process, by model folder. A model is
// loaded once and kept: every client, and every later request, uses the same
// one. A folder whose model files changed since (replaced by a new download)
// is loaded again. Loads run on a worker thread; callers that ask for a folder
// while it loads wait for that same load.
//
// What is kept fits the machine: the models kept together stay within a
// memory budget (half the physical memory unless told otherwise), and the
// least recently used ones are let go to make room for another. A model that
// a request is using is never let go; one that is larger than the budget
// alone is still kept while it is the only one. A deleted model is let go at
// once (release()).

#include "LocalLLMClient/LocalModel.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora {

class LocalModelCache {
public:
    LocalModelCache();
    ~LocalModelCache();
    static LocalModelCache &shared();

    // The model in folder, loaded when needed (progress: fractions 0 to 1).
    // Throws LocalModelError when the folder holds no model or it cannot be
    // loaded; a failed load is not kept. A caller that stops waiting does not
    // stop the load: its model is still kept.
    QCoro::Task<std::shared_ptr<LocalModel>> model(QString folder, std::function<void(double)> progress = {});
    // The model kept for folder, without loading.
    std::shared_ptr<LocalModel> cached(const QString &folder) const;
    // How many loads this cache has started.
    int loadCount() const;
    // Lets the model of folder go (its folder was deleted): its memory is
    // freed as soon as no request uses it any more.
    void release(const QString &folder);
    // Forgets every kept model (a model in use lives on until its request ends).
    void clear();

    // The memory the kept models may take together; changing it lets models
    // go at once when they no longer fit.
    void setMemoryBudget(std::uint64_t bytes);
    std::uint64_t memoryBudget() const;
    // What the kept models take together.
    std::uint64_t keptBytes() const;

private:
    // One load: its outcome is written before `done` finishes. The future
    // carries no model of its own, so that nothing but the entry and the
    // requests holds a loaded model (what else holds it tells "in use").
    struct Load {
        QFuture<void> done;
        std::shared_ptr<LocalModel> model;
        std::exception_ptr error;
    };
    struct Entry {
        QString stamp; // the files' paths, sizes and times when loaded
        std::shared_ptr<LocalModel> model;
        std::shared_ptr<Load> loading;
        std::uint64_t bytes = 0;  // what the model takes (its files' size until it is loaded)
        std::uint64_t lastUse = 0;
    };
    static QString keyOf(const QString &folder);
    static QString stampOf(const LocalModel::Files &files);
    static std::uint64_t filesSize(const LocalModel::Files &files);
    // Takes least recently used models out, never keep's, until what is kept
    // fits the budget; hands them back to be freed once the lock is let go.
    std::vector<std::shared_ptr<LocalModel>> makeRoomLocked(const QString &keep);

    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    int m_loads = 0;
    std::uint64_t m_uses = 0;
    std::uint64_t m_budget = 0;
};

} // namespace velmora
