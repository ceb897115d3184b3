/*
 * Gives two typed readings of stored reply parts: a server tool's JSON input as a map of texts,
 * and a part as the variant alternative its type selects.
 */
#include "LLMClients/ContentPart.h"

#include "Foundation/Json.h"

namespace velmora {

std::optional<QMap<QString, QString>> ServerToolUse::parsedInput() const
{
    if (!input)
        return std::nullopt;
    try {
        const Json value = json::parse(input->toUtf8());
        if (!value.is_object())
            return std::nullopt;
        QMap<QString, QString> out;
        for (auto it = value.begin(); it != value.end(); ++it) {
            // One member that is not text voids the whole map: {"q":"x","n":3} gives nullopt,
            // while {} gives an empty map.
            if (!it.value().is_string())
                return std::nullopt;
            out.insert(QString::fromStdString(it.key()), it.value().get<QString>());
        }
        return out;
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

ContentPart::Payload ContentPart::payload() const
{
    const QString body = text ? text->toString() : QString();
    switch (type) {
    case ContentPartType::text: return TextPayload{body};
    case ContentPartType::thought: return ThoughtPayload{body, thoughtSignature};
    case ContentPartType::serverToolUse: return serverToolUse.value_or(velmora::ServerToolUse{});
    case ContentPartType::serverToolResult: return serverToolResult.value_or(velmora::ServerToolResult{});
    }
    // Reached only when type holds a value outside the enum.
    return TextPayload{};
}

} // namespace velmora
