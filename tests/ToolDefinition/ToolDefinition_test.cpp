/*
 * Checks how field schemas are written as a JSON schema and how a tool definition carries the
 * result. FieldSchema objects go into a FunctionProperties, whose compact text becomes the
 * parameters string of a ToolDefinition. From there on the parameters are plain text: they pass
 * through toJson and fromJson as a string, and equality and hashing work on that string rather
 * than on its JSON meaning. The larger tests run over tables of cases, so a new case is usually
 * one more row.
 */
#include "ToolDefinition/ToolDefinition.h"

#include "Foundation/Json.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace velmora;
using Type = FieldSchema::FieldType;

TEST(FunctionProperties, WritesTheSchema)
{
    struct Case {
        const char *name;
        FunctionProperties schema;
        const char *expected; // compared as parsed JSON
    };
    // An absent required list leaves the key out, while an empty one is written as []. Both date
    // types are written as strings with a format. A minimum of 0, as in "from", is still written
    // and not mistaken for an absent one.
    const Case cases[] = {
        {"no fields, no required list", {QStringLiteral("object"), {}, std::nullopt},
         R"({"type":"object","properties":{}})"},
        {"present empty required list", {QStringLiteral("object"), {}, QStringList()},
         R"({"type":"object","required":[],"properties":{}})"},
        {"every field type",
         {QStringLiteral("object"),
          {FieldSchema(QStringLiteral("s"), Type::string, std::nullopt, false),
           FieldSchema(QStringLiteral("d"), Type::date, std::nullopt, false),
           FieldSchema(QStringLiteral("dt"), Type::datetime, std::nullopt, false),
           FieldSchema(QStringLiteral("i"), Type::integer, std::nullopt, false),
           FieldSchema(QStringLiteral("b"), Type::boolean, std::nullopt, false),
           FieldSchema(QStringLiteral("n"), Type::number, std::nullopt, false)},
          std::nullopt},
         R"({"type":"object","properties":{"s":{"type":"string"},"d":{"type":"string","format":"date"},
             "dt":{"type":"string","format":"datetime"},"i":{"type":"integer"},"b":{"type":"boolean"},
             "n":{"type":"number"}}})"},
        {"description, minimum and the required list",
         {QStringLiteral("object"),
          {FieldSchema(QStringLiteral("city"), Type::string, QStringLiteral("City name"), true),
           FieldSchema(QStringLiteral("days"), 1), FieldSchema(QStringLiteral("from"), 0, QStringLiteral("start"))},
          QStringList{QStringLiteral("city")}},
         R"({"type":"object","required":["city"],"properties":{"city":{"type":"string","description":"City name"},
             "days":{"type":"integer","minimum":1},"from":{"type":"integer","minimum":0,"description":"start"}}})"},
    };
    for (const auto &c : cases) {
        const QByteArray text = c.schema.toJsonText();
        // Parsing and dumping gives back the same text only if it had no spare whitespace. The
        // ordered parse is needed because reordered keys would also make the texts differ.
        EXPECT_EQ(text, json::dump(json::parseOrdered(text))) << c.name << ": compact text expected";
        // Both sides are compared as parsed values, so the line breaks and key order in the
        // expected texts do not matter.
        EXPECT_EQ(json::parse(text), json::parse(c.expected)) << c.name << ": " << text.toStdString();
    }
}

TEST(FieldSchema, Constructions)
{
    // The constructor that takes a number right after the name makes an integer field with that
    // minimum, and leaves it not required.
    const FieldSchema integer(QStringLiteral("n"), 3, QStringLiteral("d"));
    EXPECT_EQ(integer.type, Type::integer);
    EXPECT_EQ(integer.minimum, 3);
    EXPECT_FALSE(integer.required);
    const FieldSchema noMinimum(QStringLiteral("x"), Type::number, std::nullopt, true);
    EXPECT_EQ(noMinimum.minimum, std::nullopt);
    EXPECT_TRUE(noMinimum.required);

    // Each type must survive the way to its raw name and back, so two types can never share a
    // name.
    for (auto type : {Type::string, Type::date, Type::datetime, Type::integer, Type::boolean, Type::number})
        EXPECT_EQ(FieldSchema::fieldTypeFromRawValue(FieldSchema::rawValue(type)), type);
    // Raw names have to match exactly: a capital letter or an added hyphen gives nullopt.
    EXPECT_EQ(FieldSchema::fieldTypeFromRawValue(u"String"), std::nullopt);
    EXPECT_EQ(FieldSchema::fieldTypeFromRawValue(u"date-time"), std::nullopt);
}

TEST(ToolDefinition, MadeFromASchemaOrWithout)
{
    const ToolDefinition none(QStringLiteral("now"), QStringLiteral("The time"), std::nullopt);
    EXPECT_EQ(none.parameters, std::nullopt);
    // Without a schema the parameters key is left out instead of being written as null.
    EXPECT_EQ(json::dump(none.toJson()), QByteArray(R"({"description":"The time","name":"now"})"));

    const FunctionProperties schema{QStringLiteral("object"), {FieldSchema(QStringLiteral("q"), Type::string, std::nullopt, true)},
                                    QStringList{QStringLiteral("q")}};
    const ToolDefinition withSchema(QStringLiteral("search"), QStringLiteral("Search"), schema);
    // Asserted rather than expected, because the next line dereferences the optional.
    ASSERT_TRUE(withSchema.parameters);
    EXPECT_EQ(withSchema.parameters->toUtf8(), schema.toJsonText());
    // The schema travels as a string, not as a nested object.
    EXPECT_TRUE(withSchema.toJson()["parameters"].is_string());
}

TEST(ToolDefinition, JsonBothWays)
{
    struct Case {
        const char *json;
        std::optional<ToolDefinition> expected; // nullopt: unreadable
    };
    // A key that is missing and one that is null both read as absent, and unknown keys are
    // ignored. Only the name is mandatory. Parameters given as an object are refused, since they
    // have to arrive as a string, and key names inside that string are kept as they are.
    const Case cases[] = {
        {R"({"name":"a"})", ToolDefinition(QStringLiteral("a"), std::nullopt, std::nullopt)},
        {R"({"name":"a","description":null,"parameters":null,"other":1})",
         ToolDefinition(QStringLiteral("a"), std::nullopt, std::nullopt)},
        {R"({"name":"a","description":"d","parameters":"{\"type\":\"object\",\"properties\":{\"camelCase\":{}}}"})",
         ToolDefinition(QStringLiteral("a"), QStringLiteral("d"),
                        QStringLiteral(R"({"type":"object","properties":{"camelCase":{}}})"))},
        {R"({"description":"d"})", std::nullopt},
        {R"({"name":null})", std::nullopt},
        {R"({"name":1})", std::nullopt},
        {R"({"name":"a","description":2})", std::nullopt},
        {R"({"name":"a","parameters":{"type":"object"}})", std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        if (!c.expected) {
            EXPECT_THROW(ToolDefinition::fromJson(json::parse(c.json)), DecodingError);
            continue;
        }
        const ToolDefinition read = ToolDefinition::fromJson(json::parse(c.json));
        EXPECT_EQ(read, *c.expected);
        // Writing the value and reading it again must lose nothing, including which optional
        // members were absent.
        EXPECT_EQ(ToolDefinition::fromJson(read.toJson()), read);
    }
}

TEST(ToolDefinition, EqualityAndHashing)
{
    const ToolDefinition a(QStringLiteral("t"), std::nullopt, QStringLiteral("{}"));
    // Differs from a by one space. The parameters are compared as text, so equal JSON in another
    // spelling makes a different tool.
    const ToolDefinition b(QStringLiteral("t"), std::nullopt, QStringLiteral("{ }"));
    const ToolDefinition c(QStringLiteral("t"), std::nullopt, QStringLiteral("{}"));
    const ToolDefinition d(QStringLiteral("t"), QString(), QStringLiteral("{}"));
    EXPECT_NE(a, b);
    EXPECT_EQ(a, c);
    EXPECT_NE(a, d); // an absent description differs from an empty one
    std::unordered_set<ToolDefinition> set{a, b, c, d};
    // Four values go in, but a and c are equal and take one place.
    EXPECT_EQ(set.size(), 3u);
    // Equal values must hash alike for the set to find them. Nothing is asserted about the hashes
    // of unequal values, since those may collide.
    EXPECT_EQ(qHash(a), qHash(c));
}
