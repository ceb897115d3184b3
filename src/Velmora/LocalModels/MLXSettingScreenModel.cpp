/*
 * Keeps two lists in step with a downloader by refilling both from it at each of its two change
 * signals. Switching downloaders drops the old connections first, then refreshes before announcing
 * the change.
 */
#include "Velmora/LocalModels/MLXSettingScreenModel.h"

namespace velmora {

void MLXSettingScreenModel::setDownloader(MLXDownloader *downloader)
{
    if (downloader == m_downloader)
        return;
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_downloader = downloader;
    if (downloader) {
        m_connections = {connect(downloader, &MLXDownloader::downloadTasksChanged, this, &MLXSettingScreenModel::refresh),
                         connect(downloader, &MLXDownloader::downloadedModelsChanged, this, &MLXSettingScreenModel::refresh)};
    }
    refresh();
    Q_EMIT downloaderChanged();
}

void MLXSettingScreenModel::appear()
{
    if (!m_downloader)
        setDownloader(&MLXDownloader::shared());
    downloader()->scanDownloadedModels();
    // Refilled here too, so the lists are right even if the scan signals no change.
    refresh();
}

void MLXSettingScreenModel::refresh()
{
    m_downloaded.setModels(downloader()->downloadedModelInfos());
    m_downloading.setModels(downloader()->downloadingModelInfos());
}

} // namespace velmora
