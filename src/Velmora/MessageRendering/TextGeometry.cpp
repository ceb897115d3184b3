/*
 * Finds how tall styled text becomes at a given width by laying it out in a throwaway document.
 * cachedSize() turns the same inputs into a digest and hands the size cache measureSize() as the
 * way to produce a size.
 */
#include "Velmora/MessageRendering/TextGeometry.h"

#include "Foundation/Logger.h"
#include "Velmora/Caches/ObjectCacheHelper.h"
#include "Velmora/Caches/SharedCaches.h"
#include "Velmora/MessageRendering/StyledTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QTextDocument>

namespace velmora {

TextGeometry &TextGeometry::shared()
{
    static TextGeometry geometry;
    return geometry;
}

QSizeF TextGeometry::measureSize(const StyledText &text, qreal width, const MarkdownFonts &fonts)
{
    QElapsedTimer timer;
    timer.start();
    QTextDocument document;
    document.setDocumentMargin(0);
    writeDocument(document, text, fonts, TextPalette{}, nullptr);
    document.setTextWidth(width);
    // The width returned is the one asked for, not that of the widest line; the height is rounded
    // up, so 40.2 gives 41.
    const QSizeF size(width, std::ceil(document.documentLayout()->documentSize().height()));
    if (timer.elapsed() > 100) {
        static const Logger log(QStringLiteral("TextGeometry"));
        VLOG_INFO(log, QStringLiteral("[dd] cost %1 - %2").arg(double(timer.nsecsElapsed()) / 1e9, 10, 'f', 6)
                           .arg(text.plainText().size()));
    }
    return size;
}

QString TextGeometry::cacheKey(const StyledText &text, qreal width, const MarkdownFonts &fonts)
{
    QString key = text.plainText();
    key += QLatin1Char('_') + ObjectCacheHelper::numberText(width) + QLatin1Char('_') + fonts.family()
         + QLatin1Char('|') + fonts.monoFamily();
    // Only sizes set on runs are added, in text order: runs of 14 and 18 add both numbers, while a
    // run without a font adds nothing.
    for (const StyledText::Piece &piece : text.pieces()) {
        for (const AttributedString::Run &run : piece->runs()) {
            if (run.attributes.font)
                key += QLatin1Char(',') + ObjectCacheHelper::numberText(run.attributes.font->pixelSize);
        }
    }
    // Sizes kept on disk can outlive a system or Qt upgrade, which may change how text is laid
    // out; with both versions in the key, older entries no longer match.
    key += QLatin1Char('_') + QSysInfo::productType() + QSysInfo::productVersion() + QLatin1Char('/')
         + QString::fromLatin1(qVersion());
    return ObjectCacheHelper::sha256Hex(key);
}

QSizeF TextGeometry::cachedSize(const StyledText &text, qreal width, const MarkdownFonts &fonts)
{
    return attributedStringSizeCache().object(cacheKey(text, width, fonts), false,
                                              [&] { return measureSize(text, width, fonts); });
}

} // namespace velmora
