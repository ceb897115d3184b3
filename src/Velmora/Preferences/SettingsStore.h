#pragma once

// One defaults suite: typed values under string keys, kept in one SQLite file.
//
// Values are property-list values: bool, qlonglong, double, QString, QByteArray,
// QDateTime, QUrl, and QVariantList / QVariantMap (string keys) made of them.
// Other integer and floating types are widened on write, QStringList becomes a
// list of strings; anything else is refused.
//
// Reads are served from a process cache of the whole suite. Every process that
// writes the file also bumps a change counter kept in a small memory-mapped
// file next to it ("<file>-changes"), so a read costs one atomic load when
// nothing changed and reloads the suite once after any write, ours or another
// process's: a value written elsewhere is seen at the next read.
//
// valueChanged(key) is emitted synchronously on the writing thread, after the
// value is stored and before the write returns, and only when the stored value
// actually changed. Writes made by other processes emit nothing.
//
// Any thread may read and write. The SQLite connection belongs to the thread
// of the application object; other threads use a short-lived connection of
// their own, so only the rare write or reload off that thread pays for it.

#include "Foundation/Error.h"
#include "Velmora/Preferences/StorageKey.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>

namespace velmora {

class SettingsStoreError : public Error {
public:
    using Error::Error;
};

class SettingsStore : public QObject {
    Q_OBJECT

public:
    // Opens the suite at filePath, creating the file (mode 0600) and its folder
    // (mode 0700) when needed. Throws SettingsStoreError when the file cannot be
    // opened as a suite.
    explicit SettingsStore(const QString &filePath, QObject *parent = nullptr);
    ~SettingsStore() override;

    // A suite file that is not used, and why: the folder or the file cannot
    // be written, or the file is no suite.
    struct NotSaved {
        QString path;
        QString reason;
    };
    // The suite at filePath; when it cannot be opened for writing, a suite
    // kept in memory stands in for it for as long as the object lives: it
    // starts with what the file holds (when it can be read) and keeps every
    // write, and the file and its folder are left exactly as they are (no
    // mode changed, nothing created beside them).
    static std::unique_ptr<SettingsStore> openOrStandIn(const QString &filePath, QObject *parent = nullptr);
    // Set when the object stands in for its file.
    const std::optional<NotSaved> &notSaved() const;

    QString filePath() const;

    // The stored value in its normalized form; an invalid QVariant when absent.
    QVariant object(const QString &key) const;
    bool contains(const QString &key) const;
    QStringList keys() const;

    // Stores value under key; an invalid (null) QVariant removes the key.
    // Returns false, storing nothing, when the value is not a property-list
    // value or the file cannot be written.
    bool setValue(const QString &key, const QVariant &value);
    bool remove(const QString &key);

    // Strict reads: the value only when it is stored with exactly that type
    // (a double read also takes a stored integer).
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> integerValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QByteArray> dataValue(const QString &key) const;
    std::optional<QDateTime> dateValue(const QString &key) const;
    std::optional<QUrl> urlValue(const QString &key) const;
    std::optional<QVariantList> arrayValue(const QString &key) const;
    std::optional<QVariantMap> dictionaryValue(const QString &key) const;

    // Lenient reads with the defaults system's conversions: absent only when
    // nothing is stored. Numbers and Booleans convert into each other, a text
    // is read from its leading number ("12" and "12abc" give 12, "abc" gives 0;
    // for a Boolean "true", "YES" or a non-zero number give true), any other
    // stored type gives 0 / false.
    std::optional<qint64> integerConverted(const QString &key) const;
    std::optional<double> doubleConverted(const QString &key) const;
    std::optional<bool> boolConverted(const QString &key) const;

    // The accessors addressed by a StorageKey.
    // The text stored under the key; none when absent or not text.
    std::optional<QString> string(StorageKey key) const;
    // Removes the key when value is null or an empty string, stores it
    // otherwise. Credential keys are kept in the keyring: a non-empty value for
    // one is refused (logged, nothing written, false returned); removing one is
    // allowed, which is how a clear copy is taken out of a suite.
    bool set(const QVariant &value, StorageKey key);

    // Makes values removed so far unrecoverable from the suite's files (the
    // journal is folded into the file and cleared; deleted content is zeroed).
    // Used after a secret has been taken out of a suite.
    void eraseRemovedData();

    // The normalized form a value is stored in, or none when it is not a
    // property-list value.
    static std::optional<QVariant> normalized(const QVariant &value);

Q_SIGNALS:
    void valueChanged(const QString &key);

private:
    struct InMemory {};
    SettingsStore(const QString &filePath, NotSaved why, InMemory, QObject *parent);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace velmora
