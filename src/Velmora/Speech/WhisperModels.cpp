/*
 * Lists the downloadable whisper models and finds the file of the one to use. The order of the
 * registry is also the order of preference: installedWhisperModelPath() tries the chosen name
 * first and then takes the first entry whose file is on disk. Nothing is cached about installed
 * files, so a finished download or a deletion counts from the next call.
 */
#include "Velmora/Speech/WhisperModels.h"

#include "LocalLLMClient/ModelHubDownloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora {

namespace {

// Its texts are filed under WhisperModels.
struct WhisperRegistry {
    // The macro leaves the access at private, hence the public: that follows.
    Q_DECLARE_TR_FUNCTIONS(WhisperModels)

public:
    static QList<WhisperModelInfo> make()
    {
        const QString repository = QStringLiteral("ggerganov/whisper.cpp");
        return {
            {QStringLiteral("base"), tr("Base"), repository, QStringLiteral("ggml-base.bin"), 147951465,
             tr("Fast, good for dictation in most languages")},
            {QStringLiteral("small"), tr("Small"), repository, QStringLiteral("ggml-small.bin"), 487601967,
             tr("More accurate, slower")},
            {QStringLiteral("tiny"), tr("Tiny"), repository, QStringLiteral("ggml-tiny.bin"), 77691713,
             tr("Fastest, least accurate")},
            {QStringLiteral("base.en"), tr("Base (English)"), repository, QStringLiteral("ggml-base.en.bin"), 147964211,
             tr("English only")},
        };
    }
};

} // namespace

const QList<WhisperModelInfo> &whisperModelRegistry()
{
    // Built at the first call, which also fixes the translated texts: a translator installed later
    // does not change them.
    static const QList<WhisperModelInfo> registry = WhisperRegistry::make();
    return registry;
}

QString whisperModelsFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/whisper-models");
    QDir().mkpath(folder);
    return folder;
}

QString whisperModelPath(const WhisperModelInfo &info, const QString &folder)
{
    // Must follow the layout the downloader uses, or an installed model would not be found.
    return ModelHubDownloader::snapshotDirectory(info.repository, folder) + QLatin1Char('/') + info.file;
}

QString installedWhisperModelPath(const QString &chosen)
{
    const QString folder = whisperModelsFolder();
    auto pathOf = [&](const WhisperModelInfo &info) {
        const QString path = whisperModelPath(info, folder);
        return QFileInfo(path).isFile() ? path : QString();
    };
    // An empty or unknown name matches no entry, and a chosen model that is not on disk falls
    // through to the default order. With only small and tiny installed, "base" yields small, while
    // "tiny" yields tiny.
    for (const WhisperModelInfo &info : whisperModelRegistry()) {
        if (info.name == chosen) {
            if (const QString path = pathOf(info); !path.isEmpty())
                return path;
        }
    }
    for (const WhisperModelInfo &info : whisperModelRegistry()) {
        if (const QString path = pathOf(info); !path.isEmpty())
            return path;
    }
    return {};
}

} // namespace velmora
