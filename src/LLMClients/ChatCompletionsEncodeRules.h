#pragma once

// Which parameters a chat-completions body carries, decided by plain substring
// tests on the model id against fixed keyword lists.

#include <QLatin1String>
#include <QString>

#include <array>

namespace velmora {

struct ChatCompletionsEncodeRules {
    // Tested against the id as stored (case-sensitive): no "temperature".
    static constexpr std::array disabledTemperatureKeywords{QLatin1String("-4o-search"), QLatin1String("-4o-mini-search"),
                                                            QLatin1String("gpt-5"), QLatin1String("kimi-k2.5")};
    // Tested against the id as stored: the limit goes under "max_completion_tokens".
    static constexpr std::array renamedMaxTokensKeywords{QLatin1String("gpt-5")};
    // Tested against the lower-cased id: the OpenAI reasoning form.
    static constexpr std::array reasoningEnabled{QLatin1String("gpt-5"), QLatin1String("o1"), QLatin1String("o3"),
                                                 QLatin1String("o4")};

    template<std::size_t N>
    static bool matches(const std::array<QLatin1String, N> &keywords, const QString &modelId)
    {
        for (const auto &keyword : keywords)
            if (modelId.contains(keyword))
                return true;
        return false;
    }
};

} // namespace velmora
