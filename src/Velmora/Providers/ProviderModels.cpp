/*
 * Builds the model lists of providers, turns them into JSON and back, and announces changes to
 * them. Every way of making an object ends in the four-argument create, which alone calls the
 * private constructor and hands the object to a shared pointer. The cloud list is filtered before
 * the object exists, so building it emits no signals. The setters share one pattern: compare,
 * store, then emit.
 */
#include "Velmora/Providers/ProviderModels.h"

#include "Foundation/Json.h"
#include "Velmora/AppShell/Features.h"
#include "Velmora/Providers/ConversationModel.h"
#include "Velmora/Providers/MainThreadDeleter.h"
#include "Velmora/Providers/ModelUtils.h"

namespace velmora {

ProviderModels::ProviderModels(QUuid id, QString name, QStringList models, std::optional<LLMProvider> provider)
    : m_id(id), m_name(std::move(name)), m_models(std::move(models)), m_provider(std::move(provider))
{
}

// The pointer comes from makeMainThreadShared rather than std::make_shared, which could not reach
// the private constructor anyway.
std::shared_ptr<ProviderModels> ProviderModels::create(QUuid id, QString name, QStringList models,
                                                       std::optional<LLMProvider> provider)
{
    return makeMainThreadShared(new ProviderModels(id, std::move(name), std::move(models), std::move(provider)));
}

// Id and name are taken once, at creation. A later setProvider leaves both as they were, so
// whoever swaps the provider must also call setId and setName if they should follow.
std::shared_ptr<ProviderModels> ProviderModels::create(const LLMProvider &provider, QStringList models)
{
    return create(provider.id, provider.name(), std::move(models), provider);
}

std::shared_ptr<ProviderModels> ProviderModels::cloud()
{
    return cloud(Features::shared().inChina());
}

std::shared_ptr<ProviderModels> ProviderModels::cloud(bool regionRestricted)
{
    QStringList models;
    for (const QString &id : ConversationModel::allIDs()) {
        // Without the restriction the check is skipped and every id passes; with it, only ids that
        // ModelUtils accepts remain, still in the order of allIDs().
        if (!regionRestricted || ModelUtils::isRegionAllowedModel(id))
            models.append(id);
    }
    LLMProvider provider{cloudProviderID(), LLMProviderSettings::cloud(CloudProviderSettings(QString()))};
    // The same cloudProviderID() serves as the id of the list and of the provider inside it, so
    // the two agree.
    return create(cloudProviderID(), QStringLiteral("Cloud"), std::move(models), std::move(provider));
}

std::shared_ptr<ProviderModels> ProviderModels::fromJson(const QByteArray &text)
{
    const Json object = json::parse(text);
    const QUuid id = json::required<QUuid>(object, "id");
    QString name = json::required<QString>(object, "name");
    // Read as raw JSON first, so that the error for a non-array can name the type that was found.
    // For a string under "models" the array check fails before any element is decoded.
    const Json list = json::required<Json>(object, "models");
    if (!list.is_array())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QStringLiteral("models"),
                            QStringLiteral("Expected to decode Array but found %1 instead.")
                                .arg(QLatin1String(json::typeName(list))));
    QStringList models;
    for (const Json &model : list)
        models.append(json::decode<QString>(model, "models"));
    // No provider is passed, so provider() is empty on a decoded object, even if the one that was
    // encoded had one.
    return create(id, std::move(name), std::move(models));
}

QByteArray ProviderModels::toJson() const
{
    Json object = Json::object();
    object["id"] = m_id;
    object["name"] = m_name;
    Json list = Json::array();
    for (const QString &model : m_models)
        list.push_back(model);
    object["models"] = std::move(list);
    return json::dump(object);
}

// The new value is stored before the signal goes out, so a slot that calls id() already sees it.
// The equality check also stops a slot that writes the same value back from setting off another
// round.
void ProviderModels::setId(const QUuid &id)
{
    if (m_id == id)
        return;
    m_id = id;
    Q_EMIT idChanged();
}

void ProviderModels::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}

// The comparison covers order as well as content: going from ["a", "b"] to ["b", "a"] counts as a
// change and emits.
void ProviderModels::setModels(const QStringList &models)
{
    if (m_models == models)
        return;
    m_models = models;
    Q_EMIT modelsChanged();
}

} // namespace velmora
