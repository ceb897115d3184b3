/*
 * Exported entry point that runs one named tool and turns its result, or the exception it ends in,
 * into fields of the caller's Outcome. The event tools are asked first and the reminder tools
 * second; a name that neither knows becomes a tool failure.
 */
#include "CalendarTools/EdsSupport.h"
#include "CalendarTools/Tools.h"
#include "ToolProviders/CalendarModule.h"

#include "Foundation/Json.h"
#include "ToolProviders/ToolError.h"

using namespace velmora;
using calendar::Outcome;

// Failures cross into the application as data, not as exceptions: the
// module's copies of the error types are its own.
extern "C" Q_DECL_EXPORT void velmora_calendar_run(const QString &tool, const QString &arguments, Outcome &outcome)
{
    try {
        if (tool == QLatin1String("open")) {
            // Constructing the store is all that "open" does: success leaves outcome untouched,
            // and an exception from it is reported by the handlers below.
            eds::Store store;
            return;
        }
        std::optional<QString> text = calendar::runEventTool(tool, arguments);
        if (!text)
            text = calendar::runReminderTool(tool, arguments);
        if (!text)
            throw ToolError::unknownCall();
        outcome.text = *text;
    } catch (const ToolError &e) {
        outcome.failure = Outcome::Failure::tool;
        outcome.kind = int(e.kind());
        outcome.detail = e.detail();
    } catch (const DecodingError &e) {
        outcome.failure = Outcome::Failure::decoding;
        outcome.kind = int(e.kind());
        outcome.path = e.path();
        outcome.detail = e.detail();
    } catch (const std::exception &e) {
        outcome.failure = Outcome::Failure::other;
        outcome.text = errorMessage(e);
    }
}
