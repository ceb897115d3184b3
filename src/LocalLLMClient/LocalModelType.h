#pragma once

// The kind of a local model: a language model, or a vision-language model
// that also reads images.

#include <QString>

#include <optional>

namespace velmora {

enum class LocalModelType { llm, vlm };

inline QString rawValue(LocalModelType type)
{
    return type == LocalModelType::vlm ? QStringLiteral("vlm") : QStringLiteral("llm");
}

// Exact, case-sensitive: "llm" or "vlm"; nullopt for any other text.
inline std::optional<LocalModelType> modelTypeFromRawValue(QStringView raw)
{
    if (raw == u"llm")
        return LocalModelType::llm;
    if (raw == u"vlm")
        return LocalModelType::vlm;
    return std::nullopt;
}

} // namespace velmora
