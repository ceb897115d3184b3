/*
 * Layers the keyring over two settings suites. A read falls through the keyring, the shared suite
 * and the standard suite until one holds a value; a write goes to the keyring first, so a throw
 * there leaves the suites as they were. The proxy address is split from its password on the way in
 * and joined with it on the way out. Changes are announced by comparing old and new values, while
 * m_writingProxy mutes the suite's own report of the same write.
 */
#include "Velmora/Preferences/Credentials.h"

#include "Foundation/Logger.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"

#include <QUrl>

namespace velmora {

namespace {

Logger &credentialsLog()
{
    static Logger instance(QStringLiteral("Credentials"));
    return instance;
}

// The parts of a proxy address: the address without password, and the password.
struct ProxyParts {
    QString address;
    QString password;
};

ProxyParts splitProxy(const QString &text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.password().isEmpty())
        return {text, {}};
    ProxyParts parts;
    parts.password = url.password(QUrl::FullyDecoded);
    url.setPassword(QString());
    parts.address = url.toString();
    return parts;
}

QString joinProxy(const QString &address, const std::optional<QString> &password)
{
    if (!password || password->isEmpty())
        return address;
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.userName().isEmpty())
        return address;
    // DecodedMode takes the password literally, matching the decoded form from splitProxy(), so a
    // percent sign in it is not read as an escape.
    url.setPassword(*password, QUrl::DecodedMode);
    return url.toString();
}

} // namespace

Credentials::Credentials(SecretStore *secrets, SettingsStore &shared, SettingsStore &standard, QObject *parent)
    : QObject(parent), m_secrets(secrets), m_shared(shared), m_standard(standard)
{
    connect(&m_shared, &SettingsStore::valueChanged, this, [this](const QString &key) {
        if (!m_writingProxy && key == rawValue(StorageKey::httpsProxyUrl))
            Q_EMIT changed(StorageKey::httpsProxyUrl);
    });
}

Credentials &Credentials::shared()
{
    static Credentials *const instance = new Credentials(nullptr, sharedDefaults(), standardDefaults());
    return *instance;
}

SecretStore &Credentials::secrets() const
{
    return m_secrets ? *m_secrets : SecretStore::shared();
}

QString Credentials::value(StorageKey key) const
{
    Q_ASSERT(isCredential(key));
    try {
        if (auto stored = secrets().read(rawValue(key)))
            return *stored;
    } catch (const SecretStoreError &error) {
        VLOG_WARNING(credentialsLog(),
                     QStringLiteral("Cannot read \"%1\" from the keyring: %2").arg(rawValue(key), error.message()));
    }
    if (auto stored = m_shared.string(key))
        return *stored;
    if (auto stored = m_standard.string(key))
        return *stored;
    return {};
}

void Credentials::setValue(StorageKey key, const QString &value)
{
    Q_ASSERT(isCredential(key));
    // Read before the write and through the suites as well, so moving a clear copy into the
    // keyring with the same value emits nothing.
    const QString before = this->value(key);
    secrets().write(rawValue(key), value);
    bool removedClearCopy = false;
    for (SettingsStore *suite : {&m_shared, &m_standard}) {
        // Both suites must lose their copy: once an empty value has removed the keyring entry,
        // value() would fall back to a leftover and bring the old credential back.
        if (suite->contains(rawValue(key))) {
            suite->remove(rawValue(key));
            suite->eraseRemovedData();
            removedClearCopy = true;
        }
    }
    if (removedClearCopy)
        VLOG_INFO(credentialsLog(), QStringLiteral("Removed the clear copy of \"%1\" from the settings").arg(rawValue(key)));
    if (before != value)
        Q_EMIT changed(key);
}

void Credentials::prefetch() const
{
    QStringList accounts;
    for (StorageKey key : allStorageKeys)
        if (isCredential(key))
            accounts.append(rawValue(key));
    secrets().prefetch(accounts);
}

QString Credentials::proxyPasswordAccount()
{
    return rawValue(StorageKey::httpsProxyUrl) + QStringLiteral(".password");
}

QString Credentials::proxyUrl() const
{
    const QString address = m_shared.string(StorageKey::httpsProxyUrl).value_or(QString());
    if (address.isEmpty())
        return {};
    std::optional<QString> password;
    try {
        password = secrets().read(proxyPasswordAccount());
    } catch (const SecretStoreError &error) {
        VLOG_WARNING(credentialsLog(),
                     QStringLiteral("Cannot read the proxy password from the keyring: %1").arg(error.message()));
    }
    // After a failed read the password is still absent, so the address is returned without it.
    return joinProxy(address, password);
}

void Credentials::setProxyUrl(const QString &url)
{
    const QString before = proxyUrl();
    const ProxyParts parts = splitProxy(url);
    // The keyring first: when it fails, the suite keeps its previous address.
    secrets().write(proxyPasswordAccount(), parts.password);
    // Raised only after the keyring write, because a throw from that write would leave the flag
    // set and mute later changes of the address.
    m_writingProxy = true;
    m_shared.setValue(rawValue(StorageKey::httpsProxyUrl), parts.address);
    m_writingProxy = false;
    // Reads the joined address again, so a new password is announced even when the address in the
    // suite stays the same.
    if (before != proxyUrl())
        Q_EMIT changed(StorageKey::httpsProxyUrl);
}

} // namespace velmora
