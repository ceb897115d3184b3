#pragma once

// The one entry point from a message's Markdown to styled text: the text
// passes (formulas first, then superscripts), CommonMark parsing with the
// GitHub extensions, rendering, and the passes again over the result.

#include "Velmora/MessageRendering/MarkdownStyler.h"
#include "Velmora/MessageRendering/MarkdownProcessor.h"

#include <memory>
#include <vector>

namespace velmora {

class FormulaSource;

class MarkdownParser {
public:
    // formulas may be null (formulas then stay code); fonts default to the
    // standard message fonts at each call.
    explicit MarkdownParser(FormulaSource *formulas, std::optional<MarkdownFonts> fonts = std::nullopt);

    // The parser of the application, drawing formulas through
    // LatexImageCache::shared(). Main thread.
    static MarkdownParser &shared();

    // pending, when given, receives the formulas shown as code because their
    // image is still being made.
    AttributedString parse(const QString &text, double fontSize, bool isDarkMode,
                           QStringList *pending = nullptr) const;

    // The steps apart, for a text processed in pieces (IncrementalMarkdownRenderer).
    QString preprocess(const QString &text, TextContinuation &continuation) const;
    QList<RenderedBlock> renderBlocks(const QString &preprocessed, double fontSize, bool isDarkMode) const;
    // The top-level blocks of a parsed document after its first skip ones.
    QList<RenderedBlock> renderBlocks(const MarkdownDocument &document, qsizetype skip, double fontSize,
                                      bool isDarkMode) const;
    AttributedString postprocess(AttributedString text) const;

    const std::vector<std::unique_ptr<MarkdownProcessor>> &processors() const { return m_processors; }
    FormulaSource *formulas() const { return m_formulas; }
    MarkdownFonts fonts() const;
    // The fonts given when it was made (none: the standard fonts of each call).
    const std::optional<MarkdownFonts> &givenFonts() const { return m_fonts; }

private:
    std::vector<std::unique_ptr<MarkdownProcessor>> m_processors;
    FormulaSource *m_formulas;
    std::optional<MarkdownFonts> m_fonts;
};

} // namespace velmora
