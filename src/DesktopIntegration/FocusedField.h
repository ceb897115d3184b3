#pragma once

// The field that had the keyboard focus when it was made, as a WriteTarget:
// its accessible element when its application is on the bus, and the X
// window that had the input focus. It is read back where it is a text field
// that shares its text (a terminal and a read-only field too, a password
// field never), written over the bus where it offers EditableText, pasted
// into through the clipboard and typed into with synthesized keys (XTest on
// X11, the desktop portal's keyboard on Wayland once the user allowed it).
// A terminal is one by its role, or, off the bus, by its window's class.
//
// On Wayland the compositor gives a window of ours that shows (the
// dictation's) the keyboard: before keys go out it hides, and the keyboard
// goes back to the field; the clipboard changes only while a window of ours
// has the keyboard, so a paste's text goes onto it before, and the user's
// clipboard comes back after, with the window shown for that moment. Keys
// type only what the layout has keys for (WaylandKeymap); a window that is
// not on the bus is of unknown kind (it may be a terminal).

#include "DesktopIntegration/WriteTarget.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWindow>

#include <cstdint>
#include <memory>
#include <optional>

namespace velmora {

class ClipboardTextInsertion;
class KeyPressTextInsertion;
class WaylandClipboard;

class FocusedField : public WriteTarget {
public:
    static std::shared_ptr<FocusedField> now();
    // The field of element, in the window that has the X input focus now.
    static std::shared_ptr<FocusedField> forElement(AccessibleElement element);
    FocusedField(std::optional<AccessibleElement> element, std::optional<std::uint32_t> window);
    ~FocusedField() override;

    const std::optional<AccessibleElement> &element() const { return m_element; }
    const std::optional<std::uint32_t> &window() const { return m_window; }
    // Whether the field can be read back (on the bus, a text field, no password).
    bool isReadable() const { return m_readable; }
    // Where the field is on the screen (its window's rectangle when the field
    // is not on the bus); none when neither is known.
    std::optional<QRect> area() const;
    // Whether element is a text field this system reads: it shares its text,
    // and is a text field (read-only too), editable or a terminal, or the
    // focused view of an editor that shares its text without taking edits
    // over the bus; never a password field.
    static bool isReadableField(const AccessibleElement &element);

    std::optional<int> characterCount() override;
    std::optional<TextRange> selection() override;
    std::optional<QString> text(int start, int end) override;
    std::optional<QString> embeddedText(int offset) override;
    bool isPartOfFlow() override { return m_flow; }
    std::optional<QString> followingText() override;
    bool moveToCaret() override;
    bool backToPlace() override;
    void readPatiently(const std::function<void()> &read) override;
    OffsetUnit guessedUnit() override;
    int placeOf(int location) override;
    bool isTerminal() override { return m_terminal; }
    bool isSingleLine() override { return m_singleLine; }
    bool kindIsKnown() override;
    bool offersEditableText() override;
    void insertText(int position, const QString &text) override;
    void deleteText(int start, int end) override;
    void select(TextRange range) override;
    bool keysReach() override;
    QCoro::Task<bool> focusForKeys() override;
    bool canPaste() override;
    QCoro::Task<void> prepareToPaste(const QString &text) override;
    QCoro::Task<bool> paste(const QString &text) override;
    bool canType(QStringView text) override;
    QCoro::Task<void> type(const QString &text) override;
    void restoreClipboard() override;
    void keepOnClipboard(const QString &text) override;
    QCoro::Task<void> writeEnded(bool landed) override;
    bool keptOnClipboard() override { return !m_keepDue; }

private:
    ClipboardTextInsertion &clipboard();
    // Whether the field is an object of a flow, and its place there.
    void noteFlowPlace();
    WaylandClipboard &waylandClipboard();

    std::optional<AccessibleElement> m_element;
    // The element with the keyboard focus, where m_element is an object inside
    // it, and the caret's offset there.
    std::optional<AccessibleElement> m_focusElement;
    std::optional<int> m_outerCaret;
    std::optional<std::uint32_t> m_window;
    std::optional<qint64> m_pid;
    bool m_readable = false;
    bool m_terminal = false;
    bool m_singleLine = false;
    bool m_flow = false;
    // In a flow: the field's place among its container's objects.
    std::optional<AccessibleElement> m_flowParent;
    std::optional<int> m_flowPlace;
    std::unique_ptr<ClipboardTextInsertion> m_clipboard;
    bool m_saved = false;
    std::unique_ptr<KeyPressTextInsertion> m_keys;
    // Wayland.
    bool m_wayland = false;
    std::unique_ptr<WaylandClipboard> m_waylandClipboard;
    QList<QPointer<QWindow>> m_hidden; // our windows hidden to give the keyboard back
    bool m_restoreDue = false;
    std::optional<QString> m_keepDue;
};

} // namespace velmora
