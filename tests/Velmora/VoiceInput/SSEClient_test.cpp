// The bridge's event-stream reader: what each delivery of bytes yields.
#include "Velmora/VoiceInput/SSEClient.h"

#include "Foundation/HttpClient.h"
#include "Threading/Cancellation.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Events as short texts, so that a table can name them.
std::string describe(const SSEClientEvent &event)
{
    // Visits whichever type the event holds. The types named here each get their own text, and
    // whatever is left falls through to "done", so a new event type would also read as "done"
    // until it gets a branch.
    return std::visit(
        [](const auto &e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, SSEClientEvent::Status>)
                return "status " + rawValue(e.state).toStdString();
            else if constexpr (std::is_same_v<E, SSEClientEvent::Partial>)
                return "partial " + e.text.toStdString();
            else if constexpr (std::is_same_v<E, SSEClientEvent::Final>)
                return "final " + e.text.toStdString();
            else if constexpr (std::is_same_v<E, SSEClientEvent::Power>) {
                std::string levels = "power";
                // QString::number writes up to six significant digits and no trailing zeros, so
                // -12.5 and -40 come out as "-12.5" and "-40", as the power case expects.
                for (float level : e.levels)
                    levels += ' ' + QString::number(double(level)).toStdString();
                return levels;
            } else if constexpr (std::is_same_v<E, SSEClientEvent::Failure>)
                return "error " + e.code.toStdString() + ": " + e.message.toStdString();
            else
                return "done";
        },
        event.value);
}

// One row of the table. Each entry of deliveries goes to the reader in a receive call of its own,
// while expected lists the events of all of them together, in order.
struct Case {
    std::string name;
    std::vector<QByteArray> deliveries;
    std::vector<std::string> expected;
};

// The test's name says which case it is; the listing need not show its bytes.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class Reader : public ::testing::TestWithParam<Case> {};

// Every case gets a fresh reader, and that one reader takes all its deliveries, so what one leaves
// unfinished must carry over to the next. The events are compared only after the last, so a case
// does not show which delivery yielded an event.
TEST_P(Reader, YieldsTheEventsOfItsDeliveries)
{
    SSEClient reader;
    std::vector<std::string> events;
    reader.onEvent = [&](const SSEClientEvent &event) { events.push_back(describe(event)); };
    for (const QByteArray &delivery : GetParam().deliveries)
        reader.receive(delivery);
    EXPECT_EQ(events, GetParam().expected);
}

const QByteArray hiPartial = "event: partial\ndata: {\"text\": \"hi\"}\n\n";
// "héllo 😀": the accented letter is two bytes, the face four.
const QByteArray multibyte = "event: final\ndata: {\"text\": \"h\xc3\xa9llo \xf0\x9f\x98\x80\"}\n\n";

std::vector<Case> cases()
{
    // Some rows hinge on small differences. In the CRLF row "\r\n\r\n" has no two newlines in a
    // row, and the second delivery supplies them. In ABlockNeedsANameAndData only the third block
    // counts, because an empty data line is still data. A number beside a status's state drops the
    // event, while a boolean beside a final's text does not.
    std::vector<Case> all = {
        {"TwoEventsInOneDelivery", {hiPartial + "event: status\ndata: {\"state\": \"transcribing\"}\n\n"},
         {"partial hi", "status transcribing"}},
        {"OneEventOverTwoDeliveries", {"event: part", "ial\ndata: {\"text\": \"hi\"}\n", "\n"}, {"partial hi"}},
        {"CrlfLinesYieldNothingUntilABlankLineAndThenKeepTheirReturn",
         {"event: partial\r\ndata: {\"text\": \"hi\"}\r\n\r\n", "\n\n"}, {}},
        {"UnknownEventsAreDropped", {"event: paused\ndata: {}\n\nevent: Partial\ndata: {\"text\": \"x\"}\n\n"}, {}},
        {"ABlockNeedsANameAndData",
         {"data: {\"text\": \"x\"}\n\nevent: done\n\nevent: done\ndata:\n\n"}, {"done"}},
        {"DoneTakesAnyData", {"event: done\ndata: not json at all\n\nevent: done\ndata: {}\n\n"}, {"done", "done"}},
        {"TheLastDataLineCounts",
         {"event: partial\ndata: {\"text\": \"first\"}\ndata: {\"text\": \"second\"}\n\n"}, {"partial second"}},
        {"StatusNeedsAKnownStateAndOnlyTextMembers",
         {"event: status\ndata: {\"state\": \"paused\"}\n\n"
          "event: status\ndata: {\"state\": \"recording\", \"at\": 3}\n\n"
          "event: status\ndata: {\"state\": \"recording\", \"session\": \"a\"}\n\n"},
         {"status recording"}},
        {"UndecodableDataIsDropped",
         {"event: partial\ndata: {\"txt\": \"x\"}\n\nevent: power\ndata: {\"power\": \"loud\"}\n\n"
          "event: error\ndata: {\"code\": \"x\"}\n\nevent: final\ndata: {\"text\": \"ok\", \"isFinal\": true}\n\n"},
         {"final ok"}},
        {"PowerAndErrorEvents",
         {"event: power\ndata: {\"power\": [-12.5, -40]}\n\n"
          "event: error\ndata: {\"code\": \"start_failed\", \"message\": \"no mic\"}\n\n"},
         {"power -12.5 -40", "error start_failed: no mic"}},
        {"BlanksAroundNamesAndDataAreTrimmed", {"event:\t partial \ndata:   {\"text\": \"hi\"}  \n\n"}, {"partial hi"}},
        {"CommentsAreIgnored", {": keep-alive\n\n" + hiPartial}, {"partial hi"}},
        {"BytesThatAreNotTextAreIgnored", {"event: partial\ndata: {\"text\": \"\xff\xfe\"}\n\n", hiPartial},
         {"partial hi"}},
    };
    // The multibyte event cut after every one of its bytes.
    for (qsizetype cut = 1; cut < multibyte.size(); ++cut) {
        // Both halves always hold at least one byte. A cut at 31 leaves \xc3 in the first delivery
        // and \xa9 in the second, cuts at 37 to 39 split the face, and the last one, at 43, parts
        // the two closing newlines. The number keeps the names distinct.
        all.push_back({"MultibyteEventCutAfterByte" + std::to_string(cut), {multibyte.left(cut), multibyte.mid(cut)},
                       {"final h\xc3\xa9llo \xf0\x9f\x98\x80"}});
    }
    return all;
}

// The case's name becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores, or GoogleTest refuses it.
INSTANTIATE_TEST_SUITE_P(Deliveries, Reader, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return info.param.name; });

TEST(ReaderEnd, ReportsOnlyRealFailuresAndNothingAfterDisconnect)
{
    SSEClient reader;
    int errors = 0, events = 0;
    reader.onError = [&](std::exception_ptr) { ++errors; };
    reader.onEvent = [&](const SSEClientEvent &) { ++events; };
    // Three ends that are no failure: an orderly one without an exception, and a cancellation in
    // each of the two forms it can arrive in.
    reader.complete(nullptr);
    reader.complete(std::make_exception_ptr(Cancelled{}));
    reader.complete(std::make_exception_ptr(HttpError(HttpError::Kind::Cancelled, QStringLiteral("cancelled"))));
    EXPECT_EQ(errors, 0);
    reader.complete(std::make_exception_ptr(HttpError(HttpError::Kind::Reset, QStringLiteral("reset"))));
    EXPECT_EQ(errors, 1);

    reader.receive("event: partial\ndata: {\"text\": ");
    reader.disconnect();
    EXPECT_TRUE(reader.buffer().isEmpty());
    // The rest of the event cut off above, then a whole one. The whole one matters: an emptied
    // buffer alone would explain why the first is lost, but not why the second is ignored too.
    reader.receive("\"hi\"}\n\n" + hiPartial);
    reader.complete(std::make_exception_ptr(HttpError(HttpError::Kind::Reset, QStringLiteral("reset"))));
    EXPECT_EQ(events, 0);
    // Still the one error from before disconnect, though the same kind of reset was reported
    // again.
    EXPECT_EQ(errors, 1);
}

} // namespace
} // namespace velmora
