/*
 * Drives the set-up of a team server: it builds the container command from the scheme and TLS
 * domain, then connects to the typed address and stores the result as a team. connect() normalises
 * the address, stops to ask when it is an insecure remote one, and otherwise hands over to the run
 * coroutine. run either checks a typed root token or has the server create its root user, then
 * stores the token and emits succeeded. The loading flag spans the whole run and, through
 * canConnect, keeps a second one from starting.
 */
#include "Velmora/Accounts/AddTeamViewModel.h"

#include "Foundation/Logger.h"
#include "Velmora/Accounts/TeamSupport.h"
#include "Velmora/Accounts/VelmoraTeamServerAPI.h"
#include "Velmora/AppShell/Constants.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Sheets/ErrorAlert.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velmora {

namespace {
const QString kDomainDraft = QStringLiteral("teamDomainDraft");
const QString kTlsDomainDraft = QStringLiteral("teamTlsDomainDraft");
const QString kSchemeDraft = QStringLiteral("teamDomainScheme");
const QString kHttpsPrefix = QStringLiteral("https://");
} // namespace

AddTeamViewModel::AddTeamViewModel(QObject *parent) : AddTeamViewModel(AccountsEnvironment::application(), parent) {}

AddTeamViewModel::AddTeamViewModel(AccountsEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)), m_alert(new ErrorAlert(this))
{
    m_domain = accounts::draft(m_environment.standard, kDomainDraft);
    m_tlsDomain = accounts::draft(m_environment.standard, kTlsDomainDraft);
    // Only a missing value falls back to "https"; stored text is kept as it is, and https() treats
    // everything but exactly "https" as plain HTTP.
    const auto scheme = m_environment.standard ? m_environment.standard->stringValue(kSchemeDraft) : std::nullopt;
    m_scheme = scheme.value_or(QStringLiteral("https"));
}

AddTeamViewModel::~AddTeamViewModel() = default;

void AddTeamViewModel::setDomain(const QString &value)
{
    if (value == m_domain)
        return;
    m_domain = value;
    accounts::setDraft(m_environment.standard, kDomainDraft, value);
    Q_EMIT domainChanged();
    Q_EMIT canConnectChanged();
}

void AddTeamViewModel::setTlsDomain(const QString &value)
{
    // A pasted address loses its scheme: the command wants the bare domain.
    QString bare = value;
    // Loops because the prefix can occur twice, for instance when a full address is pasted behind
    // one already in the field.
    while (bare.startsWith(kHttpsPrefix))
        bare.remove(0, kHttpsPrefix.size());
    if (bare != m_tlsDomain) {
        m_tlsDomain = bare;
        accounts::setDraft(m_environment.standard, kTlsDomainDraft, bare);
        Q_EMIT tlsDomainChanged();
        Q_EMIT commandChanged();
    } else if (bare != value) {
        Q_EMIT tlsDomainChanged(); // the field shows the value without the prefix
    }
    // Runs even when the bare domain did not change, so an address edited separately is brought
    // back in line with the TLS domain.
    setDomain(kHttpsPrefix + bare);
}

void AddTeamViewModel::setScheme(const QString &value)
{
    if (value == m_scheme)
        return;
    m_scheme = value;
    accounts::setDraft(m_environment.standard, kSchemeDraft, value);
    Q_EMIT schemeChanged();
    Q_EMIT commandChanged();
}

void AddTeamViewModel::setRootToken(const QString &value)
{
    if (value == m_rootToken)
        return;
    m_rootToken = value;
    Q_EMIT rootTokenChanged();
}

void AddTeamViewModel::setShowRootToken(bool value)
{
    if (value == m_showRootToken)
        return;
    m_showRootToken = value;
    Q_EMIT showRootTokenChanged();
}

QString AddTeamViewModel::actionTitle() const
{
    return m_showRootToken ? tr("Join Team") : tr("Create Team");
}

QString AddTeamViewModel::commandPrefix() const
{
    if (https())
        return QStringLiteral("docker run -d --name velmorad -e TLS_DOMAIN=");
    return QStringLiteral("docker run -d --name velmorad -p 80:80 -v /srv/data:/opt/db velmora/velmorad");
}

QString AddTeamViewModel::commandDomain() const
{
    return https() ? m_tlsDomain : QString();
}

QString AddTeamViewModel::commandSuffix() const
{
    if (https())
        return QStringLiteral(" -p 443:443 -p 80:80 -v /srv/data:/opt/db -v /srv/certs:/opt/certs velmora/velmorad");
    return QString();
}

// For HTTPS the text is built separately from commandPrefix and commandSuffix. Only the order of
// the two port options differs, which Docker does not mind, but a change to the options has to be
// made in both places.
QString AddTeamViewModel::copyText() const
{
    if (https())
        return QStringLiteral("docker run -d --name velmorad -e TLS_DOMAIN=") + m_tlsDomain
            + QStringLiteral(" -p 80:80 -p 443:443 -v /srv/data:/opt/db -v /srv/certs:/opt/certs velmora/velmorad");
    return shownCommand();
}

void AddTeamViewModel::copyCommand() const
{
    // With HTTPS chosen and no TLS domain, the command would carry an empty TLS_DOMAIN, so nothing
    // is copied.
    if (!canCopy())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(copyText());
}

void AddTeamViewModel::openDocumentation() const
{
    if (m_environment.openUrl)
        m_environment.openUrl(AppConstant::teamDocumentationURL());
}

void AddTeamViewModel::setLoading(bool value)
{
    if (value == m_loading)
        return;
    m_loading = value;
    Q_EMIT loadingChanged();
    Q_EMIT canConnectChanged();
}

void AddTeamViewModel::setInsecureAddress(const QString &value)
{
    if (value == m_insecureAddress)
        return;
    m_insecureAddress = value;
    Q_EMIT insecureAddressChanged();
}

void AddTeamViewModel::fail(const QString &message)
{
    m_alert->showErrorMessage(message);
}

void AddTeamViewModel::connect()
{
    if (!canConnect())
        return;
    const QString address = VelmoraTeamServerAPI::baseAddress(m_domain);
    const bool insecure = accounts::isInsecureRemote(address);
    // Consent covers one exact address. If the domain is edited after accepting and gives a
    // different insecure address, the question comes up again.
    if (insecure && address != m_acceptedInsecure) {
        setInsecureAddress(address);
        return;
    }
    // Set before run starts, so that a further connect() fails the canConnect test while this one
    // is under way.
    setLoading(true);
    run(QPointer<AddTeamViewModel>(this), address, insecure);
}

void AddTeamViewModel::acceptInsecure()
{
    if (m_insecureAddress.isEmpty())
        return;
    // Recorded before connect() is called, since connect() compares the address with it and would
    // otherwise ask the same question again. connect() also works the address out afresh from the
    // current domain.
    m_acceptedInsecure = m_insecureAddress;
    setInsecureAddress(QString());
    connect();
}

void AddTeamViewModel::cancelInsecure()
{
    setInsecureAddress(QString());
}

// The token and its reason are cleared together because both properties share one change signal.
void AddTeamViewModel::dismissUnsavedToken()
{
    if (m_unsavedToken.isEmpty() && m_unsavedReason.isEmpty())
        return;
    m_unsavedToken.clear();
    m_unsavedReason.clear();
    Q_EMIT unsavedTokenChanged();
}

// The address and the insecure flag are passed in by value, so editing the domain during the
// request does not change which server is contacted or stored.
QCoro::Task<> AddTeamViewModel::run(QPointer<AddTeamViewModel> self, QString address, bool allowInsecure)
{
    const QString rootToken = self->m_rootToken;
    std::exception_ptr failure;
    VelmoraTeamServerAPI::User user;
    try {
        // The typed token decides the path, not showRootToken: with a token the server is asked
        // who it belongs to, without one it is asked to create its root user.
        if (!rootToken.isEmpty()) {
            // The server has its administrator: the token must be one of its members'.
            VelmoraTeamServerAPI::Options options;
            options.allowInsecure = allowInsecure;
            const VelmoraTeamServerAPI api(address, rootToken, std::move(options));
            user = co_await api.fetchMe();
        } else {
            const VelmoraTeamServerAPI api(std::nullopt, std::nullopt);
            user = co_await api.initRootUser(address);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The page may have been closed during the request, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    AddTeamViewModel &model = *self;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const VelmoraApiError &e) {
            // This answer switches the page to joining: the user types the root token, and the
            // next connect() takes the fetchMe path instead.
            if (e.kind() == VelmoraApiError::Kind::SuperUserExist) {
                model.setShowRootToken(true);
                model.fail(tr("root user existed, please input root token"));
            } else {
                VLOG_WARNING(accounts::logger(), QStringLiteral("[error] api ") + e.message());
                model.fail(e.message());
            }
        } catch (...) {
            const QString text = accounts::failureText(std::current_exception());
            VLOG_WARNING(accounts::logger(), QStringLiteral("[error] ") + text);
            model.fail(text);
        }
        model.setLoading(false);
        co_return;
    }

    // The token goes into the store before anything else; should that fail,
    // the page shows it, since a new administrator's token exists nowhere else.
    std::shared_ptr<StoredTeam> team;
    try {
        // Throwing here sends a missing store through the same handler as a failed upsert, so the
        // token is shown in both cases.
        if (!model.m_environment.context)
            throw Error(tr("The team could not be stored."));
        // Stores the token from the server's reply under the normalised address, not the raw text
        // of the domain field.
        team = StoredTeam::upsert(address, user.token, *model.m_environment.context);
    } catch (...) {
        const QString reason = accounts::failureText(std::current_exception());
        VLOG_WARNING(accounts::logger(), QStringLiteral("[error] ") + reason);
        model.m_unsavedToken = user.token;
        model.m_unsavedReason = reason;
        Q_EMIT model.unsavedTokenChanged();
        model.setLoading(false);
        co_return;
    }
    accounts::reloadModels(model.m_environment);
    model.setLoading(false);
    // A team without an id is still reported as a success, with an empty string.
    Q_EMIT model.succeeded(team->id() ? team->id()->toString(QUuid::WithoutBraces) : QString());
}

} // namespace velmora
