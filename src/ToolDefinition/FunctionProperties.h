#pragma once

// A small builder for the flat argument schemas of the built-in tools: an
// object of named arguments, each a string, date, date-time, integer, boolean
// or number, with an optional description and minimum.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velmora {

struct FieldSchema {
    enum class FieldType { string, date, datetime, integer, boolean, number };

    QString name;
    FieldType type = FieldType::string;
    std::optional<QString> description;
    std::optional<std::int64_t> minimum;
    // Kept with the field only: the schema's list of required names is what the model sees.
    bool required = false;

    FieldSchema() = default;
    FieldSchema(QString name, FieldType type, std::optional<QString> description, std::optional<std::int64_t> minimum,
                bool required);
    FieldSchema(QString name, FieldType type, std::optional<QString> description, bool required);
    // An optional integer argument with a lower bound.
    FieldSchema(QString name, std::int64_t minimum, std::optional<QString> description = std::nullopt);

    static QString rawValue(FieldType type);
    static std::optional<FieldType> fieldTypeFromRawValue(QStringView raw);
};

struct FunctionProperties {
    QString type = QStringLiteral("object");
    QList<FieldSchema> properties;
    std::optional<QStringList> required;

    // The JSON Schema as compact UTF-8 JSON text.
    QByteArray toJsonText() const;
};

} // namespace velmora
