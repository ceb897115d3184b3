/*
 * Feeds a model picker from two sources: the registry merged with the downloads, or a hub search.
 * Typing goes through setKeyword, which cancels the search under way and restarts the timer; the
 * timeout then starts performSearch, a coroutine with its own stop source. Every result passes
 * through setLists, so the two typed lists and the combined one change together. Loading and error
 * state go through setState, which signals only real changes.
 */
#include "Velmora/LocalModels/MLXModelSheetModel.h"

#include "MLXLLMClient/MLXModelRegistry.h"

#include <QSet>

namespace velmora {

MLXModelSheetModel::MLXModelSheetModel(QObject *parent) : QObject(parent)
{
    // Single shot, so a restart at each key leaves one timeout after the last: keys at 0, 300 and
    // 600 ms search once, at 1100 ms.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(500);
    connect(&m_debounce, &QTimer::timeout, this, &MLXModelSheetModel::startSearch);
    setLists(MLXModelRegistry::shared().llmModels(), MLXModelRegistry::shared().vlmModels());
}

void MLXModelSheetModel::setLists(QList<MLXModelInfo> llm, QList<MLXModelInfo> vlm)
{
    // The joined list is built first, because the moves below give the arguments away.
    m_rows.setModels(llm + vlm);
    m_llm.setModels(std::move(llm));
    m_vlm.setModels(std::move(vlm));
}

MLXModelSheetModel::~MLXModelSheetModel()
{
    if (m_search)
        m_search->request_stop();
}

MLXDownloader *MLXModelSheetModel::downloader() const
{
    return m_downloader ? m_downloader.data() : &MLXDownloader::shared();
}

void MLXModelSheetModel::setDownloader(MLXDownloader *downloader)
{
    if (downloader == m_downloader)
        return;
    disconnect(m_connection);
    m_downloader = downloader;
    // With null there is nothing to listen to, and downloader() falls back to the shared one.
    if (downloader)
        m_connection = connect(downloader, &MLXDownloader::downloadedModelsChanged, this, &MLXModelSheetModel::downloadedModelsChanged);
    Q_EMIT downloaderChanged();
}

void MLXModelSheetModel::setState(bool loading, QString error)
{
    if (loading == m_isLoading && error == m_searchError)
        return;
    m_isLoading = loading;
    m_searchError = std::move(error);
    Q_EMIT stateChanged();
}

void MLXModelSheetModel::appear()
{
    if (!m_downloader)
        setDownloader(&MLXDownloader::shared());
    loadDefaultModels();
}

QList<MLXModelInfo> MLXModelSheetModel::mergeUniqueModels(const QList<MLXModelInfo> &a, const QList<MLXModelInfo> &b)
{
    QList<MLXModelInfo> merged;
    QSet<QString> seen;
    for (const QList<MLXModelInfo> *list : {&a, &b}) {
        for (const MLXModelInfo &m : *list) {
            if (!seen.contains(m.name())) {
                seen.insert(m.name());
                merged.append(m);
            }
        }
    }
    // Names are unique by now, so this only orders them. With a = [Q, B] and b = [B, C], the B of
    // a is kept and the result is B, C, Q.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const MLXModelInfo &x, const MLXModelInfo &y) { return x.name() < y.name(); });
    return merged;
}

void MLXModelSheetModel::loadDefaultModels()
{
    const MLXModelRegistry &registry = MLXModelRegistry::shared();
    const auto [d1, d2] = HuggingFaceModelService::groupByType(downloader()->downloadedModelInfos());
    setLists(mergeUniqueModels(registry.llmModels(), d1), mergeUniqueModels(registry.vlmModels(), d2));
    // The error is kept, so the message of a failed search stays when performSearch falls back to
    // these lists.
    setState(false, m_searchError);
}

void MLXModelSheetModel::setKeyword(const QString &keyword)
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
    if (keyword.trimmed().isEmpty()) {
        loadDefaultModels();
        return;
    }
    m_debounce.start();
}

void MLXModelSheetModel::startSearch()
{
    // Each search gets its own source, so stopping an old one cannot touch its successor.
    m_search = std::make_shared<std::stop_source>();
    performSearch(m_keyword, m_search);
}

QCoro::Task<> MLXModelSheetModel::performSearch(QString query, std::shared_ptr<std::stop_source> stop)
{
    // The object may be destroyed while the search is awaited; query and stop live in the
    // coroutine's frame, this does not.
    QPointer<MLXModelSheetModel> self(this);
    setState(true, QString());
    if (query.trimmed().isEmpty()) {
        loadDefaultModels();
        co_return;
    }
    HuggingFaceModelService service(m_hub.isEmpty() ? HuggingFaceModelService::shared()
                                                    : HuggingFaceModelService([hub = m_hub] { return hub; }));
    std::optional<QList<MLXModelInfo>> found;
    QString error;
    try {
        auto searching = service.searchModels(query, 100, true, stop->get_token());
        found = co_await std::move(searching);
    } catch (const std::exception &e) {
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
        setState(false, error);
        loadDefaultModels();
    }
}

void MLXModelSheetModel::downloadedModelsChanged()
{
    // Search results stay put when the downloads change; only the default lists are merged with
    // them.
    if (m_keyword.trimmed().isEmpty())
        loadDefaultModels();
}

} // namespace velmora
