/*
 * Fills two list models from a download manager, again at each of its two change signals and
 * whenever the screen appears.
 */
#include "Velmora/LocalModels/LocalModelSettingScreenModel.h"

namespace velmora {

void LocalModelSettingScreenModel::setDownloader(LocalModelDownloader *downloader)
{
    if (downloader == m_downloader)
        return;
    // The old manager's signals are cut first, or it would go on triggering refreshes here.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_downloader = downloader;
    if (downloader) {
        m_connections = {connect(downloader, &LocalModelDownloader::downloadTasksChanged, this, &LocalModelSettingScreenModel::refresh),
                         connect(downloader, &LocalModelDownloader::downloadedModelsChanged, this, &LocalModelSettingScreenModel::refresh)};
    }
    refresh();
    Q_EMIT downloaderChanged();
}

void LocalModelSettingScreenModel::appear()
{
    // downloader() alone would fall back on the shared manager without connecting to its signals.
    if (!m_downloader)
        setDownloader(&LocalModelDownloader::shared());
    downloader()->scanDownloadedModels();
    refresh();
}

void LocalModelSettingScreenModel::refresh()
{
    m_downloaded.setModels(downloader()->downloadedModelInfos());
    m_downloading.setModels(downloader()->downloadingModelInfos());
}

} // namespace velmora
