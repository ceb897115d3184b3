// The JSON of the settings structs, as provider rows keep it.

#include "Foundation/Json.h"
#include "Velmora/Providers/APIKeyProviderSettings.h"
#include "Velmora/Providers/CloudProviderSettings.h"
#include "Velmora/Providers/OpenAICompatibleSettings.h"
#include "Velmora/Providers/TeamProviderSettings.h"

namespace velmora {

namespace {

// The common entry of the four fromJson functions: text such as [1] parses as JSON but is rejected
// here, before any field is looked up. The error carries an empty path because it concerns the
// whole document.
Json parseObject(const QByteArray &text)
{
    Json object = json::parse(text);
    if (!object.is_object())
        throw DecodingError(DecodingError::Kind::TypeMismatch, {},
                            QStringLiteral("Expected to decode Dictionary but found %1 instead.")
                                .arg(QLatin1String(json::typeName(object))));
    return object;
}

// Tells two failures apart: a missing "vendor" is reported by json::required, while a string that
// names no known vendor becomes DataCorrupted with that string in the message. There is no
// fallback vendor, so one unknown value fails the whole decode.
LLMVendor decodeVendor(const Json &object)
{
    const QString raw = json::required<QString>(object, "vendor");
    if (auto vendor = llmVendorFromRawValue(raw))
        return *vendor;
    throw DecodingError(DecodingError::Kind::DataCorrupted, QStringLiteral("vendor"),
                        QStringLiteral("Cannot initialize LLMVendor from invalid String value %1").arg(raw));
}

// Keeps three cases apart: no value gives nullopt, [] gives an empty list, and anything that is
// not an array throws. The elements go through the same string decoding under the list's key, so
// an error names the list and not the position in it.
std::optional<QStringList> optionalStringList(const Json &object, std::string_view key)
{
    auto list = json::optional<Json>(object, key);
    if (!list)
        return std::nullopt;
    // The key is a string_view, which need not end in a null character, so its length is passed
    // along explicitly.
    if (!list->is_array())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QString::fromUtf8(key.data(), qsizetype(key.size())),
                            QStringLiteral("Expected to decode Array but found %1 instead.")
                                .arg(QLatin1String(json::typeName(*list))));
    QStringList result;
    result.reserve(qsizetype(list->size()));
    for (const Json &item : *list)
        result.append(json::decode<QString>(item, key));
    return result;
}

// The object counterpart of optionalStringList, with the same split between absent, empty and
// wrong type. The result is sorted by key, so the order of the entries in the text is lost.
std::optional<QMap<QString, QString>> optionalStringMap(const Json &object, std::string_view key)
{
    auto map = json::optional<Json>(object, key);
    if (!map)
        return std::nullopt;
    if (!map->is_object())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QString::fromUtf8(key.data(), qsizetype(key.size())),
                            QStringLiteral("Expected to decode Dictionary but found %1 instead.")
                                .arg(QLatin1String(json::typeName(*map))));
    QMap<QString, QString> result;
    // An explicit iterator is needed because a range-for over a JSON object yields only the
    // values, not the keys.
    for (auto it = map->begin(); it != map->end(); ++it)
        result.insert(QString::fromStdString(it.key()), json::decode<QString>(it.value(), key));
    return result;
}

// An absent list writes no key, while an empty one writes []. Together with optionalStringList
// this keeps nullopt and an empty list distinct across a save and a load.
void putList(OrderedJson &object, const char *key, const std::optional<QStringList> &list)
{
    if (!list)
        return;
    OrderedJson array = OrderedJson::array();
    for (const QString &item : *list)
        array.push_back(item);
    object[key] = std::move(array);
}

QByteArray text(const OrderedJson &object)
{
    return json::dump(object);
}

} // namespace

// Fields are read in the order written here, so with several faults in the text the first one in
// this order is reported.
APIKeyProviderSettings APIKeyProviderSettings::fromJson(const QByteArray &json)
{
    const Json object = parseObject(json);
    APIKeyProviderSettings s;
    s.name = json::required<QString>(object, "name");
    s.vendor = decodeVendor(object);
    s.customDomain = json::optional<QString>(object, "customDomain");
    s.key = json::required<QString>(object, "key");
    s.customModels = optionalStringList(object, "customModels");
    s.modelMapping = optionalStringMap(object, "modelMapping");
    // A missing flag becomes plain false here, whereas allowInsecureSendKey on the next line stays
    // nullopt, so "not set" remains different from an explicit false.
    s.useResponsesAPI = json::optional<bool>(object, "useResponsesAPI").value_or(false);
    s.allowInsecureSendKey = json::optional<bool>(object, "allowInsecureSendKey");
    return s;
}

// The keys are added in the order they should appear in the text, so moving these lines changes
// the stored JSON. The names must match those in fromJson exactly.
QByteArray APIKeyProviderSettings::toJson() const
{
    OrderedJson object = OrderedJson::object();
    object["name"] = name;
    object["vendor"] = rawValue(vendor);
    json::put(object, "customDomain", customDomain);
    object["key"] = key;
    putList(object, "customModels", customModels);
    // Written like the lists: no mapping leaves the key out, an empty mapping gives {}. The QMap
    // iterates in key order, so equal mappings give equal text.
    if (modelMapping) {
        OrderedJson map = OrderedJson::object();
        for (auto it = modelMapping->cbegin(); it != modelMapping->cend(); ++it)
            map[it.key().toStdString()] = it.value();
        object["modelMapping"] = std::move(map);
    }
    // Written even when false, unlike the optional fields around it.
    object["useResponsesAPI"] = useResponsesAPI;
    json::put(object, "allowInsecureSendKey", allowInsecureSendKey);
    return text(object);
}

// Only the presence and type of the fields are checked. The base address is taken as text, without
// a look at its form.
OpenAICompatibleSettings OpenAICompatibleSettings::fromJson(const QByteArray &json)
{
    const Json object = parseObject(json);
    OpenAICompatibleSettings s;
    s.name = json::required<QString>(object, "name");
    s.vendor = decodeVendor(object);
    s.baseURL = json::required<QString>(object, "baseURL");
    // These two keys start with a capital letter, like the fields. They are read independently, so
    // a header without a value, or the reverse, still decodes.
    s.AuthorizationHeader = json::optional<QString>(object, "AuthorizationHeader");
    s.AuthorizationValue = json::optional<QString>(object, "AuthorizationValue");
    s.customModels = optionalStringList(object, "customModels");
    s.useResponsesAPI = json::optional<bool>(object, "useResponsesAPI").value_or(false);
    s.allowInsecureSendKey = json::optional<bool>(object, "allowInsecureSendKey");
    return s;
}

// The counterpart of fromJson: any field added to one must be added to the other, or it is lost on
// the next save and load.
QByteArray OpenAICompatibleSettings::toJson() const
{
    OrderedJson object = OrderedJson::object();
    object["name"] = name;
    object["vendor"] = rawValue(vendor);
    object["baseURL"] = baseURL;
    json::put(object, "AuthorizationHeader", AuthorizationHeader);
    json::put(object, "AuthorizationValue", AuthorizationValue);
    putList(object, "customModels", customModels);
    object["useResponsesAPI"] = useResponsesAPI;
    json::put(object, "allowInsecureSendKey", allowInsecureSendKey);
    return text(object);
}

CloudProviderSettings CloudProviderSettings::fromJson(const QByteArray &json)
{
    // The object check in parseObject runs first, then the lookup of the token; other keys in the
    // object are ignored.
    return CloudProviderSettings(json::required<QString>(parseObject(json), "token"));
}

QByteArray CloudProviderSettings::toJson() const
{
    OrderedJson object = OrderedJson::object();
    object["token"] = token;
    return text(object);
}

TeamProviderSettings TeamProviderSettings::fromJson(const QByteArray &json)
{
    const Json object = parseObject(json);
    // Read into a local first because the order in which constructor arguments are evaluated is
    // unspecified. This way a missing domain is always reported before a missing token.
    QString domain = json::required<QString>(object, "domain");
    TeamProviderSettings s(std::move(domain), json::required<QString>(object, "token"));
    s.allowInsecureSendKey = json::optional<bool>(object, "allowInsecureSendKey");
    return s;
}

QByteArray TeamProviderSettings::toJson() const
{
    OrderedJson object = OrderedJson::object();
    object["domain"] = domain;
    object["token"] = token;
    // Left out when unset, so the struct reads back with nullopt rather than false.
    json::put(object, "allowInsecureSendKey", allowInsecureSendKey);
    return text(object);
}

} // namespace velmora
