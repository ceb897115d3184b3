#pragma once

// The content of a provider-and-model picker: one entry per provider with its
// models, grouped into families when no capability narrows the list, each
// row labelled with its display name and its reasoning and search badges, and
// the current choice checked. The caller owns the selection: a picked row is
// reported through selected() and the caller sets the new selection.
//
// Providers come from the model service; with none configured the vendor
// cloud's built-in list stands in. Without a capability, non-chat models are
// left out; with one, only models that have it are offered (falling back to
// the vendor cloud's list when no configured model has it).

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velmora {

class ModelCapabilityService;
class ModelService;

class ProviderModelMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString selectedModel READ selectedModel WRITE setSelectedModel NOTIFY changed)
    // UUID text; empty for no provider.
    Q_PROPERTY(QString selectedProviderId READ selectedProviderId WRITE setSelectedProviderId NOTIFY changed)
    // A capability name ("imagen", ...); empty for none.
    Q_PROPERTY(QString capability READ capability WRITE setCapability NOTIFY changed)
    // [{id, name, checked, groups: [{title, nested, checked, rows: [{model, label, checked}]}]}]
    Q_PROPERTY(QVariantList providers READ providers NOTIFY changed)

public:
    explicit ProviderModelMenu(QObject *parent = nullptr);

    // The lists and the capability answers (the shared ones by default), and
    // whether the region restriction is on (Features by default).
    void setServices(ModelService *models, ModelCapabilityService *capabilities,
                     std::function<bool()> regionRestricted = {});

    QString selectedModel() const { return m_selectedModel; }
    void setSelectedModel(const QString &model);
    QString selectedProviderId() const { return m_selectedProviderId; }
    void setSelectedProviderId(const QString &id);
    QString capability() const { return m_capability; }
    void setCapability(const QString &capability);
    QVariantList providers() const;

    // A row's label: its display name with " 💡" for reasoning and " 🔍" for search.
    QString rowLabel(const QString &providerId, const QString &model) const;

    Q_INVOKABLE void select(const QString &providerId, const QString &model);

Q_SIGNALS:
    void changed();
    void selected(const QString &providerId, const QString &model);

protected:
    // The model checked among a provider's rows, and whether the provider's
    // entry is marked; by default the one selection.
    virtual QString selectedModelFor(const QString &providerId) const;
    virtual bool isProviderChecked(const QString &providerId) const { return providerId == m_selectedProviderId; }
    // Whether a provider's row is checked; by default the one selectedModelFor names.
    virtual bool isModelChecked(const QString &providerId, const QString &model) const;

private:
    ModelService &models() const;
    ModelCapabilityService &capabilities() const;

    QPointer<ModelService> m_models;
    ModelCapabilityService *m_capabilities = nullptr;
    std::function<bool()> m_regionRestricted;
    QString m_selectedModel;
    QString m_selectedProviderId;
    QString m_capability;
};

} // namespace velmora
