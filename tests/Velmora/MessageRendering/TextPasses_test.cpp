// The text passes that run before parsing: formulas shielded as code, and
// superscript tags turned into reference links.
#include "Velmora/MessageRendering/LatexProcessor.h"
#include "Velmora/MessageRendering/SuperscriptProcessor.h"

#include <memory>
#include <vector>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct Case {
    const char *name;
    const char16_t *in;
    const char16_t *out;
};

} // namespace

TEST(LatexProcessor, RewritesFormulasOutsideFences)
{
    const Case cases[] = {
        {"money stays", u"It costs $5 and $10 today.", u"It costs $5 and $10 today."},
        {"inline dollar", u"Then $x^2$ grows.", u"Then `$x^2$` grows."},
        {"inline paren", u"Then \\(x_1\\) grows.", u"Then `\\(x_1\\)` grows."},
        {"already code", u"Use `$x$` or `\\(y\\)`.", u"Use `$x$` or `\\(y\\)`."},
        {"display own line", u"$$a+b$$", u"```math\n$$a+b$$\n```"},
        {"display keeps indent", u"  $$a$$\nnext", u"  ```math\n  $$a$$\n  ```\nnext"},
        // The match starts with the space before it: the sentence is split,
        // and the fence lines stand alone (the closing one followed by the
        // rest of the sentence opened a fence that swallowed the reply).
        {"display mid sentence", u"So $$a$$ holds", u"So\n ```math\n $$a$$\n ```\n holds"},
        {"display then words", u"$$a$$ holds", u"```math\n$$a$$\n```\n holds"},
        {"display in a quote", u"> $$a$$ b", u"> ```math\n> $$a$$\n> ```\n> b"},
        {"display across lines", u"$$\na\n$$", u"$$\na\n$$"},
        {"bracket display", u"\\[\nx = 1\n\\]", u"```math\n\\[\nx = 1\n\\]\n```"},
        {"bracket display in fence", u"```\n\\[x\\]\n```", u"```\n\\[x\\]\n```"},
        // The bracket rule has no fence check.
        {"paren in fence", u"```\n\\(x\\)\n```", u"```\n`\\(x\\)`\n```"},
        // The inserted fence counts twice, so the later formula is outside any fence.
        {"second pass sees first", u"$$a$$\n\\[b\\]", u"```math\n$$a$$\n```\n```math\n\\[b\\]\n```"},
        {"dollar in fence", u"```\n$x$\n```", u"```\n$x$\n```"},
        {"extra dollar after", u"a $x$$ b", u"a `$x$` b"},
        {"extra dollar before", u"a $$x$ b", u"a $$x$ b"},
        {"empty", u"", u""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LatexProcessor().preprocess(QString::fromUtf16(c.in)), QString::fromUtf16(c.out)) << c.name;
    }
}

TEST(LatexProcessor, InlineFormulaAndDelimiters)
{
    for (const char16_t *yes : {u"$x$", u"$$x^2$$", u"\\(a+b\\)", u"\\(a\\) b \\(c\\)"})
        EXPECT_TRUE(LatexProcessor::isInlineFormula(QString::fromUtf16(yes))) << QString::fromUtf16(yes).toStdString();
    for (const char16_t *no : {u"", u"a $x$", u"$x$ b", u"$5", u"x", u"\\(a"})
        EXPECT_FALSE(LatexProcessor::isInlineFormula(QString::fromUtf16(no))) << QString::fromUtf16(no).toStdString();

    EXPECT_EQ(LatexProcessor::stripDelimiters(QStringLiteral("\\[x\\]")), QStringLiteral("x"));
    EXPECT_EQ(LatexProcessor::stripDelimiters(QStringLiteral("$a \\$ b$")), QStringLiteral("a \\ b"));
    // A TeX line break with extra spacing loses its backslash and bracket.
    EXPECT_EQ(LatexProcessor::stripDelimiters(QStringLiteral("a \\\\[2pt] b")), QStringLiteral("a \\2pt] b"));
    EXPECT_EQ(LatexProcessor::stripDelimiters(QString()), QString());
}

TEST(LatexProcessor, PiecesProcessLikeTheWholeText)
{
    // Cut after a blank line, with the fence counts carried over, a text
    // processes as it does whole: no rewrite reaches across a blank line.
    const char16_t *const texts[] = {
        u"```\ncode $x$\n\n$y$ and \\(z\\)\n```\n$w$\n",
        u"Open \\[ x\n\nlater \\] and \\(y\\)\n",
        u"`\\[` in code\n  \n\\[a\\]\n",
        u"<sup>1\n\n2</sup> <sup>3</sup>\n",
        u"$$a$$\n\n\\[\nb\n\\]\n\n```\n\\[c\\]\n",
        u"```\nno delimiter in the first piece\n\n$y$ and \\(z\\) in its fence\n```\n",
    };
    for (const char16_t *t : texts) {
        const QString text = QString::fromUtf16(t);
        const qsizetype cut = text.indexOf(QStringLiteral("\n\n")) + 2;
        for (const auto &processor :
             std::vector<std::shared_ptr<MarkdownProcessor>>{std::make_shared<LatexProcessor>(),
                                                              std::make_shared<SuperscriptProcessor>()}) {
            TextContinuation carry;
            QString pieces = processor->preprocess(text.left(cut), carry);
            pieces += processor->preprocess(text.mid(cut), carry);
            EXPECT_EQ(pieces, processor->preprocess(text)) << text.toStdString();
        }
    }
}

TEST(LatexProcessor, DisplayFormulaEndsAtABlankLine)
{
    // A stray "\[" (here in a code span) pairs with no "\]" paragraphs later.
    const QString text = QStringLiteral("Use `\\[` here.\n\nThen \\[x\\] shows.\n");
    EXPECT_EQ(LatexProcessor().preprocess(text),
              QStringLiteral("Use `\\[` here.\n\nThen\n ```math\n \\[x\\]\n ```\n shows.\n"));
    EXPECT_EQ(LatexProcessor().preprocess(QStringLiteral("\\[\na\n \t\nb\\]")), QStringLiteral("\\[\na\n \t\nb\\]"));
}

TEST(SuperscriptProcessor, RewritesPairs)
{
    const Case cases[] = {
        {"digit", u"a<sup>1</sup>", u"a[1 ](//ref)"},
        {"two pairs", u"<sup>1</sup> and <sup>2</sup>", u"[1 ](//ref) and [2 ](//ref)"},
        {"unmatched", u"x <sup>1 y", u"x <sup>1 y"},
        {"pair then unmatched", u"<sup>1</sup> <sup>2", u"[1 ](//ref) <sup>2"},
        {"upper case", u"<SUP>1</SUP>", u"<SUP>1</SUP>"},
        {"empty pair", u"<sup></sup>", u"[ ](//ref)"},
        {"other tags", u"H<sub>2</sub>O", u"H<sub>2</sub>O"},
        {"in code", u"```\n<sup>1</sup>\n```", u"```\n[1 ](//ref)\n```"},
        // The search restarts at the start, so an inner tag pairs with the
        // next closing tag.
        {"nested", u"<sup>a<sup>b</sup>c</sup>", u"[a[b ](//ref)c ](//ref)"},
        {"nested later pair", u"<sup>a<sup>b</sup> <sup>c</sup>", u"[a[b ](//ref) <sup>c ](//ref)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SuperscriptProcessor().preprocess(QString::fromUtf16(c.in)), QString::fromUtf16(c.out)) << c.name;
}

TEST(SuperscriptProcessor, APairEndsAtABlankLine)
{
    const Case cases[] = {
        // A stray tag (in a code span) pairs with no closing tag paragraphs later.
        {"stray tag", u"Write `<sup>`.\n\nA note<sup>1</sup>.", u"Write `<sup>`.\n\nA note[1 ](//ref)."},
        {"closed after a blank line", u"<sup>1\n \n2</sup>", u"<sup>1\n \n2</sup>"},
        {"closed on the next line", u"<sup>1\n2</sup>", u"[1\n2 ](//ref)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SuperscriptProcessor().preprocess(QString::fromUtf16(c.in)), QString::fromUtf16(c.out)) << c.name;
}
