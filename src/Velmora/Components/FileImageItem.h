#pragma once

// One stored image drawn as a tile, with what the tile does with it as a
// file. The bytes (a file record's data, or given directly) are decoded off
// the main thread each time the tile comes on screen and released when it
// leaves; meanwhile, or for bytes that are no image, the tile's placeholder
// shows. Once decoded, the image is written once (one job per tile) as a JPEG
// into the cache folder "images", named by its digest; that file is what a
// click and Delete act on (Save writes the bytes as they came instead). A
// drag hands over a copy in a private folder of the user's (0700). Tiles of
// the same bytes share that file: deleting one tile keeps it while another
// tile uses it.

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QThreadPool>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class FileImageItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A file record, or any object holding the bytes as its imageData property.
    Q_PROPERTY(QObject *file READ file WRITE setFile NOTIFY sourceChanged)
    Q_PROPERTY(QByteArray imageData READ imageData WRITE setImageData NOTIFY sourceChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY phaseChanged)
    Q_PROPERTY(QUrl fileUrl READ fileUrl NOTIFY fileUrlChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // The bytes are still on their way (read from the store elsewhere): the
    // tile shows its progress and decodes nothing until this turns false.
    Q_PROPERTY(bool pending READ pending WRITE setPending NOTIFY pendingChanged)

public:
    enum class Phase { Loading, Error, Success };
    Q_ENUM(Phase)
    // Asks where to save a copy; empty means the user cancelled. An empty
    // asker puts the file dialog back.
    using SaveAsker = std::function<QString(const QString &suggestedName)>;

    explicit FileImageItem(QQuickItem *parent = nullptr);
    ~FileImageItem() override;

    QObject *file() const { return m_file; }
    void setFile(QObject *file);
    QByteArray imageData() const { return m_data; }
    void setImageData(const QByteArray &data);
    Phase phase() const { return m_phase; }
    QSize imageSize() const { return m_imageSize; }
    QUrl fileUrl() const { return m_url; }
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool pending() const { return m_pending; }
    void setPending(bool pending);

    // The image's file, starting its write when the image is decoded and no
    // write runs yet; empty until the file is known.
    Q_INVOKABLE QUrl imageFileURL();
    // A copy of the file in the private drag folder, for dragging out; empty
    // while the file is not known.
    Q_INVOKABLE QUrl dragFileURL();
    // Asks for a destination and writes the image's own bytes there, in its
    // own format; an existing file is left as it is ("Failed to copy file:
    // ..." on the console).
    Q_INVOKABLE void saveImageFile();
    // Announces deleteRequested first, then removes the cached file, unless
    // another tile shows the same bytes from it; a file still being written
    // is removed when its write ends. The tile writes no file after this.
    Q_INVOKABLE void deleteImageFile();

    static void setSaveAsker(SaveAsker asker);
    // The threads the tiles decode and write their files on (a test waits
    // for them).
    static QThreadPool &workPool();
    // Where drag copies go: a folder of the user's own, mode 0700.
    static QString privateDragFolder();

Q_SIGNALS:
    void sourceChanged();
    void phaseChanged();
    void fileUrlChanged();
    void radiusChanged();
    void pendingChanged();
    void deleteRequested();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    // The decoded image as a texture of its own, made once per decode: the
    // scene graph copies it as it is, no painting on the main thread.
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;

private:
    struct Decoded;
    void appear();
    void disappear();
    void sourceArrived();
    QByteArray currentBytes() const;
    void startWrite();
    void setPhase(Phase phase);
    // The cached file this tile uses (counted among the users of that file).
    void setUsedFile(const QUrl &url);
    static int usersOf(const QUrl &url);

    QPointer<QObject> m_file;
    QByteArray m_data;
    Phase m_phase = Phase::Loading;
    QImage m_image;      // what is drawn (scaled to the tile), while on screen
    bool m_imageChanged = false; // the node's texture is not m_image yet
    QImage m_fullImage;  // kept only until the file is written
    QSize m_imageSize;
    QUrl m_url;
    qreal m_radius = 6;
    bool m_shown = false;
    bool m_pending = false;
    bool m_writing = false;
    bool m_deleteRequested = false;
    int m_sourceGeneration = 0;
    // Tells finished background jobs whether this tile still exists.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    int m_generation = 0;
    // Counts the sources given: a file written for earlier bytes is not theirs.
};

} // namespace velmora
