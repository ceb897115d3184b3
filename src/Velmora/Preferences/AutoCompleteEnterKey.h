#pragma once

// The key combination that triggers an inline autocompletion command typed in
// another application. The setting keeps its raw value as a string.

#include <QString>

#include <array>
#include <optional>

namespace velmora {

enum class AutoCompleteEnterKey { enter, shiftEnter };

inline constexpr std::array<AutoCompleteEnterKey, 2> allAutoCompleteEnterKeyCases = {AutoCompleteEnterKey::enter,
                                                                                     AutoCompleteEnterKey::shiftEnter};

QString rawValue(AutoCompleteEnterKey value);
// Exact, case-sensitive match of a raw value.
std::optional<AutoCompleteEnterKey> autoCompleteEnterKeyFromRawValue(const QString &text);
QString label(AutoCompleteEnterKey value);

} // namespace velmora
