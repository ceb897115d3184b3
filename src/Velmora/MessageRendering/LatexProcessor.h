#pragma once

// Shields TeX formulas from the Markdown parser: an inline formula ($…$ or
// \(…\)) becomes a code span, a displayed one ($$…$$ or \[…\]) a fenced block
// with the info string "math". The renderer recognises both and draws the
// formula as an image.

#include "Velmora/MessageRendering/MarkdownProcessor.h"

namespace velmora {

class LatexProcessor final : public MarkdownProcessor {
public:
    using MarkdownProcessor::preprocess;
    QString preprocess(const QString &text, TextContinuation &continuation) const override;

    // True when the whole text is one inline formula ($…$, $$…$$ or \(…\)).
    static bool isInlineFormula(const QString &text);
    // Whether text written after line, on the same line, could still close a
    // formula begun in it ($…$ or \(…\)), line starting where no formula is
    // open. A text cut there processes as in the whole text only when none
    // can.
    static bool leavesFormulaOpen(QStringView line);
    // Removes every "\[", "\]", "\(", "\)" and "$", wherever they stand.
    static QString stripDelimiters(QString formula);
};

} // namespace velmora
