/*
 * Converts the list of key bindings between its stored JSON text and memory, and finds, replaces
 * and removes entries by id. Reading sorts array elements into decoded bindings and raw unreadable
 * texts, dropping repeated ids; writing joins the two groups again. The settings adapter at the
 * end wraps both directions and turns exceptions into an absent value or a skipped write.
 */
#include "Velmora/AppShell/MenuBarKeyBindings.h"

#include "Foundation/Json.h"

#include <QSet>

namespace velmora {

// The result points into the vector, so a put that appends or a remove can leave it dangling.
const ConversationKeyBinding *MenuBarKeyBindings::find(const QString &id) const
{
    for (const ConversationKeyBinding &binding : bindings)
        if (binding.conversationID == id)
            return &binding;
    return nullptr;
}

void MenuBarKeyBindings::put(const ConversationKeyBinding &binding)
{
    for (ConversationKeyBinding &stored : bindings) {
        if (stored.conversationID == binding.conversationID) {
            stored = binding;
            return;
        }
    }
    bindings.push_back(binding);
}

bool MenuBarKeyBindings::remove(const QString &id)
{
    const auto before = bindings.size();
    std::erase_if(bindings, [&](const ConversationKeyBinding &binding) { return binding.conversationID == id; });
    return bindings.size() != before;
}

MenuBarKeyBindings MenuBarKeyBindings::fromJson(const QByteArray &text)
{
    const Json array = json::parse(text);
    if (!array.is_array())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QString(), QStringLiteral("not a list of key bindings"));
    MenuBarKeyBindings list;
    QSet<QString> ids;
    for (const Json &entry : array) {
        try {
            const auto binding = json::decode<ConversationKeyBinding>(entry);
            // With stored ids A, B, A the third entry goes into neither list, so the next write no
            // longer contains it.
            if (!ids.contains(binding.conversationID)) {
                ids.insert(binding.conversationID);
                list.bindings.push_back(binding);
            }
        } catch (const std::exception &) {
            list.unreadable << json::dump(entry);
        }
    }
    return list;
}

QByteArray MenuBarKeyBindings::toJson() const
{
    Json array = Json::array();
    for (const ConversationKeyBinding &binding : bindings)
        array.push_back(Json(binding));
    // Unreadable entries end up behind the readable ones: a bad X stored before A is written back
    // as A, X.
    for (const QByteArray &entry : unreadable)
        array.push_back(json::parse(entry));
    return json::dump(array);
}

std::optional<MenuBarKeyBindings> SettingsStorable<MenuBarKeyBindings>::read(const SettingsStore &store,
                                                                                const QString &key)
{
    const auto data = store.dataValue(key);
    if (!data)
        return std::nullopt;
    try {
        return MenuBarKeyBindings::fromJson(*data);
    } catch (const std::exception &) {
        // Damaged text gives the same answer as a missing setting.
        return std::nullopt;
    }
}

void SettingsStorable<MenuBarKeyBindings>::write(const MenuBarKeyBindings &value, SettingsStore &store,
                                                     const QString &key)
{
    QByteArray data;
    try {
        data = value.toJson();
    } catch (const std::exception &) {
        return; // the previous value stays
    }
    store.setValue(key, data);
}

} // namespace velmora
