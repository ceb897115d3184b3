/*
 * Splits code into coloured tokens in a single pass from left to right, without knowing the
 * language. Scanner::run looks at the character under m_at and hands over to the method for that
 * form, which moves m_at past the form and records a token through add. Whatever gets no token,
 * such as operators, blanks and ordinary lower-case names, is left for the caller to treat as
 * plain. Only identifiers need context: the characters around a word decide between keyword, call,
 * property, dot access and type.
 */
#include "Velmora/MessageRendering/CodeTokenizer.h"

#include <QHash>

namespace velmora {

namespace {

// Used as a set: only the keys matter. They are views into string literals, which live as long as
// the program, so no text is copied. Lookup is case-sensitive, which is why both "self" and "Self"
// are listed.
const QHash<QStringView, bool> &keywords()
{
    static const char16_t *const words[] = {
        // declarations and control flow of the C family and Swift
        u"let", u"var", u"func", u"return", u"if", u"else", u"guard", u"for", u"in", u"while", u"repeat", u"do",
        u"switch", u"case", u"default", u"break", u"continue", u"fallthrough", u"struct", u"class", u"enum",
        u"protocol", u"extension", u"import", u"init", u"deinit", u"subscript", u"typealias", u"associatedtype",
        u"static", u"public", u"private", u"fileprivate", u"internal", u"open", u"final", u"override",
        u"mutating", u"lazy", u"weak", u"unowned", u"throws", u"throw", u"rethrows", u"try", u"catch",
        u"defer", u"as", u"is", u"nil", u"true", u"false", u"self", u"Self", u"super", u"where", u"inout",
        u"some", u"any", u"async", u"await", u"actor", u"get", u"set", u"willSet", u"didSet", u"convenience",
        u"required", u"indirect", u"operator",
        // C, C++, Java, C#
        u"const", u"constexpr", u"auto", u"void", u"int", u"char", u"float", u"double", u"long", u"short",
        u"unsigned", u"signed", u"bool", u"namespace", u"using", u"template", u"typename", u"virtual",
        u"friend", u"goto", u"sizeof", u"new", u"delete", u"this", u"null", u"nullptr", u"typedef", u"union",
        u"extern", u"volatile", u"inline", u"noexcept", u"package", u"interface", u"implements", u"extends",
        u"abstract", u"synchronized", u"finally",
        // JavaScript, TypeScript
        u"function", u"undefined", u"typeof", u"instanceof", u"export", u"from", u"of", u"yield", u"type",
        // Python, Ruby, shell, Lua
        u"def", u"elif", u"lambda", u"pass", u"raise", u"except", u"with", u"not", u"and", u"or", u"None",
        u"True", u"False", u"global", u"nonlocal", u"del", u"end", u"then", u"elsif", u"unless", u"begin",
        u"module", u"local", u"fi", u"done", u"esac", u"until",
        // Go, Rust, Kotlin
        u"fn", u"mut", u"impl", u"trait", u"pub", u"crate", u"mod", u"use", u"match", u"loop", u"move", u"ref",
        u"go", u"chan", u"select", u"range", u"fun", u"val", u"when", u"object",
    };
    static const QHash<QStringView, bool> set = [] {
        QHash<QStringView, bool> out;
        for (const char16_t *w : words)
            out.insert(QStringView(w), true);
        return out;
    }();
    return set;
}

bool isIdentifierStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'$';
}

bool isIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Holds a view, not a copy, so the text must outlive the scan. One instance serves one run, since
// m_at and m_tokens are not reset.
class Scanner {
public:
    explicit Scanner(QStringView code) : m_code(code) {}

    QList<CodeToken> run()
    {
        const qsizetype n = m_code.size();
        // Each branch must move m_at forward by at least one, or this loop would not end.
        while (m_at < n) {
            const QChar c = m_code[m_at];
            if (c.isSpace()) {
                ++m_at;
                continue;
            }
            if (c == u'/' && peek(1) == u'/') {
                lineComment();
            } else if (c == u'/' && peek(1) == u'*') {
                blockComment();
            } else if (c == u'#') {
                hash();
            } else if (c == u'"' || c == u'\'' || c == u'`') {
                // The look back keeps the dot of "t.0" out of the number: the dot stays plain and
                // "0" becomes the token, while a free-standing ".5" is one number.
                string(c);
            } else if (c.isDigit() || (c == u'.' && peek(1).isDigit() && !previousIsIdentifier())) {
                number();
            } else if (c == u'@' && isIdentifierStart(peek(1))) {
                const qsizetype start = m_at++;
                while (m_at < n && isIdentifierPart(m_code[m_at]))
                    ++m_at;
                add(start, CodeTokenKind::Keyword);
            } else if (isIdentifierStart(c)) {
                identifier();
            } else {
                ++m_at;
            }
        }
        return m_tokens;
    }

private:
    // Past the end this gives a null character, which equals none of the characters tested for and
    // is no digit or letter, so callers can look ahead without a bounds check.
    QChar peek(qsizetype ahead) const
    {
        const qsizetype i = m_at + ahead;
        return i < m_code.size() ? m_code[i] : QChar();
    }

    bool previousIsIdentifier() const
    {
        return m_at > 0 && isIdentifierPart(m_code[m_at - 1]);
    }

    void add(qsizetype start, CodeTokenKind kind)
    {
        if (m_at > start)
            m_tokens.append(CodeToken{start, m_at - start, kind});
    }

    // Stops on the line break without consuming it, so a comment token does not include it.
    void toLineEnd()
    {
        while (m_at < m_code.size() && m_code[m_at] != u'\n')
            ++m_at;
    }

    void lineComment()
    {
        const qsizetype start = m_at;
        toLineEnd();
        add(start, CodeTokenKind::Comment);
    }

    // Nested block comments close level by level.
    void blockComment()
    {
        const qsizetype start = m_at;
        m_at += 2;
        int depth = 1;
        while (m_at < m_code.size() && depth > 0) {
            if (m_code[m_at] == u'*' && peek(1) == u'/') {
                --depth;
                m_at += 2;
            } else if (m_code[m_at] == u'/' && peek(1) == u'*') {
                ++depth;
                m_at += 2;
            } else {
                ++m_at;
            }
        }
        add(start, CodeTokenKind::Comment);
    }

    // "#word" is a directive (#include, #if, #selector); any other "#" starts
    // a comment to the end of the line (scripts, configuration files).
    void hash()
    {
        const qsizetype start = m_at;
        // Only the word itself is coloured: in "#include <x>" the token is the 8 characters of
        // "#include", and scanning goes on after it.
        if (isIdentifierStart(peek(1)) && peek(1) != u'$') {
            ++m_at;
            while (m_at < m_code.size() && isIdentifierPart(m_code[m_at]))
                ++m_at;
            add(start, CodeTokenKind::Preprocessing);
            return;
        }
        toLineEnd();
        add(start, CodeTokenKind::Comment);
    }

    // Triple quotes and backticks may span lines; a single or double quote
    // ends at the line's end. An apostrophe without its pair on the line is
    // not a string (lifetimes, contractions in comments).
    void string(QChar quote)
    {
        const qsizetype start = m_at;
        const qsizetype n = m_code.size();
        // An empty "" fails the third test and is closed at once by the single-quote path below.
        if (quote != u'`' && peek(1) == quote && peek(2) == quote) {
            m_at += 3;
            while (m_at < n && !(m_code[m_at] == quote && peek(1) == quote && peek(2) == quote))
                m_at += m_code[m_at] == u'\\' ? 2 : 1;
            // Without a closing triple, or after a final backslash, m_at + 3 lies beyond the text;
            // the limit keeps the token's length inside it.
            m_at = std::min(n, m_at + 3);
            add(start, CodeTokenKind::String);
            return;
        }
        ++m_at;
        while (m_at < n) {
            const QChar c = m_code[m_at];
            // The escaped character is skipped unseen, so \" does not close the string and an
            // escaped line break does not end it. A backslash at the very end puts m_at one past
            // the text, which the limit after the loop corrects.
            if (c == u'\\') {
                m_at += 2;
                continue;
            }
            if (c == quote) {
                ++m_at;
                add(start, CodeTokenKind::String);
                return;
            }
            if (c == u'\n' && quote != u'`')
                break;
            ++m_at;
        }
        m_at = std::min(m_at, n);
        if (quote == u'\'') {
            // Going back to just after the apostrophe lets the rest of the line be scanned as code
            // instead of being passed over.
            m_at = start + 1; // no closing apostrophe: plain
            return;
        }
        // An unclosed double quote or backtick still counts as a string, up to the line's end or
        // the end of the code respectively.
        add(start, CodeTokenKind::String);
    }

    void number()
    {
        const qsizetype start = m_at;
        const qsizetype n = m_code.size();
        while (m_at < n) {
            const QChar c = m_code[m_at];
            // Letters are taken along, so "0xFF", "1_000" and "10px" are one token each. In "1e-5"
            // the step at "e" covers the sign too; in "0xE-1" the "E" is a hex digit, so the
            // number ends before the minus.
            if (c.isLetterOrNumber() || c == u'_') {
                // An exponent's sign belongs to the number.
                if ((c == u'e' || c == u'E') && (peek(1) == u'+' || peek(1) == u'-') && peek(2).isDigit()
                    && !m_code.mid(start, m_at - start).startsWith(u"0x"))
                    m_at += 2;
                else
                    ++m_at;
            } else if (c == u'.' && peek(1).isDigit()) {
                ++m_at;
            } else {
                break;
            }
        }
        add(start, CodeTokenKind::Number);
    }

    void identifier()
    {
        const qsizetype start = m_at;
        const qsizetype n = m_code.size();
        while (m_at < n && isIdentifierPart(m_code[m_at]))
            ++m_at;
        const QStringView word = m_code.mid(start, m_at - start);

        // What precedes: a member access after a dot.
        qsizetype before = start - 1;
        // Blanks are skipped but not line breaks; "before" ends at -1 when nothing precedes the
        // word.
        while (before >= 0 && (m_code[before] == u' ' || m_code[before] == u'\t'))
            --before;
        // A dot that follows another dot belongs to a range or spread, so "n" in "0..n" is not a
        // member.
        const bool afterDot = before >= 0 && m_code[before] == u'.' && !(before > 0 && m_code[before - 1] == u'.');
        bool member = false;
        if (afterDot) {
            const QChar owner = before > 0 ? m_code[before - 1] : QChar();
            // The character before the dot tells whether something owns the member: "list.count"
            // gives a property, while ".red" after a blank or at the start gives a dot access.
            member = isIdentifierPart(owner) || owner == u')' || owner == u']' || owner == u'?' || owner == u'!'
                  || owner == u'"' || owner == u'>';
        }
        qsizetype after = m_at;
        while (after < n && (m_code[after] == u' ' || m_code[after] == u'\t'))
            ++after;
        const bool called = after < n && m_code[after] == u'(';

        // The order of these tests matters. "if (x)" stays a keyword although a parenthesis
        // follows, "a.default" is a property because of its dot, and "String(x)" is a call before
        // it can be a type. A lower-case word that matches nothing gets no token.
        if (!afterDot && keywords().contains(word)) {
            add(start, CodeTokenKind::Keyword);
        } else if (called) {
            add(start, CodeTokenKind::Call);
        } else if (afterDot) {
            add(start, member ? CodeTokenKind::Property : CodeTokenKind::DotAccess);
        } else if (word.front().isUpper()) {
            add(start, CodeTokenKind::Type);
        }
    }

    QStringView m_code;
    qsizetype m_at = 0;
    QList<CodeToken> m_tokens;
};

} // namespace

// Tokens carry offsets and lengths rather than views, so the result stays valid after the text is
// gone.
QList<CodeToken> tokenizeCode(QStringView code)
{
    return Scanner(code).run();
}

} // namespace velmora
