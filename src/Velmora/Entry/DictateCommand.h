#pragma once

// `velmora dictate`: dictation in the running application from a terminal, a
// script or a window manager's key binding. It starts a dictation there (the
// application's floating window shows it), prints the text as it is
// recognized, and when the dictation ends prints the final text and exits.
//
//   velmora dictate [--model MODEL] [--provider ID]
//   velmora dictate --stop      finish the dictation another command started
//   velmora dictate --cancel    abandon it
//   velmora dictate --help      its usage (options are read as CommandOptions.h says)
//
// On a terminal the text grows on one line and Enter finishes the recording;
// elsewhere only the final text is printed, once, with no line break after it. Ctrl+C (or SIGTERM)
// abandons the dictation. Exit status: 0 with the text printed, 1 on a
// failure, 130 when abandoned.

#include <QStringList>

class QCoreApplication;

namespace velmora {

int dictateCommand(QCoreApplication &app, const QStringList &args);

} // namespace velmora
