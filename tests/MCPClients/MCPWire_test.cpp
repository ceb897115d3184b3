// The pieces of the MCP clients that need no server: the event-stream reader,
// endpoint resolution, tool lists, call arguments and results, and the search
// path rules.

#include "Foundation/Json.h"
#include "MCPClients/JSONRPCSession.h"
#include "MCPClients/MCPError.h"
#include "MCPClients/MCPSessionClient.h"
#include "MCPClients/ProcessHelper.h"
#include "MCPClients/SSEEventReader.h"
#include "MCPClients/SSETransport.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Runs one fresh reader over the chunks in the given order and returns each delivered event as a
// pair of type and data. A chunk stands for one arrival from the stream, so a test can cut the
// text in the middle of a word or between a CR and its LF.
std::vector<std::pair<QByteArray, QByteArray>> readEvents(const QList<QByteArray> &chunks)
{
    std::vector<std::pair<QByteArray, QByteArray>> events;
    SSEEventReader reader;
    const auto take = [&](SSEEvent &&event) { events.emplace_back(event.type, event.data); };
    for (const QByteArray &chunk : chunks)
        reader.feed(chunk, take);
    // The end of the stream goes through the same callback, so an unfinished event delivered here
    // would show up in the list. The case ending in "data: z" without a blank line depends on
    // that.
    reader.finish(take);
    return events;
}

TEST(SSEEventReaderTest, JoinsDataLinesAndEndsEventsAtBlankLines)
{
    using Events = std::vector<std::pair<QByteArray, QByteArray>>;
    // A message over two data lines arrives whole, split anywhere.
    EXPECT_EQ(readEvents({"event: message\ndata: {\"a\":\ndata: 1}\n\n"}), (Events{{"message", "{\"a\":\n1}"}}));
    // The cuts fall inside the word "message" and between the CR and LF that end the data line.
    // "data:x" also has no blank after its colon and must still give "x".
    EXPECT_EQ(readEvents({"event: mess", "age\r\ndata:x\r", "\n\r\n"}), (Events{{"message", "x"}}));
    // Comments, ids and retries are skipped; an event without an event line has the empty type.
    EXPECT_EQ(readEvents({": keepalive\nid: 7\nretry: 10\ndata: y\n\n"}), (Events{{"", "y"}}));
    // An event with no data is not delivered, nor is one the stream cut off.
    EXPECT_EQ(readEvents({"event: ping\n\nevent: message\ndata: z"}), Events{});
    // Both events come in one chunk. The second must hold "b" alone, so the data gathered for the
    // first has to be dropped once that event ends.
    EXPECT_EQ(readEvents({"data: a\n\ndata: b\n\n"}), (Events{{"", "a"}, {"", "b"}}));
}

// One reader serves the whole test, and each feed builds on the state the last one left, so the
// steps cannot be reordered.
TEST(SSEEventReaderTest, KeepsTheLastEventIdAndTheRetryTimeForResuming)
{
    SSEEventReader reader;
    const auto ignore = [](SSEEvent &&) {};
    // An id counts once its event ends, delivered or not (a priming event has no data).
    reader.feed("id: e1\nretry: 500\ndata: \n", ignore);
    // The chunk ends after the data line, with the event still open: the id has to wait for the
    // blank line, while the retry time already counts.
    EXPECT_FALSE(reader.lastEventId());
    EXPECT_EQ(reader.retry(), 500);
    reader.feed("\n", ignore);
    EXPECT_EQ(reader.lastEventId(), QByteArray("e1"));
    // It carries over to events that name none; a retry that is not digits, or an id with NUL, is ignored.
    static const char withNul[] = "data: x\n\nretry: 1s\nid: a\0b\ndata: y\n\n";
    // The length comes from the array, less its closing NUL. Measured as a C string, the text
    // would stop at "id: a", and neither the rest of the id nor the event with "y" would reach the
    // reader.
    reader.feed(QByteArrayView(withNul, sizeof withNul - 1), ignore);
    EXPECT_EQ(reader.lastEventId(), QByteArray("e1"));
    EXPECT_EQ(reader.retry(), 500);
    // A field name without a colon is a field with an empty value, so this line sets the id to
    // empty instead of leaving "e1" in place.
    reader.feed("id\ndata: z\n\n", ignore);
    EXPECT_EQ(reader.lastEventId(), QByteArray()) << "an empty id resets it";
}

// A text starting with a slash replaces the stream's path and query. A plain relative one is
// appended below the whole path, so "messages" against /a/sse gives /a/sse/messages, where usual
// URL resolution would replace "sse" and give /a/messages. A stream without a scheme is taken as
// https.
TEST(SSETransportTest, ResolvesEndpointsAgainstTheStreamURL)
{
    struct Case {
        const char *stream;
        const char *text;
        const char *expected; // nullptr: no URL
    };
    const Case cases[] = {
        {"http://example.test:8080/a/sse?x=1", "/messages?sessionId=abc", "http://example.test:8080/messages?sessionId=abc"},
        {"http://example.test/a/sse", "messages", "http://example.test/a/sse/messages"},
        {"http://example.test/a/", "messages", "http://example.test/a/messages"},
        {"//example.test/sse", "messages", "https://example.test/sse/messages"},
        {"http://example.test/sse", "https://other.test/m", "https://other.test/m"},
        {"http://example.test/sse", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto resolved = SSETransport::resolveEndpointURL(QUrl(QString::fromUtf8(c.stream)), QString::fromUtf8(c.text));
        // A missing URL becomes an empty one in the comparison below, so a row that expected an
        // address fails with a readable difference instead of reading an empty optional.
        if (!c.expected)
            EXPECT_FALSE(resolved);
        else
            EXPECT_EQ(resolved.value_or(QUrl()).toString(), QString::fromUtf8(c.expected));
    }
    // Origins compare scheme, host and effective port: 80 written out equals the http default, and
    // the differing paths play no part. Resolving does not apply this check, as the row with
    // other.test shows, so a caller that cares about the origin has to ask separately.
    EXPECT_TRUE(SSETransport::isSameOrigin(QUrl("http://h:80/a"), QUrl("http://h/b")));
    EXPECT_FALSE(SSETransport::isSameOrigin(QUrl("http://h/a"), QUrl("https://h/a")));
    EXPECT_FALSE(SSETransport::isSameOrigin(QUrl("http://h:81/a"), QUrl("http://h/a")));
    EXPECT_FALSE(SSETransport::isSameOrigin(QUrl("http://h/a"), QUrl("http://evil.test/a")));
}

TEST(MCPResultTest, ToolListsKeepSchemasAsWrittenAndTheCursor)
{
    const auto page = mcpToolPage(json::parseOrdered(
        R"({"tools":[{"name":"b","title":"T","inputSchema":{"type":"object","properties":{"z":{},"a":{}}}},)"
        R"({"name":"a","description":"d"},{"description":"no name"}],"nextCursor":"c2"})"));
    // The third entry has no name and is left out, which makes two. This is an assertion that
    // stops the test because the lines below index into the list.
    ASSERT_EQ(page.tools.size(), 2);
    EXPECT_EQ(page.tools[0].name, QStringLiteral("b"));
    EXPECT_FALSE(page.tools[0].description) << "the title is not a description";
    // The schema is compared as text, so "z" must stay ahead of "a"; a parse that sorted members
    // would fail here.
    EXPECT_EQ(page.tools[0].parameters, QStringLiteral(R"({"type":"object","properties":{"z":{},"a":{}}})"));
    EXPECT_EQ(page.tools[1].description, QStringLiteral("d"));
    EXPECT_FALSE(page.tools[1].parameters);
    EXPECT_EQ(page.nextCursor, QStringLiteral("c2"));
    // A result without a tool list is an error for the whole page, unlike a single nameless entry,
    // which is just skipped.
    EXPECT_THROW(mcpToolPage(json::parseOrdered("{}")), MCPError);
}

// Three outcomes are kept apart: no arguments, or valid JSON that is not an object, become "{}";
// an object comes back with its outer blanks removed and its members in order; text that cannot be
// decoded throws.
TEST(MCPResultTest, ArgumentsAreAnObjectOrNothing)
{
    EXPECT_EQ(mcpCallArguments(std::nullopt), QByteArray("{}"));
    EXPECT_EQ(mcpCallArguments(QStringLiteral("[1,2]")), QByteArray("{}"));
    EXPECT_EQ(mcpCallArguments(QStringLiteral("5")), QByteArray("{}"));
    EXPECT_EQ(mcpCallArguments(QStringLiteral(R"( {"b":1,"a":[2]} )")), QByteArray(R"({"b":1,"a":[2]})"));
    // Nested past what the quick reader takes: the full decoder reads it.
    const QByteArray deep = "{\"a\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}";
    EXPECT_EQ(mcpCallArguments(QString::fromLatin1(deep)), deep);
    // A string that is present but empty is not the same as no arguments: it is undecodable text
    // and throws, where std::nullopt gives "{}".
    EXPECT_THROW(mcpCallArguments(QString()), DecodingError);
    EXPECT_THROW(mcpCallArguments(QStringLiteral("{oops")), DecodingError);
    EXPECT_THROW(mcpCallArguments(QStringLiteral(R"({"a":"\ud800"})")), DecodingError);
}

// A call's arguments are made in the buffer of the call before: each gives
// what a fresh one gives, whatever came before it (a longer text, a large one,
// a failure).
TEST(MCPResultTest, ArgumentsMadeInTheLastCallsBufferAreAFreshOnes)
{
    // Half of a surrogate pair has no UTF-8 form. It is placed once inside a JSON string and once
    // after the closing brace, so the conversion is tried at both spots.
    const QString surrogate(QChar(0xD800));
    // The order matters, since each row runs in the buffer the one before it left. {"b":1} follows
    // a longer text, and the short {"c":...} follows one of 100,000 characters, so leftover bytes
    // would show.
    const std::optional<QString> cases[] = {
        QStringLiteral(R"( {"message":"a longer text than the next","n":[1,2,{"x":null}]} )"),
        QStringLiteral(R"({"b":1})"),
        std::nullopt,
        QStringLiteral(" \t\v\f\r\n{\"é\":\"ü😀 日本\"}\n\v"),
        QStringLiteral("[1,2]"),
        QStringLiteral(R"({"a":")") + surrogate + QStringLiteral(R"("})"),
        QStringLiteral(R"({"a":1})") + surrogate,
        QStringLiteral("{oops"),
        QStringLiteral(R"({"big":")") + QString(100000, QLatin1Char('x')) + QStringLiteral(R"("})"),
        QStringLiteral(R"({"c":"\u00e9"})"),
        QStringLiteral(u"{\"w\":\"\uFF01\uFFFD\"}"),
        QString(),
        QStringLiteral("   "),
        QStringLiteral(R"({"d":2})"),
        QStringLiteral(u"{\"e\":\"\u007F\u0080\"}"),
        QStringLiteral(u"{\"f\":\"\u007F\"}"),
        QStringLiteral(u"\u00A0{\"g\":3}"),
    };
    // Declared outside the loop so that it carries over from case to case, while the buffer it is
    // compared with is new each time.
    QByteArray reused;
    for (const std::optional<QString> &arguments : cases) {
        // The cut at 40 characters keeps the 100,000-character case from flooding the trace.
        SCOPED_TRACE(arguments ? arguments->left(40).toStdString() : std::string("none"));
        QByteArray fresh;
        bool freshFails = false;
        try {
            fresh = mcpCallArguments(arguments);
        } catch (const DecodingError &) {
            freshFails = true;
        }
        bool reusedFails = false;
        try {
            mcpCallArgumentsInto(reused, arguments);
        } catch (const DecodingError &) {
            reusedFails = true;
        }
        EXPECT_EQ(reusedFails, freshFails);
        // After a failure the buffer's content is not compared, but the next case still starts
        // from it as it was left.
        if (!freshFails) {
            EXPECT_EQ(reused, fresh);
        }
    }
}

TEST(MCPResultTest, ResultsAreTheirTextPartsAndErrorResultsFail)
{
    EXPECT_EQ(mcpCallResultText(json::parseOrdered(
                  R"({"content":[{"type":"text","text":"a"},{"type":"image","data":"AA"},{"type":"text","text":"b"}]})")),
              QStringLiteral("a\nb"));
    EXPECT_EQ(mcpCallResultText(json::parseOrdered(R"({"content":[{"type":"image","data":"AA"}]})")), QString());
    // The flag counts when it is the boolean true; the string "yes" does not turn the result into
    // a failure, and the empty content gives an empty text.
    EXPECT_EQ(mcpCallResultText(json::parseOrdered(R"({"content":[],"isError":"yes"})")), QString());
    try {
        mcpCallResultText(json::parseOrdered(R"({"content":[{"type":"text","text":"broke"}],"isError":true})"));
        FAIL() << "an error result is a failure";
    } catch (const MCPError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tool execution failed: broke"));
    }
}

// A call's answer message read as it came: its text, or the failure of an
// error answer, an error result or an answer that cannot be read, whatever
// order or members the server writes.
TEST(MCPResultTest, CallAnswersAreTheirTextOrTheirFailure)
{
    // Each row sets one of text and failure and leaves the other null; the checks below use the
    // null to tell which ending was expected.
    const struct {
        const char *answer;
        const char *text;    // the call's text, or
        const char *failure; // its failure's message
    } cases[] = {
        {R"({"result":{"content":[{"type":"text","text":"Echo: hi"}]},"jsonrpc":"2.0","id":3})", "Echo: hi", nullptr},
        {R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"type":"text","text":"a"},{"type":"image","data":"AA"},{"text":"b","type":"text"}]}})",
         "a\nb", nullptr},
        {R"({"result":{"isError":false,"content":[{"type":"text","text":"\u00e9\ud83d\ude00\n\"q\""}]},"id":3})",
         "é😀\n\"q\"", nullptr},
        {R"({"result":{"content":[{"type":"text","text":"x","annotations":{}}],"_meta":{}},"id":3})", "x", nullptr},
        {R"({"result":{},"id":3})", "", nullptr},
        {R"({"result":{"content":[{"type":"text","text":"it broke"}],"isError":true},"id":3})", nullptr,
         "Tool execution failed: it broke"},
        {R"({"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"Unknown tool: nope"}})", nullptr,
         "MCP error -32602: Unknown tool: nope"},
        {R"({"jsonrpc":"2.0","id":3})", nullptr,
         "The MCP server sent a malformed message: an answer without result or error"},
        // A text part without its text counts for nothing, whatever else it holds.
        {R"({"result":{"content":[{"type":"text","mime":"x"}]},"id":3})", "", nullptr},
        {R"({"result":{"content":[{"type":"text","mime":"x"},{"type":"text","text":"y"}]},"id":3})", "y", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        try {
            const QString text = mcpCallAnswerText(QByteArrayView(c.answer));
            // If a text comes back where a failure was expected, it is compared with a placeholder
            // it does not match, so the report shows what was read. The catch block does the same
            // the other way round.
            EXPECT_EQ(text, c.text ? QString::fromUtf8(c.text) : QStringLiteral("<a failure>"));
        } catch (const MCPError &e) {
            EXPECT_EQ(e.message(), c.failure ? QString::fromUtf8(c.failure) : QStringLiteral("<the text>"));
        }
    }
    // Cut short, or with bytes that are no UTF-8 (a lone continuation byte,
    // an overlong form, a lead byte at the end).
    for (const char *unreadable : {R"({"result":{"content":[)", "{\"result\":{\"content\":[{\"type\":\"text\",\"text\":\"a\x80\"}]},\"id\":3}",
                                   "{\"result\":{\"content\":[{\"type\":\"text\",\"text\":\"\xC0\x80\"}]},\"id\":3}",
                                   "{\"result\":{\"content\":[{\"type\":\"text\",\"text\":\"\xE2\"}]},\"id\":3}"}) {
        SCOPED_TRACE(unreadable);
        try {
            mcpCallAnswerText(QByteArrayView(unreadable));
            ADD_FAILURE() << "the answer cannot be read";
        } catch (const MCPError &e) {
            // The start of the message is enough here; the detail that follows it is left open.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The MCP server sent a malformed message: its answer cannot be read")))
                << e.message().toStdString();
        }
    }
}

// An answer in the shape the common servers write byte for byte, and every
// near miss of it, reads as the full decoder reads it.
TEST(MCPResultTest, CallAnswersReadAsTheFullDecoderReadsThem)
{
    // Turns each way a read can end into one string, so two readers can be compared with a single
    // check. The prefixes keep a text apart from a failure with the same wording.
    const auto outcome = [](auto read) -> std::string {
        try {
            return "text: " + read().toStdString();
        } catch (const MCPError &e) {
            return "failure: " + e.message().toStdString();
        } catch (const DecodingError &) {
            return "unreadable";
        }
    };
    // The reference reading: parse the whole answer, take its result, then join its text parts.
    // mcpCallAnswerText has to agree with this chain.
    const auto fullyDecoded = [](const std::string &answer) {
        return mcpCallResultText(mcpAnswerResult(json::parseOrdered(answer)));
    };
    const std::string texts[] = {"Echo: hi", "", "a}]},\"jsonrpc\":\"2.0\",\"id\":1}", "tab\there", "q\\\"", R"(\u0041)",
                                 "caf\xC3\xA9", "\x7F~ !", "\x01", "\xE2", std::string(5000, 'x')};
    // "07" and the empty id are not JSON numbers, while "-3", "3.0" and "3e0" are. The ids of 18
    // and 19 digits both fit a signed 64-bit integer.
    const std::string ids[] = {"3", "0", "07", "-3", "123456789012345678", "1234567890123456789", "3.0", "3e0", ""};
    // Blanks after the closing brace are legal JSON; a second brace or a missing one is not. With
    // 11 texts and 9 ids, these 5 endings make 495 answers.
    const std::string ends[] = {"}", "} ", "}\r", "}}", ""};
    for (const std::string &text : texts) {
        for (const std::string &id : ids) {
            for (const std::string &end : ends) {
                const std::string answer =
                    R"({"result":{"content":[{"type":"text","text":")" + text + R"("}]},"jsonrpc":"2.0","id":)" + id + end;
                SCOPED_TRACE(answer.substr(0, 120));
                const std::string expected = outcome([&] { return fullyDecoded(answer); });
                const std::string read = outcome([&] { return mcpCallAnswerText(QByteArrayView(answer)); });
                // The two paths report undecodable input differently: the full decoder throws
                // DecodingError, while mcpCallAnswerText turns it into an MCPError with this
                // wording. Comparing the strings directly would therefore fail.
                if (expected == "unreadable")
                    EXPECT_TRUE(read.starts_with("failure: The MCP server sent a malformed message: its answer cannot be read"))
                        << read;
                else
                    EXPECT_EQ(read, expected);
            }
        }
    }
    // The same shape with another member, another order or a second part.
    for (const char *answer :
         {R"({"result":{"content":[{"type":"text","text":"a"}],"isError":true},"jsonrpc":"2.0","id":3})",
          R"({"result":{"content":[{"type":"text","text":"a"},{"type":"text","text":"b"}]},"jsonrpc":"2.0","id":3})",
          R"({"result":{"content":[{"type":"text","text":"a"}]},"jsonrpc":"2.0","id":3,"x":1})",
          R"({"result":{"content":[{"type":"text","text":"a"}]},"jsonrpc":"1.0","id":3})",
          R"({"result":{"content":[{"type":"image","text":"a"}]},"jsonrpc":"2.0","id":3})",
          R"({"result":{"content":[{"type":"text","text":"a"}]},"id":3,"jsonrpc":"2.0"})"}) {
        SCOPED_TRACE(answer);
        // These answers are all well-formed JSON, so the outcomes can be compared directly,
        // without the special case for unreadable ones.
        EXPECT_EQ(outcome([&] { return mcpCallAnswerText(QByteArrayView(answer)); }),
                  outcome([&] { return fullyDecoded(answer); }));
    }
}

// The PATH line of the output wins, and the fallback is used when there is none. Empty entries are
// dropped, then /usr/local/bin and the home's .local/bin are put in front if missing. In the
// fourth row /usr/local/bin is already listed and keeps its place, so just /home/u/.local/bin is
// added ahead of it.
TEST(ProcessHelperTest, LoginShellPathRules)
{
    const QString home = QStringLiteral("/home/u");
    struct Case {
        const char *env;
        const char *fallback;
        const char *expected;
    };
    const Case cases[] = {
        {"A=1\nPATH=/usr/bin:/bin\nB=2", "/x", "/usr/local/bin:/home/u/.local/bin:/usr/bin:/bin"},
        {"A=1\n", "/opt/bin", "/usr/local/bin:/home/u/.local/bin:/opt/bin"},
        {"PATH=/usr/local/bin:/home/u/.local/bin", "", "/usr/local/bin:/home/u/.local/bin"},
        {"PATH=/usr/local/bin::/bin:", "", "/home/u/.local/bin:/usr/local/bin:/bin"},
        {"", "", "/usr/local/bin:/home/u/.local/bin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.env);
        EXPECT_EQ(ProcessHelper::pathFromEnvOutput(QString::fromUtf8(c.env), QString::fromUtf8(c.fallback), home),
                  QString::fromUtf8(c.expected));
    }
}

TEST(ProcessHelperTest, FindsExecutableFilesOnly)
{
    test::TempDir dir;
    const QString first = dir.path() + QStringLiteral("/first");
    const QString second = dir.path() + QStringLiteral("/second");
    QDir().mkpath(first + QStringLiteral("/tool")); // a directory named like the program
    QDir().mkpath(second);
    QFile plain(first + QStringLiteral("/data"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QFile program(second + QStringLiteral("/tool"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    // The execute permission is what sets this file apart from "data", which is also a regular
    // file on the path but must not be found.
    program.setPermissions(QFile::ReadOwner | QFile::ExeOwner);

    // The doubled colon leaves an empty entry between the two directories. The search has to get
    // past it, and past the directory called "tool" in the first, to reach the program in the
    // second.
    const QString path = first + QStringLiteral("::") + second;
    EXPECT_EQ(ProcessHelper::findExecutable(QStringLiteral("tool"), path), second + QStringLiteral("/tool"));
    EXPECT_FALSE(ProcessHelper::findExecutable(QStringLiteral("data"), path));
    EXPECT_FALSE(ProcessHelper::findExecutable(QStringLiteral("missing"), path));
    // A full path is checked as it stands, with no search path given.
    EXPECT_EQ(ProcessHelper::findExecutable(second + QStringLiteral("/tool")), second + QStringLiteral("/tool"));
    EXPECT_FALSE(ProcessHelper::findExecutable(QStringLiteral("/no/such/program")));
    // The file exists below that directory and is executable, yet a relative name containing a
    // slash is not looked up along the search path.
    EXPECT_FALSE(ProcessHelper::findExecutable(QStringLiteral("second/tool"), dir.path()));
}

TEST(ProcessHelperTest, ChildEnvironmentKeepsTheBasicsAndTheConfiguredVariables)
{
    // Set in the test's own process, so a child environment copied wholesale from the parent would
    // contain it. It is removed at the end so that later tests in this process do not see it.
    qputenv("VELMORA_TEST_SECRET_OF_THE_APP", "x");
    const auto environment = ProcessHelper::childEnvironment(QStringLiteral("/a:/b"),
                                                             {{QStringLiteral("TOKEN"), QStringLiteral("t")},
                                                              {QStringLiteral("HOME"), QStringLiteral("/elsewhere")}});
    EXPECT_EQ(environment.value(QStringLiteral("PATH")), QStringLiteral("/a:/b"));
    EXPECT_EQ(environment.value(QStringLiteral("TOKEN")), QStringLiteral("t"));
    // The configured value wins over the HOME this process may have.
    EXPECT_EQ(environment.value(QStringLiteral("HOME")), QStringLiteral("/elsewhere"));
    EXPECT_FALSE(environment.contains(QStringLiteral("VELMORA_TEST_SECRET_OF_THE_APP")));
    qunsetenv("VELMORA_TEST_SECRET_OF_THE_APP");
}

} // namespace
