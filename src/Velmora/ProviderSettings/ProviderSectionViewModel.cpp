#include "Velmora/ProviderSettings/ProviderSectionViewModel.h"

#include "Foundation/Error.h"
#include "Foundation/UuidText.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/ProviderSettings/ProviderEditor.h"

namespace velmora {

// The form QML uses, since a QML element is created without arguments.
ProviderSectionViewModel::ProviderSectionViewModel(QObject *parent)
    : ProviderSectionViewModel(ProviderSettingsEnvironment::standard(), parent)
{
}

// The models read m_environment, not the moved-from parameter, which works because it is declared
// before them. Its context must not be null.
ProviderSectionViewModel::ProviderSectionViewModel(ProviderSettingsEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)),
      m_providers(std::make_unique<StoredProvidersModel>(*m_environment.context)),
      m_vendors(std::make_unique<NewProviderVendorsModel>())
{
    // A new provider was saved: its editor goes; an edited one stays selected.
    connect(m_environment.bus, &NotificationBus::deselectSettingsProvider, this, [this] {
        if (m_selectedVendor)
            select(nullptr, std::nullopt);
    });
}

ProviderSectionViewModel::~ProviderSectionViewModel()
{
    // As a child object the editor would otherwise live until the QObject base is destroyed, after
    // the environment and the models are gone.
    delete m_editor;
}

QString ProviderSectionViewModel::selectionKind() const
{
    if (m_selectedRow)
        return QStringLiteral("provider");
    return m_selectedVendor ? QStringLiteral("newVendor") : QString();
}

QString ProviderSectionViewModel::selectedProviderId() const
{
    if (!m_selectedRow || !m_selectedRow->providerId())
        return {};
    return uuidText(*m_selectedRow->providerId());
}

QString ProviderSectionViewModel::selectedVendor() const
{
    return m_selectedVendor ? rawValue(*m_selectedVendor) : QString();
}

void ProviderSectionViewModel::select(std::shared_ptr<StoredProvider> row, std::optional<LLMVendor> vendor)
{
    // Selecting the same entry again keeps its editor, along with whatever has been typed there.
    if (row == m_selectedRow && vendor == m_selectedVendor)
        return;
    QObject *previous = m_editor;
    // Runs while the old selection is still in place, before a new editor exists.
    if (m_editor)
        m_editor->leave();
    m_selectedRow = std::move(row);
    m_selectedVendor = vendor;
    m_editor = m_selectedRow ? makeEditor(m_selectedRow, m_environment, this)
             : m_selectedVendor ? makeEditor(*m_selectedVendor, m_environment, this)
                                : nullptr;
    Q_EMIT selectionChanged();
    // Deleted after the view has let go of the page that shows it: a page
    // still bound to a deleted editor reads null in every binding.
    if (previous)
        previous->deleteLater();
}

void ProviderSectionViewModel::selectProvider(int row)
{
    // A position out of range leaves the current selection as it is.
    if (auto provider = m_providers->providerAt(row))
        select(std::move(provider), std::nullopt);
}

void ProviderSectionViewModel::selectVendor(const QString &vendor)
{
    const auto known = llmVendorFromRawValue(vendor);
    if (known && isConfigurable(*known))
        select(nullptr, known);
}

void ProviderSectionViewModel::clearSelection()
{
    select(nullptr, std::nullopt);
}

void ProviderSectionViewModel::setDeleteError(const QString &message)
{
    if (m_deleteError == message)
        return;
    m_deleteError = message;
    Q_EMIT deleteErrorChanged();
}

void ProviderSectionViewModel::deleteProvider(int row)
{
    const auto provider = m_providers->providerAt(row);
    if (!provider)
        return;
    ManagedObjectContext &context = *m_environment.context;
    // Its key first: a keyring that refuses keeps the provider, and says why.
    ManagedObjectContext::RemovedSecrets removed;
    try {
        removed = context.removeSecretsBeforeDeleting({provider});
    } catch (const std::exception &e) {
        setDeleteError(errorMessage(e));
        return;
    }
    // The editor of a deleted provider goes with it: left open, its next
    // automatic save would store the provider again under a new name.
    if (provider == m_selectedRow)
        select(nullptr, std::nullopt);
    context.deleteObject(*provider);
    try {
        context.save();
    } catch (const std::exception &e) {
        context.putBackSecrets(removed);
        setDeleteError(errorMessage(e));
    }
    if (m_environment.reloadModels)
        reload(QPointer<ProviderSectionViewModel>(this), m_environment.reloadModels);
}

// Static, with both arguments held by value, so the coroutine touches no member while it waits. If
// the page is closed meanwhile, the QPointer is null and no signal is sent.
QCoro::Task<> ProviderSectionViewModel::reload(QPointer<ProviderSectionViewModel> self,
                                               std::function<QCoro::Task<>()> reloadModels)
{
    co_await reloadModels();
    if (self)
        Q_EMIT self->modelsReloaded();
}

} // namespace velmora
