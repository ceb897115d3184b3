#pragma once

// The names under which the chat input bar keeps its last choices in the
// restorable state of its window (not in a defaults suite).

#include <QString>

#include <array>
#include <optional>

namespace velmora {

enum class UserPreferencesKey { lastSelectedThinkingEffort, lastSelectedSearchEnabled, lastSelectedToolIDs };

inline constexpr std::array<UserPreferencesKey, 3> allUserPreferencesKeys = {
    UserPreferencesKey::lastSelectedThinkingEffort, UserPreferencesKey::lastSelectedSearchEnabled,
    UserPreferencesKey::lastSelectedToolIDs};

QString rawValue(UserPreferencesKey key);
// Exact, case-sensitive match of a key text.
std::optional<UserPreferencesKey> userPreferencesKeyFromRawValue(const QString &text);

} // namespace velmora
