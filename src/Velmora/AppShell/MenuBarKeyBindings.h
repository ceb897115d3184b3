#pragma once

// The stored list "menuBarKeyBindings" as the menu bar and its settings page
// read it: every binding that can be read, one per menu-bar id (the first one
// stored; a binding stored twice is one binding), and, kept as they were
// stored, the entries that cannot be read (an unknown key, say), so that one
// such entry neither hides the others nor is lost by the next write. Stored
// as the JSON text of an array of binding objects.

#include "Velmora/AppShell/KeyCombo.h"
#include "Velmora/Preferences/SettingsStorable.h"

#include <QByteArrayList>

#include <vector>

namespace velmora {

struct MenuBarKeyBindings {
    std::vector<ConversationKeyBinding> bindings;
    QByteArrayList unreadable; // each the JSON text of one stored entry

    // The binding of an id, null when it has none.
    const ConversationKeyBinding *find(const QString &id) const;
    // Replaces the binding of its id where it stands, or adds it at the end.
    void put(const ConversationKeyBinding &binding);
    // Removes the binding of an id; false when it had none.
    bool remove(const QString &id);

    static MenuBarKeyBindings fromJson(const QByteArray &text); // throws on text that is no JSON array
    QByteArray toJson() const;

    friend bool operator==(const MenuBarKeyBindings &, const MenuBarKeyBindings &) = default;
};

template<>
struct SettingsStorable<MenuBarKeyBindings> {
    static std::optional<MenuBarKeyBindings> read(const SettingsStore &store, const QString &key);
    static void write(const MenuBarKeyBindings &value, SettingsStore &store, const QString &key);
};

} // namespace velmora
