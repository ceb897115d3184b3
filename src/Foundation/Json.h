#pragma once

// JSON for wire records and stored records: nlohmann::json with serializers for
// the Qt value types, plus the strictness rules the wire needs:
//   required<T>(obj, key)  missing, null or wrong type -> DecodingError
//   optional<T>(obj, key)  missing or null -> nullopt; wrong type -> DecodingError
//   lenient<T>(obj, key)   missing, null or wrong type -> nullopt
// Numbers are checked by kind: an integer field takes only whole numbers within
// range, a Boolean field only true/false, a string field only strings.

#include "Foundation/Error.h"
#include "Foundation/JsonFwd.h"
#include "Foundation/UuidText.h"

#include <nlohmann/json.hpp>

#include <initializer_list>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace velmora {

// A record or value that could not be read. The message names the key path and
// what was wrong, in the manner of a decoder's error description.
class DecodingError : public Error {
public:
    enum class Kind { KeyNotFound, ValueNotFound, TypeMismatch, DataCorrupted };
    DecodingError(Kind kind, QString path, QString detail);
    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }
    QString detail() const { return m_detail; }
    QString message() const override;

private:
    Kind m_kind;
    QString m_path;
    QString m_detail;
};

// A value that JSON cannot express (a number that is not finite), found while
// writing. JSON writers would otherwise put null in its place without a word.
class EncodingError : public Error {
public:
    using Error::Error;
};

namespace json {

// Parses text; malformed input throws DecodingError(DataCorrupted) with the parser's position.
Json parse(std::string_view text);
Json parse(const QByteArray &text);
inline Json parse(const char *text) { return parse(std::string_view(text)); }
OrderedJson parseOrdered(std::string_view text);
OrderedJson parseOrdered(const QByteArray &text);
inline OrderedJson parseOrdered(const char *text) { return parseOrdered(std::string_view(text)); }

// Compact UTF-8 text. Invalid UTF-8 in strings is replaced rather than thrown on.
QByteArray dump(const Json &value);
QByteArray dump(const OrderedJson &value);
// The string literal dump writes for text, without building a value for the
// names and methods that go into every message.
QByteArray quoted(QStringView text);
// The pieces of a message's text one after the other, made in one allocation
// and copied once (QByteArray's appends cost more than a message's bytes).
QByteArray concatenated(std::initializer_list<QByteArrayView> pieces);

// Foundation's key conversions, applied only to declared record keys.
std::string toSnakeCase(std::string_view key);
std::string fromSnakeCase(std::string_view key);

const char *typeName(const Json &value);
const char *typeName(const OrderedJson &value);

template<typename T>
struct is_optional : std::false_type {};
template<typename T>
struct is_optional<std::optional<T>> : std::true_type {};

// Converts one JSON value to T with the strict type rules. path names the value in errors.
template<typename T, typename J>
T decode(const J &value, std::string_view path = {})
{
    auto mismatch = [&](const char *expected) {
        return DecodingError(DecodingError::Kind::TypeMismatch, QString::fromUtf8(path.data(), qsizetype(path.size())),
                             QStringLiteral("Expected to decode %1 but found %2 instead.")
                                 .arg(QLatin1String(expected), QLatin1String(typeName(value))));
    };
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            throw mismatch("Bool");
        return value.template get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (value.is_number_integer()) {
            if (value.is_number_unsigned()) {
                auto v = value.template get<std::uint64_t>();
                if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                    throw mismatch("Int");
                return static_cast<T>(v);
            }
            auto v = value.template get<std::int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (v < 0)
                    throw mismatch("UInt");
            }
            if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min())
                || (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
                throw mismatch("Int");
            return static_cast<T>(v);
        }
        if (value.is_number_float()) {
            // The bound is 2^digits, exact as a double: the maximum of a 64-bit type
            // rounds up to it, and converting that would overflow.
            const double d = value.template get<double>();
            const double bound = std::ldexp(1.0, std::numeric_limits<T>::digits);
            if (std::isfinite(d) && std::trunc(d) == d && d >= double(std::numeric_limits<T>::min()) && d < bound)
                return static_cast<T>(d);
        }
        throw mismatch("Int");
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number())
            throw mismatch("Double");
        return value.template get<T>();
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, QString>) {
        if (!value.is_string())
            throw mismatch("String");
        return value.template get<T>();
    } else if constexpr (std::is_same_v<T, J>) {
        return value;
    } else {
        try {
            return value.template get<T>();
        } catch (const DecodingError &) {
            throw;
        } catch (const nlohmann::json::exception &e) {
            throw DecodingError(DecodingError::Kind::TypeMismatch, QString::fromUtf8(path.data(), qsizetype(path.size())),
                                QString::fromUtf8(e.what()));
        }
    }
}

template<typename T, typename J>
T required(const J &object, std::string_view key)
{
    if (!object.is_object())
        throw DecodingError(DecodingError::Kind::TypeMismatch, {},
                            QStringLiteral("Expected to decode Dictionary but found %1 instead.")
                                .arg(QLatin1String(typeName(object))));
    auto it = object.find(key);
    if (it == object.end())
        throw DecodingError(DecodingError::Kind::KeyNotFound, QString::fromUtf8(key.data(), qsizetype(key.size())),
                            QStringLiteral("No value associated with key \"%1\".")
                                .arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    if (it->is_null() && !std::is_same_v<T, J>)
        throw DecodingError(DecodingError::Kind::ValueNotFound, QString::fromUtf8(key.data(), qsizetype(key.size())),
                            QStringLiteral("Expected a value but found null instead."));
    return decode<T>(*it, key);
}

template<typename T, typename J>
std::optional<T> optional(const J &object, std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return decode<T>(*it, key);
}

template<typename T, typename J>
std::optional<T> lenient(const J &object, std::string_view key)
{
    try {
        return optional<T>(object, key);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Sets key only when value holds something; records omit absent optionals.
template<typename J, typename T>
void put(J &object, const char *key, const std::optional<T> &value)
{
    if (value)
        object[key] = *value;
}

} // namespace json
} // namespace velmora

// Serializers for the Qt value types.
NLOHMANN_JSON_NAMESPACE_BEGIN

template<>
struct adl_serializer<QString> {
    template<typename J>
    static void to_json(J &j, const QString &s) { j = s.toStdString(); }
    template<typename J>
    static void from_json(const J &j, QString &s)
    {
        const auto &str = j.template get_ref<const typename J::string_t &>();
        s = QString::fromUtf8(str.data(), qsizetype(str.size()));
    }
};

// Binary fields are base64 text on the wire.
template<>
struct adl_serializer<QByteArray> {
    template<typename J>
    static void to_json(J &j, const QByteArray &b) { j = b.toBase64().toStdString(); }
    template<typename J>
    static void from_json(const J &j, QByteArray &b)
    {
        const auto &str = j.template get_ref<const typename J::string_t &>();
        auto result = QByteArray::fromBase64Encoding(QByteArray::fromRawData(str.data(), qsizetype(str.size())),
                                                     QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            throw velmora::DecodingError(velmora::DecodingError::Kind::DataCorrupted, {},
                                         QStringLiteral("Encountered Data is not valid Base64."));
        b = *result;
    }
};

template<>
struct adl_serializer<QUrl> {
    template<typename J>
    static void to_json(J &j, const QUrl &u) { j = u.toString(QUrl::FullyEncoded).toStdString(); }
    template<typename J>
    static void from_json(const J &j, QUrl &u)
    {
        const auto &str = j.template get_ref<const typename J::string_t &>();
        QUrl parsed(QString::fromUtf8(str.data(), qsizetype(str.size())), QUrl::StrictMode);
        if (!parsed.isValid() || str.empty())
            throw velmora::DecodingError(velmora::DecodingError::Kind::DataCorrupted, {},
                                         QStringLiteral("Invalid URL string."));
        u = parsed;
    }
};

// ISO 8601 in UTC with milliseconds; reading accepts any ISO 8601 offset.
template<>
struct adl_serializer<QDateTime> {
    template<typename J>
    static void to_json(J &j, const QDateTime &d) { j = d.toUTC().toString(Qt::ISODateWithMs).toStdString(); }
    template<typename J>
    static void from_json(const J &j, QDateTime &d)
    {
        const auto &str = j.template get_ref<const typename J::string_t &>();
        auto parsed = QDateTime::fromString(QString::fromUtf8(str.data(), qsizetype(str.size())), Qt::ISODateWithMs);
        if (!parsed.isValid())
            throw velmora::DecodingError(velmora::DecodingError::Kind::DataCorrupted, {},
                                         QStringLiteral("Expected date string to be ISO8601-formatted."));
        d = parsed;
    }
};

// Upper-case without braces, as stored records have always written them; any case reads.
template<>
struct adl_serializer<QUuid> {
    template<typename J>
    static void to_json(J &j, const QUuid &u) { j = velmora::uuidText(u).toStdString(); }
    template<typename J>
    static void from_json(const J &j, QUuid &u)
    {
        const auto &str = j.template get_ref<const typename J::string_t &>();
        QUuid parsed = QUuid::fromString(QString::fromUtf8(str.data(), qsizetype(str.size())));
        if (parsed.isNull() && str != "00000000-0000-0000-0000-000000000000")
            throw velmora::DecodingError(velmora::DecodingError::Kind::DataCorrupted, {},
                                         QStringLiteral("Attempted to decode UUID from invalid UUID string."));
        u = parsed;
    }
};

template<typename T>
struct adl_serializer<std::optional<T>> {
    template<typename J>
    static void to_json(J &j, const std::optional<T> &o)
    {
        if (o)
            j = *o;
        else
            j = nullptr;
    }
    template<typename J>
    static void from_json(const J &j, std::optional<T> &o)
    {
        if (j.is_null())
            o.reset();
        else
            o = j.template get<T>();
    }
};

NLOHMANN_JSON_NAMESPACE_END
