#include "LLMClients/ChatCompletions/PlainChunkReader.h"

#include "Foundation/Json.h"
#include "Foundation/Utf8.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace velmora {

namespace {

// Thrown inside the reader: this payload is for the full decoder.
struct Unsupported {};

[[noreturn]] void unsupported()
{
    throw Unsupported{};
}

// The declared names of the chunk's records, whatever level they belong to.
enum class Name {
    other, error, id, object, created, model, choices, usage, delta, finishReason,
    role, reasoningContent, reasoning, content, toolCalls, quote, annotations
};

// A member's declared name as the full decoder finds it: keys with an inner
// underscore are converted from snake case, others are taken as they are.
Name nameOf(std::string_view key)
{
    // The spellings that come in nearly every chunk, without converting them.
    if (key == "finish_reason")
        return Name::finishReason;
    if (key == "reasoning_content")
        return Name::reasoningContent;
    if (key == "tool_calls")
        return Name::toolCalls;
    if (key.find('_') != std::string_view::npos) {
        // Only three declared names can come from such a key, and the
        // conversion keeps every character that is no underscore.
        const auto letters = key.size() - size_t(std::count(key.begin(), key.end(), '_'));
        if (letters != 9 && letters != 12 && letters != 16)
            return Name::other;
        const std::string converted = json::fromSnakeCase(key);
        if (converted == "finishReason")
            return Name::finishReason;
        if (converted == "reasoningContent")
            return Name::reasoningContent;
        return converted == "toolCalls" ? Name::toolCalls : Name::other;
    }
    switch (key.size()) {
    case 2: return key == "id" ? Name::id : Name::other;
    case 4: return key == "role" ? Name::role : Name::other;
    case 5:
        return key == "model" ? Name::model
            : key == "usage"  ? Name::usage
            : key == "delta"  ? Name::delta
            : key == "error"  ? Name::error
            : key == "quote"  ? Name::quote
                              : Name::other;
    case 6: return key == "object" ? Name::object : Name::other;
    case 7:
        return key == "content" ? Name::content
            : key == "choices"  ? Name::choices
            : key == "created"  ? Name::created
                                : Name::other;
    case 9:
        return key == "reasoning" ? Name::reasoning : key == "toolCalls" ? Name::toolCalls : Name::other;
    case 11: return key == "annotations" ? Name::annotations : Name::other;
    case 12: return key == "finishReason" ? Name::finishReason : Name::other;
    case 16: return key == "reasoningContent" ? Name::reasoningContent : Name::other;
    default: return Name::other;
    }
}

class Reader {
public:
    explicit Reader(QByteArrayView text)
        : m_p(reinterpret_cast<const unsigned char *>(text.data())), m_end(m_p + text.size())
    {
    }

    PlainChunk chunk()
    {
        PlainChunk chunk;
        space();
        object([&](Name name) {
            switch (name) {
            case Name::error: unsupported(); // an error body, or a chunk that may be one
            case Name::id:
            case Name::object: checkOptionalString(); break;
            case Name::choices:
                if (!null()) {
                    bool first = true;
                    array([&] {
                        choice(first ? &chunk : nullptr);
                        first = false;
                    });
                }
                break;
            case Name::usage: nullOnly(); break;
            // "created", "model" (bookkeeping nobody reads, accepted in any form) and the rest.
            default: skipValue(); break;
            }
        });
        space();
        if (m_p != m_end)
            unsupported();
        return chunk;
    }

private:
    static constexpr int maxDepth = 64;

    // A choice: the first one is kept in out, the others only checked.
    void choice(PlainChunk *out)
    {
        if (out)
            out->hasChoice = true;
        object([&](Name name) {
            switch (name) {
            case Name::delta:
                if (!null())
                    delta(out ? &out->delta.emplace() : nullptr);
                break;
            case Name::finishReason:
                if (out)
                    out->finishReason = optionalString();
                else
                    checkOptionalString();
                break;
            default: skipValue(); break;
            }
        });
    }

    // Only the members that carry text are kept; the role is checked.
    void delta(ChatDelta::Delta *out)
    {
        object([&](Name name) {
            std::optional<QString> *kept = nullptr;
            switch (name) {
            case Name::role: checkOptionalString(); return;
            case Name::reasoningContent: kept = out ? &out->reasoningContent : nullptr; break;
            case Name::reasoning: kept = out ? &out->reasoning : nullptr; break;
            case Name::content: kept = out ? &out->content : nullptr; break;
            case Name::toolCalls:
            case Name::quote:
            case Name::annotations: nullOnly(); return;
            default: skipValue(); return;
            }
            if (kept)
                *kept = optionalString();
            else
                checkOptionalString();
        });
    }

    // A member the full decoder must read unless it is null.
    void nullOnly()
    {
        if (!null())
            unsupported();
    }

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
        if (size_t(m_end - m_p) < word.size() || std::string_view(reinterpret_cast<const char *>(m_p), word.size()) != word)
            return false;
        m_p += word.size();
        return true;
    }

    bool null()
    {
        space();
        return literal("null");
    }

    // onMember(name) runs with the reader at the member's value, which it must read.
    // A declared name that comes twice (under one spelling or two): which one the
    // full decoder takes is its business.
    template<typename F>
    void object(F &&onMember)
    {
        expect('{');
        if (++m_depth > maxDepth)
            unsupported();
        quint64 seen = 0;
        if (!take('}')) {
            do {
                space();
                if (m_p == m_end || *m_p != '"')
                    unsupported();
                const Name name = nameOf(stringBytes());
                if (name != Name::other) {
                    const quint64 bit = quint64(1) << int(name);
                    if (seen & bit)
                        unsupported();
                    seen |= bit;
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

    // A string or null, as the full decoder checks it, without keeping it.
    void checkOptionalString()
    {
        if (null())
            return;
        if (m_p == m_end || *m_p != '"')
            unsupported();
        stringBytes();
    }

    std::optional<QString> optionalString()
    {
        if (null())
            return std::nullopt;
        if (m_p == m_end || *m_p != '"')
            unsupported();
        const std::string_view bytes = stringBytes();
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }

    void skipValue()
    {
        space();
        if (m_p == m_end)
            unsupported();
        switch (*m_p) {
        case '{': object([&](Name) { skipValue(); }); return;
        case '[': array([&] { skipValue(); }); return;
        case '"': stringBytes(); return;
        case '-': case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
            number();
            return;
        default:
            if (!literal("true") && !literal("false") && !literal("null"))
                unsupported();
        }
    }

    bool digits()
    {
        const unsigned char *start = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p > start;
    }

    void number()
    {
        const unsigned char *start = m_p;
        bool plainInteger = true;
        if (*m_p == '-')
            ++m_p;
        if (m_p < m_end && *m_p == '0')
            ++m_p;
        else if (!digits())
            unsupported();
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            plainInteger = false;
            if (!digits())
                unsupported();
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            plainInteger = false;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digits())
                unsupported();
        }
        // The full decoder refuses a number beyond the range of a double (it
        // reads integers too long for 64 bits as doubles): so does this one.
        if (!plainInteger || m_p - start > 18) {
            if (!std::isfinite(cLocaleDouble(start, m_p)))
                unsupported();
        }
    }

    static double cLocaleDouble(const unsigned char *begin, const unsigned char *end)
    {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
        const std::string text(reinterpret_cast<const char *>(begin), size_t(end - begin));
        return strtod_l(text.c_str(), nullptr, cLocale);
    }

    // A string token, the reader at its opening quote. The text is valid until
    // the next string is read.
    std::string_view stringBytes()
    {
        ++m_p;
        const unsigned char *run = m_p; // not yet copied
        bool copying = false;
        while (true) {
            if (m_p == m_end)
                unsupported();
            const unsigned char c = *m_p;
            if (c == '"') {
                std::string_view text;
                if (copying) {
                    m_scratch.append(reinterpret_cast<const char *>(run), size_t(m_p - run));
                    text = m_scratch;
                } else {
                    text = std::string_view(reinterpret_cast<const char *>(run), size_t(m_p - run));
                }
                ++m_p;
                return text;
            }
            if (c == '\\') {
                if (!copying) {
                    m_scratch.clear();
                    copying = true;
                }
                m_scratch.append(reinterpret_cast<const char *>(run), size_t(m_p - run));
                ++m_p;
                escape();
                run = m_p;
            } else if (c < 0x20) {
                unsupported();
            } else if (c < 0x80) {
                ++m_p;
            } else {
                m_p = utf8::endOfSequence(m_p, m_end);
                if (!m_p)
                    unsupported();
            }
        }
    }

    unsigned hex4()
    {
        if (m_end - m_p < 4)
            unsupported();
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char c = *m_p++;
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= c - '0';
            else if (c >= 'a' && c <= 'f')
                value |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value |= c - 'A' + 10;
            else
                unsupported();
        }
        return value;
    }

    // One escape, the reader after its backslash; appends what it stands for.
    void escape()
    {
        if (m_p == m_end)
            unsupported();
        const unsigned char c = *m_p++;
        switch (c) {
        case '"': m_scratch += '"'; return;
        case '\\': m_scratch += '\\'; return;
        case '/': m_scratch += '/'; return;
        case 'b': m_scratch += '\b'; return;
        case 'f': m_scratch += '\f'; return;
        case 'n': m_scratch += '\n'; return;
        case 'r': m_scratch += '\r'; return;
        case 't': m_scratch += '\t'; return;
        case 'u': break;
        default: unsupported();
        }
        unsigned code = hex4();
        if (code >= 0xDC00 && code <= 0xDFFF)
            unsupported();
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (!literal("\\u"))
                unsupported();
            const unsigned second = hex4();
            if (second < 0xDC00 || second > 0xDFFF)
                unsupported();
            code = 0x10000 + ((code - 0xD800) << 10) + (second - 0xDC00);
        }
        if (code < 0x80) {
            m_scratch += char(code);
        } else if (code < 0x800) {
            m_scratch += char(0xC0 | (code >> 6));
            m_scratch += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            m_scratch += char(0xE0 | (code >> 12));
            m_scratch += char(0x80 | ((code >> 6) & 0x3F));
            m_scratch += char(0x80 | (code & 0x3F));
        } else {
            m_scratch += char(0xF0 | (code >> 18));
            m_scratch += char(0x80 | ((code >> 12) & 0x3F));
            m_scratch += char(0x80 | ((code >> 6) & 0x3F));
            m_scratch += char(0x80 | (code & 0x3F));
        }
    }

    const unsigned char *m_p;
    const unsigned char *m_end;
    int m_depth = 0;
    std::string m_scratch;
};

} // namespace

std::optional<PlainChunk> readPlainChunk(QByteArrayView payload)
{
    try {
        return Reader(payload).chunk();
    } catch (const Unsupported &) {
        return std::nullopt;
    }
}

PlainChunk PlainChunk::of(const ChatDelta &chunk)
{
    PlainChunk plain;
    if (!chunk.choices || chunk.choices->isEmpty())
        return plain;
    const ChatDelta::DeltaChoice &first = chunk.choices->first();
    plain.hasChoice = true;
    plain.finishReason = first.finishReason;
    if (first.delta) {
        ChatDelta::Delta &delta = plain.delta.emplace();
        delta.content = first.delta->content;
        delta.reasoningContent = first.delta->reasoningContent;
        delta.reasoning = first.delta->reasoning;
    }
    return plain;
}

} // namespace velmora
