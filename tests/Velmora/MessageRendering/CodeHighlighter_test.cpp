// Code highlighting: the one grammar's token kinds, the styled result, and
// the two themes.
#include "Velmora/MessageRendering/CodeHighlighter.h"
#include "Velmora/MessageRendering/MarkdownCache.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// "text:kind" for every token, in order.
QStringList tokens(const QString &code)
{
    // The kind's numeric value is the index, so these names must stand in the order of the
    // enumerators. A reordered enum would mislabel tokens, and a tenth kind would read past the
    // end.
    static const char *const names[] = {"keyword", "string", "type", "call", "number",
                                        "comment", "property", "dot", "directive"};
    QStringList out;
    for (const CodeToken &t : tokenizeCode(code))
        out.append(code.mid(t.start, t.length) + u':' + QString::fromLatin1(names[int(t.kind)]));
    return out;
}

} // namespace

// Each case compares the whole token list, so text that must get no token is checked too: in
// "obj.run()" only "run" is listed, and "obj", the dot and the parentheses are left out.
TEST(CodeTokenizer, SortsTokensIntoNineKinds)
{
    // The cases pin down look-alikes. "#include" is a directive, but "# a comment" is a comment;
    // "frame" after "view." is a property, but ".zero" with nothing before its dot is a dot token.
    // The quote in "&'a str" opens no string, while an unclosed double quote runs to the end of
    // the text.
    const struct {
        const char *code;
        QStringList expected;
    } cases[] = {
        {"let x = foo(42) // done",
         {"let:keyword", "foo:call", "42:number", "// done:comment"}},
        {"view.frame.size = .zero", {"frame:property", "size:property", "zero:dot"}},
        {"obj.run()", {"run:call"}},
        {"struct Point { var x: Double }", {"struct:keyword", "Point:type", "var:keyword", "Double:type"}},
        {"#include <stdio.h>\n#if DEBUG", {"#include:directive", "h:property", "#if:directive", "DEBUG:type"}},
        {"# a comment\nx = 'it''s' \"s\\\"q\"", {"# a comment:comment", "'it':string", "'s':string", "\"s\\\"q\":string"}},
        {"s = \"\"\"multi\nline\"\"\" + `tmpl\n${x}`", {"\"\"\"multi\nline\"\"\":string", "`tmpl\n${x}`:string"}},
        {"/* a /* nested */ still */ 0x1F 1.5e-3 2_000", {"/* a /* nested */ still */:comment", "0x1F:number",
                                                          "1.5e-3:number", "2_000:number"}},
        {"fn main() { let s: &'a str = x; }", {"fn:keyword", "main:call", "let:keyword"}},
        {"@objc func f() async throws", {"@objc:keyword", "func:keyword", "f:call", "async:keyword", "throws:keyword"}},
        {"def f(self): return None", {"def:keyword", "f:call", "self:keyword", "return:keyword", "None:keyword"}},
        {"unterminated \"string", {"\"string:string"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tokens(QString::fromUtf8(c.code)), c.expected) << c.code;
}

TEST(CodeHighlighter, StyledRunsAndThemes)
{
    EXPECT_TRUE(CodeHighlighter(14).highlight(QString()).isEmpty());

    const QString code = QStringLiteral("if x > 1 {\n    print(\"hi\")\n}");
    const AttributedString s = CodeHighlighter(13).highlight(code);
    // Highlighting must leave the text unchanged, as the checks below use offsets into code to
    // read attributes of s.
    EXPECT_EQ(s.string(), code);
    for (const AttributedString::Run &r : s.runs()) {
        EXPECT_EQ(r.attributes.font, (TextFont{FontFamily::Monospace, 13, false, false}));
        // This must be an ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(r.attributes.paragraph);
        EXPECT_EQ(*r.attributes.paragraph, ParagraphStyle());
    }
    // Offset 0 lies in "if" and offset 2 is the space after it.
    EXPECT_EQ(s.attributes(0).color, TextColor::CodeKeyword);
    EXPECT_EQ(s.attributes(2).color, TextColor::CodePlain) << "white space and operators are plain";
    // indexOf gives the first match: 7 for the digit, 15 for the start of "print" and 21 for the
    // opening quote.
    EXPECT_EQ(s.attributes(code.indexOf(u'1')).color, TextColor::CodeNumber);
    EXPECT_EQ(s.attributes(code.indexOf(u'p')).color, TextColor::CodeCall);
    EXPECT_EQ(s.attributes(code.indexOf(u'"')).color, TextColor::CodeString);

    // The themes of the two appearances: the colour table, and plain text
    // that stays visible on its background.
    EXPECT_EQ(CodeTheme::light().color(TextColor::CodeKeyword), QColor::fromRgbF(0.706f, 0, 0.384f));
    EXPECT_EQ(CodeTheme::dark().color(TextColor::CodeKeyword), QColor::fromRgbF(0.992f, 0.791f, 0.45f));
    for (const CodeTheme *theme : {&CodeTheme::light(), &CodeTheme::dark()})
        EXPECT_NE(theme->color(TextColor::CodePlain), theme->background);

    // The cache gives the same result as a fresh highlighting.
    EXPECT_EQ(SyntaxHighlightCache::shared().highlighted(code, 13), s);
    // Asking again with the same code and size also compares a result kept from the first call.
    EXPECT_EQ(SyntaxHighlightCache::shared().highlighted(code, 13), s);
}
