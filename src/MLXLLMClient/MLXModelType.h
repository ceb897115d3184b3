#pragma once

// The kind of a local model: a language model, or a vision-language model
// that also reads images.

#include <QString>

#include <optional>

namespace velmora {

enum class MLXModelType { llm, vlm };

inline QString rawValue(MLXModelType type)
{
    return type == MLXModelType::vlm ? QStringLiteral("vlm") : QStringLiteral("llm");
}

// Exact, case-sensitive: "llm" or "vlm"; nullopt for any other text.
inline std::optional<MLXModelType> modelTypeFromRawValue(QStringView raw)
{
    if (raw == u"llm")
        return MLXModelType::llm;
    if (raw == u"vlm")
        return MLXModelType::vlm;
    return std::nullopt;
}

} // namespace velmora
