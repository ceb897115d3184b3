#pragma once

// The focused element of whatever application is in front, its text,
// selection and caret, the slash command before the caret, and writing text
// into it at a position: the operations every feature that acts in another
// application goes through. All static, main thread, each a few blocking round
// trips to the other application (see AccessibilityBus); none throws, a failed
// read gives nothing. Password fields are never read: they count as no field.
//
//     AccessibleElementHelper::startFocusTracking();           // once, when a feature starts
//     if (auto field = AccessibleElementHelper::focusedText()) {
//         const int caret = field->cursorRange ? field->cursorRange->location : 0;
//         auto command = AccessibleElementHelper::parseCommand(
//             field->text, field->element.stringIndex(field->text, caret));
//         AccessibleElementHelper::insertText(QStringLiteral("answer"), field->element, caret);
//     }
//
// Positions (cursorRange, offsets) are in the element's units; see AccessibleElement.

#include "DesktopIntegration/AccessibleElement.h"

#include <QRect>
#include <QString>

#include <optional>

namespace velmora {

// The text of the focused field, the field, and its selection (absent when it
// cannot be read).
struct FocusedText {
    QString text;
    AccessibleElement element;
    std::optional<TextRange> cursorRange;
};

// The selected text (or the whole text when nothing is selected), with the
// field, its selection and the name and icon name of its application.
struct FocusedSelection {
    QString text;
    std::optional<AccessibleElement> element;
    std::optional<TextRange> cursorRange;
    std::optional<QString> appName;
    std::optional<QString> appIcon; // an icon-theme name
};

// The last slash word before the caret, and what follows it up to the caret.
struct SlashCommand {
    QString command; // with its slash
    QString prompt;  // not trimmed
    friend bool operator==(const SlashCommand &, const SlashCommand &) = default;
};

namespace AccessibleElementHelper {

// Starts following focus changes on the accessibility bus, so that
// focusedElement() answers at once; harmless to call again.
void startFocusTracking();

// The element with the keyboard focus in another application, or none (also
// when our own window has the focus: this process is never asked).
std::optional<AccessibleElement> focusedElement();
// Inside a web area or another container: the focused text field in it.
std::optional<AccessibleElement> findTextField(const AccessibleElement &element);
std::optional<TextRange> selectedRange(const AccessibleElement &element);
std::optional<FocusedText> focusedText();
std::optional<FocusedSelection> focusedSelection();
// cursorLocation is a QString index into text.
std::optional<SlashCommand> parseCommand(const QString &text, std::optional<int> cursorLocation);
// Replaces the element's selection (or appends, when it cannot be read) with
// text and puts the caret after it.
void replaceSelection(const QString &text, const std::optional<AccessibleElement> &element);
// Inserts text at offset (appends when the offset is past the end); the caret
// is put after it unless the text went to the end.
void insertText(const QString &text, const AccessibleElement &element, int offset);
// The screen rectangle of the character two places before the caret (the last
// character of the line when the trigger key has just typed a line break).
std::optional<QRect> caretBounds(const AccessibleElement &element);

} // namespace AccessibleElementHelper

} // namespace velmora
