// Provider rows to typed settings and back: strict decoding, exact JSON,
// round trips.
#include "Foundation/Json.h"
#include "Velmora/Persistence/StoreFixture.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Providers/LLMProviderSettings.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

using namespace velmora;

namespace {

// Turns provider rows into typed settings and back, checking that the row's vendor column picks
// the settings type while its JSON data fills the fields. The fixture makes rows either fresh in
// the current context or saved and loaded again, so both states can go through fromProvider. Three
// outcomes are kept apart: settings, nullopt when the row has none to offer, and DecodingError
// when the vendor is known but the data is malformed. The plain tests need no store and cover JSON
// alone, including the difference between an absent value and an empty one.
class ProviderRows : public testing::Test {
protected:
    // The row is only inserted, not saved. Its fresh id is what storedRow later finds it by.
    std::shared_ptr<StoredProvider> row(std::optional<QString> vendor, std::optional<QString> data)
    {
        auto provider = store.context().insertNew<StoredProvider>();
        provider->setProviderId(QUuid::createUuid());
        provider->setVendor(vendor);
        provider->setData(data);
        return provider;
    }

    // The same row saved and loaded again by a new context, its secrets not read yet.
    std::shared_ptr<StoredProvider> storedRow(std::optional<QString> vendor, std::optional<QString> data)
    {
        // Only the id is kept, since the row is looked up anew in the reopened store. Saving has
        // to come before reopening, or there would be nothing to load.
        const auto id = row(vendor, data)->providerId();
        store.context().save();
        store.reopen();
        // One test may store several rows, so the right one is picked by id and not by position.
        for (const auto &loaded : store.context().fetch<StoredProvider>(StoredProvider::fetchRequest()))
            if (loaded->providerId() == id)
                return loaded;
        return nullptr;
    }

    // A store on file, so that rows can be loaded again after reopen and the saved bytes can be
    // searched for a key.
    test::StoreFixture store{test::StoreKind::File};
};

TEST_F(ProviderRows, TheRowsVendorColumnChoosesTheCase)
{
    const QString groq = QStringLiteral(R"({"name":"Groq","vendor":"groq","key":""})");
    const auto decoded = LLMProviderSettings::fromProvider(*row(QStringLiteral("groq"), groq));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->kind(), LLMVendor::groq);
    EXPECT_EQ(*decoded->as<APIKeyProviderSettings>(),
              APIKeyProviderSettings(QStringLiteral("Groq"), LLMVendor::groq, std::nullopt, QString(), std::nullopt,
                                     std::nullopt, false))
        << "no customDomain, customModels or modelMapping, and useResponsesAPI false";

    // The same JSON under another column value: kind() follows the column and gives openai, while
    // vendor() still reports the groq written in the data.
    const auto asOpenAI = LLMProviderSettings::fromProvider(*row(QStringLiteral("openai"), groq));
    ASSERT_TRUE(asOpenAI);
    EXPECT_EQ(asOpenAI->kind(), LLMVendor::openai);
    EXPECT_EQ(asOpenAI->vendor(), LLMVendor::groq);

    const auto ollama = LLMProviderSettings::fromProvider(
        *row(QStringLiteral("ollama"), QStringLiteral(R"({"name":"Local","vendor":"ollama","baseURL":"http://h:11434"})")));
    ASSERT_TRUE(ollama);
    EXPECT_EQ(ollama->kind(), LLMVendor::ollama);
    EXPECT_EQ(*ollama->as<OpenAICompatibleSettings>(),
              OpenAICompatibleSettings(QStringLiteral("Local"), LLMVendor::ollama, QStringLiteral("http://h:11434")));

    // Team data names no vendor, so the column alone can tell what to decode.
    const auto team = LLMProviderSettings::fromProvider(
        *row(QStringLiteral("team"), QStringLiteral(R"({"domain":"t.example","token":"tok"})")));
    ASSERT_TRUE(team);
    EXPECT_EQ(*team->as<TeamProviderSettings>(), TeamProviderSettings(QStringLiteral("t.example"), QStringLiteral("tok")));
}

TEST_F(ProviderRows, RowsWithoutSettings)
{
    const QString any = QStringLiteral(R"({"name":"x","vendor":"groq","key":""})");
    // Each case runs on a fresh row and on a reloaded one, whose secrets are not read yet; both
    // must give the same answer.
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "a stored row" : "a new row");
        const auto make = [&](std::optional<QString> vendor, std::optional<QString> data) {
            return stored ? storedRow(std::move(vendor), std::move(data)) : row(std::move(vendor), std::move(data));
        };
        EXPECT_EQ(LLMProviderSettings::fromProvider(*make(QStringLiteral("mlx"), any)), std::nullopt);
        // This text would not parse, so nullopt instead of an exception shows that the data is not
        // decoded for this vendor.
        EXPECT_EQ(LLMProviderSettings::fromProvider(*make(QStringLiteral("foundationModels"), QStringLiteral("not json"))),
                  std::nullopt);
        // Vendor names match by exact case: Groq is unknown, which gives nullopt and not an error.
        EXPECT_EQ(LLMProviderSettings::fromProvider(*make(QStringLiteral("Groq"), any)), std::nullopt);
        EXPECT_EQ(LLMProviderSettings::fromProvider(*make(std::nullopt, any)), std::nullopt);
        EXPECT_EQ(LLMProviderSettings::fromProvider(*make(QStringLiteral("groq"), std::nullopt)), std::nullopt);
    }
}

TEST_F(ProviderRows, DataThatDoesNotDecodeThrows)
{
    struct Case {
        const char *name;
        const char *vendor;
        const char *json;
    };
    // Every column value here is a known vendor, so decoding is attempted and has to fail. A
    // missing key throws although an empty one is accepted, and null is refused for the required
    // name. OpenAI inside the data throws, whereas an unknown name in the column only yields
    // nullopt.
    const Case cases[] = {
        {"no key", "openai", R"({"name":"OpenAI","vendor":"openai"})"},
        {"not JSON", "openai", R"({"name":)"},
        {"not an object", "openai", R"(["name"])"},
        {"unknown vendor inside", "openai", R"({"name":"x","vendor":"OpenAI","key":""})"},
        {"flag of the wrong type", "groq", R"({"name":"x","vendor":"groq","key":"","useResponsesAPI":"yes"})"},
        {"models not a list", "groq", R"({"name":"x","vendor":"groq","key":"","customModels":"a"})"},
        {"mapping values not text", "azure", R"({"name":"x","vendor":"azure","key":"","modelMapping":{"d":1}})"},
        {"name null", "groq", R"({"name":null,"vendor":"groq","key":""})"},
        {"no baseURL", "claudeCompatible", R"({"name":"x","vendor":"claudeCompatible"})"},
        {"team without token", "team", R"({"domain":"d"})"},
        {"cloud token a number", "cloud", R"({"token":5})"},
    };
    for (const Case &c : cases) {
        EXPECT_THROW(LLMProviderSettings::fromProvider(*row(QString::fromUtf8(c.vendor), QString::fromUtf8(c.json))),
                     DecodingError)
            << c.name;
    }
}

TEST(ProviderSettingsJson, AbsentAndNullOptionalsReadAsNone)
{
    // Null counts as absent for the optional fields, the null flag reads as false, and the unknown
    // field extra is ignored.
    const auto s = APIKeyProviderSettings::fromJson(
        R"({"name":"x","vendor":"zhipu","key":"k","customDomain":null,"customModels":null,"modelMapping":null,"useResponsesAPI":null,"extra":[1]})");
    EXPECT_EQ(s, APIKeyProviderSettings(QStringLiteral("x"), LLMVendor::zhipu, std::nullopt, QStringLiteral("k"),
                                        std::nullopt, std::nullopt, false));
}

TEST(ProviderSettingsJson, RoundTripsKeepNoneAndEmptyApart)
{
    // The second entry holds empty values where the optionals could be unset; they must come back
    // set and empty, because an optional holding an empty string does not equal nullopt. The third
    // has quotes and a non-ASCII letter, which must survive escaping and encoding.
    const QList<APIKeyProviderSettings> keyed{
        APIKeyProviderSettings(QStringLiteral("a"), LLMVendor::openai),
        APIKeyProviderSettings(QStringLiteral("b"), LLMVendor::azure, QString(), QStringLiteral("k"), QStringList(),
                               QMap<QString, QString>(), false),
        APIKeyProviderSettings(QStringLiteral("c \"q\" ü"), LLMVendor::volcano, QStringLiteral("https://x"),
                               QStringLiteral("k"), QStringList{QStringLiteral("m1"), QStringLiteral("m2")},
                               QMap<QString, QString>{{QStringLiteral("ep-1"), QStringLiteral("seed-1.6")}}, true),
    };
    for (const auto &s : keyed)
        EXPECT_EQ(APIKeyProviderSettings::fromJson(s.toJson()), s) << s.toJson().toStdString();

    // The same check for endpoints: the second entry has an empty address, empty header texts and
    // an empty model list, all of which must stay set.
    const QList<OpenAICompatibleSettings> compatible{
        OpenAICompatibleSettings(QStringLiteral("a"), LLMVendor::openaiCompatible, QStringLiteral("https://h/v1")),
        OpenAICompatibleSettings(QStringLiteral("b"), LLMVendor::claudeCompatible, QString(), QString(), QString(),
                                 QStringList(), true),
        OpenAICompatibleSettings(QStringLiteral("c"), LLMVendor::ollama, QStringLiteral("h"),
                                 QStringLiteral("X-Key"), QStringLiteral("v"), QStringList{QStringLiteral("m")}),
    };
    for (const auto &s : compatible)
        EXPECT_EQ(OpenAICompatibleSettings::fromJson(s.toJson()), s) << s.toJson().toStdString();

    const TeamProviderSettings team(QStringLiteral("d"), QStringLiteral("t"));
    EXPECT_EQ(TeamProviderSettings::fromJson(team.toJson()), team);
    const CloudProviderSettings cloud(QStringLiteral("t"));
    EXPECT_EQ(CloudProviderSettings::fromJson(cloud.toJson()), cloud);
}

TEST_F(ProviderRows, NewRowsCarryTheSettings)
{
    const APIKeyProviderSettings settings(QStringLiteral("My Groq"), LLMVendor::groq, std::nullopt,
                                          QStringLiteral("gsk-secret"));
    // The new row carries name and vendor in columns of their own, filled from the settings, and
    // counts as inserted because nothing is saved yet.
    auto created = insertProviderRow(settings, store.context());
    EXPECT_TRUE(created->isInserted());
    EXPECT_EQ(created->name(), QStringLiteral("My Groq"));
    EXPECT_EQ(created->vendor(), QStringLiteral("groq"));
    ASSERT_TRUE(created->providerId());
    // Needed before the file is searched: without a save the key could not be in it anyway, and
    // the last check would prove nothing.
    store.context().save();

    const auto back = LLMProviderSettings::fromProvider(*created);
    ASSERT_TRUE(back);
    // Equality covers the key too, so it must still be readable through the row after the save,
    // even though the file does not hold it.
    EXPECT_EQ(*back->as<APIKeyProviderSettings>(), settings);
    EXPECT_FALSE(store.fileBytes().contains("gsk-secret")) << "the key lives in the secret store";
}

} // namespace
