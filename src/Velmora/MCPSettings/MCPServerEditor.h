#pragma once

// The editor of one stored MCP server: name, switch, confirmation rule,
// transport and that transport's settings. There is no Save: every change is
// written into the row at once and the row is saved when the editor is left.
// A row this editor was opened on right after creating it is deleted instead
// when it is left without a usable configuration; any other row is always
// kept, even with its name emptied.
//
// "Parse config from clipboard" reads the pasted configuration with the same
// parser the servers list uses and switches the server off, so that its
// command is seen before it next runs. "Validate configuration" lists the
// server's tools through the tool service (a stdio server is started for it).
//
// Environment values and headers are secrets: the store keeps them in the
// keyring, and the screen shows them dotted unless the user reveals them.

#include "Velmora/Analytics/AnalyticsEvent.h"
#include "Velmora/MCPSettings/MCPSettingsEnvironment.h"
#include "Velmora/Tools/MCPServerConfiguration.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

namespace velmora {

class StoredMCPServer;

class MCPServerEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the MCP servers screen")
    // The row's name, or "Create server" while it has none.
    Q_PROPERTY(QString title READ title NOTIFY nameChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool isON READ isON WRITE setIsON NOTIFY isONChanged)
    // "every_time" or "" (no confirmation), as the runtime reads the row.
    Q_PROPERTY(QString needConfirm READ needConfirm WRITE setNeedConfirm NOTIFY needConfirmChanged)
    // "stdio", "sse", "http", or whatever else the row holds.
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QString sse READ sse WRITE setSse NOTIFY fieldsChanged)
    Q_PROPERTY(QString sseHeader READ sseHeader WRITE setSseHeader NOTIFY fieldsChanged)
    Q_PROPERTY(QString http READ http WRITE setHttp NOTIFY fieldsChanged)
    Q_PROPERTY(QString httpHeader READ httpHeader WRITE setHttpHeader NOTIFY fieldsChanged)
    Q_PROPERTY(QString command READ command WRITE setCommand NOTIFY fieldsChanged)
    Q_PROPERTY(QString argument READ argument WRITE setArgument NOTIFY fieldsChanged)
    Q_PROPERTY(QString environment READ environment WRITE setEnvironment NOTIFY fieldsChanged)
    Q_PROPERTY(bool validating READ validating NOTIFY validatingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY alertChanged)
    Q_PROPERTY(bool showErrorAlert READ showErrorAlert WRITE setShowErrorAlert NOTIFY alertChanged)
    // Opened on a row created for it ("Manual").
    Q_PROPERTY(bool isNew READ isNew CONSTANT)

public:
    MCPServerEditor(MCPSettingsEnvironment environment, std::shared_ptr<StoredMCPServer> server, bool isNew,
                    QObject *parent = nullptr);
    ~MCPServerEditor() override;

    QString title() const;
    QString name() const { return m_name; }
    void setName(const QString &name);
    bool isON() const { return m_isON; }
    void setIsON(bool on);
    QString needConfirm() const { return m_needConfirm; }
    void setNeedConfirm(const QString &value);
    QString type() const { return m_type; }
    void setType(const QString &type);
    QString sse() const { return m_sse; }
    void setSse(const QString &text) { setField(m_sse, text); }
    QString sseHeader() const { return m_sseHeader; }
    void setSseHeader(const QString &text) { setField(m_sseHeader, text); }
    QString http() const { return m_http; }
    void setHttp(const QString &text) { setField(m_http, text); }
    QString httpHeader() const { return m_httpHeader; }
    void setHttpHeader(const QString &text) { setField(m_httpHeader, text); }
    QString command() const { return m_command; }
    void setCommand(const QString &text) { setField(m_command, text); }
    QString argument() const { return m_argument; }
    void setArgument(const QString &text) { setField(m_argument, text); }
    QString environment() const { return m_environment; }
    void setEnvironment(const QString &text) { setField(m_environment, text); }
    bool validating() const { return m_validating; }
    QString errorMessage() const { return m_errorMessage; }
    bool showErrorAlert() const { return m_showErrorAlert; }
    void setShowErrorAlert(bool show);
    bool isNew() const { return m_isNew; }

    const std::shared_ptr<StoredMCPServer> &server() const { return m_server; }

    // The settings JSON the fields give for the current type; none for an
    // address that is not absolute or for a type that is none of the three.
    std::optional<QString> transportSettingsJSON() const;
    // Whether a new row is worth keeping: a name and, by type, a command,
    // argument or environment text (stdio) or an address (sse, http).
    bool hasConfiguration() const;

    Q_INVOKABLE void importFromPasteboard();
    Q_INVOKABLE void validateConfiguration();
    // The screen is going: save the row, or delete a new one without a usable
    // configuration. A save that fails (the keyring refusing the environment
    // values or headers, say) shows its reason and answers false: the screen
    // stays with every value, and the next call tries again. Once it has
    // answered true, later calls do nothing.
    Q_INVOKABLE bool leave();
    // The lines with their values dotted (see MCPServerFields).
    Q_INVOKABLE QString masked(const QString &text) const;

Q_SIGNALS:
    void nameChanged();
    void isONChanged();
    void needConfirmChanged();
    void typeChanged();
    void fieldsChanged();
    void validatingChanged();
    void alertChanged();
    // Validation ended (for tests and callers that wait).
    void validationFinished(bool success);

private:
    void readRow();
    void setField(QString &field, const QString &text);
    void updateTransportSettings();
    void showAlert(const QString &message);
    void setValidating(bool validating);
    static QCoro::Task<> runValidation(QPointer<MCPServerEditor> self, MCPSettingsEnvironment environment,
                                       MCPServerConfiguration configuration, MCPTransportType transport);

    MCPSettingsEnvironment m_services;
    std::shared_ptr<StoredMCPServer> m_server;
    bool m_isNew;
    bool m_left = false;
    bool m_validating = false;
    QString m_name;
    bool m_isON = true;
    QString m_needConfirm;
    QString m_type = QStringLiteral("stdio");
    QString m_sse;
    QString m_sseHeader;
    QString m_http;
    QString m_httpHeader;
    QString m_command;
    QString m_argument;
    QString m_environment;
    QString m_errorMessage;
    bool m_showErrorAlert = false;
};

} // namespace velmora
