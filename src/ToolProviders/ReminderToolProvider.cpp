/*
 * Describes three reminder tools and passes their calls to the calendar module on a worker.
 * tools() lists the names and fields; call() accepts only those names and hands the argument text
 * on unparsed, so reading it is left to calendar::run(). prepare() uses the same route to run the
 * module's "open" operation. The methods here keep no state of their own between calls, apart from
 * a constant list of names.
 */
#include "ToolProviders/CalendarToolProvider.h"

#include "ToolProviders/BuiltInTools.h"
#include "ToolProviders/CalendarModule.h"
#include "ToolProviders/EdsWorker.h"
#include "ToolProviders/ToolError.h"

namespace velmora {

QUuid ReminderToolProvider::id() const
{
    return builtin::remindersProviderId;
}

QString ReminderToolProvider::name() const
{
    return builtin::Texts::tr("Reminders");
}

std::optional<QString> ReminderToolProvider::descriptions() const
{
    return builtin::Texts::tr("Manage your reminders.");
}

std::optional<QString> ReminderToolProvider::group() const
{
    return builtin::systemToolsGroup();
}

// Finishes only after the worker has run "open". The operation's own result is dropped; the lambda
// returns true merely to give the bool task a value.
QCoro::Task<> ReminderToolProvider::prepare()
{
    QCoro::Task<bool> opening = eds::runOnWorker<bool>([] {
        calendar::run(QStringLiteral("open"), {});
        return true;
    });
    co_await opening;
}

QCoro::Task<QList<ToolDefinition>> ReminderToolProvider::tools()
{
    using T = FieldSchema::FieldType;
    // Unlike the provider's name and description, these texts are not translated. The strings are
    // copied into the schema, so the temporary field lists need to last only for the call.
    const auto tool = [](const char *name, const char *description,
                         std::initializer_list<std::tuple<const char *, T, const char *>> fields) {
        FunctionProperties schema;
        for (const auto &[field, type, text] : fields)
            schema.properties.append(FieldSchema(QString::fromUtf8(field), type, QString::fromUtf8(text), false));
        return ToolDefinition(QString::fromUtf8(name), QString::fromUtf8(description), schema);
    };
    // The tool names must match the list in call(), which turns away anything else.
    co_return QList<ToolDefinition>{
        tool("fetch_reminders", "Get reminders from the reminders app with flexible filtering options",
             {{"completed", T::boolean, "If true, fetch completed reminders. If false, fetch incomplete reminders. If not specified, fetch all reminders."},
              {"startDate", T::string, "ISO date string for the start of the date range to fetch reminders from, follow current time zone"},
              {"endDate", T::string, "ISO date string for the end of the date range to fetch reminders from, follow current time zone"},
              {"listNames", T::string, "Names of reminder lists to fetch from. If empty or not specified, fetches from all lists."},
              {"searchText", T::string, "Text to search for in reminder titles"}}),
        tool("create_reminder", "Create a new reminder with specified properties",
             {{"title", T::string, "The title of the reminder"},
              {"dueDate", T::string, "ISO date string for when the reminder is due, follow current time zone"},
              {"listName", T::string, "Name of the reminder list to add the reminder to (uses default if not specified)"},
              {"notes", T::string, "Additional notes for the reminder"},
              {"priority", T::integer, "Priority level (0 = none, 1 = low, 5 = medium, 9 = high)"},
              {"alarms", T::string, "Array of minutes before the due date to set alarms"}}),
        tool("update_reminder", "Update an existing reminder with new properties",
             {{"id", T::string, "The identifier of the reminder to update"},
              {"title", T::string, "New title for the reminder"},
              {"dueDate", T::string, "New ISO date string for when the reminder is due, follow current time zone"},
              {"notes", T::string, "New notes for the reminder"},
              {"isCompleted", T::boolean, "New completion status for the reminder"},
              {"priority", T::integer, "New priority level (0 = none, 1 = low, 5 = medium, 9 = high)"}}),
    };
}

QCoro::Task<QString> ReminderToolProvider::call(QString toolName, std::optional<QString> arguments)
{
    // Missing arguments and empty ones look the same from here on: both reach the module as empty
    // text.
    const QString text = arguments.value_or(QString());
    static const QStringList known{QStringLiteral("create_reminder"), QStringLiteral("fetch_reminders"),
                                   QStringLiteral("update_reminder")};
    // calendar::run() takes operation names that are not tools, such as the "open" used by
    // prepare(). Without this check a tool call with such a name would be passed on to it. A new
    // tool has to be added to this list as well as to tools().
    if (!known.contains(toolName))
        throw ToolError::unknownCall();
    // Captures copies, so the work holds its own name and text and does not refer to this
    // coroutine's variables from the worker.
    std::function<QString()> work = [toolName, text] { return calendar::run(toolName, text); };
    QCoro::Task<QString> running = eds::runOnWorker<QString>(std::move(work));
    co_return co_await running;
}

} // namespace velmora
