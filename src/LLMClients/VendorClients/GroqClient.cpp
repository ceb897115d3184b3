/*
 * Keeps Groq's built-in ids as an enum and matches a requested model against the text of each
 * value, then against the user's own ids. A new enum value needs both an entry in allModels() and
 * a case in rawValue(), or supportsModel() misses it.
 */
#include "LLMClients/VendorClients/GroqClient.h"

namespace velmora {

const QList<GroqClient::Model> &GroqClient::allModels()
{
    static const QList<Model> models{Model::mixtral8x7b, Model::gemma7bIt, Model::llama31_8bInstant,
                                     Model::llama31_70bVersatile};
    return models;
}

QString GroqClient::rawValue(Model model)
{
    switch (model) {
    case Model::mixtral8x7b: return QStringLiteral("mixtral-8x7b-32768");
    case Model::gemma7bIt: return QStringLiteral("gemma-7b-it");
    case Model::llama31_8bInstant: return QStringLiteral("llama-3.1-8b-instant");
    case Model::llama31_70bVersatile: return QStringLiteral("llama-3.1-70b-versatile");
    }
    return {};
}

bool GroqClient::supportsModel(const QString &model) const
{
    for (Model builtIn : allModels()) {
        if (rawValue(builtIn) == model)
            return true;
    }
    return isCustomModel(model);
}

} // namespace velmora
