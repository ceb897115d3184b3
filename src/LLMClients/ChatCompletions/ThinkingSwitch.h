#pragma once

// Which form of "thinking off" a provider expects, told from the client's base
// URL alone: a user-configured endpoint or a gateway pointed at one of these
// vendors gets that vendor's form whatever its client class.

#include "LLMClients/DisableThinkingStrategy.h"

#include <QString>

namespace velmora {

// The vendors' API domains the switch looks for. The default base URLs of the
// vendor clients lie under them, so keep the two in step.
namespace VendorDomain {
inline constexpr char zhipu[] = "bigmodel.cn";
inline constexpr char deepSeek[] = "deepseek.com";
inline constexpr char volcano[] = "volces.com";
// A full host name: only the DashScope service itself, not every host of its cloud.
inline constexpr char qwenDashScopeHost[] = "dashscope.aliyuncs.com";
} // namespace VendorDomain

// Plain substring tests over the lower-cased base URL, first match wins:
// Zhipu, "moonshot", DeepSeek and Volcano give thinkingType; "siliconflow" and
// the DashScope host give enableThinking; anything else none.
DisableThinkingStrategy disableThinkingStrategy(const QString &baseURL);

} // namespace velmora
