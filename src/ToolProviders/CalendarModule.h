#pragma once

// The boundary between the calendar and reminder tools and the module that
// does their work against the Evolution Data Server (src/CalendarTools). The
// data server's client libraries come with the module, loaded the first time
// a calendar or reminder tool runs instead of at every start.

#include <QString>

namespace velmora::calendar {

// What a run hands back: the tool's text, or how it failed.
struct Outcome {
    enum class Failure { none, tool, decoding, other };
    Failure failure = Failure::none;
    QString text;   // the result; with Failure::other, the failure's message
    int kind = 0;   // the ToolError::Kind or DecodingError::Kind
    QString path;   // a DecodingError's path
    QString detail; // a ToolError's or DecodingError's detail
};

// The module's entry point, velmora_calendar_run: runs a tool on the calling
// thread, blocking on D-Bus ("open" only opens the data server's registry).
using RunFunction = void (*)(const QString &tool, const QString &arguments, Outcome &outcome);

// Loads the module on first use and runs the tool there. Throws what the run
// failed with (a ToolError, a DecodingError or an Error), or a ToolError when
// the module cannot be loaded. Thread-safe.
QString run(const QString &tool, const QString &arguments);

} // namespace velmora::calendar
