/*
 * Pins down how a JSONValue is read from text, compared and written back. The tests parse literals
 * or build values directly, then look at the kind, the typed accessors and equality. A failed read
 * is expected as DecodingError and a failed write as EncodingError, so the two directions stay
 * distinguishable. Equality ignores member order while reading and writing keep it, so order is
 * checked through member positions and the written text, not by comparing two objects.
 */
#include "OpenAISDK/JSONValue.h"

#include "Foundation/Json.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;

TEST(JSONValue, ReadsEachKind)
{
    using K = JSONValue::Kind;
    // The spelling picks the number kind: 1 is Int, 1.5 is Double. An integer too large for 64
    // signed bits becomes a Double instead of failing, so 9223372036854775807 is Int and one more
    // is Double, while the lowest value, -9223372036854775808, still fits as Int.
    const std::pair<const char *, K> cases[] = {
        {"null", K::Null},     {"true", K::Bool},        {"false", K::Bool},       {"1", K::Int},
        {"-7", K::Int},        {"1.5", K::Double},       {"\"true\"", K::String},  {"[]", K::Array},
        {"{}", K::Object},     {"9223372036854775807", K::Int},
        {"9223372036854775808", K::Double}, // one past the largest signed 64-bit value
        {"-9223372036854775808", K::Int},   {"1e300", K::Double},
    };
    for (const auto &[text, kind] : cases)
        EXPECT_EQ(JSONValue::parse(text).kind(), kind) << text;

    EXPECT_EQ(*JSONValue::parse("1").asInt(), 1);
    EXPECT_EQ(*JSONValue::parse("1.5").asDouble(), 1.5);
    EXPECT_EQ(*JSONValue::parse("true").asBool(), true);
    EXPECT_EQ(*JSONValue::parse("\"true\"").asString(), QStringLiteral("true"));
}

TEST(JSONValue, ReadsNestedValuesAndKeepsMemberOrder)
{
    // Here z comes before a, so a reader that sorted members by name would fail the index checks
    // below.
    const JSONValue value = JSONValue::parse(R"({"z":[1,"a",null],"a":{"b":null},"m":{}})");
    ASSERT_EQ(value.kind(), JSONValue::Kind::Object);
    const auto &members = *value.asObject();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].first, QStringLiteral("z"));
    EXPECT_EQ(members[1].first, QStringLiteral("a"));
    EXPECT_EQ(*value.member(u"z"), JSONValue(JSONValue::Array{JSONValue(1), JSONValue("a"), JSONValue()}));
    EXPECT_TRUE(value.member(u"a")->member(u"b")->isNull());
    EXPECT_EQ(value.member(u"missing"), nullptr);
    // Written back in the order read.
    EXPECT_EQ(value.toJsonText(), QByteArray(R"({"z":[1,"a",null],"a":{"b":null},"m":{}})"));
}

TEST(JSONValue, RoundTripsThroughText)
{
    for (const char *text : {R"({"a":[1,2.5,{"b":null}]})", "[true,false,\"x\",-3,0.25]", "\"\\u00e9\"", "null", "{}"}) {
        const JSONValue value = JSONValue::parse(text);
        EXPECT_EQ(JSONValue::parse(value.toJsonText()), value) << text;
    }
}

TEST(JSONValue, Equality)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        JSONValue a, b;
        bool equal;
    };
    // Kinds are compared before amounts: 0 and 0.0 are unequal although the numbers match, and
    // true is not 1. Within doubles the usual floating-point rules hold, so NaN differs from
    // itself and 0.0 equals -0.0.
    const Case cases[] = {
        {"object member order does not matter", JSONValue::parse(R"({"a":1,"b":2})"), JSONValue::parse(R"({"b":2,"a":1})"), true},
        {"array order matters", JSONValue::parse("[1,2]"), JSONValue::parse("[2,1]"), false},
        {"int and double differ", JSONValue(0), JSONValue(0.0), false},
        {"text and int differ", JSONValue("1"), JSONValue(1), false},
        {"NaN differs from itself", JSONValue(nan), JSONValue(nan), false},
        {"signed zeros are equal", JSONValue(0.0), JSONValue(-0.0), true},
        {"composed and decomposed text are equal", JSONValue(QStringLiteral("\u00e9")), JSONValue(QStringLiteral("e\u0301")), true},
        {"objects of different sizes differ", JSONValue::parse(R"({"a":1})"), JSONValue::parse(R"({"a":1,"b":1})"), false},
        {"nested difference", JSONValue::parse(R"({"a":[{"b":1}]})"), JSONValue::parse(R"({"a":[{"b":2}]})"), false},
        {"null equals null", JSONValue(), JSONValue(nullptr), true},
        {"bool is not int", JSONValue(true), JSONValue(1), false},
        {"single character is text", JSONValue(QChar(u'x')), JSONValue("x"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
}

TEST(JSONValue, BadInputIsADecodingError)
{
    EXPECT_THROW(JSONValue::parse("{\"a\":"), DecodingError);
    EXPECT_THROW(JSONValue::parse(""), DecodingError);
    // This is well-formed JSON, but 1e400 lies beyond the largest double, about 1.8e308, and must
    // be refused rather than read as infinity.
    EXPECT_THROW(JSONValue::parse("[1e400]"), DecodingError);
    // Nesting beyond the limit is refused instead of recursing without bound.
    const QByteArray deep = QByteArray(JSONValue::MaxDepth + 2, '[') + QByteArray(JSONValue::MaxDepth + 2, ']');
    EXPECT_THROW(JSONValue::parse(deep), DecodingError);
    // Exactly MaxDepth nested arrays must still parse; the refused text above has two more.
    const QByteArray fits = QByteArray(JSONValue::MaxDepth, '[') + QByteArray(JSONValue::MaxDepth, ']');
    EXPECT_NO_THROW(JSONValue::parse(fits));
}

TEST(JSONValue, NonFiniteNumbersFailTheWriter)
{
    EXPECT_THROW(JSONValue(std::numeric_limits<double>::infinity()).toJson(), EncodingError);
    // JSON has no spelling for NaN or infinity. Here the bad number sits inside an array, so the
    // error has to come out of the nested write too.
    EXPECT_THROW(JSONValue(JSONValue::Array{JSONValue(std::nan(""))}).toJsonText(), EncodingError);
}
