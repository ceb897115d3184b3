#pragma once

// What a model is told about one tool: its name, what it does and the JSON
// Schema of its arguments. The schema is kept as JSON text so that any schema
// travels unchanged, whether written here or announced by an outside server.

#include "Foundation/JsonFwd.h"
#include "ToolDefinition/FunctionProperties.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace velmora {

struct ToolDefinition {
    QString name;
    std::optional<QString> description;
    // The schema as JSON text; absent for a tool without arguments.
    std::optional<QString> parameters;

    ToolDefinition() = default;
    ToolDefinition(QString name, std::optional<QString> description, std::optional<QString> parameters);
    // The schema is written as JSON text; without one there are no parameters.
    ToolDefinition(QString name, QString description, const std::optional<FunctionProperties> &parameters);

    friend bool operator==(const ToolDefinition &, const ToolDefinition &) = default;

    // Keys "name", "description", "parameters" (a string holding the schema).
    // Reading throws DecodingError when "name" is missing or any field is not text.
    static ToolDefinition fromJson(const Json &value);
    Json toJson() const;
};

size_t qHash(const ToolDefinition &definition, size_t seed = 0);

} // namespace velmora

template<>
struct std::hash<velmora::ToolDefinition> {
    size_t operator()(const velmora::ToolDefinition &definition) const noexcept { return velmora::qHash(definition); }
};
