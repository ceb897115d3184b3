/*
 * Writes chosen models and translation records as JSON, reads them back, and hashes both. The
 * to_json and from_json overloads are found by the JSON library through their argument types, so a
 * record handles its nested model through the model's own pair. Readers throw on malformed input;
 * decodeList alone turns that into an empty optional.
 */
#include "Velmora/Translation/TranslationModelWithProvider.h"
#include "Velmora/Translation/TranslationResult.h"

#include "Foundation/Json.h"

#include <QHashFunctions>

namespace velmora {

QByteArray TranslationModelWithProvider::toJson() const
{
    Json json;
    to_json(json, *this);
    return json::dump(json);
}

TranslationModelWithProvider TranslationModelWithProvider::fromJson(const QByteArray &text)
{
    return json::parse(text).get<TranslationModelWithProvider>();
}

size_t qHash(const TranslationModelWithProvider &value, size_t seed)
{
    // The flag goes in before the UUID, so an absent provider and a present null UUID, which
    // compare unequal, feed different input to the hash.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, value.providerID.has_value());
    if (value.providerID)
        seed = combine(seed, *value.providerID);
    return combine(seed, value.model);
}

void to_json(Json &json, const TranslationModelWithProvider &value)
{
    json = Json::object();
    if (value.providerID)
        json["providerID"] = *value.providerID;
    json["model"] = value.model;
}

void from_json(const Json &json, TranslationModelWithProvider &value)
{
    if (!json.is_object())
        throw DecodingError(DecodingError::Kind::TypeMismatch, {}, QStringLiteral("Expected an object."));
    // Fields are assigned as they are read, so a throw on "model" leaves value with the new
    // providerID and its old model.
    value.providerID = json::optional<QUuid>(json, "providerID");
    value.model = json::required<QString>(json, "model");
}

QByteArray TranslationResult::encodeList(const QList<TranslationResult> &results)
{
    // An explicit array, since a default Json is null and an empty list would not print as "[]".
    Json array = Json::array();
    for (const TranslationResult &result : results)
        array.push_back(result);
    return json::dump(array);
}

std::optional<QList<TranslationResult>> TranslationResult::decodeList(const QByteArray &text)
{
    try {
        const Json array = json::parse(text);
        if (!array.is_array())
            return std::nullopt;
        // Filled locally, so a throw on the third record also discards the two already read.
        QList<TranslationResult> results;
        for (const Json &element : array)
            results.append(element.get<TranslationResult>());
        return results;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

size_t qHash(const TranslationResult &value, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, value.id);
    seed = combine(seed, value.sourceLanguage);
    seed = combine(seed, value.targetLanguage);
    seed = combine(seed, value.model);
    return combine(seed, value.translationResult);
}

void to_json(Json &json, const TranslationResult &value)
{
    json = Json::object();
    json["id"] = value.id;
    json["sourceLanguage"] = value.sourceLanguage;
    json["targetLanguage"] = value.targetLanguage;
    json["model"] = value.model;
    json["translationResult"] = value.translationResult;
}

void from_json(const Json &json, TranslationResult &value)
{
    if (!json.is_object())
        throw DecodingError(DecodingError::Kind::TypeMismatch, {}, QStringLiteral("Expected an object."));
    value.id = json::required<QUuid>(json, "id");
    value.sourceLanguage = json::required<QString>(json, "sourceLanguage");
    value.targetLanguage = json::required<QString>(json, "targetLanguage");
    // The nested object has its own reader, so the missing key is checked by hand to name it in
    // the error. A "model" that is present but null fails in that reader instead.
    if (!json.contains("model"))
        throw DecodingError(DecodingError::Kind::KeyNotFound, QStringLiteral("model"), QStringLiteral("No value."));
    value.model = json.at("model").get<TranslationModelWithProvider>();
    value.translationResult = json::required<QString>(json, "translationResult");
}

} // namespace velmora
