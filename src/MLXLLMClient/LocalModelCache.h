#pragma once

// The loaded local models of the whole process, by model folder. A model is
// loaded once and kept: every client, and every later request, uses the same
// one. A folder whose model files changed since (replaced by a new download)
// is loaded again. Loads run on a worker thread; callers that ask for a folder
// while it loads wait for that same load.

#include "MLXLLMClient/LocalModel.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace velmora {

class LocalModelCache {
public:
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
    // Forgets every kept model (a model in use lives on until its request ends).
    void clear();

private:
    struct Outcome {
        std::shared_ptr<LocalModel> model;
        std::exception_ptr error;
    };
    struct Entry {
        QString stamp; // the files' paths, sizes and times when loaded
        std::shared_ptr<LocalModel> model;
        QFuture<Outcome> pending;
    };
    static QString stampOf(const LocalModel::Files &files);

    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    int m_loads = 0;
};

} // namespace velmora
