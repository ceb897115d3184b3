// The calendar and reminder tools against a real Evolution Data Server,
// started by activation on a private session bus whose home is a temporary
// folder, so nothing of the user's own calendars is read or changed.

#include "Foundation/Json.h"
#include "ToolProviders/CalendarToolProvider.h"
#include "ToolProviders/ToolError.h"

#include "support/Await.h"
#include "support/TempDir.h"

#include <gio/gio.h>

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
    PrivateDataServer()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !QFile::exists(QStringLiteral("/usr/libexec/evolution-source-registry"))) {
            m_error = QStringLiteral("dbus-daemon or evolution-data-server is missing (run scripts/setup.sh)");
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *folder : {"config", "data", "cache", "run"}) {
            QDir().mkpath(m_home.filePath(QString::fromUtf8(folder)));
        }
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QList<std::pair<const char *, QString>> variables{
            {"HOME", m_home.path()},
            {"XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config"))},
            {"XDG_DATA_HOME", m_home.filePath(QStringLiteral("data"))},
            {"XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache"))},
            {"XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("run"))},
        };
        for (const auto &[name, value] : variables) {
            environment.insert(QString::fromUtf8(name), value);
            qputenv(name, value.toUtf8());
        }
        m_bus.setProcessEnvironment(environment);
        m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForReadyRead(10000)) {
            m_error = QStringLiteral("the session bus did not start");
            return;
        }
        const QByteArray address = m_bus.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }

    ~PrivateDataServer()
    {
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    QString error() const { return m_error; }

private:
    TempDir m_home;
    QProcess m_bus;
    QString m_error;
};

class CalendarRemindersTest : public testing::Test {
protected:
    // One bus for the whole program: the process keeps its bus connection.
    static void SetUpTestSuite() { server = new PrivateDataServer(); }
    static void TearDownTestSuite()
    {
        // The process's bus connection would end the process when its bus goes.
        if (GDBusConnection *connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(connection, FALSE);
            g_object_unref(connection);
        }
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (!server->error().isEmpty())
            GTEST_SKIP() << server->error().toStdString();
    }

    Json call(ToolProviderProtocol &provider, const char *tool, const QString &arguments)
    {
        return Json::parse(await(provider.call(QString::fromUtf8(tool), arguments), std::chrono::seconds(60)).toStdString());
    }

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
    const Json calendars = call(calendar, "list_calendars", QStringLiteral("not even json"));
    // The data server starts with its own calendar and the read-only birthdays one.
    const auto writable = std::find_if(calendars.begin(), calendars.end(),
                                       [](const Json &c) { return c["allowsContentModifications"] == true; });
    ASSERT_NE(writable, calendars.end());
    const Json personal = *writable;
    EXPECT_EQ(personal["type"], 0);
    EXPECT_TRUE(std::any_of(calendars.begin(), calendars.end(), [](const Json &c) { return c["type"] == 4; }));
    EXPECT_EQ(personal["allowsContentModifications"], true);
    const QString name = QString::fromStdString(personal["title"].get<std::string>());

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
    const QString id = QString::fromStdString(created["id"].get<std::string>());

    const Json day = call(calendar, "list_events", QStringLiteral(R"({"start_date":"2025-03-14T00:00:00Z","end_date":"2025-03-14T23:59:59Z"})"));
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day[0]["id"], created["id"]);
    EXPECT_EQ(call(calendar, "list_events", QStringLiteral(R"({"start_date":"2025-03-15T00:00:00Z","end_date":"2025-03-15T23:59:59Z"})")), Json::array());

    const Json updated = call(calendar, "update_event",
                              QStringLiteral(R"({"event_id":"%1","title":"Review, moved","start_time":"2025-03-14T11:00:00Z","end_time":"2025-03-14T12:00:00Z","location":""})").arg(id));
    EXPECT_EQ(updated["title"], "Review, moved");
    EXPECT_EQ(updated["startDate"], "2025-03-14T11:00:00Z");
    EXPECT_EQ(updated["notes"], "bring the draft") << "what is not given stays";
    const Json unchanged = call(calendar, "update_event", QStringLiteral(R"({"event_id":"%1"})").arg(id));
    EXPECT_EQ(unchanged["title"], "Review, moved");

    EXPECT_EQ(failure(calendar, "update_event", QStringLiteral(R"({"event_id":"no-such-event"})")), QStringLiteral("Invalid Argument: Event not found"));
    EXPECT_EQ(failure(calendar, "create_event", QStringLiteral(R"({"start_time":"2025-03-14T09:30:00Z","calendar_name":"Nope"})")),
              QStringLiteral("Invalid Argument: Calendar Nope not found or not modifiable"));
    EXPECT_EQ(failure(calendar, "create_event", QStringLiteral("{}")), QStringLiteral("Invalid Argument: Start date is invalid"));
    EXPECT_EQ(failure(calendar, "create_event", QStringLiteral(R"({"start_time":"2025-03-14T09:30:00Z","reminder_offsets":60})")),
              QStringLiteral("Invalid Argument: Failed to decode arguments"));
    EXPECT_EQ(failure(calendar, "list_events", QStringLiteral(R"({"start_date":"2025-03-14"})")), QStringLiteral("Invalid Argument: Invalid start_date format"));
    EXPECT_EQ(failure(calendar, "list_events", QStringLiteral(R"({"start_date":"2025-03-14T00:00:00Z","calendar_name":"Nope"})")),
              QStringLiteral("Invalid Argument: Calendar not found: Nope"));
    EXPECT_EQ(failure(calendar, "List_calendars", QString()), QStringLiteral("Unknown tool call"));
}

TEST_F(CalendarRemindersTest, RemindersAreCreatedFetchedAndUpdated)
{
    ReminderToolProvider reminders;
    const Json created = call(reminders, "create_reminder",
                              QStringLiteral(R"({"title":"Buy milk","dueDate":"2025-04-10T06:30:15Z","notes":"2 litres","priority":9,"alarms":[15,null,60]})"));
    EXPECT_EQ(created["title"], "Buy milk");
    EXPECT_EQ(created["dueDate"], "2025-04-10T06:30:15Z");
    EXPECT_EQ(created["notes"], "2 litres");
    EXPECT_EQ(created["isCompleted"], false);
    const QString id = QString::fromStdString(created["id"].get<std::string>());
    call(reminders, "create_reminder", QStringLiteral(R"({"title":"Call Anna","dueDate":"tomorrow"})"));

    const Json found = call(reminders, "fetch_reminders", QStringLiteral(R"({"searchText":"MILK"})"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["id"], created["id"]);
    EXPECT_EQ(call(reminders, "fetch_reminders", QStringLiteral("{}")).size(), 2u);

    const Json updated = call(reminders, "update_reminder",
                              QStringLiteral(R"({"id":"%1","isCompleted":true,"dueDate":"2025-04-11T08:15:45Z"})").arg(id));
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0]["isCompleted"], true);
    EXPECT_EQ(updated[0]["dueDate"], "2025-04-11T08:15:00Z") << "updates keep the minute";
    const Json done = call(reminders, "fetch_reminders", QStringLiteral(R"({"completed":true})"));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]["id"], created["id"]);
    EXPECT_EQ(call(reminders, "fetch_reminders", QStringLiteral(R"({"completed":false})")).size(), 1u);

    EXPECT_EQ(failure(reminders, "create_reminder", QStringLiteral("{}")), QStringLiteral("Invalid Argument: Reminder needs a title"));
    EXPECT_EQ(failure(reminders, "create_reminder", QStringLiteral("[]")), QStringLiteral("Invalid Argument: Provider returned invalid arguments"));
    EXPECT_EQ(failure(reminders, "update_reminder", QStringLiteral("[]")), QStringLiteral("Invalid Argument: Invalid arguments"));
    EXPECT_EQ(failure(reminders, "update_reminder", QStringLiteral(R"({"id":"nothing"})")), QStringLiteral("Invalid Argument: Reminder not found"));
}

} // namespace
