#pragma once

// Renders a Markdown document tree into styled text. Every node kind has its
// rule; a container renders its children and combines them. The output is the
// contract with the views: code blocks carry "isCode" (and "codeLanguage"),
// list markers "ListDepth", ordinary text no colour at all, and every size is
// derived from one base font size.
//
// A document renders as the concatenation of its top-level blocks, each
// followed by its separator when another block follows. renderBlocks gives the
// blocks apart, so that a growing message can keep the blocks it has rendered.

#include "Velmora/AppShell/AttributedString.h"
#include "Velmora/MessageRendering/MarkdownFonts.h"
#include "Velmora/MessageRendering/MarkdownTree.h"

#include <QStringList>

namespace velmora {

class FormulaSource;

struct RenderedBlock {
    enum class Kind { Paragraph, Heading, Quote, List, Code, Formula, Table, Empty, Other };

    Kind kind = Kind::Other;
    AttributedString text;
    // Plain run that follows the block when another block comes after it.
    AttributedString separator;
    // Formulas shown as code for now because their image is being made.
    QStringList pendingFormulas;

    bool operator==(const RenderedBlock &) const = default;
};

// The blocks one after another, each but the last followed by its separator:
// the rendering of the text they are the blocks of.
AttributedString joinedBlocks(const QList<RenderedBlock> &blocks);

class MarkdownStyler {
public:
    // formulas may be null: formulas then stay code.
    MarkdownStyler(double baseFontSize, bool darkMode, MarkdownFonts fonts, FormulaSource *formulas);

    AttributedString render(const MarkdownDocument &document);
    // The top-level blocks after the first skip ones.
    QList<RenderedBlock> renderBlocks(const MarkdownDocument &document, qsizetype skip = 0);

    double baseFontSize() const { return m_base; }
    bool darkMode() const { return m_darkMode; }

    // The default attributes of text, and the attributes of a plain run.
    TextAttributes defaultAttributes() const;
    TextAttributes plainAttributes() const;

private:
    AttributedString visit(MarkdownNode node);
    AttributedString children(MarkdownNode node);
    AttributedString plain(const QString &text) const;
    bool followed(MarkdownNode node) const;

    AttributedString paragraph(MarkdownNode node);
    AttributedString heading(MarkdownNode node);
    AttributedString blockQuote(MarkdownNode node);
    AttributedString bulletList(MarkdownNode node);
    AttributedString orderedList(MarkdownNode node);
    AttributedString listItem(MarkdownNode node);
    AttributedString codeBlock(MarkdownNode node);
    AttributedString emphasis(MarkdownNode node, bool strong);
    AttributedString strikethrough(MarkdownNode node);
    AttributedString code(MarkdownNode node);
    AttributedString link(MarkdownNode node);
    AttributedString table(MarkdownNode node);
    AttributedString cellText(MarkdownNode cell, bool header) const;

    // A formula image as an attachment, or nothing when there is none (yet).
    std::optional<AttributedString> formulaAttachment(const QString &formula, bool display);

    TextAttributes markerAttributes(MarkdownNode list, double w) const;
    double listContentIndent(MarkdownNode node) const;
    double bulletWidth() const;

    double m_base;
    bool m_darkMode;
    MarkdownFonts m_fonts;
    FormulaSource *m_formulas;
    std::shared_ptr<const ParagraphStyle> m_textParagraph;
    QStringList m_pending;
    bool m_mathFormula = false;
    int m_tables = 0;
};

// Tree queries of the rules.
bool isInsideList(MarkdownNode node);
bool isInsideBulletList(MarkdownNode node);
int listNestingDepth(MarkdownNode list);
int quoteNestingDepth(MarkdownNode quote);

} // namespace velmora
