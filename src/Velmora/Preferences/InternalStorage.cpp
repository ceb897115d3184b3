/*
 * Keeps five launch facts in a settings suite and signals their changes. Getters read the suite
 * each time; the cached members exist to tell whether a value differs from the one last seen.
 * Every setter goes through assign(), which writes only a differing value. The signal then comes
 * from defaultsChanged(), run by the suite's announcement, or from assign() itself when
 * observation is off or the property is ignored. Overloads of stored() and write() adapt each
 * property type to the suite.
 */
#include "Velmora/Preferences/InternalStorage.h"

#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"

namespace velmora {

namespace {

constexpr bool defaultIsFirstOpen = true;

// These names, after the prefix, are the keys in the suite: changing one would leave values
// already stored under the old name unread.
QString propertyName(InternalStorage::Property property)
{
    switch (property) {
    case InternalStorage::Property::isFirstOpen: return QStringLiteral("isFirstOpen");
    case InternalStorage::Property::firstSeenVersion: return QStringLiteral("firstSeenVersion");
    case InternalStorage::Property::firstSeenDate: return QStringLiteral("firstSeenDate");
    case InternalStorage::Property::lastSeenVersion: return QStringLiteral("lastSeenVersion");
    case InternalStorage::Property::lastSeenDate: return QStringLiteral("lastSeenDate");
    }
    return {};
}

// The value stored under key when it has the property's type; none otherwise.
std::optional<bool> stored(const SettingsStore &defaults, const QString &key, const bool *)
{
    return defaults.boolValue(key);
}

// The outer optional tells whether the suite holds a value of this type, the inner one is the
// property's own value. The unnamed pointer only selects the overload.
std::optional<std::optional<QString>> stored(const SettingsStore &defaults, const QString &key,
                                             const std::optional<QString> *)
{
    if (auto value = defaults.stringValue(key))
        return std::optional<QString>(*value);
    return std::nullopt;
}

std::optional<std::optional<QDateTime>> stored(const SettingsStore &defaults, const QString &key,
                                               const std::optional<QDateTime> *)
{
    if (auto value = defaults.dateValue(key))
        return std::optional<QDateTime>(*value);
    return std::nullopt;
}

// The null pointer is a type tag and is never dereferenced. value_or() removes just the outer
// optional, so the result has the property's type T, which may itself be an optional.
template<typename T>
T storedOr(const SettingsStore &defaults, const QString &key, const T &fallback)
{
    return stored(defaults, key, static_cast<const T *>(nullptr)).value_or(fallback);
}

void write(SettingsStore &defaults, const QString &key, bool value)
{
    defaults.setValue(key, value);
}

// An absent value is stored as a missing key, which later reads answer with their fallback.
template<typename T>
void write(SettingsStore &defaults, const QString &key, const std::optional<T> &value)
{
    if (value)
        defaults.setValue(key, *value);
    else
        defaults.remove(key);
}

} // namespace

InternalStorage::InternalStorage(SettingsStore *defaults, bool externalNotificationDisabled, QString prefix,
                                 QList<Property> ignoredProperties, QObject *parent)
    : QObject(parent),
      m_defaults(defaults ? *defaults : standardDefaults()),
      m_externalNotificationDisabled(externalNotificationDisabled),
      m_prefix(std::move(prefix)),
      m_ignored(std::move(ignoredProperties))
{
    // The context object ends the observation with this object. A write on
    // another thread reaches the handler on this object's thread.
    if (!m_externalNotificationDisabled)
        connect(&m_defaults, &SettingsStore::valueChanged, this, &InternalStorage::defaultsChanged);
}

InternalStorage::~InternalStorage() = default;

InternalStorage &InternalStorage::shared()
{
    // Allocated once and never deleted, so references to it stay valid until the process ends.
    static InternalStorage *const instance = new InternalStorage();
    return *instance;
}

// The prefix keeps instances over one suite apart: with "a." the first-open flag is stored as
// "a.isFirstOpen".
QString InternalStorage::key(Property property) const
{
    return m_prefix + propertyName(property);
}

bool InternalStorage::isFirstOpen() const
{
    return storedOr(m_defaults, key(Property::isFirstOpen), defaultIsFirstOpen);
}

std::optional<QString> InternalStorage::firstSeenVersion() const
{
    return storedOr(m_defaults, key(Property::firstSeenVersion), std::optional<QString>());
}

std::optional<QDateTime> InternalStorage::firstSeenDate() const
{
    return storedOr(m_defaults, key(Property::firstSeenDate), std::optional<QDateTime>());
}

std::optional<QString> InternalStorage::lastSeenVersion() const
{
    return storedOr(m_defaults, key(Property::lastSeenVersion), std::optional<QString>());
}

std::optional<QDateTime> InternalStorage::lastSeenDate() const
{
    return storedOr(m_defaults, key(Property::lastSeenDate), std::optional<QDateTime>());
}

template<typename T>
void InternalStorage::assign(Property property, T &cached, const T &value, void (InternalStorage::*changed)())
{
    const QString name = key(property);
    // The cached value serves as fallback, so a missing key counts as holding it and setting that
    // same value writes nothing.
    const T current = storedOr(m_defaults, name, cached);
    if (current == value)
        return;
    // The write must come before the cache is updated. When observing, defaultsChanged() runs
    // inside this call and compares the suite with the cache; a cache already holding the new
    // value would look unchanged and no signal would be sent.
    write(m_defaults, name, value);
    cached = value;
    // When observing, the suite announced the write synchronously and
    // defaultsChanged() has told the observers already.
    if (m_externalNotificationDisabled || m_ignored.contains(property))
        Q_EMIT(this->*changed)();
}

// Like the setters below, this hands assign() a property, its cached member and its signal; the
// three must belong together, as defaultsChanged() pairs them the same way.
void InternalStorage::setIsFirstOpen(bool value)
{
    assign(Property::isFirstOpen, m_isFirstOpen, value, &InternalStorage::isFirstOpenChanged);
}

void InternalStorage::setFirstSeenVersion(const std::optional<QString> &value)
{
    assign(Property::firstSeenVersion, m_firstSeenVersion, value, &InternalStorage::firstSeenVersionChanged);
}

void InternalStorage::setFirstSeenDate(const std::optional<QDateTime> &value)
{
    assign(Property::firstSeenDate, m_firstSeenDate, value, &InternalStorage::firstSeenDateChanged);
}

void InternalStorage::setLastSeenVersion(const std::optional<QString> &value)
{
    assign(Property::lastSeenVersion, m_lastSeenVersion, value, &InternalStorage::lastSeenVersionChanged);
}

void InternalStorage::setLastSeenDate(const std::optional<QDateTime> &value)
{
    assign(Property::lastSeenDate, m_lastSeenDate, value, &InternalStorage::lastSeenDateChanged);
}

// The announcement names no key: every property is checked again, in order.
void InternalStorage::defaultsChanged()
{
    auto recheck = [this](Property property, auto &cached, const auto &fallback, void (InternalStorage::*changed)()) {
        // An ignored property is announced by assign() alone, so a change made to it elsewhere in
        // the suite raises no signal here.
        if (m_ignored.contains(property))
            return;
        // The fallback is the property's default, not the cache as in assign(). That is how a
        // removal is noticed: a cached "1.2" whose key is gone compares with an absent value and
        // is announced.
        const auto now = storedOr(m_defaults, key(property), fallback);
        if (now == cached)
            return;
        // Updated before the signal, so that a slot which sets a property, and so re-enters this
        // handler, does not cause the same change to be announced twice.
        cached = now;
        Q_EMIT(this->*changed)();
    };
    recheck(Property::isFirstOpen, m_isFirstOpen, defaultIsFirstOpen, &InternalStorage::isFirstOpenChanged);
    recheck(Property::firstSeenVersion, m_firstSeenVersion, std::optional<QString>(),
            &InternalStorage::firstSeenVersionChanged);
    recheck(Property::firstSeenDate, m_firstSeenDate, std::optional<QDateTime>(),
            &InternalStorage::firstSeenDateChanged);
    recheck(Property::lastSeenVersion, m_lastSeenVersion, std::optional<QString>(),
            &InternalStorage::lastSeenVersionChanged);
    recheck(Property::lastSeenDate, m_lastSeenDate, std::optional<QDateTime>(), &InternalStorage::lastSeenDateChanged);
}

} // namespace velmora
