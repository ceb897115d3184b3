/*
 * Feeds three lists from two sources: registry models merged with downloaded ones when the keyword
 * is blank, search results otherwise. A keyword change stops the running search and restarts the
 * timer, whose timeout starts a coroutine with its own stop source; after its wait the coroutine
 * checks that source before touching the lists. Both sources end in setLists, and loading and
 * error changes go through setState.
 */
#include "Velmora/LocalModels/LocalModelSheetModel.h"

#include "LocalLLMClient/LocalModelRegistry.h"

#include <QSet>

namespace velmora {

LocalModelSheetModel::LocalModelSheetModel(QObject *parent) : QObject(parent)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(500);
    connect(&m_debounce, &QTimer::timeout, this, &LocalModelSheetModel::startSearch);
    setLists(LocalModelRegistry::shared().llmModels(), LocalModelRegistry::shared().vlmModels());
}

void LocalModelSheetModel::setLists(QList<LocalModelInfo> llm, QList<LocalModelInfo> vlm)
{
    // The joined list is built first, since the moves below give away the content of llm and vlm.
    m_rows.setModels(llm + vlm);
    m_llm.setModels(std::move(llm));
    m_vlm.setModels(std::move(vlm));
}

LocalModelSheetModel::~LocalModelSheetModel()
{
    if (m_search)
        m_search->request_stop();
}

LocalModelDownloader *LocalModelSheetModel::downloader() const
{
    return m_downloader ? m_downloader.data() : &LocalModelDownloader::shared();
}

void LocalModelSheetModel::setDownloader(LocalModelDownloader *downloader)
{
    if (downloader == m_downloader)
        return;
    disconnect(m_connection);
    m_downloader = downloader;
    if (downloader)
        m_connection = connect(downloader, &LocalModelDownloader::downloadedModelsChanged, this, &LocalModelSheetModel::downloadedModelsChanged);
    Q_EMIT downloaderChanged();
}

void LocalModelSheetModel::setState(bool loading, QString error)
{
    if (loading == m_isLoading && error == m_searchError)
        return;
    m_isLoading = loading;
    m_searchError = std::move(error);
    Q_EMIT stateChanged();
}

void LocalModelSheetModel::appear()
{
    if (!m_downloader)
        setDownloader(&LocalModelDownloader::shared());
    loadDefaultModels();
}

QList<LocalModelInfo> LocalModelSheetModel::mergeUniqueModels(const QList<LocalModelInfo> &a, const QList<LocalModelInfo> &b)
{
    QList<LocalModelInfo> merged;
    QSet<QString> seen;
    // a is walked first, so for a name in both lists its entry stays and b's is dropped.
    for (const QList<LocalModelInfo> *list : {&a, &b}) {
        for (const LocalModelInfo &m : *list) {
            if (!seen.contains(m.name())) {
                seen.insert(m.name());
                merged.append(m);
            }
        }
    }
    // The order is case-sensitive: "Zeta" comes before "alpha".
    std::stable_sort(merged.begin(), merged.end(),
                     [](const LocalModelInfo &x, const LocalModelInfo &y) { return x.name() < y.name(); });
    return merged;
}

void LocalModelSheetModel::loadDefaultModels()
{
    const LocalModelRegistry &registry = LocalModelRegistry::shared();
    const auto [d1, d2] = HuggingFaceModelService::groupByType(downloader()->downloadedModelInfos());
    setLists(mergeUniqueModels(registry.llmModels(), d1), mergeUniqueModels(registry.vlmModels(), d2));
    // Ends loading but passes the error through, so a failed search can show these lists with its
    // message.
    setState(false, m_searchError);
}

void LocalModelSheetModel::setKeyword(const QString &keyword)
{
    if (keyword == m_keyword)
        return;
    m_keyword = keyword;
    Q_EMIT keywordChanged();
    // Every change drops the search under way and the pending one.
    if (m_search) {
        m_search->request_stop();
        m_search.reset();
    }
    m_debounce.stop();
    // Blank text needs no search, so the default lists return without the delay.
    if (keyword.trimmed().isEmpty()) {
        loadDefaultModels();
        return;
    }
    m_debounce.start();
}

void LocalModelSheetModel::startSearch()
{
    // A fresh source per search: the coroutine shares its ownership, so it can still read the stop
    // state after setKeyword has reset m_search.
    m_search = std::make_shared<std::stop_source>();
    performSearch(m_keyword, m_search);
}

QCoro::Task<> LocalModelSheetModel::performSearch(QString query, std::shared_ptr<std::stop_source> stop)
{
    // The object may be destroyed during the wait; this pointer then turns null and the members
    // are left alone.
    QPointer<LocalModelSheetModel> self(this);
    setState(true, QString());
    if (query.trimmed().isEmpty()) {
        loadDefaultModels();
        co_return;
    }
    HuggingFaceModelService service(m_hub.isEmpty() ? HuggingFaceModelService::shared()
                                                    : HuggingFaceModelService([hub = m_hub] { return hub; }));
    std::optional<QList<LocalModelInfo>> found;
    QString error;
    try {
        auto searching = service.searchModels(query, 100, true, stop->get_token());
        found = co_await std::move(searching);
    } catch (const std::exception &e) {
        // Held back until after the check below, so a replaced search's error is dropped too.
        error = errorMessage(e);
    }
    // A search that a later change replaced shows nothing.
    if (!self || stop->stop_requested())
        co_return;
    if (found) {
        const auto [llm, vlm] = HuggingFaceModelService::groupByType(*found);
        setLists(llm, vlm);
        setState(false, QString());
    } else {
        // The error is set first because loadDefaultModels keeps the one it finds.
        setState(false, error);
        loadDefaultModels();
    }
}

void LocalModelSheetModel::downloadedModelsChanged()
{
    // With a search text present, the lists keep the search's results when the downloaded models
    // change.
    if (m_keyword.trimmed().isEmpty())
        loadDefaultModels();
}

} // namespace velmora
