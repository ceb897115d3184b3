/*
 * Maps model cases to their ids and back, and selects models by vendor. The macro list in the
 * header produces both the enum and the id array here, so a case's number is the index of its id,
 * and every conversion below rests on that. The lookup tables and lists are function-local
 * statics, built on first use and handed out as const references.
 */
#include "Velmora/Providers/ConversationModel.h"

#include "Velmora/AppShell/Features.h"
#include "LocalLLMClient/LocalModelClient.h"
#include "Velmora/Providers/LocalModelPathManager.h"
#include "Velmora/Providers/SystemLanguageModel.h"

#include <QHash>
#include <QHashFunctions>

#include <array>

namespace velmora {

namespace {

// Keeps the id of each pair, where the header's macro keeps the name. Both expand the same list,
// so the positions agree: o4mini is 0 and modelIds[0] is "o4-mini".
#define VELMORA_CONVERSATION_MODEL_ID(name, id) id,
constexpr std::array modelIds{VELMORA_CONVERSATION_MODELS(VELMORA_CONVERSATION_MODEL_ID)};
#undef VELMORA_CONVERSATION_MODEL_ID

const QHash<QString, ConversationModel::Case> &byId()
{
    static const QHash<QString, ConversationModel::Case> table = [] {
        QHash<QString, ConversationModel::Case> t;
        // Ids have to be unique in the list: insert() replaces an equal key, so the later case
        // would win and the earlier one could no longer be found by its id.
        for (size_t i = 0; i < modelIds.size(); ++i)
            t.insert(QLatin1String(modelIds[i]), ConversationModel::Case(i));
        return t;
    }();
    return table;
}

QList<ConversationModel> withPrefixes(std::initializer_list<const char16_t *> prefixes)
{
    QList<ConversationModel> models;
    // Models are the outer loop, so the result follows declaration order whatever the order of the
    // prefixes.
    for (ConversationModel model : ConversationModel::allCases()) {
        const QString id = model.rawValue();
        for (const char16_t *prefix : prefixes) {
            if (id.startsWith(QStringView(prefix))) {
                models.append(model);
                // Stops at the first match, so a model that fits two prefixes is listed once.
                break;
            }
        }
    }
    return models;
}

} // namespace

QString ConversationModel::rawValue() const
{
    return QLatin1String(modelIds[size_t(m_value)]);
}

std::optional<ConversationModel> ConversationModel::fromRawValue(QStringView id)
{
    const auto &table = byId();
    auto it = table.constFind(id.toString());
    if (it == table.cend())
        return std::nullopt;
    return ConversationModel(*it);
}

const QList<ConversationModel> &ConversationModel::allCases()
{
    static const QList<ConversationModel> all = [] {
        QList<ConversationModel> list;
        for (size_t i = 0; i < modelIds.size(); ++i)
            list.append(ConversationModel(Case(i)));
        return list;
    }();
    return all;
}

const QStringList &ConversationModel::allIDs()
{
    static const QStringList ids = [] {
        QStringList list;
        for (const char *id : modelIds)
            list.append(QLatin1String(id));
        return list;
    }();
    return ids;
}

QList<ConversationModel> ConversationModel::builtInModels(LLMVendor vendor)
{
    // Only mlx depends on a folder, so the models directory is looked up for it alone; the other
    // vendors ignore the empty path.
    if (vendor == LLMVendor::mlx)
        return builtInModels(vendor, LocalModelPathManager::modelsDirectory());
    return builtInModels(vendor, QString());
}

QList<ConversationModel> ConversationModel::builtInModels(LLMVendor vendor, const QString &localModelsFolder)
{
    switch (vendor) {
    case LLMVendor::team:
    case LLMVendor::openai:
        // Prefixes may be ahead of the list: "chatgpt" and "o1" match no current id, while "o3"
        // picks up both "o3" and "o3-mini".
        return withPrefixes({u"gpt", u"chatgpt", u"o1", u"o3", u"o4"});
    case LLMVendor::githubModels:
        return withPrefixes({u"gpt", u"o1", u"o3", u"o4"});
    case LLMVendor::cloud:
    case LLMVendor::openRouter:
        // Includes ids that no prefix branch selects, such as "seed-1.6" and "mimo-v2-pro".
        return allCases();
    case LLMVendor::anthropic:
        return withPrefixes({u"claude"});
    case LLMVendor::gemini:
        return withPrefixes({u"gemini"});
    case LLMVendor::moonshot:
        return withPrefixes({u"moonshot", u"kimi"});
    case LLMVendor::deepSeek:
        return withPrefixes({u"deepseek"});
    case LLMVendor::mistral:
        return withPrefixes({u"mistral", u"open_mistral", u"open_mixtral"});
    case LLMVendor::qwen:
        return withPrefixes({u"qwq", u"qwen"});
    case LLMVendor::yi:
        return withPrefixes({u"yi"});
    case LLMVendor::xAI:
        return withPrefixes({u"grok"});
    case LLMVendor::zhipu:
        return withPrefixes({u"glm"});
    case LLMVendor::minimax:
        return withPrefixes({u"minimax"});
    case LLMVendor::mlx: {
        QList<ConversationModel> models;
        // Keeps the order of the scan, not declaration order, and drops names that are not a
        // built-in id.
        for (const QString &name : LocalModelClient::scanLocalModels(localModelsFolder)) {
            if (auto model = fromRawValue(name))
                models.append(*model);
        }
        return models;
    }
    // Vendors without built-in models, such as azure or ollama, get an empty list rather than an
    // error.
    default:
        return {};
    }
}

const QSet<ConversationModel> &ConversationModel::deprecatedModels()
{
    // Membership is only a mark: builtInModels() still returns these models.
    static const QSet<ConversationModel> set{gpt4o,      gpt4oMini, gpt4oSearchPreview, gpt4oMiniSearchPreview,
                                             claude4opus, glm46,    glm46V,             glm45,
                                             glm45V,     glm45Air,  gpt51,              gpt51chat,
                                             gpt5chat,   gemini3ProPreview, gemini25FlashLite, grok3,
                                             grok3Mini};
    return set;
}

bool ConversationModel::isDeprecated() const
{
    return deprecatedModels().contains(*this);
}

QStringList ConversationModel::aliases() const
{
    if (rawValue().startsWith(u"gpt-"))
        return {QStringLiteral("gpt")};
    return {};
}

bool ConversationModel::requiresMessageAdaptation() const
{
    // R1 is matched as a single case, so "deepseek-v3.2" gives false, while every id starting with
    // "claude" gives true.
    return m_value == deepseekR1 || rawValue().startsWith(u"claude");
}

QString ConversationModel::defaultModelID()
{
    return defaultModelID(SystemLanguageModel::isAvailable(), Features::shared().inChina());
}

QString ConversationModel::defaultModelID(bool systemModelAvailable, bool regionRestricted)
{
    // The order decides: an available system model wins even under the region restriction.
    if (systemModelAvailable)
        return SystemLanguageModel::modelID();
    if (regionRestricted)
        return QStringLiteral("glm-5");
    return QStringLiteral("gpt-5-chat-latest");
}

size_t qHash(ConversationModel model, size_t seed) noexcept
{
    // Hashes the same value that operator== compares, as QSet requires. The leading :: is needed
    // because this function hides Qt's overloads inside the namespace.
    return ::qHash(int(model.value()), seed);
}

} // namespace velmora
