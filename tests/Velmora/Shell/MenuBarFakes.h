/*
 * Test doubles that record what the shell hands them, so a test can read back an item's symbol and
 * text and run a hot key's handler by id.
 */
#pragma once

#include "Velmora/Shell/HotKeyRegistry.h"
#include "Velmora/Shell/StatusItem.h"

#include <QHash>

namespace velmora::test {

struct FakeStatusItem : StatusItem {
    QString symbol;
    QString description;
    void setImage(const QString &s, const QString &d) override
    {
        symbol = s;
        description = d;
    }
    QRect geometry() const override { return {}; }
};

struct FakeHotKeys : HotKeyRegistry {
    QHash<QString, QPair<KeyCombo, std::function<void()>>> keys;
    QStringList taken; // ids whose combination another program holds
    bool isAvailable() const override { return true; }
    bool registerHotKey(const QString &id, const KeyCombo &combo, std::function<void()> handler) override
    {
        // A held id is refused, not replaced, so a caller has to unregister it before it can
        // register a new combination.
        if (keys.contains(id) || taken.contains(id))
            return false;
        keys.insert(id, {combo, std::move(handler)});
        return true;
    }
    void unregisterHotKey(const QString &id) override { keys.remove(id); }
    bool isRegistered(const QString &id) const override { return keys.contains(id); }
    // The id must be registered: otherwise the handler is an empty std::function, and calling it
    // throws.
    void press(const QString &id) { keys.value(id).second(); }
};

} // namespace velmora::test
