#include "LLMClients/ChatCompletions/PlainChunkReader.h"

#include "Foundation/Json.h"
#include "Foundation/JsonScanner.h"

#include <algorithm>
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

class Reader {
public:
    explicit Reader(QByteArrayView text) : m_json(text) {}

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
            std::optional<QString> *kept = nullptr;
            switch (name) {
            case Name::role: m_json.checkOptionalString(); return;
            case Name::reasoningContent: kept = out ? &out->reasoningContent : nullptr; break;
            case Name::reasoning: kept = out ? &out->reasoning : nullptr; break;
            case Name::content: kept = out ? &out->content : nullptr; break;
            case Name::toolCalls:
            case Name::quote:
            case Name::annotations: nullOnly(); return;
            default: m_json.skipValue(); return;
            }
            if (kept)
                *kept = m_json.optionalString();
            else
                m_json.checkOptionalString();
        });
    }

    // A member the full decoder must read unless it is null.
    void nullOnly()
    {
        if (!m_json.null())
            JsonScanner::unsupported();
    }

    JsonScanner m_json;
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
