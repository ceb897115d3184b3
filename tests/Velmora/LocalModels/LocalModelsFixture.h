#pragma once

// What the local-model tests share: a download manager's environment whose
// transfers fetch from a fake hub into folders of the test, and the wait for
// stopped transfers to end.

#include "LocalLLMClient/ModelHubDownloader.h"
#include "Velmora/LocalModels/LocalModelDownloader.h"

#include "support/Await.h"

#include <QDir>
#include <QUrl>

namespace velmora::test {

// Models land in <base>/models/mlx-community, partial downloads in <base>/temp_downloads.
inline LocalModelDownloaderEnvironment hubEnvironment(const QString &base, const QUrl &hub)
{
    LocalModelDownloaderEnvironment env;
    env.modelsDirectory = QDir(base).filePath(QStringLiteral("models/mlx-community"));
    env.tempDownloadsDirectory = QDir(base).filePath(QStringLiteral("temp_downloads"));
    env.download = [hub](LocalModelIdentifier m, QString b, ModelHubDownloader::ProgressHandler p,
                         std::stop_token s) -> QCoro::Task<QString> {
        ModelHubDownloader downloader(hub);
        co_return co_await downloader.download(std::move(m), std::move(b), std::move(p), s);
    };
    return env;
}

// A stopped transfer's thread ends a moment after its test; none may outlive
// the hub and the folders it writes into.
inline bool transfersEnded()
{
    return spinUntil([] { return ModelHubDownloader::liveTransfers() == 0; });
}

} // namespace velmora::test
