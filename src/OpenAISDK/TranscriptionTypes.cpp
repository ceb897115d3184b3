/*
 * Holds the request of an audio transcription and the records of its answers, whole or streamed.
 * Reading follows one pattern: a record first converts the keys of its object from snake case,
 * then picks its fields by their camel-case names, and nested records do the same for themselves.
 * Writing uses the camel-case names directly. For a stream, TranscriptionStreamMessage::fromJson
 * looks at the "type" of a message and chooses between a piece of text and the final result.
 */
#include "OpenAISDK/TranscriptionTypes.h"

#include "Foundation/Json.h"
#include "OpenAISDK/RecordJson.h"
#include "OpenAISDK/SdkRequest.h"

#include <array>

namespace velmora {

namespace {

// Indexed by the number of the enumeration case, so the order must match the declaration of
// TranscriptionResponseFormat. Case 2 gives "verbose_json"; inserting a case in one place alone
// would shift the texts after it.
constexpr std::array<const char16_t *, 4> formatWireTexts = {u"text", u"json", u"verbose_json", u"diarized_json"};

using sdk::optional;
using sdk::put;
using sdk::required;

} // namespace

QString toString(TranscriptionResponseFormat format)
{
    return sdk::rawValue(formatWireTexts, format);
}

std::optional<TranscriptionResponseFormat> transcriptionResponseFormat(const QString &wire)
{
    // The match is exact, so "JSON" gives nullopt, as does any text outside the table.
    return sdk::fromRawValue<TranscriptionResponseFormat>(formatWireTexts, wire);
}

// Audio held in memory. The bytes are kept twice, as fileData and inside audioSource, though
// copying a QByteArray shares its storage until one side is changed. The parameter is copied first
// and moved second, and members are initialised in the order of their declaration, so fileData has
// to be declared before audioSource.
OpenAITranscriptionRequest::OpenAITranscriptionRequest(QString model, QString fileName, QByteArray fileData,
                                                       std::optional<QString> language, bool stream,
                                                       std::optional<TranscriptionResponseFormat> responseFormat)
    : model(std::move(model))
    , fileName(std::move(fileName))
    , fileData(fileData)
    , audioSource(TranscriptionAudioSource::data(std::move(fileData)))
    , language(std::move(language))
    , stream(stream)
    , responseFormat(responseFormat)
{
}

// Audio read from a stream. No bytes are passed to fileData here, so code that needs the audio of
// either kind of request must go through audioSource.
OpenAITranscriptionRequest::OpenAITranscriptionRequest(QString model, QString fileName,
                                                       std::shared_ptr<InputStream> audio,
                                                       std::optional<QString> language, bool stream,
                                                       std::optional<TranscriptionResponseFormat> responseFormat)
    : model(std::move(model))
    , fileName(std::move(fileName))
    , audioSource(TranscriptionAudioSource::stream(std::move(audio)))
    , language(std::move(language))
    , stream(stream)
    , responseFormat(responseFormat)
{
}

TranscriptionUsage::InputTokenDetails TranscriptionUsage::InputTokenDetails::fromJson(const Json &value)
{
    // Turns a key such as "text_tokens" into "textTokens", the form looked up below. Looking up
    // the camel-case name in value itself would miss the snake-case key and leave the optional
    // field absent.
    const Json o = sdk::fromSnakeCaseKeys(value);
    // Both fields are optional, so no required key is there to reject a value of the wrong shape;
    // this check does it.
    sdk::requireObject(o);
    return {optional<std::int64_t>(o, "textTokens"), optional<std::int64_t>(o, "audioTokens")};
}

Json TranscriptionUsage::InputTokenDetails::toJson() const
{
    Json out = Json::object();
    // The key is written in camel case, not as the "text_tokens" that reading converts from.
    put(out, "textTokens", textTokens);
    put(out, "audioTokens", audioTokens);
    return out;
}

TranscriptionUsage TranscriptionUsage::fromJson(const Json &value)
{
    const Json o = sdk::fromSnakeCaseKeys(value);
    // Needed for the same reason as in the token details: every field below is optional.
    sdk::requireObject(o);
    return {optional<QString>(o, "type"), optional<std::int64_t>(o, "inputTokens"),
            optional<InputTokenDetails>(o, "inputTokenDetails"), optional<std::int64_t>(o, "outputTokens"),
            optional<std::int64_t>(o, "totalTokens")};
}

Json TranscriptionUsage::toJson() const
{
    Json out = Json::object();
    put(out, "type", type);
    put(out, "inputTokens", inputTokens);
    put(out, "inputTokenDetails", inputTokenDetails);
    put(out, "outputTokens", outputTokens);
    put(out, "totalTokens", totalTokens);
    return out;
}

TextTranscriptionResult TextTranscriptionResult::fromJson(const Json &value)
{
    const Json o = sdk::fromSnakeCaseKeys(value);
    return {required<QString>(o, "text")};
}

Json TextTranscriptionResult::toJson() const
{
    return Json{{"text", text}};
}

JSONTranscriptionResult JSONTranscriptionResult::fromJson(const Json &value)
{
    const Json o = sdk::fromSnakeCaseKeys(value);
    // A missing usage leaves the result valid, whereas a missing text fails it.
    return {required<QString>(o, "text"), optional<TranscriptionUsage>(o, "usage")};
}

Json JSONTranscriptionResult::toJson() const
{
    Json out = Json::object();
    out["text"] = text;
    put(out, "usage", usage);
    return out;
}

TranscriptionDurationUsage TranscriptionDurationUsage::fromJson(const Json &value)
{
    const Json o = sdk::fromSnakeCaseKeys(value);
    // Unlike in TranscriptionUsage, the type is required here, and the amount is a whole number of
    // seconds.
    return {required<QString>(o, "type"), optional<std::int64_t>(o, "seconds")};
}

Json TranscriptionDurationUsage::toJson() const
{
    Json out = Json::object();
    out["type"] = type;
    put(out, "seconds", seconds);
    return out;
}

using TranscriptionSegment = VerboseJSONTranscriptionResult::TranscriptionSegment;

TranscriptionSegment TranscriptionSegment::fromJson(const Json &value)
{
    const Json o = sdk::fromSnakeCaseKeys(value);
    // Filled field by field rather than by position, which keeps the many neighbouring numbers of
    // type double from being mixed up.
    TranscriptionSegment s;
    s.id = required<std::int64_t>(o, "id");
    s.seek = required<std::int64_t>(o, "seek");
    s.start = required<double>(o, "start");
    s.end = required<double>(o, "end");
    s.text = required<QString>(o, "text");
    s.tokens = required<QList<std::int64_t>>(o, "tokens");
    s.temperature = required<double>(o, "temperature");
    // Arrives as "avg_logprob"; the converted name has a capital only where an underscore stood.
    s.avgLogprob = required<double>(o, "avgLogprob");
    s.compressionRatio = required<double>(o, "compressionRatio");
    s.noSpeechProb = required<double>(o, "noSpeechProb");
    return s;
}

Json TranscriptionSegment::toJson() const
{
    return Json{{"id", id},
                {"seek", seek},
                {"start", start},
                {"end", end},
                {"text", text},
                {"tokens", sdk::listJson<Json>(tokens)},
                {"temperature", temperature},
                {"avgLogprob", avgLogprob},
                {"compressionRatio", compressionRatio},
                {"noSpeechProb", noSpeechProb}};
}

VerboseJSONTranscriptionResult VerboseJSONTranscriptionResult::fromJson(const Json &value)
{
    const Json o = sdk::fromSnakeCaseKeys(value);
    VerboseJSONTranscriptionResult r;
    // The task is required here but optional in the diarized result, so the two readers are not
    // interchangeable.
    r.task = required<QString>(o, "task");
    r.language = optional<QString>(o, "language");
    r.duration = required<double>(o, "duration");
    r.text = required<QString>(o, "text");
    // The key must be present, and a segment lacking one of its own required fields fails the
    // whole result.
    r.segments = required<QList<TranscriptionSegment>>(o, "segments");
    r.usage = optional<VerboseTranscriptionUsage>(o, "usage");
    return r;
}

Json VerboseJSONTranscriptionResult::toJson() const
{
    Json out = Json::object();
    out["task"] = task;
    put(out, "language", language);
    out["duration"] = duration;
    out["text"] = text;
    out["segments"] = sdk::listJson<Json>(segments);
    put(out, "usage", usage);
    return out;
}

using DiarizedSegment = DiarizedJSONTranscriptionResult::DiarizedSegment;

DiarizedSegment DiarizedSegment::fromJson(const Json &value)
{
    const Json o = sdk::fromSnakeCaseKeys(value);
    // The id is text here, while a verbose segment has an integer id. A segment without a speaker
    // is still accepted.
    return {required<QString>(o, "type"), required<QString>(o, "id"),     required<double>(o, "start"),
            required<double>(o, "end"),   required<QString>(o, "text"), optional<QString>(o, "speaker")};
}

Json DiarizedSegment::toJson() const
{
    Json out = Json{{"type", type}, {"id", id}, {"start", start}, {"end", end}, {"text", text}};
    put(out, "speaker", speaker);
    return out;
}

DiarizedJSONTranscriptionResult DiarizedJSONTranscriptionResult::fromJson(const Json &value)
{
    const Json o = sdk::fromSnakeCaseKeys(value);
    DiarizedJSONTranscriptionResult r;
    // Optional, so toJson writes it through put, where the verbose result assigns its task
    // directly.
    r.task = optional<QString>(o, "task");
    r.duration = required<double>(o, "duration");
    r.text = required<QString>(o, "text");
    r.segments = required<QList<DiarizedSegment>>(o, "segments");
    r.usage = optional<DiarizedTranscriptionUsage>(o, "usage");
    return r;
}

Json DiarizedJSONTranscriptionResult::toJson() const
{
    Json out = Json::object();
    put(out, "task", task);
    out["duration"] = duration;
    out["text"] = text;
    out["segments"] = sdk::listJson<Json>(segments);
    put(out, "usage", usage);
    return out;
}

TranscriptionStreamChunk::Logprob TranscriptionStreamChunk::Logprob::fromJson(const Json &value)
{
    // Only the token is kept; other keys of the entry are ignored.
    return {required<QString>(sdk::fromSnakeCaseKeys(value), "token")};
}

TranscriptionStreamChunk TranscriptionStreamChunk::fromJson(const Json &value)
{
    const Json o = sdk::fromSnakeCaseKeys(value);
    // delta is required even when it adds nothing: an empty string is a valid piece, a missing key
    // is an error.
    return {required<QString>(o, "type"), required<QString>(o, "delta"), optional<QList<Logprob>>(o, "logprobs")};
}

TranscriptionStreamDone TranscriptionStreamDone::fromJson(const Json &value)
{
    const Json o = sdk::fromSnakeCaseKeys(value);
    // The final message has its text under "text", not "delta", and is the only one of the two
    // stream records with usage.
    return {required<QString>(o, "type"), required<QString>(o, "text"), optional<TranscriptionUsage>(o, "usage")};
}

TranscriptionStreamMessage TranscriptionStreamMessage::fromJson(const Json &value)
{
    // The converted copy serves only to read the type. The original value is passed on below,
    // since each record converts the keys for itself.
    const QString type = required<QString>(sdk::fromSnakeCaseKeys(value), "type");
    if (type == u"transcript.text.delta")
        return delta(TranscriptionStreamChunk::fromJson(value));
    if (type == u"transcript.text.done")
        return done(TranscriptionStreamDone::fromJson(value));
    // An unknown type is an error here, whereas an unknown output item of a Responses answer is
    // kept. A message of type "transcript.text.other" therefore throws, with that text at the end
    // of the error.
    throw DecodingError(DecodingError::Kind::DataCorrupted, QStringLiteral("type"),
                        QStringLiteral("Unknown message type: ") + type);
}

} // namespace velmora
