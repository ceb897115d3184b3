/*
 * Keeps the fixed facts about each vendor in one constant table and answers questions about a
 * vendor from it. Most lookups index the table by the enum's numeric value, so the table's order
 * and the enum's order have to agree. A few classifications use comparisons or a switch instead,
 * and need their own attention when a vendor is added. The fixed ids at the end identify providers
 * that do not come from stored rows.
 */
#include "Velmora/Providers/LLMVendor.h"

#include <QCoreApplication>
#include <QHashFunctions>

#include <array>

namespace velmora {

namespace {

// One vendor's facts. The strings are literals in plain Latin-1, which is how the accessors below
// convert them.
struct VendorRow {
    LLMVendor vendor;
    // Written into stored provider rows and matched when they are read back, so changing one
    // orphans the rows already saved.
    const char *raw;
    const char *name;
    // When true, name is the source text for a translation lookup; when false it is shown as it
    // stands.
    bool translated;
    const char *defaultModel; // nullptr: none
    bool remoteModels;
    const char *image;        // nullptr: none
    const char *symbol;
};

// Mistral serves none of OpenAI's models, so its key is checked with a model
// of its own.
constexpr std::array<VendorRow, 29> vendorTable{{
    {LLMVendor::team, "team", "Team", false, nullptr, false, nullptr, "volleyball"},
    {LLMVendor::cloud, "cloud", "Cloud", false, nullptr, false, nullptr, "volleyball"},
    {LLMVendor::mlx, "mlx", "MLX", false, nullptr, false, nullptr, "m.circle"},
    {LLMVendor::foundationModels, "foundationModels", "Foundation Models", false, nullptr, false, nullptr, "applelogo"},
    {LLMVendor::openai, "openai", "OpenAI", false, "gpt-4o-mini", true, "providers/openai", "volleyball"},
    {LLMVendor::anthropic, "anthropic", "Anthropic", false, "claude-sonnet-4-5", true, "providers/anthropic", "a.square"},
    {LLMVendor::gemini, "gemini", "Gemini", false, "gemini-2.5-flash", true, "providers/google", "g.circle"},
    {LLMVendor::openaiCompatible, "openaiCompatible", QT_TRANSLATE_NOOP("LLMVendor", "OpenAI Compatible"), true, nullptr,
     false, "providers/openai", "volleyball"},
    {LLMVendor::claudeCompatible, "claudeCompatible", QT_TRANSLATE_NOOP("LLMVendor", "Claude Compatible"), true, nullptr,
     true, "providers/anthropic", "a.square"},
    {LLMVendor::openRouter, "openRouter", "OpenRouter", false, "gpt-4.1-nano", true, "providers/openrouter",
     "arrow.triangle.branch"},
    {LLMVendor::azure, "azure", "Azure", false, "gpt-4o", false, "providers/azure", "rectangle.split.2x2"},
    {LLMVendor::ollama, "ollama", "Ollama", false, nullptr, false, nullptr, "macpro.gen1"},
    {LLMVendor::groq, "groq", "Groq", false, "llama-3.1-8b-instant", true, "providers/groq", "9.square"},
    {LLMVendor::moonshot, "moonshot", "Moonshot", false, "kimi-k2", true, "providers/moonshot", "moon.circle"},
    {LLMVendor::deepSeek, "deepSeek", "DeepSeek", false, "deepseek-chat", false, "providers/deepseek", "fish"},
    {LLMVendor::mistral, "mistral", "Mistral", false, "mistral-small-latest", false, "providers/mistral", "m.circle"},
    {LLMVendor::reka, "reka", "Reka", false, "reka-flash", true, nullptr, "circle.circle"},
    {LLMVendor::githubModels, "githubModels", "GitHubModels", false, "gpt-4o-mini", true, "providers/github-models",
     "cube"},
    {LLMVendor::qwen, "qwen", "Qwen", false, "qwen3-max", true, "providers/alibaba", "hexagon"},
    {LLMVendor::yi, "yi", "Yi", false, "yi-lightning", false, nullptr, "y.circle"},
    {LLMVendor::xAI, "xAI", "xAI", false, "grok-3", true, "providers/xai", "x.circle"},
    {LLMVendor::zhipu, "zhipu", "Zhipu", false, "glm-4.6", true, "providers/zhipuai", "z.circle"},
    {LLMVendor::volcano, "volcano", QT_TRANSLATE_NOOP("LLMVendor", "Volcano"), true, "seed-1.6-flash", false, nullptr,
     "flame.circle"},
    {LLMVendor::volcanoBots, "volcanoBots", QT_TRANSLATE_NOOP("LLMVendor", "Volcano Bots"), true, "", false, nullptr,
     "flame.circle"},
    {LLMVendor::siliconflow, "siliconflow", QT_TRANSLATE_NOOP("LLMVendor", "SiliconFlow"), true,
     "Qwen/Qwen2.5-7B-Instruct", false, "providers/siliconflow", "s.circle"},
    {LLMVendor::poe, "poe", "Poe", false, "Gemini-2.5-Flash-Lite", true, "providers/poe", "p.square"},
    {LLMVendor::minimax, "minimax", "MiniMax", false, "minimax-m2.7", true, "providers/minimax", "m.circle"},
    {LLMVendor::nvidia, "nvidia", "Nvidia", false, "nvidia/llama-3.1-nemotron-ultra-253b-v1", true, "providers/nvidia",
     "n.circle"},
    {LLMVendor::elevenLabs, "elevenLabs", "ElevenLabs", false, nullptr, false, nullptr, "waveform"},
}};

// Indexes without a bounds or match check. A new vendor needs its row at the position of its enum
// value; a row out of place would give that vendor another one's name, model and symbol.
const VendorRow &row(LLMVendor vendor)
{
    return vendorTable[size_t(vendor)];
}

} // namespace

const QList<LLMVendor> &allLLMVendors()
{
    // Built once on first call, in table order, and shared by all callers afterwards.
    static const QList<LLMVendor> all = [] {
        QList<LLMVendor> list;
        for (const VendorRow &r : vendorTable)
            list.append(r.vendor);
        return list;
    }();
    return all;
}

QString rawValue(LLMVendor vendor)
{
    return QLatin1String(row(vendor).raw);
}

// The inverse of rawValue(). The comparison is exact and case-sensitive: "xAI" is found, "xai"
// gives none.
std::optional<LLMVendor> llmVendorFromRawValue(QStringView text)
{
    for (const VendorRow &r : vendorTable) {
        if (text == QLatin1String(r.raw))
            return r.vendor;
    }
    return std::nullopt;
}

// Differs from the raw value for one vendor only: "siliconFlow" here against "siliconflow" in the
// table. The result is therefore not suitable for llmVendorFromRawValue(), which would find
// nothing for it.
QString settingsCaseName(LLMVendor vendor)
{
    return vendor == LLMVendor::siliconflow ? QStringLiteral("siliconFlow") : rawValue(vendor);
}

QString displayName(LLMVendor vendor)
{
    const VendorRow &r = row(vendor);
    // Translated at each call, not in the table, so the text follows the translators installed at
    // that moment. The context must stay "LLMVendor", as in the table's QT_TRANSLATE_NOOP marks.
    return r.translated ? QCoreApplication::translate("LLMVendor", r.name) : QString::fromLatin1(r.name);
}

std::optional<QString> defaultModel(LLMVendor vendor)
{
    const char *model = row(vendor).defaultModel;
    return model ? std::optional<QString>(QString::fromLatin1(model)) : std::nullopt;
}

// Relies on the four built-in kinds coming first: foundationModels is at position 3, so mlx at 2
// is not configurable and openai at 4 is. A vendor inserted before foundationModels would be
// excluded too.
bool isConfigurable(LLMVendor vendor)
{
    return int(vendor) > int(LLMVendor::foundationModels);
}

bool supportsRemoteModelFetching(LLMVendor vendor)
{
    return row(vendor).remoteModels;
}

// True for vendors whose settings are an APIKeyProviderSettings; the LLMProviderSettings
// constructor taking that struct rejects the others.
bool usesAPIKeySettings(LLMVendor vendor)
{
    switch (vendor) {
    case LLMVendor::team:
    case LLMVendor::cloud:
    case LLMVendor::mlx:
    case LLMVendor::foundationModels:
    case LLMVendor::openaiCompatible:
    case LLMVendor::claudeCompatible:
    case LLMVendor::ollama:
        return false;
    // A newly added vendor lands here and counts as key-based until it is listed above.
    default:
        return true;
    }
}

// Ollama counts as remote even when its server runs on the same machine, because it is reached as
// a server.
bool isRemote(LLMVendor vendor)
{
    return vendor != LLMVendor::mlx && vendor != LLMVendor::foundationModels;
}

std::optional<QString> imageResource(LLMVendor vendor)
{
    // The image may be absent, whereas every row has a symbol, so systemSymbol() needs no
    // optional.
    const char *image = row(vendor).image;
    return image ? std::optional<QString>(QString::fromLatin1(image)) : std::nullopt;
}

QString systemSymbol(LLMVendor vendor)
{
    return QString::fromLatin1(row(vendor).symbol);
}

// The router gives its cloud entry this id on every load. It has to stay constant, or an id
// remembered from an earlier load would no longer be found in the list.
const QUuid &cloudProviderID()
{
    static const QUuid id = QUuid::fromString(QLatin1String("3C1E7395-5336-4208-8F10-6CBE0896113D"));
    return id;
}

// The same kind of fixed id, for the single entry that covers all local models.
const QUuid &mlxProviderID()
{
    static const QUuid id = QUuid::fromString(QLatin1String("6CBA7B5C-62E3-11F0-816D-A69712E3F19C"));
    return id;
}

const QUuid &foundationModelsProviderID()
{
    static const QUuid id = QUuid::fromString(QLatin1String("A1B2C3D4-E5F6-4A5B-8C9D-0E1F2A3B4C5D"));
    return id;
}

// Lets the enum serve as a key in Qt's hash containers. The :: is needed because this overload
// hides the global ones, and an int does not convert to a scoped enum.
size_t qHash(LLMVendor vendor, size_t seed) noexcept
{
    return ::qHash(int(vendor), seed);
}

} // namespace velmora
