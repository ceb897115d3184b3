#pragma once

// A one-pass reader of JSON text for the fast roads of streamed replies: the
// few payload shapes that make up nearly every event of a reply are read
// straight from the bytes, without building a document. It reads strictly
// (RFC 8259; numbers as the full decoder takes them) and gives up, by
// throwing JsonScanner::Unsupported, on anything its caller did not expect,
// so that the full decoder alone decides what such a payload means.

#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class JsonScanner {
public:
    // Thrown on anything the fast road leaves to the full decoder.
    struct Unsupported {};

    [[noreturn]] static void unsupported() { throw Unsupported{}; }

    explicit JsonScanner(QByteArrayView text)
        : m_begin(reinterpret_cast<const unsigned char *>(text.data())), m_p(m_begin), m_end(m_p + text.size())
    {
    }

    // How far the reader is into the text, in bytes.
    qsizetype offset() const { return m_p - m_begin; }

    // Skips white space; true when nothing else is left.
    bool atEnd()
    {
        space();
        return m_p == m_end;
    }
    // Nothing but white space may follow.
    void expectEnd()
    {
        if (!atEnd())
            unsupported();
    }

    // An object: for each member, nameOf(key) names it (an enumeration whose
    // value 0 means "not one of mine"), and onMember(name) runs with the
    // reader at the member's value, which it must read. A name that comes
    // twice (under one spelling or two) is unsupported: which one the full
    // decoder takes is its business.
    template<typename NameOf, typename F>
    void object(NameOf &&nameOf, F &&onMember)
    {
        expect('{');
        if (++m_depth > maxDepth)
            unsupported();
        unsigned long long seen = 0;
        if (!take('}')) {
            do {
                space();
                if (m_p == m_end || *m_p != '"')
                    unsupported();
                const auto name = nameOf(stringBytes());
                if (const int bit = int(name); bit != 0) {
                    const unsigned long long mask = 1ull << bit;
                    if (seen & mask)
                        unsupported();
                    seen |= mask;
                }
                expect(':');
                space();
                onMember(name);
            } while (take(','));
            expect('}');
        }
        --m_depth;
    }

    template<typename F>
    void array(F &&onElement)
    {
        expect('[');
        if (++m_depth > maxDepth)
            unsupported();
        if (!take(']')) {
            do {
                space();
                onElement();
            } while (take(','));
            expect(']');
        }
        --m_depth;
    }

    [[gnu::hot]] bool null()
    {
        space();
        return literal("null");
    }

    // A string token's text (escapes resolved), valid until the next string is read.
    [[gnu::hot]] std::string_view string()
    {
        space();
        if (m_p == m_end || *m_p != '"')
            unsupported();
        return stringBytes();
    }
    // A string or null, as the full decoder checks it, without keeping it.
    void checkOptionalString()
    {
        if (!null())
            string();
    }
    std::optional<QString> optionalString()
    {
        if (null())
            return std::nullopt;
        QString text;
        assignText(text, string());
        return text;
    }
    // The same into out, whose storage is written again where nobody else
    // holds it (the string of a reply's next chunk, as long as the last one).
    [[gnu::hot]] void optionalStringInto(std::optional<QString> &out)
    {
        if (null()) {
            out.reset();
            return;
        }
        const std::string_view bytes = string();
        assignText(out ? *out : out.emplace(), bytes);
    }
    // A plain integer of at most 18 digits (no fraction, no exponent).
    long long integer();
    std::optional<bool> optionalBool()
    {
        if (null())
            return std::nullopt;
        if (literal("true"))
            return true;
        if (literal("false"))
            return false;
        unsupported();
    }

    // Any value, checked and skipped.
    void skipValue();

private:
    static constexpr int maxDepth = 64;

    void space()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }
    bool take(char c)
    {
        space();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    void expect(char c)
    {
        if (!take(c))
            unsupported();
    }
    bool literal(std::string_view word)
    {
        if (size_t(m_end - m_p) < word.size()
            || std::string_view(reinterpret_cast<const char *>(m_p), word.size()) != word)
            return false;
        m_p += word.size();
        return true;
    }
    // A string's text from its UTF-8 bytes (checked by the reader): plain
    // ASCII, as nearly all of it is, widened a byte a character.
    [[gnu::hot]] static void assignText(QString &text, std::string_view bytes)
    {
        text.resize(qsizetype(bytes.size()));
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        for (const char c : bytes) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
                return;
            }
            *out++ = char16_t(c);
        }
    }
    bool digits();
    void number();
    // The reader at the opening quote: a string of plain bytes, as nearly
    // every one is, is read here; the others where escapes and multibyte
    // sequences are looked at.
    std::string_view stringBytes()
    {
        const unsigned char *const first = m_p + 1;
        const unsigned char *p = first;
        while (p < m_end && plainStringByte[*p])
            ++p;
        if (p < m_end && *p == '"') {
            m_p = p + 1;
            return std::string_view(reinterpret_cast<const char *>(first), size_t(p - first));
        }
        return escapedStringBytes();
    }
    std::string_view escapedStringBytes();
    // The bytes a string holds as they are: printable ASCII but the quote and the backslash.
    static constexpr auto plainStringByte = [] {
        std::array<bool, 256> plain{};
        for (int c = 0x20; c < 0x80; ++c)
            plain[size_t(c)] = c != '"' && c != '\\';
        return plain;
    }();
    unsigned hex4();
    void escape();

    const unsigned char *m_begin;
    const unsigned char *m_p;
    const unsigned char *m_end;
    int m_depth = 0;
    std::string m_scratch;
};

} // namespace velmora
