#pragma once

// "sequential_thinking": the model writes down a numbered chain of thoughts,
// one per call, revising or branching as it goes. Each call records the
// thought in the provider's history and answers a one-line rendering of it
// and a JSON status of the chain. The history lives as long as the provider.

#include "ToolProviders/ToolProviderProtocol.h"

#include <QMap>

#include <mutex>
#include <vector>

namespace velmora {

struct ThoughtData {
    QString thought;
    qint64 thoughtNumber = 0;
    qint64 totalThoughts = 0;
    bool nextThoughtNeeded = false;
    std::optional<bool> isRevision;
    std::optional<qint64> revisesThought;
    std::optional<qint64> branchFromThought;
    std::optional<QString> branchId;
    std::optional<bool> needsMoreThoughts;
};

class ThoughtHistory {
public:
    void add(const ThoughtData &thought);
    const std::vector<ThoughtData> &thoughts() const { return m_thoughts; }
    QStringList branchIds() const { return m_branches.keys(); }
    const QMap<QString, std::vector<ThoughtData>> &branches() const { return m_branches; }

private:
    std::vector<ThoughtData> m_thoughts;
    QMap<QString, std::vector<ThoughtData>> m_branches;
};

class SequentialThinkingToolProvider : public ToolProviderProtocol {
public:
    QUuid id() const override;
    QString name() const override { return QStringLiteral("Sequential Thinking"); }
    std::optional<QString> descriptions() const override;
    bool isBuiltIn() const override { return true; }
    QCoro::Task<QList<ToolDefinition>> tools() override;
    QCoro::Task<QString> call(QString toolName, std::optional<QString> arguments) override;

    // The model-facing description of the tool.
    static QString toolDescription();
    // Reads snake_case or camelCase keys; throws DecodingError.
    static ThoughtData decode(const QString &arguments);

    ThoughtHistory history() const;

private:
    mutable std::mutex m_mutex; // one call's append and the counts of its status belong together
    ThoughtHistory m_history;
};

} // namespace velmora
