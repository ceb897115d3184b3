#include "ToolProviders/CalendarModule.h"

#include "Foundation/Json.h"
#include "ToolProviders/ToolError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <mutex>

namespace velmora::calendar {

namespace {

const char *const moduleFile = "velmora-calendar.so";

// Installed with the application's libraries, or where the build put it.
RunFunction load(QString &failure)
{
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath())
                          .absoluteFilePath(QStringLiteral("../" VELMORA_INSTALL_LIBDIR "/velmora/") +
                                            QLatin1String(moduleFile));
    candidates << QStringLiteral(VELMORA_MODULE_DIR "/") + QLatin1String(moduleFile);
    for (const QString &path : std::as_const(candidates)) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path); // stays loaded: the library is never unloaded
        if (auto function = reinterpret_cast<RunFunction>(library.resolve("velmora_calendar_run")))
            return function;
        failure = library.errorString();
        return nullptr;
    }
    failure = QCoreApplication::translate("ToolError", "The calendar module %1 is not installed.")
                  .arg(QLatin1String(moduleFile));
    return nullptr;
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
    return ToolError::executeFailed(detail);
}

} // namespace

QString run(const QString &tool, const QString &arguments)
{
    static std::once_flag once;
    static RunFunction function = nullptr;
    static QString failure;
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
