/*
 * Checks two small helper groups through their text results. The JSON part turns lists and
 * string-keyed maps into text and reads them back, and expects an empty result when either
 * direction fails. The locale part checks language names in their own and in other languages, then
 * the margins built from two numbers.
 */
#include "Foundation/JsonRawValue.h"
#include "Foundation/LocaleNames.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A value whose encoding fails.
struct Unencodable {};
// Argument-dependent lookup finds this overload because it shares a namespace with Unencodable. It
// throws only when an element is encoded, so the containers below hold one element each.
void to_json(Json &, const Unencodable &)
{
    throw std::runtime_error("cannot be encoded");
}

} // namespace

TEST(JsonRawValue, ListsAndMapsAsText)
{
    EXPECT_EQ(jsonArrayRawValue(std::vector<QString>{}), QStringLiteral("[]"));
    EXPECT_EQ(jsonObjectRawValue(std::map<QString, QString>{}), QStringLiteral("{}"));
    EXPECT_EQ(jsonArrayFromRawValue<QString>(QStringLiteral("[]")), std::vector<QString>{});
    EXPECT_EQ(jsonObjectFromRawValue<QString>(QStringLiteral("{}")), (std::map<QString, QString>{}));

    const std::vector<QString> list{QStringLiteral("en"), QStringLiteral("中文")};
    EXPECT_EQ(jsonArrayFromRawValue<QString>(jsonArrayRawValue(list).value()), list);
    const std::map<QString, int> map{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
    EXPECT_EQ(jsonObjectFromRawValue<int>(jsonObjectRawValue(map).value()), map);

    // Empty text is a failure here, unlike "[]", which gives an empty list. In [1,"x"] the first
    // element fits int, but the second makes the whole read fail.
    for (const char *broken : {"", "not json", "{\"a\":1}", "[1,\"x\"]"})
        EXPECT_FALSE(jsonArrayFromRawValue<int>(QString::fromUtf8(broken))) << broken;
    for (const char *broken : {"", "[1,2]", "{\"a\":\"x\"}"})
        EXPECT_FALSE(jsonObjectFromRawValue<int>(QString::fromUtf8(broken))) << broken;

    // No text at all rather than an empty list that would replace a stored one.
    EXPECT_FALSE(jsonArrayRawValue(std::vector<Unencodable>{{}}));
    EXPECT_FALSE(jsonObjectRawValue(std::map<QString, Unencodable>{{QStringLiteral("a"), {}}}));
}

TEST(LocaleNames, NamesInTheirOwnAndOtherLanguages)
{
    EXPECT_EQ(languageCodeOrIdentifier(QStringLiteral("de_DE")), QStringLiteral("de"));
    // With no second argument the name comes in the language itself; with one, in that language.
    EXPECT_EQ(localizedLanguageName(QStringLiteral("de_DE")), QStringLiteral("Deutsch"));
    EXPECT_EQ(localizedLanguageName(QStringLiteral("de_DE"), QStringLiteral("en")), QStringLiteral("German"));
    EXPECT_EQ(localizedLanguageName(QStringLiteral("ja"), QStringLiteral("fr")), QStringLiteral("japonais"));
    EXPECT_EQ(localizedName(QStringLiteral("fr_CA"), QStringLiteral("en")), QStringLiteral("French (Canada)"));
    EXPECT_EQ(localizedName(QStringLiteral("es")), QStringLiteral("español"));
    EXPECT_FALSE(localizedLanguageName(QString()));

    // The first argument goes to left and right, the second to top and bottom.
    const QMarginsF insets = edgeInsets(15, 5);
    EXPECT_EQ(insets.top(), 5);
    EXPECT_EQ(insets.left(), 15);
    EXPECT_EQ(insets.bottom(), 5);
    EXPECT_EQ(insets.right(), 15);
}
