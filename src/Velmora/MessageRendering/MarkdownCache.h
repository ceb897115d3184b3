#pragma once

// The caches in front of the costly stages of message rendering, in memory
// only: rendered chat text is never written to disk.
//
// MarkdownCache holds renderings of whole message texts for a font size and
// appearance, so that a message view built again (scrolling back, a new
// window) does not parse again. The value is the message's incremental
// rendering, so that a view that starts from it can go on rendering a reply
// that still grows. A rendering that shows a formula as code because its
// image is still being made is not kept.
//
// SyntaxHighlightCache holds highlighted code blocks by code and font size.

#include "Velmora/Caches/ObjectCache.h"
#include "Velmora/MessageRendering/IncrementalMarkdownRenderer.h"

#include <mutex>

namespace velmora {

class MarkdownCache {
public:
    // Renderings are kept while the texts they are of hold at most
    // textBudget characters together (a rendering holds some 40 bytes per
    // character); the oldest kept go first.
    static constexpr qsizetype kTextBudget = 512 * 1024;
    explicit MarkdownCache(const MarkdownParser &parser, qsizetype textBudget = kTextBudget);

    static MarkdownCache &shared();

    // The styled text of a message's Markdown. Main thread.
    AttributedString attributedString(const QString &text, double fontSize, bool isDarkMode);
    // The rendering of text, from the cache or made now (and kept).
    IncrementalMarkdownRenderer renderer(const QString &text, double fontSize, bool isDarkMode);
    // Keeps a rendering made elsewhere (a view that rendered a reply as it grew).
    void store(const IncrementalMarkdownRenderer &renderer);
    // Renders text into the cache ahead of display (a page of stored replies
    // being loaded), so that its views appear at their final height.
    void prerender(const QString &text, bool isDarkMode, double fontSize) { renderer(text, fontSize, isDarkMode); }
    // Forgets everything (the message fonts changed).
    void clear();
    // Whether a rendering of text for this size and appearance is kept.
    bool contains(const QString &text, double fontSize, bool isDarkMode);

    // Hex SHA-256 of text, "_", the font size ("14.0"), "_", "true" or "false".
    static QString cacheKey(const QString &text, double fontSize, bool isDarkMode);

private:
    void keep(const IncrementalMarkdownRenderer &rendering, const QString &key);

    const MarkdownParser &m_parser;
    MemoryObjectCache<IncrementalMarkdownRenderer> m_cache;
    qsizetype m_budget;
    std::mutex m_mutex; // the list below
    QList<std::pair<QString, qsizetype>> m_kept; // key and text length, oldest first
    qsizetype m_keptLength = 0;
};

class SyntaxHighlightCache {
public:
    static SyntaxHighlightCache &shared();

    // The highlighted code, from the cache or made now. Any thread.
    AttributedString highlighted(const QString &code, double fontSize);
    // The highlighted code when it is cached; nothing otherwise.
    std::optional<AttributedString> cached(const QString &code, double fontSize);
    static QString cacheKey(const QString &code, double fontSize);

private:
    SyntaxHighlightCache();
    MemoryObjectCache<AttributedString> m_cache;
};

// Sets the fonts message text is rendered with and forgets renderings made
// with others.
void setMessageFonts(const MarkdownFonts &fonts);

} // namespace velmora
