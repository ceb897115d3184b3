// Raw values and labels of the small enumerations stored as settings.
#include "Velmora/Preferences/AutoCompleteEnterKey.h"
#include "Velmora/Preferences/DefaultNewChat.h"
#include "Velmora/Preferences/UserPreferencesKey.h"

#include <QCoreApplication>

namespace velmora {

namespace {
// Compares text with the raw value of each listed case, so parsing follows rawValue() without a
// second table. The match is exact: "newChat" is found, while "NewChat" gives std::nullopt. A case
// missing from the array cannot be parsed.
template<typename Enum, std::size_t N>
std::optional<Enum> caseWithRawValue(const std::array<Enum, N> &cases, const QString &text)
{
    for (Enum value : cases)
        if (rawValue(value) == text)
            return value;
    return std::nullopt;
}
} // namespace

// These strings are what defaultNewChatFromRawValue() matches against; after changing one, text
// saved with the old spelling no longer parses.
QString rawValue(DefaultNewChat value)
{
    switch (value) {
    case DefaultNewChat::newChat: return QStringLiteral("newChat");
    case DefaultNewChat::casualChat: return QStringLiteral("casualChat");
    }
    // Reached only when value holds a number outside the enumerators, since each case returns.
    return {};
}

std::optional<DefaultNewChat> defaultNewChatFromRawValue(const QString &text)
{
    return caseWithRawValue(allDefaultNewChatCases, text);
}

// Translated on each call, so the text follows the translators installed at that time; it must not
// be stored in place of the raw value.
QString label(DefaultNewChat value)
{
    switch (value) {
    case DefaultNewChat::newChat: return QCoreApplication::translate("DefaultNewChat", "New Chat");
    case DefaultNewChat::casualChat: return QCoreApplication::translate("DefaultNewChat", "Casual Chat");
    }
    return {};
}

QString rawValue(AutoCompleteEnterKey value)
{
    switch (value) {
    case AutoCompleteEnterKey::enter: return QStringLiteral("enter");
    case AutoCompleteEnterKey::shiftEnter: return QStringLiteral("shiftEnter");
    }
    return {};
}

std::optional<AutoCompleteEnterKey> autoCompleteEnterKeyFromRawValue(const QString &text)
{
    return caseWithRawValue(allAutoCompleteEnterKeyCases, text);
}

// Unlike the labels of DefaultNewChat, these key names do not go through translate() and read the
// same in every language.
QString label(AutoCompleteEnterKey value)
{
    switch (value) {
    case AutoCompleteEnterKey::enter: return QStringLiteral("Enter");
    case AutoCompleteEnterKey::shiftEnter: return QStringLiteral("Shift + Enter");
    }
    return {};
}

QString rawValue(UserPreferencesKey key)
{
    switch (key) {
    case UserPreferencesKey::lastSelectedThinkingEffort: return QStringLiteral("lastSelectedThinkingEffort");
    case UserPreferencesKey::lastSelectedSearchEnabled: return QStringLiteral("lastSelectedSearchEnabled");
    case UserPreferencesKey::lastSelectedToolIDs: return QStringLiteral("lastSelectedToolIDs");
    }
    return {};
}

// Text that names none of the listed keys gives std::nullopt.
std::optional<UserPreferencesKey> userPreferencesKeyFromRawValue(const QString &text)
{
    return caseWithRawValue(allUserPreferencesKeys, text);
}

} // namespace velmora
