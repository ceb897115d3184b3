#pragma once

// What a new chat window opens with. Stored as its raw value.

#include <QString>

#include <array>
#include <optional>

namespace velmora {

enum class DefaultNewChat { newChat, casualChat };

inline constexpr std::array<DefaultNewChat, 2> allDefaultNewChatCases = {DefaultNewChat::newChat,
                                                                         DefaultNewChat::casualChat};

QString rawValue(DefaultNewChat value);
// Exact, case-sensitive match of a raw value.
std::optional<DefaultNewChat> defaultNewChatFromRawValue(const QString &text);
// The label shown in pickers (translatable).
QString label(DefaultNewChat value);

} // namespace velmora
