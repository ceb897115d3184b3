#pragma once

// The providers page of the tabbed settings window: the stored providers and
// the vendors for a new one in one list, the editor of the selected entry
// beside it. Deleting asks nothing and reloads the model lists itself; saving
// a new provider empties the editor column.

#include "Velmora/ProviderSettings/ProviderRows.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class ProviderSectionViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::StoredProvidersModel *providers READ providers CONSTANT)
    Q_PROPERTY(velmora::NewProviderVendorsModel *vendors READ vendors CONSTANT)
    // "provider", "newVendor" or "" (nothing selected).
    Q_PROPERTY(QString selectionKind READ selectionKind NOTIFY selectionChanged)
    // The selected stored provider's id, or the selected vendor's raw value.
    Q_PROPERTY(QString selectedProviderId READ selectedProviderId NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedVendor READ selectedVendor NOTIFY selectionChanged)
    // The editor of the selection; null when nothing (or a row without an
    // editor) is selected. A new one for every selection.
    Q_PROPERTY(velmora::ProviderEditor *editor READ editor NOTIFY selectionChanged)
    Q_PROPERTY(QString deleteError READ deleteError WRITE setDeleteError NOTIFY deleteErrorChanged)

public:
    explicit ProviderSectionViewModel(QObject *parent = nullptr);
    ProviderSectionViewModel(ProviderSettingsEnvironment environment, QObject *parent = nullptr);
    ~ProviderSectionViewModel() override;

    StoredProvidersModel *providers() const { return m_providers.get(); }
    NewProviderVendorsModel *vendors() const { return m_vendors.get(); }
    QString selectionKind() const;
    QString selectedProviderId() const;
    QString selectedVendor() const;
    ProviderEditor *editor() const { return m_editor; }
    QString deleteError() const { return m_deleteError; }
    void setDeleteError(const QString &message);

    Q_INVOKABLE void selectProvider(int row);
    Q_INVOKABLE void selectVendor(const QString &vendor);
    Q_INVOKABLE void clearSelection();
    // Deletes the shown row at once, then reloads the model lists.
    Q_INVOKABLE void deleteProvider(int row);

Q_SIGNALS:
    void selectionChanged();
    void deleteErrorChanged();
    // The model lists were reloaded after a deletion.
    void modelsReloaded();

private:
    void select(std::shared_ptr<StoredProvider> row, std::optional<LLMVendor> vendor);
    static QCoro::Task<> reload(QPointer<ProviderSectionViewModel> self, std::function<QCoro::Task<>()> reloadModels);

    ProviderSettingsEnvironment m_environment;
    std::unique_ptr<StoredProvidersModel> m_providers;
    std::unique_ptr<NewProviderVendorsModel> m_vendors;
    std::shared_ptr<StoredProvider> m_selectedRow;
    std::optional<LLMVendor> m_selectedVendor;
    QPointer<ProviderEditor> m_editor;
    QString m_deleteError;
};

} // namespace velmora
