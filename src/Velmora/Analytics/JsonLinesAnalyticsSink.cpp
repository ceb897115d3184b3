/*
 * Keeps super properties and running timers in memory and writes each tracked event as one
 * appended line of JSON. The mutex covers registering, timing and tracking, file writing included,
 * so lines written through one sink from different threads do not interleave.
 */
#include "Velmora/Analytics/JsonLinesAnalyticsSink.h"

#include "Foundation/Json.h"

#include <QDateTime>
#include <QFile>

namespace velmora {

JsonLinesAnalyticsSink::JsonLinesAnalyticsSink(QString filePath) : m_path(std::move(filePath)) {}

void JsonLinesAnalyticsSink::registerSuperProperties(const AnalyticsProperties &properties)
{
    std::lock_guard lock(m_mutex);
    for (const auto &[key, value] : properties)
        m_super[key] = value;
}

void JsonLinesAnalyticsSink::time(const QString &name)
{
    std::lock_guard lock(m_mutex);
    m_timers[name].start();
}

void JsonLinesAnalyticsSink::track(const QString &name, const std::optional<AnalyticsProperties> &properties)
{
    std::lock_guard lock(m_mutex);
    Json props = Json::object();
    auto put = [&props](const AnalyticsProperties &from) {
        for (const auto &[key, value] : from)
            std::visit([&](const auto &v) { props[key.toStdString()] = v; }, value);
    };
    // Super properties go in first so that an event's own value wins under the same key.
    put(m_super);
    if (properties)
        put(*properties);
    // A timer serves one event: 1500 ms is written as 1.5 and the entry is removed.
    if (auto it = m_timers.find(name); it != m_timers.end()) {
        props["elapsed_seconds"] = double(it->elapsed()) / 1000.0;
        m_timers.erase(it);
    }
    Json line = {{"event", name}, {"time", QDateTime::currentDateTimeUtc()}, {"properties", std::move(props)}};

    QFile file(m_path);
    // Must be asked before open(), which creates a missing file.
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(json::dump(line) + '\n');
}

} // namespace velmora
