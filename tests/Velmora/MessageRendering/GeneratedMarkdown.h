#pragma once

// Markdown documents made at random from the constructs that reach across
// lines and blank lines, where a rendering made piece by piece could differ
// from the rendering of the whole text: lists holding fences, nested quotes,
// link reference labels over two lines, HTML blocks, formulas, superscripts,
// tables, setext headings, indented code, tabs and CRLF line ends.

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <iterator>

namespace velmora::test {

inline QString generatedMarkdown(QRandomGenerator &random)
{
    static const char *const blocks[] = {
        "Plain paragraph with *emphasis*, **strong** and `code`.",
        "A sentence that runs on\nover a second line with _more_ words.",
        "- item one\n- item two",
        "1. first\n2. second",
        "- loose\n\n- list",
        "- ```bash\n  echo hi\n  ```",
        "1. ```python\n   x = 1\n\n   y = 2\n   ```",
        "- item\n\n  ```\n  code in item\n\n  more\n  ```",
        "  indented continuation",
        "```js\nlet a = 1;\n\nlet b = 2;\n```",
        "```",
        "~~~\ntilde fence\n\n~~~",
        "````\n```\n````",
        "> quoted\n> lines",
        "> outer\n> > inner\n>\n> back",
        "> ```\n> code in a quote\n>\n> ```",
        "> - list in a quote\n> - second",
        "| h | i |\n|---|---|\n| `x` | 2 |",
        "$$x^2$$",
        "$$y$$ then words",
        "\\[\nz = 1\n\\]",
        "\\[x\\]",
        "\\[",
        "\\]",
        "$$",
        "Inline $a$ and \\(b\\) math, $5 and $10.",
        "A note<sup>1</sup> here.",
        "<sup>",
        "</sup>",
        "Stray `<sup>` in code.",
        "<!-- comment",
        "-->",
        "<!-- whole comment -->",
        "<div>\ninside\n</div>",
        "<div>",
        "</div>",
        "<pre>\n\n</pre>",
        "<script>",
        "</script>",
        "Some <span>inline</span> HTML.",
        "# Heading",
        "Setext\n===",
        "Setext two\n---",
        "    indented code",
        "\tcode after a tab",
        "***",
        "Text\r\nwith CRLF\r\n",
        "2) paren item",
        "+ plus item",
        "See [the\ndocs] and [Ref One][].",
        "[the\ndocs]: https://example.test/docs",
        "[ref one]: <https://example.test/one> \"Title\"",
        "[ref\none]: https://example.test/other",
        "- [in list]: https://example.test/list\n- uses [in list]",
        "Python `-> list[int]:` and x[1]: y.",
        "[unused]: https://example.test/unused",
        "Link [inline](https://example.test) and <https://auto.test>.",
    };
    static const char *const joins[] = {"\n\n", "\n\n", "\n\n", "\n", "\n", "\n\n\n", "\n  \n", ""};
    QString text;
    const int parts = 3 + int(random.bounded(10));
    for (int i = 0; i < parts; ++i) {
        QString block = QString::fromUtf8(blocks[random.bounded(int(std::size(blocks)))]);
        // Sometimes inside a list item or a quote.
        switch (random.bounded(8)) {
        case 0: block.replace(u'\n', QStringLiteral("\n  ")).prepend(QStringLiteral("  ")); break;
        case 1: block.replace(u'\n', QStringLiteral("\n> ")).prepend(QStringLiteral("> ")); break;
        case 2: block.prepend(QStringLiteral("- ")); break;
        default: break;
        }
        text += block;
        text += QString::fromUtf8(joins[random.bounded(int(std::size(joins)))]);
    }
    return text;
}

// One long paragraph made at random of the inline constructs that reach from
// one place of a paragraph to another (emphasis, code spans, links, quotes,
// formulas, HTML), some of them left open, over one line or several, and
// sometimes followed by a line that ends it or makes it something else.
inline QString generatedParagraph(QRandomGenerator &random)
{
    // What a paragraph may be cut after (everything it opens, it closes) ...
    static const char *const closed[] = {
        "plain words here", "*emphasis*",   "**strong**",     "_under_",        "snake_case_word",
        "`code`",           "``two ` ticks``", "$x_1$",       "\\(y^2\\)",      "$5 and $6",
        "'quoted'",         "\"double\"",   "don't",          "[link](https://e.test)", "[ref]",
        "![image](a.png)",  "~~struck~~",   "a * b",          "a < b",          "&amp; &copy",
        "\\*escaped\\*",    "2 -- 3...",    "two  spaces",    "- not a list",   "# not a heading",
        "1. not a list",    "~single~",     "__strong__",     "***both***",     "(x) and [y]",
        "it's 90's",        "a_b_c",        "**a *b* c**",    "`a` `b`",        "x^2 + y_1",
    };
    // ... and what it may not, or what makes a cut wait for its end.
    static const char *const open[] = {
        "*open", "close*", "`open", "\\[", "$$", "<sup>1</sup>", "<b>bold</b>", "x | y", "\"open", "'open",
        "[open", "close]", "\\(open", "$open", "end\\", "<!-- c -->", "***",
    };
    static const char *const endings[] = {
        "",          "\n",         "\n\n",           "\n===\n",   "\n---\n",      "\n| a | b |\n|---|---|\n",
        "\n- item\n", "\n> quote\n", "\n```\ncode\n```\n", "\n$$x$$\n", "\n\n[ref]: https://e.test/r\n",
        "\n# Heading\n",
    };
    QString text = random.bounded(4) == 0 ? QStringLiteral("Intro.\n\n") : QString();
    const int words = 20 + int(random.bounded(160));
    for (int i = 0; i < words; ++i) {
        if (random.bounded(30) == 0)
            text += QString::fromUtf8(open[random.bounded(int(std::size(open)))]);
        else
            text += QString::fromUtf8(closed[random.bounded(int(std::size(closed)))]);
        text += random.bounded(12) == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
    }
    text += QString::fromUtf8(endings[random.bounded(int(std::size(endings)))]);
    if (random.bounded(2) == 0)
        text += QStringLiteral("After the paragraph.");
    return text;
}

} // namespace velmora::test
