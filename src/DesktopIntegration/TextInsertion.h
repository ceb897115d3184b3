#pragma once

// Writing text at the caret of the application that has the keyboard focus,
// and deleting the character before it: the one protocol every strategy
// implements, so that a consumer (dictation applying the differ's edits, say)
// does not care how the text gets there.
//
//   AccessibleTextInsertion  EditableText of the focused field over the
//                            accessibility bus (X11 and Wayland); the first choice.
//   ClipboardTextInsertion   puts the text on the clipboard and presses Ctrl+V
//                            (X11); saves and restores the user's clipboard.
//                            All instances share one queue, so that one's
//                            restore never undoes another's unread paste.
//   KeyPressTextInsertion    types one key per Unicode scalar (X11, or the
//                            desktop portal's keyboard once the user allowed it).
//
// Which strategy writes where, and whether what it wrote landed, is the
// business of writeChecked() (CheckedWrite.h), which hands them text already
// made for the field (TerminalCheck::none). insert() returns at once; the
// strategies that synthesize keys queue their work and never block the event
// loop: edits reach the target in the order they were made. Await
// deleteBackward() before the next edit, and finished() before looking at the
// result. Used on their own, they look whether the focused window is a
// terminal: text bound for one loses its line breaks, so it can never run a
// command.
//
//     KeyPressTextInsertion insertion;
//     TextStreamingDiffer differ;
//     for (const auto &part : differ.diff(transcript))
//         if (part.isBackspace()) co_await insertion.deleteBackward(); else insertion.insert(part.text);
//     co_await insertion.finished();

#include "DesktopIntegration/AccessibleElement.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace velmora {

class TextInsertionProtocol {
public:
    virtual ~TextInsertionProtocol() = default;
    // Writes text at the caret; returns before the target has processed it.
    virtual void insert(const QString &text) = 0;
    // Deletes one character before the caret; resolves once it was sent.
    virtual QCoro::Task<void> deleteBackward() = 0;
    // Resolves once every edit made so far has been handed to the target.
    virtual QCoro::Task<void> finished();
};

// A text for a target that may be a terminal: line breaks become spaces there.
QString textForTarget(const QString &text, bool targetIsTerminal);
// Whether the focused window is a terminal (by its accessible role, else its
// X window class); asked once per strategy.
bool focusedTargetIsTerminal();
// Whether an X window (or the top-level window it belongs to) is a terminal's, by its class.
bool isTerminalWindow(std::uint32_t window);

// Whether a strategy looks for a terminal itself, or writes the text as given.
enum class TerminalCheck { lookUp, none };

class AccessibleTextInsertion final : public TextInsertionProtocol {
public:
    explicit AccessibleTextInsertion(AccessibleElement element);
    const AccessibleElement &element() const { return m_element; }
    // Replaces the field's selection (or writes at the caret) and moves the caret after the text.
    void insert(const QString &text) override;
    QCoro::Task<void> deleteBackward() override;

private:
    AccessibleElement m_element;
    bool m_terminal = false;
};

class ClipboardTextInsertion final : public TextInsertionProtocol {
public:
    // The formats of the clipboard's one item with their data; an empty list
    // when nothing could be read.
    using SavedContents = QList<std::pair<QString, QByteArray>>;

    explicit ClipboardTextInsertion(TerminalCheck check = TerminalCheck::lookUp);
    ~ClipboardTextInsertion() override;

    // Whether the session can paste this way (X11 with XTest, Qt on xcb).
    static bool isAvailable();

    void insert(const QString &text) override;
    QCoro::Task<void> deleteBackward() override;
    QCoro::Task<void> finished() override;
    // Pastes text after what is queued; resolves with whether the focused
    // application took it from the clipboard (it asked this process for it).
    QCoro::Task<bool> pasteTaken(const QString &text);
    // Leaves text on the clipboard after what is queued; the saved contents
    // are forgotten.
    void keepText(const QString &text);

    // Keeps the clipboard's contents as they are once what is queued before
    // has run, to put them back with restoreClipboard().
    void saveClipboard();
    // Puts the saved contents back once the target has taken every pasted
    // text (never on a timer alone) and has not read the last one again for a
    // second (three after its Ctrl+V at most), and forgets them; nothing
    // without a save, nor over what another application copied meanwhile.
    void restoreClipboard();
    // What was saved, once read; none before.
    const std::optional<SavedContents> &savedContents() const;

private:
    struct Queue;
    std::shared_ptr<Queue> m_queue;
    std::shared_ptr<std::optional<SavedContents>> m_saved;
};

class KeyPressTextInsertion final : public TextInsertionProtocol {
public:
    // delay: how long each key is held down.
    explicit KeyPressTextInsertion(std::chrono::microseconds delay = std::chrono::microseconds(2000),
                                   TerminalCheck check = TerminalCheck::lookUp);
    ~KeyPressTextInsertion() override;

    static bool isAvailable();

    void insert(const QString &text) override;
    QCoro::Task<void> deleteBackward() override;
    QCoro::Task<void> finished() override;

    std::chrono::microseconds delay() const { return m_delay; }

private:
    struct Queue;
    std::chrono::microseconds m_delay;
    std::shared_ptr<Queue> m_queue;
};

} // namespace velmora
