// The built-in tools that need no outside service, the maps tools against a
// scripted service, and the location tool fed by the NMEA positioning plugin.

#include "Foundation/Json.h"
#include "ToolProviders/BuiltInTools.h"
#include "ToolProviders/LocationToolProvider.h"
#include "ToolProviders/MapsReplies.h"
#include "ToolProviders/MapsToolProvider.h"
#include "ToolProviders/SequentialThinkingToolProvider.h"
#include "ToolProviders/TestToolProviders.h"
#include "ToolProviders/TimeToolProvider.h"
#include "ToolProviders/ToolDateParser.h"
#include "ToolProviders/ToolError.h"

#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include <QFile>
#include <QGeoPositionInfoSource>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

using namespace velmora;
using namespace velmora::test;

namespace {

// The process's local time zone, for as long as the object lives. The
// machines the tests run on are often set to UTC, where a time read as UTC
// and one read as local time cannot be told apart.
class ScopedTimeZone {
public:
    // The old value is read in the initialisers, before the body overwrites the variable. tzset()
    // then makes the C library take up the new zone.
    explicit ScopedTimeZone(const char *posixZone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", posixZone);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        // A variable that was not set before is removed again rather than set to an empty text,
        // because an empty TZ does not mean the same as none.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    // Kept separately because qgetenv returns an empty array both for an unset variable and for an
    // empty one.
    bool m_had;
    QByteArray m_old;
};

// Runs the task and returns the message of the failure it ends with, or a fixed marker if it
// succeeds. Only exceptions of type E are caught; one of another type leaves the function and
// fails the test, so the template argument is part of what a caller checks.
template<typename E = ToolError>
QString failureOf(QCoro::Task<QString> task)
{
    try {
        await(std::move(task), std::chrono::seconds(20));
    } catch (const E &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

TEST(ToolErrorTest, Texts)
{
    // Each kind of failure puts its own prefix before the detail, except the unknown call, which
    // takes no detail. Later tests compare against these full texts.
    EXPECT_EQ(ToolError::unknownCall().message(), QStringLiteral("Unknown tool call"));
    EXPECT_EQ(ToolError::permissionError(QStringLiteral("x")).message(), QStringLiteral("Permission Error: x"));
    EXPECT_EQ(ToolError::invalidArgument(QStringLiteral("y")).message(), QStringLiteral("Invalid Argument: y"));
    EXPECT_EQ(ToolError::networkError(QStringLiteral("z")).message(), QStringLiteral("Network Error: z"));
    EXPECT_EQ(ToolError::executeFailed(QStringLiteral("w")).message(), QStringLiteral("Execute Failed: w"));
}

TEST(ToolDateParserTest, AcceptsFullDateTimesOnly)
{
    const auto &parser = ToolDateParser::shared();
    const QDateTime utc(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC);
    EXPECT_EQ(parser.parse(QStringLiteral("2025-03-14T09:30:00Z")), utc);
    EXPECT_EQ(parser.parse(QStringLiteral("2025-03-14T09:30:00+02:00")), utc.addSecs(-2 * 3600));
    EXPECT_EQ(parser.parse(QStringLiteral("2025-03-14T09:30:00-01:30")), utc.addSecs(90 * 60));
    // Without a zone it is the user's own time: here five and a half hours
    // ahead of UTC (POSIX writes zones east of Greenwich with a minus).
    {
        const ScopedTimeZone india("IST-5:30");
        const auto local = parser.parse(QStringLiteral("2025-03-14T09:30:00"));
        ASSERT_TRUE(local);
        // 09:30 less five and a half hours is 04:00 UTC. The conversion happens inside the block,
        // while the other zone is still in force.
        EXPECT_EQ(local->toUTC(), utc.addSecs(-(5 * 3600 + 30 * 60)));
    }
    // Refused are a date without a time, fractions of a second, an empty text, a day and an hour
    // that do not exist, a space in place of the T, and a plain word.
    for (const char *rejected : {"2025-03-14", "2025-03-14T09:30:00.250Z", "", "2025-02-30T09:30:00Z", "2025-03-14 09:30:00Z",
                                 "2025-03-14T25:00:00Z", "tomorrow"})
        EXPECT_FALSE(parser.parse(QString::fromUtf8(rejected))) << rejected;
}

TEST(TimeToolTest, AnswersTheLocalTimeWhateverTheArguments)
{
    TimeToolProvider time;
    const auto tools = await(time.tools());
    ASSERT_EQ(tools.size(), 1);
    EXPECT_EQ(tools[0].name, QStringLiteral("current_time"));
    EXPECT_FALSE(tools[0].parameters);
    // The argument text is not even valid JSON, yet the call succeeds, so this tool must not start
    // parsing its arguments.
    const QString now = await(time.call(QStringLiteral("current_time"), QStringLiteral("not json")));
    // Only the year is looked for, since the rest of the answer changes with the moment of the
    // call.
    EXPECT_TRUE(now.contains(QString::number(QDate::currentDate().year())));
    // Tool names are case-sensitive: one capital letter more makes the call unknown.
    EXPECT_EQ(failureOf(time.call(QStringLiteral("Current_Time"), std::nullopt)), QStringLiteral("Unknown tool call"));
    EXPECT_FALSE(time.requiresConfirmation(QStringLiteral("current_time")));
    EXPECT_EQ(time.group(), QStringLiteral("System Tools"));
}

TEST(TestToolProvidersTest, FixedAnswers)
{
    DummyWeatherProvider weather;
    EchoToolProvider echo;
    EXPECT_TRUE(weather.requiresConfirmation(QStringLiteral("get_weather")));
    EXPECT_FALSE(echo.requiresConfirmation(QStringLiteral("echo_success")));
    EXPECT_EQ(await(weather.call(QStringLiteral("get_weather"), std::nullopt)), QStringLiteral("33.3"));
    EXPECT_EQ(await(echo.call(QStringLiteral("echo_success"), QStringLiteral("ignored"))), QStringLiteral("success"));
    // Caught as Error instead of the default ToolError, and only the fact that it fails is
    // checked, not the text.
    EXPECT_NE(failureOf<Error>(echo.call(QStringLiteral("echo_error"), std::nullopt)), QStringLiteral("<no failure>"));
    EXPECT_EQ(failureOf(echo.call(QStringLiteral("Echo_success"), std::nullopt)), QStringLiteral("Unknown tool call"));
    // Two separate objects give the same id, so it must not be generated anew for each instance.
    EXPECT_EQ(DummyWeatherProvider().id(), weather.id());
    EXPECT_TRUE(await(FetchToolProvider().tools()).isEmpty());
}

TEST(SequentialThinkingTest, RendersAndCountsThoughts)
{
    // One provider serves all the calls below, because its history grows from call to call and the
    // later checks count on it.
    SequentialThinkingToolProvider thinking;
    const auto tools = await(thinking.tools());
    ASSERT_EQ(tools.size(), 1);
    const Json schema = Json::parse(tools[0].parameters->toStdString());
    EXPECT_EQ(schema["required"], Json({"thought", "next_thought_needed", "thought_number", "total_thoughts"}));
    EXPECT_EQ(schema["properties"]["thought_number"]["minimum"], 1);

    // An answer is a line for display, an empty line and then a JSON status. It is cut at the
    // first empty line, and the 2 skips the two line breaks themselves.
    const auto think = [&](const char *arguments) {
        const QString answer = await(thinking.call(QStringLiteral("sequential_thinking"), QString::fromUtf8(arguments)));
        const qsizetype split = answer.indexOf(QStringLiteral("\n\n"));
        return std::make_pair(answer.left(split), Json::parse(answer.mid(split + 2).toStdString()));
    };
    // The thought number 7 exceeds the announced total of 5, so the total is raised to 7 in both
    // the line and the status.
    auto [line, status] = think(R"({"thought":"a","thought_number":7,"total_thoughts":5,"next_thought_needed":true})");
    EXPECT_EQ(line, QStringLiteral("💭 Thought 7/7: a"));
    EXPECT_EQ(status["totalThoughts"], 7);
    EXPECT_EQ(status["thoughtHistoryLength"], 1);
    EXPECT_EQ(status["branches"], Json::array());

    // The same arguments are also understood in camel case. The note about the revised thought
    // stands directly before the thought's text, with no space after the bracket.
    std::tie(line, status) = think(R"({"thought":"b","thoughtNumber":3,"totalThoughts":5,"nextThoughtNeeded":true,"isRevision":true,"revisesThought":2})");
    EXPECT_EQ(line, QStringLiteral("🔄 Revision 3/5:  (revising thought 2)b"));
    std::tie(line, status) = think(R"({"thought":"c","thought_number":4,"total_thoughts":5,"next_thought_needed":false,"branch_from_thought":2,"branch_id":"x"})");
    EXPECT_EQ(line, QStringLiteral("🌿 Branch 4/5:  (from thought 2, ID: x)c"));
    // Marked both as a revision and as a branch: the branch decides how the line is shown.
    std::tie(line, status) = think(R"({"thought":"d","thought_number":5,"total_thoughts":5,"next_thought_needed":false,"is_revision":true,"branch_from_thought":2,"branch_id":"x"})");
    EXPECT_EQ(line, QStringLiteral("🌿 Branch 5/5:  (from thought 2, ID: x)d"));
    // The second thought on branch x joins the existing branch, so the id is listed once while the
    // branch holds two thoughts.
    EXPECT_EQ(status["branches"], Json({"x"}));
    EXPECT_EQ(status["thoughtHistoryLength"], 4);
    EXPECT_EQ(thinking.history().branches().value(QStringLiteral("x")).size(), 2u);

    // The tool name is right here, but a call without any arguments is also answered as an unknown
    // tool.
    EXPECT_EQ(failureOf(thinking.call(QStringLiteral("sequential_thinking"), std::nullopt)), QStringLiteral("Unknown tool call"));
    // A number sent as a string is refused, not converted.
    EXPECT_TRUE(failureOf(thinking.call(QStringLiteral("sequential_thinking"), QStringLiteral(R"({"thought":"a","thought_number":"1","total_thoughts":1,"next_thought_needed":true})")))
                    .startsWith(QStringLiteral("Invalid Argument: Invalid thought data: ")));
    EXPECT_EQ(thinking.history().thoughts().size(), 4u) << "a failed call records nothing";
}

class MapsToolTest : public testing::Test {
protected:
    ScriptedHttpServer server;
    // The server has to be declared first, because its addresses are needed to build this member.
    // One address ends in a slash and the other does not; the request paths checked below come out
    // with single slashes in both cases.
    MapsToolProvider maps{MapsServices{server.url("/nominatim"), server.url("/osrm/")}};

    // Waits for the answer and lets a failure through as an exception. Calls that are meant to
    // fail therefore go through failureOf instead.
    QString call(const char *tool, const char *arguments)
    {
        return await(maps.call(QString::fromUtf8(tool), QString::fromUtf8(arguments)));
    }
};

TEST_F(MapsToolTest, GeocodesAndSearchesThroughTheService)
{
    // The reply is queued before the call, since the call only returns once it has been answered.
    // Each request in this test uses up one queued reply.
    server.enqueue(HttpScript::json(200, R"([{"lat":"39.9042","lon":"116.4074","display_name":"Beijing"}])"));
    // The service sends coordinates as strings, and the tool answers with numbers. The city is
    // appended to the address in the query after a comma.
    EXPECT_EQ(call("geocode_address", R"({"address":"Tiananmen","city":"Beijing"})"),
              QStringLiteral(R"({"latitude":39.9042,"longitude":116.4074})"));
    auto request = server.requests().last();
    EXPECT_EQ(request.path, QByteArray("/nominatim/search"));
    EXPECT_TRUE(QUrl::fromPercentEncoding(request.query).contains(QStringLiteral("q=Tiananmen, Beijing")));
    EXPECT_TRUE(request.header("user-agent").value_or(QByteArray()).startsWith("Velmora"));

    server.enqueue(HttpScript::json(200, "[]"));
    EXPECT_EQ(call("geocode_address", R"({"address":"nowhere","city":5})"), QStringLiteral("No location found"));
    // A city that is not a string is ignored. The & directly after the address shows that nothing
    // was appended to it.
    EXPECT_TRUE(QUrl::fromPercentEncoding(server.requests().last().query).contains(QStringLiteral("q=nowhere&")));

    server.enqueue(HttpScript::json(200, R"({"address":{"country":"Deutschland","postcode":"10117"}})"));
    // The postcode comes back as postalCode. Country and postcode alone do not make a formatted
    // address, which is therefore present but empty.
    EXPECT_EQ(call("reverse_geocode", R"({"latitude":52.5,"longitude":13})"),
              QStringLiteral(R"({"addressComponent":{"country":"Deutschland","formattedAddress":"","postalCode":"10117"}})"));

    server.enqueue(HttpScript::json(200, R"([{"name":"Cafe","lat":"40.001","lon":"116.002","type":"cafe","address":{"road":"Main St"}},{"lat":"40","lon":"116"}])"));
    // A radius that is not a number does not stop the search. Coordinates are read as numbers and
    // written again, which turns "40" into 40.0. The second place has no name and gets an empty
    // one, while its missing address and type are left out.
    EXPECT_EQ(call("search_nearby", R"({"keywords":"coffee","latitude":40,"longitude":116,"radius":"far"})"),
              QStringLiteral(R"({"pois":[{"address":"Main St","location":"40.001,116.002","name":"Cafe","type":"cafe"},{"location":"40.0,116.0","name":""}]})"));
    EXPECT_TRUE(QUrl::fromPercentEncoding(server.requests().last().query).contains(QStringLiteral("bounded=1")));

    server.enqueue(HttpScript::json(200, R"({"code":"Ok","routes":[{"distance":1200.5,"duration":300,"legs":[{"steps":[{"distance":1200.5,"name":"Main St","maneuver":{"type":"turn","modifier":"left"}}]}]}]})"));
    EXPECT_EQ(call("calculate_route", R"({"origin_latitude":40,"origin_longitude":116,"destination_latitude":40.01,"destination_longitude":116.01,"transport_type":"walking"})"),
              QStringLiteral(R"({"destination":"40.01,116.01","distance":1200.5,"duration":300.0,"origin":"40.0,116.0","steps":[{"distance":1200.5,"instructions":"turn left onto Main St"}]})"));
    // Walking selects the foot profile. The path names the longitude first, as OSRM expects, while
    // the tool's own answer gives the latitude first.
    EXPECT_EQ(server.requests().last().path, QByteArray("/osrm/route/v1/foot/116.0,40.0;116.01,40.01"));

    server.enqueue(HttpScript::text(503, "busy"));
    EXPECT_EQ(failureOf(maps.call(QStringLiteral("geocode_address"), QStringLiteral(R"({"address":"a"})"))),
              QStringLiteral("Network Error: The map service answered 503"));
}

// A service's answer of another shape than expected is no failure of the
// tool: what can be read is given, the rest is left out.
TEST(MapsReplies, AnswersOfAnotherShapeGiveTheToolsText)
{
    // Each row names the function that reads the answer. routeResult takes two further arguments,
    // so small lambdas supply them; they capture nothing, which is what lets them convert to a
    // plain function pointer.
    const struct {
        QString (*read)(const Json &);
        const char *answer;
        const char *expected;
    } cases[] = {
        {maps::geocodeResult, R"([{"lat":"inf","lon":"1"}])", "No location found"},
        {maps::geocodeResult, R"([7])", "No location found"},
        {maps::reverseGeocodeResult, R"({"address":{"country":7,"city":"Köln","road":""}})",
         R"({"addressComponent":{"city":"Köln","formattedAddress":"Köln"}})"},
        {[](const Json &a) { return maps::routeResult(a, QStringLiteral("o"), QStringLiteral("d")); }, R"({"routes":[7]})",
         "No route found"},
        {[](const Json &a) { return maps::routeResult(a, QStringLiteral("o"), QStringLiteral("d")); },
         R"({"routes":[{"distance":"far","duration":null,"legs":[7,{"steps":[7,{"distance":"x","name":3,"maneuver":{"type":1}},)"
         R"({"distance":5,"name":"Ring","maneuver":"turn"}]},{"steps":{"a":1}}]}]})",
         R"({"destination":"d","distance":0.0,"duration":0.0,"origin":"o","steps":[{"distance":0.0,"instructions":""},)"
         R"({"distance":5.0,"instructions":" onto Ring"}]})"},
        {maps::nearbyResult, R"([{"name":"A","lat":1,"lon":2,"address":"Main St","extratags":[1]}])",
         R"({"pois":[{"location":"1.0,2.0","name":"A"}]})"},
    };
    // Among the rules covered here: an infinite coordinate counts as no location, and legs or
    // steps that are not objects are skipped. A step with unreadable members is kept with distance
    // 0.0 and an empty instruction, and one whose maneuver is unreadable keeps its street name,
    // hence the leading space in " onto Ring".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        QString text;
        EXPECT_NO_THROW(text = c.read(Json::parse(c.answer)));
        EXPECT_EQ(text, QString::fromUtf8(c.expected));
    }
}

TEST_F(MapsToolTest, ArgumentsAreCheckedBeforeAnythingIsAsked)
{
    // The first two rows fix the order of the checks: arguments that are not an object are
    // reported even for an unknown tool, and only then is the name looked at. Coordinates given as
    // strings count as missing, and a route without a transport type is incomplete.
    const struct {
        const char *tool;
        const char *arguments;
        const char *expected;
    } cases[] = {
        {"nope", "[]", "Invalid Argument: Invalid arguments"},
        {"nope", "{}", "Unknown tool call"},
        {"geocode_address", R"({"city":"x"})", "Invalid Argument: The address is missing"},
        {"reverse_geocode", R"({"latitude":"40","longitude":116})", "Invalid Argument: The coordinates are missing"},
        {"calculate_route", R"({"origin_latitude":1,"origin_longitude":1,"destination_latitude":1,"destination_longitude":1})", "Invalid Argument: The route is missing"},
        {"search_nearby", R"({"latitude":1,"longitude":1})", "Invalid Argument: The search arguments are missing"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(failureOf(maps.call(QString::fromUtf8(c.tool), QString::fromUtf8(c.arguments))), QString::fromUtf8(c.expected)) << c.arguments;
    // Absent arguments fail with a DecodingError, not a ToolError, so the type has to be named
    // here.
    EXPECT_NE(failureOf<DecodingError>(maps.call(QStringLiteral("geocode_address"), std::nullopt)), QStringLiteral("<no failure>"));
    // Every test gets a fresh server, so this covers exactly the calls above: none of them may
    // have sent a request.
    EXPECT_EQ(server.requestCount(), 0);

    const Json same = Json::parse(call("calculate_distance", R"({"origin_latitude":40,"origin_longitude":116,"destination_latitude":40,"destination_longitude":116})").toStdString());
    EXPECT_EQ(same["origin_id"], "40.0,116.0");
    EXPECT_EQ(same["dest_id"], "40.0,116.0");
    EXPECT_EQ(same["distance"], 0.0);
    const Json apart = Json::parse(call("calculate_distance", R"({"origin_latitude":0,"origin_longitude":0,"destination_latitude":0,"destination_longitude":1})").toStdString());
    // One degree along the equator on a sphere of radius 6371 km is about 111195 m. The tolerance
    // leaves room for an ellipsoid, which gives roughly 111320 m.
    EXPECT_NEAR(apart["distance"].get<double>(), 111195.0, 300.0);
    // The duration is the distance divided by 1.4, so about 79425 for 111195.
    EXPECT_NEAR(apart["duration"].get<double>(), apart["distance"].get<double>() / 1.4, 1e-6);
}

// An NMEA log with one fix, stamped now, for the positioning plugin to replay.
QString writeNmeaLog(const TempDir &dir)
{
    // Time and date are both taken from this one reading. Two separate readings could fall on
    // either side of midnight and give a stamp a day off.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Frames a body as an NMEA sentence. The checksum is the XOR of all characters between $ and
    // *, written as two upper-case hex digits, so a sum of 7 becomes 07.
    const auto sentence = [](const QByteArray &body) {
        quint8 sum = 0;
        for (char c : body)
            sum ^= quint8(c);
        return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
    };
    // Cuts the milliseconds to hundredths: 093000.250 becomes 093000.25.
    const QByteArray time = now.toString(QStringLiteral("HHmmss.zzz")).left(9).toLatin1();
    const QByteArray date = now.toString(QStringLiteral("ddMMyy")).toLatin1();
    QFile file(dir.filePath(QStringLiteral("fix.nmea")));
    file.open(QIODevice::WriteOnly);
    // NMEA writes degrees and minutes together: 5230.000 is 52 degrees 30 minutes, or 52.5, and
    // 01324.000 is 13 degrees 24 minutes, or 13.4. This sentence carries the date, and the next
    // one adds the altitude of 35.0.
    file.write(sentence("GPRMC," + time + ",A,5230.000,N,01324.000,E,0.0,0.0," + date + ",,,A"));
    file.write(sentence("GPGGA," + time + ",5230.000,N,01324.000,E,1,08,0.9,35.0,M,0.0,M,,"));
    file.close();
    return file.fileName();
}

TEST(LocationToolTest, AnswersTheFixOfThePositioningSource)
{
    TempDir dir;
    const QString log = writeNmeaLog(dir);
    int made = 0;
    LocationToolProvider location([&](QObject *parent) -> QGeoPositionInfoSource * {
        // Counts how often the provider asks for a source, for the check near the end.
        ++made;
        return QGeoPositionInfoSource::createSource(QStringLiteral("nmea"),
                                                    {{QStringLiteral("nmea.source"), log}}, parent);
    });
    await(location.prepare());
    // The tool's own timeout of 5 is shorter than the 10 seconds allowed here, so a missing fix
    // would show up as the tool's failure and not as an expired wait.
    const Json fix = Json::parse(await(location.call(QStringLiteral("get_location"), QStringLiteral(R"({"timeout":5})")), std::chrono::seconds(10)).toStdString());
    EXPECT_NEAR(fix["latitude"].get<double>(), 52.5, 1e-6);
    EXPECT_NEAR(fix["longitude"].get<double>(), 13.4, 1e-6);
    EXPECT_NEAR(fix["elevation"].get<double>(), 35.0, 1e-6);
    // A fresh fix is answered at once.
    EXPECT_EQ(Json::parse(await(location.call(QStringLiteral("get_location"), QStringLiteral("{}"))).toStdString()), fix);
    // prepare() and both calls share one source, so the factory must run only once.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(failureOf(location.call(QStringLiteral("get_location"), QStringLiteral("[]"))),
              QStringLiteral("Invalid Argument: Provider returned invalid arguments"));
    EXPECT_EQ(failureOf(location.call(QStringLiteral("locate"), QStringLiteral("{}"))), QStringLiteral("Unknown tool call"));
}

TEST(LocationToolTest, NoSourceIsNotAuthorizedAndNoFixTimesOut)
{
    LocationToolProvider none([](QObject *) -> QGeoPositionInfoSource * { return nullptr; });
    // A factory that returns null stands for a machine without positioning. prepare() throws, and
    // a later call still reports the missing permission by itself.
    EXPECT_THROW(await(none.prepare()), ToolError);
    EXPECT_EQ(failureOf(none.call(QStringLiteral("get_location"), QStringLiteral("{}"))), QStringLiteral("Permission Error: Not authorized"));

    TempDir dir;
    // The file must exist so that a source can be made from it, but it holds no sentence and so
    // never yields a fix.
    QFile empty(dir.filePath(QStringLiteral("empty.nmea")));
    empty.open(QIODevice::WriteOnly);
    empty.close();
    LocationToolProvider silent([&](QObject *parent) {
        return QGeoPositionInfoSource::createSource(QStringLiteral("nmea"), {{QStringLiteral("nmea.source"), empty.fileName()}}, parent);
    });
    // A timeout of 0 ends the call without a long wait. prepare() is not called first, so the call
    // has to obtain its source itself.
    EXPECT_EQ(failureOf(silent.call(QStringLiteral("get_location"), QStringLiteral(R"({"timeout":0})"))),
              QStringLiteral("Network Error: Failed to get location"));
}

} // namespace
