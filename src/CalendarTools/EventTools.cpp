/*
 * Runs the calendar tools: runEventTool() picks a function by tool name, which decodes the JSON
 * arguments, opens its own eds::Store for the call, and returns JSON text. Bad arguments surface
 * as ToolError, data server failures as EdsError. Creating and updating share the decoding,
 * setTime() and applyCommon(); they change a component in memory first and write it through the
 * store at the end, then look it up again so that the answer shows what was stored. eventRecord()
 * shapes each event for the listing and for both writers.
 */
#include "CalendarTools/EdsSupport.h"
#include "CalendarTools/Tools.h"

#include "Foundation/Json.h"
#include "ToolProviders/ToolDateParser.h"
#include "ToolProviders/ToolError.h"

#include <libecal/libecal.h>

namespace velmora::calendar {

using eds::CalendarList;
using eds::Kind;

namespace {

// The arguments of create_event and update_event: a value per key, absent or
// null meaning "not given". A value of the wrong kind fails the decoding.
struct EventArguments {
    // The times stay as text here; the tools parse them, since each treats an unreadable one in
    // its own way.
    std::optional<QString> eventId, title, startTime, endTime, notes, location, calendarName;
    std::optional<bool> allDay;
    // In minutes before the start, as the caller gives them. An empty array differs from an absent
    // one: it removes the reminders, while absent leaves them alone.
    std::optional<std::vector<qint64>> reminderOffsets;
};

// Any DecodingError in here, whichever key caused it, becomes the same ToolError. With update set,
// event_id is required, which lets updateEvent() use it without a check.
EventArguments decodeEventArguments(const QString &text, bool update)
{
    try {
        const Json object = json::parse(text.toUtf8());
        EventArguments a;
        if (update)
            a.eventId = json::required<QString>(object, "event_id");
        a.title = json::optional<QString>(object, "title");
        a.startTime = json::optional<QString>(object, "start_time");
        a.endTime = json::optional<QString>(object, "end_time");
        a.notes = json::optional<QString>(object, "notes");
        a.location = json::optional<QString>(object, "location");
        a.calendarName = json::optional<QString>(object, "calendar_name");
        a.allDay = json::optional<bool>(object, "all_day");
        if (const auto it = object.find("reminder_offsets"); it != object.end() && !it->is_null()) {
            if (!it->is_array())
                throw DecodingError(DecodingError::Kind::TypeMismatch, QStringLiteral("reminder_offsets"), {});
            std::vector<qint64> minutes;
            for (const auto &entry : *it) {
                // Whole numbers only: 15 passes, while 15.5, 15.0 and "15" fail the decoding.
                if (!entry.is_number_integer())
                    throw DecodingError(DecodingError::Kind::TypeMismatch, QStringLiteral("reminder_offsets"), {});
                minutes.push_back(entry.get<qint64>());
            }
            a.reminderOffsets = std::move(minutes);
        }
        return a;
    } catch (const DecodingError &) {
        throw ToolError::invalidArgument(QStringLiteral("Failed to decode arguments"));
    }
}

std::vector<qint64> offsetsInSeconds(const std::vector<qint64> &minutes)
{
    std::vector<qint64> seconds;
    for (qint64 m : minutes) {
        // Beyond a century either way an alarm means nothing; clamp rather than overflow.
        const qint64 bounded = std::clamp<qint64>(m, -52'560'000, 52'560'000);
        // Minutes before the start become seconds after it, hence the minus sign: 15 gives -900,
        // and -10 gives 600, ten minutes into the event. The largest bounded value gives
        // -3,153,600,000, which fits 64 bits; setAlarms() narrows it to an int.
        seconds.push_back(-bounded * 60);
    }
    return seconds;
}

QString isoUtc(const QDateTime &instant)
{
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// Takes ownership of dt and frees it, so the result of a getter can be passed straight in. A null
// dt or an unusable time gives nullopt.
std::optional<QDateTime> componentTime(ECalComponentDateTime *dt)
{
    if (!dt)
        return std::nullopt;
    auto result = eds::toDateTime(e_cal_component_datetime_get_value(dt), e_cal_component_datetime_get_tzid(dt));
    e_cal_component_datetime_free(dt);
    return result;
}

// Only the start decides: an event is all-day when its start is a date without a clock time. No
// start counts as not all-day.
bool isAllDay(ECalComponent *comp)
{
    ECalComponentDateTime *dt = e_cal_component_get_dtstart(comp);
    const bool allDay = dt && e_cal_component_datetime_get_value(dt) && i_cal_time_is_date(e_cal_component_datetime_get_value(dt));
    if (dt)
        e_cal_component_datetime_free(dt);
    return allDay;
}

// Keys keep the order they are added in, and a text or time the component lacks leaves its key
// out. Times are written in UTC even for all-day events: one on 10 March, read at UTC+2, has a
// startDate of 9 March 22:00.
OrderedJson eventRecord(ECalComponent *comp, const CalendarList &list)
{
    OrderedJson event{{"id", QString::fromUtf8(e_cal_component_get_uid(comp)).toStdString()}};
    if (const auto title = eds::summary(comp))
        event["title"] = title->toStdString();
    if (const auto start = componentTime(e_cal_component_get_dtstart(comp)))
        event["startDate"] = isoUtc(*start).toStdString();
    if (const auto end = componentTime(e_cal_component_get_dtend(comp)))
        event["endDate"] = isoUtc(*end).toStdString();
    event["isAllDay"] = isAllDay(comp);
    event["calendar"] = list.title.toStdString();
    if (const auto where = eds::location(comp))
        event["location"] = where->toStdString();
    if (const auto notes = eds::description(comp))
        event["notes"] = notes->toStdString();
    return event;
}

// Sets the start or the end. An empty instant passes null to the setter, which removes that
// property.
void setTime(ECalComponent *comp, bool start, const std::optional<QDateTime> &instant, bool allDay)
{
    ECalComponentDateTime *dt = nullptr;
    // The new value takes over both the time and the zone name, so the name has to be a heap copy.
    // A date carries no zone.
    if (instant)
        dt = e_cal_component_datetime_new_take(eds::toICalTime(*instant, allDay),
                                               allDay ? nullptr : g_strdup("UTC"));
    if (start)
        e_cal_component_set_dtstart(comp, dt);
    else
        e_cal_component_set_dtend(comp, dt);
    if (dt)
        e_cal_component_datetime_free(dt);
}

// The title must match exactly. A read-only list is passed over, so a writable one of the same
// name further on is still found.
std::optional<CalendarList> writableList(eds::Store &store, Kind kind, const QString &name)
{
    for (const CalendarList &list : store.lists(kind)) {
        if (list.title == name && list.writable)
            return list;
    }
    return std::nullopt;
}

ToolError notModifiable(const QString &name)
{
    return ToolError::invalidArgument(QStringLiteral("Calendar %1 not found or not modifiable").arg(name));
}

QString listCalendars()
{
    eds::Store store;
    OrderedJson calendars = OrderedJson::array();
    for (const CalendarList &list : store.lists(Kind::events))
        calendars.push_back(OrderedJson{{"title", list.title.toStdString()},
                                        {"type", list.type},
                                        {"allowsContentModifications", list.writable},
                                        {"source", list.sourceTitle.toStdString()}});
    return QString::fromUtf8(json::dump(calendars));
}

QString listEvents(const QString &text)
{
    const Json object = json::parse(text.toUtf8()); // its error passes on unchanged
    const auto startText = json::optional<QString>(object, "start_date");
    const auto endText = json::optional<QString>(object, "end_date");
    const auto calendarName = json::optional<QString>(object, "calendar_name");
    // A missing start_date and an unreadable one end in the same error.
    const auto start = startText ? ToolDateParser::shared().parse(*startText) : std::nullopt;
    if (!start)
        throw ToolError::invalidArgument(QStringLiteral("Invalid start_date format"));
    std::optional<QDateTime> end = endText ? ToolDateParser::shared().parse(*endText) : std::nullopt;
    // Without a usable end the range runs to the end of the start's local day: a start at 09:00 on
    // 10 March gives 10 March 23:59:59.
    if (!end) {
        const QDateTime local = start->toLocalTime();
        end = QDateTime(local.date(), QTime(23, 59, 59), Qt::LocalTime);
    }
    eds::Store store;
    std::vector<CalendarList> lists;
    // Several calendars can share a title, and all of them are searched. Read-only ones count too,
    // since nothing is written.
    for (const CalendarList &list : store.lists(Kind::events)) {
        if (!calendarName || list.title == *calendarName)
            lists.push_back(list);
    }
    if (calendarName && lists.empty())
        throw ToolError::invalidArgument(QStringLiteral("Calendar not found: ") + *calendarName);
    // Only two formatted times enter the query; the calendar name is compared above and never
    // becomes part of it.
    const QString query = QStringLiteral("(occur-in-time-range? (make-time \"%1\") (make-time \"%2\"))")
                              .arg(eds::queryTime(*start), eds::queryTime(*end));
    OrderedJson events = OrderedJson::array();
    for (const CalendarList &list : lists) {
        for (const auto &comp : store.components(list, Kind::events, query))
            events.push_back(eventRecord(comp.get(), list));
    }
    return QString::fromUtf8(json::dump(events));
}

// Sets only what the caller gave, so an update leaves the other text as it was.
void applyCommon(ECalComponent *comp, const EventArguments &a)
{
    if (a.notes)
        eds::setDescription(comp, *a.notes);
    if (a.location)
        e_cal_component_set_location(comp, a.location->toUtf8().constData());
}

QString createEvent(const QString &text)
{
    const EventArguments a = decodeEventArguments(text, false);
    eds::Store store;
    // Without a name the data server's default calendar is used; if there is none, the error
    // carries an empty name.
    std::optional<CalendarList> list = a.calendarName ? writableList(store, Kind::events, *a.calendarName)
                                                      : store.defaultList(Kind::events);
    if (!list)
        throw notModifiable(a.calendarName.value_or(QString()));
    auto comp = eds::newComponent(Kind::events);
    eds::setSummary(comp.get(), a.title);
    // The start is the one time that must be readable. Nothing has been written yet, so throwing
    // here leaves the calendar unchanged.
    const auto start = a.startTime ? ToolDateParser::shared().parse(*a.startTime) : std::nullopt;
    if (!start)
        throw ToolError::invalidArgument(QStringLiteral("Start date is invalid"));
    const bool allDay = a.allDay.value_or(false);
    setTime(comp.get(), true, start, allDay);
    if (a.endTime)
        setTime(comp.get(), false, ToolDateParser::shared().parse(*a.endTime), allDay);
    applyCommon(comp.get(), a);
    if (a.reminderOffsets)
        eds::setAlarms(comp.get(), offsetsInSeconds(*a.reminderOffsets), Kind::events);
    const QString uid = store.create(*list, Kind::events, comp.get());
    // Looked up by the uid create() returned, which may differ from the one newComponent()
    // generated.
    const auto saved = store.find(uid, Kind::events);
    if (!saved)
        throw eds::EdsError(QStringLiteral("The new event could not be read back"));
    return QString::fromUtf8(json::dump(eventRecord(saved->first.get(), saved->second)));
}

QString updateEvent(const QString &text)
{
    const EventArguments a = decodeEventArguments(text, true);
    eds::Store store;
    auto found = store.find(*a.eventId, Kind::events);
    if (!found)
        throw ToolError::invalidArgument(QStringLiteral("Event not found"));
    // The list is a copy, so it can be replaced after a move. The component is the one found, and
    // the edits below stay in memory until the store writes it.
    auto [comp, list] = *found;
    std::optional<CalendarList> target;
    if (a.calendarName) {
        // The target is settled before the component is touched, so a wrong calendar name fails
        // without any change.
        target = writableList(store, Kind::events, *a.calendarName);
        if (!target)
            throw notModifiable(*a.calendarName);
    }
    if (a.title)
        eds::setSummary(comp.get(), a.title);
    // When the caller does not say, the event keeps its present form, so a new start for an
    // all-day event is stored as a date again. This must be read before the start is replaced.
    const bool allDay = a.allDay.value_or(isAllDay(comp.get()));
    if (a.startTime)
        setTime(comp.get(), true, ToolDateParser::shared().parse(*a.startTime), allDay);
    if (a.endTime)
        setTime(comp.get(), false, ToolDateParser::shared().parse(*a.endTime), allDay);
    applyCommon(comp.get(), a);
    if (a.allDay && !a.startTime) {
        // A changed all-day flag restates the times it applies to.
        setTime(comp.get(), true, componentTime(e_cal_component_get_dtstart(comp.get())), allDay);
        // The end gets the same treatment only if the event has one and the caller gave no new
        // one.
        if (const auto end = componentTime(e_cal_component_get_dtend(comp.get())); end && !a.endTime)
            setTime(comp.get(), false, end, allDay);
    }
    if (a.reminderOffsets)
        eds::setAlarms(comp.get(), offsetsInSeconds(*a.reminderOffsets), Kind::events);
    // Raises the sequence number if the edits call for it, so it has to come after them and before
    // the component is written.
    e_cal_component_commit_sequence(comp.get());
    if (target && target->uid != list.uid) {
        // A move is a create followed by a remove. In this order a failed create throws while the
        // original is still in place.
        store.create(*target, Kind::events, comp.get());
        store.remove(list, Kind::events, *a.eventId);
        list = *target;
    } else {
        store.modify(list, Kind::events, comp.get());
    }
    const auto saved = store.find(*a.eventId, Kind::events);
    // If the id finds nothing after the write, the answer is built from the component in memory
    // instead of failing, as the change has already been made.
    return QString::fromUtf8(json::dump(eventRecord(saved ? saved->first.get() : comp.get(), saved ? saved->second : list)));
}

} // namespace

// An empty result means only that the name is not one of these tools; a tool that fails throws.
std::optional<QString> runEventTool(const QString &tool, const QString &arguments)
{
    if (tool == QLatin1String("list_calendars"))
        return listCalendars();
    if (tool == QLatin1String("list_events"))
        return listEvents(arguments);
    if (tool == QLatin1String("create_event"))
        return createEvent(arguments);
    if (tool == QLatin1String("update_event"))
        return updateEvent(arguments);
    return std::nullopt;
}

} // namespace velmora::calendar
