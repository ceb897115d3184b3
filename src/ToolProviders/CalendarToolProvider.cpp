#include "ToolProviders/CalendarToolProvider.h"

#include "Foundation/Json.h"
#include "ToolProviders/BuiltInTools.h"
#include "ToolProviders/EdsSupport.h"
#include "ToolProviders/ToolDateParser.h"
#include "ToolProviders/ToolError.h"

#include <libecal/libecal.h>

namespace velmora {

using eds::CalendarList;
using eds::Kind;

namespace {

constexpr const char *createDescription =
    "Create a new calendar event.\n"
    "    Before using this tool, make sure to:\n"
    "    1. Ask the user which calendar they want to use if not specified (check calendars://list)\n"
    "    2. Ask if they want to add a location if none provided\n"
    "    3. Ask if they want to add any notes/description if none provided\n"
    "    4. Confirm the date and time with the user\n"
    "    5. Ask if they want to set reminders for the event\n"
    "\n"
    "    Args:\n"
    "        title: Event title\n"
    "        start_time: Start time in ISO8601 format. Should based on current timezone.\n"
    "        end_time: End time in ISO8601 format. Should based on current timezone.\n"
    "        notes: Optional event notes/description. Ask user if they want to add notes.\n"
    "        location: Optional event location. Ask user if they want to specify a location.\n"
    "        calendar_name: Optional calendar name. Ask user which calendar to use, referencing calendars://list.\n"
    "        all_day: Whether this is an all-day event\n"
    "        reminder_offsets: List of minutes before the event to trigger reminders\\\n"
    "            e.g. [60, 1440] means two reminders, the first 24 hours before the event and the second one hour before.";

constexpr const char *listEventsDescription =
    "List calendar events in a date range.\n"
    "The start_date should always use the time such that it represents the beginning of that day (00:00:00).\n"
    "The end_date should always use the time such that it represents the end of that day (23:59:59).\n"
    "This way, range based searches are always inclusive and can locate all events in that date range.\n"
    "\n"
    "Args:\n"
    "start_date: Start date in ISO8601 format (YYYY-MM-DDT00:00:00Z).\n"
    "end_date: Optional end date in ISO8601 format (YYYY-MM-DDT23:59:59Z).\n"
    "calendar_name: Optional calendar name to filter by";

constexpr const char *updateDescription =
    "Update an existing calendar event.\n"
    "\n"
    "    Before using this tool, make sure to:\n"
    "    1. Ask the user which fields they want to update\n"
    "    2. If moving to a different calendar, verify the calendar exists using calendars://list\n"
    "    3. If updating time, confirm the new time with the user\n"
    "    4. Ask if they want to add/update location if not specified\n"
    "    5. Ask if they want to add/update notes if not specified\n"
    "    6. Ask if they want to set reminders for the event\n"
    "\n"
    "    Args:\n"
    "        event_id: Unique identifier of the event to update\n"
    "        title: Optional new title\n"
    "        start_time: Optional new start time in ISO8601 format. Should based on current timezone.\n"
    "        end_time: Optional new end time in ISO8601 format. Should based on current timezone.\n"
    "        notes: Optional new notes/description. Ask user if they want to update notes.\n"
    "        location: Optional new location. Ask user if they want to specify/update location.\n"
    "        calendar_name: Optional new calendar. Ask user which calendar to use, referencing calendars://list.\n"
    "        all_day: Optional all-day flag\n"
    "        reminder_offsets: List of minutes before the event to trigger reminders\\\n"
    "            e.g. [60, 1440] means two reminders, the first 24 hours before the event and the second one hour before.";

// The arguments of create_event and update_event: a value per key, absent or
// null meaning "not given". A value of the wrong kind fails the decoding.
struct EventArguments {
    std::optional<QString> eventId, title, startTime, endTime, notes, location, calendarName;
    std::optional<bool> allDay;
    std::optional<std::vector<qint64>> reminderOffsets;
};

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
        seconds.push_back(-bounded * 60);
    }
    return seconds;
}

QString isoUtc(const QDateTime &instant)
{
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> componentTime(ECalComponentDateTime *dt)
{
    if (!dt)
        return std::nullopt;
    auto result = eds::toDateTime(e_cal_component_datetime_get_value(dt), e_cal_component_datetime_get_tzid(dt));
    e_cal_component_datetime_free(dt);
    return result;
}

bool isAllDay(ECalComponent *comp)
{
    ECalComponentDateTime *dt = e_cal_component_get_dtstart(comp);
    const bool allDay = dt && e_cal_component_datetime_get_value(dt) && i_cal_time_is_date(e_cal_component_datetime_get_value(dt));
    if (dt)
        e_cal_component_datetime_free(dt);
    return allDay;
}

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

void setTime(ECalComponent *comp, bool start, const std::optional<QDateTime> &instant, bool allDay)
{
    ECalComponentDateTime *dt = nullptr;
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
    const auto start = startText ? ToolDateParser::shared().parse(*startText) : std::nullopt;
    if (!start)
        throw ToolError::invalidArgument(QStringLiteral("Invalid start_date format"));
    std::optional<QDateTime> end = endText ? ToolDateParser::shared().parse(*endText) : std::nullopt;
    if (!end) {
        const QDateTime local = start->toLocalTime();
        end = QDateTime(local.date(), QTime(23, 59, 59), Qt::LocalTime);
    }
    eds::Store store;
    std::vector<CalendarList> lists;
    for (const CalendarList &list : store.lists(Kind::events)) {
        if (!calendarName || list.title == *calendarName)
            lists.push_back(list);
    }
    if (calendarName && lists.empty())
        throw ToolError::invalidArgument(QStringLiteral("Calendar not found: ") + *calendarName);
    const QString query = QStringLiteral("(occur-in-time-range? (make-time \"%1\") (make-time \"%2\"))")
                              .arg(eds::queryTime(*start), eds::queryTime(*end));
    OrderedJson events = OrderedJson::array();
    for (const CalendarList &list : lists) {
        for (const auto &comp : store.components(list, Kind::events, query))
            events.push_back(eventRecord(comp.get(), list));
    }
    return QString::fromUtf8(json::dump(events));
}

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
    std::optional<CalendarList> list = a.calendarName ? writableList(store, Kind::events, *a.calendarName)
                                                      : store.defaultList(Kind::events);
    if (!list)
        throw notModifiable(a.calendarName.value_or(QString()));
    auto comp = eds::newComponent(Kind::events);
    eds::setSummary(comp.get(), a.title);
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
    auto [comp, list] = *found;
    std::optional<CalendarList> target;
    if (a.calendarName) {
        target = writableList(store, Kind::events, *a.calendarName);
        if (!target)
            throw notModifiable(*a.calendarName);
    }
    if (a.title)
        eds::setSummary(comp.get(), a.title);
    const bool allDay = a.allDay.value_or(isAllDay(comp.get()));
    if (a.startTime)
        setTime(comp.get(), true, ToolDateParser::shared().parse(*a.startTime), allDay);
    if (a.endTime)
        setTime(comp.get(), false, ToolDateParser::shared().parse(*a.endTime), allDay);
    applyCommon(comp.get(), a);
    if (a.allDay && !a.startTime) {
        // A changed all-day flag restates the times it applies to.
        setTime(comp.get(), true, componentTime(e_cal_component_get_dtstart(comp.get())), allDay);
        if (const auto end = componentTime(e_cal_component_get_dtend(comp.get())); end && !a.endTime)
            setTime(comp.get(), false, end, allDay);
    }
    if (a.reminderOffsets)
        eds::setAlarms(comp.get(), offsetsInSeconds(*a.reminderOffsets), Kind::events);
    e_cal_component_commit_sequence(comp.get());
    if (target && target->uid != list.uid) {
        store.create(*target, Kind::events, comp.get());
        store.remove(list, Kind::events, *a.eventId);
        list = *target;
    } else {
        store.modify(list, Kind::events, comp.get());
    }
    const auto saved = store.find(*a.eventId, Kind::events);
    return QString::fromUtf8(json::dump(eventRecord(saved ? saved->first.get() : comp.get(), saved ? saved->second : list)));
}

} // namespace

QUuid CalendarToolProvider::id() const
{
    return builtin::calendarProviderId;
}

QString CalendarToolProvider::name() const
{
    return builtin::tr("Calendar");
}

std::optional<QString> CalendarToolProvider::descriptions() const
{
    return builtin::tr("Manage your calendars.");
}

std::optional<QString> CalendarToolProvider::group() const
{
    return builtin::systemToolsGroup();
}

QCoro::Task<bool> CalendarToolProvider::requestPermission()
{
    QCoro::Task<bool> opening = eds::runOnWorker<bool>([] {
        eds::Store store;
        return true;
    });
    co_return co_await opening;
}

QCoro::Task<> CalendarToolProvider::prepare()
{
    QCoro::Task<bool> asking = requestPermission();
    co_await asking;
}

QCoro::Task<QList<ToolDefinition>> CalendarToolProvider::tools()
{
    using T = FieldSchema::FieldType;
    const auto schema = [](std::initializer_list<std::pair<const char *, T>> fields) {
        FunctionProperties properties;
        for (const auto &[name, type] : fields)
            properties.properties.append(FieldSchema(QString::fromUtf8(name), type, std::nullopt, false));
        return properties;
    };
    const auto eventFields = {std::pair{"title", T::string},        std::pair{"start_time", T::datetime},
                              std::pair{"end_time", T::datetime},   std::pair{"notes", T::string},
                              std::pair{"location", T::string},     std::pair{"calendar_name", T::string},
                              std::pair{"all_day", T::boolean},     std::pair{"reminder_offsets", T::integer}};
    FunctionProperties update = schema({{"event_id", T::string}});
    update.properties.append(schema(eventFields).properties);
    co_return QList<ToolDefinition>{
        ToolDefinition(QStringLiteral("create_event"), QString::fromUtf8(createDescription), schema(eventFields)),
        ToolDefinition(QStringLiteral("list_calendars"), QStringLiteral("List all available calendars."), QString()),
        ToolDefinition(QStringLiteral("list_events"), QString::fromUtf8(listEventsDescription),
                       schema({{"start_date", T::datetime}, {"end_date", T::datetime}, {"calendar_name", T::string}})),
        ToolDefinition(QStringLiteral("update_event"), QString::fromUtf8(updateDescription), update),
    };
}

QCoro::Task<QString> CalendarToolProvider::call(QString toolName, std::optional<QString> arguments)
{
    const QString text = arguments.value_or(QString());
    std::function<QString()> work;
    if (toolName == QLatin1String("list_calendars"))
        work = [] { return listCalendars(); };
    else if (toolName == QLatin1String("list_events"))
        work = [text] { return listEvents(text); };
    else if (toolName == QLatin1String("create_event"))
        work = [text] { return createEvent(text); };
    else if (toolName == QLatin1String("update_event"))
        work = [text] { return updateEvent(text); };
    else
        throw ToolError::unknownCall();
    QCoro::Task<QString> running = eds::runOnWorker<QString>(std::move(work));
    co_return co_await running;
}

} // namespace velmora
