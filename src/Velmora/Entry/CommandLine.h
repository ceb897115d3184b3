#pragma once

// The `velmora` command:
//   velmora                       start the application (or bring up the running one)
//   velmora chat [--prompt P] [TEXT...]
//                                 ask the default model; TEXT, else standard input
//                                 when it is not a terminal, else "Hello"; the reply
//                                 is printed as it streams
//   velmora shortcut ID           a global action in the running instance (starting it if
//                                 needed), as a press of its shortcut: dictation,
//                                 quick-access, result-window, suggestions
//   velmora 'velmora://...'       open a link in the running instance, starting it if needed

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class QCoreApplication;

namespace velmora {

// Sets up what a window-less start needs: the keyring as the secret store, the
// default model rule, and the move of clear credentials into the keyring.
void prepareHeadlessLaunch();

int runCommandLine(QCoreApplication &app, const QStringList &arguments);

// Set in the environment of the instance that `velmora shortcut ...` starts
// when none runs: it opens no main window (see runDesktopApplication).
inline constexpr char kStartedForShortcut[] = "VELMORA_STARTED_FOR_SHORTCUT";

// An option the program itself does not take, named on standard error with the
// program's usage; returns the status of such a mistake, 2.
int unknownProgramOption(const QString &option);

// The chat action as the session bus offers it: the default model's answer.
QCoro::Task<QString> chatOverBus(std::optional<QString> text, std::optional<QString> prompt);

} // namespace velmora
