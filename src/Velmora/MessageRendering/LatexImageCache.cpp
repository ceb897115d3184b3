#include "Velmora/MessageRendering/LatexImageCache.h"

#include "Foundation/Logger.h"
#include "Velmora/Caches/ObjectCacheHelper.h"
#include "Velmora/MessageRendering/FormulaEngine.h"
#include "Velmora/MessageRendering/FormulaSvgPainter.h"

#include <QCoreApplication>
#include <QPainter>

namespace velmora {

namespace {

const Logger &formulaLog()
{
    static const Logger log(QStringLiteral("LatexImageCache"));
    return log;
}

// Rendered images are kept up to this many bytes.
constexpr qsizetype kImageCacheBytes = 32 * 1024 * 1024;

// The converter sets invalid TeX as a formula of its error message, marked
// with this attribute: a picture of the message, not of the formula.
bool isConverterError(const QString &svg)
{
    return svg.contains(QLatin1String("data-mjx-error"));
}

} // namespace

LatexImageCache::LatexImageCache(FormulaEngine *engine, std::unique_ptr<SvgStore> store, QObject *parent)
    : QObject(parent), m_engine(engine), m_store(std::move(store))
{
    m_images.setMaxCost(kImageCacheBytes);
    m_writes.setMaxThreadCount(1);
    if (m_engine) {
        connect(m_engine, &FormulaEngine::converted, this, &LatexImageCache::converted);
        connect(m_engine, &FormulaEngine::failed, this, &LatexImageCache::failed);
    }
}

LatexImageCache::~LatexImageCache()
{
    m_writes.waitForDone();
}

DiskConfig LatexImageCache::svgDiskConfig()
{
    // The store's size is capped at 16 MiB (a few thousand formulas).
    return DiskConfig{QStringLiteral("SVG"), std::chrono::seconds(5184000), 16LL * 1024 * 1024, std::nullopt};
}

MemoryConfig LatexImageCache::svgMemoryConfig()
{
    return MemoryConfig{std::nullopt, 100};
}

LatexImageCache &LatexImageCache::shared()
{
    // The converter processes end with the application, while its event
    // loop still delivers (a post routine runs first in the application's
    // destructor); the cache, which renderings may still ask at exit, stays
    // and converts nothing more.
    static FormulaEngine *engine = [] {
        static QPointer<FormulaEngine> made = new FormulaEngine;
        qAddPostRoutine([] { delete made.data(); });
        return made.data();
    }();
    static LatexImageCache *cache = [] {
        std::unique_ptr<SvgStore> store;
        try {
            store = std::make_unique<SvgStore>(svgDiskConfig(), svgMemoryConfig());
        } catch (const CacheError &) {
            store = std::make_unique<SvgStore>(std::nullopt, svgMemoryConfig());
        }
        auto *made = new LatexImageCache(engine, std::move(store));
        // SVG files still being written, and the store's start-up pruning, are
        // finished while the application is whole.
        qAddPostRoutine([] {
            LatexImageCache &images = LatexImageCache::shared();
            images.m_writes.waitForDone();
            if (images.m_store && images.m_store->disk())
                images.m_store->disk()->waitUntilPruned();
        });
        return made;
    }();
    return *cache;
}

QString LatexImageCache::cacheKey(const QString &formula, double fontSize)
{
    return ObjectCacheHelper::sha256Hex(formula + ObjectCacheHelper::numberText(fontSize));
}

std::optional<QString> LatexImageCache::cachedSvg(const QString &formula)
{
    if (!m_store)
        return std::nullopt;
    const QString key = cacheKey(formula, 0);
    if (const auto writing = m_writing.constFind(key); writing != m_writing.cend())
        return *writing;
    return m_store->cachedObject(key);
}

FormulaSource::Lookup LatexImageCache::lookup(const QString &formula)
{
    if (auto it = m_geometry.constFind(formula); it != m_geometry.cend())
        return Lookup{Status::Ready, *it};
    if (m_failed.contains(formula))
        return Lookup{Status::Failed, {}};
    if (const std::optional<QString> svg = cachedSvg(formula)) {
        if (isConverterError(*svg)) {
            m_failed.insert(formula, QStringLiteral("The formula is not valid TeX"));
            return Lookup{Status::Failed, {}};
        }
        try {
            const SVGGeometry geometry(*svg);
            m_geometry.insert(formula, geometry);
            return Lookup{Status::Ready, geometry};
        } catch (const SVGGeometry::ParsingError &e) {
            // The stored SVG stays: later requests fail the same way without converting.
            VLOG_WARNING(formulaLog(), QStringLiteral("MathJax error: ") + e.message());
            m_failed.insert(formula, e.message());
            return Lookup{Status::Failed, {}};
        }
    }
    if (!m_engine)
        return Lookup{Status::Failed, {}};
    m_engine->request(formula);
    return Lookup{Status::Pending, {}};
}

void LatexImageCache::converted(const QString &formula, const QString &svg)
{
    if (isConverterError(svg)) {
        failed(formula, QStringLiteral("The formula is not valid TeX"));
        return;
    }
    if (m_store) {
        // A file per formula: written away from the main thread, which meanwhile
        // answers from what is being written.
        const QString key = cacheKey(formula, 0);
        m_writing.insert(key, svg);
        QPointer<LatexImageCache> self(this);
        m_writes.start([self, store = m_store.get(), key, svg] {
            try {
                store->store(svg, key);
            } catch (...) {
                // A store that cannot be written keeps the formula in memory only.
            }
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, key] {
                if (self)
                    self->m_writing.remove(key);
            });
        });
    }
    try {
        m_geometry.insert(formula, SVGGeometry(svg));
    } catch (const SVGGeometry::ParsingError &e) {
        VLOG_WARNING(formulaLog(), QStringLiteral("MathJax error: ") + e.message());
        m_failed.insert(formula, e.message());
    }
    Q_EMIT formulaReady(formula);
}

void LatexImageCache::failed(const QString &formula, const QString &error)
{
    VLOG_WARNING(formulaLog(), QStringLiteral("MathJax error: ") + error);
    m_failed.insert(formula, error);
    Q_EMIT formulaReady(formula);
}

QImage LatexImageCache::image(const QString &formula, QSizeF size, qreal dpr)
{
    const QSize pixels(qCeil(size.width() * dpr), qCeil(size.height() * dpr));
    if (pixels.isEmpty())
        return {};
    const QString key = formula + u'\x1f' + QString::number(pixels.width()) + u'x' + QString::number(pixels.height());
    if (QImage *hit = m_images.object(key)) {
        QImage out = *hit;
        out.setDevicePixelRatio(dpr);
        return out;
    }
    const std::optional<QString> svg = cachedSvg(formula);
    if (!svg)
        return {};
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter painter(&out);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!paintFormulaSvg(*svg, painter, QRectF(QPointF(0, 0), QSizeF(pixels))))
            return {};
    }
    m_images.insert(key, new QImage(out), qsizetype(out.sizeInBytes()));
    out.setDevicePixelRatio(dpr);
    return out;
}

QImage LatexImageCache::tinted(const QImage &image, const QColor &color)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), out.size()), color);
    return out;
}

} // namespace velmora
