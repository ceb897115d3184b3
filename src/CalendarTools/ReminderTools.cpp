/*
 * Creates, searches and updates tasks in the data server's task lists, with JSON text in and JSON
 * text out. runReminderTool picks the handler by name; each handler parses its arguments, opens
 * its own eds::Store and describes tasks through reminderRecord. An optional argument of the wrong
 * JSON type is treated as if it had not been given. Create and update look the task up again after
 * writing, so the reply shows the stored state.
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

// The caller supplies the message for text that is valid JSON but not an object, such as [1].
Json parseObject(const QString &text, const char *invalid)
{
    const Json parsed = json::parse(text.toUtf8()); // not JSON: the parser's error, unchanged
    if (!parsed.is_object())
        throw ToolError::invalidArgument(QString::fromUtf8(invalid));
    return parsed;
}

// An absent key and a value of another type both give nullopt, so {"title": 5} reads as no title.
// An empty string still counts as a value.
std::optional<QString> text(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? std::optional<QString>(QString::fromStdString(it->get<std::string>()))
                                                 : std::nullopt;
}

std::optional<bool> flag(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? std::optional<bool>(it->get<bool>()) : std::nullopt;
}

// Only JSON integers are read: 5 is accepted, while 5.0 and "5" give nullopt.
std::optional<qint64> integer(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? std::optional<qint64>(it->get<qint64>()) : std::nullopt;
}

// Either sign is enough, the COMPLETED status or a non-null completion time, so a task that
// carries only the time still counts as done.
bool isCompleted(ECalComponent *comp)
{
    if (e_cal_component_get_status(comp) == I_CAL_STATUS_COMPLETED)
        return true;
    ICalTime *completed = e_cal_component_get_completed(comp);
    const bool done = completed && !i_cal_time_is_null_time(completed);
    if (completed)
        g_object_unref(completed);
    return done;
}

std::optional<QDateTime> dueDate(ECalComponent *comp)
{
    ECalComponentDateTime *due = e_cal_component_get_due(comp);
    if (!due)
        return std::nullopt;
    // The value and the zone id belong to due, so they must be converted before it is freed.
    auto result = eds::toDateTime(e_cal_component_datetime_get_value(due), e_cal_component_datetime_get_tzid(due));
    e_cal_component_datetime_free(due);
    return result;
}

std::optional<QDateTime> completionDate(ECalComponent *comp)
{
    ICalTime *completed = e_cal_component_get_completed(comp);
    if (!completed)
        return std::nullopt;
    // COMPLETED is a UTC value in iCalendar and carries no zone id, hence the nullptr.
    auto result = eds::toDateTime(completed, nullptr);
    g_object_unref(completed);
    return result;
}

void setDue(ECalComponent *comp, const QDateTime &instant)
{
    // The new date-time takes over both the time and the zone string, so "UTC" has to be a heap
    // copy. set_due does not take dt, which is therefore freed here.
    ECalComponentDateTime *dt = e_cal_component_datetime_new_take(eds::toICalTime(instant, false), g_strdup("UTC"));
    e_cal_component_set_due(comp, dt);
    e_cal_component_datetime_free(dt);
}

// Status, completion time and percentage change together. Reopening must clear the time as well,
// because isCompleted would otherwise still report the task as done. Completing a task that is
// already done moves its completion time to now.
void setCompleted(ECalComponent *comp, bool done)
{
    if (done) {
        ICalTime *now = eds::toICalTime(QDateTime::currentDateTimeUtc(), false);
        e_cal_component_set_completed(comp, now);
        g_object_unref(now);
        e_cal_component_set_status(comp, I_CAL_STATUS_COMPLETED);
        e_cal_component_set_percent_complete(comp, 100);
    } else {
        e_cal_component_set_completed(comp, nullptr);
        e_cal_component_set_status(comp, I_CAL_STATUS_NEEDSACTION);
        e_cal_component_set_percent_complete(comp, 0);
    }
}

// "id", "title" and "isCompleted" are present in each record, with an empty title for a task
// without a summary. "notes" and "dueDate" are left out when the task has none.
OrderedJson reminderRecord(ECalComponent *comp)
{
    OrderedJson record{{"id", QString::fromUtf8(e_cal_component_get_uid(comp)).toStdString()},
                       {"title", eds::summary(comp).value_or(QString()).toStdString()}};
    if (const auto notes = eds::description(comp))
        record["notes"] = notes->toStdString();
    // The Z in the format is literal text, so the time must be converted to UTC first: 14:30 at
    // UTC+2 is written as 12:30:00Z.
    if (const auto due = dueDate(comp))
        record["dueDate"] = due->toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toStdString();
    record["isCompleted"] = isCompleted(comp);
    return record;
}

// Text for which the parser returns nothing is treated like a missing key, so an update with such
// a date keeps the old due date.
std::optional<QDateTime> parsedDate(const Json &object, const char *key)
{
    const auto value = text(object, key);
    return value ? ToolDateParser::shared().parse(*value) : std::nullopt;
}

QString createReminder(const QString &argumentText)
{
    const Json a = parseObject(argumentText, "Provider returned invalid arguments");
    const auto title = text(a, "title");
    if (!title)
        throw ToolError::invalidArgument(QStringLiteral("Reminder needs a title"));
    eds::Store store;
    // The default list is the fallback: a "listName" that matches no list leaves it in place.
    // Names are compared without case, and the first match wins.
    std::optional<CalendarList> list = store.defaultList(Kind::tasks);
    if (const auto name = text(a, "listName")) {
        for (const CalendarList &candidate : store.lists(Kind::tasks)) {
            if (candidate.title.toLower() == name->toLower()) {
                list = candidate;
                break;
            }
        }
    }
    if (!list)
        throw eds::EdsError(QStringLiteral("There is no reminder list to add to"));
    auto comp = eds::newComponent(Kind::tasks);
    eds::setSummary(comp.get(), title);
    if (const auto due = parsedDate(a, "dueDate"))
        setDue(comp.get(), *due);
    if (const auto notes = text(a, "notes"))
        eds::setDescription(comp.get(), *notes);
    // Clamped before narrowing, because a plain conversion to int would change large values:
    // 3000000000 becomes INT_MAX instead of a negative number.
    if (const auto priority = integer(a, "priority"))
        e_cal_component_set_priority(comp.get(), int(std::clamp<qint64>(*priority, INT_MIN, INT_MAX)));
    // All or nothing: one entry that is neither an integer nor null makes the whole array ignored.
    // Nulls are skipped and minutes become negated seconds, so [15, null] gives the single offset
    // -900. Clamping to 36500 days comes before the multiplication and keeps it from overflowing.
    if (const auto alarms = a.find("alarms"); alarms != a.end() && alarms->is_array()
        && std::all_of(alarms->begin(), alarms->end(), [](const Json &v) { return v.is_number_integer() || v.is_null(); })) {
        std::vector<qint64> offsets;
        for (const auto &minutes : *alarms) {
            if (!minutes.is_null())
                offsets.push_back(-std::clamp<qint64>(minutes.get<qint64>(), -52'560'000, 52'560'000) * 60);
        }
        eds::setAlarms(comp.get(), offsets, Kind::tasks);
    }
    const QString uid = store.create(*list, Kind::tasks, comp.get());
    // If the lookup finds nothing, the component that was sent is described instead.
    const auto saved = store.find(uid, Kind::tasks);
    return QString::fromUtf8(json::dump(reminderRecord(saved ? saved->first.get() : comp.get())));
}

QString fetchReminders(const QString &argumentText)
{
    const Json a = parseObject(argumentText, "Provider returned invalid arguments");
    eds::Store store;
    std::vector<CalendarList> lists = store.lists(Kind::tasks);
    // An empty array, or one with an entry that is not a string, leaves all lists selected. Names
    // that match no list select nothing, and the result is then an empty array.
    if (const auto names = a.find("listNames"); names != a.end() && names->is_array() && !names->empty()
        && std::all_of(names->begin(), names->end(), [](const Json &v) { return v.is_string(); })) {
        QSet<QString> wanted;
        for (const auto &name : *names)
            wanted.insert(QString::fromStdString(name.get<std::string>()).toLower());
        std::erase_if(lists, [&](const CalendarList &list) { return !wanted.contains(list.title.toLower()); });
    }
    const auto from = parsedDate(a, "startDate");
    const auto to = parsedDate(a, "endDate");
    const auto completed = flag(a, "completed");
    // Both bounds are inclusive and either may be missing. With no bound every task passes, even
    // an undated one; with at least one bound an undated task is dropped.
    const auto within = [&](const std::optional<QDateTime> &date) {
        if (!from && !to)
            return true;
        if (!date)
            return false;
        return (!from || *date >= *from) && (!to || *date <= *to);
    };
    const auto search = text(a, "searchText");
    OrderedJson records = OrderedJson::array();
    for (const CalendarList &list : lists) {
        // "#t" is the query that matches everything, so the filtering is done below.
        for (const auto &comp : store.components(list, Kind::tasks, QStringLiteral("#t"))) {
            const bool done = isCompleted(comp.get());
            // The date range is applied only together with "completed", which decides the date
            // compared: the completion date for done tasks, the due date for open ones.
            if (completed) {
                if (done != *completed)
                    continue;
                if (!within(done ? completionDate(comp.get()) : dueDate(comp.get())))
                    continue;
            }
            // A task without a summary is searched as an empty title, so it never matches a
            // non-empty search text.
            if (search && !search->isEmpty()
                && !eds::summary(comp.get()).value_or(QString()).contains(*search, Qt::CaseInsensitive))
                continue;
            records.push_back(reminderRecord(comp.get()));
        }
    }
    return QString::fromUtf8(json::dump(records));
}

QString updateReminder(const QString &argumentText)
{
    const Json a = parseObject(argumentText, "Invalid arguments");
    const auto id = text(a, "id");
    if (!id)
        throw ToolError::invalidArgument(QStringLiteral("Invalid arguments"));
    eds::Store store;
    auto found = store.find(*id, Kind::tasks);
    if (!found)
        throw ToolError::invalidArgument(QStringLiteral("Reminder not found"));
    auto [comp, list] = *found;
    // Only the arguments given are applied; the other properties keep what the lookup returned.
    if (const auto title = text(a, "title"))
        eds::setSummary(comp.get(), title);
    if (const auto notes = text(a, "notes"))
        eds::setDescription(comp.get(), *notes);
    if (const auto due = parsedDate(a, "dueDate")) {
        // To the minute, as reminders are shown.
        QDateTime minute = due->toUTC();
        // The new QTime has no seconds or milliseconds, so 14:30:45 becomes 14:30:00.
        // createReminder passes the parsed time on without this rounding.
        minute.setTime(QTime(minute.time().hour(), minute.time().minute()));
        setDue(comp.get(), minute);
    }
    if (const auto done = flag(a, "isCompleted"))
        setCompleted(comp.get(), *done);
    if (const auto priority = integer(a, "priority"))
        e_cal_component_set_priority(comp.get(), int(std::clamp<qint64>(*priority, INT_MIN, INT_MAX)));
    // Raises the SEQUENCE number if the edits call for it, so it has to follow the last edit and
    // precede the write.
    e_cal_component_commit_sequence(comp.get());
    store.modify(list, Kind::tasks, comp.get());
    const auto saved = store.find(*id, Kind::tasks);
    // The reply is an array with one record, unlike createReminder, which returns the bare object.
    OrderedJson records = OrderedJson::array();
    records.push_back(reminderRecord(saved ? saved->first.get() : comp.get()));
    return QString::fromUtf8(json::dump(records));
}

} // namespace

std::optional<QString> runReminderTool(const QString &tool, const QString &arguments)
{
    if (tool == QLatin1String("create_reminder"))
        return createReminder(arguments);
    if (tool == QLatin1String("fetch_reminders"))
        return fetchReminders(arguments);
    if (tool == QLatin1String("update_reminder"))
        return updateReminder(arguments);
    // Not an error here: nullopt tells the caller that the name belongs to no reminder tool.
    return std::nullopt;
}

} // namespace velmora::calendar
