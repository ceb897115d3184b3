// A growing reply rendered piece by piece ends exactly as a fresh rendering
// of the whole text, and an update renders only the last piece again.
#include "GeneratedMarkdown.h"
#include "RenderingSupport.h"

#include "Velmora/MessageRendering/IncrementalMarkdownRenderer.h"
#include "Velmora/MessageRendering/MarkdownCache.h"

#include "support/QtPrinters.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Texts whose constructs reach across blank lines, where a careless cut would
// change what comes before it.
const char *const kDocuments[] = {
    "# Title\n\nIntro with $x^2$ and <sup>1</sup>.\n\n- a\n- b\n\n  continued\n\n- c\n\nAfter the list.\n\n"
    "```python\ndef f():\n\n    return 1\n\nprint(f())\n```\n\nTail text.\n",

    "Para one.\n\n<!-- a comment\n\nstill the comment -->\n\nPara two.\n\n<pre>\n\nx\n\n</pre>\n\nEnd.",

    "Display:\n\n\\[\na = b\n\nc = d\n\\]\n\nAfter.\n\n$$e=mc^2$$ trailing words\n\nnot a paragraph any more\n",

    "> quote\n\n> another quote\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nText <sup>open\n\nmore\n\nclose</sup> done.\n",

    "1. one\n\n2. two\n\n   para in two\n\n10. ten\n\nSetext\n===\n\n    indented\n\n    code\n\nend\n",

    "Uses [a link][ref] early.\n\nMiddle.\n\n[ref]: https://example.test\n\nLate.\n",

    "~~~\nfence\n\n```\nnot closing\n~~~\n\n````\n```\n````\n\nText `code` and ``\"quoted\" --``.\n\n* * *\n\nLast.",
};

void expectSameAsWhole(const IncrementalMarkdownRenderer &renderer, const MarkdownParser &parser, const QString &text)
{
    const AttributedString whole = parser.parse(text, 14, false);
    EXPECT_EQ(renderer.attributedString().string(), whole.string()) << text.toStdString();
    EXPECT_TRUE(renderer.attributedString() == whole) << "attributes differ for: " << text.toStdString();
}

// Texts made by generate, each streamed in steps of up to maxStep characters
// into a renderer that prepare sets up, and compared with a fresh rendering
// at one point on the way and at the end. VELMORA_RENDER_SEED and
// VELMORA_RENDER_DOCUMENTS run other and more texts (a longer search by hand).
template<class Generate, class Prepare>
void expectGeneratedTextsStreamAsWhole(int seed, int documents, int maxStep, Generate generate, Prepare prepare)
{
    FakeFormulas formulas;
    const MarkdownParser parser(&formulas);
    QRandomGenerator random(qEnvironmentVariableIntValue("VELMORA_RENDER_SEED") + seed);
    if (qEnvironmentVariableIsSet("VELMORA_RENDER_DOCUMENTS"))
        documents = qEnvironmentVariableIntValue("VELMORA_RENDER_DOCUMENTS");
    int mismatches = 0;
    for (int doc = 0; doc < documents && mismatches < 5; ++doc) {
        const QString text = generate(random);
        IncrementalMarkdownRenderer renderer(parser, 14, false);
        prepare(renderer, random);
        const qsizetype check = qsizetype(random.bounded(int(text.size()) + 1));
        qsizetype at = 0;
        bool checked = false;
        while (at < text.size()) {
            at = std::min(text.size(), at + 1 + qsizetype(random.bounded(maxStep)));
            renderer.update(text.left(at));
            if (!checked && at >= check) {
                checked = true;
                if (!(renderer.attributedString() == parser.parse(text.left(at), 14, false))) {
                    ++mismatches;
                    ADD_FAILURE() << "streamed differs at " << at << " of text " << doc << ":\n"
                                  << text.left(at).toStdString();
                }
            }
        }
        if (!(renderer.attributedString() == parser.parse(text, 14, false))) {
            ++mismatches;
            ADD_FAILURE() << "streamed differs from whole for text " << doc << ":\n" << text.toStdString();
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace

TEST(IncrementalMarkdownRenderer, StreamedTextEndsAsAFreshRendering)
{
    FakeFormulas formulas;
    const MarkdownParser parser(&formulas);
    QRandomGenerator random(7);
    for (const char *document : kDocuments) {
        const QString text = QString::fromUtf8(document);
        IncrementalMarkdownRenderer renderer(parser, 14, false);
        qsizetype at = 0;
        int step = 0;
        while (at < text.size()) {
            at = std::min(text.size(), at + 1 + qsizetype(random.bounded(12)));
            renderer.update(text.left(at));
            if (++step % 7 == 0)
                expectSameAsWhole(renderer, parser, text.left(at));
        }
        expectSameAsWhole(renderer, parser, text);
    }
}

TEST(IncrementalMarkdownRenderer, ConstructsThatCutsMustNotSplit)
{
    // Each of these was rendered differently streamed and whole: a fence
    // opened on a list marker's line (its indented closing line was taken
    // for an opening, and a later code block with a blank line was cut in
    // two), and a link reference whose label spans two lines (its links
    // before it were lost).
    const char *const documents[] = {
        "- ```bash\n  echo hi\n  ```\n\nText.\n\n```python\na = 1\n\nb = 2\n```\n\nAfter.\n",
        "1. ```python\n   x = 1\n   ```\n\n```\none\n\ntwo\n```\n",
        "See [the\ndocs] first.\n\nMiddle.\n\n[the\ndocs]: https://example.test/docs\n\nEnd.\n",
        "> ```\n> code\n> ```\n\n```\na\n\nb\n```\n",
    };
    FakeFormulas formulas;
    const MarkdownParser parser(&formulas);
    for (const char *document : documents) {
        const QString text = QString::fromUtf8(document);
        IncrementalMarkdownRenderer renderer(parser, 14, false);
        for (qsizetype at = 1; at <= text.size(); ++at)
            renderer.update(text.left(at));
        expectSameAsWhole(renderer, parser, text);
    }
}

TEST(IncrementalMarkdownRenderer, GeneratedDocumentsStreamToTheirFreshRendering)
{
    expectGeneratedTextsStreamAsWhole(11, 10'000, 24, generatedMarkdown, [](IncrementalMarkdownRenderer &, QRandomGenerator &) {});
}

// A paragraph that never ends is cut inside as it grows, so that an update
// parses about the same whatever the paragraph's length; what could still be
// closed by text after a place (an emphasis, a code span, a formula, a link)
// is never cut through, and streamed always ends as whole.
TEST(IncrementalMarkdownRenderer, ALongParagraphIsCutInside)
{
    FakeFormulas formulas;
    const MarkdownParser parser(&formulas);
    const struct {
        const char *name;
        const char *start;    // before the sentences
        const char *sentence; // %1: its number
        bool cuts;
    } cases[] = {
        {"plain", "", "Sentence %1 of a paragraph that goes on and on. ", true},
        {"inline styles", "", "Sentence %1 has *some* **words**, a `span` and ~~more~~ of it. ", true},
        {"formulas", "", "Sentence %1 has $x_%1$ and \\(y^%1\\) in it, for $5. ", true},
        {"quotes and links", "", "It's \"sentence\" %1, 'quoted', with [a link](https://e.test/%1) and [ref]. ", true},
        {"over lines", "# Title\n\n", "Sentence %1 of a paragraph\nthat goes over lines. ", true},
        {"an emphasis left open", "A *stray star, then ", "sentence %1 goes on. ", false},
        {"a code span left open", "A `stray tick, then ", "sentence %1 goes on. ", false},
        {"a link left open", "A [stray bracket, then ", "sentence %1 goes on. ", false},
        // What a later line can still make a table of, or a tag the
        // superscript pass pairs across lines, is never cut after.
        {"a table's pipe", "A | pipe, then ", "sentence %1 goes on. ", false},
        {"a displayed formula", "A $$ formula, then ", "sentence %1 goes on. ", false},
        {"a tag", "A <sup>tag, then ", "sentence %1 goes on. ", false},
    };
    for (const auto &c : cases) {
        QString text = QString::fromUtf8(c.start);
        for (int i = 0; text.size() < 40'000; ++i)
            text += QString::fromUtf8(c.sentence).arg(i);
        IncrementalMarkdownRenderer renderer(parser, 14, false);
        qsizetype most = 0;
        for (qsizetype at = 200; at <= text.size(); at += 97) {
            renderer.update(text.left(at), true);
            if (at > 20'000)
                most = std::max(most, renderer.lastParsed());
        }
        renderer.update(text, true);
        if (c.cuts)
            EXPECT_LT(most, 8 * IncrementalMarkdownRenderer::kParagraphCutLength) << c.name;
        else
            EXPECT_GT(most, 20'000) << c.name;
        expectSameAsWhole(renderer, parser, text);
        // A label defined after the paragraph makes its links, in every piece.
        const QString defined = text + QStringLiteral("\n\n[ref]: https://e.test/ref\n");
        renderer.update(defined, true);
        expectSameAsWhole(renderer, parser, defined);
        // A line that makes the paragraph a heading takes the cuts back.
        const QString heading = text + QStringLiteral("\n===\n\nAfter.");
        renderer.update(heading, true);
        expectSameAsWhole(renderer, parser, heading);
    }
}

// Long paragraphs cut short and often: every cut must render as the whole.
TEST(IncrementalMarkdownRenderer, GeneratedParagraphsStreamToTheirFreshRendering)
{
    expectGeneratedTextsStreamAsWhole(23, 250, 16, generatedParagraph,
                                      [](IncrementalMarkdownRenderer &renderer, QRandomGenerator &random) {
                                          renderer.setParagraphCutLength(32 + qsizetype(random.bounded(64)));
                                      });
}

TEST(IncrementalMarkdownRenderer, TextsThatOpenSomethingEarlyStillCut)
{
    // A tag or formula delimiter that is never closed, early in a reply, left
    // every later refresh parsing the reply from there on.
    FakeFormulas formulas;
    const MarkdownParser parser(&formulas);
    const char *const openings[] = {
        "Intro with a stray `<sup>` tag.\n\n",
        "Intro with <sup>an unclosed tag.\n\n",
        "Short display \\[x\\] inline.\n\n",
        "Open \\[ without its end.\n\n",
        "$$\n\n",
        "<div>\nhtml\n</div>\n\n",
        "```\ncode\n```\n\n",
    };
    for (const char *opening : openings) {
        QString reply = QString::fromUtf8(opening);
        for (int i = 0; i < 40; ++i)
            reply += QStringLiteral("Paragraph %1 of the reply.\n\n").arg(i);
        IncrementalMarkdownRenderer renderer(parser, 14, false);
        renderer.update(reply);
        EXPECT_GT(renderer.pieceCount(), 30) << opening;
        expectSameAsWhole(renderer, parser, reply);
    }
}

TEST(IncrementalMarkdownRenderer, AnAppendRendersOnlyTheLastPiece)
{
    FakeFormulas formulas;
    const MarkdownParser parser(&formulas);
    QString reply;
    for (int i = 0; i < 40; ++i)
        reply += QStringLiteral("## Part %1\n\nSome text with $x_%1$ and **bold**.\n\n- item\n- item\n\n").arg(i);
    IncrementalMarkdownRenderer renderer(parser, 14, false);
    renderer.update(reply);
    ASSERT_GT(renderer.pieceCount(), 30);
    const auto before = renderer.blocks();

    formulas.lookups = 0;
    const qsizetype changed = renderer.update(reply + QStringLiteral("The last para"));
    EXPECT_EQ(changed, before.size()) << "every earlier block keeps its object";
    EXPECT_EQ(renderer.blocks().size(), before.size() + 1);
    EXPECT_EQ(formulas.lookups, 0) << "no earlier formula was looked up again";

    EXPECT_EQ(renderer.update(reply + QStringLiteral("The last paragraph")), before.size());

    // A rewritten text renders afresh and still matches.
    renderer.update(QStringLiteral("Different.\n\n") + reply);
    expectSameAsWhole(renderer, parser, QStringLiteral("Different.\n\n") + reply);
}

TEST(IncrementalMarkdownRenderer, PendingFormulasRenderAgainWhenReady)
{
    FakeFormulas formulas;
    const MarkdownParser parser(&formulas);
    IncrementalMarkdownRenderer renderer(parser, 14, false);
    renderer.update(QStringLiteral("First $a$.\n\nSecond \\(later\\).\n\nThird."));
    EXPECT_EQ(renderer.pendingFormulas(), QStringList{QStringLiteral("later")});
    const auto before = renderer.blocks();
    ASSERT_EQ(before.size(), 3);
    EXPECT_TRUE(before[1]->text.string().contains(QStringLiteral("\\(later\\)")));

    formulas.ready.insert(QStringLiteral("later"));
    EXPECT_EQ(renderer.formulaReady(QStringLiteral("later")), 1);
    EXPECT_EQ(renderer.blocks()[0], before[0]);
    EXPECT_TRUE(renderer.blocks()[1]->text.string().contains(AttributedString::attachmentCharacter));
    EXPECT_TRUE(renderer.pendingFormulas().isEmpty());
}

// Renderings are kept while the texts they are of stay within the cache's
// budget: past it the oldest go, and a text longer than the whole budget is
// not kept at all (long replies once stayed in memory until the process
// ended).
TEST(MarkdownCache, KeepsRenderingsWithinItsTextBudget)
{
    const MarkdownParser parser(nullptr);
    MarkdownCache cache(parser, 10'000);
    auto text = [](char c, int length) { return QString(length, QLatin1Char(c)); };
    cache.prerender(text('a', 4000), false, 14);
    cache.prerender(text('b', 4000), false, 14);
    EXPECT_TRUE(cache.contains(text('a', 4000), 14, false));
    cache.prerender(text('b', 4000), false, 14);
    EXPECT_TRUE(cache.contains(text('a', 4000), 14, false)) << "a text kept again counts once";
    cache.prerender(text('c', 4000), false, 14);
    EXPECT_FALSE(cache.contains(text('a', 4000), 14, false)) << "the oldest goes";
    EXPECT_TRUE(cache.contains(text('b', 4000), 14, false));
    EXPECT_TRUE(cache.contains(text('c', 4000), 14, false));
    cache.prerender(text('d', 12'000), false, 14);
    EXPECT_FALSE(cache.contains(text('d', 12'000), 14, false));
    EXPECT_TRUE(cache.contains(text('c', 4000), 14, false)) << "a text not kept makes no room";
    IncrementalMarkdownRenderer grown(parser, 14, false);
    grown.update(text('e', 12'000));
    cache.store(grown);
    EXPECT_FALSE(cache.contains(text('e', 12'000), 14, false)) << "nor one a view rendered as it grew";
    EXPECT_TRUE(cache.contains(text('c', 4000), 14, false));
}
