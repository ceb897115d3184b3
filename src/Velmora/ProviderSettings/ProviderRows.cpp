/*
 * Feeds the provider lists and builds the editor an entry opens. Stored rows pass from a fetched
 * model through a filtering proxy, which decodes each row's settings and caches the outcome; the
 * filter and the editor, unreadable and address roles all read that cache. Vendor rows come from a
 * fixed list, team rows from a second fetched model behind an identity proxy. The two makeEditor
 * functions turn a stored row or a vendor into an editor object, and return null where there is
 * nothing to edit.
 */
#include "Velmora/ProviderSettings/ProviderRows.h"

#include "Foundation/UuidText.h"
#include "Velmora/Persistence/FetchedResultsModel.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/ProviderSettings/CompatibleProviderEditor.h"
#include "Velmora/ProviderSettings/KeyBasedProviderEditor.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/OpenAICompatibleSettings.h"

#include <QUrl>

namespace velmora {

namespace {

// The default case makes a vendor added to the enum key-based unless it is listed here. These
// strings are compared again in makeEditor for new providers, so both places have to change
// together.
QString editorKindForSettings(LLMVendor kind)
{
    switch (kind) {
    case LLMVendor::openaiCompatible:
    case LLMVendor::claudeCompatible:
    case LLMVendor::ollama:
        return QStringLiteral("compatible");
    case LLMVendor::team:
    case LLMVendor::cloud:
    case LLMVendor::mlx:
    case LLMVendor::foundationModels:
        return QString();
    default:
        return QStringLiteral("keyBased");
    }
}

// Answers the roles that depend on the vendor alone, shared by stored rows and vendor rows; any
// other role gives an invalid QVariant.
QVariant vendorData(LLMVendor vendor, int role)
{
    switch (role) {
    case RowVendorRole:
        return rawValue(vendor);
    case RowVendorNameRole:
        return displayName(vendor);
    case RowSymbolRole:
        return systemSymbol(vendor);
    case RowLogoRole:
        return imageResource(vendor).value_or(QString());
    default:
        return {};
    }
}

} // namespace

QHash<int, QByteArray> providerRowRoleNames()
{
    return {{RowNameRole, "name"},           {RowVendorRole, "vendor"}, {RowVendorNameRole, "vendorName"},
            {RowSymbolRole, "symbol"},       {RowLogoRole, "logo"},     {RowEditorRole, "editor"},
            {RowProviderIdRole, "providerId"}, {RowUnreadableRole, "unreadable"}, {RowAddressRole, "address"}};
}

QString editorKindForVendor(LLMVendor vendor)
{
    // Tested first, so default settings are only built for vendors that can be configured.
    if (!isConfigurable(vendor))
        return QString();
    return editorKindForSettings(defaultSettings(vendor).kind());
}

// ---- Stored providers ----

StoredProvidersModel::StoredProvidersModel(ManagedObjectContext &context, bool includeUnreadable, QObject *parent)
    : QSortFilterProxyModel(parent),
      m_rows(std::make_unique<FetchedResultsModel>(context, StoredProvider::sortedFetchRequest())),
      m_includeUnreadable(includeUnreadable)
{
    // Makes the proxy filter a row again when its source data changes, so a row whose settings
    // stop decoding leaves the list without a refetch.
    setDynamicSortFilter(true);
    setSourceModel(m_rows.get());
    // Connected to the proxy's own signals, not the source's, because count is the number of rows
    // left after filtering.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &StoredProvidersModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &StoredProvidersModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &StoredProvidersModel::countChanged);
    connect(m_rows.get(), &QAbstractItemModel::rowsRemoved, this, [this] {
        // Forget rows that left the list (a new row may reuse the address;
        // the data text guards that, this keeps the cache small).
        QHash<const StoredProvider *, Decoded> kept;
        // Rebuilds the cache from the rows still fetched. Keys are compared as addresses and never
        // dereferenced, so entries of destroyed rows do no harm here.
        for (const auto &object : m_rows->objects()) {
            const auto *row = static_cast<const StoredProvider *>(object.get());
            if (auto it = m_decoded.constFind(row); it != m_decoded.cend())
                kept.insert(row, *it);
        }
        m_decoded.swap(kept);
    });
}

StoredProvidersModel::~StoredProvidersModel()
{
    // Members are destroyed before the base class, so without this the proxy would still have
    // m_rows as its source while that model is being destroyed.
    setSourceModel(nullptr);
}

// Returns the cached outcome for a row, decoding again only when its text has changed. The
// reference points into the hash and a later insert may move it, so read it before decoding
// another row.
const StoredProvidersModel::Decoded &StoredProvidersModel::decoded(const StoredProvider &row) const
{
    // Keyed by what decoding reads: the vendor and the settings text.
    const QString data = row.vendor().value_or(QString()) + QChar(0) + row.data().value_or(QString());
    // The zero character between the two texts keeps different splits apart: "ab" with "c" and "a"
    // with "bc" would otherwise give the same key.
    auto it = m_decoded.find(&row);
    if (it != m_decoded.end() && it->data == data)
        return *it;
    // Starts without a kind, so an unknown vendor, an empty result and a thrown error all end as
    // unreadable. That outcome is cached too, and not tried again until the text changes.
    Decoded entry{data, std::nullopt};
    // Rows whose vendor names no vendor, or whose settings do not decode,
    // are not shown.
    if (row.vendor() && llmVendorFromRawValue(*row.vendor())) {
        try {
            if (const auto settings = LLMProviderSettings::fromProvider(row)) {
                entry.kind = settings->kind();
                // Host and port only: an address may carry a user and password.
                if (const auto *compatible = settings->as<OpenAICompatibleSettings>()) {
                    // QUrl reports port -1 when the text names none: host "box" with port 8080
                    // gives "box:8080", without a port just "box".
                    const QUrl url(compatible->baseURL);
                    entry.address = url.port() < 0 ? url.host() : url.host() + u':' + QString::number(url.port());
                }
            }
        } catch (...) {
        }
    }
    return *m_decoded.insert(&row, entry);
}

bool StoredProvidersModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (sourceRow < 0 || size_t(sourceRow) >= m_rows->objects().size())
        return false;
    // With unreadable rows included the test stops at the flag, and nothing is decoded for
    // filtering.
    return m_includeUnreadable || decoded(*m_rows->objectAt<StoredProvider>(sourceRow)).kind.has_value();
}

std::shared_ptr<StoredProvider> StoredProvidersModel::providerAt(int row) const
{
    // The row is a position in the filtered list and must be mapped before it can index the
    // fetched objects. Out of range, index() is invalid and so is its mapping, which gives null.
    const QModelIndex source = mapToSource(index(row, 0));
    if (!source.isValid())
        return nullptr;
    return m_rows->objectAt<StoredProvider>(source.row());
}

int StoredProvidersModel::rowOfProvider(const QString &providerId) const
{
    // Compares text, so the id has to be in the form uuidText produces, as RowProviderIdRole hands
    // it out.
    for (int row = 0; row < rowCount(); ++row)
        if (const auto provider = providerAt(row); provider && uuidText(provider->providerId()) == providerId)
            return row;
    return -1;
}

QVariant StoredProvidersModel::data(const QModelIndex &index, int role) const
{
    // Reads the row object directly instead of asking the source model, so the roles are defined
    // here alone.
    const auto row = providerAt(index.row());
    if (!row || index.column() != 0)
        return {};
    const auto vendor = llmVendorFromRawValue(row->vendor().value_or(QString()));
    switch (role) {
    case Qt::DisplayRole:
    case RowNameRole:
        return row->name().value_or(QString());
    case RowEditorRole: {
        const Decoded &entry = decoded(*row);
        // An unreadable row has no kind and therefore gets "", the same answer as a kind without
        // an editor.
        return entry.kind ? editorKindForSettings(*entry.kind) : QString();
    }
    case RowProviderIdRole:
        return uuidText(row->providerId());
    case RowUnreadableRole:
        return !decoded(*row).kind.has_value();
    case RowAddressRole:
        return decoded(*row).address;
    default:
        if (vendor)
            return vendorData(*vendor, role);
        // A vendor this version does not know.
        if (role == RowSymbolRole)
            return QStringLiteral("exclamationmark.triangle");
        if (role == RowVendorRole || role == RowVendorNameRole)
            return row->vendor().value_or(QString());
        if (role == RowLogoRole)
            return QString();
        return {};
    }
}

// ---- Vendors of new providers ----

NewProviderVendorsModel::NewProviderVendorsModel(QObject *parent) : QAbstractListModel(parent)
{
    // Filled once and never changed afterwards, which is why this model sends no row signals.
    for (LLMVendor vendor : allLLMVendors())
        if (isConfigurable(vendor))
            m_vendors.append(vendor);
}

int NewProviderVendorsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_vendors.size());
}

QVariant NewProviderVendorsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_vendors.size())
        return {};
    const LLMVendor vendor = m_vendors.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case RowNameRole:
        return displayName(vendor);
    case RowEditorRole:
        return editorKindForVendor(vendor);
    case RowProviderIdRole:
        return QString();
    default:
        return vendorData(vendor, role);
    }
}

// ---- Team servers ----

TeamRowsModel::TeamRowsModel(ManagedObjectContext &context, QObject *parent)
    : QIdentityProxyModel(parent), m_rows(std::make_unique<FetchedResultsModel>(context, StoredTeam::sortedFetchRequest()))
{
    // The proxy maps positions one to one, so a row number here indexes the fetched objects
    // directly.
    setSourceModel(m_rows.get());
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &TeamRowsModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &TeamRowsModel::countChanged);
}

TeamRowsModel::~TeamRowsModel()
{
    // Detached for the same reason as in StoredProvidersModel: m_rows goes before the base class
    // does.
    setSourceModel(nullptr);
}

std::shared_ptr<StoredTeam> TeamRowsModel::teamAt(int row) const
{
    if (row < 0 || size_t(row) >= m_rows->objects().size())
        return nullptr;
    return m_rows->objectAt<StoredTeam>(row);
}

QVariant TeamRowsModel::data(const QModelIndex &index, int role) const
{
    const auto team = teamAt(index.row());
    if (!team)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case DomainRole:
        return team->domain().value_or(QStringLiteral("unknown"));
    case TeamIdRole:
        return uuidText(team->id());
    default:
        return {};
    }
}

QHash<int, QByteArray> TeamRowsModel::roleNames() const
{
    return {{DomainRole, "domain"}, {TeamIdRole, "teamId"}};
}

// ---- Editors ----

ProviderEditor *makeEditor(const std::shared_ptr<StoredProvider> &row, const ProviderSettingsEnvironment &environment,
                           QObject *parent)
{
    if (!row)
        return nullptr;
    std::optional<LLMProviderSettings> settings;
    // A decoding error is treated like missing settings: the caller gets null, never an exception
    // from the decoding.
    try {
        settings = LLMProviderSettings::fromProvider(*row);
    } catch (...) {
        return nullptr;
    }
    if (!settings)
        return nullptr;
    // The vendor comes from the decoded settings, not from the row's text. The last flag tells a
    // stored provider (true) from a new one (false).
    ProviderEditor::Arguments arguments{settings->vendor(), row->name(), row->providerId(), true};
    // The record type picks the editor here, while RowEditorRole goes by the settings kind. The
    // two have to agree, or a row would announce an editor that is not the one created.
    if (const auto *keyBased = settings->as<APIKeyProviderSettings>())
        return new KeyBasedProviderEditor(arguments, *keyBased, environment, parent);
    if (const auto *compatible = settings->as<OpenAICompatibleSettings>())
        return new CompatibleProviderEditor(arguments, *compatible, environment, parent);
    return nullptr;
}

ProviderEditor *makeEditor(LLMVendor vendor, const ProviderSettingsEnvironment &environment, QObject *parent)
{
    const QString kind = editorKindForVendor(vendor);
    // No name, id or settings exist yet; the editor starts with an empty record.
    ProviderEditor::Arguments arguments{vendor, std::nullopt, std::nullopt, false};
    if (kind == QLatin1String("keyBased"))
        return new KeyBasedProviderEditor(arguments, std::nullopt, environment, parent);
    if (kind == QLatin1String("compatible"))
        return new CompatibleProviderEditor(arguments, std::nullopt, environment, parent);
    return nullptr;
}

} // namespace velmora
