/*
 * Describes the calendar tools to a model and passes their calls on to the calendar module.
 * tools() pairs the long descriptions with argument schemas, and call() checks the tool name and
 * then hands the argument text over unparsed. Module calls block, so they go through
 * eds::runOnWorker while the calling coroutine is suspended; an exception thrown on the worker is
 * rethrown where the coroutine awaits it. The provider holds no state of its own.
 */
#include "ToolProviders/CalendarToolProvider.h"

#include "ToolProviders/BuiltInTools.h"
#include "ToolProviders/CalendarModule.h"
#include "ToolProviders/EdsWorker.h"
#include "ToolProviders/ToolError.h"

namespace velmora {

namespace {

// Goes to the model word for word, so the wording steers what it asks the user and how it fills in
// the arguments. The argument names listed here have to match eventFields in tools().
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

// The whole-day bounds matter because the model supplies exact times: an end_date at 00:00:00
// would leave out the events later on that day. The names match the list_events schema in tools().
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

// Lists the arguments of create_event plus event_id, the same set that tools() puts together for
// update_event.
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

} // namespace

QUuid CalendarToolProvider::id() const
{
    return builtin::calendarProviderId;
}

QString CalendarToolProvider::name() const
{
    return builtin::Texts::tr("Calendar");
}

std::optional<QString> CalendarToolProvider::descriptions() const
{
    return builtin::Texts::tr("Manage your calendars.");
}

std::optional<QString> CalendarToolProvider::group() const
{
    return builtin::systemToolsGroup();
}

// The result is true or an exception, never false: the worker returns true once the module's
// "open" run has come back without a failure.
QCoro::Task<bool> CalendarToolProvider::requestPermission()
{
    QCoro::Task<bool> opening = eds::runOnWorker<bool>([] {
        // "open" is a name for internal use: it is neither announced by tools() nor accepted by
        // call(), so a model cannot request it. It takes no arguments, hence the empty text.
        calendar::run(QStringLiteral("open"), {});
        return true;
    });
    co_return co_await opening;
}

// Succeeds or fails exactly as requestPermission does. The bool can be dropped because a failure
// arrives as an exception, which passes through this co_await to the caller.
QCoro::Task<> CalendarToolProvider::prepare()
{
    QCoro::Task<bool> asking = requestPermission();
    co_await asking;
}

QCoro::Task<QList<ToolDefinition>> CalendarToolProvider::tools()
{
    using T = FieldSchema::FieldType;
    // Builds a schema from name and type pairs, in the order given. The fields get no description
    // of their own, since the tool descriptions explain the arguments, and no list of required
    // names is set, so the JSON has no "required" key.
    const auto schema = [](std::initializer_list<std::pair<const char *, T>> fields) {
        FunctionProperties properties;
        for (const auto &[name, type] : fields)
            properties.properties.append(FieldSchema(QString::fromUtf8(name), type, std::nullopt, false));
        return properties;
    };
    // Shared by create_event and update_event, so an argument added here appears in both schemas;
    // both description texts then need it too.
    const auto eventFields = {std::pair{"title", T::string},        std::pair{"start_time", T::datetime},
                              std::pair{"end_time", T::datetime},   std::pair{"notes", T::string},
                              std::pair{"location", T::string},     std::pair{"calendar_name", T::string},
                              std::pair{"all_day", T::boolean},     std::pair{"reminder_offsets", T::integer}};
    // event_id comes first, followed by the eight event fields, which makes nine arguments for
    // update_event.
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
    // A call without arguments reaches the module as an empty text, the same as a call with an
    // empty argument string.
    const QString text = arguments.value_or(QString());
    // Must hold the same names as the list in tools(): a tool announced there but absent here
    // would be refused as unknown.
    static const QStringList known{QStringLiteral("list_calendars"), QStringLiteral("list_events"),
                                   QStringLiteral("create_event"), QStringLiteral("update_event")};
    // Checked before any work is queued, so an unknown name neither occupies a worker thread nor
    // causes the module to load.
    if (!known.contains(toolName))
        throw ToolError::unknownCall();
    // Name and arguments are captured by value because the block runs on another thread and must
    // own what it reads.
    std::function<QString()> work = [toolName, text] { return calendar::run(toolName, text); };
    QCoro::Task<QString> running = eds::runOnWorker<QString>(std::move(work));
    co_return co_await running;
}

} // namespace velmora
