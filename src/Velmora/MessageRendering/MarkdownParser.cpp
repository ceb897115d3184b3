/*
 * Takes message text through four stages: the processors rewrite the source, the result is parsed
 * into a document, a styler renders its blocks, and the processors go over the styled text.
 * parse() runs them all for a whole text; the other methods offer single stages to a caller that
 * works piece by piece. Rendering changes nothing in the parser itself.
 */
#include "Velmora/MessageRendering/MarkdownParser.h"

#include "Velmora/MessageRendering/LatexProcessor.h"
#include "Velmora/MessageRendering/SuperscriptProcessor.h"

namespace velmora {

MarkdownParser::MarkdownParser(FormulaSource *formulas, std::optional<MarkdownFonts> fonts)
    : m_formulas(formulas), m_fonts(std::move(fonts))
{
    // The order matters: the second processor receives text whose formulas already stand in code
    // spans or fences.
    m_processors.push_back(std::make_unique<LatexProcessor>());
    m_processors.push_back(std::make_unique<SuperscriptProcessor>());
}

MarkdownFonts MarkdownParser::fonts() const
{
    return m_fonts ? *m_fonts : MarkdownFonts::standard();
}

QString MarkdownParser::preprocess(const QString &text, TextContinuation &continuation) const
{
    QString out = text;
    // Each processor works on the output of the one before. The continuation carries counts such
    // as the fence runs seen so far, so pieces of one text must come in order with the same
    // continuation.
    for (const auto &processor : m_processors)
        out = processor->preprocess(out, continuation);
    return out;
}

QList<RenderedBlock> MarkdownParser::renderBlocks(const QString &preprocessed, double fontSize, bool isDarkMode) const
{
    const MarkdownDocument document = MarkdownDocument::parse(preprocessed);
    MarkdownStyler renderer(fontSize, isDarkMode, fonts(), m_formulas);
    return renderer.renderBlocks(document);
}

QList<RenderedBlock> MarkdownParser::renderBlocks(const MarkdownDocument &document, qsizetype skip, double fontSize,
                                                 bool isDarkMode) const
{
    MarkdownStyler renderer(fontSize, isDarkMode, fonts(), m_formulas);
    return renderer.renderBlocks(document, skip);
}

AttributedString MarkdownParser::postprocess(AttributedString text) const
{
    for (const auto &processor : m_processors)
        text = processor->postprocess(text);
    return text;
}

AttributedString MarkdownParser::parse(const QString &text, double fontSize, bool isDarkMode,
                                       QStringList *pending) const
{
    // Starts at zero, as nothing precedes a whole text.
    TextContinuation continuation;
    const MarkdownDocument document = MarkdownDocument::parse(preprocess(text, continuation));
    MarkdownStyler renderer(fontSize, isDarkMode, fonts(), m_formulas);
    const QList<RenderedBlock> blocks = renderer.renderBlocks(document);
    AttributedString out;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        out.append(blocks[i].text);
        // Separators go between blocks only: three blocks get two.
        if (i + 1 < blocks.size())
            out.append(blocks[i].separator);
        // Added to what the caller's list already holds; a null list skips this.
        if (pending)
            pending->append(blocks[i].pendingFormulas);
    }
    return postprocess(std::move(out));
}

} // namespace velmora
