#include "Velmora/Components/FileImageItem.h"

#include "Foundation/FilePermissions.h"
#include "Velmora/Components/ImageNode.h"
#include "Velmora/Persistence/StoredFile.h"
#include "Velmora/Preferences/FileHelper.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtConcurrent/qtconcurrenttask.h>

#include <cstdio>
#include <utility>
#include <unistd.h>

namespace velmora {

namespace {

QString askWithDialog(const QString &suggested)
{
    return QFileDialog::getSaveFileName(nullptr, QCoreApplication::translate("FileImageItem", "Save"),
                                        QDir::home().filePath(suggested), QString(), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

FileImageItem::SaveAsker &saveAsker()
{
    static FileImageItem::SaveAsker asker = askWithDialog;
    return asker;
}

// The tile is 256 points high; decode no larger than that needs.
constexpr int tileHeight = 256;

// How many live tiles show each cached file. Tiles of the same bytes share
// one file (it is named by the digest), so a tile deletes the file only when
// no other tile uses it. Main thread.
QHash<QString, int> &fileUsers()
{
    static QHash<QString, int> users;
    return users;
}

// Tiles decode and write their files on a few threads of their own. A list
// scrolled fast asks for a few images every frame: handed to the
// application's pool, each would wake one more idle thread, a system call on
// the main thread each time; here they queue behind the ones being decoded.
// The writes, which nothing on screen waits for, give way to the decodes.
QThreadPool *tiles = nullptr;

QThreadPool &tilePool()
{
    // Its jobs end as the application begins to close, while it is whole: the
    // application's destructor calls its post routines first. A child of the
    // application would be deleted only after that destructor had taken down
    // what the jobs use (the application their results are posted to, the
    // image plugins, the event dispatcher), and a job ending then corrupted
    // the heap now and then. Main thread.
    if (!tiles) {
        tiles = new QThreadPool;
        tiles->setMaxThreadCount(2);
        qAddPostRoutine([] { delete std::exchange(tiles, nullptr); });
    }
    return *tiles;
}

enum TileWork { writeWork = 0, decodeWork = 1 };

void removeCachedFile(const QString &path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        std::fprintf(stderr, "Failed to delete file: %s\n", qPrintable(file.errorString()));
}

} // namespace

QThreadPool &FileImageItem::workPool()
{
    return tilePool();
}

FileImageItem::FileImageItem(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

FileImageItem::~FileImageItem()
{
    setUsedFile(QUrl());
}

void FileImageItem::setUsedFile(const QUrl &url)
{
    if (url == m_url)
        return;
    auto &users = fileUsers();
    if (!m_url.isEmpty()) {
        const QString path = m_url.toLocalFile();
        if (--users[path] <= 0)
            users.remove(path);
    }
    m_url = url;
    if (!m_url.isEmpty())
        ++users[m_url.toLocalFile()];
}

int FileImageItem::usersOf(const QUrl &url)
{
    return url.isEmpty() ? 0 : fileUsers().value(url.toLocalFile());
}

void FileImageItem::setSaveAsker(SaveAsker asker)
{
    saveAsker() = asker ? std::move(asker) : SaveAsker(askWithDialog);
}

void FileImageItem::setFile(QObject *file)
{
    if (file == m_file)
        return;
    m_file = file;
    Q_EMIT sourceChanged();
    sourceArrived();
}

void FileImageItem::setImageData(const QByteArray &data)
{
    if (data == m_data)
        return;
    m_data = data;
    Q_EMIT sourceChanged();
    sourceArrived();
}

void FileImageItem::sourceArrived()
{
    // A tile already on screen decodes what it is given now, not only the
    // next time it comes on screen (a view that fills in its files late).
    // Nothing of the earlier image's file is this tile's any more.
    ++m_sourceGeneration;
    m_deleteRequested = false;
    m_fullImage = QImage();
    if (!m_url.isEmpty()) {
        setUsedFile(QUrl());
        Q_EMIT fileUrlChanged();
    }
    if (m_shown)
        appear();
}

void FileImageItem::setPending(bool pending)
{
    if (pending == m_pending)
        return;
    m_pending = pending;
    Q_EMIT pendingChanged();
    if (!m_pending && m_shown)
        appear();
}

void FileImageItem::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

QByteArray FileImageItem::currentBytes() const
{
    if (auto *record = qobject_cast<StoredFile *>(m_file.data()))
        return record->data().value_or(QByteArray());
    // Another kind of file object holds its bytes as imageData (read here, not
    // through QML, which would copy them twice).
    if (m_file)
        return m_file->property("imageData").toByteArray();
    return m_data;
}

void FileImageItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged) {
        const bool shown = window() && isVisible();
        if (shown && !m_shown)
            appear();
        else if (!shown && m_shown)
            disappear();
    }
}

void FileImageItem::componentComplete()
{
    QQuickItem::componentComplete();
    if (window() && isVisible() && !m_shown)
        appear();
}

struct FileImageItem::Decoded {
    QImage full;
    QImage shown;
};

void FileImageItem::appear()
{
    m_shown = true;
    const int generation = ++m_generation;
    if (m_pending)
        return;
    const QByteArray bytes = currentBytes();
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    std::weak_ptr<int> alive = m_alive;
    QPointer<FileImageItem> self(this);
    // The corners are cut where the image is made, so that drawing the tile
    // is a plain copy on the main thread.
    const qreal radius = m_radius;
    const qreal shownHeight = height() > 0 ? height() : tileHeight;
    auto future = QtConcurrent::task([bytes, dpr, radius, shownHeight] {
        Decoded decoded;
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        decoded.full = reader.read();
        if (!decoded.full.isNull()) {
            const int maxHeight = int(tileHeight * dpr);
            decoded.shown = decoded.full.height() > maxHeight
                                ? decoded.full.scaledToHeight(maxHeight, Qt::SmoothTransformation)
                                : decoded.full;
            if (radius > 0) {
                // The radius in the image's own pixels, as it is drawn shownHeight high.
                const qreal corner = radius * decoded.shown.height() / qMax<qreal>(1, shownHeight);
                QImage rounded(decoded.shown.size(), QImage::Format_ARGB32_Premultiplied);
                rounded.fill(Qt::transparent);
                QPainter painter(&rounded);
                painter.setRenderHint(QPainter::Antialiasing);
                QPainterPath path;
                path.addRoundedRect(QRectF(rounded.rect()), corner, corner);
                painter.setClipPath(path);
                painter.drawImage(0, 0, decoded.shown);
                painter.end();
                decoded.shown = std::move(rounded);
            }
        }
        return decoded;
    }).onThreadPool(tilePool()).withPriority(decodeWork).spawn();
    // The continuation runs in the application's context: the item may be
    // gone when the work ends (self tells), and a context that dies first
    // leaves Qt's continuation without one.
    future.then(QCoreApplication::instance(), [this, self, generation](Decoded decoded) {
        if (!self || generation != m_generation || !m_shown)
            return;
        if (decoded.full.isNull()) {
            setPhase(Phase::Error);
            return;
        }
        m_image = decoded.shown;
        m_imageChanged = true;
        m_imageSize = decoded.full.size();
        if (m_url.isEmpty() && !m_deleteRequested)
            m_fullImage = decoded.full;
        setPhase(Phase::Success);
        update();
        // The file is wanted soon after the image shows (a click, the menu).
        startWrite();
    });
}

void FileImageItem::disappear()
{
    m_shown = false;
    ++m_generation;
    m_image = QImage();
    m_imageChanged = true;
    setPhase(Phase::Loading);
    update();
}

void FileImageItem::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void FileImageItem::startWrite()
{
    if (m_writing || m_deleteRequested || !m_url.isEmpty() || m_fullImage.isNull())
        return;
    m_writing = true;
    QImage image = std::exchange(m_fullImage, QImage());
    QPointer<FileImageItem> self(this);
    const int source = m_sourceGeneration;
    QtConcurrent::task([image] {
        return FileHelper::shared().saveImage(image, FileHelper::BaseDirectory::caches, FileHelper::imagesFolder);
    }).onThreadPool(tilePool()).withPriority(writeWork).spawn().then(QCoreApplication::instance(), [this, self, source](std::optional<QUrl> url) {
        if (!self)
            return;
        m_writing = false;
        if (source != m_sourceGeneration) {
            startWrite(); // the file of the bytes given since, if they are decoded by now
            return;
        }
        if (m_deleteRequested) {
            // Deleted while the file was being written: it goes now, unless
            // another tile shows the same bytes from it.
            if (url && usersOf(*url) == 0)
                removeCachedFile(url->toLocalFile());
            return;
        }
        if (url && *url != m_url) {
            setUsedFile(*url);
            Q_EMIT fileUrlChanged();
        }
    });
}

QUrl FileImageItem::imageFileURL()
{
    if (m_url.isEmpty())
        startWrite();
    return m_url;
}

QString FileImageItem::privateDragFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/velmora-%1").arg(::getuid());
    const QString folder = base + QStringLiteral("/velmora-drag");
    makePrivateFolders(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QFileInfo info(folder);
    // A folder someone else made, or one others may enter, is not ours to use.
    if (!info.isDir() || info.ownerId() != ::getuid() ||
        (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                               QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)))
        return {};
    return folder;
}

QUrl FileImageItem::dragFileURL()
{
    const QUrl source = imageFileURL();
    if (source.isEmpty())
        return {};
    const QString folder = privateDragFolder();
    if (folder.isEmpty())
        return {};
    const QString target = folder + QLatin1Char('/') + source.fileName();
    if (!QFileInfo(target).isFile()) {
        QFile in(source.toLocalFile());
        QSaveFile out(target);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 ||
            !out.commit())
            return {};
    }
    return QUrl::fromLocalFile(target);
}

void FileImageItem::saveImageFile()
{
    // The image as it was made (a PNG stays a PNG, nothing is encoded
    // again), named like its cached file but with its own format's suffix.
    const QByteArray bytes = currentBytes();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (bytes.isEmpty() || format.isEmpty())
        return;
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())
        + QLatin1Char('.') + QString::fromLatin1(format);
    const QString destination = saveAsker()(name);
    if (destination.isEmpty())
        return;
    if (QFileInfo::exists(destination)) {
        std::fprintf(stderr, "Failed to copy file: %s already exists\n", qPrintable(destination));
        return;
    }
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        std::fprintf(stderr, "Failed to copy file: %s\n", qPrintable(out.errorString()));
}

void FileImageItem::deleteImageFile()
{
    Q_EMIT deleteRequested();
    m_deleteRequested = true;
    m_fullImage = QImage(); // no file is written for this tile any more
    const QUrl url = m_url;
    if (url.isEmpty())
        return; // a write that is under way removes its file when it ends
    setUsedFile(QUrl());
    Q_EMIT fileUrlChanged();
    if (usersOf(url) == 0)
        removeCachedFile(url.toLocalFile());
}

void FileImageItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *FileImageItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // The image comes with its corners cut (see appear()), fitted to the tile.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF rect((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
    QSGNode *node = imageNode(this, old, m_image, !m_imageChanged, rect);
    m_imageChanged = false;
    return node;
}

} // namespace velmora
