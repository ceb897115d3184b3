/*
 * Maps a StorageKey to its name and location, and a name or position back to the key. Both arrays
 * are generated from the one key table in enum order, so the enum value is the index into each.
 */
#include "Velmora/Preferences/StorageKey.h"

#include <QHash>

namespace velmora {

namespace {

const std::array<QString, storageKeyCount> &names()
{
    static const std::array<QString, storageKeyCount> table = {
#define VELMORA_STORAGE_KEY_NAME(name, location) QStringLiteral(#name),
        VELMORA_STORAGE_KEYS(VELMORA_STORAGE_KEY_NAME)
#undef VELMORA_STORAGE_KEY_NAME
    };
    return table;
}

constexpr std::array<StorageLocation, storageKeyCount> locations = {
#define VELMORA_STORAGE_KEY_LOCATION(name, location) StorageLocation::location,
    VELMORA_STORAGE_KEYS(VELMORA_STORAGE_KEY_LOCATION)
#undef VELMORA_STORAGE_KEY_LOCATION
};

} // namespace

const QString &rawValue(StorageKey key)
{
    return names()[indexOf(key)];
}

std::optional<StorageKey> storageKeyFromRawValue(QStringView text)
{
    static const QHash<QString, StorageKey> byName = [] {
        QHash<QString, StorageKey> map;
        for (StorageKey key : allStorageKeys)
            map.insert(rawValue(key), key);
        return map;
    }();
    auto it = byName.constFind(text.toString());
    if (it == byName.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<StorageKey> storageKeyAt(std::size_t index)
{
    // The index may be computed by the caller. It is unsigned, so a computation that falls below
    // zero wraps to a huge number and is refused here too.
    if (index >= storageKeyCount)
        return std::nullopt;
    return allStorageKeys[index];
}

StorageLocation storageLocation(StorageKey key)
{
    return locations[indexOf(key)];
}

} // namespace velmora
