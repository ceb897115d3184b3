#pragma once

// The MCP servers page: the stored servers (switched on and off in place,
// opened in the editor, deleted), and adding servers by hand or from a
// configuration on the clipboard, which opens the editor on the new server.
// A switch saves through the store manager, so the runtime takes the change
// at once; a switch that cannot be saved says so and returns.

#include "Velmora/MCPSettings/MCPServerCreation.h"
#include "Velmora/MCPSettings/MCPSettingsEnvironment.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class StoreError;
class StoredMCPServer;
class MCPServerEditor;
class MCPServerRowsModel;

class MCPSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::MCPServerRowsModel *servers READ servers CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY alertChanged)
    Q_PROPERTY(bool showErrorAlert READ showErrorAlert WRITE setShowErrorAlert NOTIFY alertChanged)
    Q_PROPERTY(bool showHelp READ showHelp WRITE setShowHelp NOTIFY showHelpChanged)
    // How many servers a paste would add while it waits for the user's yes; 0 otherwise.
    Q_PROPERTY(int pendingImportCount READ pendingImportCount NOTIFY pendingImportChanged)

public:
    // Over the application's store.
    explicit MCPSettingsViewModel(QObject *parent = nullptr);
    // Throws StoreError when the servers cannot be read.
    MCPSettingsViewModel(MCPSettingsEnvironment environment, QObject *parent = nullptr);
    ~MCPSettingsViewModel() override;

    MCPServerRowsModel *servers() const { return m_servers.get(); }
    QString errorMessage() const { return m_errorMessage; }
    bool showErrorAlert() const { return m_showErrorAlert; }
    void setShowErrorAlert(bool show);
    bool showHelp() const { return m_showHelp; }
    void setShowHelp(bool show);
    const MCPSettingsEnvironment &environment() const { return m_environment; }

    Q_INVOKABLE void setEnabled(int row, bool enabled);
    Q_INVOKABLE void deleteRow(int row);
    // Rows by their positions, deleted with one save.
    Q_INVOKABLE void deleteRows(const QList<int> &rows);
    // "Manual": an empty server, then its editor (editorRequested) unless
    // openEditor is false.
    Q_INVOKABLE void addManual(bool openEditor = true);
    // "Parse from clipboard": a server per configured one, then the editor of
    // the first (editorRequested) unless openEditor is false. More than a
    // handful of servers wait for confirmImport() (or cancelImport()); how
    // many were added is said unless the one added opens in the editor.
    Q_INVOKABLE void importFromClipboard(bool openEditor = true);
    Q_INVOKABLE void confirmImport();
    Q_INVOKABLE void cancelImport();
    int pendingImportCount() const { return m_pendingImportCount; }
    // The most servers a paste adds without asking.
    static constexpr int serversAddedWithoutAsking = 5;
    // The editor a row opens (owned by the caller, JavaScript in QML).
    Q_INVOKABLE velmora::MCPServerEditor *editorForRow(int row);
    // Rebuilds the tool service's providers from the store.
    Q_INVOKABLE void reloadTools();

Q_SIGNALS:
    void alertChanged();
    void showHelpChanged();
    void pendingImportChanged();
    // After an add or an import, once the click has been handled.
    void editorRequested(velmora::MCPServerEditor *editor);

private:
    void showAlert(const QString &message);
    void showDeleteFailure(const StoreError &error);
    void requestEditor(std::shared_ptr<StoredMCPServer> server, bool isNew);
    void addImported(const mcpsettings::ParsedServers &servers, bool openEditor);

    MCPSettingsEnvironment m_environment;
    std::unique_ptr<MCPServerRowsModel> m_servers;
    QString m_errorMessage;
    bool m_showErrorAlert = false;
    bool m_showHelp = false;
    std::shared_ptr<const mcpsettings::ParsedServers> m_pendingImport;
    int m_pendingImportCount = 0;
    bool m_pendingOpensEditor = false;
};

} // namespace velmora
