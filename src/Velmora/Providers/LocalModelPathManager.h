#pragma once

// Where the downloaded local models live, where partial downloads go, and how
// large a model is on disk or on the model hub. Nothing here creates folders:
// callers create them when they write.
//
//   base folder         <application data>/huggingface
//   models folder       base + "/models/mlx-community"
//   one model           models folder + "/" + the model's name
//   partial downloads   base + "/temp_downloads"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

class HttpClient;
class SettingsStore;

class LocalModelPathManager {
public:
    // Decided once per process, on first use.
    static const QString &baseDirectory();
    static QString modelsDirectory();
    static QString tempDownloadsDirectory();
    // The folder of one model. A model name comes from outside (a hub search,
    // a download), so a name that could leave the models folder ("", ".", a
    // name with "/" or "\", one starting with "." or holding NUL) has none.
    static std::optional<QString> modelDirectory(const QString &name);

    // The bytes of the files below folder, hidden files and folders skipped;
    // 0 when it does not exist.
    static qint64 folderSize(const QString &folder);
    // The formatted size of a downloaded model's folder ("Zero KB" for a
    // model that is not there).
    static QString localModelSize(const QString &name);

    // The model hub: the setting modelHubURL (of the standard suite, or of
    // the given one) when it is an http(s) address, else the public hub.
    static QUrl hubURL();
    static QUrl hubURL(const SettingsStore &settings);
    // The size of the files a download of a hub model fetches (one
    // quantisation and the image projector, ModelHubFiles::select), formatted;
    // none when the hub cannot be asked or answers with anything but a JSON
    // array (logged).
    static QCoro::Task<std::optional<QString>> remoteModelSize(QString modelId);
    static QCoro::Task<std::optional<QString>> remoteModelSize(QString modelId, QUrl hub, HttpClient &client);

    // A byte count in kilobytes, megabytes or gigabytes (powers of 1000):
    // "Zero KB", "12 KB", "1.5 MB", "3.25 GB".
    static QString formatByteCount(qint64 bytes);
};

} // namespace velmora
