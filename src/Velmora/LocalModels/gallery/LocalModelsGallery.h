#pragma once

// The local-model screens' gallery data: download managers over a models
// folder of their own (never the user's), with models on disk and downloads
// held at fixed points, and no network at all.

#include "Velmora/LocalModels/LocalModelDownloader.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora::gallery {

class LocalModelsGallery : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit LocalModelsGallery(QObject *parent = nullptr);
    ~LocalModelsGallery() override;

    // "empty": nothing downloaded; "busy": three models on disk, three
    // downloads running, one paused and one waiting its turn.
    Q_INVOKABLE velmora::LocalModelDownloader *downloader(const QString &scene);
    // A hub address on loopback where nothing answers: searches fall back to
    // the catalogue's matches.
    Q_INVOKABLE static QUrl silentHub();

private:
    struct Scenes;
    std::unique_ptr<Scenes> m_scenes;
};

} // namespace velmora::gallery
