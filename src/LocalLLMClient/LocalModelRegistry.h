#pragma once

// The local models Velmora knows: a table of GGUF repositories on the model
// hub, each with the quantisation that is downloaded of it and, for a vision
// model, its image projector. The browser lists them before any search, and
// their kind (language or vision-language) is told by name.
//
// Nothing here looks at the disk; what is downloaded is the download
// manager's business.

#include "LocalLLMClient/LocalModelInfo.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

struct LocalModelRegistryEntry {
    QString repositoryId;        // "owner/name"
    LocalModelType type = LocalModelType::llm;
    QString quantization;        // as written in the file names, e.g. "Q4_K_M"
    friend bool operator==(const LocalModelRegistryEntry &, const LocalModelRegistryEntry &) = default;
};

class LocalModelRegistry {
public:
    static const LocalModelRegistry &shared();

    // The table's models of each kind, ascending by display name (by code
    // point: digits before capitals before small letters).
    QList<LocalModelInfo> llmModels() const;
    QList<LocalModelInfo> vlmModels() const;
    // The language models followed by the vision-language models.
    QList<LocalModelInfo> allModels() const;

    // Whether a name is a known model of that kind: a table entry whose
    // display name equals it, or whose repository id ends in "/" and it, in
    // any letter case. A full repository id matches neither.
    bool isVLM(const QString &name) const;
    bool isLLM(const QString &name) const;
    // vlm for a known vision-language model, llm for anything else.
    LocalModelType modelType(const QString &name) const;

    // The table entry of a repository id (exact), if any.
    std::optional<LocalModelRegistryEntry> entry(const QString &repositoryId) const;
    const QList<LocalModelRegistryEntry> &entries() const { return m_entries; }

private:
    LocalModelRegistry();
    QList<LocalModelInfo> models(LocalModelType type) const;
    bool matches(const QString &name, LocalModelType type) const;

    QList<LocalModelRegistryEntry> m_entries;
};

} // namespace velmora
