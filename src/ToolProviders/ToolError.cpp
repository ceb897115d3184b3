/*
 * Builds each kind of tool failure with two texts: the bare detail and a translated message around
 * it. The detail is inserted after translation, so the lookup always uses the constant pattern
 * with its %1.
 */
#include "ToolProviders/ToolError.h"

#include <QCoreApplication>

namespace velmora {

ToolError ToolError::executeFailed(const QString &underlying)
{
    return ToolError(Kind::executeFailed, underlying,
                     QCoreApplication::translate("ToolError", "Execute Failed: %1").arg(underlying));
}

ToolError ToolError::permissionError(const QString &text)
{
    return ToolError(Kind::permissionError, text,
                     QCoreApplication::translate("ToolError", "Permission Error: %1").arg(text));
}

ToolError ToolError::invalidArgument(const QString &text)
{
    return ToolError(Kind::invalidArgument, text,
                     QCoreApplication::translate("ToolError", "Invalid Argument: %1").arg(text));
}

ToolError ToolError::networkError(const QString &text)
{
    return ToolError(Kind::networkError, text, QCoreApplication::translate("ToolError", "Network Error: %1").arg(text));
}

ToolError ToolError::unknownCall()
{
    // This case carries no detail, so detail() is empty and only the message says what happened.
    return ToolError(Kind::unknownCall, {}, QCoreApplication::translate("ToolError", "Unknown tool call"));
}

} // namespace velmora
