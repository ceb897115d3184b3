/*
 * Carries out the actions of the MCP servers page on the stored servers and turns the StoreError
 * or MCPError caught on the way into alert text. Row actions look the server up by position in the
 * rows model and then go through a store manager made for that one call. A paste is parsed first,
 * then either added at once or held until it is confirmed or cancelled; both routes to adding end
 * in addImported. New servers reach their editor through requestEditor, which waits for the event
 * loop, while editorForRow hands one back directly.
 */
#include "Velmora/MCPSettings/MCPSettingsViewModel.h"

#include "Velmora/MCPSettings/MCPServerCreation.h"
#include "Velmora/MCPSettings/MCPServerEditor.h"
#include "Velmora/MCPSettings/MCPServerRowsModel.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/MCPServerManager.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Tools/ToolService.h"

#include <QJSEngine>
#include <QPointer>
#include <QTimer>

namespace velmora {

namespace {

// The context is dereferenced unchecked, so an environment must carry one; the bus may be null,
// which selects the constructor without it.
MCPServerManager managerFor(const MCPSettingsEnvironment &environment)
{
    return environment.bus ? MCPServerManager(*environment.context, *environment.bus)
                           : MCPServerManager(*environment.context);
}

} // namespace

MCPSettingsViewModel::MCPSettingsViewModel(QObject *parent)
    : MCPSettingsViewModel(MCPSettingsEnvironment::standard(), parent)
{
}

// The rows model is built from m_environment, not from the moved-from parameter, so m_environment
// has to stay declared before m_servers.
MCPSettingsViewModel::MCPSettingsViewModel(MCPSettingsEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)),
      m_servers(std::make_unique<MCPServerRowsModel>(*m_environment.context))
{
}

MCPSettingsViewModel::~MCPSettingsViewModel() = default;

void MCPSettingsViewModel::setShowErrorAlert(bool show)
{
    if (show == m_showErrorAlert)
        return;
    m_showErrorAlert = show;
    Q_EMIT alertChanged();
}

void MCPSettingsViewModel::setShowHelp(bool show)
{
    if (show == m_showHelp)
        return;
    m_showHelp = show;
    Q_EMIT showHelpChanged();
}

// Signals even when an alert is already up, so that a second failure replaces the text shown.
void MCPSettingsViewModel::showAlert(const QString &message)
{
    m_errorMessage = message;
    m_showErrorAlert = true;
    Q_EMIT alertChanged();
}

// The row is changed before the save. The early return guarantees that the old value was the
// opposite one, which is why !enabled restores it on failure.
void MCPSettingsViewModel::setEnabled(int row, bool enabled)
{
    const auto server = m_servers->serverAt(row);
    if (!server || server->isEnabled() == enabled)
        return;
    server->setEnabled(enabled);
    try {
        managerFor(m_environment).save(*server);
    } catch (const StoreError &e) {
        // What is shown is what is stored.
        server->setEnabled(!enabled);
        // The restored value was never saved, so the view has to be told to read the row again.
        m_servers->refreshRow(row);
        showAlert(mcpsettings::MCPError::coreDataError(tr("Failed to save server: %1").arg(e.message())).message());
    }
}

// A server the keyring would not let go of (its secrets stay, so does the row)
// is said, as a save that fails is.
void MCPSettingsViewModel::showDeleteFailure(const StoreError &error)
{
    showAlert(mcpsettings::MCPError::coreDataError(tr("Failed to delete server: %1").arg(error.message())).message());
}

void MCPSettingsViewModel::deleteRow(int row)
{
    if (const auto server = m_servers->serverAt(row)) {
        try {
            managerFor(m_environment).deleteServer(*server);
        } catch (const StoreError &e) {
            showDeleteFailure(e);
        }
    }
}

void MCPSettingsViewModel::deleteRows(const QList<int> &rows)
{
    // Positions are resolved to servers before anything is deleted, since a deletion shifts the
    // rows below it: with rows 1 and 2 chosen, removing 1 first would leave position 2 naming the
    // former row 3.
    std::vector<std::shared_ptr<StoredMCPServer>> servers;
    for (int row : rows)
        if (auto server = m_servers->serverAt(row))
            servers.push_back(std::move(server));
    try {
        managerFor(m_environment).deleteServers(servers);
    } catch (const StoreError &e) {
        showDeleteFailure(e);
    }
}

void MCPSettingsViewModel::addManual(bool openEditor)
{
    try {
        auto server = mcpsettings::createManualServer(*m_environment.context);
        // True marks the row as new, so the editor may delete it if it is left without a usable
        // configuration.
        if (openEditor)
            requestEditor(std::move(server), true);
    } catch (const mcpsettings::MCPError &e) {
        showAlert(e.message());
    }
}

void MCPSettingsViewModel::importFromClipboard(bool openEditor)
{
    mcpsettings::ParsedServers servers;
    try {
        servers = mcpsettings::parsePasteboardServers(m_environment.pasteboard);
    } catch (const mcpsettings::MCPError &e) {
        showAlert(e.message());
        return;
    }
    // A paste can hold any number of servers (a large file copied by
    // mistake), and each becomes a row to delete by hand: many wait for a yes.
    if (servers.size() > size_t(serversAddedWithoutAsking)) {
        // Counted before the list is moved away on the next line.
        m_pendingImportCount = int(servers.size());
        m_pendingImport = std::make_shared<const mcpsettings::ParsedServers>(std::move(servers));
        m_pendingOpensEditor = openEditor;
        Q_EMIT pendingImportChanged();
        return;
    }
    addImported(servers, openEditor);
}

void MCPSettingsViewModel::confirmImport()
{
    // Taking the list out clears the pending state first, so a repeated confirmation finds nothing
    // and cannot add the servers twice.
    const auto servers = std::exchange(m_pendingImport, nullptr);
    if (!servers)
        return;
    m_pendingImportCount = 0;
    Q_EMIT pendingImportChanged();
    addImported(*servers, m_pendingOpensEditor);
}

void MCPSettingsViewModel::cancelImport()
{
    if (!std::exchange(m_pendingImport, nullptr))
        return;
    m_pendingImportCount = 0;
    Q_EMIT pendingImportChanged();
}

void MCPSettingsViewModel::addImported(const mcpsettings::ParsedServers &servers, bool openEditor)
{
    std::vector<std::shared_ptr<StoredMCPServer>> rows;
    try {
        rows = mcpsettings::createServers(servers, *m_environment.context);
    } catch (const mcpsettings::MCPError &e) {
        showAlert(e.message());
        return;
    }
    const int added = int(rows.size());
    // One server with openEditor set gives no message, as its editor shows the result; three give
    // the message and the editor of the first.
    if (added > 1 || !openEditor)
        showAlert(added == 1 ? tr("Added 1 server from the clipboard.")
                             : tr("Added %1 servers from the clipboard.").arg(added));
    if (openEditor && !rows.empty())
        requestEditor(rows.front(), false);
}

void MCPSettingsViewModel::requestEditor(std::shared_ptr<StoredMCPServer> server, bool isNew)
{
    QPointer<MCPSettingsViewModel> self(this);
    // A zero timer fires once control is back in the event loop. The lambda's shared pointer keeps
    // the server alive until then, and using this as context drops the call if the view model is
    // destroyed.
    QTimer::singleShot(0, this, [self, server = std::move(server), isNew] {
        if (!self)
            return;
        auto *editor = new MCPServerEditor(self->m_environment, server, isNew);
        // The editor has no parent, and an object passed through a signal is not handed to the QML
        // engine by itself, so ownership is given explicitly before emitting.
        QJSEngine::setObjectOwnership(editor, QJSEngine::JavaScriptOwnership);
        Q_EMIT self->editorRequested(editor);
    });
}

MCPServerEditor *MCPSettingsViewModel::editorForRow(int row)
{
    const auto server = m_servers->serverAt(row);
    return server ? new MCPServerEditor(m_environment, server, false) : nullptr;
}

void MCPSettingsViewModel::reloadTools()
{
    ToolService &service = m_environment.toolService ? *m_environment.toolService : ToolService::shared();
    service.loadProviders(*m_environment.context);
}

} // namespace velmora
