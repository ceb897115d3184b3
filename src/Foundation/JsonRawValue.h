#pragma once

// Lists and maps of JSON-codable values kept as one text value (a stored
// setting that holds a list): the JSON encoding as UTF-8 text. Nothing is
// reported: an unencodable value writes "[]" or "{}", and a text that does not
// decode into the asked type reads as absent, so the caller's default applies.

#include "Foundation/Json.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace velmora {

template<class T>
QString jsonArrayRawValue(const std::vector<T> &values)
{
    try {
        Json array = Json::array();
        for (const T &value : values)
            array.push_back(Json(value));
        return QString::fromUtf8(json::dump(array));
    } catch (const std::exception &) {
        return QStringLiteral("[]");
    }
}

template<class T>
std::optional<std::vector<T>> jsonArrayFromRawValue(const QString &text)
{
    try {
        const Json parsed = json::parse(text.toUtf8());
        if (!parsed.is_array())
            return std::nullopt;
        std::vector<T> values;
        values.reserve(parsed.size());
        for (const Json &item : parsed)
            values.push_back(json::decode<T>(item));
        return values;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

template<class V>
QString jsonObjectRawValue(const std::map<QString, V> &values)
{
    try {
        Json object = Json::object();
        for (const auto &[key, value] : values)
            object[key.toStdString()] = Json(value);
        return QString::fromUtf8(json::dump(object));
    } catch (const std::exception &) {
        return QStringLiteral("{}");
    }
}

template<class V>
std::optional<std::map<QString, V>> jsonObjectFromRawValue(const QString &text)
{
    try {
        const Json parsed = json::parse(text.toUtf8());
        if (!parsed.is_object())
            return std::nullopt;
        std::map<QString, V> values;
        for (auto it = parsed.begin(); it != parsed.end(); ++it)
            values.emplace(QString::fromStdString(it.key()), json::decode<V>(it.value()));
        return values;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace velmora
