/*
 * Reads and writes the two error body shapes, the nested one with an "error" object and the flat
 * one. Reading is forgiving about the side details but insists on the nested message, because a
 * thrown DecodingError is how the caller learns that a body has another shape and should be tried
 * differently.
 */
#include "OpenAISDK/OpenAIErrorResponse.h"

#include "Foundation/Json.h"

namespace velmora {

OpenAIErrorResponse::Error OpenAIErrorResponse::Error::fromJson(const Json &value)
{
    Error out;
    // The number is tried first: 1001 becomes the text "1001", while a text code fails this read
    // and is taken by the second.
    if (auto code = json::lenient<std::int64_t>(value, "code"))
        out.code = QString::number(*code);
    else
        out.code = json::lenient<QString>(value, "code");
    out.type = json::lenient<QString>(value, "type");
    out.message = json::required<QString>(value, "message");
    return out;
}

Json OpenAIErrorResponse::Error::toJson() const
{
    Json out = Json::object();
    json::put(out, "code", code);
    json::put(out, "type", type);
    out["message"] = message;
    return out;
}

OpenAIErrorResponse OpenAIErrorResponse::fromJson(const Json &value)
{
    OpenAIErrorResponse out;
    const Json &error = json::required<Json>(value, "error");
    try {
        out.error = Error::fromJson(error);
    } catch (const DecodingError &e) {
        // Puts the outer key in front of the inner path, so a fault at "message" is reported at
        // "error.message".
        throw DecodingError(e.kind(), QStringLiteral("error.") + e.path(), e.detail());
    }
    out.raw = json::optional<QByteArray>(value, "raw");
    return out;
}

Json OpenAIErrorResponse::toJson() const
{
    Json out = Json::object();
    out["error"] = error.toJson();
    json::put(out, "raw", raw);
    return out;
}

GeneralHttpError GeneralHttpError::fromJson(const Json &value)
{
    // A JSON array or bare string is refused here. An object with neither key still reads, as two
    // absent fields, so callers must check message.
    if (!value.is_object())
        throw DecodingError(DecodingError::Kind::TypeMismatch, {},
                            QStringLiteral("Expected to decode Dictionary but found %1 instead.")
                                .arg(QLatin1String(json::typeName(value))));
    return {json::optional<std::int64_t>(value, "code"), json::optional<QString>(value, "message")};
}

Json GeneralHttpError::toJson() const
{
    Json out = Json::object();
    json::put(out, "code", code);
    json::put(out, "message", message);
    return out;
}

} // namespace velmora
