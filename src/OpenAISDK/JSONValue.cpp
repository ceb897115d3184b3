/*
 * Converts between parsed JSON documents and JSONValue trees, and defines when two trees are
 * equal. Both directions walk the tree recursively with one case for each kind; the public
 * conversions are thin wrappers around them. Reading limits the nesting and settles whether a
 * number becomes an Int or a Double, while writing refuses numbers JSON cannot express. Object
 * members are kept as a list in the order the source yields them, yet equality ignores that order.
 */
#include "OpenAISDK/JSONValue.h"

#include "Foundation/Json.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace velmora {

namespace {

// A template, so that both document types share one set of rules. The outermost value has depth 0
// and each array or object adds one: in [[1]] the number is read at depth 2. Checking on entry
// bounds the recursion and so the stack it takes.
template<typename J>
JSONValue read(const J &value, int depth)
{
    if (depth > JSONValue::MaxDepth)
        throw DecodingError(DecodingError::Kind::DataCorrupted, {},
                            QStringLiteral("The JSON value is nested more than %1 levels deep.").arg(JSONValue::MaxDepth));
    using T = nlohmann::json::value_t;
    switch (value.type()) {
    case T::null: return JSONValue();
    case T::boolean: return JSONValue(value.template get<bool>());
    case T::number_integer: return JSONValue(value.template get<std::int64_t>());
    case T::number_unsigned: {
        const auto v = value.template get<std::uint64_t>();
        // The parser stores non-negative integers as unsigned, so a plain 5 comes this way too.
        // 9223372036854775807 still becomes an Int; one more becomes a Double, and greater values
        // may lose their low digits.
        if (v <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return JSONValue(std::int64_t(v));
        return JSONValue(double(v));
    }
    case T::number_float: {
        // A whole number written with a fraction or exponent still reads as an
        // integer when it fits, as the platform's decoder reads integers.
        const double d = value.template get<double>();
        // The upper bound is exclusive because 2^63 is one past the greatest int64 and casting it
        // would be undefined; -2^63 itself fits. So 2.0 and 1e3 become the Ints 2 and 1000, while
        // 2.5 stays a Double.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return JSONValue(std::int64_t(d));
        return JSONValue(d);
    }
    case T::string: return JSONValue(value.template get<QString>());
    case T::array: {
        JSONValue::Array items;
        items.reserve(value.size());
        for (const auto &item : value)
            items.push_back(read(item, depth + 1));
        return JSONValue(std::move(items));
    }
    case T::object: {
        JSONValue::Object members;
        members.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it)
            members.emplace_back(QString::fromStdString(it.key()), read(it.value(), depth + 1));
        return JSONValue(std::move(members));
    }
    case T::binary:
    case T::discarded: break;
    }
    throw DecodingError(DecodingError::Kind::DataCorrupted, {},
                        QCoreApplication::translate("JSONValue", "The JSON value cannot be decoded as a known type"));
}

// Treats canonically equivalent texts as equal: a precomposed "é" matches "e" followed by U+0301,
// as both have the same composed form. The plain comparison first spares equal texts the
// normalising.
bool textEqual(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

OrderedJson write(const JSONValue &value)
{
    switch (value.kind()) {
    case JSONValue::Kind::Bool: return *value.asBool();
    case JSONValue::Kind::Int: return *value.asInt();
    case JSONValue::Kind::Double: {
        const double d = *value.asDouble();
        // JSON has no form for NaN or infinity, and the library would write null in their place,
        // changing the value silently.
        if (!std::isfinite(d))
            throw EncodingError(QStringLiteral("The number %1 cannot be written as JSON.").arg(d));
        return d;
    }
    case JSONValue::Kind::String: return *value.asString();
    case JSONValue::Kind::Array: {
        OrderedJson out = OrderedJson::array();
        for (const auto &item : *value.asArray())
            out.push_back(write(item));
        return out;
    }
    case JSONValue::Kind::Object: {
        OrderedJson out = OrderedJson::object();
        // Assigning by key writes a name that occurs twice only once, with its last value.
        for (const auto &[key, member] : *value.asObject())
            out[key.toStdString()] = write(member);
        return out;
    }
    case JSONValue::Kind::Null: break;
    }
    return nullptr;
}

} // namespace

// Compares names code unit by code unit, unlike operator==, so a canonically equivalent spelling
// is not found. Null means no such member or not an object; a member holding JSON null gives a
// pointer to it.
const JSONValue *JSONValue::member(QStringView key) const
{
    if (const auto *object = asObject()) {
        for (const auto &[name, value] : *object)
            if (name == key)
                return &value;
    }
    return nullptr;
}

JSONValue JSONValue::fromJson(const Json &value) { return read(value, 0); }
JSONValue JSONValue::fromJson(const OrderedJson &value) { return read(value, 0); }
JSONValue JSONValue::parse(const QByteArray &utf8) { return fromJson(json::parseOrdered(utf8)); }

OrderedJson JSONValue::toJson() const { return write(*this); }
QByteArray JSONValue::toJsonText() const { return json::dump(toJson()); }

bool operator==(const JSONValue &a, const JSONValue &b)
{
    // An Int 1 and a Double 1.0 built in code therefore differ, although 1 and 1.0 read from a
    // document are both Ints.
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case JSONValue::Kind::Bool: return *a.asBool() == *b.asBool();
    case JSONValue::Kind::Int: return *a.asInt() == *b.asInt();
    case JSONValue::Kind::Double: return *a.asDouble() == *b.asDouble();
    case JSONValue::Kind::String: return textEqual(*a.asString(), *b.asString());
    case JSONValue::Kind::Array: return *a.asArray() == *b.asArray();
    case JSONValue::Kind::Object: {
        const auto &left = *a.asObject();
        const auto &right = *b.asObject();
        if (left.size() != right.size())
            return false;
        // With equal sizes, each left member is looked up on the right by textEqual, so
        // {"a":1,"b":2} equals {"b":2,"a":1}. The search is linear for each key, making the cost
        // quadratic in the number of members.
        for (const auto &[key, value] : left) {
            const JSONValue *other = nullptr;
            for (const auto &[rightKey, rightValue] : right) {
                if (textEqual(key, rightKey)) {
                    other = &rightValue;
                    break;
                }
            }
            if (!other || !(value == *other))
                return false;
        }
        return true;
    }
    case JSONValue::Kind::Null: return true;
    }
    return false;
}

} // namespace velmora
