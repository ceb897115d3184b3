#pragma once

// The model browser: with no search text the registry's models merged with
// the downloaded ones; with a text, after half a second without typing, the
// hub search's results. Only the latest search reaches the lists.

#include "Velmora/LocalModels/HuggingFaceModelService.h"
#include "Velmora/LocalModels/MLXDownloader.h"
#include "Velmora/LocalModels/MLXModelListModel.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <stop_token>

namespace velmora {

class MLXModelSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::MLXDownloader *downloader READ downloader WRITE setDownloader NOTIFY downloaderChanged)
    // The hub searched; the setting's when empty.
    Q_PROPERTY(QUrl hub MEMBER m_hub NOTIFY downloaderChanged)
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY keywordChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString searchError READ searchError NOTIFY stateChanged)
    Q_PROPERTY(velmora::MLXModelListModel *llmModels READ llmModels CONSTANT)
    Q_PROPERTY(velmora::MLXModelListModel *vlmModels READ vlmModels CONSTANT)
    // Both lists in one, the language models first: what a single list view shows.
    Q_PROPERTY(velmora::MLXModelListModel *rows READ rows CONSTANT)
    Q_PROPERTY(int debounceMs READ debounceMs WRITE setDebounceMs NOTIFY stateChanged)

public:
    explicit MLXModelSheetModel(QObject *parent = nullptr);
    ~MLXModelSheetModel() override;

    MLXDownloader *downloader() const;
    void setDownloader(MLXDownloader *downloader);
    QString keyword() const { return m_keyword; }
    void setKeyword(const QString &keyword);
    bool isLoading() const { return m_isLoading; }
    QString searchError() const { return m_searchError; }
    MLXModelListModel *llmModels() { return &m_llm; }
    MLXModelListModel *vlmModels() { return &m_vlm; }
    MLXModelListModel *rows() { return &m_rows; }
    int debounceMs() const { return m_debounce.interval(); }
    void setDebounceMs(int ms) { m_debounce.setInterval(ms); }

    // The sheet came on screen.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void loadDefaultModels();
    // A and B joined without repeated names (the first kept), by name.
    static QList<MLXModelInfo> mergeUniqueModels(const QList<MLXModelInfo> &a, const QList<MLXModelInfo> &b);

Q_SIGNALS:
    void downloaderChanged();
    void keywordChanged();
    void stateChanged();

private:
    void startSearch();
    QCoro::Task<> performSearch(QString query, std::shared_ptr<std::stop_source> stop);
    void downloadedModelsChanged();
    void setState(bool loading, QString error);
    void setLists(QList<MLXModelInfo> llm, QList<MLXModelInfo> vlm);

    QPointer<MLXDownloader> m_downloader;
    QMetaObject::Connection m_connection;
    QUrl m_hub;
    QString m_keyword;
    bool m_isLoading = false;
    QString m_searchError;
    MLXModelListModel m_llm;
    MLXModelListModel m_vlm;
    MLXModelListModel m_rows;
    QTimer m_debounce;
    std::shared_ptr<std::stop_source> m_search;
};

} // namespace velmora
