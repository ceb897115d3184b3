/*
 * Builds tool definitions from their parts or from JSON, writes them back and hashes them. Reading
 * and writing use the same three keys, and the schema passes through as text that is not parsed
 * here.
 */
#include "ToolDefinition/ToolDefinition.h"

#include "Foundation/Json.h"

#include <QHashFunctions>

namespace velmora {

ToolDefinition::ToolDefinition(QString name, std::optional<QString> description, std::optional<QString> parameters)
    : name(std::move(name)), description(std::move(description)), parameters(std::move(parameters))
{
}

ToolDefinition::ToolDefinition(QString name, QString description, const std::optional<FunctionProperties> &parameters)
    : name(std::move(name)), description(std::move(description))
{
    // The argument hides the member of the same name, hence this->. Without a schema the member
    // stays nullopt.
    if (parameters)
        this->parameters = QString::fromUtf8(parameters->toJsonText());
}

ToolDefinition ToolDefinition::fromJson(const Json &value)
{
    ToolDefinition out;
    out.name = json::required<QString>(value, "name");
    out.description = json::optional<QString>(value, "description");
    out.parameters = json::optional<QString>(value, "parameters");
    return out;
}

Json ToolDefinition::toJson() const
{
    Json out = Json::object();
    out["name"] = name;
    json::put(out, "description", description);
    json::put(out, "parameters", parameters);
    return out;
}

size_t qHash(const ToolDefinition &definition, size_t seed)
{
    // Presence is hashed apart from the text: nullopt and an empty description both give an empty
    // QString through value_or, yet operator== tells them apart.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, definition.name);
    seed = combine(seed, definition.description.has_value());
    seed = combine(seed, definition.description.value_or(QString()));
    seed = combine(seed, definition.parameters.has_value());
    seed = combine(seed, definition.parameters.value_or(QString()));
    return seed;
}

} // namespace velmora
