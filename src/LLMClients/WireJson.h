#pragma once

// Private to LLMClients: reading and writing the wire records under a key
// style, with error paths that name where in the document a value was wrong.
// Only the records' .cpp files include this.

#include "Foundation/Json.h"
#include "LLMClients/KeyStyle.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmora::wire {

// The key a declared name is written under.
inline std::string key(std::string_view declared, KeyStyle style)
{
    return style == KeyStyle::SnakeCase ? json::toSnakeCase(declared) : std::string(declared);
}

QString joinPath(const QString &prefix, const QString &rest);

// Rethrows a DecodingError raised while reading the value at path with the path in front.
template<typename Fn>
auto at(const QString &path, Fn &&fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (const DecodingError &e) {
        throw DecodingError(e.kind(), joinPath(path, e.path()), e.detail());
    }
}

template<typename T>
struct IsQList : std::false_type {};
template<typename T>
struct IsQList<QList<T>> : std::true_type {};

template<typename T>
concept WireRecord = requires(const OrderedJson &j, KeyStyle s) {
    { T::fromJson(j, s) } -> std::same_as<T>;
};

// A record whose JSON form does not depend on a key style.
template<typename T>
concept FixedKeyRecord = requires(const OrderedJson &j) {
    { T::fromJson(j) } -> std::same_as<T>;
};

DecodingError typeMismatch(const QString &path, const char *expected, const OrderedJson &found);

// One value of type T: a record (T::fromJson), a list of them, or a plain value
// under the strict rules of json::decode.
template<typename T>
T decode(const OrderedJson &value, KeyStyle style, const QString &path)
{
    if constexpr (WireRecord<T>) {
        return at(path, [&] { return T::fromJson(value, style); });
    } else if constexpr (FixedKeyRecord<T>) {
        return at(path, [&] { return T::fromJson(value); });
    } else if constexpr (IsQList<T>::value) {
        if (!value.is_array())
            throw typeMismatch(path, "Array", value);
        T out;
        out.reserve(qsizetype(value.size()));
        qsizetype i = 0;
        for (const auto &item : value) {
            out.push_back(decode<typename T::value_type>(item, style, path + QStringLiteral("[%1]").arg(i)));
            ++i;
        }
        return out;
    } else {
        return json::decode<T>(value, path.toStdString());
    }
}

// A JSON object seen through a key style.
class Reader {
public:
    // Throws DecodingError when value is not an object.
    Reader(const OrderedJson &value, KeyStyle style);

    KeyStyle style() const { return m_style; }
    // The value under the declared name (null included); nullptr when missing.
    const OrderedJson *find(std::string_view declared) const;

    template<typename T>
    T required(std::string_view declared) const
    {
        const OrderedJson *value = find(declared);
        const QString path = wireKey(declared);
        if (!value)
            throw DecodingError(DecodingError::Kind::KeyNotFound, path,
                                QStringLiteral("No value associated with key \"%1\".").arg(path));
        if (value->is_null())
            throw DecodingError(DecodingError::Kind::ValueNotFound, path,
                                QStringLiteral("Expected a value but found null instead."));
        return decode<T>(*value, m_style, path);
    }

    // Missing or null: nullopt. A value of the wrong type still fails.
    template<typename T>
    std::optional<T> optional(std::string_view declared) const
    {
        const OrderedJson *value = find(declared);
        if (!value || value->is_null())
            return std::nullopt;
        return decode<T>(*value, m_style, wireKey(declared));
    }

private:
    QString wireKey(std::string_view declared) const;

    struct Entry {
        std::string name; // after conversion
        const OrderedJson *value;
    };
    std::vector<Entry> m_entries;
    KeyStyle m_style;
};

// Writes declared names under a key style; absent optionals are left out.
class Writer {
public:
    explicit Writer(KeyStyle style) : m_style(style), m_out(OrderedJson::object()) {}

    template<typename T>
    void put(std::string_view declared, const T &value)
    {
        m_out[key(declared, m_style)] = encode(value);
    }
    template<typename T>
    void put(std::string_view declared, const std::optional<T> &value)
    {
        if (value)
            put(declared, *value);
    }

    OrderedJson take() { return std::move(m_out); }

private:
    template<typename T>
    OrderedJson encode(const T &value) const
    {
        if constexpr (requires { value.toJson(m_style); }) {
            return value.toJson(m_style);
        } else if constexpr (requires { value.toJson(); }) {
            return OrderedJson(value.toJson());
        } else if constexpr (IsQList<T>::value) {
            OrderedJson out = OrderedJson::array();
            for (const auto &item : value)
                out.push_back(encode(item));
            return out;
        } else {
            return OrderedJson(value);
        }
    }

    KeyStyle m_style;
    OrderedJson m_out;
};

} // namespace velmora::wire
