/*
 * Builds the nested provider, group and row lists of a picker from the model service's entries.
 * Nothing built is cached: each read of providers() picks the source list, filters it by
 * capability, groups the models and works out the check marks again. The setters and the model
 * service's own signal therefore only need to emit changed(), which makes bindings read the list
 * anew. Picking a row leaves the stored selection alone and only emits selected().
 */
#include "Velmora/ChatScreen/ProviderModelMenu.h"

#include "Foundation/UuidText.h"
#include "Velmora/AppShell/Features.h"
#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Providers/LLMVendor.h"
#include "Velmora/Providers/ModelGroupHelper.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Providers/ModelUtils.h"
#include "Velmora/Providers/ProviderModels.h"

namespace velmora {

namespace {

// The match is exact, including case. An unknown name gives nullopt, which providers() treats like
// an empty capability: non-chat models are left out and the rest are grouped.
std::optional<ModelCapabilityName> capabilityNamed(const QString &name)
{
    for (ModelCapabilityName capability : allModelCapabilityNames()) {
        if (caseName(capability) == name)
            return capability;
    }
    return std::nullopt;
}

} // namespace

ProviderModelMenu::ProviderModelMenu(QObject *parent) : QObject(parent) {}

void ProviderModelMenu::setServices(ModelService *models, ModelCapabilityService *capabilities,
                                    std::function<bool()> regionRestricted)
{
    // Without this, a replaced service would go on triggering changed() for a list that no longer
    // comes from it.
    if (m_models)
        disconnect(m_models, nullptr, this, nullptr);
    m_models = models;
    m_capabilities = capabilities;
    m_regionRestricted = std::move(regionRestricted);
    connect(&this->models(), &ModelService::providersModelsChanged, this, &ProviderModelMenu::changed);
    Q_EMIT changed();
}

ModelService &ProviderModelMenu::models() const
{
    // The shared service is taken up at first use, and its signal is connected at that moment so
    // the menu follows it from then on. As m_models is a QPointer, a service that gets destroyed
    // reads as null and the shared one takes its place here. The const_cast is needed because
    // const readers such as providers() come through here.
    if (!m_models) {
        auto *self = const_cast<ProviderModelMenu *>(this);
        self->m_models = &ModelService::shared();
        connect(self->m_models, &ModelService::providersModelsChanged, self, &ProviderModelMenu::changed);
    }
    return *m_models;
}

ModelCapabilityService &ProviderModelMenu::capabilities() const
{
    return m_capabilities ? *m_capabilities : ModelCapabilityService::shared();
}

void ProviderModelMenu::setSelectedModel(const QString &model)
{
    if (model == m_selectedModel)
        return;
    m_selectedModel = model;
    Q_EMIT changed();
}

void ProviderModelMenu::setSelectedProviderId(const QString &id)
{
    // Not a UUID: no provider is selected.
    const QUuid uuid = QUuid::fromString(id);
    // The id is stored in the same spelling that providers() gives entry ids, because the two are
    // compared as plain strings. Another spelling of the current UUID, with braces for instance,
    // therefore counts as no change.
    const QString normalized = uuid.isNull() ? QString() : uuidText(uuid);
    if (normalized == m_selectedProviderId)
        return;
    m_selectedProviderId = normalized;
    Q_EMIT changed();
}

void ProviderModelMenu::setCapability(const QString &capability)
{
    if (capability == m_capability)
        return;
    m_capability = capability;
    Q_EMIT changed();
}

QString ProviderModelMenu::rowLabel(const QString &providerId, const QString &model) const
{
    QString label = ModelUtils::displayName(model, false);
    // Capabilities are looked up under "cloud" for the cloud provider and under an empty key for
    // every other one.
    const QString key = providerId == uuidText(cloudProviderID()) ? QStringLiteral("cloud") : QString();
    const ModelCapabilityService &service = capabilities();
    // supports() may have no answer for a model; that counts as no, so the badge is left off.
    if (service.supports(key, model, ModelCapabilityName::reasoning).value_or(false))
        label += QStringLiteral(" \U0001F4A1");
    // Either kind of search gives the same badge, and a model with both gets it once.
    if (service.supports(key, model, ModelCapabilityName::search).value_or(false)
        || service.supports(key, model, ModelCapabilityName::server_search).value_or(false))
        label += QStringLiteral(" \U0001F50D");
    return label;
}

QVariantList ProviderModelMenu::providers() const
{
    ModelService &service = models();
    // Owns the fallback service for the rest of the call, since source may point into it. It stays
    // null until one of the two fallbacks needs it.
    std::unique_ptr<ModelService> cloudOnly;
    ModelService *source = &service;
    if (service.providersModels().isEmpty()) {
        cloudOnly = ModelService::cloudOnly();
        source = cloudOnly.get();
    }
    const auto capability = m_capability.isEmpty() ? std::nullopt : capabilityNamed(m_capability);
    ModelService::Entries entries;
    if (!capability) {
        entries = source->providersModelsExcluding({ModelCapabilityName::nonChat});
    } else {
        entries = source->providersModelsSupporting(*capability);
        // This looks at the filtered result, not at the configured list: with providers set up but
        // none offering the capability, the cloud list is asked instead. If that list was already
        // the source, the same instance is reused, and the result can stay empty.
        if (entries.isEmpty()) {
            if (!cloudOnly)
                cloudOnly = ModelService::cloudOnly();
            entries = cloudOnly->providersModelsSupporting(*capability);
        }
    }
    // Asked at every read, so a changed answer shows the next time the list is built, though it
    // emits no changed() itself.
    const bool restricted = m_regionRestricted ? m_regionRestricted() : Features::shared().inChina();
    const QString cloudId = uuidText(cloudProviderID());

    QVariantList providers;
    for (const auto &entry : std::as_const(entries)) {
        const QString id = uuidText(entry->id());
        QVariantList groups;
        auto addGroup = [&](const QString &title, const QStringList &ids, bool nested) {
            QVariantList rows;
            bool holdsSelection = false;
            for (const QString &model : ids) {
                const bool checked = isModelChecked(id, model);
                // One checked row marks its whole group: for rows a, b and c with b selected, the
                // flag goes false, true, true.
                holdsSelection = holdsSelection || checked;
                rows.append(QVariantMap{{QStringLiteral("model"), model},
                                        {QStringLiteral("label"), rowLabel(id, model)},
                                        {QStringLiteral("checked"), checked}});
            }
            groups.append(QVariantMap{{QStringLiteral("title"), ModelUtils::displayName(title, false)},
                                      {QStringLiteral("nested"), nested},
                                      {QStringLiteral("checked"), holdsSelection},
                                      {QStringLiteral("rows"), rows}});
        };
        if (!capability) {
            for (const GroupedModels &group : ModelGroupHelper::group(entry->models(), restricted))
                addGroup(group.section, group.models, id == cloudId);
        } else {
            // With a capability the entry gets a single group without a section title, holding its
            // models in the order the service lists them.
            addGroup(QString(), entry->models(), false);
        }
        providers.append(QVariantMap{{QStringLiteral("id"), id},
                                     {QStringLiteral("name"), entry->name()},
                                     {QStringLiteral("checked"), isProviderChecked(id)},
                                     {QStringLiteral("groups"), groups}});
    }
    return providers;
}

QString ProviderModelMenu::selectedModelFor(const QString &providerId) const
{
    // With no provider recorded, the model shows as chosen wherever it is listed.
    return m_selectedProviderId.isEmpty() || m_selectedProviderId == providerId ? m_selectedModel : QString();
}

bool ProviderModelMenu::isModelChecked(const QString &providerId, const QString &model) const
{
    const QString selected = selectedModelFor(providerId);
    // An empty string means nothing is selected for this provider, so it must not match a row, not
    // even one whose model name is empty.
    return !selected.isEmpty() && selected == model;
}

void ProviderModelMenu::select(const QString &providerId, const QString &model)
{
    Q_EMIT selected(providerId, model);
}

} // namespace velmora
