/*
 * Separates secret texts from settings before they are stored and puts them back afterwards. A
 * split returns the settings with the secrets blanked, plus a JSON object holding what was taken
 * out; the matching merge fills the blanks from that object. Input that does not parse as a JSON
 * object passes through a settings split or merge unchanged.
 */
#include "Velmora/Persistence/SecretFields.h"

#include "Foundation/Json.h"

namespace velmora {

namespace {

// Gives nothing both for text that does not parse and for valid JSON that is not an object, so
// callers handle the two alike.
std::optional<OrderedJson> parseObject(const QString &text)
{
    try {
        OrderedJson value = json::parseOrdered(text.toUtf8());
        if (value.is_object())
            return value;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

QString text(const OrderedJson &value)
{
    return QString::fromUtf8(json::dump(value));
}

// Moves the non-empty string values of object's members named in names (all
// members when names is empty) into secrets.
void takeStrings(OrderedJson &object, const QStringList &names, OrderedJson &secrets)
{
    // A moved member stays in place with an empty string, because giveStrings fills only members
    // that exist and are empty. Numbers, nested objects and strings that are already empty stay as
    // they are.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!names.isEmpty() && !names.contains(QString::fromStdString(it.key())))
            continue;
        if (it->is_string() && !it->get_ref<const std::string &>().empty()) {
            secrets[it.key()] = *it;
            *it = "";
        }
    }
}

// Fills the empty string members of object from secrets.
void giveStrings(OrderedJson &object, const OrderedJson &secrets)
{
    // mergeTransportSettings passes group values of any JSON type, so both are checked here.
    if (!object.is_object() || !secrets.is_object())
        return;
    // A stored value that is not empty wins over the secret: {"key":"new"} with the secret
    // {"key":"old"} keeps "new". A member removed from the settings is not brought back.
    for (auto it = secrets.begin(); it != secrets.end(); ++it) {
        auto target = object.find(it.key());
        if (target != object.end() && target->is_string() && target->get_ref<const std::string &>().empty()
            && it->is_string())
            *target = *it;
    }
}

} // namespace

const QStringList &SecretFields::providerSettingsFields()
{
    static const QStringList fields{QStringLiteral("key"), QStringLiteral("AuthorizationValue"),
                                    QStringLiteral("token")};
    return fields;
}

SecretFields::Split SecretFields::splitProviderSettings(const QString &settings, const QStringList &fields)
{
    auto object = parseObject(settings);
    // An empty field list must stop here, since takeStrings would read it as "all members".
    if (!object || fields.isEmpty())
        return {settings, {}};
    OrderedJson secrets = OrderedJson::object();
    takeStrings(*object, fields, secrets);
    // With nothing moved, the original text is returned as it was, not written anew from the
    // parsed object.
    if (secrets.empty())
        return {settings, {}};
    return {text(*object), text(secrets)};
}

QString SecretFields::mergeProviderSettings(const QString &stored, const QString &secrets)
{
    auto object = parseObject(stored);
    auto values = parseObject(secrets);
    if (!object || !values)
        return stored;
    giveStrings(*object, *values);
    return text(*object);
}

SecretFields::Split SecretFields::splitTransportSettings(const QString &settings)
{
    auto object = parseObject(settings);
    if (!object)
        return {settings, {}};
    OrderedJson secrets = OrderedJson::object();
    // Secrets keep their group: {"env":{"A":"x"}} splits into {"env":{"A":""}} and
    // {"env":{"A":"x"}}, so equal names in the two groups do not collide.
    for (const char *group : {"env", "headers"}) {
        auto it = object->find(group);
        if (it == object->end() || !it->is_object())
            continue;
        OrderedJson values = OrderedJson::object();
        takeStrings(*it, {}, values);
        if (!values.empty())
            secrets[group] = std::move(values);
    }
    if (secrets.empty())
        return {settings, {}};
    return {text(*object), text(secrets)};
}

QString SecretFields::mergeTransportSettings(const QString &stored, const QString &secrets)
{
    auto object = parseObject(stored);
    auto values = parseObject(secrets);
    if (!object || !values)
        return stored;
    for (const char *group : {"env", "headers"}) {
        auto target = object->find(group);
        auto source = values->find(group);
        if (target != object->end() && source != values->end())
            giveStrings(*target, *source);
    }
    return text(*object);
}

SecretFields::Split SecretFields::splitToken(const QString &token)
{
    if (token.isEmpty())
        return {token, {}};
    // The token is wrapped in an object so that mergeToken can read it with parseObject: "abc"
    // becomes {"token":"abc"}.
    OrderedJson secrets = OrderedJson::object();
    secrets["token"] = token.toStdString();
    return {QStringLiteral(""), text(secrets)};
}

QString SecretFields::mergeToken(const QString &stored, const QString &secrets)
{
    auto values = parseObject(secrets);
    // A token still present in the stored text is used as it is; the secrets count only when that
    // text is empty.
    if (!stored.isEmpty() || !values)
        return stored;
    auto it = values->find("token");
    if (it == values->end() || !it->is_string())
        return stored;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace velmora
