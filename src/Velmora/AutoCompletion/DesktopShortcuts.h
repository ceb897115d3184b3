#pragma once

// The actions Velmora offers in every application: dictation, the
// quick-access panel, the result window and the suggestion window. Each has
// one id, used for it at the desktop portal (which lists it with its
// description) and by the command a desktop keyboard shortcut can run where
// the desktop has no global shortcuts for applications:
//
//     velmora shortcut dictation        (quick-access, result-window, suggestions)
//
// The command acts in the running instance as one press and release of the
// shortcut would: dictation starts and, run again, ends and writes the text
// where the caret is; the windows open (or close).

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

namespace DesktopShortcuts {

enum class Action { dictation, quickAccess, resultWindow, suggestions };

QList<Action> all();
QString id(Action action);
std::optional<Action> fromId(const QString &id);
// What the desktop lists for the shortcut.
QString description(Action action);
// The command that does the action: "velmora shortcut <id>".
QString command(Action action);

} // namespace DesktopShortcuts

} // namespace velmora
