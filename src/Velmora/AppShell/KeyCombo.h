#pragma once

// A global key combination as settings store it: a key by name, a modifier
// mask (command 256, shift 512, option 2048, control 4096, function 8388608)
// and the doubled-modifier flag (one modifier pressed twice, no key). On Linux
// command is Ctrl, option is Alt and control is the Super key, as Qt maps them.
//
// JSON: {"key": "k", "modifiers": 4352, "doubledModifiers": false}; a key may
// also be read from "keyCode" or "QWERTYKeyCode" (the key's code on a US
// keyboard). A member missing, or a key that is none of the known names or
// codes, makes the combination unreadable.

#include "Foundation/JsonFwd.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

struct KeyCombo {
    enum Modifier : int {
        Command = 256,
        Shift = 512,
        Option = 2048,
        Control = 4096,
        Function = 8388608,
    };

    QString key = QStringLiteral("a");
    int modifiers = 0;
    bool doubledModifiers = false;

    friend bool operator==(const KeyCombo &, const KeyCombo &) = default;

    // The 109 key names.
    static const QStringList &keyNames();
    // The name of a key code on a US keyboard, if it is one of the keys.
    static std::optional<QString> keyName(int keyCode);
    // A Qt key sequence text, for example "Ctrl+Alt+K"; empty for a doubled modifier.
    QString portableText() const;

    // A key pressed with modifiers (Ctrl is command, Alt option, Super control),
    // if the key has a name; Shift with a symbol names the key that makes it.
    static std::optional<KeyCombo> fromKeyPress(int qtKey, Qt::KeyboardModifiers qtModifiers);
    // One modifier pressed twice.
    static KeyCombo doubled(Qt::KeyboardModifier modifier);

    // The text form views pass around: the portable text, or "Double+Ctrl".
    QString text() const;
    static std::optional<KeyCombo> fromText(const QString &text);
    // As the user reads it: "Ctrl+Alt+K", "Ctrl Ctrl".
    QString displayText() const;
};

void to_json(Json &json, const KeyCombo &combo);
void from_json(const Json &json, KeyCombo &combo);

// A menu-bar id ("casual", "translation" or a conversation's upper-case UUID
// text) with the combination that opens its menu-bar item.
struct ConversationKeyBinding {
    QString conversationID;
    std::optional<KeyCombo> keyCombo;
    friend bool operator==(const ConversationKeyBinding &, const ConversationKeyBinding &) = default;
};

void to_json(Json &json, const ConversationKeyBinding &binding);
void from_json(const Json &json, ConversationKeyBinding &binding);

} // namespace velmora
