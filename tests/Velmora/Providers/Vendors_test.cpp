// The vendor table and the settings of a new provider.
#include "Velmora/Providers/LLMProviderSettings.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

using namespace velmora;

namespace {

// Checks the vendor functions and the default settings against values written out by hand. The
// table has one row per vendor in the order of allLLMVendors(), and the first test walks both side
// by side, so a row's position matters as much as its content. The other tests cover lookup by raw
// value, the fixed provider ids, the settings and exact JSON a new provider starts with, and which
// vendors may hold API key settings.
struct VendorRow {
    LLMVendor vendor;
    const char *raw;
    const char *name;
    // No value and an empty string are different expectations: volcanoBots has a default model
    // that is empty, while ollama has none at all.
    std::optional<const char *> model;
    bool remoteModels;
    std::optional<const char *> image;
    const char *symbol;
};

// Mistral serves none of OpenAI's models: it is checked with one of its own.
const VendorRow kVendors[] = {
    {LLMVendor::team, "team", "Team", std::nullopt, false, std::nullopt, "volleyball"},
    {LLMVendor::cloud, "cloud", "Cloud", std::nullopt, false, std::nullopt, "volleyball"},
    {LLMVendor::mlx, "mlx", "MLX", std::nullopt, false, std::nullopt, "m.circle"},
    {LLMVendor::foundationModels, "foundationModels", "Foundation Models", std::nullopt, false, std::nullopt, "applelogo"},
    {LLMVendor::openai, "openai", "OpenAI", "gpt-4o-mini", true, "providers/openai", "volleyball"},
    {LLMVendor::anthropic, "anthropic", "Anthropic", "claude-sonnet-4-5", true, "providers/anthropic", "a.square"},
    {LLMVendor::gemini, "gemini", "Gemini", "gemini-2.5-flash", true, "providers/google", "g.circle"},
    {LLMVendor::openaiCompatible, "openaiCompatible", "OpenAI Compatible", std::nullopt, false, "providers/openai", "volleyball"},
    {LLMVendor::claudeCompatible, "claudeCompatible", "Claude Compatible", std::nullopt, true, "providers/anthropic", "a.square"},
    {LLMVendor::openRouter, "openRouter", "OpenRouter", "gpt-4.1-nano", true, "providers/openrouter", "arrow.triangle.branch"},
    {LLMVendor::azure, "azure", "Azure", "gpt-4o", false, "providers/azure", "rectangle.split.2x2"},
    {LLMVendor::ollama, "ollama", "Ollama", std::nullopt, false, std::nullopt, "macpro.gen1"},
    {LLMVendor::groq, "groq", "Groq", "llama-3.1-8b-instant", true, "providers/groq", "9.square"},
    {LLMVendor::moonshot, "moonshot", "Moonshot", "kimi-k2", true, "providers/moonshot", "moon.circle"},
    {LLMVendor::deepSeek, "deepSeek", "DeepSeek", "deepseek-chat", false, "providers/deepseek", "fish"},
    {LLMVendor::mistral, "mistral", "Mistral", "mistral-small-latest", false, "providers/mistral", "m.circle"},
    {LLMVendor::reka, "reka", "Reka", "reka-flash", true, std::nullopt, "circle.circle"},
    {LLMVendor::githubModels, "githubModels", "GitHubModels", "gpt-4o-mini", true, "providers/github-models", "cube"},
    {LLMVendor::qwen, "qwen", "Qwen", "qwen3-max", true, "providers/alibaba", "hexagon"},
    {LLMVendor::yi, "yi", "Yi", "yi-lightning", false, std::nullopt, "y.circle"},
    {LLMVendor::xAI, "xAI", "xAI", "grok-3", true, "providers/xai", "x.circle"},
    {LLMVendor::zhipu, "zhipu", "Zhipu", "glm-4.6", true, "providers/zhipuai", "z.circle"},
    {LLMVendor::volcano, "volcano", "Volcano", "seed-1.6-flash", false, std::nullopt, "flame.circle"},
    {LLMVendor::volcanoBots, "volcanoBots", "Volcano Bots", "", false, std::nullopt, "flame.circle"},
    {LLMVendor::siliconflow, "siliconflow", "SiliconFlow", "Qwen/Qwen2.5-7B-Instruct", false, "providers/siliconflow", "s.circle"},
    {LLMVendor::poe, "poe", "Poe", "Gemini-2.5-Flash-Lite", true, "providers/poe", "p.square"},
    {LLMVendor::minimax, "minimax", "MiniMax", "minimax-m2.7", true, "providers/minimax", "m.circle"},
    {LLMVendor::nvidia, "nvidia", "Nvidia", "nvidia/llama-3.1-nemotron-ultra-253b-v1", true, "providers/nvidia", "n.circle"},
    {LLMVendor::elevenLabs, "elevenLabs", "ElevenLabs", std::nullopt, false, std::nullopt, "waveform"},
};

// Keeps that difference: nullopt stays nullopt, and "" becomes a QString that is present but
// empty.
std::optional<QString> text(std::optional<const char *> value)
{
    return value ? std::optional<QString>(QString::fromUtf8(*value)) : std::nullopt;
}

TEST(LLMVendor, PropertiesTable)
{
    // An assert, because the loop below indexes the list with at() and must not run past its end.
    // A new vendor needs a row at the same position as in the list, and this count raised.
    ASSERT_EQ(allLLMVendors().size(), 29);
    int index = 0;
    int configurable = 0;
    for (const VendorRow &row : kVendors) {
        // Names the row in each failure message, as the checks below are the same lines for all 29
        // vendors.
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allLLMVendors().at(index), row.vendor) << "declaration order";
        EXPECT_EQ(rawValue(row.vendor), QString::fromUtf8(row.raw));
        // Together with the line above this checks the round trip: vendor to raw value and back to
        // the same vendor.
        EXPECT_EQ(llmVendorFromRawValue(QString::fromUtf8(row.raw)), row.vendor);
        EXPECT_EQ(displayName(row.vendor), QString::fromUtf8(row.name));
        EXPECT_EQ(defaultModel(row.vendor), text(row.model));
        // Depends on the order of the rows: the first four, at indexes 0 to 3, are not
        // configurable, and all from openai on are.
        EXPECT_EQ(isConfigurable(row.vendor), index >= 4);
        EXPECT_EQ(supportsRemoteModelFetching(row.vendor), row.remoteModels);
        EXPECT_EQ(imageResource(row.vendor), text(row.image));
        EXPECT_EQ(systemSymbol(row.vendor), QString::fromUtf8(row.symbol));
        // Only these two are not remote. ollama counts as remote, although its row has no remote
        // model list.
        EXPECT_EQ(isRemote(row.vendor), row.vendor != LLMVendor::mlx && row.vendor != LLMVendor::foundationModels);
        // Adds 1 for true and 0 for false; with 29 vendors and the first four left out, the sum is
        // 25.
        configurable += isConfigurable(row.vendor);
        ++index;
    }
    EXPECT_EQ(configurable, 25);
}

TEST(LLMVendor, RawValuesMatchExactly)
{
    EXPECT_EQ(llmVendorFromRawValue(u"siliconflow"), LLMVendor::siliconflow);
    // The lookup neither ignores case nor trims: "openai " fails for its trailing space, and
    // "OpenAI" because it is the display name, not the raw value.
    for (const char16_t *text : {u"siliconFlow", u"Groq", u"openai ", u"", u"OpenAI"})
        EXPECT_EQ(llmVendorFromRawValue(text), std::nullopt) << QString::fromUtf16(text).toStdString();
    // The settings case name has a capital F and the raw value has not. The loop above shows that
    // this spelling is refused as a raw value, so the two names cannot stand in for each other.
    EXPECT_EQ(settingsCaseName(LLMVendor::siliconflow), QStringLiteral("siliconFlow"));
}

TEST(LLMVendor, FixedProviderIds)
{
    EXPECT_EQ(cloudProviderID(), QUuid::fromString(QStringLiteral("3C1E7395-5336-4208-8F10-6CBE0896113D")));
    EXPECT_EQ(mlxProviderID(), QUuid::fromString(QStringLiteral("6CBA7B5C-62E3-11F0-816D-A69712E3F19C")));
    EXPECT_EQ(foundationModelsProviderID(), QUuid::fromString(QStringLiteral("A1B2C3D4-E5F6-4A5B-8C9D-0E1F2A3B4C5D")));
    // QUuid::fromString gives a null id for malformed text, and two null ids are equal. This makes
    // sure that the comparison above was between real ids.
    EXPECT_FALSE(cloudProviderID().isNull());
    // Compares addresses, not values: both calls must return a reference to one and the same
    // object.
    EXPECT_EQ(&cloudProviderID(), &cloudProviderID()) << "kept after the first use";
}

TEST(DefaultSettings, EveryVendorHasItsKind)
{
    for (LLMVendor vendor : allLLMVendors()) {
        SCOPED_TRACE(rawValue(vendor).toStdString());
        const LLMProviderSettings settings = defaultSettings(vendor);
        EXPECT_EQ(settings.kind(), vendor);
        EXPECT_EQ(settings.vendor(), vendor);
        // as() gives null when the settings hold another type, so this checks both directions: key
        // vendors hold APIKeyProviderSettings and the others do not.
        EXPECT_EQ(settings.as<APIKeyProviderSettings>() != nullptr, usesAPIKeySettings(vendor));
    }
    EXPECT_EQ(defaultSettings(LLMVendor::team).name(), QStringLiteral("Team"));
    EXPECT_EQ(defaultSettings(LLMVendor::cloud).name(), QStringLiteral("Cloud"));
    // The default name is not always the display name: for mlx the table has "MLX", but a new
    // provider is called "On Device".
    EXPECT_EQ(defaultSettings(LLMVendor::mlx).name(), QStringLiteral("On Device"));
    EXPECT_EQ(defaultSettings(LLMVendor::groq).name(), QStringLiteral("Groq"));
}

TEST(DefaultSettings, JsonOfNewProviders)
{
    struct Case {
        LLMVendor vendor;
        const char *json;
    };
    // The expected JSON shows which fields each kind writes even when empty: openai has a
    // customDomain and gemini has not, and only azure has a modelMapping. useResponsesAPI starts
    // as false for openaiCompatible and ollama and as true for the key vendors listed.
    const Case cases[] = {
        {LLMVendor::openai, R"({"name":"OpenAI","vendor":"openai","customDomain":"","key":"","useResponsesAPI":true})"},
        {LLMVendor::gemini, R"({"name":"Gemini","vendor":"gemini","key":"","useResponsesAPI":true})"},
        {LLMVendor::azure,
         R"({"name":"Azure","vendor":"azure","customDomain":"","key":"","modelMapping":{},"useResponsesAPI":true})"},
        {LLMVendor::openRouter,
         R"({"name":"OpenRouter","vendor":"openRouter","key":"","customModels":[],"useResponsesAPI":true})"},
        {LLMVendor::volcanoBots,
         R"({"name":"Volcano Bots","vendor":"volcanoBots","key":"","customModels":[],"useResponsesAPI":true})"},
        {LLMVendor::openaiCompatible,
         R"({"name":"OpenAI Compatible","vendor":"openaiCompatible","baseURL":"","AuthorizationHeader":"","AuthorizationValue":"","customModels":[],"useResponsesAPI":false})"},
        {LLMVendor::ollama, R"({"name":"Ollama","vendor":"ollama","baseURL":"","useResponsesAPI":false})"},
        {LLMVendor::team, R"({"domain":"","token":""})"},
        {LLMVendor::cloud, R"({"token":""})"},
        {LLMVendor::mlx, "{}"},
        {LLMVendor::foundationModels, "{}"},
    };
    // Compared byte by byte, so the order of the keys, the spacing and the presence of empty
    // fields all count.
    for (const Case &c : cases)
        EXPECT_EQ(defaultSettings(c.vendor).settings().toJson(), QByteArray(c.json)) << rawValue(c.vendor).toStdString();
}

TEST(LLMProviderSettingsCases, KeySettingsOnlyForKeyVendors)
{
    const APIKeyProviderSettings groq(QStringLiteral("Groq"), LLMVendor::groq);
    // The kind comes from the first argument and the vendor from the struct inside, so the two can
    // differ: here siliconflow outside and groq inside.
    EXPECT_EQ(LLMProviderSettings(LLMVendor::siliconflow, groq).kind(), LLMVendor::siliconflow);
    EXPECT_EQ(LLMProviderSettings(LLMVendor::siliconflow, groq).vendor(), LLMVendor::groq)
        << "the struct keeps its own vendor";
    // The vendors whose settings are of another type. The constructor must refuse each of them,
    // even though the struct passed in is a valid one for groq.
    for (LLMVendor vendor : {LLMVendor::team, LLMVendor::cloud, LLMVendor::mlx, LLMVendor::foundationModels,
                             LLMVendor::openaiCompatible, LLMVendor::claudeCompatible, LLMVendor::ollama}) {
        // Caught by hand rather than with EXPECT_THROW because the message is checked too. If
        // nothing is thrown, the failure after the constructor call is reported.
        try {
            LLMProviderSettings(vendor, groq);
            ADD_FAILURE() << "accepted " << rawValue(vendor).toStdString();
        } catch (const std::logic_error &e) {
            // The message carries the raw value, not the display name: for team it reads "Vendor
            // team does not use APIKeyProviderSettings".
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("Vendor %1 does not use APIKeyProviderSettings").arg(rawValue(vendor)));
        }
    }
    // The same rule from the other side: a key vendor such as groq cannot be given the settings of
    // a compatible endpoint.
    EXPECT_THROW(LLMProviderSettings::compatible(LLMVendor::groq, {}), std::logic_error);
}

} // namespace
