/*
 * Turns the lines of a streamed reply into typed events. ClaudeStreamLines::read takes the lines
 * in order, remembers whether the current event was announced as an error, and hands other lines
 * to ClaudeStreamEvent::parseLine. That tries the one-pass readPlainDelta first and falls back on
 * decodePayload, which builds a Json document and fills the records through their fromJson
 * functions. Lines without a usable event give nullopt, whereas a reported error leaves as a
 * ClaudeClientError exception. Because the error flag carries over from line to line, each reply
 * needs its own ClaudeStreamLines.
 */
#include "ClaudeSDK/ClaudeStreamEvent.h"

#include "ClaudeSDK/ClaudeClientError.h"
#include "Foundation/Json.h"
#include "Foundation/JsonDepth.h"
#include "Foundation/JsonScanner.h"
#include "OpenAISDK/RecordJson.h"

#include <algorithm>

namespace velmora {

using sdk::optional;
using sdk::put;
using sdk::required;

ClaudeUsage::CacheCreation ClaudeUsage::CacheCreation::fromJson(const Json &v)
{
    // Both members are optional, so without this check nothing here would insist on an object.
    sdk::requireObject(v);
    return {optional<std::int64_t>(v, "ephemeral_5m_input_tokens"), optional<std::int64_t>(v, "ephemeral_1h_input_tokens")};
}

Json ClaudeUsage::CacheCreation::toJson() const
{
    Json out = Json::object();
    put(out, "ephemeral_5m_input_tokens", ephemeral5mInputTokens);
    put(out, "ephemeral_1h_input_tokens", ephemeral1hInputTokens);
    return out;
}

ClaudeUsage ClaudeUsage::fromJson(const Json &value)
{
    const Json &v = value;
    // The values are matched to the fields by position. Reordering fields of the same type in the
    // struct would still compile and would silently swap the counts. Only the output count is
    // demanded.
    return {optional<std::int64_t>(v, "input_tokens"), required<std::int64_t>(v, "output_tokens"),
            optional<std::int64_t>(v, "cache_creation_input_tokens"), optional<std::int64_t>(v, "cache_read_input_tokens"),
            optional<CacheCreation>(v, "cache_creation")};
}

Json ClaudeUsage::toJson() const
{
    // These keys are the camelCase field names, so fromJson can't read the result back: it
    // requires output_tokens and this writes outputTokens. The nested cache creation object keeps
    // its snake_case keys.
    Json out = Json::object();
    put(out, "inputTokens", inputTokens);
    out["outputTokens"] = outputTokens;
    put(out, "cacheCreationInputTokens", cacheCreationInputTokens);
    put(out, "cacheReadInputTokens", cacheReadInputTokens);
    put(out, "cacheCreation", cacheCreation);
    return out;
}

ClaudeWebSearchResult ClaudeWebSearchResult::fromJson(const Json &value)
{
    const Json &v = value;
    return {required<QString>(v, "type"), required<QString>(v, "title"), required<QString>(v, "url"),
            optional<QString>(v, "encrypted_content"), optional<QString>(v, "page_age")};
}

Json ClaudeWebSearchResult::toJson() const
{
    Json out = Json{{"type", type}, {"title", title}, {"url", url}};
    put(out, "encryptedContent", encryptedContent);
    put(out, "pageAge", pageAge);
    return out;
}

ClaudeCitation ClaudeCitation::fromJson(const Json &value)
{
    const Json &v = value;
    // Only the type is required, so a citation with a url and no document index reads as well as
    // the reverse. The order follows the field declarations.
    return {required<QString>(v, "type"),          optional<QString>(v, "cited_text"),
            optional<std::int64_t>(v, "document_index"), optional<QString>(v, "document_title"),
            optional<QString>(v, "url"),           optional<QString>(v, "title"),
            optional<QString>(v, "encrypted_index")};
}

Json ClaudeCitation::toJson() const
{
    Json out = Json{{"type", type}};
    put(out, "citedText", citedText);
    put(out, "documentIndex", documentIndex);
    put(out, "documentTitle", documentTitle);
    put(out, "url", url);
    put(out, "title", title);
    put(out, "encryptedIndex", encryptedIndex);
    return out;
}

ClaudeContentBlockEvent::ContentBlock ClaudeContentBlockEvent::ContentBlock::fromJson(const Json &value)
{
    const Json &v = value;
    ContentBlock block;
    block.type = required<QString>(v, "type");
    block.id = optional<QString>(v, "id");
    block.name = optional<QString>(v, "name");
    // An explicit null counts as an absent key, so input stays nullopt and doesn't hold a null
    // value. Anything else is kept as it is, whatever its shape.
    if (auto it = v.find("input"); it != v.end() && !it->is_null())
        block.input = JSONValue::fromJson(*it);
    block.toolUseId = optional<QString>(v, "tool_use_id");
    block.content = optional<QList<ClaudeWebSearchResult>>(v, "content");
    block.text = optional<QString>(v, "text");
    block.thinking = optional<QString>(v, "thinking");
    block.citations = optional<QList<ClaudeCitation>>(v, "citations");
    return block;
}

ClaudeContentBlockEvent::Delta ClaudeContentBlockEvent::Delta::fromJson(const Json &value)
{
    const Json &v = value;
    return {required<QString>(v, "type"),      optional<QString>(v, "text"),
            optional<QString>(v, "thinking"),  optional<QString>(v, "signature"),
            optional<QString>(v, "partial_json"), optional<ClaudeCitation>(v, "citation")};
}

ClaudeContentBlockEvent ClaudeContentBlockEvent::fromJson(const Json &value)
{
    const Json &v = value;
    // One record serves the start, delta and stop of a block: a start brings content_block, a
    // delta brings delta, and a stop brings neither, so both are optional. The index is required
    // because it ties the event to its block.
    return {required<QString>(v, "type"), required<std::int64_t>(v, "index"), optional<Delta>(v, "delta"),
            optional<ContentBlock>(v, "content_block")};
}

ClaudeMessageEvent::Message ClaudeMessageEvent::Message::fromJson(const Json &value)
{
    return {optional<ClaudeUsage>(value, "usage")};
}

ClaudeMessageEvent::Delta ClaudeMessageEvent::Delta::fromJson(const Json &value)
{
    const Json &v = value;
    return {optional<QString>(v, "stop_reason"), optional<QString>(v, "stop_sequence")};
}

ClaudeMessageEvent ClaudeMessageEvent::fromJson(const Json &value)
{
    const Json &v = value;
    // Usage can arrive in two places, inside message when the reply starts or at the top level in
    // a later delta, so a consumer has to look at both.
    return {required<QString>(v, "type"), optional<Message>(v, "message"), optional<Delta>(v, "delta"),
            optional<ClaudeUsage>(v, "usage")};
}

ClaudeErrorResponse ClaudeErrorResponse::fromJson(const Json &v)
{
    // The error object and both of its strings must be present. decodePayload relies on this: a
    // failed read is how it learns that a payload is not an error body.
    const Json &error = required<Json>(v, "error");
    return {{sdk::under(QStringLiteral("error"), [&] { return required<QString>(error, "type"); }),
             sdk::under(QStringLiteral("error"), [&] { return required<QString>(error, "message"); })}};
}

Json ClaudeErrorResponse::toJson() const
{
    return Json{{"error", {{"type", error.type}, {"message", error.message}}}};
}

std::optional<ClaudeStreamEvent> ClaudeStreamEvent::parseLine(QByteArrayView raw)
{
    const QByteArrayView line = raw.trimmed();
    if (!line.startsWith("data:"))
        return std::nullopt;
    // 5 is the length of "data:". Trimming again makes the space after the colon optional.
    const QByteArrayView payload = line.sliced(5).trimmed();
    // Neither decoder would make an event of an empty object; this only saves the work.
    if (payload == "{}")
        return std::nullopt;
    // Nullopt here means that the payload is not a plain delta, not that it holds no event, so the
    // full decoder must still see it. That is also where error bodies are found.
    if (std::optional<ClaudeStreamEvent> plain = readPlainDelta(payload))
        return plain;
    return decodePayload(payload);
}

std::optional<ClaudeStreamEvent> ClaudeStreamLines::read(QByteArrayView raw)
{
    const QByteArrayView line = raw.trimmed();
    // Blank lines must be passed in as well. If the caller swallowed them, the flag would hold
    // until the next "event:" line, and a data line in between would be thrown as an error.
    if (line.isEmpty()) {
        m_inErrorEvent = false; // the event ends at a blank line
        return std::nullopt;
    }
    if (line.startsWith("event:")) {
        // Any other event name clears the flag. The name serves no further purpose, as the
        // payload's own type picks the record.
        m_inErrorEvent = line.sliced(6).trimmed() == "error";
        return std::nullopt;
    }
    // The first data line of an error event throws at once, without waiting for more lines. The
    // flag stays set after the throw.
    if (m_inErrorEvent && line.startsWith("data:"))
        throwErrorEvent(line.sliced(5).trimmed());
    return ClaudeStreamEvent::parseLine(raw);
}

void ClaudeStreamLines::throwErrorEvent(QByteArrayView payload)
{
    // The limit counts bytes: of a 1200-byte payload the first 500 are shown. A cut inside a UTF-8
    // character leaves a replacement character at the end.
    constexpr qsizetype excerptLength = 500;
    // When parsing fails this stays null, both lookups below find nothing, and the message falls
    // back to the raw payload.
    Json document;
    try {
        document = json::parse(std::string_view(payload.data(), size_t(payload.size())));
    } catch (const DecodingError &) {
    }
    // Checking the kind before get keeps a member of an unexpected type, such as a numeric
    // message, from throwing here; it counts as absent.
    const auto text = [](const Json &object, const char *key) -> std::optional<QString> {
        if (!object.is_object())
            return std::nullopt;
        const auto it = object.find(key);
        if (it == object.end() || !it->is_string())
            return std::nullopt;
        return it->get<QString>();
    };
    // {"error": {"type", "message"}}, {"error": "message"}, or the flat object.
    const Json *error = &document;
    // The pointer moves to the inner object only if there is one. For {"error": "Overloaded"} it
    // stays on the document, which has no message, so the next lookup takes "Overloaded" from the
    // error member and the type falls back to "error".
    if (document.is_object()) {
        if (const auto inner = document.find("error"); inner != document.end() && inner->is_object())
            error = &*inner;
    }
    std::optional<QString> message = text(*error, "message");
    if (!message)
        message = text(document, "error");
    if (!message) {
        // Data that says nothing readable still ends the reply as an error.
        message = QString::fromUtf8(payload.first(std::min(payload.size(), excerptLength))).trimmed();
        if (message->isEmpty())
            message = QStringLiteral("The server reported an error.");
    }
    QString type = text(*error, "type").value_or(QString());
    if (type.isEmpty())
        type = QStringLiteral("error");
    throw ClaudeClientError::apiError({{std::move(type), std::move(*message)}});
}

std::optional<ClaudeStreamEvent> ClaudeStreamEvent::decodePayload(QByteArrayView payload)
{
    Json document;
    try {
        document = json::parse(std::string_view(payload.data(), size_t(payload.size())));
    } catch (const JsonNestingError &) {
        throw; // no event at all: the reply fails with it
    } catch (const DecodingError &) {
        return std::nullopt;
    }
    // The error test comes before the look at the type. An error body's own type, "error", matches
    // neither prefix below, so it would otherwise be dropped without a word.
    std::optional<ClaudeErrorResponse> error;
    try {
        error = ClaudeErrorResponse::fromJson(document);
    } catch (const DecodingError &) {
    }
    if (error)
        throw ClaudeClientError::apiError(std::move(*error));
    // The prefix picks the record: "message_start" goes to the message event, "content_block_stop"
    // to the block event, and "ping" to neither. A known type with a required member missing is
    // dropped as well, and the stream goes on.
    try {
        const QString type = required<QString>(document, "type");
        if (type.startsWith(u"message_"))
            return ClaudeStreamEvent{ClaudeMessageEvent::fromJson(document)};
        if (type.startsWith(u"content_block_"))
            return ClaudeStreamEvent{ClaudeContentBlockEvent::fromJson(document)};
    } catch (const DecodingError &) {
    }
    return std::nullopt;
}

namespace {

// Shared by the outer object and the delta inside it. A name that belongs to the other level, such
// as text on the outside, ends up in that level's default branch and is refused.
enum class DeltaName { other, type, index, delta, text, thinking };

DeltaName deltaNameOf(std::string_view key)
{
    if (key == "type")
        return DeltaName::type;
    if (key == "index")
        return DeltaName::index;
    if (key == "delta")
        return DeltaName::delta;
    if (key == "text")
        return DeltaName::text;
    return key == "thinking" ? DeltaName::thinking : DeltaName::other;
}

QString deltaType(std::string_view type)
{
    // The two that come with nearly every event cost no allocation.
    if (type == "text_delta")
        return QStringLiteral("text_delta");
    if (type == "thinking_delta")
        return QStringLiteral("thinking_delta");
    // An unfamiliar type is kept as it stands, just as Delta::fromJson would keep it.
    return QString::fromUtf8(type.data(), qsizetype(type.size()));
}

} // namespace

std::optional<ClaudeStreamEvent> ClaudeStreamEvent::readPlainDelta(QByteArrayView payload)
{
    // Giving up is done by exception from any depth, and the single handler below discards the
    // half-filled event. For
    // {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hi"}} both
    // flags are set and delta.text becomes "Hi".
    try {
        JsonScanner json(payload);
        ClaudeContentBlockEvent event;
        bool typed = false;
        bool indexed = false;
        // Every member is one of these; anything else (an error member, a
        // content block, a signature) is the full decoder's.
        json.object(deltaNameOf, [&](DeltaName name) {
            switch (name) {
            case DeltaName::type:
                if (json.string() != "content_block_delta")
                    JsonScanner::unsupported();
                event.type = QStringLiteral("content_block_delta");
                typed = true;
                break;
            case DeltaName::index:
                event.index = json.integer();
                indexed = true;
                break;
            case DeltaName::delta: {
                ClaudeContentBlockEvent::Delta &delta = event.delta.emplace();
                bool deltaTyped = false;
                json.object(deltaNameOf, [&](DeltaName member) {
                    switch (member) {
                    case DeltaName::type:
                        delta.type = deltaType(json.string());
                        deltaTyped = true;
                        break;
                    case DeltaName::text: {
                        const std::string_view text = json.string();
                        delta.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
                        break;
                    }
                    case DeltaName::thinking: {
                        const std::string_view text = json.string();
                        delta.thinking = QString::fromUtf8(text.data(), qsizetype(text.size()));
                        break;
                    }
                    default: JsonScanner::unsupported();
                    }
                });
                // Delta::fromJson requires a type, so a delta without one is left to the full
                // decoder to judge.
                if (!deltaTyped)
                    JsonScanner::unsupported();
                break;
            }
            default: JsonScanner::unsupported();
            }
        });
        json.expectEnd();
        // The flags are needed because a missing index would look like block 0, the field's
        // default. A payload without a delta isn't necessarily bad: the full decoder treats that
        // member as optional.
        if (!typed || !indexed || !event.delta)
            return std::nullopt;
        return ClaudeStreamEvent{std::move(event)};
    } catch (const JsonScanner::Unsupported &) {
        return std::nullopt;
    }
}

} // namespace velmora
