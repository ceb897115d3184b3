#pragma once

// The desktop's Secret Service spoken over the process's own D-Bus connection
// (Qt's, which the application opens at launch anyway), so that reading a key
// loads no further libraries: the session is the encrypted one
// ("dh-ietf1024-sha256-aes128-cbc-pkcs7", key agreement and cipher from
// libgcrypt, which the D-Bus library already brought into the process), and
// no secret crosses the bus in clear.
//
// Items are the ones QtKeychain makes through libsecret, which earlier builds
// used for every key: attributes "user" (the account), "server" (the service)
// and "type" ("plaintext", or "base64" for binary data), schema
// "org.qt.keychain", labelled with the service name, in the collection behind
// the "default" alias. Lookups and stores follow libsecret's steps on the
// same answers, so a locked or missing keyring answers as before: a read of a
// locked item asks the service to unlock it (its prompt) and finds nothing
// when the prompt is dismissed, and a store into a locked collection asks to
// unlock it too. Two answers differ: a store whose prompt is dismissed fails
// as access denied by the user (libsecret tries again and fails as locked,
// with the service's words), and a removal asks to unlock locked items
// (libsecret leaves them alone and reports the removal done) and fails the
// same way when the prompt is dismissed.
//
// Blocking: made and used on one thread (the keyring thread), whose event
// loop runs only while a prompt waits for the user.

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QString>

#include <memory>

namespace velmora {

struct SecretServiceAnswer {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text; // what a read found
    // A read found nothing because an item's unlock prompt was dismissed: the
    // key may be there.
    bool promptDismissed = false;
};

class SecretServiceClient {
public:
    explicit SecretServiceClient(QDBusConnection connection);
    ~SecretServiceClient();

    SecretServiceAnswer read(const QString &service, const QString &account);
    SecretServiceAnswer write(const QString &service, const QString &account, const QString &value);
    SecretServiceAnswer remove(const QString &service, const QString &account);

    // Whether QtKeychain would keep keys in KWallet on this desktop (KDE 4 and
    // Plasma 5 sessions) rather than in the Secret Service: there the keys
    // stay where it keeps them.
    static bool desktopKeepsKeysInKWallet();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace velmora
