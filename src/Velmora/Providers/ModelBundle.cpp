/*
 * Defines the two built-in bundles by filtering the built-in models on their id prefix, and adds
 * both to the registry. Each bundle is built on first use and then shared; a new built-in model
 * with a matching prefix joins without an edit here.
 */
#include "Velmora/Providers/ModelBundle.h"

namespace velmora {

namespace {

QList<ConversationModel> builtInWhere(bool (*keep)(const QString &id))
{
    QList<ConversationModel> models;
    for (ConversationModel model : ConversationModel::allCases()) {
        if (keep(model.rawValue()))
            models.append(model);
    }
    return models;
}

} // namespace

// The second prefix test is needed because "gpt-4o-mini" also starts with "gpt-4o" and would
// otherwise be in both bundles.
const ModelBundle &ModelBundle::gpt4oBundle()
{
    static const ModelBundle bundle{
        QStringLiteral("gpt-4o-bundle"),
        builtInWhere([](const QString &id) { return id.startsWith(u"gpt-4o") && !id.startsWith(u"gpt-4o-mini"); }),
        std::nullopt,
        ConversationModel::o3mini,
        ConversationModel::gpt4oSearchPreview,
    };
    return bundle;
}

const ModelBundle &ModelBundle::gpt4oMiniBundle()
{
    static const ModelBundle bundle{
        QStringLiteral("gpt-4o-mini-bundle"),
        builtInWhere([](const QString &id) { return id.startsWith(u"gpt-4o-mini"); }),
        std::nullopt,
        ConversationModel::o3mini,
        ConversationModel::gpt4oMiniSearchPreview,
    };
    return bundle;
}

ModelBundleService::ModelBundleService(QList<ModelBundle> bundles) : m_registry(std::move(bundles))
{
    // Added behind the caller's bundles with no check for equal identifiers, so a front-to-back
    // search meets the caller's bundle first.
    m_registry.append(ModelBundle::gpt4oBundle());
    m_registry.append(ModelBundle::gpt4oMiniBundle());
}

} // namespace velmora
