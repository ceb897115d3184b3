// The model lists the settings offer without asking a server.

#include "Velmora/Providers/ConversationModel.h"
#include "Velmora/Providers/ImageGenerationModel.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "LLMClients/NativeClients/SystemModelClient.h"
#include "LocalLLMClient/LocalModelClient.h"
#include "Velmora/Providers/LocalModelPathManager.h"
#include "Velmora/Providers/TranscriptionModel.h"

namespace velmora {

namespace {

// Keeps the order of the input and drops nothing, so a model listed twice would appear twice in
// the result.
QStringList ids(const QList<ConversationModel> &models)
{
    QStringList list;
    list.reserve(models.size());
    for (ConversationModel model : models)
        list.append(model.rawValue());
    return list;
}

// Picks the list in two steps: the user's own list first, then a rule per vendor. Vendors without
// a case of their own fall through to their built-in models.
QStringList apiKeyModels(const APIKeyProviderSettings &s)
{
    // An empty custom list counts as no list. With customModels ["a"] the result is ["a"] whatever
    // the vendor; with [] the vendor's case below decides.
    if (s.customModels && !s.customModels->isEmpty())
        return *s.customModels;
    switch (s.vendor) {
    case LLMVendor::openRouter:
        return ConversationModel::allIDs();
    case LLMVendor::azure:
    case LLMVendor::volcano:
        // QMap hands out its values in the order of their keys, so a mapping {"b": "x", "a": "y"}
        // offers ["y", "x"]. Two keys with the same value give that value twice.
        return s.modelMapping ? s.modelMapping->values() : QStringList();
    case LLMVendor::deepSeek:
        return {QStringLiteral("deepseek-chat"), QStringLiteral("deepseek-reasoner")};
    case LLMVendor::qwen:
        // No list of its own: this vendor offers models only through a non-empty customModels.
        return {};
    case LLMVendor::elevenLabs:
        return {TranscriptionModel(TranscriptionModel::scribeV2Realtime).rawValue()};
    default:
        return ids(ConversationModel::builtInModels(s.vendor));
    }
}

} // namespace

QCoro::Task<QStringList> APIKeyProviderSettings::availableModels() const
{
    co_return apiKeyModels(*this);
}

// Same precedence as for the API key settings: a non-empty custom list replaces the built-in one
// and is never merged with it.
QCoro::Task<QStringList> OpenAICompatibleSettings::availableModels() const
{
    if (customModels && !customModels->isEmpty())
        co_return *customModels;
    co_return ids(ConversationModel::builtInModels(vendor));
}

// Joins three kinds in a fixed order: conversation models, then transcription, then image
// generation. Callers cannot tell the kinds apart by anything but the id.
QCoro::Task<QStringList> CloudProviderSettings::availableModels() const
{
    QStringList models = ConversationModel::allIDs();
    for (TranscriptionModel model : TranscriptionModel::allCases())
        models.append(model.rawValue());
    for (ImageGenerationModel model : ImageGenerationModel::allCases())
        models.append(model.rawValue());
    co_return models;
}

QCoro::Task<QStringList> TeamProviderSettings::availableModels() const
{
    co_return ids(ConversationModel::builtInModels(LLMVendor::team));
}

// Scans the directory anew on each call and keeps no result here, so a later call can return a
// different list.
QCoro::Task<QStringList> LocalModelProviderSettings::availableModels() const
{
    co_return LocalModelClient::scanLocalModels(LocalModelPathManager::modelsDirectory());
}

QString SystemModelProviderSettings::providerName() const
{
    return SystemModelClient::displayName();
}

QCoro::Task<QStringList> SystemModelProviderSettings::availableModels() const
{
    co_return QStringList{SystemModelClient::modelID()};
}

} // namespace velmora
