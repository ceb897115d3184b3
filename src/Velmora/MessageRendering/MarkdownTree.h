#pragma once

// A Markdown document tree over cmark-gfm: CommonMark with the GitHub
// extensions "table", "strikethrough" and "tasklist" attached and smart
// punctuation on. The autolink extension is not attached, so a bare address in
// running text stays text.

#include <QString>

#include <memory>

struct cmark_node;

namespace velmora {

class MarkdownNode {
public:
    enum class Kind {
        Document, Paragraph, Heading, BlockQuote, BulletList, OrderedList, ListItem, CodeBlock, ThematicBreak,
        HtmlBlock, Text, Emphasis, Strong, Strikethrough, Code, Link, Image, SoftBreak, LineBreak, HtmlInline,
        Table, TableRow, TableCell, Other,
    };

    MarkdownNode() = default;
    explicit MarkdownNode(cmark_node *node) : m_node(node) {}

    explicit operator bool() const { return m_node != nullptr; }
    Kind kind() const;
    MarkdownNode parent() const;
    MarkdownNode firstChild() const;
    MarkdownNode next() const;
    bool hasFollowingSibling() const;

    // Text, code span, code block, inline and block HTML.
    QString literal() const;
    int headingLevel() const;
    int listStart() const;
    // The info string of a fenced code block; empty for an indented block.
    QString fenceInfo() const;
    QString url() const;
    // The line of the parsed text that the node starts on, from 1 (a line
    // ends at a line feed, a carriage return, or both).
    int startLine() const;
    int tableColumns() const;
    bool isTableHeaderRow() const;
    // The characters of the node's inline content, without styling.
    QString plainText() const;

    bool operator==(const MarkdownNode &) const = default;

private:
    cmark_node *m_node = nullptr;
};

class MarkdownDocument {
public:
    static MarkdownDocument parse(const QString &text);

    MarkdownNode root() const { return MarkdownNode(m_root.get()); }

private:
    struct Free {
        void operator()(cmark_node *node) const;
    };
    std::unique_ptr<cmark_node, Free> m_root;
};

} // namespace velmora
