#include "Velmora/MessageRendering/MarkdownTree.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <mutex>

// Node types the extensions register; exported by the extensions library but
// declared only in its private headers.
extern "C" {
extern cmark_node_type CMARK_NODE_TABLE;
extern cmark_node_type CMARK_NODE_TABLE_ROW;
extern cmark_node_type CMARK_NODE_TABLE_CELL;
extern cmark_node_type CMARK_NODE_STRIKETHROUGH;
}

namespace velmora {

namespace {

QString text(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

void appendPlainText(cmark_node *node, QString &out)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_TEXT:
    case CMARK_NODE_CODE:
    case CMARK_NODE_HTML_INLINE:
        out += text(cmark_node_get_literal(node));
        return;
    case CMARK_NODE_SOFTBREAK:
        out += u' ';
        return;
    case CMARK_NODE_LINEBREAK:
        out += u'\n';
        return;
    default:
        for (cmark_node *c = cmark_node_first_child(node); c; c = cmark_node_next(c))
            appendPlainText(c, out);
    }
}

} // namespace

MarkdownNode::Kind MarkdownNode::kind() const
{
    const cmark_node_type type = cmark_node_get_type(m_node);
    switch (type) {
    case CMARK_NODE_DOCUMENT: return Kind::Document;
    case CMARK_NODE_PARAGRAPH: return Kind::Paragraph;
    case CMARK_NODE_HEADING: return Kind::Heading;
    case CMARK_NODE_BLOCK_QUOTE: return Kind::BlockQuote;
    case CMARK_NODE_LIST:
        return cmark_node_get_list_type(m_node) == CMARK_ORDERED_LIST ? Kind::OrderedList : Kind::BulletList;
    case CMARK_NODE_ITEM: return Kind::ListItem;
    case CMARK_NODE_CODE_BLOCK: return Kind::CodeBlock;
    case CMARK_NODE_THEMATIC_BREAK: return Kind::ThematicBreak;
    case CMARK_NODE_HTML_BLOCK: return Kind::HtmlBlock;
    case CMARK_NODE_TEXT: return Kind::Text;
    case CMARK_NODE_EMPH: return Kind::Emphasis;
    case CMARK_NODE_STRONG: return Kind::Strong;
    case CMARK_NODE_CODE: return Kind::Code;
    case CMARK_NODE_LINK: return Kind::Link;
    case CMARK_NODE_IMAGE: return Kind::Image;
    case CMARK_NODE_SOFTBREAK: return Kind::SoftBreak;
    case CMARK_NODE_LINEBREAK: return Kind::LineBreak;
    case CMARK_NODE_HTML_INLINE: return Kind::HtmlInline;
    default: break;
    }
    if (type == CMARK_NODE_TABLE)
        return Kind::Table;
    if (type == CMARK_NODE_TABLE_ROW)
        return Kind::TableRow;
    if (type == CMARK_NODE_TABLE_CELL)
        return Kind::TableCell;
    if (type == CMARK_NODE_STRIKETHROUGH)
        return Kind::Strikethrough;
    return Kind::Other;
}

MarkdownNode MarkdownNode::parent() const
{
    return MarkdownNode(cmark_node_parent(m_node));
}

MarkdownNode MarkdownNode::firstChild() const
{
    return MarkdownNode(cmark_node_first_child(m_node));
}

MarkdownNode MarkdownNode::next() const
{
    return MarkdownNode(cmark_node_next(m_node));
}

bool MarkdownNode::hasFollowingSibling() const
{
    return cmark_node_parent(m_node) && cmark_node_next(m_node);
}

QString MarkdownNode::literal() const
{
    return text(cmark_node_get_literal(m_node));
}

int MarkdownNode::headingLevel() const
{
    return cmark_node_get_heading_level(m_node);
}

int MarkdownNode::listStart() const
{
    return cmark_node_get_list_start(m_node);
}

QString MarkdownNode::fenceInfo() const
{
    return text(cmark_node_get_fence_info(m_node));
}

QString MarkdownNode::url() const
{
    return text(cmark_node_get_url(m_node));
}

int MarkdownNode::tableColumns() const
{
    return cmark_gfm_extensions_get_table_columns(m_node);
}

bool MarkdownNode::isTableHeaderRow() const
{
    return cmark_gfm_extensions_get_table_row_is_header(m_node) != 0;
}

QString MarkdownNode::plainText() const
{
    QString out;
    appendPlainText(m_node, out);
    return out;
}

void MarkdownDocument::Free::operator()(cmark_node *node) const
{
    cmark_node_free(node);
}

MarkdownDocument MarkdownDocument::parse(const QString &text)
{
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });

    cmark_parser *parser = cmark_parser_new(CMARK_OPT_SMART);
    for (const char *name : {"table", "strikethrough", "tasklist"}) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    }
    const QByteArray utf8 = text.toUtf8();
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    MarkdownDocument document;
    document.m_root.reset(cmark_parser_finish(parser));
    cmark_parser_free(parser);
    return document;
}

} // namespace velmora
