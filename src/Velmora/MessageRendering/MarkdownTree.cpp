/*
 * Turns Markdown text into a cmark-gfm node tree and lets callers walk it through small pointer
 * handles. The parser library is opened at run time: the first call of cmark() loads a table of
 * function pointers and extension node types, and the other functions reach the library through
 * that table. MarkdownDocument::parse builds the tree and the document owns it; MarkdownNode only
 * points into it, so a node is usable only while its document lives. Strings are copied out as
 * QString and may outlive both.
 */
#include "Velmora/MessageRendering/MarkdownTree.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <cmark-gfm_version.h>

#include "Foundation/SystemLibrary.h"

namespace velmora {

namespace {

// cmark-gfm is opened the first time a document is parsed, not with the
// application: a window that shows no message has no use for it. Nodes exist
// only after a parse, so every call below finds the library loaded.
struct Cmark {
    // Each pointer takes its type from the library's own header, so calls through the table are
    // type-checked like direct ones. The pointers are null until loadCmark fills them in.
    decltype(&::cmark_node_get_type) nodeGetType = nullptr;
    decltype(&::cmark_node_get_literal) nodeGetLiteral = nullptr;
    decltype(&::cmark_node_first_child) nodeFirstChild = nullptr;
    decltype(&::cmark_node_next) nodeNext = nullptr;
    decltype(&::cmark_node_parent) nodeParent = nullptr;
    decltype(&::cmark_node_get_list_type) nodeGetListType = nullptr;
    decltype(&::cmark_node_get_heading_level) nodeGetHeadingLevel = nullptr;
    decltype(&::cmark_node_get_list_start) nodeGetListStart = nullptr;
    decltype(&::cmark_node_get_fence_info) nodeGetFenceInfo = nullptr;
    decltype(&::cmark_node_get_url) nodeGetUrl = nullptr;
    decltype(&::cmark_node_get_start_line) nodeGetStartLine = nullptr;
    decltype(&::cmark_node_free) nodeFree = nullptr;
    decltype(&::cmark_parser_new) parserNew = nullptr;
    decltype(&::cmark_parser_feed) parserFeed = nullptr;
    decltype(&::cmark_parser_finish) parserFinish = nullptr;
    decltype(&::cmark_parser_free) parserFree = nullptr;
    decltype(&::cmark_find_syntax_extension) findSyntaxExtension = nullptr;
    decltype(&::cmark_parser_attach_syntax_extension) parserAttachSyntaxExtension = nullptr;
    decltype(&::cmark_gfm_extensions_get_table_columns) tableColumns = nullptr;
    decltype(&::cmark_gfm_extensions_get_table_row_is_header) tableRowIsHeader = nullptr;
    // Node types the extensions register; exported by the extensions library
    // but declared only in its private headers.
    cmark_node_type table = CMARK_NODE_NONE;
    cmark_node_type tableRow = CMARK_NODE_NONE;
    cmark_node_type tableCell = CMARK_NODE_NONE;
    cmark_node_type strikethrough = CMARK_NODE_NONE;
};

// The sonames carry the library's version (Debian's packages do, for this ABI).
constexpr const char *cmarkCore = "libcmark-gfm.so." CMARK_GFM_VERSION_STRING;
// Adjacent string literals are joined at compile time, so the file name asks for the version of
// the headers this was compiled with. The signatures taken from those headers depend on that
// match.
constexpr const char *cmarkExtensions = "libcmark-gfm-extensions.so." CMARK_GFM_VERSION_STRING;

Cmark loadCmark()
{
    const systemlibrary::Library core(cmarkCore, "Markdown");
    const systemlibrary::Library extensions(cmarkExtensions, "Markdown");
    Cmark api;
    core.bind(api.nodeGetType, "cmark_node_get_type");
    core.bind(api.nodeGetLiteral, "cmark_node_get_literal");
    core.bind(api.nodeFirstChild, "cmark_node_first_child");
    core.bind(api.nodeNext, "cmark_node_next");
    core.bind(api.nodeParent, "cmark_node_parent");
    core.bind(api.nodeGetListType, "cmark_node_get_list_type");
    core.bind(api.nodeGetHeadingLevel, "cmark_node_get_heading_level");
    core.bind(api.nodeGetListStart, "cmark_node_get_list_start");
    core.bind(api.nodeGetFenceInfo, "cmark_node_get_fence_info");
    core.bind(api.nodeGetUrl, "cmark_node_get_url");
    core.bind(api.nodeGetStartLine, "cmark_node_get_start_line");
    core.bind(api.nodeFree, "cmark_node_free");
    core.bind(api.parserNew, "cmark_parser_new");
    core.bind(api.parserFeed, "cmark_parser_feed");
    core.bind(api.parserFinish, "cmark_parser_finish");
    core.bind(api.parserFree, "cmark_parser_free");
    core.bind(api.findSyntaxExtension, "cmark_find_syntax_extension");
    core.bind(api.parserAttachSyntaxExtension, "cmark_parser_attach_syntax_extension");
    extensions.bind(api.tableColumns, "cmark_gfm_extensions_get_table_columns");
    extensions.bind(api.tableRowIsHeader, "cmark_gfm_extensions_get_table_row_is_header");
    decltype(&::cmark_gfm_core_extensions_ensure_registered) ensureRegistered = nullptr;
    extensions.bind(ensureRegistered, "cmark_gfm_core_extensions_ensure_registered");
    // Has to run before the node types are read below, and before parse looks extensions up by
    // name: registration is what assigns the types and makes the names known.
    ensureRegistered();
    // Set by the registration above.
    const cmark_node_type *type = nullptr;
    // The symbol is a variable, not a function: bind yields its address, and the value is copied
    // out through it. The same pointer is then reused for the next symbol.
    extensions.bind(type, "CMARK_NODE_TABLE");
    api.table = *type;
    extensions.bind(type, "CMARK_NODE_TABLE_ROW");
    api.tableRow = *type;
    extensions.bind(type, "CMARK_NODE_TABLE_CELL");
    api.tableCell = *type;
    extensions.bind(type, "CMARK_NODE_STRIKETHROUGH");
    api.strikethrough = *type;
    return api;
}

// A function-local static is initialised once, on the first call; threads that arrive meanwhile
// wait for it. Later calls only return the reference.
const Cmark &cmark()
{
    static const Cmark loaded = loadCmark();
    return loaded;
}

// The library's getters return null for a node that has no such string, which becomes an empty
// QString here.
QString text(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// Walks the subtree depth first and collects leaf text in document order. "a *b*", a line break
// and "c" give "a b c": the emphasis adds only its child's text and the soft break a space.
// Nothing is put between sibling blocks, so two paragraphs "a" and "b" give "ab".
void appendPlainText(cmark_node *node, QString &out)
{
    switch (cmark().nodeGetType(node)) {
    case CMARK_NODE_TEXT:
    case CMARK_NODE_CODE:
    case CMARK_NODE_HTML_INLINE:
        out += text(cmark().nodeGetLiteral(node));
        return;
    case CMARK_NODE_SOFTBREAK:
        out += u' ';
        return;
    case CMARK_NODE_LINEBREAK:
        out += u'\n';
        return;
    default:
        for (cmark_node *c = cmark().nodeFirstChild(node); c; c = cmark().nodeNext(c))
            appendPlainText(c, out);
    }
}

} // namespace

MarkdownNode::Kind MarkdownNode::kind() const
{
    const cmark_node_type type = cmark().nodeGetType(m_node);
    switch (type) {
    case CMARK_NODE_DOCUMENT: return Kind::Document;
    case CMARK_NODE_PARAGRAPH: return Kind::Paragraph;
    case CMARK_NODE_HEADING: return Kind::Heading;
    case CMARK_NODE_BLOCK_QUOTE: return Kind::BlockQuote;
    case CMARK_NODE_LIST:
        return cmark().nodeGetListType(m_node) == CMARK_ORDERED_LIST ? Kind::OrderedList : Kind::BulletList;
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
    // The extension types are known only at run time and cannot be case labels, so they are
    // compared here, after the switch.
    const Cmark &api = cmark();
    if (type == api.table)
        return Kind::Table;
    if (type == api.tableRow)
        return Kind::TableRow;
    if (type == api.tableCell)
        return Kind::TableCell;
    if (type == api.strikethrough)
        return Kind::Strikethrough;
    return Kind::Other;
}

MarkdownNode MarkdownNode::parent() const
{
    return MarkdownNode(cmark().nodeParent(m_node));
}

MarkdownNode MarkdownNode::firstChild() const
{
    return MarkdownNode(cmark().nodeFirstChild(m_node));
}

MarkdownNode MarkdownNode::next() const
{
    return MarkdownNode(cmark().nodeNext(m_node));
}

// The root has no parent and so reports false.
bool MarkdownNode::hasFollowingSibling() const
{
    return cmark().nodeParent(m_node) && cmark().nodeNext(m_node);
}

QString MarkdownNode::literal() const
{
    return text(cmark().nodeGetLiteral(m_node));
}

int MarkdownNode::headingLevel() const
{
    return cmark().nodeGetHeadingLevel(m_node);
}

// The number of the list's first item: a list written "4." then "9." starts at 4.
int MarkdownNode::listStart() const
{
    return cmark().nodeGetListStart(m_node);
}

// The whole info string, not just the language: a fence opened with "cpp title" returns both
// words.
QString MarkdownNode::fenceInfo() const
{
    return text(cmark().nodeGetFenceInfo(m_node));
}

QString MarkdownNode::url() const
{
    return text(cmark().nodeGetUrl(m_node));
}

int MarkdownNode::startLine() const
{
    return cmark().nodeGetStartLine(m_node);
}

int MarkdownNode::tableColumns() const
{
    return cmark().tableColumns(m_node);
}

bool MarkdownNode::isTableHeaderRow() const
{
    return cmark().tableRowIsHeader(m_node) != 0;
}

QString MarkdownNode::plainText() const
{
    QString out;
    appendPlainText(m_node, out);
    return out;
}

// Freeing the root frees its descendants too, so every MarkdownNode taken from the document
// dangles afterwards.
void MarkdownDocument::Free::operator()(cmark_node *node) const
{
    cmark().nodeFree(node);
}

// Smart punctuation rewrites quotes, dashes and ellipses in text nodes, so their literals can
// differ from the source: "--" comes back as an en dash.
MarkdownDocument MarkdownDocument::parse(const QString &text)
{
    cmark_parser *parser = cmark().parserNew(CMARK_OPT_SMART);
    // Extensions must be attached before text is fed. One that is not found is skipped, and its
    // syntax is then parsed as ordinary Markdown.
    for (const char *name : {"table", "strikethrough", "tasklist"}) {
        if (cmark_syntax_extension *extension = cmark().findSyntaxExtension(name))
            cmark().parserAttachSyntaxExtension(parser, extension);
    }
    // Held in a variable so that the bytes outlive the feed call. The length passed is in bytes,
    // not characters: "é" counts as two.
    const QByteArray utf8 = text.toUtf8();
    cmark().parserFeed(parser, utf8.constData(), size_t(utf8.size()));
    MarkdownDocument document;
    // Finishing completes the blocks still open and hands over the root, so the tree survives the
    // parser being freed next.
    document.m_root.reset(cmark().parserFinish(parser));
    cmark().parserFree(parser);
    return document;
}

} // namespace velmora
