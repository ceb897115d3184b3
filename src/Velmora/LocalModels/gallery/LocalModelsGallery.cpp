/*
 * Builds one downloader per scene name over a temporary folder, with transfers replaced by a
 * coroutine that reports a fixed fraction and waits. The first request for a scene creates its
 * folders, places its models, starts its downloads and remembers the result; later requests get
 * the same object. Only "busy" is filled, while another name yields an empty models folder.
 */
#include "LocalModelsGallery.h"

#include "Velmora/LocalModels/LocalModelDownloader.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QUrl>

#include <chrono>

namespace velmora::gallery {

namespace {

using namespace std::chrono_literals;

// A model folder whose weights file claims the given size without taking it.
void placeModel(const QString &modelsDirectory, const QString &name, qint64 bytes)
{
    const QString folder = QDir(modelsDirectory).filePath(name);
    QDir().mkpath(folder);
    // The weights file carries its folder's name: my-finetune-7b/my-finetune-7b.gguf.
    QFile weights(QDir(folder).filePath(name + QStringLiteral(".gguf")));
    if (weights.open(QIODevice::WriteOnly))
        weights.resize(bytes);
}

// A transfer that reports its model's fixed fraction and then holds until stopped.
QCoro::Task<QString> heldTransfer(QHash<QString, double> fractions, LocalModelIdentifier model, QString base,
                                  ModelHubDownloader::ProgressHandler progress, std::stop_token stop)
{
    // A model without an entry reports 0.
    if (progress)
        progress(fractions.value(model.modelId(), 0.0));
    // Sleeping hands control back to the event loop, and a stop is noticed at the next wake, after
    // about 200 ms at most when the loop is free.
    while (!stop.stop_requested())
        co_await QCoro::sleepFor(200ms);
    co_return base;
}

} // namespace

// The folder and its contents are removed with this struct; the downloaders are only pointed to,
// as the gallery is their QObject parent.
struct LocalModelsGallery::Scenes {
    QTemporaryDir root;
    QHash<QString, LocalModelDownloader *> made;
};

LocalModelsGallery::LocalModelsGallery(QObject *parent) : QObject(parent), m_scenes(std::make_unique<Scenes>()) {}

LocalModelsGallery::~LocalModelsGallery() = default;

QUrl LocalModelsGallery::silentHub()
{
    return QUrl(QStringLiteral("http://127.0.0.1:9"));
}

LocalModelDownloader *LocalModelsGallery::downloader(const QString &scene)
{
    // value() gives null for a scene not yet made, which falls through to building it.
    if (LocalModelDownloader *known = m_scenes->made.value(scene))
        return known;
    const QString base = m_scenes->root.filePath(scene);
    LocalModelDownloaderEnvironment env;
    env.modelsDirectory = QDir(base).filePath(QStringLiteral("models"));
    env.tempDownloadsDirectory = QDir(base).filePath(QStringLiteral("temp_downloads"));
    QDir().mkpath(env.modelsDirectory);
    const QHash<QString, double> fractions{
        {QStringLiteral("bartowski/Phi-3.5-mini-instruct-GGUF"), 0.67},
        {QStringLiteral("bartowski/Llama-3.2-3B-Instruct-GGUF"), 0.42},
        {QStringLiteral("HuggingFaceTB/SmolLM2-1.7B-Instruct-GGUF"), 0.12},
        {QStringLiteral("unsloth/gemma-3-1b-it-GGUF"), 0.85},
    };
    // The fractions are captured by value because this function is called after the local table is
    // gone; heldTransfer copies them again into its own frame.
    env.download = [fractions](LocalModelIdentifier model, QString b, ModelHubDownloader::ProgressHandler p,
                               std::stop_token s) { return heldTransfer(fractions, std::move(model), b, p, s); };
    env.refreshModelLists = [] {};

    // Placed before the downloader exists, so its first look at the folder finds them.
    if (scene == u"busy") {
        placeModel(env.modelsDirectory, QStringLiteral("Qwen3-0.6B-GGUF"), 639'447'744);
        placeModel(env.modelsDirectory, QStringLiteral("gemma-3-4b-it-GGUF"), 3'160'000'000);
        placeModel(env.modelsDirectory, QStringLiteral("my-finetune-7b"), 4'370'000'000);
    }
    auto *downloader = new LocalModelDownloader(std::move(env), this);
    if (scene == u"busy") {
        const auto start = [downloader](const char *id) {
            return downloader->startDownload(LocalModelInfo(QString::fromLatin1(id), LocalModelType::llm));
        };
        const QString paused = start("bartowski/Phi-3.5-mini-instruct-GGUF");
        start("bartowski/Llama-3.2-3B-Instruct-GGUF");
        start("HuggingFaceTB/SmolLM2-1.7B-Instruct-GGUF");
        start("unsloth/gemma-3-1b-it-GGUF");
        start("bartowski/Mistral-7B-Instruct-v0.3-GGUF");
        // Paused once its fraction arrived, which lets the fourth start and leaves the fifth waiting.
        QCoreApplication::processEvents();
        downloader->pauseDownload(paused);
        // A second pass runs what the pause queued before the scene is handed out.
        QCoreApplication::processEvents();
    }
    m_scenes->made.insert(scene, downloader);
    return downloader;
}

} // namespace velmora::gallery
