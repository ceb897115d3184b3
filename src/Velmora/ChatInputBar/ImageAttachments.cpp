/*
 * Turns pasted images or chosen files into stored image URLs. The plain functions do the work on
 * the calling thread; the background variants wrap them in a job for a single worker thread and
 * hand the result, or the exception, to the awaiting coroutine. Files are read, then decoded, then
 * passed to the same storing step as pasted images.
 */
#include "Velmora/ChatInputBar/ImageAttachments.h"

#include "Foundation/Error.h"
#include "Velmora/Preferences/FileHelper.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace velmora {

namespace {

// One thread, so attachments land in the order they were made.
QThreadPool &imagePool()
{
    // Never deleted, since a QThreadPool's destructor would wait at exit for a running job.
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool();
        created->setMaxThreadCount(1);
        created->setExpiryTimeout(5000);
        return created;
    }();
    return *pool;
}

// The job is queued by the call itself, not by awaiting the task, so call order is job order.
template<typename Work>
QCoro::Task<QList<QUrl>> runInPool(Work work)
{
    struct Outcome {
        QList<QUrl> urls;
        std::exception_ptr error;
    };
    QFuture<Outcome> future = QtConcurrent::run(&imagePool(), [work = std::move(work)]() {
        Outcome outcome;
        // QtConcurrent would replace an exception not derived from QException with
        // QUnhandledException, so the original travels as a value and is rethrown after the await.
        try {
            outcome.urls = work();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.urls;
}

} // namespace

ImageAttachments::ImageStore ImageAttachments::defaultStore()
{
    return [](const QImage &image) {
        return FileHelper::shared().saveImage(image, FileHelper::BaseDirectory::documents,
                                              FileHelper::chatImagesFolder, sizeLimit);
    };
}

QList<QUrl> ImageAttachments::storeImages(const QList<QImage> &images, const ImageStore &store)
{
    QList<QUrl> urls;
    for (const QImage &image : images) {
        if (image.isNull())
            continue;
        if (const auto url = store(image))
            urls << *url;
    }
    return urls;
}

QList<QUrl> ImageAttachments::loadAndSaveImages(const QList<QUrl> &files, const ImageStore &store)
{
    // Every file is read before anything is stored: one unreadable file
    // attaches nothing of the selection.
    QList<QByteArray> contents;
    for (const QUrl &url : files) {
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            throw Error(file.errorString());
        contents << file.readAll();
        // readAll() returns whatever it got before a failure, so only error() reveals a partial
        // read.
        if (file.error() != QFile::NoError)
            throw Error(file.errorString());
    }
    QList<QImage> images;
    // The result can be shorter than the selection: three files, one of them plain text, give at
    // most two URLs.
    for (const QByteArray &bytes : contents) {
        QImage image;
        if (image.loadFromData(bytes))
            images << image;
    }
    return storeImages(images, store);
}

QList<QUrl> ImageAttachments::imageFilesOfPaste(const QMimeData &data)
{
    QList<QUrl> files;
    for (const QUrl &url : data.urls()) {
        // imageFormat() examines the content, so a text file named .png is left out.
        if (url.isLocalFile() && !QImageReader::imageFormat(url.toLocalFile()).isEmpty())
            files << url;
    }
    return files;
}

QCoro::Task<QList<QUrl>> ImageAttachments::storeImagesInBackground(QList<QImage> images, ImageStore store)
{
    // The job owns its images and store, so the caller's may go away meanwhile.
    return runInPool([images = std::move(images), store = std::move(store)] { return storeImages(images, store); });
}

QCoro::Task<QList<QUrl>> ImageAttachments::loadAndSaveImagesInBackground(QList<QUrl> files, ImageStore store)
{
    return runInPool(
        [files = std::move(files), store = std::move(store)] { return loadAndSaveImages(files, store); });
}

} // namespace velmora
