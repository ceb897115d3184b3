#pragma once

// The credential settings: the StorageKey cases whose location is
// StorageLocation::credential, kept in the keyring under their key names.
//
// Reading takes the keyring's value; when the keyring holds none, a value
// still found in a defaults suite under that key (shared first, then
// standard) is read instead, until the launch sequence moves it into the
// keyring (moveCredentialsIntoKeyring). Writing goes to the keyring only and
// then removes any clear copy from the suites.
//
// The HTTPS proxy address is a shared setting, but a password inside it is a
// secret: the suite keeps the address without it and the keyring keeps the
// password under proxyPasswordAccount().

#include "Velmora/Preferences/StorageKey.h"

#include <QObject>
#include <QString>

namespace velmora {

class SecretStore;
class SettingsStore;

class Credentials : public QObject {
    Q_OBJECT

public:
    // secrets may be null: SecretStore::shared() is then asked at each use.
    Credentials(SecretStore *secrets, SettingsStore &shared, SettingsStore &standard, QObject *parent = nullptr);

    // Over SecretStore::shared(), sharedDefaults() and standardDefaults().
    static Credentials &shared();

    // The credential's value, "" when there is none. Never throws: when the
    // keyring cannot be reached this is logged (without any value) and the
    // suites are consulted.
    QString value(StorageKey key) const;
    // Stores value in the keyring (an empty value removes it) and removes
    // clear copies from the suites. Throws SecretStoreError when the keyring
    // cannot be reached; nothing is then changed anywhere.
    void setValue(StorageKey key, const QString &value);

    // The proxy address with its password, "" when none is set.
    QString proxyUrl() const;
    // Stores the address without password in the shared suite and the
    // password in the keyring. Throws SecretStoreError (and changes nothing)
    // when a password must be stored and the keyring cannot be reached.
    void setProxyUrl(const QString &url);
    static QString proxyPasswordAccount();
    // Starts reading every credential from the keyring in the background: at
    // launch, the first window asks for most of them before its first frame,
    // and each first read is a round trip to the Secret Service.
    void prefetch() const;

    SecretStore &secrets() const;
    SettingsStore &sharedSuite() const { return m_shared; }
    SettingsStore &standardSuite() const { return m_standard; }

Q_SIGNALS:
    // A credential's value (or the proxy address, as StorageKey::httpsProxyUrl)
    // changed through this object, or the proxy address changed in the suite.
    void changed(velmora::StorageKey key);

private:
    SecretStore *m_secrets;
    SettingsStore &m_shared;
    SettingsStore &m_standard;
    bool m_writingProxy = false;
};

} // namespace velmora
