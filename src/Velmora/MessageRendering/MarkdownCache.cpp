#include "Velmora/MessageRendering/MarkdownCache.h"

#include "Velmora/Caches/ObjectCacheHelper.h"
#include "Velmora/MessageRendering/CodeHighlighter.h"
#include "Velmora/MessageRendering/LatexImageCache.h"

namespace velmora {

// Here rather than beside the parser: the parser itself needs nothing of the
// formula images (a fuzz target builds it alone).
MarkdownParser &MarkdownParser::shared()
{
    static MarkdownParser parser(&LatexImageCache::shared());
    return parser;
}

MarkdownCache::MarkdownCache(const MarkdownParser &parser)
    : m_parser(parser), m_cache(std::nullopt, ObjectCacheConfig::standardMemory())
{
}

MarkdownCache &MarkdownCache::shared()
{
    static MarkdownCache cache(MarkdownParser::shared());
    return cache;
}

QString MarkdownCache::cacheKey(const QString &text, double fontSize, bool isDarkMode)
{
    return ObjectCacheHelper::sha256Hex(text + QLatin1Char('_') + ObjectCacheHelper::numberText(fontSize)
                                        + QLatin1Char('_')
                                        + (isDarkMode ? QStringLiteral("true") : QStringLiteral("false")));
}

IncrementalMarkdownRenderer MarkdownCache::renderer(const QString &text, double fontSize, bool isDarkMode)
{
    const QString key = cacheKey(text, fontSize, isDarkMode);
    if (std::optional<IncrementalMarkdownRenderer> hit = m_cache.cachedObject(key))
        return std::move(*hit);
    IncrementalMarkdownRenderer rendering(m_parser, fontSize, isDarkMode);
    rendering.update(text);
    if (rendering.pendingFormulas().isEmpty())
        m_cache.store(rendering, key);
    return rendering;
}

void MarkdownCache::store(const IncrementalMarkdownRenderer &renderer)
{
    if (!renderer.pendingFormulas().isEmpty())
        return;
    m_cache.store(renderer, cacheKey(renderer.text(), renderer.fontSize(), renderer.isDarkMode()));
}

AttributedString MarkdownCache::attributedString(const QString &text, double fontSize, bool isDarkMode)
{
    return renderer(text, fontSize, isDarkMode).attributedString();
}

void MarkdownCache::clear()
{
    m_cache.removeAll();
}

bool MarkdownCache::contains(const QString &text, double fontSize, bool isDarkMode)
{
    return m_cache.cachedObject(cacheKey(text, fontSize, isDarkMode)).has_value();
}

SyntaxHighlightCache::SyntaxHighlightCache() : m_cache(std::nullopt, ObjectCacheConfig::standardMemory()) {}

SyntaxHighlightCache &SyntaxHighlightCache::shared()
{
    static SyntaxHighlightCache cache;
    return cache;
}

QString SyntaxHighlightCache::cacheKey(const QString &code, double fontSize)
{
    return ObjectCacheHelper::sha256Hex(code + ObjectCacheHelper::numberText(fontSize));
}

AttributedString SyntaxHighlightCache::highlighted(const QString &code, double fontSize)
{
    return m_cache.object(cacheKey(code, fontSize), false, [&] { return CodeHighlighter(fontSize).highlight(code); });
}

std::optional<AttributedString> SyntaxHighlightCache::cached(const QString &code, double fontSize)
{
    return m_cache.cachedObject(cacheKey(code, fontSize));
}

void setMessageFonts(const MarkdownFonts &fonts)
{
    if (MarkdownFonts::standard() == fonts)
        return;
    MarkdownFonts::setStandard(fonts);
    MarkdownCache::shared().clear();
}

} // namespace velmora
