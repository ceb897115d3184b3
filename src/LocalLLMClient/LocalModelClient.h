#pragma once

// The chat client of the models stored on this machine and run by llama.cpp.
// Each sub-folder of the local models folder is one model; its name is the
// model id that pickers show and requests carry.
//
// Loaded models are kept process-wide (LocalModelCache), so a new client, as
// the provider layer makes for every request, reuses a model any client
// loaded before; this client's own table records what it used without keeping
// it loaded: the cache lets models go when they are deleted or no longer fit.
//
// A reply is generated on a worker thread of its own. Dropping the reply's
// channel stops it before the next token (a running evaluation is aborted).
// A load is never stopped: its model is kept for the next request.

#include "LLMClients/ChatCompletionsRequest.h"
#include "LLMClients/LLMClient.h"
#include "LocalLLMClient/LocalModel.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace velmora {

class LocalModelClient : public ComposedLLMClient {
public:
    explicit LocalModelClient(QString modelsPath);

    QString name() const override { return QStringLiteral("MLX Local"); }
    QString id() const override { return QStringLiteral("local"); }

    const QString &modelsPath() const { return m_modelsPath; }
    void setModelsPath(QString path) { m_modelsPath = std::move(path); }
    // The models this client has used that are still loaded, by model id as
    // requests gave it.
    QHash<QString, std::shared_ptr<LocalModel>> modelContainers() const;

    // The names of the sub-folders of folder (links to folders count, hidden
    // ones too), in file-system order. Never fails: a missing folder gives an
    // empty list silently, any other problem is logged and gives one too.
    static QStringList scanLocalModels(const QString &folder);

    QCoro::Task<QStringList> fetchModels() override;
    // Whether a folder of that name, in any letter case, is in the models folder.
    bool supportsModel(const QString &model) const override;
    // Loads and generates nothing: (true, "Model supported") for a local model.
    QCoro::Task<TestResult> test(QString model, std::stop_token stop = {}) override;
    QCoro::Task<EventChannel<StreamingEventType>> streamingEvents(ChatCompletionsRequest request) override;

    // The model of id, from the cache or loaded. Throws LocalModelClientError (-1 no
    // such folder, -2 too little memory) or LocalModelError.
    QCoro::Task<std::shared_ptr<LocalModel>> loadModel(QString id);

    // The request's messages as the model reads them: user text with its
    // images (undecodable ones skipped), assistant and system text; any other
    // role (tool results) and all tool calls are left out.
    static QList<LocalModel::Message> modelMessages(const QList<ChatMessage> &messages);
    // The reasoning switch the chat template gets for an effort.
    static bool enableThinking(std::optional<ChatCompletionsRequest::ThinkingEffort> effort);

    // Total physical memory; replaceable for tests.
    using MemoryProbe = std::function<std::uint64_t()>;
    void setPhysicalMemoryProbe(MemoryProbe probe) { m_memory = std::move(probe); }
    static std::uint64_t physicalMemory();
    // Loading is refused below this much physical memory.
    static constexpr std::uint64_t kMinimumMemory = std::uint64_t(4) << 30;

    // Waits until no reply of any client is being generated (for orderly exit).
    static void waitForReplies();

private:
    struct State {
        std::mutex mutex;
        // Not owned: the process-wide cache decides how long a model stays.
        QHash<QString, std::weak_ptr<LocalModel>> containers;
    };
    // The folder name for id: the exact one, else one equal in letter case.
    std::optional<QString> folderName(const QString &id) const;

    QString m_modelsPath;
    std::shared_ptr<State> m_state;
    MemoryProbe m_memory;
};

} // namespace velmora
