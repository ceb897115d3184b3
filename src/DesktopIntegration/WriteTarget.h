#pragma once

// The field a text goes to, as the roads that write into it and the check
// that reads it back see it (CheckedWrite.h): what can be read of it, what
// kind of field it is, and the few things each road does there. FocusedField
// is the real one, over the accessibility bus, the clipboard and synthesized
// keys; tests give fakes that behave like the fields of real applications.

#include "DesktopIntegration/AccessibleElement.h"
#include "DesktopIntegration/TextUnits.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

class WriteTarget {
public:
    virtual ~WriteTarget() = default;

    // Reading, in the field's own units; none when the field cannot be read
    // (its application is not on the bus, a password field, gone).
    virtual std::optional<int> characterCount() = 0;
    virtual std::optional<TextRange> selection() = 0;
    // [start, end) as the field gives it, with whatever marks its toolkit adds.
    virtual std::optional<QString> text(int start, int end) = 0;
    // The text of the object embedded at offset (where the field's text has
    // U+FFFC); none when there is none or it cannot be read.
    virtual std::optional<QString> embeddedText(int /*offset*/) { return std::nullopt; }
    // Whether the field is one object of an editable flow (a paragraph of a
    // document, a line of an editable block of a browser): a line break
    // written into it goes on in a new object after it.
    virtual bool isPartOfFlow() { return false; }
    // The text of the objects that follow the field in its flow, one line
    // each; none when there are none.
    virtual std::optional<QString> followingText() { return std::nullopt; }
    // After a line break went in: becomes the object that holds the caret
    // now, where that line stands in an object of its own (the next
    // paragraph of a flow, a line of an editable block); whether it moved.
    virtual bool moveToCaret() { return false; }
    // In a flow, after a write: becomes the object that stands where the
    // field stood among the flow's objects (a document may keep the field's
    // object with the end of a paragraph a line break split, and give the
    // start a new object before it); whether it moved.
    virtual bool backToPlace() { return false; }
    // Runs read (a few reads of the field); where the application left one
    // unanswered within its limit (it is busy), once more with a longer limit
    // for each (LateAnswers). A field that cannot be read says so at once (an
    // error reply, or no bus), and is not asked again.
    virtual void readPatiently(const std::function<void()> &read) { read(); }
    // The unit its toolkit is known to count in, before the field shows it.
    virtual OffsetUnit guessedUnit() = 0;
    // A place read from the element that has the focus, in this field's
    // offsets (where the field is an object inside that element, the line of
    // an editable block that holds the caret).
    virtual int placeOf(int location) { return location; }

    // A terminal takes no Ctrl+V (it hands it to its program as a byte) and no
    // line break (it would run a command).
    virtual bool isTerminal() = 0;
    // A one-line field takes no line break either.
    virtual bool isSingleLine() = 0;
    // Whether the field's kind is known: a window on Wayland that is not on
    // the bus may be a terminal or anything else.
    virtual bool kindIsKnown() { return true; }

    // Over the accessibility bus (EditableText); the caller reads back whether it landed.
    virtual bool offersEditableText() = 0;
    virtual void insertText(int position, const QString &text) = 0;
    virtual void deleteText(int start, int end) = 0;
    // Selects range (puts the caret there when it is empty).
    virtual void select(TextRange range) = 0;

    // Whether synthesized keys reach the field now: it has the keyboard focus.
    virtual bool keysReach() = 0;
    // Before keys go out: gives the field the keyboard focus back where one of
    // our own windows took it (Wayland); whether the keys reach it then.
    virtual QCoro::Task<bool> focusForKeys()
    {
        co_return keysReach();
    }
    virtual bool canPaste() = 0;
    // Before the keyboard goes back to the field: puts text on the clipboard
    // where only the window with the keyboard may change it (Wayland).
    virtual QCoro::Task<void> prepareToPaste(const QString & /*text*/) { co_return; }
    // Pastes at the caret (a terminal with its own paste key); whether the
    // application took the text from the clipboard.
    virtual QCoro::Task<bool> paste(const QString &text) = 0;
    // Whether text can be typed there (every character of it).
    virtual bool canType(QStringView text) = 0;
    virtual QCoro::Task<void> type(const QString &text) = 0;

    // The user's clipboard as it was before the first paste (nothing without one).
    virtual void restoreClipboard() = 0;
    virtual void keepOnClipboard(const QString &text) = 0;
    // The write is over: what it moved aside to give the field the keyboard
    // comes back where the text did not land, and the clipboard changes it
    // was asked for happen.
    virtual QCoro::Task<void> writeEnded(bool /*landed*/) { co_return; }
    // After writeEnded(): whether a text it was asked to keep on the clipboard
    // is there (Wayland changes the clipboard only for the window with the keyboard).
    virtual bool keptOnClipboard() { return true; }
};

} // namespace velmora
