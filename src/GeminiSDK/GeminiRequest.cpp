/*
 * Converts the request records to and from JSON trees. The fromJson functions build a record from
 * the inside out: required members go through sdk::required, optional ones through sdk::optional,
 * and nested records decode themselves on the way. The toJson functions start from an object,
 * write the mandatory members directly and add optional ones only when they are set. No state is
 * shared between calls; a reading problem surfaces as an exception, so a caller gets a complete
 * record or none.
 */
#include "GeminiSDK/GeminiRequest.h"

#include "Foundation/Json.h"
#include "OpenAISDK/RecordJson.h"

#include <cmath>

namespace velmora {

using sdk::optional;
using sdk::put;
using sdk::required;

namespace {

// A member set to null counts as missing, so {"text": null, "inlineData": {...}} is read as inline
// data and not as text.
bool present(const Json &object, const char *key)
{
    auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

} // namespace

// Members are assigned by name, so a name that occurs twice in the list leaves one member with the
// later value: a=1, a=2 gives {"a": 2}.
Json toJson(const GeminiObject &object)
{
    Json out = Json::object();
    for (const auto &[key, member] : object)
        out[key.toStdString()] = Json(member.toJson());
    return out;
}

// The list takes the order in which the Json object iterates, and list equality depends on order:
// the same members in another order compare unequal.
GeminiObject geminiObjectFromJson(const Json &value)
{
    sdk::requireObject(value);
    GeminiObject out;
    for (auto it = value.begin(); it != value.end(); ++it)
        out.append({QString::fromStdString(it.key()), JSONValue::fromJson(it.value())});
    return out;
}

GeminiFunctionCall GeminiFunctionCall::fromJson(const Json &v)
{
    GeminiFunctionCall call;
    call.name = required<QString>(v, "name");
    const Json args = required<Json>(v, "args");
    if (args.is_object()) {
        call.args = geminiObjectFromJson(args);
        return call;
    }
    // Some servers send the arguments as base64 of their JSON text.
    const QByteArray bytes = required<QByteArray>(v, "args");
    // For example "eyJhIjoxfQ==" decodes to {"a":1} and gives one argument. A document that is an
    // array leaves args empty, while a bare string, number, boolean or null throws DataCorrupted.
    const Json document = json::parse(bytes);
    if (document.is_object())
        call.args = geminiObjectFromJson(document);
    else if (!document.is_array())
        throw DecodingError(DecodingError::Kind::DataCorrupted, QStringLiteral("args"),
                            QStringLiteral("The given data was not valid JSON."));
    return call;
}

// Arguments are written as an object even when they were read from base64, so a round trip does
// not restore the base64 form.
Json GeminiFunctionCall::toJson() const
{
    // The qualified name is needed: inside the struct, the member toJson hides the free function
    // of that name.
    return Json{{"name", name}, {"args", velmora::toJson(args)}};
}

// Unlike the arguments of a call, the response has no base64 fallback and must be an object.
GeminiFunctionResponse GeminiFunctionResponse::fromJson(const Json &v)
{
    return {required<QString>(v, "name"), geminiObjectFromJson(required<Json>(v, "response"))};
}

Json GeminiFunctionResponse::toJson() const
{
    return Json{{"name", name}, {"response", velmora::toJson(response)}};
}

// The first matching key decides and the rest is ignored: a part with both "text" and
// "functionCall" becomes text. An empty string still counts as text, since only null or a missing
// key is passed over.
GeminiPart GeminiPart::fromJson(const Json &v)
{
    sdk::requireObject(v);
    if (present(v, "text")) {
        QString text = required<QString>(v, "text");
        // A "thought" that is not a boolean, such as the string "true", does not fail the part; it
        // is read as ordinary text.
        const auto thought = v.find("thought");
        if (thought != v.end() && thought->is_boolean() && thought->get<bool>())
            return {Thought{std::move(text)}};
        return {Text{std::move(text)}};
    }
    if (present(v, "inlineData")) {
        const Json &data = v.at("inlineData");
        return {InlineData{sdk::under(QStringLiteral("inlineData"), [&] { return required<QString>(data, "mimeType"); }),
                           sdk::under(QStringLiteral("inlineData"), [&] { return required<QString>(data, "data"); })}};
    }
    // The signature sits beside "functionCall" in the part, not inside it, so it is read from v.
    // Signatures on other kinds of part are not kept.
    if (present(v, "functionCall"))
        return {FunctionCall{required<GeminiFunctionCall>(v, "functionCall"), optional<QString>(v, "thoughtSignature")}};
    if (present(v, "functionResponse"))
        return {required<GeminiFunctionResponse>(v, "functionResponse")};
    throw DecodingError(DecodingError::Kind::DataCorrupted, {}, QStringLiteral("Unknown GeminiPart type"));
}

Json GeminiPart::toJson() const
{
    Json out = Json::object();
    if (const auto *t = std::get_if<Text>(&value)) {
        out["text"] = t->text;
    } else if (const auto *thought = std::get_if<Thought>(&value)) {
        out["text"] = thought->text;
        // Without this flag fromJson would read the part back as Text.
        out["thought"] = true;
    } else if (const auto *data = std::get_if<InlineData>(&value)) {
        out["inlineData"] = Json{{"mimeType", data->mimeType}, {"data", data->data}};
    } else if (const auto *call = std::get_if<FunctionCall>(&value)) {
        out["functionCall"] = call->call.toJson();
        put(out, "thoughtSignature", call->thoughtSignature);
    } else {
        // The last branch assumes the one alternative left. A new alternative in the variant needs
        // its own branch above, or std::get throws std::bad_variant_access for it.
        out["functionResponse"] = std::get<GeminiFunctionResponse>(value).toJson();
    }
    return out;
}

GeminiContent GeminiContent::fromJson(const Json &v)
{
    return {required<QString>(v, "role"), required<QList<GeminiPart>>(v, "parts")};
}

Json GeminiContent::toJson() const
{
    return Json{{"role", role}, {"parts", sdk::listJson<Json>(parts)}};
}

// Only the parts are kept; a "role" in the incoming object is dropped.
GeminiSystemInstruction GeminiSystemInstruction::fromJson(const Json &v)
{
    return {required<QList<GeminiPart>>(v, "parts")};
}

Json GeminiSystemInstruction::toJson() const
{
    return Json{{"parts", sdk::listJson<Json>(parts)}};
}

GeminiFunctionDeclaration GeminiFunctionDeclaration::fromJson(const Json &v)
{
    GeminiFunctionDeclaration d{required<QString>(v, "name"), optional<QString>(v, "description"), std::nullopt};
    // A null schema is treated like a missing one, so it is not written back as "parameters":
    // null.
    if (present(v, "parameters"))
        d.parameters = JSONValue::fromJson(v.at("parameters"));
    return d;
}

Json GeminiFunctionDeclaration::toJson() const
{
    Json out = Json{{"name", name}};
    put(out, "description", description);
    if (parameters)
        out["parameters"] = Json(parameters->toJson());
    return out;
}

// The two members are tested independently, unlike the keys of a part: one tool may carry both,
// and {} gives a tool with neither.
GeminiTool GeminiTool::fromJson(const Json &v)
{
    GeminiTool tool{optional<QList<GeminiFunctionDeclaration>>(v, "functionDeclarations"), std::nullopt};
    if (present(v, "googleSearch")) {
        // Only the shape is checked; members inside are ignored. The 0 merely gives the lambda a
        // result to return.
        sdk::under(QStringLiteral("googleSearch"), [&] { sdk::requireObject(v.at("googleSearch")); return 0; });
        tool.googleSearch = GeminiGoogleSearch{};
    }
    return tool;
}

Json GeminiTool::toJson() const
{
    Json out = Json::object();
    if (functionDeclarations)
        out["functionDeclarations"] = sdk::listJson<Json>(*functionDeclarations);
    // The empty object is the whole message: its presence switches the tool on.
    if (googleSearch)
        out["googleSearch"] = Json::object();
    return out;
}

using Config = GeminiGenerationConfig;

// includeThoughts must be present when reading, although the field has a default, and it is
// written even when false.
Config::ThinkingConfig Config::ThinkingConfig::fromJson(const Json &v)
{
    return {required<bool>(v, "includeThoughts"), optional<std::int64_t>(v, "thinkingBudget"),
            optional<QString>(v, "thinkingLevel")};
}

Json Config::ThinkingConfig::toJson() const
{
    Json out = Json{{"includeThoughts", includeThoughts}};
    put(out, "thinkingBudget", thinkingBudget);
    put(out, "thinkingLevel", thinkingLevel);
    return out;
}

Config::ImageConfig Config::ImageConfig::fromJson(const Json &v)
{
    sdk::requireObject(v);
    // The values fill the fields in declaration order. Both are optional strings, so swapping the
    // fields in the struct would still compile and exchange their contents.
    return {optional<QString>(v, "aspectRatio"), optional<QString>(v, "imageSize")};
}

Json Config::ImageConfig::toJson() const
{
    Json out = Json::object();
    put(out, "aspectRatio", aspectRatio);
    put(out, "imageSize", imageSize);
    return out;
}

Config::PrebuiltVoiceConfig Config::PrebuiltVoiceConfig::fromJson(const Json &v)
{
    return {required<QString>(v, "voiceName")};
}

Json Config::PrebuiltVoiceConfig::toJson() const
{
    return Json{{"voiceName", voiceName}};
}

Config::VoiceConfig Config::VoiceConfig::fromJson(const Json &v)
{
    sdk::requireObject(v);
    return {optional<PrebuiltVoiceConfig>(v, "prebuiltVoiceConfig")};
}

Json Config::VoiceConfig::toJson() const
{
    Json out = Json::object();
    put(out, "prebuiltVoiceConfig", prebuiltVoiceConfig);
    return out;
}

Config::SpeakerVoiceConfig Config::SpeakerVoiceConfig::fromJson(const Json &v)
{
    return {required<QString>(v, "speaker"), required<VoiceConfig>(v, "voiceConfig")};
}

// voiceConfig is written even when it holds nothing, giving "voiceConfig": {}, because fromJson
// requires the key.
Json Config::SpeakerVoiceConfig::toJson() const
{
    return Json{{"speaker", speaker}, {"voiceConfig", voiceConfig.toJson()}};
}

Config::MultiSpeakerVoiceConfig Config::MultiSpeakerVoiceConfig::fromJson(const Json &v)
{
    return {required<QList<SpeakerVoiceConfig>>(v, "speakerVoiceConfigs")};
}

Json Config::MultiSpeakerVoiceConfig::toJson() const
{
    return Json{{"speakerVoiceConfigs", sdk::listJson<Json>(speakerVoiceConfigs)}};
}

// Both voice forms are optional and neither excludes the other here; whoever fills the record
// chooses.
Config::SpeechConfig Config::SpeechConfig::fromJson(const Json &v)
{
    sdk::requireObject(v);
    return {optional<VoiceConfig>(v, "voiceConfig"), optional<MultiSpeakerVoiceConfig>(v, "multiSpeakerVoiceConfig")};
}

Json Config::SpeechConfig::toJson() const
{
    Json out = Json::object();
    put(out, "voiceConfig", voiceConfig);
    put(out, "multiSpeakerVoiceConfig", multiSpeakerVoiceConfig);
    return out;
}

Config Config::fromJson(const Json &v)
{
    sdk::requireObject(v);
    return {optional<double>(v, "temperature"),        optional<std::int64_t>(v, "maxOutputTokens"),
            optional<ThinkingConfig>(v, "thinkingConfig"), optional<QStringList>(v, "responseModalities"),
            optional<ImageConfig>(v, "imageConfig"),    optional<SpeechConfig>(v, "speechConfig")};
}

Json Config::toJson() const
{
    // JSON has no form for NaN or infinity, so the check comes before anything is built.
    if (temperature && !std::isfinite(*temperature))
        throw EncodingError(QStringLiteral("The temperature %1 is not a number JSON can hold.").arg(*temperature));
    Json out = Json::object();
    put(out, "temperature", temperature);
    put(out, "maxOutputTokens", maxOutputTokens);
    put(out, "thinkingConfig", thinkingConfig);
    // A list that is set but empty is written as []; only an unset one leaves the key out.
    if (responseModalities)
        out["responseModalities"] = sdk::listJson<Json>(*responseModalities);
    put(out, "imageConfig", imageConfig);
    put(out, "speechConfig", speechConfig);
    return out;
}

GeminiGenerateContentRequest GeminiGenerateContentRequest::fromJson(const Json &v)
{
    return {optional<GeminiSystemInstruction>(v, "systemInstruction"), required<QList<GeminiContent>>(v, "contents"),
            optional<GeminiGenerationConfig>(v, "generationConfig"), optional<QList<GeminiTool>>(v, "tools")};
}

Json GeminiGenerateContentRequest::toJson() const
{
    Json out = Json::object();
    put(out, "systemInstruction", systemInstruction);
    // Written even when empty, because fromJson requires "contents".
    out["contents"] = sdk::listJson<Json>(contents);
    put(out, "generationConfig", generationConfig);
    if (tools)
        out["tools"] = sdk::listJson<Json>(*tools);
    return out;
}

} // namespace velmora
