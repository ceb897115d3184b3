/*
 * Turns a strictly formatted date-time text into a QDateTime, or nothing. A pattern checks the
 * shape, QDate and QTime check the values, and the zone part then decides between local time, UTC
 * and a converted offset.
 */
#include "ToolProviders/ToolDateParser.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace velmora {

ToolDateParser &ToolDateParser::shared()
{
    static ToolDateParser parser;
    return parser;
}

std::optional<QDateTime> ToolDateParser::parse(const QString &text) const
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(Z|[+-]\d{2}:\d{2})?$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern only counts digits, so 2024-02-30 or 25:00:00 gets this far and is rejected by
    // the validity check.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = match.captured(7);
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    if (zone == QLatin1String("Z"))
        return QDateTime(date, time, Qt::UTC);
    const int hours = zone.mid(1, 2).toInt();
    const int minutes = zone.mid(4, 2).toInt();
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    // For "-05:30" this is -(5 * 3600 + 30 * 60) = -19800 seconds, so 10:00:00-05:30 becomes 15:30
    // UTC.
    const int offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
}

} // namespace velmora
