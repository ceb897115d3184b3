/*
 * Indexes a JSON object by declared field names and builds the paths its decoding errors carry.
 * Names are converted once, in the Reader's constructor; wireKey() converts back so that an error
 * shows the key in the document's style.
 */
#include "LLMClients/WireJson.h"

namespace velmora::wire {

QString joinPath(const QString &prefix, const QString &rest)
{
    if (prefix.isEmpty())
        return rest;
    if (rest.isEmpty())
        return prefix;
    // An index attaches without a dot: "data" and "[2].id" give "data[2].id", while "details" and
    // "family" give "details.family".
    if (rest.startsWith(QLatin1Char('[')))
        return prefix + rest;
    return prefix + QLatin1Char('.') + rest;
}

DecodingError typeMismatch(const QString &path, const char *expected, const OrderedJson &found)
{
    return DecodingError(DecodingError::Kind::TypeMismatch, path,
                         QStringLiteral("Expected to decode %1 but found %2 instead.")
                             .arg(QLatin1String(expected), QLatin1String(json::typeName(found))));
}

// Entries point into value, so the document must outlive the Reader.
Reader::Reader(const OrderedJson &value, KeyStyle style) : m_style(style)
{
    if (!value.is_object())
        throw typeMismatch({}, "Dictionary", value);
    m_entries.reserve(value.size());
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string &name = it.key();
        // Keys without an inner underscore are left as they are by the conversion.
        if (style == KeyStyle::SnakeCase && name.find('_') != std::string::npos)
            m_entries.push_back({json::fromSnakeCase(name), &it.value()});
        else
            m_entries.push_back({name, &it.value()});
    }
}

const OrderedJson *Reader::find(std::string_view declared) const
{
    // The first match wins when two keys convert to the same name, as "model_id" and "modelId" do.
    for (const auto &entry : m_entries)
        if (entry.name == declared)
            return entry.value;
    return nullptr;
}

QString Reader::wireKey(std::string_view declared) const
{
    return QString::fromStdString(key(declared, m_style));
}

} // namespace velmora::wire
