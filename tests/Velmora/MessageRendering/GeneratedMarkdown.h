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

} // namespace velmora::test
