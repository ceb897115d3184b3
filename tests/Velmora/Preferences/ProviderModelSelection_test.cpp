/*
 * Checks the JSON text forms of a chosen model, which may name a provider or none.
 * SelectedProviderModel is a plain value: equal content means equal objects, hashes and ids.
 * IdentifiedProviderModel adds an id of its own, so two entries for the same model stay distinct.
 * Both are written with rawValue and read with fromRawValue, which returns nothing for text that
 * cannot be used; the tests pin down which defects are tolerated and which make decoding fail.
 */
#include "Foundation/Json.h"
#include "Foundation/UuidText.h"
#include "Velmora/Preferences/IdentifiedProviderModel.h"
#include "Velmora/Preferences/SelectedProviderModel.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {
// The comparison value for the decoding rows, which spell the same UUID in upper and in lower
// case.
const QUuid provider = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
}

TEST(SelectedProviderModel, RawValueIsCompactJsonWithUpperCaseUuid)
{
    // Without a provider the key is left out altogether, not written as null.
    EXPECT_EQ(SelectedProviderModel::withoutProvider(QStringLiteral("siri")).rawValue(),
              QStringLiteral(R"({"model":"siri"})"));
    const SelectedProviderModel chosen{provider, QStringLiteral("gpt-4o")};
    // The comparison is on text, so key order counts: providerId comes before model, with no
    // spaces between them.
    EXPECT_EQ(chosen.rawValue(),
              QStringLiteral(R"({"providerId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","model":"gpt-4o"})"));
    EXPECT_EQ(SelectedProviderModel::fromRawValue(chosen.rawValue()), chosen);
}

TEST(SelectedProviderModel, DecodingTable)
{
    struct Case {
        const char *text;
        std::optional<SelectedProviderModel> expected;
    };
    // An absent and a null providerId both mean no provider, and unknown keys are ignored. A
    // providerId that is present but not a UUID fails the whole decoding instead of being dropped,
    // and model is required and must be a string.
    const Case cases[] = {
        {R"({"model":"m"})", SelectedProviderModel{std::nullopt, QStringLiteral("m")}},
        {R"({"providerId":null,"model":"m"})", SelectedProviderModel{std::nullopt, QStringLiteral("m")}},
        {R"({"providerId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","model":"m","extra":1})",
         SelectedProviderModel{provider, QStringLiteral("m")}},
        {R"({"providerId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","model":"m"})",
         SelectedProviderModel{provider, QStringLiteral("m")}},
        {R"({"providerId":"not-a-uuid","model":"m"})", std::nullopt},
        {R"({"providerId":7,"model":"m"})", std::nullopt},
        {R"({"providerId":"6F9619FF-8B86-D011-B42D-00C04FC964FF"})", std::nullopt},
        {R"({"model":3})", std::nullopt},
        {"{}", std::nullopt},
        {"[]", std::nullopt},
        {"", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SelectedProviderModel::fromRawValue(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(SelectedProviderModel, IdentityAndEquality)
{
    const auto without = SelectedProviderModel::withoutProvider(QStringLiteral("gpt-4o"));
    const SelectedProviderModel with{provider, QStringLiteral("gpt-4o")};
    EXPECT_NE(without, with);
    // The id joins provider and model with an underscore and uses "nil" where there is no
    // provider, as in "nil_siri". The same model with and without a provider therefore gets two
    // ids.
    EXPECT_NE(without.id(), with.id());
    EXPECT_EQ(with.id(), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF_gpt-4o"));
    EXPECT_EQ(SelectedProviderModel::defaultTTSModel().id(), QStringLiteral("nil_siri"));
    // Equal values must hash alike, or lookups in QHash and QSet would miss them.
    EXPECT_EQ(qHash(with), qHash(SelectedProviderModel{provider, QStringLiteral("gpt-4o")}));
}

TEST(SelectedProviderModel, NamedSelections)
{
    EXPECT_EQ(SelectedProviderModel::defaultChatModel().model, QStringLiteral("gpt-4o"));
    EXPECT_EQ(SelectedProviderModel::defaultSTTModel().model, QStringLiteral("gpt-4o-transcribe"));
    EXPECT_EQ(SelectedProviderModel::defaultTTSModel().model, QStringLiteral("siri"));
    EXPECT_EQ(SelectedProviderModel::defaultImageModel().model, QStringLiteral("dall-e-3"));
    for (const auto &named : {SelectedProviderModel::defaultChatModel(), SelectedProviderModel::defaultSTTModel(),
                              SelectedProviderModel::defaultTTSModel(), SelectedProviderModel::defaultImageModel()})
        EXPECT_FALSE(named.providerId);
}

TEST(SelectedProviderModel, EmbedsInOtherRecords)
{
    // The selection converts to a nested JSON object, not to its raw text in a string, which is
    // why providerId can be indexed below.
    Json record = {{"tab", "ask"}, {"model", SelectedProviderModel{provider, QStringLiteral("m")}}};
    EXPECT_EQ(record["model"]["providerId"], "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(record["model"].get<SelectedProviderModel>(), (SelectedProviderModel{provider, QStringLiteral("m")}));
}

TEST(IdentifiedProviderModel, RoundTripKeepsTheId)
{
    IdentifiedProviderModel entry;
    entry.providerId = provider;
    entry.model = QStringLiteral("claude-sonnet-4-5");
    const QString raw = entry.rawValue();
    // The id is the first key of the text. The expected prefix stops before its closing quote, so
    // the rest is left to the round trip below.
    EXPECT_TRUE(raw.startsWith(QStringLiteral(R"({"id":")") + uuidText(entry.id)))
        << raw.toStdString();
    EXPECT_EQ(IdentifiedProviderModel::fromRawValue(raw), entry);
}

TEST(IdentifiedProviderModel, MissingOrBadIdGetsAFreshIdEachTime)
{
    // The id is missing, unparsable, of the wrong type or null. None of these fails the decoding.
    for (const char *text : {R"({"model":"m"})", R"({"id":"nope","model":"m"})", R"({"id":5,"model":"m"})",
                             R"({"id":null,"model":"m"})"}) {
        const auto first = IdentifiedProviderModel::fromRawValue(QString::fromUtf8(text));
        const auto second = IdentifiedProviderModel::fromRawValue(QString::fromUtf8(text));
        ASSERT_TRUE(first && second) << text;
        EXPECT_FALSE(first->id.isNull());
        // The model is the same, so the two results can differ only by id. Text without a usable
        // id must be written back once read if the entry is to keep its identity.
        EXPECT_NE(first, second) << text;
        EXPECT_EQ(first->model, QStringLiteral("m"));
    }
}

TEST(IdentifiedProviderModel, EntriesDifferingOnlyByIdDiffer)
{
    IdentifiedProviderModel a{IdentifiedProviderModel::makeID(), provider, QStringLiteral("m")};
    IdentifiedProviderModel b{IdentifiedProviderModel::makeID(), provider, QStringLiteral("m")};
    EXPECT_NE(a, b);
    // With the id copied the entries are equal, so the id was the only difference.
    b.id = a.id;
    EXPECT_EQ(a, b);
}

TEST(IdentifiedProviderModel, MalformedProviderOrMissingModelFails)
{
    // Unlike a bad id, a bad providerId is not replaced: a fresh one would point to no provider.
    EXPECT_FALSE(IdentifiedProviderModel::fromRawValue(QStringLiteral(R"({"providerId":"x","model":"m"})")));
    // A valid id does not make up for a missing model.
    EXPECT_FALSE(
        IdentifiedProviderModel::fromRawValue(QStringLiteral(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"})")));
    EXPECT_FALSE(IdentifiedProviderModel::fromRawValue(QStringLiteral("{}")));
}
