#pragma once

// The on-device models screen: the downloaded models and the unfinished
// downloads, both as the download manager lists them, redrawn on every
// change it announces.

#include "Velmora/LocalModels/LocalModelDownloader.h"
#include "Velmora/LocalModels/LocalModelListModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class LocalModelSettingScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::LocalModelDownloader *downloader READ downloader WRITE setDownloader NOTIFY downloaderChanged)
    Q_PROPERTY(velmora::LocalModelListModel *downloaded READ downloaded CONSTANT)
    Q_PROPERTY(velmora::LocalModelListModel *downloading READ downloading CONSTANT)

public:
    explicit LocalModelSettingScreenModel(QObject *parent = nullptr) : QObject(parent) {}

    LocalModelDownloader *downloader() const { return m_downloader ? m_downloader.data() : &LocalModelDownloader::shared(); }
    void setDownloader(LocalModelDownloader *downloader);
    LocalModelListModel *downloaded() { return &m_downloaded; }
    LocalModelListModel *downloading() { return &m_downloading; }

    // The screen came on screen: models put in the folder by hand since are listed.
    Q_INVOKABLE void appear();

Q_SIGNALS:
    void downloaderChanged();

private:
    void refresh();

    QPointer<LocalModelDownloader> m_downloader;
    QList<QMetaObject::Connection> m_connections;
    LocalModelListModel m_downloaded;
    LocalModelListModel m_downloading;
};

} // namespace velmora
