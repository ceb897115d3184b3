#include "LLMClients/ChatCompletions/PlainChunkReader.h"

#include "Foundation/Json.h"
#include "Foundation/JsonScanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velmora {

namespace {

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

// Where the string token of a kept text member lies in the payload: from
// its opening quote to one past its closing one.
struct TextToken {
    std::optional<QString> ChatDelta::Delta::*member = nullptr;
    qsizetype begin = 0, end = 0;
};

class Reader {
public:
    explicit Reader(QByteArrayView text) : m_json(text) {}

    // The token of the first choice's text member that the chunk's
    // neighbours most likely change: one with text, content first.
    TextToken textToken() const
    {
        for (const TextToken &token : m_tokens)
            if (token.member && token.end - token.begin > 2)
                return token;
        return m_tokens[0];
    }

    PlainChunk chunk()
    {
        PlainChunk chunk;
        m_json.object(nameOf, [&](Name name) {
            switch (name) {
            case Name::error: JsonScanner::unsupported(); // an error body, or a chunk that may be one
            case Name::id:
            case Name::object: m_json.checkOptionalString(); break;
            case Name::choices:
                if (!m_json.null()) {
                    bool first = true;
                    m_json.array([&] {
                        choice(first ? &chunk : nullptr);
                        first = false;
                    });
                }
                break;
            case Name::usage: nullOnly(); break;
            // "created", "model" (bookkeeping nobody reads, accepted in any form) and the rest.
            default: m_json.skipValue(); break;
            }
        });
        m_json.expectEnd();
        return chunk;
    }

private:
    // A choice: the first one is kept in out, the others only checked.
    void choice(PlainChunk *out)
    {
        if (out)
            out->hasChoice = true;
        m_json.object(nameOf, [&](Name name) {
            switch (name) {
            case Name::delta:
                if (!m_json.null())
                    delta(out ? &out->delta.emplace() : nullptr);
                break;
            case Name::finishReason:
                if (out)
                    out->finishReason = m_json.optionalString();
                else
                    m_json.checkOptionalString();
                break;
            default: m_json.skipValue(); break;
            }
        });
    }

    // Only the members that carry text are kept; the role is checked.
    void delta(ChatDelta::Delta *out)
    {
        m_json.object(nameOf, [&](Name name) {
            std::optional<QString> ChatDelta::Delta::*member = nullptr;
            TextToken *token = nullptr;
            switch (name) {
            case Name::role: m_json.checkOptionalString(); return;
            case Name::reasoningContent: member = &ChatDelta::Delta::reasoningContent; token = &m_tokens[1]; break;
            case Name::reasoning: member = &ChatDelta::Delta::reasoning; token = &m_tokens[2]; break;
            case Name::content: member = &ChatDelta::Delta::content; token = &m_tokens[0]; break;
            case Name::toolCalls:
            case Name::quote:
            case Name::annotations: nullOnly(); return;
            default: m_json.skipValue(); return;
            }
            if (!out) {
                m_json.checkOptionalString();
                return;
            }
            if (m_json.null())
                return;
            const qsizetype begin = m_json.offset();
            out->*member = m_json.optionalString();
            *token = {member, begin, m_json.offset()};
        });
    }

    // A member the full decoder must read unless it is null.
    void nullOnly()
    {
        if (!m_json.null())
            JsonScanner::unsupported();
    }

    JsonScanner m_json;
    // content, reasoning_content, reasoning
    TextToken m_tokens[3];
};

} // namespace

std::optional<PlainChunk> readPlainChunk(QByteArrayView payload)
{
    try {
        return Reader(payload).chunk();
    } catch (const JsonScanner::Unsupported &) {
        return std::nullopt;
    }
}

namespace {

// Eight bytes at a time, here: the bytes around a chunk's text are compared
// at every event, and QByteArrayView's == (a call into Qt, then memcmp's
// vectorised paths for each length) costs more code than the comparison.
[[gnu::hot]] bool sameBytes(const char *a, const char *b, qsizetype n)
{
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return false;
    }
    for (; n > 0; ++a, ++b, --n) {
        if (*a != *b)
            return false;
    }
    return true;
}

} // namespace

[[gnu::hot]] PlainChunk *PlainChunkReader::read(QByteArrayView payload)
{
    const auto before = qsizetype(m_before.size());
    const auto after = qsizetype(m_after.size());
    if (m_text && payload.size() >= before + after && sameBytes(payload.data(), m_before.data(), before)
        && sameBytes(payload.data() + payload.size() - after, m_after.data(), after)) {
        // The bytes between are the same chunk's text only when they make
        // one string token whose quotes are the ones around them.
        JsonScanner token(payload.sliced(before - 1, payload.size() - before - after + 2));
        try {
            token.optionalStringInto((*m_chunk.delta).*m_text);
            if (token.atEnd())
                return &m_chunk;
        } catch (const JsonScanner::Unsupported &) {
        }
    }
    try {
        Reader reader(payload);
        m_chunk = reader.chunk();
        const TextToken token = reader.textToken();
        m_text = token.member;
        if (m_text) {
            m_before.assign(payload.data(), size_t(token.begin + 1));
            m_after.assign(payload.data() + token.end - 1, size_t(payload.size() - token.end + 1));
        }
        return &m_chunk;
    } catch (const JsonScanner::Unsupported &) {
        m_text = nullptr;
        return nullptr;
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
