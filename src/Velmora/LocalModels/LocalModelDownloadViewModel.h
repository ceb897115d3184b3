#pragma once

// One model as one row of a model list: what the download manager knows of
// it and what the row's buttons do. The row keeps no download state of its
// own: its task is the manager's first task for a model of the same name.

#include "Velmora/LocalModels/LocalModelDownloader.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class LocalModelDownloadViewModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LocalModelDownloadViewModel)
    // The model: a repository id, or a folder's path (starting with "/").
    Q_PROPERTY(QString modelId READ modelId WRITE setModelId NOTIFY changed)
    Q_PROPERTY(QString modelType READ modelType WRITE setModelType NOTIFY changed)
    Q_PROPERTY(bool hideCheckmark MEMBER m_hideCheckmark NOTIFY changed)
    // The manager acted on; the application's when none is set.
    Q_PROPERTY(velmora::LocalModelDownloader *downloader READ downloader WRITE setDownloader NOTIFY changed)
    // The hub asked for the size of a model that is not downloaded; the
    // setting's when empty. No lookup at all while lookUpSize is false.
    Q_PROPERTY(QUrl hub MEMBER m_hub NOTIFY changed)
    Q_PROPERTY(bool lookUpSize MEMBER m_lookUpSize NOTIFY changed)

    Q_PROPERTY(QString name READ name NOTIFY changed)
    // "download", "downloaded", "waiting", "downloading", "paused" or "failed".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool showCheckmark READ showCheckmark NOTIFY changed)
    Q_PROPERTY(QString modelSize MEMBER m_modelSize NOTIFY changed)

    Q_PROPERTY(bool showDeleteAlert MEMBER m_showDeleteAlert NOTIFY changed)
    Q_PROPERTY(bool showErrorAlert READ showErrorAlert NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool showNetworkErrorAlert READ showNetworkErrorAlert NOTIFY changed)
    Q_PROPERTY(QString networkErrorMessage READ networkErrorMessage NOTIFY changed)

public:
    explicit LocalModelDownloadViewModel(QObject *parent = nullptr);

    QString modelId() const { return m_modelId; }
    void setModelId(const QString &id);
    QString modelType() const { return m_modelType; }
    void setModelType(const QString &type);
    LocalModelDownloader *downloader() const;
    void setDownloader(LocalModelDownloader *downloader);

    QString name() const;
    QString state() const;
    double progress() const;
    bool showCheckmark() const { return !m_hideCheckmark && state() == u"downloaded"; }
    bool showErrorAlert() const { return m_showErrorAlert; }
    QString errorMessage() const { return m_errorMessage; }
    bool showNetworkErrorAlert() const { return m_showNetworkErrorAlert; }
    QString networkErrorMessage() const { return m_networkErrorMessage; }

    // The row came on screen: its size is measured or asked again.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void download();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void requestDelete();
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void dismissError();
    Q_INVOKABLE void dismissNetworkError();

    // The task the row shows, if any.
    std::optional<LocalModelDownloadTask> downloadTask() const;
    // How long a failed task stays before the row removes it.
    static inline int failedTaskRemovalMs = 100;

Q_SIGNALS:
    void changed();

private:
    LocalModelInfo model() const;
    void loadModelSize();
    void managerChanged();

    QString m_modelId;
    QString m_modelType = QStringLiteral("llm");
    bool m_hideCheckmark = false;
    QPointer<LocalModelDownloader> m_downloader;
    QMetaObject::Connection m_tasksConnection;
    QMetaObject::Connection m_modelsConnection;
    QUrl m_hub;
    bool m_lookUpSize = true;
    QString m_modelSize;
    bool m_showDeleteAlert = false;
    bool m_showErrorAlert = false;
    QString m_errorMessage;
    bool m_showNetworkErrorAlert = false;
    QString m_networkErrorMessage;
    QString m_failureShownFor; // the failed task whose alert was raised
};

} // namespace velmora
