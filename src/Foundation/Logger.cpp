/*
 * Writes labelled lines through Qt's message logger and reads level names from text. The level
 * check is left to the caller: log writes whatever it is given, even below the logger's own level.
 */
#include "Foundation/Logger.h"

#include <QDebug>
#include <QtGlobal>

namespace velmora {

Logger::Logger(QString label, LogLevel level) : m_label(std::move(label)), m_level(level) {}

// Case and surrounding blanks do not matter: " Warning " gives Warning, while an empty or unknown
// name gives the fallback.
LogLevel Logger::parseLevel(const QString &name, LogLevel fallback)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("trace")) return LogLevel::Trace;
    if (n == QLatin1String("debug")) return LogLevel::Debug;
    if (n == QLatin1String("info")) return LogLevel::Info;
    if (n == QLatin1String("notice")) return LogLevel::Notice;
    if (n == QLatin1String("warning")) return LogLevel::Warning;
    if (n == QLatin1String("error")) return LogLevel::Error;
    if (n == QLatin1String("critical")) return LogLevel::Critical;
    return fallback;
}

LogLevel Logger::defaultLevel()
{
    // The environment is read once, so changing the variable later has no effect.
    static const LogLevel level = parseLevel(qEnvironmentVariable("VELMORA_LOG_LEVEL"), LogLevel::Info);
    return level;
}

void Logger::log(LogLevel level, const QString &text) const
{
    const QString line = QLatin1Char('[') + m_label + QLatin1String("] ") + text;
    QMessageLogger logger;
    // Seven levels share Qt's four message types, so Notice comes out as info and Trace as debug.
    switch (level) {
    case LogLevel::Trace:
    case LogLevel::Debug: logger.debug().noquote() << line; break;
    case LogLevel::Info:
    case LogLevel::Notice: logger.info().noquote() << line; break;
    case LogLevel::Warning: logger.warning().noquote() << line; break;
    case LogLevel::Error:
    case LogLevel::Critical: logger.critical().noquote() << line; break;
    }
}

} // namespace velmora
