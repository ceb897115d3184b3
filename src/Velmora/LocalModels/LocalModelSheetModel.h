#pragma once

// The model browser: with no search text the registry's models merged with
// the downloaded ones; with a text, after half a second without typing, the
// hub search's results. Only the latest search reaches the lists.

#include "Velmora/LocalModels/HuggingFaceModelService.h"
#include "Velmora/LocalModels/LocalModelDownloader.h"
#include "Velmora/LocalModels/LocalModelListModel.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <stop_token>

namespace velmora {

class LocalModelSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::LocalModelDownloader *downloader READ downloader WRITE setDownloader NOTIFY downloaderChanged)
    // The hub searched; the setting's when empty.
    Q_PROPERTY(QUrl hub MEMBER m_hub NOTIFY downloaderChanged)
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY keywordChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString searchError READ searchError NOTIFY stateChanged)
    Q_PROPERTY(velmora::LocalModelListModel *llmModels READ llmModels CONSTANT)
    Q_PROPERTY(velmora::LocalModelListModel *vlmModels READ vlmModels CONSTANT)
    // Both lists in one, the language models first: what a single list view shows.
    Q_PROPERTY(velmora::LocalModelListModel *rows READ rows CONSTANT)
    Q_PROPERTY(int debounceMs READ debounceMs WRITE setDebounceMs NOTIFY stateChanged)

public:
    explicit LocalModelSheetModel(QObject *parent = nullptr);
    ~LocalModelSheetModel() override;

    LocalModelDownloader *downloader() const;
    void setDownloader(LocalModelDownloader *downloader);
    QString keyword() const { return m_keyword; }
    void setKeyword(const QString &keyword);
    bool isLoading() const { return m_isLoading; }
    QString searchError() const { return m_searchError; }
    LocalModelListModel *llmModels() { return &m_llm; }
    LocalModelListModel *vlmModels() { return &m_vlm; }
    LocalModelListModel *rows() { return &m_rows; }
    int debounceMs() const { return m_debounce.interval(); }
    void setDebounceMs(int ms) { m_debounce.setInterval(ms); }

    // The sheet came on screen.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void loadDefaultModels();
    // A and B joined without repeated names (the first kept), by name.
    static QList<LocalModelInfo> mergeUniqueModels(const QList<LocalModelInfo> &a, const QList<LocalModelInfo> &b);

Q_SIGNALS:
    void downloaderChanged();
    void keywordChanged();
    void stateChanged();

private:
    void startSearch();
    QCoro::Task<> performSearch(QString query, std::shared_ptr<std::stop_source> stop);
    void downloadedModelsChanged();
    void setState(bool loading, QString error);
    void setLists(QList<LocalModelInfo> llm, QList<LocalModelInfo> vlm);

    QPointer<LocalModelDownloader> m_downloader;
    QMetaObject::Connection m_connection;
    QUrl m_hub;
    QString m_keyword;
    bool m_isLoading = false;
    QString m_searchError;
    LocalModelListModel m_llm;
    LocalModelListModel m_vlm;
    LocalModelListModel m_rows;
    QTimer m_debounce;
    std::shared_ptr<std::stop_source> m_search;
};

} // namespace velmora
