/*
 * Runs a calendar or reminder tool in a separately loaded module and turns the outcome it fills in
 * back into a return value or an exception. The first call to run resolves the entry point; later
 * calls reuse the stored pointer or the stored failure text.
 */
#include "ToolProviders/CalendarModule.h"

#include "Foundation/Json.h"
#include "Foundation/OnDemandModule.h"
#include "ToolProviders/ToolError.h"

#include <mutex>

namespace velmora::calendar {

namespace {

const char *const moduleFile = "velmora-calendar.so";

RunFunction load(QString &failure)
{
    return reinterpret_cast<RunFunction>(resolveModuleFunction(moduleFile, "velmora_calendar_run", failure));
}

ToolError toolError(int kind, const QString &detail)
{
    switch (ToolError::Kind(kind)) {
    case ToolError::Kind::permissionError:
        return ToolError::permissionError(detail);
    case ToolError::Kind::invalidArgument:
        return ToolError::invalidArgument(detail);
    case ToolError::Kind::networkError:
        return ToolError::networkError(detail);
    case ToolError::Kind::unknownCall:
        return ToolError::unknownCall();
    case ToolError::Kind::executeFailed:
        break;
    }
    // Kind executeFailed and a number that matches no enumerator both end here.
    return ToolError::executeFailed(detail);
}

} // namespace

QString run(const QString &tool, const QString &arguments)
{
    static std::once_flag once;
    static RunFunction function = nullptr;
    static QString failure;
    // Concurrent first callers wait here until the load is done. A load that returns null is not
    // tried again: each later call throws with the same failure text.
    std::call_once(once, [] { function = load(failure); });
    if (!function)
        throw ToolError::executeFailed(failure);
    Outcome outcome;
    function(tool, arguments, outcome);
    switch (outcome.failure) {
    case Outcome::Failure::none:
        break;
    case Outcome::Failure::tool:
        throw toolError(outcome.kind, outcome.detail);
    case Outcome::Failure::decoding:
        throw DecodingError(DecodingError::Kind(outcome.kind), outcome.path, outcome.detail);
    case Outcome::Failure::other:
        throw Error(outcome.text);
    }
    return outcome.text;
}

} // namespace velmora::calendar
