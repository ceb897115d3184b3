/*
 * Edits one stored server through text fields and writes each change straight into its row, which
 * leave() then saves. The transport fields are kept apart per type, and an edit to one rebuilds
 * the row's settings JSON from those of the current type. Validation reads the row, not the
 * fields, then runs as a coroutine that may outlive the editor, so it carries copies of what it
 * needs. Import, validation and a failed save all report through the same alert text and flag.
 */
#include "Velmora/MCPSettings/MCPServerEditor.h"

#include "Foundation/Json.h"
#include "Foundation/Logger.h"
#include "Velmora/Analytics/AnalyticsService.h"
#include "Velmora/MCPSettings/MCPServerCreation.h"
#include "Velmora/MCPSettings/MCPServerFields.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/JsonText.h"
#include "Velmora/Persistence/MCPServerManager.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Tools/MCPConfigParser.h"
#include "Velmora/Tools/MCPToolProvider.h"
#include "Velmora/Tools/ToolService.h"

namespace velmora {

namespace {

Logger &editorLogger()
{
    static Logger logger(QStringLiteral("MCPServerEditor"));
    return logger;
}

// An address the runtime can reach: absolute, with a scheme and a host, as
// the configuration parser requires of a pasted one.
std::optional<QUrl> remoteURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // Text such as localhost:8080/mcp parses with localhost as its scheme and no host, so it is
    // refused too.
    if (text.isEmpty() || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

MCPTransportType analyticsTransport(const QString &type)
{
    // An unknown type is counted as stdio.
    return mcpTransportTypeFromRawValue(type).value_or(MCPTransportType::stdio);
}

} // namespace

MCPServerEditor::MCPServerEditor(MCPSettingsEnvironment environment, std::shared_ptr<StoredMCPServer> server, bool isNew,
                                 QObject *parent)
    : QObject(parent), m_services(std::move(environment)), m_server(std::move(server)), m_isNew(isNew)
{
    readRow();
}

MCPServerEditor::~MCPServerEditor() = default;

// Only fills the members, without writing back or signalling, so opening a server changes nothing
// in its row.
void MCPServerEditor::readRow()
{
    const StoredMCPServer &row = *m_server;
    m_name = row.name().value_or(QString());
    m_isON = row.isEnabled();
    // What the runtime does: only "every_time" asks.
    m_needConfirm = row.confirmation() == QLatin1String("every_time") ? QStringLiteral("every_time") : QString();
    m_type = row.transport().value_or(QStringLiteral("stdio"));
    const auto settings = row.transportSettings();
    // A row without a transport or settings leaves the transport fields empty, with the type
    // already set above.
    if (!row.transport() || !settings)
        return;
    if (m_type == QLatin1String("stdio")) {
        // Settings that do not decode leave the fields empty instead of failing.
        if (const auto stdio = decodeJSONString<StdioConfiguration>(settings)) {
            m_command = stdio->command;
            m_argument = MCPServerFields::argumentsText(stdio->arguments);
            m_environment = MCPServerFields::keyValueLines(stdio->env);
        }
    } else if (m_type == QLatin1String("sse")) {
        if (const auto sse = decodeJSONString<SSEConfiguration>(settings)) {
            m_sse = sse->url.toString();
            m_sseHeader = MCPServerFields::keyValueLines(sse->headers.value_or(QMap<QString, QString>()));
        }
    } else if (m_type == QLatin1String("http")) {
        if (const auto http = decodeJSONString<HTTPConfiguration>(settings)) {
            m_http = http->url.toString();
            m_httpHeader = MCPServerFields::keyValueLines(http->headers.value_or(QMap<QString, QString>()));
        }
    }
}

QString MCPServerEditor::title() const
{
    return m_name.isEmpty() ? tr("Create server") : m_name;
}

void MCPServerEditor::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    m_server->setName(name);
    Q_EMIT nameChanged();
}

void MCPServerEditor::setIsON(bool on)
{
    if (on == m_isON)
        return;
    m_isON = on;
    m_server->setEnabled(on);
    Q_EMIT isONChanged();
}

void MCPServerEditor::setNeedConfirm(const QString &value)
{
    // Any other value is reduced to the empty string before comparing, so switching between two
    // such values signals nothing.
    const QString stored = value == QLatin1String("every_time") ? value : QString();
    if (stored == m_needConfirm)
        return;
    m_needConfirm = stored;
    m_server->setConfirmation(stored);
    Q_EMIT needConfirmChanged();
}

void MCPServerEditor::setType(const QString &type)
{
    if (type == m_type)
        return;
    m_type = type;
    m_server->setTransport(type);
    // The other types' texts are kept: going from stdio to http and back brings the typed command
    // back, while the row holds only the current type's settings.
    updateTransportSettings();
    Q_EMIT typeChanged();
}

// field must be one of the members transportSettingsJSON reads, and is assigned before the
// rebuild, which takes its text from there.
void MCPServerEditor::setField(QString &field, const QString &text)
{
    if (field == text)
        return;
    field = text;
    updateTransportSettings();
    Q_EMIT fieldsChanged();
}

std::optional<QString> MCPServerEditor::transportSettingsJSON() const
{
    try {
        if (m_type == QLatin1String("stdio")) {
            const StdioConfiguration stdio{m_command, MCPServerFields::argumentsFromText(m_argument),
                                           MCPServerFields::keyValueMap(m_environment)};
            return QString::fromUtf8(json::dump(Json(stdio)));
        }
        if (m_type == QLatin1String("sse")) {
            const auto url = remoteURL(m_sse);
            // A half-typed address gives no settings, so none are stored in the row; the text
            // itself stays in the field.
            if (!url)
                return std::nullopt;
            return QString::fromUtf8(json::dump(Json(SSEConfiguration{*url, MCPServerFields::keyValueMap(m_sseHeader)})));
        }
        if (m_type == QLatin1String("http")) {
            const auto url = remoteURL(m_http);
            if (!url)
                return std::nullopt;
            return QString::fromUtf8(
                json::dump(Json(HTTPConfiguration{*url, MCPServerFields::keyValueMap(m_httpHeader)})));
        }
    } catch (const std::exception &) {
    }
    // Reached by an unknown type or by fields that could not be turned into JSON.
    return std::nullopt;
}

void MCPServerEditor::updateTransportSettings()
{
    m_server->setTransportSettings(transportSettingsJSON());
}

// Decides whether a new server is worth keeping. Only the current type counts: with http chosen
// and no address, a command typed earlier under stdio does not help. Headers alone are not enough
// either.
bool MCPServerEditor::hasConfiguration() const
{
    if (m_name.isEmpty())
        return false;
    if (m_type == QLatin1String("stdio"))
        return !m_environment.isEmpty() || !m_argument.isEmpty() || !m_command.isEmpty();
    if (m_type == QLatin1String("sse"))
        return !m_sse.isEmpty();
    if (m_type == QLatin1String("http"))
        return !m_http.isEmpty();
    return false;
}

void MCPServerEditor::setShowErrorAlert(bool show)
{
    if (show == m_showErrorAlert)
        return;
    m_showErrorAlert = show;
    Q_EMIT alertChanged();
}

void MCPServerEditor::showAlert(const QString &message)
{
    // Signals even when the alert is already open, as the message may be new.
    m_errorMessage = message;
    m_showErrorAlert = true;
    Q_EMIT alertChanged();
}

QString MCPServerEditor::masked(const QString &text) const
{
    return MCPServerFields::maskedKeyValueLines(text);
}

bool MCPServerEditor::leave()
{
    // After a successful leave, a repeated call neither saves nor counts the server again.
    if (m_left)
        return true;
    ManagedObjectContext &context = *m_services.context;
    MCPServerManager manager = m_services.bus ? MCPServerManager(context, *m_services.bus)
                                                   : MCPServerManager(context);
    // An existing server is saved even when emptied; only a new one without configuration is
    // dropped below.
    if (!m_isNew || hasConfiguration()) {
        try {
            manager.save(*m_server);
        } catch (const StoreError &e) {
            // The changes stay pending in the context, and on the screen when
            // it can stay: a screen that goes all the same (its window closed)
            // leaves them to the next save.
            VLOG_ERROR(editorLogger(), QStringLiteral("The server could not be saved: %1").arg(e.message()));
            showAlert(mcpsettings::MCPError::coreDataError(tr("Failed to save server: %1").arg(e.message())).message());
            // m_left stays false, so the next leave() tries the save again.
            return false;
        }
        m_left = true;
        // Counted only once the save has succeeded, and only for a new server.
        if (m_isNew && m_services.analytics)
            m_services.analytics->trackEvent(AnalyticsEvent::mcpServerAdded(analyticsTransport(m_type)));
        return true;
    }
    m_left = true;
    try {
        manager.deleteServer(*m_server);
    } catch (const StoreError &) {
    }
    return true;
}

void MCPServerEditor::importFromPasteboard()
{
    mcpsettings::ParsedServers servers;
    try {
        servers = mcpsettings::parsePasteboardServers(m_services.pasteboard);
    } catch (const mcpsettings::MCPError &e) {
        showAlert(e.message());
        return;
    } catch (...) {
        showAlert(tr("Unknown error occurred"));
        return;
    }
    // A configuration without servers changes nothing and shows no alert.
    if (servers.empty())
        return;
    // Only the first server is taken, as this screen edits a single row.
    const auto &[serverName, server] = servers.front();
    const MCPConfigParser parser;
    const QString type = parser.transportType(server);
    const std::optional<QString> settings = parser.parseServer(server);

    m_name = serverName;
    m_type = type;
    if (type == QLatin1String("sse") || type == QLatin1String("http")) {
        // References pick the pair of fields to fill, so both remote types share the code below.
        QString &url = type == QLatin1String("sse") ? m_sse : m_http;
        QString &headers = type == QLatin1String("sse") ? m_sseHeader : m_httpHeader;
        // One decoding serves sse and http, since only the address and headers are read.
        if (const auto remote = decodeJSONString<SSEConfiguration>(settings)) {
            url = remote->url.toString();
            headers = MCPServerFields::keyValueLines(remote->headers.value_or(QMap<QString, QString>()));
        } else {
            // An address the parser could not use: shown as pasted, to be mended here.
            const auto pasted = server.find("url");
            // A missing or non-text address clears the field, so no earlier address stays under
            // the imported name.
            url = pasted != server.end() && pasted->is_string() ? QString::fromStdString(pasted->get<std::string>())
                                                                : QString();
            headers.clear();
        }
    } else if (const auto stdio = decodeJSONString<StdioConfiguration>(settings)) {
        m_command = stdio->command;
        m_argument = MCPServerFields::argumentsText(stdio->arguments);
        m_environment = MCPServerFields::keyValueLines(stdio->env);
    }
    // As every import: off until the user has looked at what it runs.
    m_isON = false;

    // Written directly and not through the setters, which would signal between steps; the signals
    // below go out once members and row agree.
    m_server->setName(m_name);
    m_server->setEnabled(false);
    m_server->setTransport(m_type);
    // Rebuilt from the fields, so an address that remoteURL refuses leaves the row without
    // settings until it is mended.
    updateTransportSettings();
    Q_EMIT nameChanged();
    Q_EMIT isONChanged();
    Q_EMIT typeChanged();
    Q_EMIT fieldsChanged();
    showAlert(tr("Import from pasteboard succeed!"));
}

void MCPServerEditor::setValidating(bool validating)
{
    if (validating == m_validating)
        return;
    m_validating = validating;
    Q_EMIT validatingChanged();
}

void MCPServerEditor::validateConfiguration()
{
    // One validation at a time: a call made while another runs is ignored. The flag is cleared in
    // the failure branch below or at the end of runValidation.
    if (m_validating)
        return;
    setValidating(true);
    // Taken now, since the type may be changed while the validation runs.
    const MCPTransportType transport = analyticsTransport(m_type);
    // The row is what is validated; every field is already written into it.
    MCPServerConfiguration configuration;
    try {
        configuration = MCPServerConfiguration::fromServer(*m_server);
    } catch (const std::exception &e) {
        showAlert(velmora::errorMessage(e));
        if (m_services.analytics)
            m_services.analytics->trackEvent(AnalyticsEvent::mcpServerError(transport));
        // Cleared before the signal, so a handler may start the next validation.
        setValidating(false);
        Q_EMIT validationFinished(false);
        return;
    }
    // The coroutine gets a guarded pointer and its own environment copy, because the editor may be
    // closed before the server answers.
    runValidation(QPointer<MCPServerEditor>(this), m_services, std::move(configuration), transport);
}

QCoro::Task<> MCPServerEditor::runValidation(QPointer<MCPServerEditor> self, MCPSettingsEnvironment environment,
                                             MCPServerConfiguration configuration, MCPTransportType transport)
{
    auto provider = std::make_shared<MCPToolProvider>(std::move(configuration));
    ToolService &service = environment.toolService ? *environment.toolService : ToolService::shared();
    std::exception_ptr failure;
    qsizetype count = 0;
    try {
        QCoro::Task<QList<ToolDefinition>> listing = service.tools(provider, true);
        count = (co_await listing).size();
    } catch (...) {
        // Held for later, as the analytics event and the alert both depend on it.
        failure = std::current_exception();
    }
    // A validation outlives a closed editor; its event still counts.
    if (environment.analytics)
        environment.analytics->trackEvent(failure ? AnalyticsEvent::mcpServerError(transport)
                                                  : AnalyticsEvent::mcpServerValidated(transport));
    // Null when the editor went away during the wait; nothing below may touch it then.
    if (!self)
        co_return;
    // Success uses the alert as well, with the tool count in its message.
    self->showAlert(failure ? velmora::errorMessage(failure)
                            : tr("Validate Success, found %1 tool(s)").arg(count));
    self->setValidating(false);
    Q_EMIT self->validationFinished(!failure);
}

} // namespace velmora
