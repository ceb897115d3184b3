/*
 * Serves rendered messages and highlighted code from memory under SHA-256 keys. A message request
 * within the budget takes the cached rendering or makes one, and keep() stores the new one and
 * enters its key and length in a list. That list decides what goes: when the lengths exceed the
 * budget, the oldest keys leave it and then the object cache. The mutex guards the list and its
 * total; the object cache is called outside it.
 */
#include "Velmora/MessageRendering/MarkdownCache.h"

#include "Velmora/Caches/ObjectCacheHelper.h"
#include "Velmora/MessageRendering/CodeHighlighter.h"
#include "Velmora/MessageRendering/LatexImageCache.h"

namespace velmora {

// Here rather than beside the parser: the parser itself needs nothing of the
// formula images (a fuzz target builds it alone).
MarkdownParser &MarkdownParser::shared()
{
    // Given no fonts of its own, so every rendering takes the fonts that are standard at that
    // moment.
    static MarkdownParser parser(&LatexImageCache::shared());
    return parser;
}

MarkdownCache::MarkdownCache(const MarkdownParser &parser, qsizetype textBudget)
    : m_parser(parser), m_cache(std::nullopt, ObjectCacheConfig::standardMemory()), m_budget(textBudget)
{
}

MarkdownCache &MarkdownCache::shared()
{
    // The cache keeps a reference to the parser. The parser is complete before the cache is, so at
    // exit it is destroyed after it.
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
    // A text longer than the whole budget is never kept: its key (a copy of
    // it, hashed) is not made either.
    if (text.size() > m_budget) {
        IncrementalMarkdownRenderer rendering(m_parser, fontSize, isDarkMode);
        rendering.update(text);
        return rendering;
    }
    const QString key = cacheKey(text, fontSize, isDarkMode);
    if (std::optional<IncrementalMarkdownRenderer> hit = m_cache.cachedObject(key))
        return std::move(*hit);
    IncrementalMarkdownRenderer rendering(m_parser, fontSize, isDarkMode);
    rendering.update(text);
    // With formulas pending the caller still gets the rendering, but the next request for this
    // text renders again and can pick up finished images.
    if (!rendering.hasPendingFormulas())
        keep(rendering, key);
    return rendering;
}

void MarkdownCache::store(const IncrementalMarkdownRenderer &renderer)
{
    if (renderer.hasPendingFormulas() || renderer.text().size() > m_budget)
        return;
    keep(renderer, cacheKey(renderer.text(), renderer.fontSize(), renderer.isDarkMode()));
}

void MarkdownCache::keep(const IncrementalMarkdownRenderer &rendering, const QString &key)
{
    const qsizetype length = rendering.text().size();
    QStringList gone;
    {
        std::lock_guard lock(m_mutex);
        // A key kept again gives up its old length and moves to the end, so it counts once. A mere
        // cache hit does not move it: the order is that of keeping, not of use.
        for (qsizetype i = 0; i < m_kept.size(); ++i) {
            if (m_kept[i].first == key) {
                m_keptLength -= m_kept[i].second;
                m_kept.removeAt(i);
                break;
            }
        }
        m_kept.append({key, length});
        m_keptLength += length;
        // With a budget of 100 and 60 and 30 kept, a new 50 makes 140; dropping the 60 leaves 80.
        // Both callers turn away texts above the budget, so the loop stops before it reaches the
        // entry just appended.
        while (m_keptLength > m_budget) {
            const auto [oldest, oldestLength] = m_kept.takeFirst();
            m_keptLength -= oldestLength;
            gone.append(oldest);
        }
    }
    m_cache.store(rendering, key);
    for (const QString &oldest : std::as_const(gone))
        m_cache.removeFromMemory(oldest);
}

AttributedString MarkdownCache::attributedString(const QString &text, double fontSize, bool isDarkMode)
{
    return renderer(text, fontSize, isDarkMode).attributedString();
}

void MarkdownCache::clear()
{
    {
        std::lock_guard lock(m_mutex);
        m_kept.clear();
        m_keptLength = 0;
    }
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
    // The cache key holds no font family, so without the clearing an old rendering would be found
    // for the same text and size. The fonts are set first, so that what is rendered after the
    // clearing uses them.
    MarkdownFonts::setStandard(fonts);
    MarkdownCache::shared().clear();
}

} // namespace velmora
