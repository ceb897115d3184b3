#pragma once

// Formula images. A formula's TeX becomes SVG text through the formula engine
// (in processes of its own), its size comes from the SVG's start tag (SVGGeometry),
// and its image is drawn by QtSvg at the size and pixel ratio it is shown at.
//
// Every stage is cached: the SVG text in memory and in the store "SVG" under
// the user's cache folder (60 days; written on a thread of its own), so a formula
// is converted once across launches; the geometry and the images in memory. Images are kept untinted
// (black with the formula's coverage in alpha) and tinted when drawn, so one
// image serves the light and the dark appearance.
//
// Main thread.

#include "Velmora/Caches/ObjectCache.h"
#include "Velmora/MessageRendering/FormulaEngine.h"
#include "Velmora/MessageRendering/FormulaSource.h"

#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>

namespace velmora {

struct Utf8TextCodec {
    static QByteArray encode(const QString &text) { return text.toUtf8(); }
    static QString decode(QByteArrayView bytes) { return QString::fromUtf8(bytes); }
};
using SvgStore = ObjectCache<QString, Utf8TextCodec>;

class LatexImageCache : public QObject, public FormulaSource {
    Q_OBJECT
public:
    // store may be null (memory only); the cache does not own engine.
    LatexImageCache(FormulaEngine *engine, std::unique_ptr<SvgStore> store, QObject *parent = nullptr);
    ~LatexImageCache() override;

    // The application's cache: its own engine, and the store "SVG" under the
    // user's cache folder (memory only when that cannot be created).
    static LatexImageCache &shared();
    // The store's settings: 60 days on disk, 100 entries in memory.
    static DiskConfig svgDiskConfig();
    static MemoryConfig svgMemoryConfig();

    // FormulaSource: the geometry when the SVG is at hand (memory or store);
    // otherwise Pending, and a conversion starts. A formula that failed in
    // this process stays Failed (it is not converted again until restart).
    Lookup lookup(const QString &formula) override;

    // The SVG text when it is at hand, without converting.
    std::optional<QString> cachedSvg(const QString &formula);

    // The formula's image for a box of size (device-independent pixels) at
    // pixel ratio dpr: black, with the coverage in alpha. Null when the SVG
    // is not at hand or cannot be drawn.
    QImage image(const QString &formula, QSizeF size, qreal dpr);
    // A copy of image with every pixel's colour replaced by color, its
    // opacity kept.
    static QImage tinted(const QImage &image, const QColor &color);

    // Hex SHA-256 of the formula and the font size ("14.0"). The SVG, which
    // does not depend on the size, is kept under the key of size 0.
    static QString cacheKey(const QString &formula, double fontSize);

    FormulaEngine *engine() const { return m_engine; }

Q_SIGNALS:
    // The formula's conversion ended (converted or failed); texts that show
    // it as pending can be rendered again.
    void formulaReady(const QString &formula);

private:
    void converted(const QString &formula, const QString &svg);
    void failed(const QString &formula, const QString &error);

    QPointer<FormulaEngine> m_engine;
    std::unique_ptr<SvgStore> m_store;
    // Converted SVG whose write to the store is under way, by its key.
    QHash<QString, QString> m_writing;
    // The store's writes, one after another; ended before the store goes.
    QThreadPool m_writes;
    QHash<QString, SVGGeometry> m_geometry;
    QHash<QString, QString> m_failed;
    QCache<QString, QImage> m_images;
};

} // namespace velmora
