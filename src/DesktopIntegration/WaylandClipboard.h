#pragma once

// Pasting on Wayland: a compositor takes a new clipboard only from the client
// whose window has the keyboard, so the text goes onto the clipboard while
// one of our windows has it (the dictation's, which the compositor gave it),
// before that window gives the keyboard back to the field; Ctrl+V then goes
// through the desktop portal's keyboard, and the application that reads the
// clipboard's text took the paste. The user's clipboard, kept before, goes
// back the same way: while one of our windows has the keyboard again.
// Internal to DesktopIntegration; main thread.

#include "DesktopIntegration/KeyChord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace velmora {

class WaylandClipboard {
public:
    WaylandClipboard();
    ~WaylandClipboard();

    // A Wayland session whose portal keyboard Velmora may use.
    static bool isAvailable();
    // Whether one of our windows has the keyboard (the clipboard can change now).
    static bool canChangeNow();

    // Puts text on the clipboard, the user's contents kept first (once);
    // false when none of our windows has the keyboard.
    bool stage(const QString &text);
    bool isStaged() const { return m_staged; }
    // Presses chord (Ctrl+V) through the portal's keyboard; whether an
    // application read the staged text within a moment.
    QCoro::Task<bool> paste(KeyChord chord);
    // Leaves text on the clipboard instead of the user's contents (needs the keyboard).
    bool keep(const QString &text);
    // Puts the user's contents back (needs the keyboard); nothing to do without them.
    bool restore();
    bool hasSavedContents() const { return m_saved.has_value(); }

    struct Reads;

private:
    std::shared_ptr<Reads> m_reads;
    std::optional<QList<std::pair<QString, QByteArray>>> m_saved;
    bool m_staged = false;
};

} // namespace velmora
