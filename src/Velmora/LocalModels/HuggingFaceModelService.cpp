/*
 * Asks the model hub for searches and single records, and merges the search hits with the local
 * catalogue. searchModels is the forgiving way in: it awaits searchRemoteModels, turns its failure
 * into a log line and carries on with what the registry knows. The hub's address is asked for anew
 * at every request, so a change to it takes effect without a new service. The answers are parsed
 * by the record types.
 */
#include "Velmora/LocalModels/HuggingFaceModelService.h"

#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "Foundation/Logger.h"
#include "LocalLLMClient/LocalModelRegistry.h"
#include "LocalLLMClient/ModelHubFiles.h"
#include "Velmora/Providers/LocalModelPathManager.h"

#include <QCoreApplication>
#include <QSet>

namespace velmora {

namespace {

const Logger &searchLog()
{
    static const Logger logger(QStringLiteral("HuggingFaceModelService"));
    return logger;
}

// Appends to the path the hub already has. A hub path of "/mirror/" loses its last slash and
// becomes "/mirror/api/models" instead of getting a double one. Both parts are handled as
// percent-encoded text, so the caller has to encode whatever needs it.
QUrl withPath(const QUrl &hub, const QString &encodedPath)
{
    QUrl url = hub;
    QString base = hub.path(QUrl::FullyEncoded);
    if (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + encodedPath, QUrl::StrictMode);
    return url;
}

// Either sign is enough: a tag equal to "gguf", or an id that ends in "-GGUF", both in any letter
// case. An untagged "owner/Model-gguf" passes, an untagged "owner/gguf-tools" does not.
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
    static HuggingFaceModelService service([] { return LocalModelPathManager::hubURL(); });
    return service;
}

QUrl HuggingFaceModelService::searchURL(const QString &query, int limit) const
{
    QUrl url = withPath(m_hub(), QStringLiteral("/api/models"));
    // Each value percent-encoded on its own: a space is %20, and "&", "=" or
    // "#" in the query cannot add an item or end the query.
    const QByteArray items = "search=" + QUrl::toPercentEncoding(query) + "&filter=gguf&limit="
        + QByteArray::number(limit) + "&sort=downloads&direction=-1";
    // The items are encoded already and strict mode reads them as such: a query of "a&b c" goes
    // out as "a%26b%20c". Percent-encoding yields plain ASCII, so the Latin-1 conversion loses
    // nothing.
    url.setQuery(QString::fromLatin1(items), QUrl::StrictMode);
    return url;
}

// The text is taken by value because the coroutine outlives the call: a reference could dangle
// once it is suspended.
QCoro::Task<QList<LocalModelInfo>> HuggingFaceModelService::searchRemoteModels(QString query, int limit,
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
    // Parsing is all or nothing, so one malformed hit makes the whole search throw.
    const QList<HuggingFaceSearchResult> hits = HuggingFaceSearchResult::parseList(answer.body);
    const LocalModelRegistry &registry = LocalModelRegistry::shared();
    QList<LocalModelInfo> models;
    for (const HuggingFaceSearchResult &hit : hits) {
        // Only repositories a download can use: GGUF weights, and an id that names a folder of its own.
        if (isGgufRepository(hit) && ModelHubFiles::isValidRepositoryId(hit.modelId))
            models.append(LocalModelInfo(hit.modelId, registry.modelType(hit.modelId)));
    }
    co_return models;
}

QCoro::Task<QList<LocalModelInfo>> HuggingFaceModelService::searchModels(QString query, int limit, bool includeRemote,
                                                                       std::stop_token stop)
{
    const LocalModelRegistry &registry = LocalModelRegistry::shared();
    // The catalogue comes first, so its entry wins when the hub offers a model of the same name.
    QList<LocalModelInfo> list = registry.llmModels() + registry.vlmModels();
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
    QList<LocalModelInfo> unique;
    QSet<QString> seen;
    const QString needle = query.toLower();
    for (const LocalModelInfo &m : std::as_const(list)) {
        const QString name = m.name();
        // Names are compared, not ids, so two repositories whose models share a name show up once,
        // as the earlier of the two.
        if (seen.contains(name))
            continue;
        seen.insert(name);
        // Hub hits are filtered by name as well: one that the hub found through some other text is
        // dropped here.
        if (query.isEmpty() || name.toLower().contains(needle))
            unique.append(m);
    }
    // A negative length would make mid() return the whole list, so a negative limit is raised to 0
    // and gives none. The cap counts the joined list: with a limit of 20 and 15 catalogue matches,
    // at most 5 hub models remain.
    co_return unique.mid(0, std::max(0, limit));
}

std::pair<QList<LocalModelInfo>, QList<LocalModelInfo>> HuggingFaceModelService::groupByType(const QList<LocalModelInfo> &models)
{
    std::pair<QList<LocalModelInfo>, QList<LocalModelInfo>> groups;
    for (const LocalModelInfo &m : models)
        (m.type == LocalModelType::llm ? groups.first : groups.second).append(m);
    return groups;
}

// The id goes into the path without encoding, so it is checked first. Unlike the search, a status
// other than 200 is an empty result and not an error; a failed request or an unreadable record
// still throws.
QCoro::Task<std::optional<HuggingFaceModel>> HuggingFaceModelService::fetchModelDetails(QString id)
{
    if (!ModelHubFiles::isValidRepositoryId(id))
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
