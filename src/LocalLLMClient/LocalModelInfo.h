#pragma once

// Where a local model comes from, and one model as the screens and the
// download manager see it.
//
// LocalModelIdentifier is a model-hub repository ("owner/name") or a folder on
// this machine. LocalModelInfo pairs it with the model's kind; two records are
// the same model when their identifiers are equal, whatever their kinds.

#include "LocalLLMClient/LocalModelType.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <variant>

namespace velmora {

class LocalModelIdentifier {
public:
    struct HuggingFace {
        QString id;
        friend bool operator==(const HuggingFace &, const HuggingFace &) = default;
    };
    struct Directory {
        QUrl url;
        friend bool operator==(const Directory &, const Directory &) = default;
    };

    static LocalModelIdentifier huggingFace(QString id) { return LocalModelIdentifier(HuggingFace{std::move(id)}); }
    static LocalModelIdentifier directory(QUrl url) { return LocalModelIdentifier(Directory{std::move(url)}); }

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

    friend bool operator==(const LocalModelIdentifier &, const LocalModelIdentifier &) = default;
    size_t hash(size_t seed) const;
    friend size_t qHash(const LocalModelIdentifier &id, size_t seed = 0) { return id.hash(seed); }

private:
    explicit LocalModelIdentifier(std::variant<HuggingFace, Directory> value) : m_value(std::move(value)) {}
    std::variant<HuggingFace, Directory> m_value;
};

struct LocalModelInfo {
    LocalModelIdentifier id;
    LocalModelType type = LocalModelType::llm;

    LocalModelInfo(LocalModelIdentifier id, LocalModelType type) : id(std::move(id)), type(type) {}
    LocalModelInfo(const QString &repositoryId, LocalModelType type)
        : id(LocalModelIdentifier::huggingFace(repositoryId)), type(type)
    {
    }
    LocalModelInfo(const QUrl &folder, LocalModelType type) : id(LocalModelIdentifier::directory(folder)), type(type) {}

    QString name() const { return id.name(); }
    QString modelId() const { return id.modelId(); }
    bool isHuggingFace() const { return id.isHuggingFace(); }
    bool isDirectory() const { return id.isDirectory(); }

    // By identifier only.
    friend bool operator==(const LocalModelInfo &a, const LocalModelInfo &b) { return a.id == b.id; }
    friend size_t qHash(const LocalModelInfo &info, size_t seed = 0) { return qHash(info.id, seed); }
};

} // namespace velmora
