#pragma once

// The rows of the provider lists: the stored providers (those whose settings
// decode and whose vendor is known, and on the providers page the others too,
// by name descending, following the store live), the vendors a new provider can be added for, and the team servers.
// Also the editor that opens for a stored row or for a new provider.

#include "Velmora/ProviderSettings/ProviderSettingsEnvironment.h"
#include "Velmora/Providers/LLMVendor.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIdentityProxyModel>
#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class StoredProvider;
class StoredTeam;
class FetchedResultsModel;
class ProviderEditor;

// The roles every provider and vendor row has.
enum ProviderRowRole {
    RowNameRole = Qt::UserRole + 1,
    RowVendorRole,     // the vendor's raw value
    RowVendorNameRole, // its display name
    RowSymbolRole,     // the vendor's symbol name
    RowLogoRole,       // the vendor's image name, "" when it has none
    RowEditorRole,     // "keyBased", "compatible" or "" (no editor)
    RowProviderIdRole, // upper-case UUID text; "" for vendor rows
    RowUnreadableRole, // a stored row whose settings or vendor cannot be read
    RowAddressRole,    // a stored row's host and port at an address of the user's; "" for others
};

QHash<int, QByteArray> providerRowRoleNames();

// "keyBased", "compatible" or "": which editor a vendor's new provider opens.
QString editorKindForVendor(LLMVendor vendor);

class StoredProvidersModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the provider screens")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    // includeUnreadable: rows whose settings cannot be read are listed too
    // (they open nothing, but can be deleted).
    explicit StoredProvidersModel(ManagedObjectContext &context, bool includeUnreadable = false,
                                  QObject *parent = nullptr);
    ~StoredProvidersModel() override;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return providerRowRoleNames(); }

    // The row object of a shown row (null for a position out of range).
    std::shared_ptr<StoredProvider> providerAt(int row) const;
    // Every fetched row, shown or not, in query order.
    const FetchedResultsModel &allRows() const { return *m_rows; }
    // The shown position of the row with that id; -1 when it is not shown.
    Q_INVOKABLE int rowOfProvider(const QString &providerId) const;

Q_SIGNALS:
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    struct Decoded {
        QString data;                  // the vendor and settings text decoded
        std::optional<LLMVendor> kind; // the settings case; none: not shown
        QString address;               // host and port of an address of the user's
    };
    const Decoded &decoded(const StoredProvider &row) const;

    std::unique_ptr<FetchedResultsModel> m_rows;
    bool m_includeUnreadable = false;
    mutable QHash<const StoredProvider *, Decoded> m_decoded;
};

// The configurable vendors in declaration order.
class NewProviderVendorsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the provider screens")
public:
    explicit NewProviderVendorsModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return providerRowRoleNames(); }

private:
    QList<LLMVendor> m_vendors;
};

// The team servers, newest first; "domain" is "unknown" for a row without one.
class TeamRowsModel : public QIdentityProxyModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the provider screens")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { DomainRole = Qt::UserRole + 100, TeamIdRole };
    explicit TeamRowsModel(ManagedObjectContext &context, QObject *parent = nullptr);
    ~TeamRowsModel() override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    std::shared_ptr<StoredTeam> teamAt(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    std::unique_ptr<FetchedResultsModel> m_rows;
};

// The editor of a stored row (edit mode), or null when its settings do not
// decode or have no editor (team, cloud and local settings).
ProviderEditor *makeEditor(const std::shared_ptr<StoredProvider> &row, const ProviderSettingsEnvironment &environment,
                           QObject *parent);
// The editor of a new provider of the vendor (add mode), or null for a vendor
// that is not configured by hand.
ProviderEditor *makeEditor(LLMVendor vendor, const ProviderSettingsEnvironment &environment, QObject *parent);

} // namespace velmora
