// JSON forms and raw values of SelectedProviderModel and IdentifiedProviderModel.
#include "Foundation/Json.h"
#include "Foundation/UuidText.h"
#include "Velmora/Preferences/IdentifiedProviderModel.h"
#include "Velmora/Preferences/SelectedProviderModel.h"

#include <QHash>

namespace velmora {

namespace {

// The template serves both Json and OrderedJson. A missing provider leaves the key out instead of
// writing null, and in OrderedJson the order of these assignments is the order in the text.
template<typename J>
void writeSelection(J &json, const std::optional<QUuid> &providerId, const QString &model)
{
    if (providerId)
        json["providerId"] = *providerId;
    json["model"] = model;
}

template<typename J>
std::optional<QUuid> readProviderId(const J &json)
{
    return json::optional<QUuid>(json, "providerId");
}

// Encodes through OrderedJson so that the text keeps the order in which to_json writes the keys;
// hashes are built from this text, so a change in that order changes them too.
template<typename Record>
QString rawValueOf(const Record &record)
{
    try {
        OrderedJson json = OrderedJson::object();
        to_json(json, record);
        return QString::fromUtf8(json::dump(json));
    } catch (const std::exception &) {
        // fromRawValueOf() turns this text back into std::nullopt, since "model" is required.
        return QStringLiteral("{}");
    }
}

// Malformed text and a record that from_json rejects both end as std::nullopt, so callers need no
// exception handling.
template<typename Record>
std::optional<Record> fromRawValueOf(const QString &text)
{
    try {
        const Json json = json::parse(text.toUtf8());
        // Text such as [] or 3 is valid JSON but no record.
        if (!json.is_object())
            return std::nullopt;
        Record record;
        from_json(json, record);
        return record;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

template<typename J>
void readSelected(const J &json, SelectedProviderModel &value)
{
    value.providerId = readProviderId(json);
    value.model = json::required<QString>(json, "model");
}

// Only "id" is read leniently: {"id":"x","model":"gpt-4o"} still decodes, with an id from
// makeID(), while a malformed "providerId" or a missing "model" throws.
template<typename J>
void readIdentified(const J &json, IdentifiedProviderModel &value)
{
    std::optional<QUuid> id;
    try {
        id = json::optional<QUuid>(json, "id");
    } catch (const std::exception &) {
        id.reset();
    }
    value.id = id ? *id : IdentifiedProviderModel::makeID();
    value.providerId = readProviderId(json);
    value.model = json::required<QString>(json, "model");
}

} // namespace

// With no provider set, the raw value is {"model":"gpt-4o"} and id() gives "nil_gpt-4o".
SelectedProviderModel SelectedProviderModel::defaultChatModel()
{
    return withoutProvider(QStringLiteral("gpt-4o"));
}

SelectedProviderModel SelectedProviderModel::defaultSTTModel()
{
    return withoutProvider(QStringLiteral("gpt-4o-transcribe"));
}

SelectedProviderModel SelectedProviderModel::defaultTTSModel()
{
    return withoutProvider(QStringLiteral("siri"));
}

SelectedProviderModel SelectedProviderModel::defaultImageModel()
{
    return withoutProvider(QStringLiteral("dall-e-3"));
}

QString SelectedProviderModel::rawValue() const
{
    return rawValueOf(*this);
}

std::optional<SelectedProviderModel> SelectedProviderModel::fromRawValue(const QString &text)
{
    return fromRawValueOf<SelectedProviderModel>(text);
}

QString SelectedProviderModel::id() const
{
    const QString provider =
        providerId ? uuidText(*providerId) : QStringLiteral("nil");
    return provider + QLatin1Char('_') + model;
}

// Hashes the same text that operator== compares, so equal selections get equal hashes for the same
// seed.
size_t qHash(const SelectedProviderModel &value, size_t seed)
{
    return qHash(value.rawValue(), seed);
}

void to_json(Json &json, const SelectedProviderModel &value)
{
    writeSelection(json, value.providerId, value.model);
}

void to_json(OrderedJson &json, const SelectedProviderModel &value)
{
    writeSelection(json, value.providerId, value.model);
}

void from_json(const Json &json, SelectedProviderModel &value)
{
    readSelected(json, value);
}

void from_json(const OrderedJson &json, SelectedProviderModel &value)
{
    readSelected(json, value);
}

QString IdentifiedProviderModel::rawValue() const
{
    return rawValueOf(*this);
}

std::optional<IdentifiedProviderModel> IdentifiedProviderModel::fromRawValue(const QString &text)
{
    return fromRawValueOf<IdentifiedProviderModel>(text);
}

// The hashed text includes the id, so the same provider and model under another id is hashed from
// different text.
size_t qHash(const IdentifiedProviderModel &value, size_t seed)
{
    return qHash(value.rawValue(), seed);
}

void to_json(Json &json, const IdentifiedProviderModel &value)
{
    json["id"] = value.id;
    writeSelection(json, value.providerId, value.model);
}

void to_json(OrderedJson &json, const IdentifiedProviderModel &value)
{
    // Written first so that the raw value starts with "id", followed by "providerId", if there is
    // one, and "model".
    json["id"] = value.id;
    writeSelection(json, value.providerId, value.model);
}

void from_json(const Json &json, IdentifiedProviderModel &value)
{
    readIdentified(json, value);
}

void from_json(const OrderedJson &json, IdentifiedProviderModel &value)
{
    readIdentified(json, value);
}

} // namespace velmora
