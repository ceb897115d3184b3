#pragma once

// Where a local model comes from, and one model as the screens and the
// download manager see it.
//
// MLXModelIdentifier is a model-hub repository ("owner/name") or a folder on
// this machine. MLXModelInfo pairs it with the model's kind; two records are
// the same model when their identifiers are equal, whatever their kinds.

#include "MLXLLMClient/MLXModelType.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <variant>

namespace velmora {

class MLXModelIdentifier {
public:
    struct HuggingFace {
        QString id;
        friend bool operator==(const HuggingFace &, const HuggingFace &) = default;
    };
    struct Directory {
        QUrl url;
        friend bool operator==(const Directory &, const Directory &) = default;
    };

    static MLXModelIdentifier huggingFace(QString id) { return MLXModelIdentifier(HuggingFace{std::move(id)}); }
    static MLXModelIdentifier directory(QUrl url) { return MLXModelIdentifier(Directory{std::move(url)}); }

    bool isHuggingFace() const { return std::holds_alternative<HuggingFace>(m_value); }
    bool isDirectory() const { return std::holds_alternative<Directory>(m_value); }
    // The repository id of a hub model; empty for a folder.
    QString repositoryId() const;
    // The folder of a folder model; empty for a hub model.
    QUrl directoryURL() const;

    // The display name: the folder's own name, or the last "/"-separated piece
    // of the repository id (the id itself without "/", empty after a final "/").
    QString name() const;
    // The repository id, or the folder's file-system path.
    QString modelId() const;

    friend bool operator==(const MLXModelIdentifier &, const MLXModelIdentifier &) = default;
    size_t hash(size_t seed) const;
    friend size_t qHash(const MLXModelIdentifier &id, size_t seed = 0) { return id.hash(seed); }

private:
    explicit MLXModelIdentifier(std::variant<HuggingFace, Directory> value) : m_value(std::move(value)) {}
    std::variant<HuggingFace, Directory> m_value;
};

struct MLXModelInfo {
    MLXModelIdentifier id;
    MLXModelType type = MLXModelType::llm;

    MLXModelInfo(MLXModelIdentifier id, MLXModelType type) : id(std::move(id)), type(type) {}
    MLXModelInfo(const QString &repositoryId, MLXModelType type)
        : id(MLXModelIdentifier::huggingFace(repositoryId)), type(type)
    {
    }
    MLXModelInfo(const QUrl &folder, MLXModelType type) : id(MLXModelIdentifier::directory(folder)), type(type) {}

    QString name() const { return id.name(); }
    QString modelId() const { return id.modelId(); }
    bool isHuggingFace() const { return id.isHuggingFace(); }
    bool isDirectory() const { return id.isDirectory(); }

    // By identifier only.
    friend bool operator==(const MLXModelInfo &a, const MLXModelInfo &b) { return a.id == b.id; }
    friend size_t qHash(const MLXModelInfo &info, size_t seed = 0) { return qHash(info.id, seed); }
};

} // namespace velmora
