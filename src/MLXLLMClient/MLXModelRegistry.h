#pragma once

// The local models Velmora knows: a table of GGUF repositories on the model
// hub, each with the quantisation that is downloaded of it and, for a vision
// model, its image projector. The browser lists them before any search, and
// their kind (language or vision-language) is told by name.
//
// Nothing here looks at the disk; what is downloaded is the download
// manager's business.

#include "MLXLLMClient/MLXModelInfo.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

struct MLXRegistryEntry {
    QString repositoryId;        // "owner/name"
    MLXModelType type = MLXModelType::llm;
    QString quantization;        // as written in the file names, e.g. "Q4_K_M"
    friend bool operator==(const MLXRegistryEntry &, const MLXRegistryEntry &) = default;
};

class MLXModelRegistry {
public:
    static const MLXModelRegistry &shared();

    // The table's models of each kind, ascending by display name (by code
    // point: digits before capitals before small letters).
    QList<MLXModelInfo> llmModels() const;
    QList<MLXModelInfo> vlmModels() const;
    // The language models followed by the vision-language models.
    QList<MLXModelInfo> allModels() const;

    // Whether a name is a known model of that kind: a table entry whose
    // display name equals it, or whose repository id ends in "/" and it, in
    // any letter case. A full repository id matches neither.
    bool isVLM(const QString &name) const;
    bool isLLM(const QString &name) const;
    // vlm for a known vision-language model, llm for anything else.
    MLXModelType modelType(const QString &name) const;

    // The table entry of a repository id (exact), if any.
    std::optional<MLXRegistryEntry> entry(const QString &repositoryId) const;
    const QList<MLXRegistryEntry> &entries() const { return m_entries; }

private:
    MLXModelRegistry();
    QList<MLXModelInfo> models(MLXModelType type) const;
    bool matches(const QString &name, MLXModelType type) const;

    QList<MLXRegistryEntry> m_entries;
};

} // namespace velmora
