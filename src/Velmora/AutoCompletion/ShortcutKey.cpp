/*
 * Represents a shortcut as nothing, a single modifier key or a custom combination, and converts it
 * between its stored text, its label and the keysyms to listen for. The named kinds share one
 * table for storing, reading and labelling, while a custom one is stored as JSON with its
 * KeyCombo. Modifier keys are matched by isPressed(), custom combinations through chord(), and
 * each gives nullopt for the other's kind.
 */
#include "Velmora/AutoCompletion/ShortcutKey.h"

#include "Foundation/Json.h"

#include <QCoreApplication>

namespace velmora {

namespace {

// One named kind. custom has no row, because its text depends on its combination, so rawValue()
// and title() handle it before they search the table.
struct Row {
    ShortcutKey::Kind kind;
    const char *raw;
    const char *title;
};

// Titles name the keys as a PC keyboard labels them (the stored names are the
// original platform's: its Command key is Ctrl here, its Control key Super).
constexpr Row kRows[] = {
    {ShortcutKey::Kind::none, "none", QT_TRANSLATE_NOOP("ShortcutKey", "None")},
    {ShortcutKey::Kind::rightCommand, "rightCommand", QT_TRANSLATE_NOOP("ShortcutKey", "Right Ctrl")},
    {ShortcutKey::Kind::rightShift, "rightShift", QT_TRANSLATE_NOOP("ShortcutKey", "Right Shift")},
    {ShortcutKey::Kind::rightOption, "rightOption", QT_TRANSLATE_NOOP("ShortcutKey", "Right Alt")},
    {ShortcutKey::Kind::rightCtrl, "rightCtrl", QT_TRANSLATE_NOOP("ShortcutKey", "Right Super")},
    {ShortcutKey::Kind::fn, "fn", QT_TRANSLATE_NOOP("ShortcutKey", "Fn")},
};

// The Fn key where the kernel reports it (KEY_FN through evdev).
constexpr std::uint32_t kFnKeysym = 0x100811d0;

} // namespace

const ShortcutKey ShortcutKey::none{Kind::none};
const ShortcutKey ShortcutKey::rightCommand{Kind::rightCommand};
const ShortcutKey ShortcutKey::rightShift{Kind::rightShift};
const ShortcutKey ShortcutKey::rightOption{Kind::rightOption};
const ShortcutKey ShortcutKey::rightCtrl{Kind::rightCtrl};
const ShortcutKey ShortcutKey::fn{Kind::fn};

// The kind and the combination are set together: rawValue() reads m_combo without a check when the
// kind is custom.
ShortcutKey ShortcutKey::custom(const KeyCombo &combo)
{
    ShortcutKey key;
    key.m_kind = Kind::custom;
    key.m_combo = combo;
    return key;
}

QString ShortcutKey::rawValue() const
{
    if (m_kind == Kind::custom) {
        try {
            Json object = Json::object();
            object["custom"] = *m_combo;
            return QString::fromUtf8(json::dump(object));
        } catch (const std::exception &) {
            // Keeps an encoding failure from reaching the caller; fromRawValue() finds this bare
            // word in no row.
            return QStringLiteral("custom");
        }
    }
    for (const Row &row : kRows)
        if (row.kind == m_kind)
            return QString::fromLatin1(row.raw);
    return QStringLiteral("none");
}

// The names are compared exactly, including case; any other text has to be a JSON object with a
// "custom" key that converts to a KeyCombo. All failures end as nullopt, so a damaged setting does
// not throw.
std::optional<ShortcutKey> ShortcutKey::fromRawValue(const QString &rawValue)
{
    for (const Row &row : kRows)
        if (rawValue == QLatin1String(row.raw))
            return ShortcutKey(row.kind);
    try {
        const Json object = json::parse(rawValue.toUtf8());
        if (!object.is_object() || !object.contains("custom"))
            return std::nullopt;
        return custom(object.at("custom").get<KeyCombo>());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString ShortcutKey::title() const
{
    if (m_kind == Kind::custom)
        return QCoreApplication::translate("ShortcutKey", "Custom");
    for (const Row &row : kRows)
        if (row.kind == m_kind)
            return QCoreApplication::translate("ShortcutKey", row.title);
    return {};
}

QList<ShortcutKey> ShortcutKey::modifierKeys()
{
    return {rightCommand, rightShift, rightOption, rightCtrl, fn};
}

bool ShortcutKey::isModifierKey() const
{
    return m_kind != Kind::none && m_kind != Kind::custom;
}

// Nullopt means the question does not apply, as for none and custom. For a modifier key, a release
// gives false, and so does the press of any other key.
std::optional<bool> ShortcutKey::isPressed(const KeyEvent &event) const
{
    if (!isModifierKey())
        return std::nullopt;
    return event.pressed && modifierKeysyms().contains(event.keysym);
}

QList<std::uint32_t> ShortcutKey::modifierKeysyms() const
{
    switch (m_kind) {
    case Kind::rightCommand:
        return {Keysym::Control_R};
    case Kind::rightShift:
        return {Keysym::Shift_R};
    case Kind::rightOption:
        // Layouts with AltGr report the right Alt key as ISO_Level3_Shift, so both keysyms count.
        return {Keysym::Alt_R, Keysym::ISO_Level3_Shift};
    case Kind::rightCtrl:
        return {Keysym::Super_R};
    case Kind::fn:
        return {kFnKeysym};
    case Kind::none:
    case Kind::custom:
        break;
    }
    return {};
}

std::optional<KeyChord> ShortcutKey::chord() const
{
    return m_combo ? chordOf(*m_combo) : std::nullopt;
}

// Translates the stored modifier names into the ones used here: Command+Option with "k" becomes
// Control and Alt with the keysym of k. KeyCombo::Control therefore becomes Super, not Control.
std::optional<KeyChord> chordOf(const KeyCombo &combo)
{
    // A KeyChord holds one key and a set of modifiers, with no place for a doubled modifier.
    if (combo.doubledModifiers)
        return std::nullopt;
    const std::uint32_t keysym = Keysym::fromKeyName(combo.key);
    // Zero means the key name is unknown; a chord without a key is never returned.
    if (!keysym)
        return std::nullopt;
    KeyChord chord{keysym, {}};
    if (combo.modifiers & KeyCombo::Command)
        chord.modifiers |= KeyModifier::Control;
    if (combo.modifiers & KeyCombo::Shift)
        chord.modifiers |= KeyModifier::Shift;
    if (combo.modifiers & KeyCombo::Option)
        chord.modifiers |= KeyModifier::Alt;
    if (combo.modifiers & KeyCombo::Control)
        chord.modifiers |= KeyModifier::Super;
    return chord;
}

} // namespace velmora
