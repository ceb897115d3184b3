/*
 * Turns a block of code into coloured text: the tokens of tokenizeCode are appended to an
 * AttributedString in the colour role of their kind, and the gaps between them in the plain role.
 * Gaps and tokens together cover the input from start to end, so the text itself comes out
 * unchanged. Roles become actual colours only through CodeTheme, which holds two constant tables
 * built on first use.
 */
#include "Velmora/MessageRendering/CodeHighlighter.h"

namespace velmora {

TextColor colorRole(CodeTokenKind kind)
{
    switch (kind) {
    case CodeTokenKind::Keyword: return TextColor::CodeKeyword;
    case CodeTokenKind::String: return TextColor::CodeString;
    case CodeTokenKind::Type: return TextColor::CodeType;
    case CodeTokenKind::Call: return TextColor::CodeCall;
    case CodeTokenKind::Number: return TextColor::CodeNumber;
    case CodeTokenKind::Comment: return TextColor::CodeComment;
    case CodeTokenKind::Property: return TextColor::CodeProperty;
    case CodeTokenKind::DotAccess: return TextColor::CodeDotAccess;
    case CodeTokenKind::Preprocessing: return TextColor::CodePreprocessing;
    }
    return TextColor::CodePlain;
}

// The position "at" marks the end of what has been appended, which relies on tokens that come in
// text order and do not overlap. For "x = 1;" the only token is the number at 4, so the runs are
// "x = " plain, "1" coloured and ";" plain.
AttributedString CodeHighlighter::highlight(const QString &code) const
{
    TextAttributes plain;
    plain.font = TextFont{FontFamily::Monospace, m_fontSize, false, false};
    plain.color = TextColor::CodePlain;
    plain.paragraph = std::make_shared<ParagraphStyle>();
    const QList<CodeToken> tokens = tokenizeCode(code);
    AttributedString out;
    // N tokens leave at most N + 1 gaps around them, hence 2N + 1 runs.
    out.reserve(code.size(), 2 * tokens.size() + 1);
    qsizetype at = 0;
    for (const CodeToken &token : tokens) {
        if (token.start > at)
            out.append(code.mid(at, token.start - at), plain);
        TextAttributes a = plain;
        a.color = colorRole(token.kind);
        out.append(code.mid(token.start, token.length), a);
        at = token.start + token.length;
    }
    if (at < code.size())
        out.append(code.mid(at), plain);
    return out;
}

namespace {

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

} // namespace

const CodeTheme &CodeTheme::light()
{
    // Values match the fields of CodeTheme by position, so reordering the struct would swap
    // colours without a compile error.
    static const CodeTheme theme{
        rgb(0, 0, 0),               rgb(1, 1, 1),
        rgb(0.706, 0, 0.384),       rgb(0.729, 0, 0.067),
        rgb(0.267, 0.537, 0.576),   rgb(0.267, 0.537, 0.576),
        rgb(0, 0.043, 1),           rgb(0.336, 0.376, 0.42),
        rgb(0.267, 0.537, 0.576),   rgb(0.267, 0.537, 0.576),
        rgb(0.431, 0.125, 0.051),
    };
    return theme;
}

const CodeTheme &CodeTheme::dark()
{
    static const CodeTheme theme{
        rgb(0.84, 0.84, 0.84),      rgb(0.18, 0.19, 0.2),
        rgb(0.992, 0.791, 0.45),    rgb(0.966, 0.517, 0.29),
        rgb(0.431, 0.714, 0.533),   rgb(0.431, 0.714, 0.533),
        rgb(0.559, 0.504, 0.745),   rgb(0.484, 0.483, 0.504),
        rgb(0.431, 0.714, 0.533),   rgb(0.431, 0.714, 0.533),
        rgb(0.992, 0.791, 0.45),
    };
    return theme;
}

QColor CodeTheme::color(TextColor role) const
{
    switch (role) {
    case TextColor::CodeKeyword: return keyword;
    case TextColor::CodeString: return string;
    case TextColor::CodeType: return type;
    case TextColor::CodeCall: return call;
    case TextColor::CodeNumber: return number;
    case TextColor::CodeComment: return comment;
    case TextColor::CodeProperty: return property;
    case TextColor::CodeDotAccess: return dotAccess;
    case TextColor::CodePreprocessing: return preprocessing;
    default: return plain;
    }
}

} // namespace velmora
