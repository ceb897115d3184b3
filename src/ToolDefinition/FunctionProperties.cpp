/*
 * Turns a list of argument descriptions into JSON Schema text and maps field types to and from
 * their words. Two of the constructors delegate to the one that sets all the fields. rawValue
 * holds the table of words: fieldTypeFromRawValue searches it in reverse, and toJsonText uses it
 * for the types that need no format.
 */
#include "ToolDefinition/FunctionProperties.h"

#include "Foundation/Json.h"

namespace velmora {

FieldSchema::FieldSchema(QString name, FieldType type, std::optional<QString> description,
                         std::optional<std::int64_t> minimum, bool required)
    : name(std::move(name)), type(type), description(std::move(description)), minimum(minimum), required(required)
{
}

FieldSchema::FieldSchema(QString name, FieldType type, std::optional<QString> description, bool required)
    : FieldSchema(std::move(name), type, std::move(description), std::nullopt, required)
{
}

FieldSchema::FieldSchema(QString name, std::int64_t minimum, std::optional<QString> description)
    : FieldSchema(std::move(name), FieldType::integer, std::move(description), minimum, false)
{
}

QString FieldSchema::rawValue(FieldType type)
{
    switch (type) {
    case FieldType::string: return QStringLiteral("string");
    case FieldType::date: return QStringLiteral("date");
    case FieldType::datetime: return QStringLiteral("datetime");
    case FieldType::integer: return QStringLiteral("integer");
    case FieldType::boolean: return QStringLiteral("boolean");
    case FieldType::number: return QStringLiteral("number");
    }
    // Reached only with a value outside the enumeration, since each enumerator returns above; the
    // result is then a null QString.
    return {};
}

std::optional<FieldSchema::FieldType> FieldSchema::fieldTypeFromRawValue(QStringView raw)
{
    // Whole words are compared, case included: "integer" gives FieldType::integer, "Integer" gives
    // nullopt. A new enumerator must be added here as well as to rawValue, or its word is not
    // recognized.
    for (auto type : {FieldType::string, FieldType::date, FieldType::datetime, FieldType::integer, FieldType::boolean,
                      FieldType::number})
        if (raw == rawValue(type))
            return type;
    return std::nullopt;
}

QByteArray FunctionProperties::toJsonText() const
{
    OrderedJson schema = OrderedJson::object();
    schema["type"] = type;
    // An engaged but empty list still writes "required" as an empty array, while nullopt leaves
    // the key out.
    if (required) {
        OrderedJson names = OrderedJson::array();
        for (const auto &name : *required)
            names.push_back(name);
        schema["required"] = std::move(names);
    }
    OrderedJson fields = OrderedJson::object();
    // Fields are keyed by name, so a later field with the same name replaces an earlier one.
    for (const auto &field : properties) {
        OrderedJson object = OrderedJson::object();
        switch (field.type) {
        // JSON has no date type, so a date is a string marked by its format.
        case FieldSchema::FieldType::date:
            object["type"] = "string";
            object["format"] = "date";
            break;
        case FieldSchema::FieldType::datetime:
            // The word the built-in tools have always used, not JSON Schema's "date-time".
            object["type"] = "string";
            object["format"] = "datetime";
            break;
        default: object["type"] = FieldSchema::rawValue(field.type); break;
        }
        if (field.minimum)
            object["minimum"] = *field.minimum;
        json::put(object, "description", field.description);
        fields[field.name.toStdString()] = std::move(object);
    }
    schema["properties"] = std::move(fields);
    return json::dump(schema);
}

} // namespace velmora
