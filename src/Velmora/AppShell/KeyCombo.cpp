/*
 * Converts key combinations between Qt key presses, text and stored JSON. The stored key name
 * links them: qtKeyNames() and keypadKeyName() lead from a Qt key to a name, portableKey() from a
 * name to Qt's text, so the tables must agree on spelling. A combination is either a key with
 * modifiers or one doubled modifier without a key, and the conversions treat the two separately.
 * The JSON readers fill a local value and assign it last, so a thrown error leaves the target
 * unchanged.
 */
#include "Velmora/AppShell/KeyCombo.h"

#include "Foundation/Json.h"

#include <QHash>
#include <QKeySequence>

namespace velmora {

namespace {

// Pairs a stored key name with its numeric code. JSON is written with the name; the code only
// serves to find the name when JSON holds a number instead.
struct KeyRow {
    const char *name;
    int code; // on a US keyboard; -1 when the key has no code of its own
};

// The key names in their stored order, with their codes.
constexpr KeyRow kKeys[] = {
    {"a", 0x00}, {"s", 0x01}, {"d", 0x02}, {"f", 0x03}, {"h", 0x04}, {"g", 0x05}, {"z", 0x06}, {"x", 0x07},
    {"c", 0x08}, {"v", 0x09}, {"b", 0x0B}, {"q", 0x0C}, {"w", 0x0D}, {"e", 0x0E}, {"r", 0x0F}, {"y", 0x10},
    {"t", 0x11}, {"one", 0x12}, {"two", 0x13}, {"three", 0x14}, {"four", 0x15}, {"six", 0x16}, {"five", 0x17},
    {"equal", 0x18}, {"nine", 0x19}, {"seven", 0x1A}, {"minus", 0x1B}, {"eight", 0x1C}, {"zero", 0x1D},
    {"rightBracket", 0x1E}, {"o", 0x1F}, {"u", 0x20}, {"leftBracket", 0x21}, {"i", 0x22}, {"p", 0x23},
    {"l", 0x25}, {"j", 0x26}, {"quote", 0x27}, {"k", 0x28}, {"semicolon", 0x29}, {"backslash", 0x2A},
    {"comma", 0x2B}, {"slash", 0x2C}, {"n", 0x2D}, {"m", 0x2E}, {"period", 0x2F}, {"grave", 0x32},
    {"keypadDecimal", 0x41}, {"keypadMultiply", 0x43}, {"keypadPlus", 0x45}, {"keypadClear", 0x47},
    {"keypadDivide", 0x4B}, {"keypadEnter", 0x4C}, {"keypadMinus", 0x4E}, {"keypadEquals", 0x51},
    {"keypadZero", 0x52}, {"keypadOne", 0x53}, {"keypadTwo", 0x54}, {"keypadThree", 0x55}, {"keypadFour", 0x56},
    {"keypadFive", 0x57}, {"keypadSix", 0x58}, {"keypadSeven", 0x59}, {"keypadEight", 0x5B},
    {"keypadNine", 0x5C}, {"return", 0x24}, {"tab", 0x30}, {"space", 0x31}, {"delete", 0x33}, {"escape", 0x35},
    {"f17", 0x40}, {"f18", 0x4F}, {"f19", 0x50}, {"f20", 0x5A}, {"f5", 0x60}, {"f6", 0x61}, {"f7", 0x62},
    {"f3", 0x63}, {"f8", 0x64}, {"f9", 0x65}, {"f11", 0x67}, {"f13", 0x69}, {"f16", 0x6A}, {"f14", 0x6B},
    {"f10", 0x6D}, {"f12", 0x6F}, {"f15", 0x71}, {"help", 0x72}, {"home", 0x73}, {"pageUp", 0x74},
    {"forwardDelete", 0x75}, {"f4", 0x76}, {"end", 0x77}, {"f2", 0x78}, {"pageDown", 0x79}, {"f1", 0x7A},
    {"leftArrow", 0x7B}, {"rightArrow", 0x7C}, {"downArrow", 0x7D}, {"upArrow", 0x7E}, {"yen", 0x5D},
    {"underscore", 0x5E}, {"keypadComma", 0x5F}, {"eisu", 0x66}, {"kana", 0x68}, {"atSign", -1},
    {"caret", -1}, {"colon", -1}, {"section", 0x0A},
};

// Gives the text QKeySequence understands for a stored name. Named keys are looked up first, then
// function keys, then the number pad; the rest is upper-cased, which suits the letters: a becomes
// A.
QString portableKey(const QString &name)
{
    static const QHash<QString, QString> names = {
        {"one", "1"}, {"two", "2"}, {"three", "3"}, {"four", "4"}, {"five", "5"}, {"six", "6"}, {"seven", "7"},
        {"eight", "8"}, {"nine", "9"}, {"zero", "0"}, {"equal", "="}, {"minus", "-"}, {"rightBracket", "]"},
        {"leftBracket", "["}, {"quote", "'"}, {"semicolon", ";"}, {"backslash", "\\"}, {"comma", ","},
        {"slash", "/"}, {"period", "."}, {"grave", "`"}, {"return", "Return"}, {"tab", "Tab"}, {"space", "Space"},
        {"delete", "Backspace"}, {"escape", "Esc"}, {"help", "Help"}, {"home", "Home"}, {"pageUp", "PgUp"},
        {"forwardDelete", "Del"}, {"end", "End"}, {"pageDown", "PgDown"}, {"leftArrow", "Left"},
        {"rightArrow", "Right"}, {"downArrow", "Down"}, {"upArrow", "Up"}, {"atSign", "@"}, {"caret", "^"},
        {"colon", ":"}, {"underscore", "_"},
    };
    if (auto it = names.constFind(name); it != names.cend())
        return *it;
    // Turns f5 into F5. The size test must come first, because the letter f has no second
    // character to look at.
    if (name.size() >= 2 && name.front() == u'f' && name.at(1).isDigit())
        return name.toUpper();
    // These need the Num+ prefix to stay apart from the main keys: keypadOne becomes Num+1, while
    // one becomes 1.
    static const QHash<QString, QString> keypad = {
        {"keypadZero", "0"}, {"keypadOne", "1"}, {"keypadTwo", "2"}, {"keypadThree", "3"}, {"keypadFour", "4"},
        {"keypadFive", "5"}, {"keypadSix", "6"}, {"keypadSeven", "7"}, {"keypadEight", "8"}, {"keypadNine", "9"},
        {"keypadDecimal", "."}, {"keypadMultiply", "*"}, {"keypadPlus", "+"}, {"keypadClear", "Clear"},
        {"keypadDivide", "/"}, {"keypadEnter", "Enter"}, {"keypadMinus", "-"}, {"keypadEquals", "="},
        {"keypadComma", ","},
    };
    // Qt's own text for a key of the number pad.
    if (auto it = keypad.constFind(name); it != keypad.cend())
        return QStringLiteral("Num+") + *it;
    return name.toUpper();
}

// Names of the keys Qt reports by symbol; a shifted symbol is named by the
// key that types it on a US keyboard.
const QHash<int, QString> &qtKeyNames()
{
    // Several Qt codes may share a name, so the map can't be reversed. Key_1 and Key_Exclam both
    // give one, which makes Shift+1 the same combination whichever of them Qt reports. Key_Backtab
    // is there because Qt reports it for Shift+Tab.
    static const QHash<int, QString> names = [] {
        QHash<int, QString> map{
            {Qt::Key_0, "zero"}, {Qt::Key_1, "one"}, {Qt::Key_2, "two"}, {Qt::Key_3, "three"},
            {Qt::Key_4, "four"}, {Qt::Key_5, "five"}, {Qt::Key_6, "six"}, {Qt::Key_7, "seven"},
            {Qt::Key_8, "eight"}, {Qt::Key_9, "nine"}, {Qt::Key_Equal, "equal"}, {Qt::Key_Minus, "minus"},
            {Qt::Key_BracketRight, "rightBracket"}, {Qt::Key_BracketLeft, "leftBracket"},
            {Qt::Key_Apostrophe, "quote"}, {Qt::Key_Semicolon, "semicolon"}, {Qt::Key_Backslash, "backslash"},
            {Qt::Key_Comma, "comma"}, {Qt::Key_Slash, "slash"}, {Qt::Key_Period, "period"},
            {Qt::Key_QuoteLeft, "grave"}, {Qt::Key_Return, "return"}, {Qt::Key_Enter, "return"},
            {Qt::Key_Tab, "tab"}, {Qt::Key_Backtab, "tab"}, {Qt::Key_Space, "space"},
            {Qt::Key_Backspace, "delete"}, {Qt::Key_Escape, "escape"}, {Qt::Key_Help, "help"},
            {Qt::Key_Home, "home"}, {Qt::Key_PageUp, "pageUp"}, {Qt::Key_Delete, "forwardDelete"},
            {Qt::Key_End, "end"}, {Qt::Key_PageDown, "pageDown"}, {Qt::Key_Left, "leftArrow"},
            {Qt::Key_Right, "rightArrow"}, {Qt::Key_Down, "downArrow"}, {Qt::Key_Up, "upArrow"},
            {Qt::Key_yen, "yen"}, {Qt::Key_section, "section"}, {Qt::Key_Eisu_toggle, "eisu"},
            {Qt::Key_Kana_Lock, "kana"},
            // shifted symbols
            {Qt::Key_ParenRight, "zero"}, {Qt::Key_Exclam, "one"}, {Qt::Key_At, "two"},
            {Qt::Key_NumberSign, "three"}, {Qt::Key_Dollar, "four"}, {Qt::Key_Percent, "five"},
            {Qt::Key_AsciiCircum, "six"}, {Qt::Key_Ampersand, "seven"}, {Qt::Key_Asterisk, "eight"},
            {Qt::Key_ParenLeft, "nine"}, {Qt::Key_Plus, "equal"}, {Qt::Key_Underscore, "minus"},
            {Qt::Key_BraceRight, "rightBracket"}, {Qt::Key_BraceLeft, "leftBracket"},
            {Qt::Key_QuoteDbl, "quote"}, {Qt::Key_Colon, "semicolon"}, {Qt::Key_Bar, "backslash"},
            {Qt::Key_Less, "comma"}, {Qt::Key_Question, "slash"}, {Qt::Key_Greater, "period"},
            {Qt::Key_AsciiTilde, "grave"},
        };
        // Qt's letter codes are consecutive, so the offset from Key_A picks the letter: Key_C is 2
        // further on and gives c.
        for (int letter = Qt::Key_A; letter <= Qt::Key_Z; ++letter)
            map.insert(letter, QString(QChar(u'a' + (letter - Qt::Key_A))));
        // The function key codes are consecutive too: n = 5 gives Key_F5 and f5. The range ends
        // where the names in kKeys end; a name beyond f20 would be refused when read back from
        // JSON.
        for (int n = 1; n <= 20; ++n)
            map.insert(Qt::Key_F1 + n - 1, QStringLiteral("f%1").arg(n));
        return map;
    }();
    return names;
}

// Names a key of the number pad. Qt uses the same codes for the main keys, so this is meaningful
// only when the press carries KeypadModifier. Keys without a pad name of their own, such as the
// arrows, give nothing.
std::optional<QString> keypadKeyName(int qtKey)
{
    static const QHash<int, QString> names = {
        {Qt::Key_0, "keypadZero"}, {Qt::Key_1, "keypadOne"}, {Qt::Key_2, "keypadTwo"},
        {Qt::Key_3, "keypadThree"}, {Qt::Key_4, "keypadFour"}, {Qt::Key_5, "keypadFive"},
        {Qt::Key_6, "keypadSix"}, {Qt::Key_7, "keypadSeven"}, {Qt::Key_8, "keypadEight"},
        {Qt::Key_9, "keypadNine"}, {Qt::Key_Period, "keypadDecimal"}, {Qt::Key_Asterisk, "keypadMultiply"},
        {Qt::Key_Plus, "keypadPlus"}, {Qt::Key_Clear, "keypadClear"}, {Qt::Key_Slash, "keypadDivide"},
        {Qt::Key_Enter, "keypadEnter"}, {Qt::Key_Minus, "keypadMinus"}, {Qt::Key_Equal, "keypadEquals"},
        {Qt::Key_Comma, "keypadComma"},
    };
    if (auto it = names.constFind(qtKey); it != names.cend())
        return *it;
    return std::nullopt;
}

// Ties a stored modifier flag to Qt's modifier and to its name in text.
struct ModifierName {
    int flag;
    Qt::KeyboardModifier qt;
    const char *name;
};

// Command stands for Qt's Control and Control for Qt's Meta. The names here serve the doubled
// form; portableText() spells them out itself, so a renamed modifier has to change in both places.
constexpr ModifierName kModifierNames[] = {
    {KeyCombo::Command, Qt::ControlModifier, "Ctrl"},
    {KeyCombo::Option, Qt::AltModifier, "Alt"},
    {KeyCombo::Shift, Qt::ShiftModifier, "Shift"},
    {KeyCombo::Control, Qt::MetaModifier, "Meta"},
};

} // namespace

// Builds a combination from a key press, or nothing when the key has no name. Pressing a modifier
// alone is such a case, as Qt's codes for Shift, Ctrl and the like are in neither table.
std::optional<KeyCombo> KeyCombo::fromKeyPress(int qtKey, Qt::KeyboardModifiers qtModifiers)
{
    std::optional<QString> name;
    if (qtModifiers & Qt::KeypadModifier)
        name = keypadKeyName(qtKey);
    // Also the fallback for the number pad: Key_Left with KeypadModifier has no pad name and
    // becomes leftArrow.
    if (!name) {
        const auto &names = qtKeyNames();
        if (auto it = names.constFind(qtKey); it != names.cend())
            name = *it;
    }
    if (!name)
        return std::nullopt;
    KeyCombo combo;
    combo.key = *name;
    // Ctrl+Shift+1, arriving as Key_Exclam, gives the key one with Command and Shift.
    // KeypadModifier has no row and sets no flag; the key name already tells the pad apart.
    for (const ModifierName &m : kModifierNames)
        if (qtModifiers & m.qt)
            combo.modifiers |= m.flag;
    return combo;
}

// Builds the form for one modifier pressed twice. A modifier outside the table matches no row, and
// modifiers then keeps its default.
KeyCombo KeyCombo::doubled(Qt::KeyboardModifier modifier)
{
    KeyCombo combo;
    combo.doubledModifiers = true;
    for (const ModifierName &m : kModifierNames)
        if (m.qt == modifier)
            combo.modifiers = m.flag;
    return combo;
}

QString KeyCombo::text() const
{
    if (!doubledModifiers)
        return portableText();
    // Compares the whole value, not single bits, as the doubled form has exactly one modifier:
    // Command gives Double+Ctrl, while Command with Shift gives empty text.
    for (const ModifierName &m : kModifierNames)
        if (modifiers == m.flag)
            return QStringLiteral("Double+") + QLatin1String(m.name);
    return {};
}

// Reads back what text() writes, and gives nothing for text that is not one known combination.
std::optional<KeyCombo> KeyCombo::fromText(const QString &text)
{
    if (text.startsWith(QLatin1String("Double+"))) {
        // Skips the seven characters of Double+. The name must then match exactly, so Double+Alt
        // is read but Double+alt is refused.
        const QString name = text.mid(7);
        for (const ModifierName &m : kModifierNames)
            if (name == QLatin1String(m.name))
                return doubled(m.qt);
        return std::nullopt;
    }
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    // A sequence can hold several chords, as in Ctrl+K, Ctrl+C; only a single one is accepted.
    // Empty text has a count of zero, so the count must be tested before sequence[0] is used.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        return std::nullopt;
    // Takes the same way as a real key press, so both give the same names: Num+1 is parsed as
    // Key_1 with KeypadModifier and becomes keypadOne.
    return fromKeyPress(sequence[0].key(), sequence[0].keyboardModifiers());
}

QString KeyCombo::displayText() const
{
    if (doubledModifiers) {
        // Double+Alt is shown as Alt Alt. When text() is empty the name is empty as well, and
        // nothing is shown.
        const QString name = text().mid(7);
        return name.isEmpty() ? QString() : name + u' ' + name;
    }
    // Qt parses the portable form and writes it again in the platform's own notation, so the
    // result is for display and not for fromText().
    return QKeySequence::fromString(portableText(), QKeySequence::PortableText).toString(QKeySequence::NativeText);
}

// The names in the order of kKeys, built once. The JSON reader also uses this list to decide which
// names are valid.
const QStringList &KeyCombo::keyNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const KeyRow &row : kKeys)
            list << QString::fromLatin1(row.name);
        return list;
    }();
    return names;
}

std::optional<QString> KeyCombo::keyName(int keyCode)
{
    // The sign test keeps a code of -1 from matching atSign, the first of the rows that have no
    // code.
    for (const KeyRow &row : kKeys)
        if (row.code >= 0 && row.code == keyCode)
            return QString::fromLatin1(row.name);
    return std::nullopt;
}

// Writes the modifiers in a fixed order, so equal combinations give equal text: Command and Shift
// with the key c give Ctrl+Shift+C. The doubled form has no key sequence and gives empty text.
QString KeyCombo::portableText() const
{
    if (doubledModifiers)
        return {};
    QStringList parts;
    if (modifiers & Command)
        parts << QStringLiteral("Ctrl");
    if (modifiers & Control)
        parts << QStringLiteral("Meta");
    if (modifiers & Option)
        parts << QStringLiteral("Alt");
    if (modifiers & Shift)
        parts << QStringLiteral("Shift");
    parts << portableKey(key);
    return parts.join(u'+');
}

// Writes the three fields for both forms. The key of a doubled combination is written too, but
// ignored on reading.
void to_json(Json &json, const KeyCombo &combo)
{
    json = Json::object();
    json["key"] = combo.key.toStdString();
    json["modifiers"] = combo.modifiers;
    json["doubledModifiers"] = combo.doubledModifiers;
}

// Both modifiers and doubledModifiers must be present; a key is required only when the combination
// is not doubled.
void from_json(const Json &json, KeyCombo &combo)
{
    if (!json.is_object() || !json.contains("doubledModifiers") || !json.contains("modifiers"))
        throw DecodingError(DecodingError::Kind::KeyNotFound, QStringLiteral("keyCombo"),
                            QStringLiteral("a key combination needs modifiers and doubledModifiers"));
    KeyCombo read;
    read.doubledModifiers = json.at("doubledModifiers").get<bool>();
    read.modifiers = json.at("modifiers").get<int>();
    if (!read.doubledModifiers) {
        // The first field present decides: key, then keyCode, then QWERTYKeyCode. An unknown name
        // in key is therefore refused even if a valid code stands beside it. Both codes use the
        // same table, so the number 8 gives c.
        std::optional<QString> key;
        if (json.contains("key")) {
            key = QString::fromStdString(json.at("key").get<std::string>());
            if (!KeyCombo::keyNames().contains(*key))
                key.reset();
        } else if (json.contains("keyCode")) {
            key = KeyCombo::keyName(json.at("keyCode").get<int>());
        } else if (json.contains("QWERTYKeyCode")) {
            key = KeyCombo::keyName(json.at("QWERTYKeyCode").get<int>());
        }
        if (!key)
            throw DecodingError(DecodingError::Kind::DataCorrupted, QStringLiteral("keyCombo.key"),
                                QStringLiteral("the key combination names no known key"));
        read.key = *key;
    }
    combo = read;
}

void to_json(Json &json, const ConversationKeyBinding &binding)
{
    json = Json::object();
    json["conversationID"] = binding.conversationID.toStdString();
    // Without a shortcut the field is left out, not written as null.
    if (binding.keyCombo)
        json["keyCombo"] = *binding.keyCombo;
}

void from_json(const Json &json, ConversationKeyBinding &binding)
{
    if (!json.is_object() || !json.contains("conversationID"))
        throw DecodingError(DecodingError::Kind::KeyNotFound, QStringLiteral("conversationID"),
                            QStringLiteral("a key binding needs conversationID"));
    ConversationKeyBinding read;
    read.conversationID = QString::fromStdString(json.at("conversationID").get<std::string>());
    // A missing field and a null both mean no shortcut. A combination that can't be read throws,
    // and the whole binding is refused with it.
    if (json.contains("keyCombo") && !json.at("keyCombo").is_null())
        read.keyCombo = json.at("keyCombo").get<KeyCombo>();
    binding = read;
}

} // namespace velmora
