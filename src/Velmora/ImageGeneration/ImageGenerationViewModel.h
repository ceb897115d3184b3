#pragma once

// The state behind the image generation screen: the stored generations as a
// list, oldest first with the newest at the bottom, read page by page; one
// generation at a time sent to an image model and stored with its images;
// and the deletions.
//
// Pages are read by key, not by offset: an older page holds the rows that
// sort before the oldest row loaded so far by (creation time, id), so no row
// is fetched twice or skipped whatever was generated or deleted in between.
// A page reads the rows only; a row's images are read when its view asks.
// Main thread.

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class StoredImage;
class LLMRouter;
class ManagedObjectContext;
class StoredFileReader;
struct GeneratedImage;

// One stored image of a row as its view sees it: its place and id at once,
// its bytes (imageData) once they were read off the main thread; undefined
// until then, empty when the file could not be read.
class StoredImageFile : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(QVariant imageData READ imageData NOTIFY imageDataChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY imageDataChanged)

public:
    StoredImageFile(std::optional<QUuid> id, int index, QObject *parent);
    QString id() const { return m_id ? m_id->toString(QUuid::WithoutBraces) : QString(); }
    std::optional<QUuid> uuid() const { return m_id; }
    int index() const { return m_index; }
    QVariant imageData() const { return m_data; }
    bool loaded() const { return m_data.isValid(); }
    void setImageData(const QByteArray &data);

Q_SIGNALS:
    void imageDataChanged();

private:
    std::optional<QUuid> m_id;
    int m_index = 0;
    QVariant m_data;
};

struct ImageGenerationServices {
    ManagedObjectContext *context = nullptr; // defaultViewContext()
    std::function<LLMRouter()> loadRouter;   // LLMRouter::load(); may throw
    // The folder whose files the rows that list image files may show and delete
    // ("images" in the user's data folder).
    QString imagesFolder;
};

class ImageGenerationViewModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // An older page may still be there (false once a page came back short).
    Q_PROPERTY(bool canLoadPrevious READ canLoadPrevious NOTIFY canLoadPreviousChanged)

public:
    // RowKeyRole: a number that names the loaded row for as long as it is in
    // the list, whatever comes in before it (its index does not).
    enum Role { IdRole = Qt::UserRole + 1, KindRole, PromptRole, ModelRole, DateRole, UrlsRole, RevisionRole, RowKeyRole };
    // How a row is shown: a user bubble, image files listed by URL, stored files, or not at all.
    enum class Kind { user, urls, files, hidden };

    static constexpr int pageSize = 50;

    explicit ImageGenerationViewModel(QObject *parent = nullptr);
    ImageGenerationViewModel(ImageGenerationServices services, QObject *parent = nullptr);
    ~ImageGenerationViewModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A generation in this store is under way (started by this screen or by
    // one that was closed since).
    bool sending() const;
    bool canLoadPrevious() const { return m_canLoadPrevious; }
    const std::vector<std::shared_ptr<StoredImage>> &messages() const { return m_messages; }

    // Replaces the list with the newest page.
    Q_INVOKABLE void loadLatestMessages();
    // Puts the next older page in front; returns how many rows came.
    Q_INVOKABLE int loadPreviousMessages();

    // Sends the prompt to the model's image client and stores what comes
    // back as one generation at the end of the list (of every screen open on
    // the store; it is stored even when this one has gone in the meantime).
    // Failures reach the screen as errorOccurred (source: the provider's name
    // or empty), insufficientQuota or noService.
    QCoro::Task<> generate(QString prompt, QString model, std::optional<QUuid> providerId);
    Q_INVOKABLE void startGeneration(const QString &prompt, const QString &model, const QString &providerId);

    // The stored files of a row, in their order, for its view (StoredImageFile
    // objects, their bytes coming later); held by holder (the view) so that
    // their bytes go when the view goes, or when it asks again for another
    // row. The bytes are never read here.
    Q_INVOKABLE QVariantList filesOf(int row, QObject *holder) const;
    // The same for the row of a key (RowKeyRole): a view that asks by key is
    // not asked again when rows come in before its own.
    Q_INVOKABLE QVariantList filesOfKey(int key, QObject *holder) const;
    // The file a URL of a row shows: inside the images folder by name, else
    // nothing (an empty URL) so that no other file is read.
    Q_INVOKABLE QUrl displayUrl(const QString &url) const;

    // Deletes the whole row (store first; the list follows when that worked).
    Q_INVOKABLE void deleteRow(int row);
    // Deletes some of a row's stored files, and the row with them when removesAll.
    Q_INVOKABLE void deleteFiles(int row, const QVariantList &files, bool removesAll);
    // Drops one listed file of a row (the row too when it was its last) and
    // removes the file itself only when it lies inside the images folder.
    Q_INVOKABLE void deleteUrl(int row, const QString &url);
    // Copies a listed file (only from inside the images folder) to destination.
    Q_INVOKABLE bool saveUrl(const QString &url, const QString &destination);
    // Asks where to save it (FileImageItem's save question), then saveUrl.
    Q_INVOKABLE void saveUrlAs(const QString &url);
    // A uniquely named copy of a listed file for dragging out; empty when refused.
    Q_INVOKABLE QUrl dragCopy(const QString &url);

    static Kind kindOf(const StoredImage &row);
    // The model and prompt of a row's params (its own record or the older request form).
    static std::optional<std::pair<QString, QString>> paramsOf(const StoredImage &row);

Q_SIGNALS:
    void sendingChanged();
    void countChanged();
    void canLoadPreviousChanged();
    void errorOccurred(const QString &source, const QString &message);
    void insufficientQuota();
    void noService();
    // Rows came in front of the list (for the view to keep its place).
    void previousLoaded(int count);
    // A generation was appended.
    void generated();

private:
    struct Key {
        qint64 createdAt = 0;
        std::optional<QUuid> id;
    };
    std::vector<std::shared_ptr<StoredImage>> fetchPage(const std::optional<Key> &before) const;
    class Run;
    // The generation's row with its images, saved. Throws when none of the
    // images decodes or the save fails (then nothing of it stays behind).
    static std::shared_ptr<StoredImage> storeGeneration(ManagedObjectContext &store, const QList<GeneratedImage> &images,
                                                    const QString &prompt, const QString &model);
    void appendStored(const std::shared_ptr<StoredImage> &row);
    void removeRow(int row);
    // The row's files changed: its view reads them again.
    void touch(int row);
    void setCanLoadPrevious(bool can);
    std::optional<QString> acceptedPath(const QString &url) const;
    QCoro::Task<> runGeneration(QString prompt, QString model, std::optional<QUuid> providerId,
                                std::shared_ptr<bool> alive);
    ManagedObjectContext &context() const;
    StoredFileReader &fileReader() const;

    ImageGenerationServices m_services;
    std::vector<std::shared_ptr<StoredImage>> m_messages;
    std::optional<Key> m_oldest;
    QHash<const StoredImage *, int> m_revisions;
    // Given on first sight, dropped with the row.
    mutable QHash<const StoredImage *, int> m_keys;
    mutable int m_lastKey = 0;
    bool m_canLoadPrevious = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    mutable std::unique_ptr<StoredFileReader> m_fileReader;
};

} // namespace velmora
