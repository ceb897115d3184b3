#pragma once

// The on-device models screen: the downloaded models and the unfinished
// downloads, both as the download manager lists them, redrawn on every
// change it announces.

#include "Velmora/LocalModels/MLXDownloader.h"
#include "Velmora/LocalModels/MLXModelListModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class MLXSettingScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::MLXDownloader *downloader READ downloader WRITE setDownloader NOTIFY downloaderChanged)
    Q_PROPERTY(velmora::MLXModelListModel *downloaded READ downloaded CONSTANT)
    Q_PROPERTY(velmora::MLXModelListModel *downloading READ downloading CONSTANT)

public:
    explicit MLXSettingScreenModel(QObject *parent = nullptr) : QObject(parent) {}

    MLXDownloader *downloader() const { return m_downloader ? m_downloader.data() : &MLXDownloader::shared(); }
    void setDownloader(MLXDownloader *downloader);
    MLXModelListModel *downloaded() { return &m_downloaded; }
    MLXModelListModel *downloading() { return &m_downloading; }

    // The screen came on screen: models put in the folder by hand since are listed.
    Q_INVOKABLE void appear();

Q_SIGNALS:
    void downloaderChanged();

private:
    void refresh();

    QPointer<MLXDownloader> m_downloader;
    QList<QMetaObject::Connection> m_connections;
    MLXModelListModel m_downloaded;
    MLXModelListModel m_downloading;
};

} // namespace velmora
