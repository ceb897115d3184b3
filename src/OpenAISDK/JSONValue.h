#pragma once

// One arbitrary JSON value as a typed tree: free-form JSON (a tool's argument
// schema, a tool call's input) kept in a record, compared, and written back out
// with the same structure. Objects keep the order in which their members
// arrived, so a schema is written back as it was read, but comparison ignores
// that order.

#include "Foundation/JsonFwd.h"

#include <QList>
#include <QString>

#include <concepts>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace velmora {

class JSONValue {
public:
    enum class Kind { Bool, Int, Double, String, Array, Object, Null };

    using Array = std::vector<JSONValue>;
    // Distinct keys, in arrival order.
    using Object = std::vector<std::pair<QString, JSONValue>>;

    // Readers refuse values nested deeper than this, so hostile input cannot
    // exhaust the stack of the recursive conversions.
    static constexpr int MaxDepth = 512;

    JSONValue() = default; // null
    JSONValue(std::nullptr_t) {}
    template<typename B>
        requires std::same_as<B, bool>
    JSONValue(B value) : m_value(value) {}
    template<typename I>
        requires(std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char>
                 && !std::same_as<I, char16_t>)
    JSONValue(I value) : m_value(std::int64_t(value)) {}
    template<typename F>
        requires std::floating_point<F>
    JSONValue(F value) : m_value(double(value)) {}
    JSONValue(QString value) : m_value(std::move(value)) {}
    JSONValue(const char *utf8) : m_value(QString::fromUtf8(utf8)) {}
    JSONValue(QChar value) : m_value(QString(value)) {}
    JSONValue(Array value) : m_value(std::move(value)) {}
    // Keys must be distinct.
    JSONValue(Object value) : m_value(std::move(value)) {}

    Kind kind() const { return Kind(m_value.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    // The payload of the matching kind; nullptr for any other kind.
    const bool *asBool() const { return std::get_if<bool>(&m_value); }
    const std::int64_t *asInt() const { return std::get_if<std::int64_t>(&m_value); }
    const double *asDouble() const { return std::get_if<double>(&m_value); }
    const QString *asString() const { return std::get_if<QString>(&m_value); }
    const Array *asArray() const { return std::get_if<Array>(&m_value); }
    const Object *asObject() const { return std::get_if<Object>(&m_value); }
    // The member under key of an object; nullptr when absent or not an object.
    const JSONValue *member(QStringView key) const;

    // Reads a parsed value. Whole numbers within the signed 64-bit range become
    // Int, every other number Double. Throws DecodingError for a value nested
    // deeper than MaxDepth (or of a kind JSON text cannot hold).
    static JSONValue fromJson(const Json &value);
    static JSONValue fromJson(const OrderedJson &value);
    // Parses text; malformed JSON throws DecodingError.
    static JSONValue parse(const QByteArray &utf8);

    // Throws EncodingError for a number that is not finite (JSON cannot hold it).
    OrderedJson toJson() const;
    QByteArray toJsonText() const; // compact UTF-8

    // Same kind and equal payloads: Int 1 differs from Double 1.0, NaN differs
    // from itself, texts compare canonically (composed and decomposed forms of
    // one character are equal), object members compare regardless of order.
    friend bool operator==(const JSONValue &a, const JSONValue &b);

private:
    std::variant<bool, std::int64_t, double, QString, Array, Object, std::nullptr_t> m_value = nullptr;
};

} // namespace velmora
