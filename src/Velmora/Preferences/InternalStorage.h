#pragma once

// Facts about this installation kept in a defaults suite: whether the first
// launch is still to come, and the version and time of the first and of the
// last launch. Every read goes to the suite; a property whose key is absent or
// holds a value of another type reads as its default.
//
// Observers are told per property, and only when its value changes: on an
// assignment through this object (before the assignment returns) and when
// other code in this process writes the same keys in the same suite object
// (a change from another thread is handled on this object's thread).

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

class SettingsStore;

class InternalStorage : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isFirstOpen READ isFirstOpen WRITE setIsFirstOpen NOTIFY isFirstOpenChanged)
    Q_PROPERTY(std::optional<QString> firstSeenVersion READ firstSeenVersion WRITE setFirstSeenVersion NOTIFY
                   firstSeenVersionChanged)
    Q_PROPERTY(std::optional<QDateTime> firstSeenDate READ firstSeenDate WRITE setFirstSeenDate NOTIFY
                   firstSeenDateChanged)
    Q_PROPERTY(std::optional<QString> lastSeenVersion READ lastSeenVersion WRITE setLastSeenVersion NOTIFY
                   lastSeenVersionChanged)
    Q_PROPERTY(std::optional<QDateTime> lastSeenDate READ lastSeenDate WRITE setLastSeenDate NOTIFY
                   lastSeenDateChanged)

public:
    enum class Property { isFirstOpen, firstSeenVersion, firstSeenDate, lastSeenVersion, lastSeenDate };

    // defaults: the suite, the standard suite when null. externalNotificationDisabled:
    // changes made by other code are not reported. prefix: put in front of
    // every property name to form its key. ignoredProperties: changes of
    // these made by other code are not reported.
    explicit InternalStorage(SettingsStore *defaults = nullptr, bool externalNotificationDisabled = false,
                             QString prefix = {}, QList<Property> ignoredProperties = {}, QObject *parent = nullptr);
    ~InternalStorage() override;

    // Over the standard suite, with no prefix.
    static InternalStorage &shared();

    bool isFirstOpen() const;
    void setIsFirstOpen(bool value);
    std::optional<QString> firstSeenVersion() const;
    void setFirstSeenVersion(const std::optional<QString> &value);
    std::optional<QDateTime> firstSeenDate() const;
    void setFirstSeenDate(const std::optional<QDateTime> &value);
    std::optional<QString> lastSeenVersion() const;
    void setLastSeenVersion(const std::optional<QString> &value);
    std::optional<QDateTime> lastSeenDate() const;
    void setLastSeenDate(const std::optional<QDateTime> &value);

    QString key(Property property) const;

Q_SIGNALS:
    void isFirstOpenChanged();
    void firstSeenVersionChanged();
    void firstSeenDateChanged();
    void lastSeenVersionChanged();
    void lastSeenDateChanged();

private:
    template<typename T>
    void assign(Property property, T &cached, const T &value, void (InternalStorage::*changed)());
    void defaultsChanged();

    SettingsStore &m_defaults;
    bool m_externalNotificationDisabled;
    QString m_prefix;
    QList<Property> m_ignored;

    // The last value this object wrote or saw in the suite.
    bool m_isFirstOpen = true;
    std::optional<QString> m_firstSeenVersion;
    std::optional<QDateTime> m_firstSeenDate;
    std::optional<QString> m_lastSeenVersion;
    std::optional<QDateTime> m_lastSeenDate;
};

} // namespace velmora
