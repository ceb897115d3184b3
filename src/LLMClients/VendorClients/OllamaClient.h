#pragma once

// A user-run Ollama server: chat and the model list through its
// OpenAI-compatible API under "/v1", without any credential; the installed
// models through its own tags listing.

#include "LLMClients/ChatCompletions/OpenAICompatibleFetch.h"

#include <QList>

#include <optional>

namespace velmora {

class OllamaClient : public OpenAICompatibleFetch {
public:
    // The tags answer; keys are read in snake case ("modified_at", "parent_model").
    struct Details {
        QString parentModel;
        QString format;
        QString family;
        std::optional<QStringList> families;
        QString parameterSize;
        QString quantizationLevel;
        friend bool operator==(const Details &, const Details &) = default;
        static Details fromJson(const OrderedJson &value, KeyStyle style);
    };
    struct ModelDetail {
        QString name;
        // The id a chat names.
        QString model;
        QString modifiedAt;
        std::int64_t size = 0;
        QString digest;
        Details details;
        friend bool operator==(const ModelDetail &, const ModelDetail &) = default;
        static ModelDetail fromJson(const OrderedJson &value, KeyStyle style);
    };
    struct ModelResult {
        QList<ModelDetail> models;
        friend bool operator==(const ModelResult &, const ModelResult &) = default;
        // Every key but "families" required; one bad entry fails the whole answer.
        static ModelResult fromJson(const OrderedJson &value, KeyStyle style);
    };

    // Without a base URL: the server address as normalizedBaseAddress() makes
    // it, followed by "/v1".
    explicit OllamaClient(QString ollamaURL, std::optional<QString> baseURL = std::nullopt);

    QString name() const override { return QStringLiteral("Ollama"); }
    // An Ollama provider claims no model by its name, even one it has installed.
    bool supportsModel(const QString &) const override { return false; }
    QString baseURL() const override { return m_baseURL; }
    HttpHeaders headers() const override { return {}; }

    // GET "/api/tags" on the server, 10 s without an answer fails. Throws
    // OpenAIError: urlError for an address that is no URL, httpError with the
    // status and no message for any status but 200.
    QCoro::Task<ModelResult> fetchInstalledModels(std::stop_token stop = {}) const;

    const QString &ollamaURL() const { return m_ollamaURL; }

private:
    QString m_ollamaURL;
    QString m_baseURL;
};

} // namespace velmora
