#pragma once

// Shared by the protocol SDKs (OpenAI, Claude, Gemini): the reading rules of their wire records on top of
// Foundation/Json.h. A required member that is missing, null or of the wrong
// JSON type fails the record; an optional one that is missing or null is
// absent; errors carry the key path ("output[2].call_id").

#include "Foundation/Json.h"

#include <QList>
#include <QString>

#include <concepts>
#include <optional>

namespace velmora::sdk {

template<typename T, typename J>
concept JsonRecord = requires(const J &j) {
    { T::fromJson(j) } -> std::same_as<T>;
};

// Puts prefix in front of the path of a DecodingError thrown by fn.
template<typename Fn>
auto under(const QString &prefix, Fn &&fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (const DecodingError &e) {
        QString path = prefix;
        if (!e.path().isEmpty())
            path += e.path().startsWith(u'[') ? e.path() : QStringLiteral(".") + e.path();
        throw DecodingError(e.kind(), path, e.detail());
    }
}

// One value: a record (T::fromJson), a list of values, or a plain value under
// the strict rules of json::decode.
template<typename T, typename J>
T value(const J &v, const QString &path);

template<typename T>
struct IsQList : std::false_type {};
template<typename T>
struct IsQList<QList<T>> : std::true_type {};

template<typename T, typename J>
T value(const J &v, const QString &path)
{
    if constexpr (JsonRecord<T, J>) {
        return under(path, [&] { return T::fromJson(v); });
    } else if constexpr (IsQList<T>::value) {
        if (!v.is_array())
            throw DecodingError(DecodingError::Kind::TypeMismatch, path,
                                QStringLiteral("Expected to decode Array but found %1 instead.")
                                    .arg(QLatin1String(json::typeName(v))));
        T out;
        out.reserve(qsizetype(v.size()));
        qsizetype i = 0;
        for (const auto &item : v) {
            out.append(value<typename T::value_type>(item, path + QStringLiteral("[%1]").arg(i)));
            ++i;
        }
        return out;
    } else {
        return json::decode<T>(v, path.toStdString());
    }
}

inline void requireObject(const auto &v)
{
    if (!v.is_object())
        throw DecodingError(DecodingError::Kind::TypeMismatch, {},
                            QStringLiteral("Expected to decode Dictionary but found %1 instead.")
                                .arg(QLatin1String(json::typeName(v))));
}

template<typename T, typename J>
T required(const J &object, const char *key)
{
    requireObject(object);
    const QString path = QString::fromUtf8(key);
    auto it = object.find(key);
    if (it == object.end())
        throw DecodingError(DecodingError::Kind::KeyNotFound, path,
                            QStringLiteral("No value associated with key \"%1\".").arg(path));
    if (it->is_null())
        throw DecodingError(DecodingError::Kind::ValueNotFound, path,
                            QStringLiteral("Expected a value but found null instead."));
    return value<T>(*it, path);
}

template<typename T, typename J>
std::optional<T> optional(const J &object, const char *key)
{
    requireObject(object);
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return value<T>(*it, QString::fromUtf8(key));
}

// The object with every member name put through the decoders' snake_case key
// conversion (json::fromSnakeCase), so that "avg_logprob" and "avgLogprob"
// both reach the field avgLogprob. One level only; nested records convert
// their own. Any other value is returned unchanged.
template<typename J>
J fromSnakeCaseKeys(const J &v)
{
    if (!v.is_object())
        return v;
    J out = J::object();
    for (auto it = v.begin(); it != v.end(); ++it)
        out[json::fromSnakeCase(it.key())] = it.value();
    return out;
}

// Writers: a present optional becomes its key; an absent one writes nothing.
template<typename J, typename T>
void put(J &object, const char *key, const std::optional<T> &v)
{
    if (!v)
        return;
    if constexpr (requires { v->toJson(); })
        object[key] = v->toJson();
    else
        object[key] = *v;
}

template<typename J, typename T>
J listJson(const QList<T> &items)
{
    J out = J::array();
    for (const T &item : items) {
        if constexpr (requires { item.toJson(); })
            out.push_back(item.toJson());
        else
            out.push_back(item);
    }
    return out;
}

} // namespace velmora::sdk
