/*
 * Translates between ways of naming a key: Unicode characters, key names, X keysyms and the
 * trigger text for the shortcuts portal. The Keysym functions are look-ups without lasting
 * effects, and GlobalKeyListener fills its modifier table from modifierOf. portalTrigger goes the
 * other way, from a chord to text.
 */
#include "DesktopIntegration/KeyChord.h"

#include <QHash>
#include <QStringList>

#define XK_MISCELLANY
#define XK_LATIN1
#define XK_LATIN9
#define XK_KATAKANA
#include <X11/keysymdef.h>

#include <xkbcommon/xkbcommon.h>

namespace velmora {

std::uint32_t Keysym::fromUnicode(char32_t scalar)
{
    // These control characters stand for keys with keysyms of their own; both line ends become
    // Return.
    switch (scalar) {
    case U'\n':
    case U'\r':
        return Return;
    case U'\t':
        return Tab;
    case U'\b':
        return BackSpace;
    default:
        break;
    }
    // Printable Latin-1 characters have keysyms equal to their code: U+00E9 gives 0xe9.
    if ((scalar >= 0x20 && scalar <= 0x7e) || (scalar >= 0xa0 && scalar <= 0xff))
        return std::uint32_t(scalar);
    // Other characters use the Unicode keysym range: the euro sign U+20AC becomes 0x010020AC.
    return 0x01000000u | std::uint32_t(scalar);
}

std::optional<KeyModifier> Keysym::modifierOf(std::uint32_t keysym)
{
    switch (keysym) {
    case Shift_L:
    case Shift_R:
        return KeyModifier::Shift;
    case Control_L:
    case Control_R:
        return KeyModifier::Control;
    // Meta counts as Alt, so either keysym yields the same modifier bit.
    case Alt_L:
    case Alt_R:
    case Meta_L:
    case Meta_R:
        return KeyModifier::Alt;
    case Super_L:
    case Super_R:
        return KeyModifier::Super;
    default:
        return std::nullopt;
    }
}

std::uint32_t Keysym::fromKeyName(const QString &name)
{
    // Names stand for keys, not for what X calls them: delete is XK_BackSpace, and forwardDelete
    // is XK_Delete.
    static const QHash<QString, std::uint32_t> named = {
        {"one", XK_1}, {"two", XK_2}, {"three", XK_3}, {"four", XK_4}, {"five", XK_5}, {"six", XK_6},
        {"seven", XK_7}, {"eight", XK_8}, {"nine", XK_9}, {"zero", XK_0}, {"equal", XK_equal}, {"minus", XK_minus},
        {"rightBracket", XK_bracketright}, {"leftBracket", XK_bracketleft}, {"quote", XK_apostrophe},
        {"semicolon", XK_semicolon}, {"backslash", XK_backslash}, {"comma", XK_comma}, {"slash", XK_slash},
        {"period", XK_period}, {"grave", XK_grave}, {"keypadDecimal", XK_KP_Decimal},
        {"keypadMultiply", XK_KP_Multiply}, {"keypadPlus", XK_KP_Add}, {"keypadClear", XK_Clear},
        {"keypadDivide", XK_KP_Divide}, {"keypadEnter", XK_KP_Enter}, {"keypadMinus", XK_KP_Subtract},
        {"keypadEquals", XK_KP_Equal}, {"keypadZero", XK_KP_0}, {"keypadOne", XK_KP_1}, {"keypadTwo", XK_KP_2},
        {"keypadThree", XK_KP_3}, {"keypadFour", XK_KP_4}, {"keypadFive", XK_KP_5}, {"keypadSix", XK_KP_6},
        {"keypadSeven", XK_KP_7}, {"keypadEight", XK_KP_8}, {"keypadNine", XK_KP_9}, {"return", XK_Return},
        {"tab", XK_Tab}, {"space", XK_space}, {"delete", XK_BackSpace}, {"escape", XK_Escape}, {"help", XK_Help},
        {"home", XK_Home}, {"pageUp", XK_Page_Up}, {"forwardDelete", XK_Delete}, {"end", XK_End},
        {"pageDown", XK_Page_Down}, {"leftArrow", XK_Left}, {"rightArrow", XK_Right}, {"downArrow", XK_Down},
        {"upArrow", XK_Up}, {"yen", XK_yen}, {"underscore", XK_underscore}, {"keypadComma", XK_KP_Separator},
        {"eisu", XK_Eisu_toggle}, {"kana", XK_Kana_Lock}, {"atSign", XK_at}, {"caret", XK_asciicircum},
        {"colon", XK_colon}, {"section", XK_section},
    };
    if (auto it = named.constFind(name); it != named.cend())
        return *it;
    // The letter keysyms are consecutive, so c gives XK_a + 2. Capital letters do not match and
    // end at 0.
    if (name.size() == 1 && name.at(0) >= u'a' && name.at(0) <= u'z')
        return XK_a + std::uint32_t(name.at(0).unicode() - u'a');
    // For f5, toInt yields 5 and the result is XK_F1 + 4. A plain f was taken as a letter above;
    // f0 and f21 fall through to 0.
    if (name.size() >= 2 && name.front() == u'f') {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 20)
            return XK_F1 + std::uint32_t(n - 1);
    }
    return 0;
}

QString KeyChord::portalTrigger() const
{
    // The order is fixed whatever the chord: Control and Alt with XK_g give CTRL+ALT+g.
    QStringList parts;
    if (modifiers & KeyModifier::Control)
        parts << QStringLiteral("CTRL");
    if (modifiers & KeyModifier::Alt)
        parts << QStringLiteral("ALT");
    if (modifiers & KeyModifier::Shift)
        parts << QStringLiteral("SHIFT");
    if (modifiers & KeyModifier::Super)
        parts << QStringLiteral("LOGO");
    char name[64] = {};
    // Without a name for the keysym the whole trigger is empty, modifiers included, and
    // portalShortcuts then sends no preference.
    if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0)
        return {};
    parts << QString::fromLatin1(name);
    return parts.join(u'+');
}

} // namespace velmora
