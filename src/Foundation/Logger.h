#pragma once

#include <QString>

#include <atomic>

namespace velmora {

enum class LogLevel { Trace, Debug, Info, Notice, Warning, Error, Critical };

// A labelled logger. Lines go through Qt's message handler as "[label] text".
// Use the VLOG_* macros so that nothing is formatted below the logger's level.
// Request payloads may be logged at debug level; credentials never.
class Logger {
public:
    explicit Logger(QString label, LogLevel level = defaultLevel());

    const QString &label() const { return m_label; }
    LogLevel level() const { return m_level.load(std::memory_order_relaxed); }
    void setLevel(LogLevel level) { m_level.store(level, std::memory_order_relaxed); }
    bool isEnabled(LogLevel level) const { return level >= this->level(); }

    void log(LogLevel level, const QString &text) const;

    // The level named by VELMORA_LOG_LEVEL ("trace" ... "critical"), else info.
    static LogLevel defaultLevel();
    static LogLevel parseLevel(const QString &name, LogLevel fallback);

private:
    QString m_label;
    std::atomic<LogLevel> m_level;
};

} // namespace velmora

#define VLOG(logger, lvl, text)                                                                                        \
    do {                                                                                                               \
        if ((logger).isEnabled(lvl))                                                                                   \
            (logger).log(lvl, text);                                                                                   \
    } while (0)
#define VLOG_TRACE(logger, text) VLOG(logger, ::velmora::LogLevel::Trace, text)
#define VLOG_DEBUG(logger, text) VLOG(logger, ::velmora::LogLevel::Debug, text)
#define VLOG_INFO(logger, text) VLOG(logger, ::velmora::LogLevel::Info, text)
#define VLOG_NOTICE(logger, text) VLOG(logger, ::velmora::LogLevel::Notice, text)
#define VLOG_WARNING(logger, text) VLOG(logger, ::velmora::LogLevel::Warning, text)
#define VLOG_ERROR(logger, text) VLOG(logger, ::velmora::LogLevel::Error, text)
#define VLOG_CRITICAL(logger, text) VLOG(logger, ::velmora::LogLevel::Critical, text)
