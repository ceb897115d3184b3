/*
 * Offers one tool without parameters that returns the current time as text. call() checks the tool
 * name, reads the clock and leaves the wording to currentTimeText(), which takes the moment as an
 * argument and so can be run with a fixed one.
 */
#include "ToolProviders/TimeToolProvider.h"

#include "ToolProviders/BuiltInTools.h"
#include "ToolProviders/ToolError.h"

#include <QDateTime>
#include <QLocale>

namespace velmora {

QUuid TimeToolProvider::id() const
{
    return builtin::timeProviderId;
}

QString TimeToolProvider::name() const
{
    return builtin::Texts::tr("Time");
}

std::optional<QString> TimeToolProvider::group() const
{
    return builtin::systemToolsGroup();
}

QCoro::Task<QList<ToolDefinition>> TimeToolProvider::tools()
{
    co_return QList<ToolDefinition>{ToolDefinition(QStringLiteral("current_time"), QStringLiteral("get current time"),
                                                   std::optional<QString>())};
}

// The moment is converted to local time first, so a UTC value may be passed as well. The wording
// follows the system locale.
QString TimeToolProvider::currentTimeText(const QDateTime &now)
{
    // The long format has the weekday, the month's name, the seconds and the zone.
    return QLocale::system().toString(now.toLocalTime(), QLocale::LongFormat);
}

QCoro::Task<QString> TimeToolProvider::call(QString toolName, std::optional<QString>)
{
    if (toolName != QLatin1String("current_time"))
        throw ToolError::unknownCall();
    co_return currentTimeText(QDateTime::currentDateTime());
}

} // namespace velmora
