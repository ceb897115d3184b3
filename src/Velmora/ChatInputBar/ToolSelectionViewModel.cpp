/*
 * Presents the shared tool menu as switches and keeps the list of collapsed groups. The
 * constructor wraps the selection's setter, so a write made through this object, even one after a
 * provider's preparation, also emits sectionsChanged(). Selection changes from elsewhere have to
 * be announced through selectionChanged().
 */
#include "Velmora/ChatInputBar/ToolSelectionViewModel.h"

#include "Velmora/ChatInputBar/ToolSelectionMenu.h"
#include "Velmora/Tools/ToolService.h"

namespace velmora {

ToolSelectionViewModel::ToolSelectionViewModel(Binding<QSet<QUuid>> selection, ToolService &service, QObject *parent)
    : QObject(parent), m_selection(std::move(selection)), m_service(service)
{
    // Choices made here show at once, as do the registry's changes.
    m_selection.set = [this, write = std::move(m_selection.set)](const QSet<QUuid> &ids) {
        // Written first, so that whoever rereads sections() on the signal finds the new selection.
        write(ids);
        Q_EMIT sectionsChanged();
    };
    connect(&m_service, &ToolService::providersChanged, this, &ToolSelectionViewModel::sectionsChanged);
    connect(&m_service, &ToolService::invalidProvidersChanged, this, &ToolSelectionViewModel::sectionsChanged);
}

QVariantList ToolSelectionViewModel::sections() const
{
    return ToolSelectionMenu::sections(m_service, m_selection.get());
}

QVariantList ToolSelectionViewModel::unavailable() const
{
    return ToolSelectionMenu::unavailable(m_service);
}

bool ToolSelectionViewModel::empty() const
{
    return m_service.providers().isEmpty();
}

void ToolSelectionViewModel::setSelected(const QString &providerId, bool on)
{
    const QUuid id(providerId);
    // toggle() flips whatever it finds, so a request for the present state must stop here: setting
    // a chosen provider to on would otherwise remove it.
    if (m_selection.get().contains(id) == on)
        return;
    ToolSelectionMenu::toggle(QPointer<QObject>(this), m_selection, m_service, id,
                              [this](const QString &text) { Q_EMIT errorOccurred(text); });
    // A switch turned on shows on only once the provider is chosen.
    Q_EMIT sectionsChanged();
}

void ToolSelectionViewModel::setCollapsed(const QString &group, bool collapsed)
{
    if (m_collapsedGroups.contains(group) == collapsed)
        return;
    // The check above keeps each group in the list at most once.
    if (collapsed)
        m_collapsedGroups.append(group);
    else
        m_collapsedGroups.removeAll(group);
    Q_EMIT collapsedGroupsChanged();
}

} // namespace velmora
