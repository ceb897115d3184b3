#pragma once

// Lists and maps of JSON-codable values kept as one stored value (a setting
// that holds a list): their JSON encoding, as UTF-8 bytes or text. This is the
// one conversion every list-valued setting goes through. Nothing is reported:
// a value that cannot be encoded gives no text, so the writer keeps what was
// stored before instead of replacing it with an empty list; a text that does
// not decode into the asked type reads as absent, so the caller's default
// applies.

#include "Foundation/Json.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace velmora {

template<class T>
std::optional<QByteArray> jsonArrayData(const std::vector<T> &values)
{
    try {
        Json array = Json::array();
        for (const T &value : values)
            array.push_back(Json(value));
        return json::dump(array);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

template<class T>
std::optional<std::vector<T>> jsonArrayFromData(const QByteArray &data)
{
    try {
        const Json parsed = json::parse(data);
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
std::optional<QByteArray> jsonObjectData(const std::map<QString, V> &values)
{
    try {
        Json object = Json::object();
        for (const auto &[key, value] : values)
            object[key.toStdString()] = Json(value);
        return json::dump(object);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

template<class V>
std::optional<std::map<QString, V>> jsonObjectFromData(const QByteArray &data)
{
    try {
        const Json parsed = json::parse(data);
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

// The same as text.
template<class T>
std::optional<QString> jsonArrayRawValue(const std::vector<T> &values)
{
    const auto data = jsonArrayData(values);
    return data ? std::optional(QString::fromUtf8(*data)) : std::nullopt;
}

template<class T>
std::optional<std::vector<T>> jsonArrayFromRawValue(const QString &text)
{
    return jsonArrayFromData<T>(text.toUtf8());
}

template<class V>
std::optional<QString> jsonObjectRawValue(const std::map<QString, V> &values)
{
    const auto data = jsonObjectData(values);
    return data ? std::optional(QString::fromUtf8(*data)) : std::nullopt;
}

template<class V>
std::optional<std::map<QString, V>> jsonObjectFromRawValue(const QString &text)
{
    return jsonObjectFromData<V>(text.toUtf8());
}

} // namespace velmora
