/*
 * Keeps a model list per provider and answers queries over those lists. reload() prunes the
 * entries, then runs refresh() for one provider after another; refresh() awaits the lister and
 * passes the result to store(), which updates an entry in place or appends one. m_generation ties
 * them together: reload() raises it, and a coroutine that wakes to a different value stops.
 * Queries read the entries as they stand, so during a reload they can see old lists beside new
 * ones.
 */
#include "Velmora/Providers/ModelService.h"

#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Providers/ConversationModel.h"
#include "Velmora/Providers/ModelUtils.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace velmora {

namespace {

QCoro::Task<QStringList> settingsModels(const LLMProvider &provider)
{
    return provider.settings.availableModels();
}

// Order is ignored, so a server that returns the same ids shuffled causes no change: "a, b" equals
// "b, a". The size test notices a list that merely gained a duplicate.
bool sameIds(const QStringList &a, const QStringList &b)
{
    return a.size() == b.size() && QSet<QString>(a.cbegin(), a.cend()) == QSet<QString>(b.cbegin(), b.cend());
}

} // namespace

ModelService::ModelService(ModelCapabilityService &capabilityService, ModelLister lister, QObject *parent)
    : QObject(parent), m_capabilityService(capabilityService), m_lister(lister ? std::move(lister) : settingsModels)
{
}

ModelService &ModelService::shared()
{
    // Created on first use and never deleted, so it still exists while other static objects are
    // destroyed at exit.
    static ModelService *const instance = new ModelService(ModelCapabilityService::shared());
    return *instance;
}

std::unique_ptr<ModelService> ModelService::cloudOnly()
{
    auto service = std::make_unique<ModelService>(ModelCapabilityService::shared());
    service->setProvidersModels({ProviderModels::cloud()});
    return service;
}

void ModelService::setProvidersModels(Entries entries)
{
    m_providersModels = std::move(entries);
    Q_EMIT providersModelsChanged();
}

QCoro::Task<> ModelService::refreshModels(LLMProvider provider)
{
    // Takes the current generation without raising it, so single refreshes do not cancel one
    // another; a later reload() does stop them.
    return refresh(std::move(provider), m_generation);
}

QCoro::Task<> ModelService::refresh(LLMProvider provider, quint64 generation)
{
    QPointer<ModelService> self(this);
    // The lister receives a reference to provider, which stays valid during the wait because the
    // by-value parameter lives in this coroutine's frame.
    QCoro::Task<QStringList> fetching = m_lister(provider);
    const QStringList models = co_await std::move(fetching);
    // The service may have been destroyed during the wait, so self is tested before a member is
    // read.
    if (!self || self->m_generation != generation)
        co_return;
    self->store(provider, models);
}

void ModelService::store(const LLMProvider &provider, const QStringList &models)
{
    for (const auto &entry : m_providersModels) {
        if (entry->id() != provider.id)
            continue;
        // An unchanged set keeps the entry's present order. The entry object stays the same, so
        // holders of its shared pointer see the update; providersModelsChanged is emitted below
        // for a new entry, not for an update.
        if (!sameIds(entry->models(), models))
            entry->setModels(models);
        entry->setProvider(provider);
        return;
    }
    m_providersModels.append(ProviderModels::create(provider, models));
    Q_EMIT providersModelsChanged();
}

QCoro::Task<> ModelService::reload(QList<LLMProvider> providers)
{
    QPointer<ModelService> self(this);
    // Raised before the first suspension. If a second reload makes it 2 while the first one waits
    // with 1, the first wakes, finds the mismatch and stops.
    const quint64 generation = ++m_generation;
    QSet<QUuid> ids;
    for (const LLMProvider &provider : providers)
        ids.insert(provider.id);
    // Surviving entries keep their places and new ones go to the end: entries A, B reloaded with
    // B, C, A end as A, B, C.
    const auto removed = std::remove_if(m_providersModels.begin(), m_providersModels.end(),
                                        [&](const auto &entry) { return !ids.contains(entry->id()); });
    m_providersModels.erase(removed, m_providersModels.end());
    Q_EMIT providersModelsChanged();

    for (LLMProvider &provider : providers) {
        co_await refresh(std::move(provider), generation);
        // refresh() returns normally even when superseded, so the test is repeated here to keep
        // the next provider from being fetched.
        if (!self || self->m_generation != generation)
            co_return;
    }
}

QList<LLMProvider> ModelService::providers(const QString &model) const
{
    QList<LLMProvider> found;
    for (const auto &entry : m_providersModels) {
        if (entry->provider() && entry->models().contains(model))
            found.append(*entry->provider());
    }
    return found;
}

QStringList ModelService::allModelIDs() const
{
    QStringList ids;
    QSet<QString> seen;
    for (const auto &entry : m_providersModels) {
        for (const QString &model : entry->models()) {
            if (!seen.contains(model)) {
                seen.insert(model);
                ids.append(model);
            }
        }
    }
    return ids;
}

QList<ModelService::GroupedModel> ModelService::groupedModels(bool regionRestricted) const
{
    QStringList ids = allModelIDs();
    // The fallback comes before the region filter, so the built-in ids are filtered too, and a
    // list that the filter empties stays empty.
    if (ids.isEmpty())
        ids = ConversationModel::allIDs();
    if (regionRestricted)
        ids.removeIf([](const QString &id) { return !ModelUtils::isRegionAllowedModel(id); });

    // Sorts behind lower-case family keys such as "yi"; the title "Deprecated" would otherwise
    // land among the families.
    static const QString deprecatedKey = QStringLiteral("zzzzzzz");
    struct Keyed {
        QString key;
        QString title;
        QString id;
    };
    QList<Keyed> keyed;
    keyed.reserve(ids.size());
    for (const QString &id : ids) {
        if (ModelUtils::isDeprecated(id)) {
            keyed.append({deprecatedKey, QStringLiteral("Deprecated"), id});
        } else {
            const QString family = ModelUtils::family(id);
            keyed.append({family.toLower(), family, id});
        }
    }
    // Stable, so ids keep their order within a family. The merge below compares with the last
    // section alone and needs equal titles side by side.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) { return a.key < b.key; });

    QList<GroupedModel> sections;
    for (const Keyed &k : keyed) {
        if (!sections.isEmpty() && sections.last().title == k.title)
            sections.last().models.append(k.id);
        else
            sections.append({k.title, {k.id}});
    }
    return sections;
}

ModelService::Entries ModelService::filtered(const std::function<bool(const QString &)> &keep) const
{
    Entries result;
    for (const auto &entry : m_providersModels) {
        QStringList models;
        for (const QString &model : entry->models()) {
            if (keep(model))
                models.append(model);
        }
        if (!models.isEmpty())
            result.append(ProviderModels::create(entry->id(), entry->name(), std::move(models)));
    }
    return result;
}

ModelService::Entries ModelService::providersModelsSupporting(ModelCapabilityName capability) const
{
    return filtered([&](const QString &model) {
        // A model the capability service has no answer for counts as lacking the capability: it is
        // dropped here but kept by providersModelsExcluding.
        return m_capabilityService.supports(model, capability).value_or(false);
    });
}

ModelService::Entries ModelService::providersModelsExcluding(const QList<ModelCapabilityName> &capabilities) const
{
    return filtered([&](const QString &model) {
        // none_of is true for an empty list, so with no capabilities given no model is removed.
        return std::none_of(capabilities.cbegin(), capabilities.cend(), [&](ModelCapabilityName capability) {
            return m_capabilityService.supports(model, capability).value_or(false);
        });
    });
}

} // namespace velmora
