// The Responses client: its request, status handling and the named-event
// reader, line rule by line rule.
#include "Foundation/LineSplitter.h"
#include "OpenAISDK/OpenAIError.h"
#include "OpenAISDK/ResponsesClient.h"
#include "OpenAISDK/ResponsesEventReader.h"
#include "SdkTestSupport.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// The smallest request the tests need; stream is not set here, because the client method called
// decides it.
ResponseCreateParams hello()
{
    ResponseCreateParams p;
    p.model = QStringLiteral("gpt-5");
    p.input = {QStringLiteral("Hi")};
    return p;
}

const char *deltaData = R"({"item_id":"m","output_index":0,"content_index":0,"delta":"%1"})";

// The text is put into the JSON without escaping, so callers may pass only characters that need
// none; a quote or backslash would break the data.
QByteArray delta(const char *text)
{
    return QString::fromUtf8(deltaData).arg(QString::fromUtf8(text)).toUtf8();
}

// The events a body yields through the reader: "name data" per event.
QStringList readEvents(const QByteArray &body)
{
    QStringList out;
    // A text delta is listed with its text, an unrecognised event under the name it came with, and
    // any other event under the name of its kind. The callback writes to out by reference and runs
    // during feedLine or finish, so the list is in hand-out order.
    ResponsesEventReader reader([&out](ResponseStreamEvent &&event) {
        if (const auto *d = event.as<OutputTextDeltaEvent>())
            out.append(QStringLiteral("delta ") + d->delta);
        else if (const QString *name = event.unknownName())
            out.append(*name);
        else
            out.append(ResponseStreamEvent::eventName(event.kind));
    });
    LineSplitter lines;
    lines.feed(body, [&](QByteArrayView line) { reader.feedLine(line); });
    // The order of the two finish calls matters. The splitter first releases a last line that has
    // no line feed, and only then may the reader close its pending event; the other way round, a
    // body ending in "data: ..." would lose that line.
    lines.finish([&](QByteArrayView line) { reader.feedLine(line); });
    reader.finish();
    return out;
}

} // namespace

TEST(ResponsesEventReader, LineRules)
{
    struct Case {
        const char *name;
        QByteArray body;
        QStringList expected;
    };
    const QByteArray d1 = delta("1"), d2 = delta("2");
    // An event needs both a name and data. A blank line or a new event line closes the pending
    // one, and a name does not carry over: after "event: a" and a blank line, the data that
    // follows has no name and yields nothing. "data:" without the blank is skipped, which is why
    // that row gives only delta 1 and not a join with delta 2.
    const Case cases[] = {
        {"two data lines join with a line feed", "event: a\ndata: 1\ndata: 2\n\n", {QStringLiteral("a")}},
        {"data lines without a name yield nothing", "data: " + d1 + "\n\ndata: " + d2 + "\n\n", {}},
        {"the last event is handed out at the end of the body", "event: response.output_text.delta\ndata: " + d1,
         {QStringLiteral("delta 1")}},
        {"a new event line hands out the pending event",
         "event: response.output_text.delta\ndata: " + d1 + "\nevent: response.output_text.delta\ndata: " + d2 + "\n",
         {QStringLiteral("delta 1"), QStringLiteral("delta 2")}},
        {"an event line followed by a blank line yields nothing and forgets the name",
         "event: a\n\ndata: " + d1 + "\n\n", {}},
        {"data without the blank, comments, id and retry are ignored",
         "event: response.output_text.delta\ndata:" + d2 + "\n: ping\nid: 7\nretry: 10\ndata: " + d1 + "\n\n",
         {QStringLiteral("delta 1")}},
        {"an unknown name with data is handed out as unknown", "event: response.queued\ndata: {}\n\n",
         {QStringLiteral("response.queued")}},
        {"CRLF line ends", "event: response.output_text.delta\r\ndata: " + d1 + "\r\n\r\n", {QStringLiteral("delta 1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readEvents(c.body), c.expected);
    }
    EXPECT_THROW(readEvents("event: response.output_text.delta\ndata: {\"item_id\":\"m\",\n"
                            "data: \"output_index\":0,\"content_index\":0}\n\n"),
                 DecodingError)
        << "joined data that lacks delta fails the record";
    // The data breaks between two members, so neither line is valid JSON alone. Only the joined
    // text decodes, which proves that the lines are put together before parsing.
    EXPECT_EQ(readEvents("event: response.output_text.delta\ndata: {\"item_id\":\"m\",\"output_index\":0,\n"
                         "data: \"content_index\":0,\"delta\":\"x\"}\n\n"),
              QStringList{QStringLiteral("delta x")});
}

TEST(ResponsesClient, Request)
{
    // The base ends in a slash and "/responses" is appended unchanged, which gives the double
    // slash expected below.
    const ResponsesClient client(QString(), QStringLiteral("http://127.0.0.1:9/v1/"));
    const HttpRequest http = client.makeRequest(hello());
    EXPECT_EQ(http.url.toString(), "http://127.0.0.1:9/v1//responses") << "the base is joined as text";
    EXPECT_EQ(http.headers.value("Authorization"), "Bearer ") << "an empty key still sends the header";
    EXPECT_EQ(http.headers.value("Content-Type"), "application/json");
    EXPECT_FALSE(http.headers.contains("Accept"));
    EXPECT_EQ(http.idleTimeout, std::chrono::seconds(60));
    // An empty base, plain words and a scheme other than HTTP must each be reported as UrlError,
    // before anything is sent.
    for (const char *base : {"", "not a url", "ftp://host/v1"}) {
        auto error = as<OpenAIError>([&]() -> std::exception_ptr {
            // The exception is caught and returned as a pointer so that its kind can be examined
            // as well as its type; null stands for no exception.
            try {
                ResponsesClient(QStringLiteral("k"), QString::fromUtf8(base)).makeRequest(hello());
            } catch (...) {
                return std::current_exception();
            }
            return nullptr;
        }());
        ASSERT_TRUE(error) << base;
        EXPECT_EQ(error->kind(), OpenAIError::Kind::UrlError);
    }
}

TEST(ResponsesClient, WholeAndStreamedAnswers)
{
    // Answers are queued and each call below uses up one, so the request indexes follow the order
    // of the calls: 0 is the whole answer, 1 the limited one and 2 the first stream.
    ScriptedHttpServer server;
    const ResponsesClient client(QStringLiteral("k"), server.url("/v1").toString());

    server.enqueue(HttpScript::json(201, R"({"id":"r1","object":"response","status":"completed","output":[],"model":"gpt-5"})"));
    const Response whole = await(client.createResponse(hello()));
    EXPECT_EQ(whole.model, "gpt-5") << "any 2xx is success";
    RecordedRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.path, "/v1/responses");
    EXPECT_EQ(sent.header("authorization"), "Bearer k");
    // The flag is written as false, not left out, for a whole answer.
    EXPECT_EQ(bodyJson(sent)["stream"], false);

    server.enqueue(HttpScript::json(429, R"({"error":{"message":"slow down","code":"rate_limit_exceeded"}})"));
    auto limited = as<OpenAIError>(failureOf(client.createResponse(hello())));
    ASSERT_TRUE(limited);
    // The client passes the failure body on to OpenAIError, so the server's own code and message
    // show up instead of the bare status 429.
    EXPECT_EQ(limited->description(), "Error rate_limit_exceeded: slow down");

    server.enqueue(eventStream("event: response.created\ndata: {\"response\":{\"id\":\"r1\",\"object\":\"response\","
                               "\"status\":\"in_progress\",\"output\":[]}}\n\n"
                               "event: response.output_text.delta\ndata: " + delta("Hi") + "\n\n"
                               "event: error\ndata: {\"message\":\"overloaded\"}\n\n"
                               "event: response.output_text.delta\ndata: " + delta("!") + "\n\n",
                               {11, 50, 120}));
    // The four values are created, "Hi", error and "!". The delta after the error event shows that
    // such an event does not end the stream, and events.error stays empty.
    const auto events = drain(await(client.streamResponse(hello())));
    EXPECT_FALSE(events.error);
    ASSERT_EQ(events.values.size(), 4) << "an error event is passed on like any other";
    EXPECT_EQ(events.values[2].kind, ResponseStreamEvent::Case::error);
    EXPECT_EQ(bodyJson(server.requests().at(2))["stream"], true);

    // The middle event has a known name but its data lacks the required fields. "a" has already
    // been delivered by then, and "b" is never reached.
    server.enqueue(eventStream("event: response.output_text.delta\ndata: " + delta("a") +
                               "\n\nevent: response.output_text.delta\ndata: {}\n\n"
                               "event: response.output_text.delta\ndata: " + delta("b") + "\n\n"));
    const auto broken = drain(await(client.streamResponse(hello())));
    EXPECT_EQ(broken.values.size(), 1);
    EXPECT_TRUE(broken.errorAs<DecodingError>()) << "undecodable data ends the stream with the decoding error";

    server.enqueue(HttpScript::text(500, "upstream failed"));
    // A bad status fails the streamResponse call itself, so the caller gets no event stream to
    // read. The body is not JSON and is kept as the detail text.
    auto failed = as<OpenAIError>(failureOf(client.streamResponse(hello())));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->description(), "Unexpected http code 500\nupstream failed");
}
