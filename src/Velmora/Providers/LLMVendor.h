#pragma once

// The 29 vendors a provider can belong to, with their fixed properties. The
// raw value of a vendor is its case name ("siliconflow" with a lower-case f).

#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace velmora {

enum class LLMVendor {
    team,
    cloud,
    mlx,
    foundationModels,
    openai,
    anthropic,
    gemini,
    openaiCompatible,
    claudeCompatible,
    openRouter,
    azure,
    ollama,
    groq,
    moonshot,
    deepSeek,
    mistral,
    reka,
    githubModels,
    qwen,
    yi,
    xAI,
    zhipu,
    volcano,
    volcanoBots,
    siliconflow,
    poe,
    minimax,
    nvidia,
    elevenLabs,
};

// Every vendor, in declaration order.
const QList<LLMVendor> &allLLMVendors();

QString rawValue(LLMVendor vendor);
// Exact, case-sensitive match of a raw value.
std::optional<LLMVendor> llmVendorFromRawValue(QStringView text);
// The name of the vendor's settings case; differs from the raw value only for
// siliconflow ("siliconFlow").
QString settingsCaseName(LLMVendor vendor);

// The vendor's name as shown; five are translated.
QString displayName(LLMVendor vendor);
// The model a key-based provider of the vendor is validated with when it
// names none of its own.
std::optional<QString> defaultModel(LLMVendor vendor);
// Whether users add providers of this vendor by hand (not team, cloud, local
// or system providers).
bool isConfigurable(LLMVendor vendor);
// Whether a key-based provider of this vendor may ask the vendor's server
// for its model list.
bool supportsRemoteModelFetching(LLMVendor vendor);
// The 22 vendors whose providers are configured by an API key
// (APIKeyProviderSettings): all but team, cloud, mlx, foundationModels and
// the three user-configured endpoints.
bool usesAPIKeySettings(LLMVendor vendor);
// Everything but the local and the system model sends data off the machine.
bool isRemote(LLMVendor vendor);
// The vendor's logo in the application's images, if it has one.
std::optional<QString> imageResource(LLMVendor vendor);
// The symbol name of the vendor's icon.
QString systemSymbol(LLMVendor vendor);

// The fixed ids of the providers that are not stored as rows.
const QUuid &cloudProviderID();
const QUuid &mlxProviderID();
const QUuid &foundationModelsProviderID();

size_t qHash(LLMVendor vendor, size_t seed = 0) noexcept;

} // namespace velmora
