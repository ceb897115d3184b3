#include "Velmora/Preferences/SecretServiceClient.h"

#include <gcrypt.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QMap>
#include <QMessageAuthenticationCode>
#include <QObject>
#include <QThread>

#include <optional>
#include <variant>

#include <sys/random.h>

#include <cerrno>

namespace velmora {
namespace secretservice {

const QString serviceName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString sessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString defaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");
const QString noPrompt = QStringLiteral("/");

using Attributes = QMap<QString, QString>;

// The Secret Service's (oayays): session, parameters (the IV), value, content type.
struct Secret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument &operator<<(QDBusArgument &argument, const Secret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Secret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

} // namespace secretservice
} // namespace velmora

Q_DECLARE_METATYPE(velmora::secretservice::Secret)

namespace velmora {
namespace secretservice {

// The second Oakley group (RFC 2409), which "dh-ietf1024-sha256-aes128-cbc-pkcs7" names, with generator 2.
constexpr char ietf1024Prime[] = "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22"
                                 "514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6"
                                 "F44C42E9A637ED6B0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381"
                                 "FFFFFFFFFFFFFFFF";
static_assert(sizeof(ietf1024Prime) - 1 == 256);
constexpr int primeBytes = 128;
constexpr int aesBytes = 16;

void wipe(QByteArray &bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

// The kernel's random bytes: libgcrypt's own generator would add 0.2 MB of
// its pages to the process's memory for the few bytes a session needs.
bool fillRandom(char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t got = getrandom(data, size_t(size), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= got;
    }
    return true;
}

bool initializeGcrypt()
{
    // Set up by whoever uses it first in the process (libsecret does the same check).
    static const bool ready = [] {
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P))
            return true;
        if (!gcry_check_version(GCRYPT_VERSION))
            return false;
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ready;
}

// One session's half of the key agreement, then its AES key.
class SessionKeys {
public:
    SessionKeys()
    {
        gcry_mpi_scan(&m_prime, GCRYMPI_FMT_HEX, ietf1024Prime, 0, nullptr);
        QByteArray bytes(primeBytes, '\0');
        do {
            gcry_mpi_release(m_private);
            m_private = nullptr;
            if (!fillRandom(bytes.data(), bytes.size()))
                break;
            bytes[0] = char(quint8(bytes.at(0)) & 0x7f); // below the prime
            gcry_mpi_scan(&m_private, GCRYMPI_FMT_USG, bytes.constData(), size_t(bytes.size()), nullptr);
        } while (gcry_mpi_cmp_ui(m_private, 1) <= 0);
        wipe(bytes);
    }
    // False when no random bytes could be had.
    bool isValid() const { return m_private != nullptr; }
    ~SessionKeys()
    {
        gcry_mpi_release(m_private); // libgcrypt wipes what it frees
        gcry_mpi_release(m_prime);
        wipe(m_key);
    }
    SessionKeys(const SessionKeys &) = delete;
    SessionKeys &operator=(const SessionKeys &) = delete;

    QByteArray publicKey() const
    {
        gcry_mpi_t generator = gcry_mpi_set_ui(nullptr, 2);
        gcry_mpi_t value = gcry_mpi_new(0);
        gcry_mpi_powm(value, generator, m_private, m_prime);
        QByteArray bytes = print(value);
        gcry_mpi_release(value);
        gcry_mpi_release(generator);
        return bytes;
    }

    enum class Agreement { agreed, invalidPeer, ambiguous };
    // The session key from the service's half: HKDF-SHA256 (no salt, no info)
    // over the shared number's big-endian bytes. A shared number with leading
    // zero bytes is "ambiguous": peers are known to differ on whether those
    // bytes count, so the caller opens another session instead.
    Agreement agree(const QByteArray &peerKey)
    {
        gcry_mpi_t peer = nullptr;
        if (peerKey.isEmpty() || peerKey.size() > primeBytes
            || gcry_mpi_scan(&peer, GCRYMPI_FMT_USG, peerKey.constData(), size_t(peerKey.size()), nullptr) != 0)
            return Agreement::invalidPeer;
        gcry_mpi_t limit = gcry_mpi_new(0);
        gcry_mpi_sub_ui(limit, m_prime, 1);
        const bool valid = gcry_mpi_cmp_ui(peer, 1) > 0 && gcry_mpi_cmp(peer, limit) < 0;
        gcry_mpi_release(limit);
        if (!valid) {
            gcry_mpi_release(peer);
            return Agreement::invalidPeer;
        }
        gcry_mpi_t shared = gcry_mpi_snew(primeBytes * 8);
        gcry_mpi_powm(shared, peer, m_private, m_prime);
        gcry_mpi_release(peer);
        QByteArray input = print(shared);
        gcry_mpi_release(shared);
        if (input.size() != primeBytes) {
            wipe(input);
            return Agreement::ambiguous;
        }
        QByteArray pseudoRandomKey = QMessageAuthenticationCode::hash(input, QByteArray(32, '\0'),
                                                                      QCryptographicHash::Sha256);
        m_key = QMessageAuthenticationCode::hash(QByteArray(1, '\x01'), pseudoRandomKey, QCryptographicHash::Sha256)
                    .left(aesBytes);
        wipe(pseudoRandomKey);
        wipe(input);
        return Agreement::agreed;
    }

    // AES-128-CBC with PKCS#7 padding; std::nullopt when the cipher text is no such thing.
    std::optional<QByteArray> decrypt(const QByteArray &iv, const QByteArray &cipherText) const
    {
        if (iv.size() != aesBytes || cipherText.isEmpty() || cipherText.size() % aesBytes != 0)
            return std::nullopt;
        QByteArray plain(cipherText.size(), '\0');
        gcry_cipher_hd_t cipher = nullptr;
        bool done = gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC, 0) == 0
            && gcry_cipher_setkey(cipher, m_key.constData(), size_t(m_key.size())) == 0
            && gcry_cipher_setiv(cipher, iv.constData(), size_t(iv.size())) == 0
            && gcry_cipher_decrypt(cipher, plain.data(), size_t(plain.size()), cipherText.constData(),
                                   size_t(cipherText.size()))
                == 0;
        gcry_cipher_close(cipher);
        const int pad = done ? int(quint8(plain.back())) : 0;
        done = done && pad >= 1 && pad <= aesBytes;
        for (int i = 1; done && i <= pad; ++i)
            done = int(quint8(plain.at(plain.size() - i))) == pad;
        if (!done) {
            wipe(plain);
            return std::nullopt;
        }
        plain.truncate(plain.size() - pad);
        return plain;
    }

    // The IV and the cipher text; std::nullopt when libgcrypt fails.
    std::optional<std::pair<QByteArray, QByteArray>> encrypt(const QByteArray &plainText) const
    {
        QByteArray iv(aesBytes, '\0');
        if (!fillRandom(iv.data(), iv.size()))
            return std::nullopt;
        const int pad = aesBytes - int(plainText.size() % aesBytes);
        QByteArray padded = plainText + QByteArray(pad, char(pad));
        QByteArray cipherText(padded.size(), '\0');
        gcry_cipher_hd_t cipher = nullptr;
        const bool done = gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC, 0) == 0
            && gcry_cipher_setkey(cipher, m_key.constData(), size_t(m_key.size())) == 0
            && gcry_cipher_setiv(cipher, iv.constData(), size_t(iv.size())) == 0
            && gcry_cipher_encrypt(cipher, cipherText.data(), size_t(cipherText.size()), padded.constData(),
                                   size_t(padded.size()))
                == 0;
        gcry_cipher_close(cipher);
        wipe(padded);
        if (!done)
            return std::nullopt;
        return std::make_pair(iv, cipherText);
    }

private:
    static QByteArray print(gcry_mpi_t value)
    {
        size_t length = 0;
        gcry_mpi_print(GCRYMPI_FMT_USG, nullptr, 0, &length, value);
        QByteArray bytes(qsizetype(length), '\0');
        gcry_mpi_print(GCRYMPI_FMT_USG, reinterpret_cast<unsigned char *>(bytes.data()), length, &length, value);
        return bytes;
    }

    gcry_mpi_t m_prime = nullptr;
    gcry_mpi_t m_private = nullptr;
    QByteArray m_key;
};

// Waits for a prompt's Completed signal (or for the service to go away).
class PromptWaiter : public QObject {
    Q_OBJECT
public:
    bool finished = false;
    bool dismissed = true;
    bool serviceLost = false;
    QVariant result;

public Q_SLOTS:
    void completed(bool wasDismissed, const QDBusVariant &value)
    {
        finished = true;
        dismissed = wasDismissed;
        result = value.variant();
        Q_EMIT done();
    }
    void lost()
    {
        finished = true;
        serviceLost = true;
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();
};

SecretServiceAnswer failureOf(const QDBusMessage &reply)
{
    // The codes QtKeychain gives libsecret's errors.
    QKeychain::Error code = QKeychain::OtherError;
    if (reply.errorName() == QLatin1String("org.freedesktop.Secret.Error.IsLocked"))
        code = QKeychain::AccessDenied;
    else if (reply.errorName() == QLatin1String("org.freedesktop.Secret.Error.NoSuchObject"))
        code = QKeychain::EntryNotFound;
    return {code, reply.errorMessage(), {}};
}

SecretServiceAnswer failure(QKeychain::Error code, const QString &text)
{
    return {code, text, {}};
}

SecretServiceAnswer dismissedPrompt()
{
    return failure(QKeychain::AccessDeniedByUser, QStringLiteral("The keyring's prompt was dismissed"));
}

bool isError(const QDBusMessage &reply)
{
    return reply.type() != QDBusMessage::ReplyMessage;
}

QList<QDBusObjectPath> pathsIn(const QVariant &value)
{
    return qdbus_cast<QList<QDBusObjectPath>>(value);
}

} // namespace secretservice

using namespace secretservice;

struct SecretServiceClient::Private {
    QDBusConnection connection;
    QDBusObjectPath session; // empty until opened
    std::unique_ptr<SessionKeys> keys; // none for a "plain" session
    std::unique_ptr<QDBusServiceWatcher> watcher;

    explicit Private(QDBusConnection bus)
        : connection(std::move(bus))
    {
        qDBusRegisterMetaType<Secret>();
        qDBusRegisterMetaType<Attributes>();
        watcher = std::make_unique<QDBusServiceWatcher>(serviceName, connection,
                                                        QDBusServiceWatcher::WatchForOwnerChange);
        // A session belongs to the service that opened it.
        QObject::connect(watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, watcher.get(),
                         [this] { dropSession(); });
    }

    QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(serviceName, path, interface, method);
        message.setArguments(arguments);
        QDBusMessage reply = connection.call(message, QDBus::Block);
        // A keyring daemon just started (by this very call, as the bus starts
        // services) owns its name a moment before it serves its main object:
        // it is asked again for up to two seconds.
        for (int attempt = 0; attempt < 40 && path == servicePath && interface == serviceInterface
             && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")
                 || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"));
             ++attempt) {
            QThread::msleep(50);
            reply = connection.call(message, QDBus::Block);
        }
        return reply;
    }

    void dropSession()
    {
        session = QDBusObjectPath();
        keys.reset();
    }

    std::optional<SecretServiceAnswer> openSession()
    {
        if (!session.path().isEmpty())
            return std::nullopt;
        if (!initializeGcrypt())
            return failure(QKeychain::OtherError, QStringLiteral("The keyring's encryption is not available"));
        for (int attempt = 0; attempt < 8; ++attempt) {
            auto sessionKeys = std::make_unique<SessionKeys>();
            if (!sessionKeys->isValid())
                return failure(QKeychain::OtherError, QStringLiteral("No random bytes for the keyring's session"));
            const QDBusMessage reply =
                call(servicePath, serviceInterface, QStringLiteral("OpenSession"),
                     {QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7"), QVariant::fromValue(QDBusVariant(sessionKeys->publicKey()))});
            if (isError(reply)) {
                // As libsecret does, a service without the encrypted session is spoken to in "plain".
                if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NotSupported"))
                    return failureOf(reply);
                const QDBusMessage plain = call(servicePath, serviceInterface, QStringLiteral("OpenSession"),
                                                {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
                if (isError(plain))
                    return failureOf(plain);
                session = qdbus_cast<QDBusObjectPath>(plain.arguments().value(1));
                return std::nullopt;
            }
            const QByteArray peer = qdbus_cast<QDBusVariant>(reply.arguments().value(0)).variant().toByteArray();
            const QDBusObjectPath opened = qdbus_cast<QDBusObjectPath>(reply.arguments().value(1));
            const SessionKeys::Agreement agreement = sessionKeys->agree(peer);
            if (agreement == SessionKeys::Agreement::agreed) {
                session = opened;
                keys = std::move(sessionKeys);
                return std::nullopt;
            }
            call(opened.path(), sessionInterface, QStringLiteral("Close"));
            if (agreement == SessionKeys::Agreement::invalidPeer)
                return failure(QKeychain::OtherError, QStringLiteral("The keyring answered with an invalid session key"));
        }
        return failure(QKeychain::OtherError, QStringLiteral("No session could be agreed with the keyring"));
    }

    // Runs a prompt the service asked for; std::nullopt when the prompt could not run.
    std::optional<PromptWaiter *> runPrompt(PromptWaiter &waiter, const QDBusObjectPath &prompt, SecretServiceAnswer &failed)
    {
        const QString path = prompt.path();
        connection.connect(serviceName, path, promptInterface, QStringLiteral("Completed"), &waiter,
                           SLOT(completed(bool, QDBusVariant)));
        const QMetaObject::Connection lost =
            QObject::connect(watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, &waiter, &PromptWaiter::lost);
        const QDBusMessage reply = call(path, promptInterface, QStringLiteral("Prompt"), {QString()});
        if (isError(reply)) {
            failed = failureOf(reply);
        } else if (!waiter.finished) {
            // Only this wait runs the keyring thread's loop; work posted meanwhile waits its turn.
            QEventLoop loop;
            QObject::connect(&waiter, &PromptWaiter::done, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QObject::disconnect(lost);
        connection.disconnect(serviceName, path, promptInterface, QStringLiteral("Completed"), &waiter,
                              SLOT(completed(bool, QDBusVariant)));
        if (isError(reply))
            return std::nullopt;
        if (waiter.serviceLost) {
            failed = failure(QKeychain::OtherError, QStringLiteral("The keyring went away while it asked for a password"));
            return std::nullopt;
        }
        return &waiter;
    }

    // The objects unlocked; dismissedPrompt() when the user dismissed the
    // service's prompt, another error when the service failed.
    std::variant<QList<QDBusObjectPath>, SecretServiceAnswer> unlock(const QList<QDBusObjectPath> &objects)
    {
        const QDBusMessage reply = call(servicePath, serviceInterface, QStringLiteral("Unlock"), {QVariant::fromValue(objects)});
        if (isError(reply))
            return failureOf(reply);
        const QDBusObjectPath prompt = qdbus_cast<QDBusObjectPath>(reply.arguments().value(1));
        if (prompt.path() == noPrompt)
            return pathsIn(reply.arguments().value(0));
        PromptWaiter waiter;
        SecretServiceAnswer failed;
        if (!runPrompt(waiter, prompt, failed))
            return failed;
        if (waiter.dismissed)
            return dismissedPrompt();
        return pathsIn(waiter.result);
    }

    // The secret of the first item that matches, unlocking it if need be;
    // std::nullopt in .first when there is none (or it stayed locked, and
    // dismissed is set when its unlock prompt was dismissed).
    std::pair<std::optional<QByteArray>, std::optional<SecretServiceAnswer>> lookup(const Attributes &attributes, bool &dismissed)
    {
        const QDBusMessage found = call(servicePath, serviceInterface, QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)});
        if (isError(found))
            return {std::nullopt, failureOf(found)};
        QList<QDBusObjectPath> unlocked = pathsIn(found.arguments().value(0));
        const QList<QDBusObjectPath> locked = pathsIn(found.arguments().value(1));
        if (unlocked.isEmpty() && !locked.isEmpty()) {
            auto answer = unlock({locked.first()});
            if (auto *failed = std::get_if<SecretServiceAnswer>(&answer)) {
                // As libsecret reads: a dismissed prompt finds nothing.
                if (failed->error != QKeychain::AccessDeniedByUser)
                    return {std::nullopt, *failed};
                dismissed = true;
            } else if (!std::get<QList<QDBusObjectPath>>(answer).isEmpty()) {
                unlocked = {locked.first()};
            }
        }
        if (unlocked.isEmpty())
            return {std::nullopt, std::nullopt};
        return secretOf(unlocked.first(), true);
    }

    std::pair<std::optional<QByteArray>, std::optional<SecretServiceAnswer>> secretOf(const QDBusObjectPath &item, bool retry)
    {
        if (auto failed = openSession())
            return {std::nullopt, *failed};
        const QDBusMessage reply = call(servicePath, serviceInterface, QStringLiteral("GetSecrets"),
                                        {QVariant::fromValue(QList<QDBusObjectPath>{item}), QVariant::fromValue(session)});
        if (isError(reply)) {
            if (retry && reply.errorName() == QLatin1String("org.freedesktop.Secret.Error.NoSession")) {
                dropSession();
                return secretOf(item, false);
            }
            return {std::nullopt, failureOf(reply)};
        }
        QMap<QDBusObjectPath, Secret> secrets;
        reply.arguments().value(0).value<QDBusArgument>() >> secrets;
        auto it = secrets.find(item);
        if (it == secrets.end())
            return {std::nullopt, std::nullopt};
        if (!keys)
            return {it->value, std::nullopt};
        std::optional<QByteArray> plain = keys->decrypt(it->parameters, it->value);
        if (!plain)
            return {std::nullopt, failure(QKeychain::OtherError, QStringLiteral("The keyring's answer could not be decrypted"))};
        return {plain, std::nullopt};
    }

    std::optional<Secret> secretFor(const QByteArray &plain, SecretServiceAnswer &failed)
    {
        Secret secret{session, {}, plain, QStringLiteral("text/plain")};
        if (keys) {
            auto encrypted = keys->encrypt(plain);
            if (!encrypted) {
                failed = failure(QKeychain::OtherError, QStringLiteral("The secret could not be encrypted"));
                return std::nullopt;
            }
            secret.parameters = encrypted->first;
            secret.value = encrypted->second;
        }
        return secret;
    }

    SecretServiceAnswer store(const QString &service, const QString &account, const QString &value)
    {
        const QVariantMap properties{
            {QStringLiteral("org.freedesktop.Secret.Item.Label"), service},
            {QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
             QVariant::fromValue(Attributes{{QStringLiteral("user"), account},
                                            {QStringLiteral("server"), service},
                                            {QStringLiteral("type"), QStringLiteral("plaintext")},
                                            {QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain")}})}};
        bool unlocked = false;
        bool createdCollection = false;
        bool reopened = false;
        for (;;) {
            if (auto failed = openSession())
                return *failed;
            QByteArray plain = value.toUtf8();
            SecretServiceAnswer failed;
            const std::optional<Secret> secret = secretFor(plain, failed);
            wipe(plain);
            if (!secret)
                return failed;
            const QDBusMessage reply = call(defaultCollection, collectionInterface, QStringLiteral("CreateItem"),
                                            {properties, QVariant::fromValue(*secret), true});
            if (!isError(reply)) {
                const QDBusObjectPath prompt = qdbus_cast<QDBusObjectPath>(reply.arguments().value(1));
                if (prompt.path() == noPrompt)
                    return {};
                PromptWaiter waiter;
                if (!runPrompt(waiter, prompt, failed))
                    return failed;
                if (waiter.dismissed)
                    return dismissedPrompt();
                return {};
            }
            const QString error = reply.errorName();
            if (error == QLatin1String("org.freedesktop.Secret.Error.IsLocked") && !unlocked) {
                // As libsecret does: ask once to unlock the collection, then
                // try again. A dismissed prompt fails as it fails a removal
                // (libsecret tries again and fails as locked, which the user
                // was told as a keyring not there).
                unlocked = true;
                auto answer = unlock({QDBusObjectPath(defaultCollection)});
                if (auto *unlockFailed = std::get_if<SecretServiceAnswer>(&answer))
                    return *unlockFailed;
                continue;
            }
            if ((error == QLatin1String("org.freedesktop.Secret.Error.NoSuchObject")
                 || error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
                && !createdCollection) {
                // No default collection yet: make one, as libsecret does.
                createdCollection = true;
                if (auto collectionFailed = createDefaultCollection())
                    return *collectionFailed;
                continue;
            }
            if (error == QLatin1String("org.freedesktop.Secret.Error.NoSession") && !reopened) {
                reopened = true;
                dropSession();
                continue;
            }
            return failureOf(reply);
        }
    }

    std::optional<SecretServiceAnswer> createDefaultCollection()
    {
        const QDBusMessage reply =
            call(servicePath, serviceInterface, QStringLiteral("CreateCollection"),
                 {QVariantMap{{QStringLiteral("org.freedesktop.Secret.Collection.Label"), QStringLiteral("Default keyring")}},
                  QStringLiteral("default")});
        if (isError(reply))
            return failureOf(reply);
        const QDBusObjectPath prompt = qdbus_cast<QDBusObjectPath>(reply.arguments().value(1));
        if (prompt.path() == noPrompt)
            return std::nullopt;
        PromptWaiter waiter;
        SecretServiceAnswer failed;
        if (!runPrompt(waiter, prompt, failed))
            return failed;
        if (waiter.dismissed)
            return dismissedPrompt();
        return std::nullopt;
    }
};

SecretServiceClient::SecretServiceClient(QDBusConnection connection)
    : d(std::make_unique<Private>(std::move(connection)))
{
}

// The service closes the session when the connection goes.
SecretServiceClient::~SecretServiceClient() = default;

SecretServiceAnswer SecretServiceClient::read(const QString &service, const QString &account)
{
    // Text first, then binary data, as QtKeychain reads.
    bool dismissed = false;
    for (const QString &type : {QStringLiteral("plaintext"), QStringLiteral("base64")}) {
        auto [value, failed] = d->lookup(
            {{QStringLiteral("user"), account}, {QStringLiteral("server"), service}, {QStringLiteral("type"), type}},
            dismissed);
        if (failed)
            return *failed;
        if (value) {
            if (type == QLatin1String("base64"))
                *value = QByteArray::fromBase64(*value);
            SecretServiceAnswer answer{QKeychain::NoError, {}, QString::fromUtf8(*value)};
            wipe(*value);
            return answer;
        }
    }
    SecretServiceAnswer none = failure(QKeychain::EntryNotFound, QStringLiteral("Entry not found"));
    none.promptDismissed = dismissed;
    return none;
}

SecretServiceAnswer SecretServiceClient::write(const QString &service, const QString &account, const QString &value)
{
    return d->store(service, account, value);
}

SecretServiceAnswer SecretServiceClient::remove(const QString &service, const QString &account)
{
    // Every item of the account, whatever its type. Locked ones are unlocked
    // first (the service's prompt): libsecret leaves them and calls the
    // removal done, which would tell the user a key is gone that is still
    // there. Nothing is removed unless all of them can be.
    const QDBusMessage found =
        d->call(servicePath, serviceInterface, QStringLiteral("SearchItems"),
                {QVariant::fromValue(Attributes{{QStringLiteral("user"), account}, {QStringLiteral("server"), service}})});
    if (isError(found))
        return failureOf(found);
    const QList<QDBusObjectPath> locked = pathsIn(found.arguments().value(1));
    if (!locked.isEmpty()) {
        auto answer = d->unlock(locked);
        if (auto *failed = std::get_if<SecretServiceAnswer>(&answer))
            return *failed;
        if (std::get<QList<QDBusObjectPath>>(answer).isEmpty())
            return dismissedPrompt();
    }
    // An item still locked fails its Delete with the service's own message.
    for (const QDBusObjectPath &item : pathsIn(found.arguments().value(0)) + locked) {
        const QDBusMessage reply = d->call(item.path(), itemInterface, QStringLiteral("Delete"));
        if (isError(reply))
            return failureOf(reply);
        const QDBusObjectPath prompt = qdbus_cast<QDBusObjectPath>(reply.arguments().value(0));
        if (prompt.path() != noPrompt) {
            PromptWaiter waiter;
            SecretServiceAnswer failed;
            if (!d->runPrompt(waiter, prompt, failed))
                return failed;
            if (waiter.dismissed)
                return dismissedPrompt();
        }
    }
    return {};
}

bool SecretServiceClient::desktopKeepsKeysInKWallet()
{
    // QtKeychain's choice: KDE sessions of versions 4 and 5 use KWallet.
    const QByteArray current = qgetenv("XDG_CURRENT_DESKTOP");
    bool kde = current == "KDE";
    if (current != "GNOME" && current != "Unity" && current != "XFCE" && !kde)
        kde = qgetenv("DESKTOP_SESSION") == "kde";
    if (!kde)
        return false;
    const QByteArray version = qgetenv("KDE_SESSION_VERSION");
    return version == "4" || version == "5";
}

} // namespace velmora

#include "SecretServiceClient.moc"
