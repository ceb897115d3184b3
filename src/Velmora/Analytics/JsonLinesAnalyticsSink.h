#pragma once

#include "Velmora/Analytics/AnalyticsSink.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <mutex>

namespace velmora {

// Appends one JSON object per event to a local file readable only by the user:
// {"event": name, "time": ISO 8601, "properties": {...}}; super properties are
// merged into every event's properties, and a timed event gains
// "elapsed_seconds". A file that cannot be written drops the event silently.
class JsonLinesAnalyticsSink final : public AnalyticsSink {
public:
    explicit JsonLinesAnalyticsSink(QString filePath);

    void registerSuperProperties(const AnalyticsProperties &properties) override;
    void track(const QString &name, const std::optional<AnalyticsProperties> &properties) override;
    void time(const QString &name) override;

    QString filePath() const { return m_path; }

private:
    QString m_path;
    std::mutex m_mutex;
    AnalyticsProperties m_super;
    QHash<QString, QElapsedTimer> m_timers;
};

} // namespace velmora
