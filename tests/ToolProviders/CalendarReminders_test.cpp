// The calendar and reminder tools against a real Evolution Data Server,
// started by activation on a private session bus whose home is a temporary
// folder, so nothing of the user's own calendars is read or changed.

#include "Foundation/Json.h"
#include "ToolProviders/CalendarToolProvider.h"
#include "ToolProviders/ToolError.h"

#include "support/Await.h"
#include "support/TempDir.h"

#include <gio/gio.h>
#include <libecal/libecal.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// A session bus of its own with the data server's home in a temporary folder.
class PrivateDataServer {
public:
    // Any failure is kept in m_error and ends the constructor early instead of throwing, so the
    // fixture can skip the tests. The order matters: folders first, then the variables that name
    // them, then the bus, whose address is known only once it runs.
    PrivateDataServer()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // Checked up front because the bus starts the registry only when a client first asks for
        // it. Without this a missing data server would show up much later, as a failed call inside
        // a test.
        if (daemon.isEmpty() || !QFile::exists(QStringLiteral("/usr/libexec/evolution-source-registry"))) {
            m_error = QStringLiteral("dbus-daemon or evolution-data-server is missing (run scripts/setup.sh)");
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *folder : {"config", "data", "cache", "run"}) {
            QDir().mkpath(m_home.filePath(QString::fromUtf8(folder)));
        }
        // The desktop base directory rules want the runtime folder open to its owner alone, so the
        // rights that mkpath left are narrowed to read, write and enter for the owner.
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QList<std::pair<const char *, QString>> variables{
            {"HOME", m_home.path()},
            {"XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config"))},
            {"XDG_DATA_HOME", m_home.filePath(QStringLiteral("data"))},
            {"XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache"))},
            {"XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("run"))},
        };
        // The values go to two places. The bus hands its environment on to the services it
        // activates, while the client libraries in this process read their own, so leaving out
        // either side would send one of them to the user's real folders.
        for (const auto &[name, value] : variables) {
            environment.insert(QString::fromUtf8(name), value);
            qputenv(name, value.toUtf8());
        }
        m_bus.setProcessEnvironment(environment);
        // With --nofork the daemon stays the direct child of m_bus, so the destructor's terminate
        // reaches it. The option --print-address=1 writes the address to standard output, which is
        // where readLine takes it from.
        m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForReadyRead(10000)) {
            m_error = QStringLiteral("the session bus did not start");
            return;
        }
        // The address ends in a newline that must not get into the variable. It has to be set
        // before anything in the process asks GIO for the session bus, since that connection is
        // made once and then shared.
        const QByteArray address = m_bus.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }

    // Stopping is polite first, with up to five seconds for the daemon to end. After an early
    // return in the constructor there is no running process and both calls do nothing.
    ~PrivateDataServer()
    {
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    QString error() const { return m_error; }

private:
    // Declared before m_bus and so destroyed after it: the folder outlives the process object that
    // works in it.
    TempDir m_home;
    QProcess m_bus;
    QString m_error;
};

// The alarms of a stored event or task as the data server keeps them, read
// with its own client library: seconds from the start (or the due date),
// negative before it, in ascending order; nullopt when no list holds uid.
std::optional<std::vector<qint64>> storedAlarms(const QString &uid, bool tasks)
{
    // Connecting waits for a notice that only a running loop delivers: a
    // context of our own, run while each list connects.
    GMainContext *context = g_main_context_new();
    // GLib delivers the result of an asynchronous call to the context that is the thread's default
    // when the call is made. The push therefore comes before the registry and the connects, and
    // needs the matching pop at the end on the same thread.
    g_main_context_push_thread_default(context);
    GError *error = nullptr;
    ESourceRegistry *registry = e_source_registry_new_sync(nullptr, &error);
    // Two empty answers are kept apart: nullopt means that no list held the uid, an empty vector
    // that the entry exists without relative alarms.
    std::optional<std::vector<qint64>> found;
    // ADD_FAILURE marks the test as failed but does not leave the function, so the cleanup below
    // still runs and the caller gets nullopt.
    if (!registry) {
        ADD_FAILURE() << (error ? error->message : "no source registry");
        g_clear_error(&error);
    }
    // The list comes with a reference on each source, which is why it is released with
    // g_object_unref per item further down.
    GList *sources = registry ? e_source_registry_list_enabled(registry, tasks ? E_SOURCE_EXTENSION_TASK_LIST
                                                                                 : E_SOURCE_EXTENSION_CALENDAR)
                              : nullptr;
    for (GList *item = sources; item && !found; item = item->next) {
        // Carries the loop into the callback and the client out of it. It can live on the stack
        // because the function stays in g_main_loop_run until the callback has run.
        struct Connecting {
            GMainLoop *loop;
            EClient *client = nullptr;
        } connecting{g_main_loop_new(context, FALSE)};
        e_cal_client_connect(
            E_SOURCE(item->data), tasks ? E_CAL_CLIENT_SOURCE_TYPE_TASKS : E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 0, nullptr,
            [](GObject *, GAsyncResult *result, gpointer data) {
                auto *c = static_cast<Connecting *>(data);
                // No error is asked for: a list that cannot be opened leaves client null and is
                // passed over, as the uid may be in another one.
                c->client = e_cal_client_connect_finish(result, nullptr);
                g_main_loop_quit(c->loop);
            },
            &connecting);
        g_main_loop_run(connecting.loop);
        g_main_loop_unref(connecting.loop);
        if (!connecting.client)
            continue;
        ICalComponent *ical = nullptr;
        // FALSE is the normal answer of a list that does not hold the uid, so the search just goes
        // on with the next source.
        if (e_cal_client_get_object_sync(E_CAL_CLIENT(connecting.client), uid.toUtf8().constData(), nullptr, &ical,
                                         nullptr, nullptr)) {
            // The new component takes over ical, so there is no separate unref for it; releasing
            // component releases both.
            ECalComponent *component = e_cal_component_new_from_icalcomponent(ical);
            std::vector<qint64> offsets;
            GSList *alarms = e_cal_component_get_all_alarms(component);
            for (GSList *a = alarms; a; a = a->next) {
                ECalComponentAlarmTrigger *trigger =
                    e_cal_component_alarm_get_trigger(static_cast<ECalComponentAlarm *>(a->data));
                // An absolute alarm has a point in time instead of a duration and cannot be given
                // as an offset, so it is left out. For the others a duration of minus one hour
                // becomes -3600.
                if (trigger && e_cal_component_alarm_trigger_get_kind(trigger) != E_CAL_COMPONENT_ALARM_TRIGGER_ABSOLUTE)
                    offsets.push_back(i_cal_duration_as_int(e_cal_component_alarm_trigger_get_duration(trigger)));
            }
            g_slist_free_full(alarms, e_cal_component_alarm_free);
            g_object_unref(component);
            // Sorting lets the tests compare whole vectors whatever order the alarms were stored
            // in: a day and an hour before always read as {-86400, -3600}.
            std::sort(offsets.begin(), offsets.end());
            found = offsets;
        }
        g_object_unref(connecting.client);
    }
    g_list_free_full(sources, g_object_unref);
    if (registry)
        g_object_unref(registry);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return found;
}

// The tests share one data server, so entries written by one are still there for the next. The
// exact counts hold because one test writes events and the other tasks; a further test that adds
// either has to allow for that.
class CalendarRemindersTest : public testing::Test {
protected:
    // One bus for the whole program: the process keeps its bus connection.
    static void SetUpTestSuite() { server = new PrivateDataServer(); }
    static void TearDownTestSuite()
    {
        // The process's bus connection would end the process when its bus goes.
        if (GDBusConnection *connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            // GIO turns exit-on-close on for the shared session connection. It has to be off
            // before the delete below stops the daemon, or the test program would be ended along
            // with it.
            g_dbus_connection_set_exit_on_close(connection, FALSE);
            g_object_unref(connection);
        }
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so a machine without the data
        // server reports skipped tests, not failed ones.
        if (!server->error().isEmpty())
            GTEST_SKIP() << server->error().toStdString();
    }

    // Runs one tool call to its end and reads the reply as JSON. An error of the tool is not
    // caught here and so fails the test; use failure() where one is expected. The limit is
    // generous because a call may first have to wait for services to start.
    Json call(ToolProviderProtocol &provider, const char *tool, const QString &arguments)
    {
        return Json::parse(await(provider.call(QString::fromUtf8(tool), arguments), std::chrono::seconds(60)).toStdString());
    }

    // The counterpart of call(): gives the message of the Error that the tool raised. A call that
    // succeeds yields a marker text, so the comparison in the test fails and shows why. Exceptions
    // of other types pass through.
    QString failure(ToolProviderProtocol &provider, const char *tool, const QString &arguments)
    {
        try {
            await(provider.call(QString::fromUtf8(tool), arguments), std::chrono::seconds(60));
        } catch (const Error &e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }

    static PrivateDataServer *server;
};

PrivateDataServer *CalendarRemindersTest::server = nullptr;

TEST_F(CalendarRemindersTest, EventsAreCreatedListedAndUpdated)
{
    CalendarToolProvider calendar;
    ASSERT_TRUE(await(calendar.requestPermission(), std::chrono::seconds(60)));
    // The arguments are deliberately not JSON: this tool takes none and must not stumble over
    // them.
    const Json calendars = call(calendar, "list_calendars", QStringLiteral("not even json"));
    // The data server starts with its own calendar and the read-only birthdays one.
    const auto writable = std::find_if(calendars.begin(), calendars.end(),
                                       [](const Json &c) { return c["allowsContentModifications"] == true; });
    // An ASSERT, since the next line dereferences the iterator and must not be reached with end().
    ASSERT_NE(writable, calendars.end());
    const Json personal = *writable;
    EXPECT_EQ(personal["type"], 0);
    EXPECT_TRUE(std::any_of(calendars.begin(), calendars.end(), [](const Json &c) { return c["type"] == 4; }));
    EXPECT_EQ(personal["allowsContentModifications"], true);
    const QString name = QString::fromStdString(personal["title"].get<std::string>());

    // The end is written with an offset: 10:30 at +01:00 is 09:30 UTC, the same moment as the
    // start, so the reply must show both as 09:30Z. The reminder offsets are minutes before the
    // start, 60 giving -3600 seconds and 1440 giving -86400. The calendar title is pasted into the
    // JSON as it is, so it must hold no quotes or backslashes.
    const Json created = call(calendar, "create_event",
                              QStringLiteral(R"({"title":"Review","start_time":"2025-03-14T09:30:00Z","end_time":"2025-03-14T10:30:00+01:00",)"
                                             R"("notes":"bring the draft","location":"Room 4","calendar_name":"%1","reminder_offsets":[60,1440]})")
                                  .arg(name));
    EXPECT_EQ(created["title"], "Review");
    EXPECT_EQ(created["startDate"], "2025-03-14T09:30:00Z");
    EXPECT_EQ(created["endDate"], "2025-03-14T09:30:00Z");
    EXPECT_EQ(created["isAllDay"], false);
    EXPECT_EQ(created["calendar"], name.toStdString());
    EXPECT_EQ(created["location"], "Room 4");
    EXPECT_EQ(created["notes"], "bring the draft");
    // The tool's id is also the uid that storedAlarms looks up, so the alarms can be checked
    // without going through the tool's own reading code.
    const QString id = QString::fromStdString(created["id"].get<std::string>());
    // One alarm a day and one an hour before the start.
    EXPECT_EQ(storedAlarms(id, false), (std::vector<qint64>{-86400, -3600}));

    const Json day = call(calendar, "list_events", QStringLiteral(R"({"start_date":"2025-03-14T00:00:00Z","end_date":"2025-03-14T23:59:59Z"})"));
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day[0]["id"], created["id"]);
    // The day after must come back as an empty array, which shows that the range really filters
    // and that nothing found is not an error.
    EXPECT_EQ(call(calendar, "list_events", QStringLiteral(R"({"start_date":"2025-03-15T00:00:00Z","end_date":"2025-03-15T23:59:59Z"})")), Json::array());

    // Leaves out notes and reminder_offsets to see them survive. The start moves from 09:30 to
    // 11:00, yet the alarm offsets stay equal because they are relative to the start.
    const Json updated = call(calendar, "update_event",
                              QStringLiteral(R"({"event_id":"%1","title":"Review, moved","start_time":"2025-03-14T11:00:00Z","end_time":"2025-03-14T12:00:00Z","location":""})").arg(id));
    EXPECT_EQ(updated["title"], "Review, moved");
    EXPECT_EQ(updated["startDate"], "2025-03-14T11:00:00Z");
    EXPECT_EQ(updated["notes"], "bring the draft") << "what is not given stays";
    EXPECT_EQ(storedAlarms(id, false), (std::vector<qint64>{-86400, -3600})) << "alarms not given stay";
    // Naming the event and nothing else is a valid update that changes nothing.
    const Json unchanged = call(calendar, "update_event", QStringLiteral(R"({"event_id":"%1"})").arg(id));
    EXPECT_EQ(unchanged["title"], "Review, moved");
    // The sign turns over between tool and store: -10 means ten minutes after the start and is
    // stored as 600, and 0 is an alarm at the start itself.
    call(calendar, "update_event", QStringLiteral(R"({"event_id":"%1","reminder_offsets":[-10, 0]})").arg(id));
    EXPECT_EQ(storedAlarms(id, false), (std::vector<qint64>{0, 600})) << "given alarms replace the old ones";
    // An empty list is not the same as a missing one: missing keeps the alarms, as checked above,
    // while empty clears them.
    call(calendar, "update_event", QStringLiteral(R"({"event_id":"%1","reminder_offsets":[]})").arg(id));
    EXPECT_EQ(storedAlarms(id, false), std::vector<qint64>{}) << "an empty list removes them";

    EXPECT_EQ(failure(calendar, "update_event", QStringLiteral(R"({"event_id":"no-such-event"})")), QStringLiteral("Invalid Argument: Event not found"));
    EXPECT_EQ(failure(calendar, "create_event", QStringLiteral(R"({"start_time":"2025-03-14T09:30:00Z","calendar_name":"Nope"})")),
              QStringLiteral("Invalid Argument: Calendar Nope not found or not modifiable"));
    EXPECT_EQ(failure(calendar, "create_event", QStringLiteral("{}")), QStringLiteral("Invalid Argument: Start date is invalid"));
    // A reminder_offsets of the wrong type fails the decoding of the whole arguments; it is not
    // dropped in favour of the rest.
    EXPECT_EQ(failure(calendar, "create_event", QStringLiteral(R"({"start_time":"2025-03-14T09:30:00Z","reminder_offsets":60})")),
              QStringLiteral("Invalid Argument: Failed to decode arguments"));
    // A date without a time of day is refused, not taken as midnight.
    EXPECT_EQ(failure(calendar, "list_events", QStringLiteral(R"({"start_date":"2025-03-14"})")), QStringLiteral("Invalid Argument: Invalid start_date format"));
    EXPECT_EQ(failure(calendar, "list_events", QStringLiteral(R"({"start_date":"2025-03-14T00:00:00Z","calendar_name":"Nope"})")),
              QStringLiteral("Invalid Argument: Calendar not found: Nope"));
    // Tool names are matched with their case, so the capital L makes this one unknown. The message
    // has no "Invalid Argument" prefix, unlike the failures above.
    EXPECT_EQ(failure(calendar, "List_calendars", QString()), QStringLiteral("Unknown tool call"));
}

TEST_F(CalendarRemindersTest, RemindersAreCreatedFetchedAndUpdated)
{
    ReminderToolProvider reminders;
    // The due time has seconds on purpose: creating keeps the 15, whereas the update further down
    // cuts its 45 to the full minute.
    const Json created = call(reminders, "create_reminder",
                              QStringLiteral(R"({"title":"Buy milk","dueDate":"2025-04-10T06:30:15Z","notes":"2 litres","priority":9,"alarms":[15,null,60]})"));
    EXPECT_EQ(created["title"], "Buy milk");
    EXPECT_EQ(created["dueDate"], "2025-04-10T06:30:15Z");
    EXPECT_EQ(created["notes"], "2 litres");
    EXPECT_EQ(created["isCompleted"], false);
    const QString id = QString::fromStdString(created["id"].get<std::string>());
    // 15 and 60 minutes before the due date; the null is skipped.
    EXPECT_EQ(storedAlarms(id, true), (std::vector<qint64>{-3600, -900}));
    // Neither "tomorrow" as a date nor a string as the alarm list makes the call fail; the
    // reminder is still created and has an id. It is also the second entry that the counts below
    // rely on.
    const Json anna = call(reminders, "create_reminder",
                           QStringLiteral(R"({"title":"Call Anna","dueDate":"tomorrow","alarms":"[5]"})"));
    EXPECT_EQ(storedAlarms(QString::fromStdString(anna["id"].get<std::string>()), true), std::vector<qint64>{})
        << "alarms given as text are no alarms";

    // The search ignores case: "MILK" finds "Buy milk" and leaves out "Call Anna".
    const Json found = call(reminders, "fetch_reminders", QStringLiteral(R"({"searchText":"MILK"})"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["id"], created["id"]);
    EXPECT_EQ(call(reminders, "fetch_reminders", QStringLiteral("{}")).size(), 2u);

    // The reply to an update is an array holding the reminder, not a bare object as for create.
    // Title, notes and alarms are not given here; the alarms are checked afterwards and keep their
    // distance to the new due date.
    const Json updated = call(reminders, "update_reminder",
                              QStringLiteral(R"({"id":"%1","isCompleted":true,"dueDate":"2025-04-11T08:15:45Z"})").arg(id));
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0]["isCompleted"], true);
    EXPECT_EQ(updated[0]["dueDate"], "2025-04-11T08:15:00Z") << "updates keep the minute";
    EXPECT_EQ(storedAlarms(id, true), (std::vector<qint64>{-3600, -900})) << "an update keeps the alarms";
    const Json done = call(reminders, "fetch_reminders", QStringLiteral(R"({"completed":true})"));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]["id"], created["id"]);
    // The one left open is "Call Anna". Together with the check before, this shows that completed
    // filters both ways, while leaving it out returned both reminders.
    EXPECT_EQ(call(reminders, "fetch_reminders", QStringLiteral(R"({"completed":false})")).size(), 1u);

    EXPECT_EQ(failure(reminders, "create_reminder", QStringLiteral("{}")), QStringLiteral("Invalid Argument: Reminder needs a title"));
    // An array instead of an object is refused before the title is looked at, and the create and
    // update tools word that refusal differently.
    EXPECT_EQ(failure(reminders, "create_reminder", QStringLiteral("[]")), QStringLiteral("Invalid Argument: Provider returned invalid arguments"));
    EXPECT_EQ(failure(reminders, "update_reminder", QStringLiteral("[]")), QStringLiteral("Invalid Argument: Invalid arguments"));
    EXPECT_EQ(failure(reminders, "update_reminder", QStringLiteral(R"({"id":"nothing"})")), QStringLiteral("Invalid Argument: Reminder not found"));
}

} // namespace
