#include "Velmora/LocalModels/HuggingFaceModelService.h"

#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "Foundation/Logger.h"
#include "MLXLLMClient/MLXHubFiles.h"
#include "MLXLLMClient/MLXModelRegistry.h"
#include "Velmora/Providers/MLXModelPathManager.h"

#include <QCoreApplication>
#include <QSet>

namespace velmora {

namespace {

const Logger &searchLog()
{
    static const Logger logger(QStringLiteral("HuggingFaceModelService"));
    return logger;
}

QUrl withPath(const QUrl &hub, const QString &encodedPath)
{
    QUrl url = hub;
    QString base = hub.path(QUrl::FullyEncoded);
    if (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + encodedPath, QUrl::StrictMode);
    return url;
}

bool isGgufRepository(const HuggingFaceSearchResult &hit)
{
    for (const QString &tag : hit.tags) {
        if (tag.compare(QLatin1String("gguf"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return hit.modelId.endsWith(QLatin1String("-GGUF"), Qt::CaseInsensitive);
}

} // namespace

HuggingFaceModelService::HuggingFaceModelService(std::function<QUrl()> hub) : m_hub(std::move(hub)) {}

HuggingFaceModelService &HuggingFaceModelService::shared()
{
    static HuggingFaceModelService service([] { return MLXModelPathManager::hubURL(); });
    return service;
}

QUrl HuggingFaceModelService::searchURL(const QString &query, int limit) const
{
    QUrl url = withPath(m_hub(), QStringLiteral("/api/models"));
    // Each value percent-encoded on its own: a space is %20, and "&", "=" or
    // "#" in the query cannot add an item or end the query.
    const QByteArray items = "search=" + QUrl::toPercentEncoding(query) + "&filter=gguf&limit="
        + QByteArray::number(limit) + "&sort=downloads&direction=-1";
    url.setQuery(QString::fromLatin1(items), QUrl::StrictMode);
    return url;
}

QCoro::Task<QList<MLXModelInfo>> HuggingFaceModelService::searchRemoteModels(QString query, int limit,
                                                                             std::stop_token stop)
{
    HttpRequest request;
    request.url = searchURL(query, limit);
    if (!request.url.isValid())
        throw Error(QStringLiteral("bad URL"));
    request.headers.add("Accept", "application/json");
    request.idleTimeout = std::chrono::seconds(10);
    request.stopToken = stop;
    auto pending = HttpClient::forCurrentThread().fetch(std::move(request), 16 * 1024 * 1024);
    const HttpClient::Complete answer = co_await std::move(pending);
    if (answer.head.status != 200)
        throw Error(QStringLiteral("The model hub answered %1").arg(answer.head.status));
    const QList<HuggingFaceSearchResult> hits = HuggingFaceSearchResult::parseList(answer.body);
    const MLXModelRegistry &registry = MLXModelRegistry::shared();
    QList<MLXModelInfo> models;
    for (const HuggingFaceSearchResult &hit : hits) {
        // Only repositories a download can use: GGUF weights, and an id that names a folder of its own.
        if (isGgufRepository(hit) && MLXHubFiles::isValidRepositoryId(hit.modelId))
            models.append(MLXModelInfo(hit.modelId, registry.modelType(hit.modelId)));
    }
    co_return models;
}

QCoro::Task<QList<MLXModelInfo>> HuggingFaceModelService::searchModels(QString query, int limit, bool includeRemote,
                                                                       std::stop_token stop)
{
    const MLXModelRegistry &registry = MLXModelRegistry::shared();
    QList<MLXModelInfo> list = registry.llmModels() + registry.vlmModels();
    if (includeRemote) {
        try {
            auto remote = searchRemoteModels(query, limit, stop);
            list += co_await std::move(remote);
        } catch (const std::exception &e) {
            VLOG_WARNING(searchLog(), QCoreApplication::translate("HuggingFaceModelService",
                                                                  "Online search failed, only local models are used: %1")
                                          .arg(errorMessage(e)));
        }
    }
    QList<MLXModelInfo> unique;
    QSet<QString> seen;
    const QString needle = query.toLower();
    for (const MLXModelInfo &m : std::as_const(list)) {
        const QString name = m.name();
        if (seen.contains(name))
            continue;
        seen.insert(name);
        if (query.isEmpty() || name.toLower().contains(needle))
            unique.append(m);
    }
    co_return unique.mid(0, std::max(0, limit));
}

std::pair<QList<MLXModelInfo>, QList<MLXModelInfo>> HuggingFaceModelService::groupByType(const QList<MLXModelInfo> &models)
{
    std::pair<QList<MLXModelInfo>, QList<MLXModelInfo>> groups;
    for (const MLXModelInfo &m : models)
        (m.type == MLXModelType::llm ? groups.first : groups.second).append(m);
    return groups;
}

QCoro::Task<std::optional<HuggingFaceModel>> HuggingFaceModelService::fetchModelDetails(QString id)
{
    if (!MLXHubFiles::isValidRepositoryId(id))
        throw Error(QStringLiteral("bad URL"));
    HttpRequest request;
    request.url = withPath(m_hub(), QStringLiteral("/api/models/") + id);
    request.headers.add("Accept", "application/json");
    request.idleTimeout = std::chrono::seconds(60);
    auto pending = HttpClient::forCurrentThread().fetch(std::move(request), 16 * 1024 * 1024);
    const HttpClient::Complete answer = co_await std::move(pending);
    if (answer.head.status != 200)
        co_return std::nullopt;
    co_return HuggingFaceModel::parse(answer.body);
}

} // namespace velmora
