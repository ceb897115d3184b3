#pragma once

// The built-in addresses of the services the vendor clients reach. The paths
// below each are fixed by the clients; the addresses themselves are ours to choose.

namespace velmora {

namespace Constants {
// Scheme and host of the vendor cloud API, no path.
inline constexpr char16_t cloudAPIBaseURL[] = u"https://api.velmora.app";
} // namespace Constants

// The product's public web site, sent to OpenRouter as the referring site.
inline constexpr char16_t productSiteURL[] = u"https://velmora.app";
// MiniMax's Anthropic-protocol API.
inline constexpr char16_t miniMaxBaseURL[] = u"https://api.minimax.io/anthropic/v1";
inline constexpr char16_t openRouterAPIBase[] = u"https://openrouter.ai/api/v1";
// An origin without a path: chat and the catalogue have paths of their own there.
inline constexpr char16_t gitHubModelsOrigin[] = u"https://models.github.ai";
inline constexpr char16_t mistralAPIBase[] = u"https://api.mistral.ai/v1";

} // namespace velmora
