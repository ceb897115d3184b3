#pragma once

// Which model ids each configured provider offers: one ProviderModels list per
// provider, refreshed from the providers' model lists whenever the provider
// set is reloaded, and the questions the rest of the system asks of them.
// Nothing is stored. Lives on the main thread.
//
// Reloads and refreshes suspend while a provider's list is fetched. A reload
// started later supersedes every reload and refresh started before it: those
// stop at their next suspension and write nothing, so a provider that a newer
// reload removed never comes back.

#include "Velmora/Models/ModelCapabilityName.h"
#include "Velmora/Providers/LLMProvider.h"
#include "Velmora/Providers/ProviderModels.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class ModelCapabilityService;

class ModelService : public QObject {
    Q_OBJECT

public:
    using Entries = QList<std::shared_ptr<ProviderModels>>;
    // How a provider's model list is obtained; by default its settings' availableModels().
    using ModelLister = std::function<QCoro::Task<QStringList>(const LLMProvider &)>;

    // One titled section of model ids; the title is a family or "Deprecated".
    struct GroupedModel {
        std::optional<QString> title;
        QStringList models;

        QString id() const { return title.value_or(QString()); }
        friend bool operator==(const GroupedModel &, const GroupedModel &) = default;
    };

    explicit ModelService(ModelCapabilityService &capabilityService, ModelLister lister = {},
                          QObject *parent = nullptr);

    // The application's instance, over the shared capability service.
    static ModelService &shared();
    // A new service holding only the vendor cloud's list.
    static std::unique_ptr<ModelService> cloudOnly();

    ModelCapabilityService &capabilityService() const { return m_capabilityService; }

    const Entries &providersModels() const { return m_providersModels; }
    void setProvidersModels(Entries entries);

    // Fetches the provider's list and stores it: a new entry is appended; an
    // entry whose ids changed (as a set) takes the fetched list as it came;
    // the entry's provider always takes the given one, so a changed key or
    // endpoint takes effect even when the model list did not change.
    QCoro::Task<> refreshModels(LLMProvider provider);
    // Drops the entries of providers not in the list, then refreshes the given
    // providers one after another, in order.
    QCoro::Task<> reload(QList<LLMProvider> providers);

    // The providers (of entries that hold one) whose ids contain the model
    // exactly, in entry order.
    QList<LLMProvider> providers(const QString &model) const;
    // Every model id of every entry, once; in no defined order.
    QStringList allModelIDs() const;
    // The ids (or the built-in ids when there are none) in sections by family,
    // families by lower-cased title, outdated models last under "Deprecated".
    QList<GroupedModel> groupedModels(bool regionRestricted) const;

    // Copies of the entries (without their provider) holding only the models
    // the capability service says have the capability; entries left empty are
    // dropped.
    Entries providersModelsSupporting(ModelCapabilityName capability) const;
    // Copies holding only the models that have none of the capabilities.
    Entries providersModelsExcluding(const QList<ModelCapabilityName> &capabilities) const;

Q_SIGNALS:
    void providersModelsChanged();

private:
    QCoro::Task<> refresh(LLMProvider provider, quint64 generation);
    void store(const LLMProvider &provider, const QStringList &models);
    Entries filtered(const std::function<bool(const QString &)> &keep) const;

    ModelCapabilityService &m_capabilityService;
    ModelLister m_lister;
    Entries m_providersModels;
    quint64 m_generation = 0;
};

} // namespace velmora
