/*
 * Ties a conversation's tool selection to the registry's menu, an error alert and the selection a
 * window remembers. toggle() neither stores nor announces a new selection itself; that is left to
 * selectionChanged(). appear() starts the restore, and registryChanged() finishes it when the
 * registry was still empty. Until then selectionChanged() stores nothing, so the remembered ids
 * are not overwritten.
 */
#include "Velmora/ChatInputBar/ToolButtonModel.h"

#include "Velmora/ChatInputBar/SceneStorage.h"
#include "Velmora/ChatInputBar/ToolSelectionMenu.h"
#include "Velmora/MCPSettings/ToolProvidersModel.h"
#include "Velmora/Tools/ToolService.h"

#include <algorithm>

namespace velmora {

ToolButtonModel::ToolButtonModel(Binding<QSet<QUuid>> selection, ToolService &service, SceneStorage &scene,
                                 QObject *parent)
    : QObject(parent), m_selection(std::move(selection)), m_service(service), m_scene(&scene)
{
    connect(&m_service, &ToolService::providersChanged, this, &ToolButtonModel::registryChanged);
    connect(&m_service, &ToolService::invalidProvidersChanged, this, &ToolButtonModel::menuChanged);
}

QString ToolButtonModel::savedText(const QSet<QUuid> &ids)
{
    QStringList texts;
    for (const QUuid &id : ids)
        texts << ToolSelectionMenu::idText(id);
    // A QSet has no fixed order, so sorting gives equal selections the same text.
    std::sort(texts.begin(), texts.end());
    return texts.join(QLatin1Char(','));
}

QString ToolButtonModel::savedToolIDs() const
{
    return m_scene->text(UserPreferencesKey::lastSelectedToolIDs);
}

bool ToolButtonModel::empty() const
{
    return m_service.providers().isEmpty();
}

QVariantList ToolButtonModel::sections() const
{
    return ToolSelectionMenu::sections(m_service, m_selection.get());
}

QVariantList ToolButtonModel::unavailable() const
{
    return ToolSelectionMenu::unavailable(m_service);
}

ToolProvidersModel *ToolButtonModel::helpProviders() const
{
    return new ToolProvidersModel(m_service.providers());
}

void ToolButtonModel::setShowAlert(bool show)
{
    if (m_showAlert == show)
        return;
    m_showAlert = show;
    Q_EMIT alertChanged();
}

void ToolButtonModel::setShowHelp(bool show)
{
    if (m_showHelp == show)
        return;
    m_showHelp = show;
    Q_EMIT showHelpChanged();
}

void ToolButtonModel::toggle(const QString &providerId)
{
    ToolSelectionMenu::toggle(QPointer<QObject>(this), m_selection, m_service, QUuid(providerId),
                              [this](const QString &text) {
                                  // Emitted without setShowAlert(), which would stay silent if the
                                  // alert were already open and so hide the new message.
                                  m_errorMessage = text;
                                  m_showAlert = true;
                                  Q_EMIT alertChanged();
                              });
}

void ToolButtonModel::appear()
{
    m_appeared = true;
    restore();
}

void ToolButtonModel::restore()
{
    const QString saved = savedToolIDs();
    // Cleared before the selection is written below, so that a selectionChanged() caused by that
    // write stores the result.
    m_restoreWaitsForRegistry = false;
    if (saved.isEmpty())
        return;
    if (m_service.providers().isEmpty()) {
        m_restoreWaitsForRegistry = true;
        return;
    }
    QSet<QUuid> registered;
    for (const auto &provider : m_service.providers())
        registered.insert(provider->id());
    QSet<QUuid> restored;
    // A piece that does not parse gives a null id and is dropped, as is an id the registry lacks.
    // With A and B registered, a saved "A,C" restores just A.
    for (const QString &piece : saved.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QUuid id(piece);
        if (!id.isNull() && registered.contains(id))
            restored.insert(id);
    }
    if (restored != m_selection.get())
        m_selection.set(restored);
}

void ToolButtonModel::registryChanged()
{
    // The first load that brings a provider ends the wait; later registry changes leave the
    // selection alone.
    if (m_restoreWaitsForRegistry && !m_service.providers().isEmpty())
        restore();
    Q_EMIT menuChanged();
}

void ToolButtonModel::selectionChanged()
{
    // An empty selection is stored too, as "", and the next restore() then leaves the
    // conversation's selection untouched.
    if (m_appeared && !m_restoreWaitsForRegistry)
        m_scene->setValue(UserPreferencesKey::lastSelectedToolIDs, savedText(m_selection.get()));
    Q_EMIT menuChanged();
}

} // namespace velmora
