/*
 * Turns the settings table of the header into working code: a getter and a setter for each row,
 * and a list that links stored keys to change signals. A getter or setter packs the two suites and
 * the credentials into Stores and hands them to the row's form, which knows how that type is kept.
 * Setters emit nothing themselves. The signal comes back from the store: its change notice reaches
 * storeChanged, which looks the key up in bindings() and emits the matching signal, so writes by
 * others to the same store objects are announced in the same way.
 */
#include "Velmora/Preferences/UserSettings.h"

#include "Foundation/JsonRawValue.h"
#include "Foundation/Logger.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include <limits>
#include <mutex>
#include <vector>

namespace velmora {

namespace {

Logger &settingsLogger()
{
    static Logger instance(QStringLiteral("UserSettings"));
    return instance;
}

// Where one setting lives. The key is empty only for the plain "showDollar" name, and a setting in
// the credential location must have one, because Text dereferences it without a check.
struct SettingKey {
    QString name;
    StorageLocation location;
    std::optional<StorageKey> key;
};

SettingKey settingKey(StorageKey key)
{
    return {rawValue(key), storageLocation(key), key};
}

// The header's table names SK and SHOW_DOLLAR_KEY without defining them. They are needed only
// where an expansion uses the key column, as bindings() and the accessors below do; the header's
// own expansions drop that column.
#define SK(name) settingKey(StorageKey::name)
#define SHOW_DOLLAR_KEY SettingKey{QStringLiteral("showDollar"), StorageLocation::standard, std::nullopt}

struct Stores {
    SettingsStore &standard;
    SettingsStore &shared;
    Credentials &credentials;

    // Every location but standard gives the shared suite, credential included, so a form that can
    // meet a credential key has to branch off before it calls this.
    SettingsStore &suite(const SettingKey &key) const
    {
        return key.location == StorageLocation::standard ? standard : shared;
    }
};

// The stored forms of the table: how a property's type is read from and
// written to its store.
namespace forms {

struct Integer {
    static int read(const Stores &stores, const SettingKey &key, int fallback)
    {
        const auto value = stores.suite(key).integerValue(key.name);
        // The suite holds 64-bit integers, so a stored 3000000000 is above the int maximum of
        // 2147483647 and gives the fallback instead of a wrapped negative number.
        if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
            return fallback;
        return int(*value);
    }
    static void write(const Stores &stores, const SettingKey &key, int value)
    {
        // Widened to 64 bits, the integer form the suites store.
        stores.suite(key).setValue(key.name, qlonglong(value));
    }
};

struct Real {
    static double read(const Stores &stores, const SettingKey &key, double fallback)
    {
        return stores.suite(key).doubleValue(key.name).value_or(fallback);
    }
    static void write(const Stores &stores, const SettingKey &key, double value)
    {
        stores.suite(key).setValue(key.name, value);
    }
};

struct Boolean {
    static bool read(const Stores &stores, const SettingKey &key, bool fallback)
    {
        return stores.suite(key).boolValue(key.name).value_or(fallback);
    }
    static void write(const Stores &stores, const SettingKey &key, bool value)
    {
        stores.suite(key).setValue(key.name, value);
    }
};

// The one form that serves both suites and credentials; the key's location picks the path on each
// call.
struct Text {
    static QString read(const Stores &stores, const SettingKey &key, const QString &fallback)
    {
        if (key.location == StorageLocation::credential) {
            const QString value = stores.credentials.value(*key.key);
            // An empty credential counts as missing. In a suite only an absent value does: an
            // appIcon stored as "" reads back as "", not as "default".
            return value.isEmpty() ? fallback : value;
        }
        return stores.suite(key).stringValue(key.name).value_or(fallback);
    }
    static void write(const Stores &stores, const SettingKey &key, const QString &value)
    {
        if (key.location == StorageLocation::credential)
            stores.credentials.setValue(*key.key, value);
        else
            stores.suite(key).setValue(key.name, value);
    }
};

// A model's id: one line of printable text. Anything else under the key (a
// damaged suite, another program's value) is no model: its default is used,
// and that is logged once per value.
struct ModelId {
    static QString read(const Stores &stores, const SettingKey &key, const QString &fallback)
    {
        const std::optional<QString> value = stores.suite(key).stringValue(key.name);
        if (!value)
            return fallback;
        // Line breaks and tabs are control characters, so they fail here too, and the replacement
        // character is what undecodable bytes turn into. The limit counts UTF-16 units. An empty
        // text passes and is returned as it is.
        const bool readable = value->size() <= 512 && std::none_of(value->begin(), value->end(), [](QChar c) {
            return c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter;
        });
        if (readable)
            return *value;
        static QSet<QString> logged;
        // Remembered by setting name, so one key is reported once per process even if a different
        // unreadable value turns up under it later. Getters run often, and without this each read
        // would log again.
        if (!logged.contains(key.name)) {
            logged.insert(key.name);
            VLOG_WARNING(settingsLogger(), QStringLiteral("The setting \"%1\" holds no model id; its default is used.")
                                               .arg(key.name));
        }
        return fallback;
    }
    static void write(const Stores &stores, const SettingKey &key, const QString &value)
    {
        stores.suite(key).setValue(key.name, value);
    }
};

// The proxy address goes through its own pair of calls on Credentials, so the key is ignored here.
// The key still matters in bindings(), where its name is matched against change notices.
struct ProxyUrl {
    static QString read(const Stores &stores, const SettingKey &, const QString &fallback)
    {
        const QString value = stores.credentials.proxyUrl();
        return value.isEmpty() ? fallback : value;
    }
    static void write(const Stores &stores, const SettingKey &, const QString &value)
    {
        stores.credentials.setProxyUrl(value);
    }
};

struct NewChat {
    static DefaultNewChat read(const Stores &stores, const SettingKey &key, DefaultNewChat fallback)
    {
        const auto text = stores.suite(key).stringValue(key.name);
        if (!text)
            return fallback;
        // The fallback covers two cases: no text under the key, and a text that names no case.
        return defaultNewChatFromRawValue(*text).value_or(fallback);
    }
    static void write(const Stores &stores, const SettingKey &key, DefaultNewChat value)
    {
        stores.suite(key).setValue(key.name, rawValue(value));
    }
};

struct Selection {
    static SelectedProviderModel read(const Stores &stores, const SettingKey &key,
                                      const SelectedProviderModel &fallback)
    {
        const auto text = stores.suite(key).stringValue(key.name);
        if (!text)
            return fallback;
        return SelectedProviderModel::fromRawValue(*text).value_or(fallback);
    }
    static void write(const Stores &stores, const SettingKey &key, const SelectedProviderModel &value)
    {
        stores.suite(key).setValue(key.name, value.rawValue());
    }
};

// A list of strings kept as the JSON text of the array, "[]" when it cannot
// be encoded.
struct StringList {
    static QStringList read(const Stores &stores, const SettingKey &key, const QStringList &fallback)
    {
        const auto text = stores.suite(key).stringValue(key.name);
        const auto list = text ? jsonArrayFromRawValue<QString>(*text) : std::nullopt;
        // A stored "[]" is a valid empty list and is returned as such; only a missing or
        // undecodable text gives the fallback.
        return list ? QStringList(list->begin(), list->end()) : fallback;
    }
    static void write(const Stores &stores, const SettingKey &key, const QStringList &value)
    {
        // When the encoder gives no text, nothing is written and the list stored before stays.
        if (const auto text = jsonArrayRawValue(std::vector<QString>(value.begin(), value.end())))
            stores.suite(key).setValue(key.name, *text);
    }
};

} // namespace forms

using Signal = void (UserSettings::*)();

struct Binding {
    SettingKey key;
    bool viaCredentials; // credentials and the proxy address are announced by Credentials
    Signal signal;
};

// One row per setting, built on first use. The form is compared with ProxyUrl so that the proxy
// row counts as announced by Credentials whatever location its key has.
const std::vector<Binding> &bindings()
{
    static const std::vector<Binding> table = {
#define VELMORA_USER_SETTING_BINDING(name, setter, Type, form, key, defaultValue)                                      \
    Binding{key, std::is_same_v<forms::form, forms::ProxyUrl> || (key).location == StorageLocation::credential,          \
            &UserSettings::name##Changed},
        VELMORA_USER_SETTINGS(VELMORA_USER_SETTING_BINDING)
#undef VELMORA_USER_SETTING_BINDING
    };
    return table;
}

std::mutex providerMutex;
// The holder is made on first call, so it is ready even if a provider is set during static
// initialization. Hold providerMutex while using the reference.
std::function<QString()> &defaultModelIDProvider()
{
    static std::function<QString()> provider;
    return provider;
}

} // namespace

UserSettings::UserSettings(SettingsStore &standard, SettingsStore &shared, Credentials &credentials,
                           const std::function<QString()> &defaultModelID, QObject *parent)
    : QObject(parent), m_standard(standard), m_shared(shared), m_credentials(credentials)
{
    // Both ids are taken here and stay fixed for the life of the object. With no function given,
    // both defaults are empty texts.
    if (defaultModelID) {
        m_defaultModelID = defaultModelID();
        m_keyboardModelID = defaultModelID();
    }
    // A store's signal carries only the key name, so each connection adds the location it stands
    // for; equal names in different stores are thus kept apart.
    connect(&m_standard, &SettingsStore::valueChanged, this,
            [this](const QString &key) { storeChanged(StorageLocation::standard, key); });
    connect(&m_shared, &SettingsStore::valueChanged, this,
            [this](const QString &key) { storeChanged(StorageLocation::shared, key); });
    connect(&m_credentials, &Credentials::changed, this,
            [this](StorageKey key) { storeChanged(StorageLocation::credential, rawValue(key)); });
}

UserSettings::~UserSettings() = default;

UserSettings &UserSettings::shared()
{
    // Never deleted, so the reference stays valid until the process ends.
    static UserSettings *const instance =
        new UserSettings(standardDefaults(), sharedDefaults(), Credentials::shared(), [] {
            // The lock is held while the provider runs, so a provider must not call
            // setDefaultModelIDProvider, which would deadlock, nor shared(), whose instance is
            // still being made.
            std::lock_guard lock(providerMutex);
            auto &provider = defaultModelIDProvider();
            return provider ? provider() : QString();
        });
    return *instance;
}

// Has no effect on an instance shared() has already made, since that one took its ids in the
// constructor.
void UserSettings::setDefaultModelIDProvider(std::function<QString()> provider)
{
    std::lock_guard lock(providerMutex);
    defaultModelIDProvider() = std::move(provider);
}

void UserSettings::storeChanged(StorageLocation location, const QString &key)
{
    for (const Binding &binding : bindings()) {
        if (binding.key.name != key)
            continue;
        // A row answers to one source only. The proxy row, for example, reacts to a notice from
        // Credentials but not to a suite that reports the same key name. A key found in no row
        // emits nothing.
        const bool matches = location == StorageLocation::credential ? binding.viaCredentials
                                                                     : !binding.viaCredentials
                                                                           && binding.key.location == location;
        if (matches)
            (this->*binding.signal)();
    }
}

// Key and default are evaluated inside the member function on every call, which is why the table
// can name m_defaultModelID as a default. For example, setFontSize(18) runs Integer::write, which
// stores 18 as a 64-bit value under the fontSize key, and fontSize() reads it back through the
// range check.
#define VELMORA_USER_SETTING_DEFINITION(name, setter, Type, form, key, defaultValue)                                   \
    Type UserSettings::name() const                                                                                    \
    {                                                                                                                  \
        return forms::form::read(Stores{m_standard, m_shared, m_credentials}, key, defaultValue);                       \
    }                                                                                                                  \
    void UserSettings::setter(const Type &value)                                                                       \
    {                                                                                                                  \
        forms::form::write(Stores{m_standard, m_shared, m_credentials}, key, value);                                    \
    }
VELMORA_USER_SETTINGS(VELMORA_USER_SETTING_DEFINITION)
#undef VELMORA_USER_SETTING_DEFINITION

bool UserSettings::hasLegacyApiKey() const
{
    // Goes through the getters and stops at the first text that is not empty. All of these have an
    // empty default, so a setting that was never stored does not count.
    for (auto read : {&UserSettings::apiKey, &UserSettings::azureApiKey, &UserSettings::claudeApikey,
                      &UserSettings::geminiApiKey, &UserSettings::moonshotApiKey, &UserSettings::openRouterApiKey,
                      &UserSettings::mistralApiKey, &UserSettings::openAICompatibleEndpoint, &UserSettings::rekaApiKey,
                      &UserSettings::deepSeekApiKey, &UserSettings::githubModelsApiKey, &UserSettings::qwenApiKey,
                      &UserSettings::yiApiKey, &UserSettings::xAIApiKey, &UserSettings::zhipuApiKey}) {
        if (!(this->*read)().isEmpty())
            return true;
    }
    return false;
}

} // namespace velmora
