/*
 * Checks the json helpers from both directions: object keys between camel and snake case, values
 * between JSON and C++ or Qt types, and whole texts through parse and dump. Bad input, whether
 * broken text, a wrong type or a number out of range, has to surface as DecodingError, and several
 * tests look inside that error as well. Writing is compared byte for byte where the exact text
 * matters, such as key order and string escapes. The tests share no state, so they can run in any
 * order.
 */
#include "Foundation/Json.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(JsonKeys, SnakeCaseConversions)
{
    struct Case {
        const char *camel;
        const char *snake;
    };
    // A run of capitals counts as one word, and its last capital starts the next word when a small
    // letter follows: "myURLProperty" gives my, url, property, and "HTTPHeader" gives http_header.
    const Case toSnake[] = {
        {"myProperty", "my_property"},   {"myURLProperty", "my_url_property"}, {"reasoningContent", "reasoning_content"},
        {"URLCitation", "url_citation"}, {"finishReason", "finish_reason"},    {"id", "id"},
        {"promptTokens", "prompt_tokens"}, {"maxURL", "max_url"},             {"HTTPHeader", "http_header"},
        {"", ""},
    };
    for (const auto &c : toSnake)
        EXPECT_EQ(json::toSnakeCase(c.camel), c.snake) << c.camel;

    // Here the snake column is the input and the camel column the result. Underscores at either
    // end stay, inner ones go even when doubled ("a__b" gives "aB"), and a key with no underscore
    // passes through with its capitals. The two directions are not inverses: "URLCitation" becomes
    // "url_citation", which comes back as "urlCitation".
    const Case fromSnake[] = {
        {"reasoningContent", "reasoning_content"}, {"urlCitation", "url_citation"}, {"urlCitation", "urlCitation"},
        {"_leading", "_leading"},                   {"_myKey_", "_my_key_"},         {"aB", "a__b"},
        {"___", "___"},                             {"helloWorld", "HELLO_WORLD"},   {"", ""},
    };
    for (const auto &c : fromSnake)
        EXPECT_EQ(json::fromSnakeCase(c.snake), c.camel) << c.snake;
}

TEST(JsonStrictness, RequiredOptionalLenient)
{
    // "whole" is a double without a fraction and reads as an int, while 1.5 is refused rather than
    // cut to 1. "big" is above 2147483647, so it fits std::int64_t but not int.
    const Json obj = json::parse(R"({"n":3,"f":1.5,"whole":2.0,"s":"x","b":true,"nul":null,"big":9999999999})");
    EXPECT_EQ(json::required<int>(obj, "n"), 3);
    EXPECT_EQ(json::required<int>(obj, "whole"), 2);
    EXPECT_THROW(json::required<int>(obj, "f"), DecodingError);
    EXPECT_THROW(json::required<int>(obj, "big"), DecodingError);
    EXPECT_EQ(json::required<std::int64_t>(obj, "big"), 9999999999LL);
    // Whole doubles at the edge of the 64-bit ranges: 2^63 and 2^64 do not fit.
    EXPECT_EQ(json::decode<std::int64_t>(Json(-9223372036854775808.0)), std::numeric_limits<std::int64_t>::min());
    // Doubles just below 2^63 are 1024 apart, so 2^63 - 1024 is the largest one that fits. The
    // unsigned case below uses 2^64 - 2048 for the same reason.
    EXPECT_EQ(json::decode<std::int64_t>(Json(9223372036854774784.0)), 9223372036854774784LL);
    EXPECT_THROW(json::decode<std::int64_t>(Json(9223372036854775808.0)), DecodingError);
    EXPECT_EQ(json::decode<std::uint64_t>(Json(18446744073709549568.0)), 18446744073709549568ULL);
    EXPECT_THROW(json::decode<std::uint64_t>(Json(18446744073709551616.0)), DecodingError);
    EXPECT_EQ(json::decode<int>(Json(2147483647.0)), 2147483647);
    EXPECT_THROW(json::decode<int>(Json(2147483648.0)), DecodingError);
    EXPECT_THROW(json::required<QString>(obj, "n"), DecodingError);
    EXPECT_THROW(json::required<bool>(obj, "n"), DecodingError);
    EXPECT_THROW(json::required<int>(obj, "missing"), DecodingError);
    EXPECT_THROW(json::required<int>(obj, "nul"), DecodingError);

    // A missing key and an explicit null both give nullopt. A value of the wrong type still throws
    // from optional, and only lenient turns that into nullopt too.
    EXPECT_EQ(json::optional<int>(obj, "missing"), std::nullopt);
    EXPECT_EQ(json::optional<int>(obj, "nul"), std::nullopt);
    EXPECT_THROW(json::optional<int>(obj, "s"), DecodingError);
    EXPECT_EQ(json::lenient<int>(obj, "s"), std::nullopt);
    EXPECT_EQ(json::lenient<QString>(obj, "s"), QStringLiteral("x"));

    // EXPECT_THROW above has already required the throw but sees only its type; the call is
    // repeated here to check the kind and that the message names the key.
    try {
        json::required<int>(obj, "missing");
    } catch (const DecodingError &e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::KeyNotFound);
        EXPECT_TRUE(e.message().contains(QLatin1String("missing")));
    }
}

TEST(JsonQtTypes, RoundTrips)
{
    Json j;
    j["s"] = QStringLiteral("h\u00e9");
    // The length is given because the data starts with a zero byte, where a C string would end.
    // The three bytes 00 01 ff are "AAH/" in Base64, the text looked for below.
    j["b"] = QByteArray("\x00\x01\xff", 3);
    j["u"] = QUrl(QStringLiteral("https://example.com/a b?q=1"));
    j["d"] = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    j["id"] = QUuid(QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));
    j["o"] = std::optional<int>();
    const auto text = json::dump(j);
    // The id was entered in lower case and is written in upper case; reading it back must still
    // give an equal QUuid.
    EXPECT_TRUE(text.contains("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_TRUE(text.contains("\"b\":\"AAH/\""));
    const Json back = json::parse(text);
    EXPECT_EQ(back["s"].get<QString>(), QStringLiteral("h\u00e9"));
    EXPECT_EQ(back["b"].get<QByteArray>(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(back["u"].get<QUrl>(), QUrl(QStringLiteral("https://example.com/a%20b?q=1")));
    EXPECT_EQ(back["d"].get<QDateTime>(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC));
    EXPECT_EQ(back["id"].get<QUuid>(), QUuid(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")));
    EXPECT_EQ(back["o"].get<std::optional<int>>(), std::nullopt);
}

TEST(JsonQtTypes, BadValuesAreDecodingErrors)
{
    // Each value is a string, as its type expects, but its content cannot be read as Base64, a
    // UUID or a date. That has to fail like a wrong type does, not yield an empty value.
    const Json j = json::parse(R"({"b":"***","id":"nope","d":"yesterday"})");
    EXPECT_THROW(json::required<QByteArray>(j, "b"), DecodingError);
    EXPECT_THROW(json::required<QUuid>(j, "id"), DecodingError);
    EXPECT_THROW(json::required<QDateTime>(j, "d"), DecodingError);
    EXPECT_THROW(json::parse(std::string_view("{\"a\":")), DecodingError);
}

TEST(JsonOrdered, KeepsKeyOrderOfSchemas)
{
    // Neither level is in alphabetical order, so an object that sorts its keys would write "alpha"
    // before "zeta" and fail the comparison.
    const auto text = QByteArray(R"({"zeta":1,"alpha":{"maxResults":2,"b":3}})");
    EXPECT_EQ(json::dump(json::parseOrdered(text)), text);
}

// Text from outside may nest without end; what reads, copies or writes a value
// recurses once per level, so parsing refuses to go deeper than 512 levels.
TEST(JsonDepth, DeepNestingIsAnErrorNotACrash)
{
    const auto nested = [](int depth, char open, char close, const char *inner = "") {
        return QByteArray(depth, open) + inner + QByteArray(depth, close);
    };
    EXPECT_NO_THROW(json::parse(nested(512, '[', ']')));
    // Each of the 511 opening braces becomes {"a": and the inner {} is level 512, so this is the
    // deepest object accepted. The closing braces are added after the replacement.
    const OrderedJson objects = json::parseOrdered(QByteArray(511, '{').replace("{", "{\"a\":") + "{}" + QByteArray(511, '}'));
    EXPECT_TRUE(objects.is_object());
    for (const int depth : {513, 100'000, 1'000'000}) {
        // Three shapes for each depth: closed arrays, arrays around a 1 cut off before their first
        // closing bracket, and arrays inside an object, one level deeper. The cut text is
        // incomplete as well, yet the error must be the one about depth, so the limit has to act
        // before the end of the text is reached.
        for (const QByteArray &text : {nested(depth, '[', ']'), nested(depth, '[', ']', "1").left(depth + 1),
                                       QByteArray("{\"a\":") + nested(depth, '[', ']') + "}"}) {
            try {
                json::parseOrdered(text);
                ADD_FAILURE() << "parsed " << depth << " levels";
            } catch (const DecodingError &e) {
                EXPECT_EQ(e.kind(), DecodingError::Kind::DataCorrupted);
                EXPECT_TRUE(e.message().contains(QLatin1String("nested more than 512 levels"))) << e.message().toStdString();
            }
            EXPECT_THROW(json::parse(text), DecodingError);
        }
    }
}

TEST(JsonQuoted, WritesTheLiteralDumpWrites)
{
    struct Case {
        QString text;
        const char *literal;
    };
    const Case cases[] = {
        {QString(), R"("")"},
        {QStringLiteral("tools/call"), R"("tools/call")"},
        {QStringLiteral("say \"hi\""), R"("say \"hi\"")"},
        {QStringLiteral("a\\b"), R"("a\\b")"},
        {QStringLiteral("line\nnext\ttab\x1f"), R"("line\nnext\ttab\u001f")"},
        {QStringLiteral("del\x7f"), "\"del\x7f\""},
        {QStringLiteral("café ☕ 🙂"), "\"café ☕ 🙂\""},
        {QString(QChar(0xd800)), nullptr}, // a lone surrogate: whatever dump makes of it
    };
    for (const Case &c : cases) {
        const QByteArray written = json::quoted(c.text);
        EXPECT_EQ(written, json::dump(OrderedJson(c.text.toStdString()))) << c.text.toStdString();
        if (c.literal) {
            EXPECT_EQ(written, QByteArray(c.literal)) << c.text.toStdString();
        }
        // The lone surrogate cannot come back as itself, so that row expects the text between the
        // written quotes; the other rows expect the original string.
        EXPECT_EQ(QString::fromStdString(json::parse(written).get<std::string>()),
                  c.literal ? c.text : QString::fromUtf8(written.mid(1, written.size() - 2)));
    }
}
