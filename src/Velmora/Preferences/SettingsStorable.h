#pragma once

// The value types that can be kept under a key of a defaults suite, with
// their stored forms:
//   QString, QByteArray, QDateTime, QUrl    the value itself; absent when missing or of another type
//   qint64, int, double, bool               absent when missing, else the stored value converted
//                                           (numbers, Booleans and numeric text convert; see SettingsStore)
//   std::vector<E> (E JSON-codable)         the JSON encoding of the array, stored as data; absent when
//                                           missing, not data or not decodable; not written when encoding fails
//   std::optional<T>                        T's form; writing an absent value removes the key
//   an enumeration declaring StorableRawValue<E>   its raw value, in the raw type's form
//
// read() never fails; a missing, mistyped or undecodable value reads as absent.

#include "Foundation/JsonRawValue.h"
#include "Velmora/Preferences/SettingsStore.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace velmora {

// Declared by an enumeration (or other value) that is stored as its raw value:
//   template<> struct StorableRawValue<MyTab> {
//       using Raw = QString;
//       static QString rawValue(MyTab);
//       static std::optional<MyTab> fromRawValue(const QString &);
//   };
template<typename T>
struct StorableRawValue;

template<typename T, typename Enable = void>
struct SettingsStorable;

template<>
struct SettingsStorable<QString> {
    static std::optional<QString> read(const SettingsStore &store, const QString &key) { return store.stringValue(key); }
    static void write(const QString &value, SettingsStore &store, const QString &key) { store.setValue(key, value); }
};

template<>
struct SettingsStorable<QByteArray> {
    static std::optional<QByteArray> read(const SettingsStore &store, const QString &key)
    {
        return store.dataValue(key);
    }
    static void write(const QByteArray &value, SettingsStore &store, const QString &key)
    {
        store.setValue(key, value);
    }
};

template<>
struct SettingsStorable<QDateTime> {
    static std::optional<QDateTime> read(const SettingsStore &store, const QString &key)
    {
        return store.dateValue(key);
    }
    static void write(const QDateTime &value, SettingsStore &store, const QString &key) { store.setValue(key, value); }
};

template<>
struct SettingsStorable<QUrl> {
    static std::optional<QUrl> read(const SettingsStore &store, const QString &key) { return store.urlValue(key); }
    static void write(const QUrl &value, SettingsStore &store, const QString &key) { store.setValue(key, value); }
};

template<>
struct SettingsStorable<qint64> {
    static std::optional<qint64> read(const SettingsStore &store, const QString &key)
    {
        return store.integerConverted(key);
    }
    static void write(qint64 value, SettingsStore &store, const QString &key) { store.setValue(key, qlonglong(value)); }
};

template<>
struct SettingsStorable<int> {
    static std::optional<int> read(const SettingsStore &store, const QString &key)
    {
        const auto value = store.integerConverted(key);
        if (!value)
            return std::nullopt;
        return int(std::clamp<qint64>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    static void write(int value, SettingsStore &store, const QString &key) { store.setValue(key, qlonglong(value)); }
};

template<>
struct SettingsStorable<double> {
    static std::optional<double> read(const SettingsStore &store, const QString &key)
    {
        return store.doubleConverted(key);
    }
    static void write(double value, SettingsStore &store, const QString &key) { store.setValue(key, value); }
};

template<>
struct SettingsStorable<bool> {
    static std::optional<bool> read(const SettingsStore &store, const QString &key) { return store.boolConverted(key); }
    static void write(bool value, SettingsStore &store, const QString &key) { store.setValue(key, value); }
};

template<typename E>
struct SettingsStorable<std::vector<E>> {
    static std::optional<std::vector<E>> read(const SettingsStore &store, const QString &key)
    {
        const auto data = store.dataValue(key);
        return data ? jsonArrayFromData<E>(*data) : std::nullopt;
    }
    static void write(const std::vector<E> &value, SettingsStore &store, const QString &key)
    {
        if (const auto data = jsonArrayData(value))
            store.setValue(key, *data);
        // else the previous value stays
    }
};

template<typename T>
struct SettingsStorable<std::optional<T>> {
    static std::optional<T> read(const SettingsStore &store, const QString &key)
    {
        return SettingsStorable<T>::read(store, key);
    }
    static void write(const std::optional<T> &value, SettingsStore &store, const QString &key)
    {
        if (value)
            SettingsStorable<T>::write(*value, store, key);
        else
            store.remove(key);
    }
};

template<typename T>
struct SettingsStorable<T, std::void_t<typename StorableRawValue<T>::Raw>> {
    using Raw = typename StorableRawValue<T>::Raw;
    static std::optional<T> read(const SettingsStore &store, const QString &key)
    {
        const auto raw = SettingsStorable<Raw>::read(store, key);
        if (!raw)
            return std::nullopt;
        return StorableRawValue<T>::fromRawValue(*raw);
    }
    static void write(const T &value, SettingsStore &store, const QString &key)
    {
        SettingsStorable<Raw>::write(StorableRawValue<T>::rawValue(value), store, key);
    }
};

} // namespace velmora
