/*
 * Sorts clipboard data into encoded images or, failing that, text; bytes count as an image only
 * once they decode as one.
 */
#include "Velmora/ChatScreen/PasteContent.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace velmora {

namespace {

bool readsAsImage(const QByteArray &bytes)
{
    // The decoded image is thrown away, since callers keep the encoded bytes. Empty bytes, which
    // QMimeData gives for a format it does not hold, fail without a decode.
    return !bytes.isEmpty() && !QImage::fromData(bytes).isNull();
}

} // namespace

bool PasteContent::isImageFileName(const QString &fileName)
{
    static const QStringList extensions{QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                        QStringLiteral("gif"), QStringLiteral("bmp"),  QStringLiteral("tiff"),
                                        QStringLiteral("heic")};
    // Only what follows the last dot counts: "a.b.PNG" gives "png" and passes, while a name
    // without a dot gives an empty suffix and fails.
    return extensions.contains(QFileInfo(fileName).suffix().toLower());
}

PasteContent PasteContent::from(const QMimeData &data, bool acceptsImages)
{
    PasteContent content;
    if (acceptsImages) {
        if (data.hasUrls()) {
            const QList<QUrl> urls = data.urls();
            for (const QUrl &url : urls) {
                if (!url.isLocalFile() || !isImageFileName(url.toLocalFile()))
                    continue;
                QFile file(url.toLocalFile());
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray bytes = file.readAll();
                if (readsAsImage(bytes))
                    content.images.append(bytes);
            }
            // Files can give several images, the raw formats below at most one. Returning only
            // when something was kept lets unreadable files fall through to those formats.
            if (!content.images.isEmpty())
                return content;
        }
        for (const char *type : {"image/png", "image/tiff"}) {
            const QByteArray bytes = data.data(QString::fromLatin1(type));
            if (readsAsImage(bytes)) {
                content.images.append(bytes);
                return content;
            }
        }
    }
    content.text = data.text();
    return content;
}

} // namespace velmora
