#pragma once

// How the model browser finds models: the registry's catalogue joined with a
// search of the model hub narrowed to GGUF repositories, repeated names
// dropped, filtered by the search text and capped. The hub's records stay
// here; callers get LocalModelInfo values.

#include "LocalLLMClient/LocalModelInfo.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

// One hit of the hub's search answer.
struct HuggingFaceSearchResult {
    QString modelId;                  // "modelId", else "id"
    std::optional<QString> author;    // absent when missing, null or not text
    std::optional<QString> lastModified;
    QStringList tags;
    qint64 downloads = 0;
    qint64 likes = 0;
    std::optional<QString> description;

    // A JSON array of hits, read as a whole: one bad hit fails it (DecodingError).
    static QList<HuggingFaceSearchResult> parseList(const QByteArray &json);
};

// The answer of the details request: the same fields, read strictly.
struct HuggingFaceModel {
    QString modelId;
    std::optional<QString> author;
    std::optional<QString> lastModified;
    QStringList tags;
    qint64 downloads = 0;
    qint64 likes = 0;
    std::optional<QString> description;

    static HuggingFaceModel parse(const QByteArray &json);
};

class HuggingFaceModelService {
public:
    // hub: the model hub's address, read at every request.
    explicit HuggingFaceModelService(std::function<QUrl()> hub);

    static HuggingFaceModelService &shared();

    // The catalogue, then (with includeRemote) the hub's hits; without
    // repeated names; those whose name contains the query (any letter case,
    // untrimmed); at most limit. A failed hub search is logged and leaves
    // the catalogue's matches.
    QCoro::Task<QList<LocalModelInfo>> searchModels(QString query, int limit, bool includeRemote,
                                                  std::stop_token stop = {});
    // The hub's GGUF repositories for the query, most downloaded first.
    // Throws HttpError, or Error for a status other than 200 or an answer that
    // cannot be read.
    QCoro::Task<QList<LocalModelInfo>> searchRemoteModels(QString query, int limit, std::stop_token stop = {});
    // The language models and the vision-language models, each in the given order.
    static std::pair<QList<LocalModelInfo>, QList<LocalModelInfo>> groupByType(const QList<LocalModelInfo> &models);
    // One repository's record; none for a status other than 200.
    QCoro::Task<std::optional<HuggingFaceModel>> fetchModelDetails(QString id);

    QUrl searchURL(const QString &query, int limit) const;

private:
    std::function<QUrl()> m_hub;
};

} // namespace velmora
