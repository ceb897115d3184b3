/*
 * Decodes replies and failure bodies, and builds the client's errors. A streamed line enters
 * through parseLine, which first tries PlainReply, a single-pass scanner for the common text-only
 * shape, then looks for an error array, and last parses a JSON tree for the tolerant fromJson
 * functions. Those accept snake_case names by viewing each object through CamelKeys. The scanner
 * must either agree with the full decoder or give up, so a change to a decoded field usually has
 * to be made in both.
 */
#include "GeminiSDK/GeminiResponse.h"

#include "Foundation/Json.h"
#include "Foundation/JsonDepth.h"
#include "Foundation/JsonScanner.h"
#include "OpenAISDK/RecordJson.h"

namespace velmora {

using sdk::optional;
using sdk::put;
using sdk::required;
using Reply = GeminiGenerateContentResponse;

namespace {

// The object as the reply decoder sees it: snake_case member names in their
// camelCase form. Objects without such names (the usual case) are not copied.
class CamelKeys {
public:
    // Keeps a pointer to the given value, which must therefore outlive this object. A value that
    // is not an object passes through unchanged, leaving it to the decoder to reject.
    explicit CamelKeys(const Json &value) : m_object(&value)
    {
        if (!value.is_object())
            return;
        for (auto it = value.begin(); it != value.end(); ++it) {
            // One underscore in any name is enough to convert the object: {"mime_type":
            // "image/png"} is then read through "mimeType".
            if (it.key().find('_') != std::string::npos) {
                m_copy = sdk::fromSnakeCaseKeys(value);
                m_object = &m_copy;
                return;
            }
        }
    }
    const Json &operator*() const { return *m_object; }

private:
    Json m_copy;
    // Points either at the caller's value or at m_copy of this same object. A copied CamelKeys
    // would still point into the original, so use it only as a local.
    const Json *m_object;
};

} // namespace

Reply::Candidate::Content::Part::InlineData Reply::Candidate::Content::Part::InlineData::fromJson(const Json &value)
{
    const CamelKeys v(value);
    return {required<QString>(*v, "mimeType"), required<QString>(*v, "data")};
}

Json Reply::Candidate::Content::Part::InlineData::toJson() const
{
    return Json{{"mimeType", mimeType}, {"data", data}};
}

// Unlike a request part, this is flat: several members may be set at once, for instance text with
// a signature. A part with none of the known members decodes to an empty one instead of failing,
// so kinds not declared here do not break a reply.
Reply::Candidate::Content::Part Reply::Candidate::Content::Part::fromJson(const Json &value)
{
    const CamelKeys v(value);
    sdk::requireObject(*v);
    return {optional<QString>(*v, "text"), optional<bool>(*v, "thought"), optional<QString>(*v, "thoughtSignature"),
            optional<GeminiFunctionCall>(*v, "functionCall"), optional<InlineData>(*v, "inlineData")};
}

// Names are written in camelCase, whichever spelling was read.
Json Reply::Candidate::Content::Part::toJson() const
{
    Json out = Json::object();
    put(out, "text", text);
    put(out, "thought", thought);
    put(out, "thoughtSignature", thoughtSignature);
    put(out, "functionCall", functionCall);
    put(out, "inlineData", inlineData);
    return out;
}

// The role may be missing but the parts may not: a content object without "parts" fails to decode.
Reply::Candidate::Content Reply::Candidate::Content::fromJson(const Json &value)
{
    const CamelKeys v(value);
    return {optional<QString>(*v, "role"), required<QList<Part>>(*v, "parts")};
}

Json Reply::Candidate::Content::toJson() const
{
    Json out = Json{{"parts", sdk::listJson<Json>(parts)}};
    put(out, "role", role);
    return out;
}

using Grounding = Reply::Candidate::GroundingMetadata;

Grounding::GroundingChunk::Web Grounding::GroundingChunk::Web::fromJson(const Json &value)
{
    const CamelKeys v(value);
    sdk::requireObject(*v);
    // Two optional strings in declaration order; swapping the fields would compile and exchange
    // address and title.
    return {optional<QString>(*v, "uri"), optional<QString>(*v, "title")};
}

Json Grounding::GroundingChunk::Web::toJson() const
{
    Json out = Json::object();
    put(out, "uri", uri);
    put(out, "title", title);
    return out;
}

// A chunk without "web" is kept as an empty chunk, so positions in the list still match those on
// the wire.
Grounding::GroundingChunk Grounding::GroundingChunk::fromJson(const Json &value)
{
    const CamelKeys v(value);
    sdk::requireObject(*v);
    return {optional<Web>(*v, "web")};
}

Json Grounding::GroundingChunk::toJson() const
{
    Json out = Json::object();
    put(out, "web", web);
    return out;
}

// Queries and chunks are independent; either may be missing, and an unset list stays distinct from
// an empty one when written back.
Grounding Grounding::fromJson(const Json &value)
{
    const CamelKeys v(value);
    sdk::requireObject(*v);
    return {optional<QStringList>(*v, "webSearchQueries"), optional<QList<GroundingChunk>>(*v, "groundingChunks")};
}

Json Grounding::toJson() const
{
    Json out = Json::object();
    if (webSearchQueries)
        out["webSearchQueries"] = sdk::listJson<Json>(*webSearchQueries);
    if (groundingChunks)
        out["groundingChunks"] = sdk::listJson<Json>(*groundingChunks);
    return out;
}

// Content is required, so a candidate that carries only a finish reason does not decode, and the
// failure takes the whole reply with it.
Reply::Candidate Reply::Candidate::fromJson(const Json &value)
{
    const CamelKeys v(value);
    return {required<Content>(*v, "content"), optional<QString>(*v, "finishReason"),
            optional<GroundingMetadata>(*v, "groundingMetadata")};
}

Json Reply::Candidate::toJson() const
{
    Json out = Json{{"content", content.toJson()}};
    put(out, "finishReason", finishReason);
    put(out, "groundingMetadata", groundingMetadata);
    return out;
}

Reply::UsageMetadata Reply::UsageMetadata::fromJson(const Json &value)
{
    const CamelKeys v(value);
    sdk::requireObject(*v);
    // All four are optional integers filled in declaration order, so the compiler would not notice
    // a changed order of the fields.
    return {optional<std::int64_t>(*v, "promptTokenCount"), optional<std::int64_t>(*v, "candidatesTokenCount"),
            optional<std::int64_t>(*v, "thoughtsTokenCount"), optional<std::int64_t>(*v, "totalTokenCount")};
}

Json Reply::UsageMetadata::toJson() const
{
    Json out = Json::object();
    put(out, "promptTokenCount", promptTokenCount);
    put(out, "candidatesTokenCount", candidatesTokenCount);
    put(out, "thoughtsTokenCount", thoughtsTokenCount);
    put(out, "totalTokenCount", totalTokenCount);
    return out;
}

// Missing candidates become an empty list, so a chunk that holds only usage counts, or even {}, is
// a valid reply. Callers must not assume a first candidate.
Reply Reply::fromJson(const Json &value)
{
    const CamelKeys v(value);
    sdk::requireObject(*v);
    return {optional<QList<Candidate>>(*v, "candidates").value_or(QList<Candidate>{}), optional<QString>(*v, "modelVersion"),
            optional<UsageMetadata>(*v, "usageMetadata")};
}

Json Reply::toJson() const
{
    Json out = Json{{"candidates", sdk::listJson<Json>(candidates)}};
    put(out, "modelVersion", modelVersion);
    put(out, "usageMetadata", usageMetadata);
    return out;
}

// All three members are required. {"error": {"code": 429}} alone is therefore no error response,
// and inBody would not report it.
GeminiErrorResponse GeminiErrorResponse::fromJson(const Json &v)
{
    const Json &error = required<Json>(v, "error");
    return {sdk::under(QStringLiteral("error"), [&] {
        return Error{required<std::int64_t>(error, "code"), required<QString>(error, "message"),
                     required<QString>(error, "status")};
    })};
}

Json GeminiErrorResponse::toJson() const
{
    return Json{{"error", {{"code", error.code}, {"message", error.message}, {"status", error.status}}}};
}

// Reads a body such as [{"error": {"code": 429, "message": "...", "status": "..."}}]. No result
// means only that the body is not such an array, not that the request succeeded.
std::optional<GeminiErrorResponse> GeminiErrorResponse::inBody(QByteArrayView body)
{
    // Only an array can be a failure body; skip parsing anything else.
    const QByteArrayView trimmed = body.trimmed();
    if (!trimmed.startsWith('['))
        return std::nullopt;
    try {
        const Json document = json::parse(std::string_view(trimmed.data(), size_t(trimmed.size())));
        // An empty array reports no error; it must also be turned away here because first() below
        // needs an element.
        if (!document.is_array() || document.empty())
            return std::nullopt;
        // The entire list is decoded although only the first entry is returned, so one malformed
        // entry makes the body count as no failure body.
        QList<GeminiErrorResponse> errors = sdk::value<QList<GeminiErrorResponse>>(document, QString());
        return errors.first();
    } catch (const JsonNestingError &) {
        throw; // no reply at all: the reply fails with it
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

// The text always has a message part: status 503 without a message gives "HTTP 503: Unknown
// error". The status is also stored as a number, so callers need not take it from the text.
GeminiClientError GeminiClientError::httpError(int statusCode, std::optional<QString> message)
{
    GeminiClientError e(Kind::httpError,
                        QStringLiteral("HTTP %1: %2").arg(statusCode).arg(message.value_or(QStringLiteral("Unknown error"))));
    e.m_statusCode = statusCode;
    return e;
}

// The message is inserted after the code, so a "%1" inside the server's text is left as it is.
GeminiClientError GeminiClientError::apiError(GeminiErrorResponse response)
{
    GeminiClientError e(Kind::apiError,
                        QStringLiteral("Gemini API error %1: %2").arg(response.error.code).arg(response.error.message));
    // Moved only now, because the text above still reads the code and message from it.
    e.m_response = std::move(response);
    return e;
}

GeminiClientError GeminiClientError::streamError(QString message)
{
    return GeminiClientError(Kind::streamError, QStringLiteral("Stream error: ") + message);
}

namespace {

// The declared names the fast road reads. A name with an underscore may be a
// snake_case spelling of a declared one: the full decoder's. Other names the
// full decoder does not declare, so it skips them, and so does the fast road.
enum class PlainName {
    other, candidates, modelVersion, usageMetadata, content, finishReason, role, parts, text, thought,
    thoughtSignature, promptTokenCount, candidatesTokenCount, thoughtsTokenCount, totalTokenCount,
    // Declared names of shapes the fast road leaves to the full decoder.
    groundingMetadata, functionCall, inlineData
};

// Maps a member name to its enumerator; "index", for example, gives other and its value is
// skipped.
PlainName plainNameOf(std::string_view key)
{
    static const std::pair<std::string_view, PlainName> names[] = {
        {"candidates", PlainName::candidates},
        {"modelVersion", PlainName::modelVersion},
        {"usageMetadata", PlainName::usageMetadata},
        {"content", PlainName::content},
        {"finishReason", PlainName::finishReason},
        {"role", PlainName::role},
        {"parts", PlainName::parts},
        {"text", PlainName::text},
        {"thought", PlainName::thought},
        {"thoughtSignature", PlainName::thoughtSignature},
        {"promptTokenCount", PlainName::promptTokenCount},
        {"candidatesTokenCount", PlainName::candidatesTokenCount},
        {"thoughtsTokenCount", PlainName::thoughtsTokenCount},
        {"totalTokenCount", PlainName::totalTokenCount},
        {"groundingMetadata", PlainName::groundingMetadata},
        {"functionCall", PlainName::functionCall},
        {"inlineData", PlainName::inlineData},
    };
    // Tested before the lookup, so any underscore, even in a name nobody declares, sends the
    // payload to the full decoder. Returning other for "finish_reason" would silently lose the
    // value.
    if (key.find('_') != std::string_view::npos)
        JsonScanner::unsupported();
    for (const auto &[spelling, name] : names) {
        if (key == spelling)
            return name;
    }
    return PlainName::other;
}

// Reads a payload in one pass without building a JSON tree. Each method consumes one object from
// the shared scanner, and each member handler has to consume that member's value before it
// returns. Anything outside the expected shape throws JsonScanner::Unsupported, which discards the
// partly filled reply.
class PlainReply {
public:
    explicit PlainReply(QByteArrayView payload) : m_json(payload) {}

    Reply read()
    {
        Reply reply;
        m_json.object(plainNameOf, [&](PlainName name) {
            switch (name) {
            case PlainName::candidates:
                // A null list counts as no candidates, matching the value_or in Reply::fromJson.
                if (!m_json.null())
                    m_json.array([&] { reply.candidates.append(candidate()); });
                break;
            case PlainName::modelVersion: reply.modelVersion = m_json.optionalString(); break;
            case PlainName::usageMetadata:
                if (!m_json.null())
                    reply.usageMetadata = usage();
                break;
            case PlainName::other: m_json.skipValue(); break;
            // Reached by a declared name in an unexpected place, such as "text" at the top level.
            // Giving up is always allowed, since the full decoder then decides.
            default: JsonScanner::unsupported();
            }
        });
        // The object has to be the whole payload; a readable beginning followed by something else
        // must not pass as a reply.
        m_json.expectEnd();
        return reply;
    }

private:
    Reply::Candidate candidate()
    {
        Reply::Candidate candidate;
        // Stands in for the full decoder's required<Content>: without "content" the scanner gives
        // up and lets that decoder settle the outcome.
        bool hasContent = false;
        m_json.object(plainNameOf, [&](PlainName name) {
            switch (name) {
            case PlainName::content:
                candidate.content = content();
                hasContent = true;
                break;
            case PlainName::finishReason: candidate.finishReason = m_json.optionalString(); break;
            case PlainName::other: m_json.skipValue(); break;
            // Grounding metadata ends up here, so a chunk with search results takes the slower
            // road as a whole.
            default: JsonScanner::unsupported();
            }
        });
        if (!hasContent)
            JsonScanner::unsupported();
        return candidate;
    }

    Reply::Candidate::Content content()
    {
        Reply::Candidate::Content content;
        bool hasParts = false;
        m_json.object(plainNameOf, [&](PlainName name) {
            switch (name) {
            case PlainName::role:
                if (!m_json.null()) {
                    const std::string_view role = m_json.string();
                    // The usual role comes from a static literal, which spares an allocation per
                    // chunk; other roles are copied out of the scanner's view.
                    content.role = role == "model" ? QStringLiteral("model") : QString::fromUtf8(role.data(), qsizetype(role.size()));
                }
                break;
            case PlainName::parts:
                m_json.array([&] { content.parts.append(part()); });
                hasParts = true;
                break;
            case PlainName::other: m_json.skipValue(); break;
            default: JsonScanner::unsupported();
            }
        });
        if (!hasParts)
            JsonScanner::unsupported();
        return content;
    }

    // Handles text, its thought flag and its signature. A function call or inline data falls to
    // the default branch and sends the whole payload, not just this part, to the full decoder. An
    // empty object gives an empty part, as it does there.
    Reply::Candidate::Content::Part part()
    {
        Reply::Candidate::Content::Part part;
        m_json.object(plainNameOf, [&](PlainName name) {
            switch (name) {
            case PlainName::text: part.text = m_json.optionalString(); break;
            case PlainName::thoughtSignature: part.thoughtSignature = m_json.optionalString(); break;
            case PlainName::thought: part.thought = m_json.optionalBool(); break;
            case PlainName::other: m_json.skipValue(); break;
            default: JsonScanner::unsupported();
            }
        });
        return part;
    }

    Reply::UsageMetadata usage()
    {
        Reply::UsageMetadata usage;
        m_json.object(plainNameOf, [&](PlainName name) {
            // Consumes a value from the scanner, so it must run exactly once per count member. A
            // null leaves the count unset, which is not the same as 0.
            const auto count = [&]() -> std::optional<std::int64_t> {
                if (m_json.null())
                    return std::nullopt;
                return m_json.integer();
            };
            switch (name) {
            case PlainName::promptTokenCount: usage.promptTokenCount = count(); break;
            case PlainName::candidatesTokenCount: usage.candidatesTokenCount = count(); break;
            case PlainName::thoughtsTokenCount: usage.thoughtsTokenCount = count(); break;
            case PlainName::totalTokenCount: usage.totalTokenCount = count(); break;
            case PlainName::other: m_json.skipValue(); break;
            default: JsonScanner::unsupported();
            }
        });
        return usage;
    }

    // The single read position shared by all methods; their nesting has to follow the nesting of
    // the JSON.
    JsonScanner m_json;
};

} // namespace

// Blank lines and lines with another prefix give no reply and no error. Of the rest, the order of
// attempts matters for speed: most chunks should end at the scanner, and only what it declines
// pays for the error check and the tree.
std::optional<Reply> Reply::parseLine(QByteArrayView raw)
{
    const QByteArrayView line = raw.trimmed();
    if (!line.startsWith("data:"))
        return std::nullopt;
    // Five is the length of "data:". A space after the colon stays in the payload, where it is
    // ordinary JSON whitespace.
    const QByteArrayView payload = line.sliced(5);
    if (std::optional<Reply> plain = readPlain(payload))
        return plain;
    // Checked before the full decoder, which expects an object: its DecodingError would turn a
    // server failure into a skipped line.
    if (std::optional<GeminiErrorResponse> error = GeminiErrorResponse::inBody(payload))
        throw GeminiClientError::apiError(std::move(*error));
    try {
        return fromJson(json::parse(std::string_view(payload.data(), size_t(payload.size()))));
    } catch (const JsonNestingError &) {
        // Clauses are tried in order, so this one stays ahead of the next, which turns a failure
        // into a skipped line.
        throw; // no chunk at all: the reply fails with it
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

// No result means "not decided here", never "malformed": the caller must go on to the full
// decoder. Only Unsupported is caught; other exceptions pass through.
std::optional<Reply> Reply::readPlain(QByteArrayView payload)
{
    try {
        return PlainReply(payload).read();
    } catch (const JsonScanner::Unsupported &) {
        return std::nullopt;
    }
}

} // namespace velmora
