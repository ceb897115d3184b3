#include "Velmora/MCPSettings/MCPSettingsViewModel.h"

#include "Velmora/MCPSettings/MCPServerCreation.h"
#include "Velmora/MCPSettings/MCPServerEditor.h"
#include "Velmora/MCPSettings/MCPServerRowsModel.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/CDMCPServer.h"
#include "Velmora/Persistence/CDMcpServerManager.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Tools/ToolService.h"

#include <QJSEngine>
#include <QPointer>
#include <QTimer>

namespace velmora {

namespace {

CDMcpServerManager managerFor(const MCPSettingsEnvironment &environment)
{
    return environment.bus ? CDMcpServerManager(*environment.context, *environment.bus)
                           : CDMcpServerManager(*environment.context);
}

} // namespace

MCPSettingsViewModel::MCPSettingsViewModel(QObject *parent)
    : MCPSettingsViewModel(MCPSettingsEnvironment::standard(), parent)
{
}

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

void MCPSettingsViewModel::showAlert(const QString &message)
{
    m_errorMessage = message;
    m_showErrorAlert = true;
    Q_EMIT alertChanged();
}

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
        m_servers->refreshRow(row);
        showAlert(mcpsettings::MCPError::coreDataError(tr("Failed to save server: ") + e.message()).message());
    }
}

void MCPSettingsViewModel::deleteRow(int row)
{
    if (const auto server = m_servers->serverAt(row)) {
        try {
            managerFor(m_environment).deleteServer(*server);
        } catch (const StoreError &) {
        }
    }
}

void MCPSettingsViewModel::deleteRows(const QList<int> &rows)
{
    std::vector<std::shared_ptr<CDMCPServer>> servers;
    for (int row : rows)
        if (auto server = m_servers->serverAt(row))
            servers.push_back(std::move(server));
    try {
        managerFor(m_environment).deleteServers(servers);
    } catch (const StoreError &) {
    }
}

void MCPSettingsViewModel::addManual(bool openEditor)
{
    try {
        auto server = mcpsettings::createManualServer(*m_environment.context);
        if (openEditor)
            requestEditor(std::move(server), true);
    } catch (const mcpsettings::MCPError &e) {
        showAlert(e.message());
    }
}

void MCPSettingsViewModel::importFromClipboard(bool openEditor)
{
    try {
        const auto rows = mcpsettings::importServersFromPasteboard(m_environment.pasteboard, *m_environment.context);
        if (openEditor && !rows.empty())
            requestEditor(rows.front(), false);
    } catch (const mcpsettings::MCPError &e) {
        showAlert(e.message());
    }
}

void MCPSettingsViewModel::requestEditor(std::shared_ptr<CDMCPServer> server, bool isNew)
{
    QPointer<MCPSettingsViewModel> self(this);
    QTimer::singleShot(0, this, [self, server = std::move(server), isNew] {
        if (!self)
            return;
        auto *editor = new MCPServerEditor(self->m_environment, server, isNew);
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
