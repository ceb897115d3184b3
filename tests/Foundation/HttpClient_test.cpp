// HttpClient against the in-process ScriptedHttpServer: head before body,
// chunks in order, splits at every byte, resets, timeouts, cancellation,
// back-pressure both ways, header validation and connection reuse.
#include "Foundation/FrameClock.h"
#include "Foundation/HttpClient.h"
#include "support/Await.h"
#include "support/Memory.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

HttpRequest get(const QUrl &url)
{
    HttpRequest r;
    r.url = url;
    return r;
}

// Reads the body to its end and keeps the pieces apart, so that a test can check how many there
// were as well as the joined bytes. The response is taken by reference and has to outlive the
// task. An HttpError from next() passes on to whoever awaits it, and the pieces read so far are
// lost with it.
QCoro::Task<QList<QByteArray>> chunksOf(HttpResponse &response)
{
    QList<QByteArray> chunks;
    while (auto chunk = co_await response.body.next())
        chunks.append(*chunk);
    co_return chunks;
}

// Runs fn and returns the kind of the HttpError it throws. message is written only when one was
// caught, so a string used twice keeps its earlier text otherwise. If fn returns normally a
// failure is recorded, so a test that expects Other cannot pass by the fallback value. Exceptions
// of other types pass through.
HttpError::Kind kindOf(const std::function<void()> &fn, QString *message = nullptr)
{
    try {
        fn();
    } catch (const HttpError &e) {
        if (message)
            *message = e.message();
        return e.kind();
    }
    ADD_FAILURE() << "no HttpError was thrown";
    return HttpError::Kind::Other;
}

// Reads the body until it fails: the failure's kind (and its message), what
// came before it appended to `received`.
HttpError::Kind bodyFailure(HttpResponse &response, QByteArray &received, QString *message = nullptr)
{
    return kindOf([&] {
        await([](HttpResponse &r, QByteArray &into) -> QCoro::Task<> {
            while (auto chunk = co_await r.body.next())
                into += *chunk;
        }(response, received));
    }, message);
}

} // namespace

TEST(HttpHeaders, ValidatesNamesAndValues)
{
    EXPECT_TRUE(HttpHeaders::isValidName("Content-Type"));
    EXPECT_TRUE(HttpHeaders::isValidName("x-api-key"));
    // These are all the punctuation marks that HTTP allows in a field name, next to letters and
    // digits.
    EXPECT_TRUE(HttpHeaders::isValidName("a!#$%&'*+-.^_`|~9"));
    EXPECT_FALSE(HttpHeaders::isValidName(""));
    EXPECT_FALSE(HttpHeaders::isValidName("Bad Name"));
    EXPECT_FALSE(HttpHeaders::isValidName("X-A:"));
    EXPECT_FALSE(HttpHeaders::isValidName("X-A\r\nX-B"));
    // The length is given because the literal alone would end at the zero byte and only "X" would
    // be tested.
    EXPECT_FALSE(HttpHeaders::isValidName(QByteArray("X\0A", 3)));
    EXPECT_FALSE(HttpHeaders::isValidName("Ümlaut"));

    EXPECT_TRUE(HttpHeaders::isValidValue("Bearer abc.def"));
    EXPECT_TRUE(HttpHeaders::isValidValue(""));
    // A tab and bytes above 0x7f are allowed in a value, while line breaks, the zero byte and DEL
    // are refused below.
    EXPECT_TRUE(HttpHeaders::isValidValue("a\tb \xc3\xa9"));
    EXPECT_FALSE(HttpHeaders::isValidValue("a\r\nX-Injected: 1"));
    EXPECT_FALSE(HttpHeaders::isValidValue("a\nb"));
    EXPECT_FALSE(HttpHeaders::isValidValue("a\rb"));
    EXPECT_FALSE(HttpHeaders::isValidValue(QByteArray("a\0b", 3)));
    EXPECT_FALSE(HttpHeaders::isValidValue("a\x7f"));
}

TEST(HttpHeaders, NamesCompareCaseInsensitively)
{
    HttpHeaders h;
    h.add("X-Multi", "1");
    h.add("x-multi", "2");
    h.add("Content-Type", "text/plain");
    // value gives the first field of that name and values gives all of them in the order added,
    // whatever case each was written in.
    EXPECT_EQ(h.value("x-MULTI"), QByteArray("1"));
    EXPECT_EQ(h.values("X-MULTI"), (QList<QByteArray>{"1", "2"}));
    h.set("content-type", "application/json");
    EXPECT_EQ(h.values("Content-Type"), QList<QByteArray>{"application/json"});
    h.remove("X-MULTI");
    EXPECT_FALSE(h.contains("x-multi"));
    // Three fields were added; set replaced the content type in place of adding a second one, and
    // remove took both X-Multi fields, which leaves one.
    EXPECT_EQ(h.fields().size(), 1);
}

TEST(HttpClient, StatusHeadersAndBodyChunksArriveInOrder)
{
    ScriptedHttpServer server;
    // Gates hold the server until the test lets it go on, so "the head came
    // before the body" and "chunk by chunk" do not depend on timing.
    server.enqueue(HttpScript()
                       .head(201, {{"X-Test", "yes"}, {"X-Multi", "1"}, {"X-Multi", "2"}}, BodyFraming::Chunked)
                       .waitForGate("first")
                       .body("first,")
                       .waitForGate("second")
                       .body("second,")
                       .waitForGate("third")
                       .body("third"));
    HttpClient client;
    HttpRequest request = get(server.url("/v1/things?limit=2&q=a%20b"));
    request.headers.add("X-Client", "velmora");

    // send resolves with the head alone. The first gate is still shut, so a client that waited for
    // body bytes before answering would hang here.
    HttpResponse response = await(client.send(request));
    EXPECT_EQ(response.head.status, 201);
    EXPECT_EQ(response.head.reasonPhrase, "Created");
    EXPECT_EQ(response.head.httpVersion, "1.1");
    EXPECT_EQ(response.head.headers.value("x-test"), QByteArray("yes"));
    EXPECT_EQ(response.head.headers.values("X-MULTI"), (QList<QByteArray>{"1", "2"}));
    EXPECT_EQ(response.head.headers.value("Transfer-Encoding"), QByteArray("chunked"));
    EXPECT_EQ(response.head.url, server.url("/v1/things?limit=2&q=a%20b"));
    EXPECT_FALSE(response.body.tryNext().has_value()) << "no body byte was sent yet";

    // Waits for one piece of the body. The gate for a piece has to be opened before the call,
    // since the server holds the piece back and nothing would open the gate while await runs.
    auto next = [&]() { return await([&]() -> QCoro::Task<std::optional<QByteArray>> { co_return co_await response.body.next(); }()); };
    server.openGate("first");
    EXPECT_EQ(next(), QByteArray("first,"));
    server.openGate("second");
    EXPECT_EQ(next(), QByteArray("second,"));
    server.openGate("third");
    EXPECT_EQ(next(), QByteArray("third"));
    EXPECT_EQ(next(), std::nullopt) << "the body ends after the last chunk";

    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.requests().at(0);
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/v1/things");
    EXPECT_EQ(r.query, "limit=2&q=a%20b");
    EXPECT_EQ(r.header("x-client"), QByteArray("velmora"));
    // The transfer counts as finished once the end of the body has been read.
    EXPECT_EQ(client.activeTransfers(), 0);
}

TEST(HttpClient, ResponseSplitAtEveryByteReassembles)
{
    const QByteArray body = "data: {\"a\":1}\n\ndata: \xc3\xa9t\xc3\xa9\r\n\r\n";
    QByteArray wire = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunk sizes are written in hexadecimal. The body has 30 bytes, so the two chunks are
    // announced as "c" (12) and "12" (18), and the cut falls just before the closing brace of the
    // first event.
    wire += QByteArray::number(12, 16) + "\r\n" + body.left(12) + "\r\n";
    wire += QByteArray::number(body.size() - 12, 16) + "\r\n" + body.mid(12) + "\r\n0\r\n\r\n";

    ScriptedHttpServer server;
    // One response for each place where the wire bytes can be cut in two, from after the first
    // byte to before the last. The cuts therefore fall inside the status line, header names, chunk
    // sizes, CRLF pairs and two-byte characters.
    for (qsizetype at = 1; at < wire.size(); ++at)
        server.enqueue(HttpScript().raw(wire, {at}, 2));
    HttpClient client;
    // As many requests as responses were queued, in the same order, so "at" names the cut that a
    // failing answer had.
    for (qsizetype at = 1; at < wire.size(); ++at) {
        auto result = await(client.fetch(get(server.url("/split"))));
        ASSERT_EQ(result.head.status, 200) << "split at " << at;
        ASSERT_EQ(result.head.headers.value("content-type"), QByteArray("text/event-stream")) << "split at " << at;
        ASSERT_EQ(result.body, body) << "split at " << at;
    }
    EXPECT_EQ(server.connectionCount(), 1) << "every response was complete, so one connection served all";
}

TEST(HttpClient, BodySentOneByteAtATimeArrivesInPiecesAndReassembles)
{
    // The last character takes three bytes, so sending byte by byte also splits a character across
    // pieces.
    const QByteArray body = "hello, byte by byte \xe2\x9c\x93";
    ScriptedHttpServer server;
    // The three responses differ in how the client learns where the body ends: by a last chunk, by
    // the announced length, or by the connection closing. Bytes that trickle in must add up to the
    // same body in each.
    server.enqueue(HttpScript().head(200, {}, BodyFraming::Chunked).bodyByteByByte(body, 2));
    server.enqueue(HttpScript().head(200, {}, BodyFraming::ContentLength).bodyByteByByte(body, 2));
    server.enqueue(HttpScript().head(200, {}, BodyFraming::CloseDelimited).bodyByteByByte(body, 2));
    HttpClient client;
    for (int i = 0; i < 3; ++i) {
        HttpResponse response = await(client.send(get(server.url("/bytes"))));
        const QList<QByteArray> chunks = await(chunksOf(response));
        EXPECT_GT(chunks.size(), 1) << "response " << i << " came in pieces, 2 ms apart";
        EXPECT_EQ(chunks.join(), body) << "response " << i;
    }
}

namespace {

// A window's frames: once started, a clock that ticks the thread's FrameClock
// as a window does after each frame it draws.
class FrameTicker : public QTimer {
public:
    FrameTicker()
    {
        setTimerType(Qt::PreciseTimer);
        QObject::connect(this, &QTimer::timeout, [] { FrameClock::forCurrentThread().tick(); });
    }
};

// The two roads of an event stream: through libcurl, and, a model's reply
// over plain HTTP, read by the client's thread itself. Each behaves alike.
enum class Road { Curl, ReadByTheThread };

class EventStreamRoad : public ::testing::TestWithParam<Road> {
protected:
    HttpRequest stream(const QUrl &url) const
    {
        HttpRequest r = get(url);
        r.modelReply = GetParam() == Road::ReadByTheThread;
        return r;
    }
};

INSTANTIATE_TEST_SUITE_P(HttpClient, EventStreamRoad, ::testing::Values(Road::Curl, Road::ReadByTheThread),
                         [](const ::testing::TestParamInfo<Road> &info) {
                             return info.param == Road::Curl ? std::string("Curl") : std::string("ReadByTheThread");
                         });

} // namespace

// A model's tokens come a few milliseconds apart, each in a packet of its
// own; a window shows them a frame at a time. While frames come, such a
// stream is read once a frame, many events at a time; without frames (a
// terminal) as each event comes; and when the frames stop, the rest ends.
TEST_P(EventStreamRoad, AnEventStreamIsReadOnceAFrameWhileFramesComeAndAsItComesOtherwise)
{
    struct Case {
        const char *name;
        int events, gapMs;
        int framesFor; // ms of a clock ticking every 8 ms from the start: 0 none, -1 throughout
        int fewestPieces, mostPieces;
    };
    // Events 20 ms apart come faster than the rest that once held a socket
    // after such a read; 1 ms apart, many come within a frame. A read per
    // event makes about 120 pieces; on a loaded machine a late tick ends a
    // rest by its bound now and then, so the frames case allows half that.
    for (const Case c : {Case{"no frames", 10, 20, 0, 8, 10}, Case{"frames", 120, 1, -1, 1, 60},
                         Case{"frames that stop", 10, 20, 50, 6, 10}}) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> events;
        QByteArray expected;
        for (int i = 0; i < c.events; ++i) {
            events.append("{\"n\":" + QByteArray::number(i) + "}");
            expected += "data: " + events.last() + "\n\n";
        }
        ScriptedHttpServer server;
        server.enqueue(HttpScript::sse(events, c.gapMs));
        FrameTicker frames;
        if (c.framesFor != 0)
            frames.start(8);
        if (c.framesFor > 0)
            QTimer::singleShot(c.framesFor, &frames, &QTimer::stop);
        HttpClient client;
        HttpResponse response = await(client.send(stream(server.url("/v1/stream"))));
        const QList<QByteArray> pieces = await(chunksOf(response));
        EXPECT_EQ(pieces.join(), expected);
        EXPECT_GE(pieces.size(), c.fewestPieces) << "without frames each event is read as it comes";
        EXPECT_LE(pieces.size(), c.mostPieces) << "while frames come, the events of a frame are read together";
    }
}

// A model slower than the frames leaves most frames with nothing new, and
// the socket is then only looked at until something comes: each event is
// still read at the frame after it came, and so is the end of the body,
// whether it is a last chunk or the peer closing; and when the frames stop
// while it is only looked at, what comes after is read as it comes.
TEST_P(EventStreamRoad, AnEventStreamSlowerThanTheFramesIsReadAtTheFrameAfterEachEvent)
{
    struct Case {
        const char *name;
        BodyFraming framing;
        int gapMs;
        int framesFor; // ms of a clock ticking every 8 ms from the start; -1 throughout
    };
    const QByteArray event = "data: {\"n\":1}\n\n";
    // The frames stop well inside a quiet stretch, where the socket is only looked at.
    for (const Case c : {Case{"chunked", BodyFraming::Chunked, 40, -1}, Case{"closed", BodyFraming::CloseDelimited, 40, -1},
                         Case{"frames that stop", BodyFraming::Chunked, 150, 75}}) {
        SCOPED_TRACE(c.name);
        const BodyFraming framing = c.framing;
        ScriptedHttpServer server;
        HttpScript script;
        script.head(200, {{"Content-Type", "text/event-stream"}}, framing);
        for (int i = 0; i < 5; ++i)
            script.body(event).wait(c.gapMs);
        script.endBody();
        server.enqueue(script);
        FrameTicker frames;
        frames.start(8);
        if (c.framesFor > 0)
            QTimer::singleShot(c.framesFor, &frames, &QTimer::stop);
        HttpClient client;
        HttpResponse response = await(client.send(stream(server.url("/v1/stream"))));
        const QList<QByteArray> pieces = await(chunksOf(response));
        EXPECT_EQ(pieces.join(), event.repeated(5));
        EXPECT_GE(pieces.size(), 4) << "each event is read at the frame after it came, not held for the next";
    }
}

// A socket resting between reads is this side waiting, not the peer being
// idle: an idle limit shorter than the rest does not end a stream that
// keeps sending.
TEST_P(EventStreamRoad, ARestingEventStreamIsNotIdle)
{
    QList<QByteArray> events;
    for (int i = 0; i < 40; ++i)
        events.append("{\"n\":" + QByteArray::number(i) + "}");
    ScriptedHttpServer server;
    server.enqueue(HttpScript::sse(events, 2));
    FrameTicker frames;
    frames.start(16);
    HttpClient client;
    HttpRequest request = stream(server.url("/v1/stream"));
    request.idleTimeout = 10ms;
    HttpResponse response = await(client.send(request));
    EXPECT_EQ(await(chunksOf(response)).join().count("data: "), 40);
}

// ...but one whose peer has stopped sending is idle, however many frames a
// window draws meanwhile (an animation elsewhere keeps them coming): the
// stall is reported, and what came before it was read.
TEST_P(EventStreamRoad, AStalledEventStreamTimesOutWhileFramesCome)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript()
                       .head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
                       .body("data: {\"n\":0}\n\n")
                       .wait(5)
                       .body("data: {\"n\":1}\n\n")
                       .stall());
    FrameTicker frames;
    frames.start(8);
    HttpClient client;
    HttpRequest request = stream(server.url("/v1/stream"));
    request.idleTimeout = 150ms;
    HttpResponse response = await(client.send(request));
    QByteArray received;
    QString message;
    EXPECT_EQ(bodyFailure(response, received, &message), HttpError::Kind::Timeout)
        << message.toStdString();
    EXPECT_EQ(received, "data: {\"n\":0}\n\ndata: {\"n\":1}\n\n");
}

TEST_P(EventStreamRoad, ResetMidBodyFailsTheBodyWithAReadableError)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript().head(200, {}, BodyFraming::ContentLength, 1000).body(QByteArray(300, 'x')).wait(50).reset());
    HttpClient client;
    HttpResponse response = await(client.send(stream(server.url("/reset"))));
    EXPECT_EQ(response.head.status, 200);
    QByteArray received;
    QString message;
    EXPECT_EQ(bodyFailure(response, received, &message), HttpError::Kind::Reset);
    EXPECT_EQ(received, QByteArray(300, 'x')) << "the bytes before the reset still arrive";
    EXPECT_TRUE(message.contains(QStringLiteral("reset by the peer"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("127.0.0.1:%1").arg(server.port()))) << message.toStdString();
    EXPECT_EQ(client.activeTransfers(), 0);
}

TEST_P(EventStreamRoad, CloseMidBodyFailsTheBody)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript().head(200, {}, BodyFraming::Chunked).body("part").wait(20).close());
    server.enqueue(HttpScript().head(200, {}, BodyFraming::ContentLength, 10).body("abc").close());
    HttpClient client;
    QString message;
    EXPECT_EQ(kindOf([&] { await(client.fetch(stream(server.url("/chunked")))); }, &message), HttpError::Kind::Reset);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(kindOf([&] { await(client.fetch(stream(server.url("/length")))); }, &message), HttpError::Kind::Reset);
    EXPECT_TRUE(message.contains(QStringLiteral("closed before the whole response arrived"))) << message.toStdString();
}

TEST(HttpClient, ClosingWithoutAnswerFailsSend)
{
    ScriptedHttpServer server;
    // The script has no head, so the connection closes where the status line should have come.
    server.enqueue(HttpScript().close());
    HttpClient client;
    QString message;
    EXPECT_EQ(kindOf([&] { await(client.send(get(server.url("/nothing")))); }, &message), HttpError::Kind::Reset);
    EXPECT_TRUE(message.contains(QStringLiteral("without answering"))) << message.toStdString();
}

TEST_P(EventStreamRoad, IdleTimeoutFiresDuringTheBody)
{
    // Pieces come 150 ms apart, 450 ms from the first to the last, against an
    // idle limit of 350 ms: all four arrive only if every piece restarts the
    // limit. The gaps leave a busy machine 200 ms of slack.
    ScriptedHttpServer server;
    server.enqueue(HttpScript::text(200, "warm"));
    server.enqueue(
        HttpScript().head(200, {}, BodyFraming::Chunked).body("a").wait(150).body("b").wait(150).body("c").wait(150).body("d").stall());
    HttpClient client;
    // A kept-alive connection first, so that the time before the head is not spent connecting.
    await(client.fetch(stream(server.url("/warm"))));
    HttpRequest request = stream(server.url("/idle"));
    request.idleTimeout = 350ms;
    HttpResponse response = await(client.send(request));
    QByteArray received;
    QString message;
    EXPECT_EQ(bodyFailure(response, received, &message), HttpError::Kind::Timeout);
    EXPECT_EQ(received, "abcd") << "a piece did not restart the idle limit";
    EXPECT_TRUE(message.contains(QStringLiteral("timed out"))) << message.toStdString();
    EXPECT_TRUE(server.waitForClientClose(1, 2s).has_value()) << "the timed-out connection is closed";
}

TEST(HttpClient, IdleTimeoutFiresBeforeTheHead)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript().stall());
    HttpClient client;
    HttpRequest request = get(server.url("/silent"));
    // The stalled server sends nothing at all, so the idle limit has to run from the request on
    // and not just between pieces of a body.
    request.idleTimeout = 50ms;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(kindOf([&] { await(client.send(request)); }), HttpError::Kind::Timeout);
    // 45 allows for a timer that fires slightly early, and the upper bound of 1000 leaves a busy
    // machine plenty of time while still showing that it was the short limit that ended the wait.
    EXPECT_GE(clock.elapsed(), 45);
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST_P(EventStreamRoad, TotalTimeoutLimitsAStreamThatNeverGoesIdle)
{
    ScriptedHttpServer server;
    QList<QByteArray> events;
    for (int i = 0; i < 50; ++i)
        events.append(QByteArray::number(i));
    server.enqueue(HttpScript::sse(events, 10));
    HttpClient client;
    HttpRequest request = stream(server.url("/events"));
    request.idleTimeout = 1s;
    request.totalTimeout = 120ms;
    QElapsedTimer clock;
    clock.start();
    QString message;
    EXPECT_EQ(kindOf([&] { await(client.fetch(request)); }, &message), HttpError::Kind::Timeout);
    EXPECT_GE(clock.elapsed(), 110);
    EXPECT_LT(clock.elapsed(), 450);
    EXPECT_TRUE(message.contains(QStringLiteral("longer than 120 ms"))) << message.toStdString();
}

TEST_P(EventStreamRoad, DroppingTheBodyClosesTheConnectionWithin100ms)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body("data: 1\n\n").stall());
    HttpClient client;
    ServerClock::time_point droppedAt;
    {
        HttpResponse response = await(client.send(stream(server.url("/stream"))));
        auto first = await([&]() -> QCoro::Task<std::optional<QByteArray>> { co_return co_await response.body.next(); }());
        ASSERT_EQ(first, QByteArray("data: 1\n\n"));
        EXPECT_EQ(client.activeTransfers(), 1);
        droppedAt = ServerClock::now();
    } // the response and its body channel are dropped here
    const auto closedAt = server.waitForClientClose(1, 2s);
    ASSERT_TRUE(closedAt.has_value()) << "the server never saw the connection close";
    const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(*closedAt - droppedAt);
    EXPECT_LT(latency.count(), 100);
    EXPECT_TRUE(spinUntil([&] { return client.activeTransfers() == 0; }, 1s));

    // The client still works, on a new connection.
    server.enqueue(HttpScript::text(200, "again"));
    EXPECT_EQ(await(client.fetch(get(server.url("/again")))).body, "again");
    EXPECT_EQ(server.connectionCount(), 2);
}

TEST(HttpClient, TwoStreamsToOneServerWithoutTlsRunSideBySide)
{
    ScriptedHttpServer server;
    // Each request gets a head and one event and then nothing more, so neither stream ends by
    // itself.
    server.setHandler([](const RecordedRequest &) -> std::optional<HttpScript> {
        return HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body("data: 1\n\n").stall();
    });
    HttpClient client;
    // Started together, as several models asked at once are: both are
    // answered while the other streams, each on a connection of its own.
    QCoro::Task<HttpResponse> a = client.send(get(server.url("/a")));
    QCoro::Task<HttpResponse> b = client.send(get(server.url("/b")));
    // spinUntil runs the loop while neither task is awaited. Had the second request been kept
    // waiting for the first connection, the count would stay at 1, because the first stream does
    // not end.
    EXPECT_TRUE(spinUntil([&] { return server.requestCount() == 2; }, 5s)) << server.requestCount();
    HttpResponse first = await(std::move(a));
    HttpResponse second = await(std::move(b));
    EXPECT_EQ(second.head.status, 200);
    EXPECT_EQ(server.connectionCount(), 2);
}

TEST_P(EventStreamRoad, StopTokenAbortsBeforeAndAfterTheHead)
{
    ScriptedHttpServer server;
    // By path, not queued: a request cancelled early may never reach the server.
    server.setHandler([](const RecordedRequest &r) -> std::optional<HttpScript> {
        if (r.path == "/a")
            return HttpScript().stall();
        return HttpScript().head(200, {}, BodyFraming::Chunked).body("x").stall();
    });
    HttpClient client;

    std::stop_source beforeHead;
    HttpRequest request = stream(server.url("/a"));
    request.stopToken = beforeHead.get_token();
    QTimer::singleShot(30, [&] { beforeHead.request_stop(); });
    QString message;
    EXPECT_EQ(kindOf([&] { await(client.send(request)); }, &message), HttpError::Kind::Cancelled);
    if (server.connectionCount() == 1) { // it got as far as connecting
        EXPECT_TRUE(server.waitForClientClose(1, 2s).has_value());
    }

    std::stop_source afterHead;
    request = stream(server.url("/b"));
    request.stopToken = afterHead.get_token();
    HttpResponse response = await(client.send(request));
    // Stopped from another thread while the consumer waits for more.
    std::thread stopper([&] {
        std::this_thread::sleep_for(30ms);
        afterHead.request_stop();
    });
    EXPECT_EQ(kindOf([&] { await(response.readAll()); }), HttpError::Kind::Cancelled);
    stopper.join();
    EXPECT_TRUE(server.waitForClientClose(server.requests().last().connection, 2s).has_value());
    EXPECT_TRUE(spinUntil([&] { return client.activeTransfers() == 0; }, 1s));

    // Already stopped: nothing is sent.
    std::stop_source stopped;
    stopped.request_stop();
    request = stream(server.url("/c"));
    request.stopToken = stopped.get_token();
    const int requestsBefore = server.requestCount();
    EXPECT_EQ(kindOf([&] { await(client.send(request)); }), HttpError::Kind::Cancelled);
    spinFor(20ms);
    EXPECT_EQ(server.requestCount(), requestsBefore);
}

// A client closed (its thread ending, its owner gone) ends what it carries:
// a request still waiting for its head and a body still streaming both fail
// as cancelled, naming the host, and their connections are closed; nothing
// waits on for a server that never answers.
TEST_P(EventStreamRoad, ClosingTheClientFailsItsRequestsBeforeAndAfterTheHead)
{
    ScriptedHttpServer server;
    server.setHandler([](const RecordedRequest &r) -> std::optional<HttpScript> {
        if (r.path == "/silent")
            return HttpScript().stall();
        return HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body("data: 1\n\n").stall();
    });
    const QString where = QStringLiteral("127.0.0.1:%1").arg(server.port());

    auto client = std::make_unique<HttpClient>();
    QCoro::Task<HttpResponse> waiting = client->send(stream(server.url("/silent")));
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }, 5s));
    QTimer::singleShot(0, [&] { client.reset(); });
    QString message;
    EXPECT_EQ(kindOf([&] { await(std::move(waiting), 5s); }, &message), HttpError::Kind::Cancelled);
    EXPECT_TRUE(message.contains(QStringLiteral("the HTTP client was closed"))) << message.toStdString();
    EXPECT_TRUE(message.contains(where)) << message.toStdString();
    EXPECT_TRUE(server.waitForClientClose(server.requests().last().connection, 2s).has_value());

    client = std::make_unique<HttpClient>();
    HttpResponse response = await(client->send(stream(server.url("/stream"))));
    auto first = await([&]() -> QCoro::Task<std::optional<QByteArray>> { co_return co_await response.body.next(); }());
    ASSERT_EQ(first, QByteArray("data: 1\n\n"));
    QTimer::singleShot(0, [&] { client.reset(); });
    QByteArray received;
    EXPECT_EQ(bodyFailure(response, received, &message), HttpError::Kind::Cancelled);
    EXPECT_EQ(received, "");
    EXPECT_TRUE(message.contains(QStringLiteral("the HTTP client was closed"))) << message.toStdString();
    EXPECT_TRUE(message.contains(where)) << message.toStdString();
    EXPECT_TRUE(server.waitForClientClose(server.requests().last().connection, 2s).has_value());
}

TEST(HttpClient, ConnectionRefusedIsAConnectError)
{
    // A port bound and not listening refuses, and stays ours for the test
    // (a port closed again could be taken by a test running beside it).
    const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(held, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr *>(&address), length), 0);
    ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const quint16 port = ntohs(address.sin_port);
    const auto release = qScopeGuard([held] { ::close(held); });
    HttpClient client;
    QString message;
    EXPECT_EQ(kindOf([&] { await(client.send(get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))))); }, &message),
              HttpError::Kind::Connect);
    EXPECT_TRUE(message.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << message.toStdString();
}

TEST(HttpClient, HeaderInjectionIsRefusedBeforeAnythingIsSent)
{
    ScriptedHttpServer server;
    HttpClient client;
    // Each row would change the header block if it were written out as given: a line break or zero
    // byte in a value, a line break in a name, and names that are empty or hold a space or a
    // colon. The zero byte needs an explicit length of 11 (6 + 1 + 4).
    const QList<QPair<QByteArray, QByteArray>> bad = {
        {"X-Api-Key", "secret\r\nX-Injected: 1"},
        {"X-Api-Key", "secret\nX-Injected: 1"},
        {"X-Api-Key", QByteArray("secret\0more", 11)},
        {"X-Api-Key\r\nX-Injected", "1"},
        {"Bad Name", "1"},
        {"", "1"},
        {"X-Colon:", "1"},
    };
    for (const auto &[name, value] : bad) {
        HttpRequest request = get(server.url("/"));
        request.headers.add(name, value);
        QString message;
        EXPECT_EQ(kindOf([&] { await(client.send(request)); }, &message), HttpError::Kind::InvalidRequest)
            << name.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("secret"))) << "header values never appear in messages";
    }
    HttpRequest badMethod = get(server.url("/"));
    // A method is written at the very start of the request line, so spaces and a line break in it
    // would form a request line and headers of their own.
    badMethod.method = "GET /evil HTTP/1.1\r\n";
    EXPECT_EQ(kindOf([&] { await(client.send(badMethod)); }), HttpError::Kind::InvalidRequest);
    // A scheme other than http or https, and an address without scheme and host, are refused in
    // the same way as a bad header.
    EXPECT_EQ(kindOf([&] { await(client.send(get(QUrl(QStringLiteral("ftp://127.0.0.1/"))))); }),
              HttpError::Kind::InvalidRequest);
    EXPECT_EQ(kindOf([&] { await(client.send(get(QUrl(QStringLiteral("/relative"))))); }), HttpError::Kind::InvalidRequest);
    // A connection opened too eagerly would reach the server's loop only now. The counts of zero
    // therefore show that the checks came before connecting, not just before sending.
    spinFor(50ms);
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(HttpClient, ReusesTheConnectionForTheNextRequest)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript::json(200, R"({"n":1})"));
    server.enqueue(HttpScript::json(200, R"({"n":2})"));
    HttpClient client;
    // fetch reads the body to its end, which is what leaves the connection free for the next
    // request.
    EXPECT_EQ(await(client.fetch(get(server.url("/one")))).body, R"({"n":1})");
    EXPECT_EQ(await(client.fetch(get(server.url("/two")))).body, R"({"n":2})");
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(server.requests().at(0).connection, server.requests().at(1).connection);
}

TEST(HttpClient, AResolverChangeDropsTheCachedConnections)
{
    ScriptedHttpServer server;
    for (int i = 0; i < 3; ++i)
        server.enqueue(HttpScript::text(200, "ok"));
    HttpClient client;
    const auto fetchOk = [&](const char *path) { EXPECT_EQ(await(client.fetch(get(server.url(path)))).body, "ok"); };

    fetchOk("/one");
    // The counts below follow from this flush: /one used connection 1, /two had to open connection
    // 2, and /three took connection 2 again.
    HttpClient::flushResolverCache();
    fetchOk("/two"); // nothing under way: the caches went at once
    fetchOk("/three");
    ASSERT_EQ(server.connectionCount(), 2);
    EXPECT_EQ(server.requests().at(2).connection, server.requests().at(1).connection);

    // With a transfer under way the handle stays, but no idle connection is taken.
    server.enqueue(HttpScript().head(200, {}, BodyFraming::Chunked).body("data").stall());
    server.enqueue(HttpScript::text(200, "ok"));
    server.enqueue(HttpScript::text(200, "ok"));
    HttpResponse stream = await(client.send(get(server.url("/stream")))); // on connection 2
    fetchOk("/four"); // connection 3, idle afterwards
    ASSERT_EQ(server.connectionCount(), 3);
    // Setting the address and clearing it are both resolver changes. It is cleared at once because
    // it holds for the whole process and later lookups would go there.
    HttpClient::setDnsOverHttpsUrl(QStringLiteral("https://127.0.0.1:9/dns-query"));
    HttpClient::setDnsOverHttpsUrl(QString());
    // Connection 3 is idle and would be the natural choice. A fourth connection shows that the
    // idle one from before the change was passed over.
    fetchOk("/five");
    EXPECT_EQ(server.connectionCount(), 4);
    EXPECT_EQ(client.activeTransfers(), 1); // the stream goes on
}

// With a proxy set, requests go to it (naming the host they are for);
// requests to this machine never do.
TEST(HttpClient, RequestsGoThroughTheProxySetForTheProcess)
{
    ScriptedHttpServer proxy;
    proxy.enqueue(HttpScript::text(200, "through the proxy"));
    ScriptedHttpServer local;
    local.enqueue(HttpScript::text(200, "direct"));
    // The address is given with a space at each end, and has to work as if they were not there.
    HttpClient::setProxyUrl(QStringLiteral(" http://127.0.0.1:%1 ").arg(proxy.port()));
    HttpClient client;
    EXPECT_EQ(await(client.fetch(get(QUrl(QStringLiteral("http://service.invalid/v1/models?x=1"))))).body,
              "through the proxy");
    // Asked while the proxy is still set, so a direct answer shows that a local address goes
    // around it.
    EXPECT_EQ(await(client.fetch(get(local.url("/here")))).body, "direct");
    // Cleared before the ASSERT below, which could end the test early and leave the proxy set for
    // the whole process.
    HttpClient::setProxyUrl(QString());
    ASSERT_EQ(proxy.requestCount(), 1);
    EXPECT_EQ(proxy.requests().at(0).path, "/v1/models");
    EXPECT_EQ(proxy.requests().at(0).header("Host"), QByteArray("service.invalid"));
    EXPECT_EQ(local.requestCount(), 1);
}

TEST(HttpClient, SkipsInterimResponsesAndFollowsSameOriginRedirectsWhenAsked)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript().head(302, {{"Location", "/final"}, {"X-From", "redirect"}}).body("moved"));
    // The raw 100 Continue comes ahead of the real head on the same response, and must be skipped
    // without ending it or lending it fields.
    server.enqueue(HttpScript().raw("HTTP/1.1 100 Continue\r\n\r\n").head(200, {{"X-From", "final"}}).body("done"));
    HttpClient client;
    HttpRequest request = get(server.url("/start"));
    request.redirects = RedirectPolicy::SameOrigin;
    request.headers.add("api-key", "secret");
    auto result = await(client.fetch(request));
    EXPECT_EQ(result.head.status, 200);
    // Both heads carry X-From, so a client that gathered the fields of all heads would hold two
    // values here.
    EXPECT_EQ(result.head.headers.values("X-From"), QList<QByteArray>{"final"});
    // The head names the address that answered in the end, not the one that was asked for.
    EXPECT_EQ(result.head.url.path(), QStringLiteral("/final"));
    EXPECT_EQ(result.body, "done");
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.requests().at(1).header("api-key"), QByteArray("secret")) << "the same server may see its key";
}

// A redirect that is not followed fails the request, names where it pointed,
// and nothing reaches that address: not the key, not the body.
TEST(HttpClient, RedirectsAreRefusedUnlessThePolicyAllowsThem)
{
    // The rows vary the policy, the status and where the redirect points, and all end in a
    // Redirect failure. The last two show that AnyOrigin covers requests without a body only: 307
    // and 308 keep method and body, and a body is not carried to another server.
    struct Case {
        const char *name;
        RedirectPolicy policy;
        int status;
        bool otherServer;
        QByteArray method;
    };
    const Case cases[] = {
        {"default policy, same server", RedirectPolicy::Refuse, 302, false, "GET"},
        {"default policy, 307 POST to another host", RedirectPolicy::Refuse, 307, true, "POST"},
        {"same-origin policy, another port", RedirectPolicy::SameOrigin, 302, true, "GET"},
        {"any origin, but a body never goes elsewhere", RedirectPolicy::AnyOrigin, 307, true, "POST"},
        {"any origin, 308 body never goes elsewhere", RedirectPolicy::AnyOrigin, 308, true, "PUT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        ScriptedHttpServer elsewhere;
        elsewhere.setHandler([](const RecordedRequest &) { return HttpScript::json(200, "{}"); });
        const QUrl target = c.otherServer ? elsewhere.url("/collect") : server.url("/collect");
        server.enqueue(HttpScript().head(c.status, {{"Location", target.toEncoded()}}).body("moved"));
        // The queued 302, 307 or 308 answers the first request and the handler would answer a
        // second one with 200. A redirect that was followed would thus succeed and show up in the
        // counts, rather than fail for some other reason.
        server.setHandler([](const RecordedRequest &) { return HttpScript::json(200, "{}"); });
        HttpClient client;
        HttpRequest request = get(server.url("/v1/chat"));
        request.method = c.method;
        request.redirects = c.policy;
        request.headers.add("api-key", "secret");
        if (c.method != "GET")
            request.body = QByteArray(R"({"messages":["private"]})");
        QString message;
        EXPECT_EQ(kindOf([&] { await(client.fetch(request)); }, &message), HttpError::Kind::Redirect);
        // The message names the host and port the redirect pointed to, which is the asking server
        // itself in the first row.
        EXPECT_TRUE(message.contains(QStringLiteral("127.0.0.1:%1").arg(c.otherServer ? elsewhere.port() : server.port())))
            << message.toStdString();
        // A path or query can carry private data, so the message stops at host and port.
        EXPECT_FALSE(message.contains(u"/collect")) << "no path in the message";
        EXPECT_EQ(elsewhere.requestCount(), 0);
        EXPECT_EQ(server.requestCount(), 1);
        EXPECT_EQ(client.activeTransfers(), 0);
    }
}

TEST(HttpClient, ARedirectToAnotherOriginLeavesEveryCredentialHeaderBehind)
{
    ScriptedHttpServer server;
    ScriptedHttpServer elsewhere;
    elsewhere.setHandler([](const RecordedRequest &) { return HttpScript::json(200, R"({"ok":true})"); });
    server.enqueue(HttpScript().head(302, {{"Location", elsewhere.url("/file?x=1").toEncoded()}}).body(""));
    HttpClient client;
    HttpRequest request = get(server.url("/catalogue"));
    request.redirects = RedirectPolicy::AnyOrigin;
    request.headers.add("Authorization", "Bearer secret");
    request.headers.add("api-key", "secret");
    request.headers.add("Cookie", "session=secret");
    request.headers.add("Accept", "application/json");
    request.headers.add("User-Agent", "Velmora-test");
    request.headers.add("Range", "bytes=10-"); // a resumed download goes on where its bytes are
    auto result = await(client.fetch(request));
    EXPECT_EQ(result.head.status, 200);
    // The query of the new address has to arrive with it.
    EXPECT_EQ(result.head.url, elsewhere.url("/file?x=1"));
    ASSERT_EQ(elsewhere.requestCount(), 1);
    const RecordedRequest seen = elsewhere.requests().at(0);
    EXPECT_EQ(seen.header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(seen.header("User-Agent"), QByteArray("Velmora-test"));
    EXPECT_EQ(seen.header("Range"), QByteArray("bytes=10-"));
    // api-key is no header that HTTP itself knows as a credential, yet it has to stay behind too.
    // The three headers checked above are the ones that go along.
    for (const QByteArray name : {"Authorization", "api-key", "Cookie"})
        EXPECT_FALSE(seen.header(name).has_value()) << name.constData();

    // A 303 after a POST is a GET without the body, and 307 to the same origin keeps both.
    server.enqueue(HttpScript().head(303, {{"Location", "/result"}}).body(""));
    server.enqueue(HttpScript().head(307, {{"Location", "/again"}}).body(""));
    server.enqueue(HttpScript::json(200, R"({"ok":true})"));
    HttpRequest post = get(server.url("/submit"));
    post.method = "POST";
    post.redirects = RedirectPolicy::SameOrigin;
    post.headers.add("Content-Type", "application/json");
    post.body = QByteArray(R"({"question":42})");
    EXPECT_EQ(await(client.fetch(post)).head.status, 200);
    const auto requests = server.requests();
    // Request 0 was /catalogue from the first part, then come /submit, /result and /again.
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[2].method, "GET");
    EXPECT_EQ(requests[2].path, "/result");
    EXPECT_EQ(requests[2].bodySize, 0);
    EXPECT_FALSE(requests[2].header("Content-Type").has_value());
    // 307 keeps the method in force at that point. The 303 before it has already turned the POST
    // into a GET, so a GET goes on.
    EXPECT_EQ(requests[3].method, "GET");
    EXPECT_EQ(requests[3].path, "/again");
}

TEST(HttpClient, ARedirectThatKeepsTheMethodSendsTheBodyAgain)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript().head(307, {{"Location", "/moved"}}).body("go there"));
    server.enqueue(HttpScript::json(200, R"({"ok":true})"));
    HttpClient client;
    HttpRequest request = get(server.url("/first"));
    request.method = "POST";
    request.redirects = RedirectPolicy::SameOrigin;
    request.headers.add("Content-Type", "application/json");
    // A body held in memory can be sent from its start as often as needed, which is what a 307
    // asks for.
    request.body = QByteArray(R"({"question":42})");
    auto result = await(client.fetch(request));
    EXPECT_EQ(result.head.status, 200);
    ASSERT_EQ(server.requestCount(), 2);
    const auto requests = server.requests();
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].path, "/moved");
    EXPECT_EQ(requests[1].body, R"({"question":42})");

    // A streamed body cannot be sent twice: the request fails instead of sending half.
    class Once : public UploadSource {
    public:
        // One piece, then the end. The source has no way to go back, so once the first server has
        // read it there is nothing left for a second one.
        std::optional<QByteArray> pull(qsizetype) override
        {
            if (m_done)
                return std::nullopt;
            m_done = true;
            return QByteArray("streamed");
        }
        bool m_done = false;
    };
    server.enqueue(HttpScript().head(307, {{"Location", "/moved"}}).body("go there"));
    // The request keeps its method, policy and address from above; only the body changes from
    // bytes in memory to a source.
    request.body = std::shared_ptr<UploadSource>(std::make_shared<Once>());
    QString message;
    try {
        await(client.fetch(request));
        ADD_FAILURE() << "a streamed body was rewound";
    } catch (const HttpError &e) {
        message = e.message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("cannot start over"))) << message.toStdString();
}

TEST(HttpClient, ErrorStatusesStillResolveWithTheirBody)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript::json(429, R"({"error":"slow down"})", {{"Retry-After", "2"}}));
    HttpClient client;
    auto result = await(client.fetch(get(server.url("/limited"))));
    // An error status is an answer and not an HttpError: fetch returns it, and the caller has to
    // look at head.status.
    EXPECT_EQ(result.head.status, 429);
    EXPECT_EQ(result.head.headers.value("retry-after"), QByteArray("2"));
    EXPECT_EQ(result.body, R"({"error":"slow down"})");
}

TEST(HttpClient, PostsABodyFromMemoryWithoutHeadersOfItsOwn)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript::json(200, "{}"));
    server.enqueue(HttpScript::json(200, "{}"));
    server.enqueue(HttpScript::json(200, "{}"));
    HttpClient client;
    HttpRequest request = get(server.url("/v1/chat"));
    request.method = "POST";
    request.headers.add("Content-Type", "application/json");
    request.headers.add("Authorization", "Bearer sk-test");
    request.body = QByteArray(R"({"model":"m","stream":true})");
    await(client.fetch(request));

    HttpRequest put = get(server.url("/v1/file"));
    put.method = "PUT";
    put.body = QByteArray(3 * 1024 * 1024, 'p'); // large enough that curl would otherwise ask "Expect: 100-continue"
    await(client.fetch(put));

    HttpRequest del = get(server.url("/v1/file"));
    // No body is set for this DELETE, and the server has to see one of size 0 below.
    del.method = "DELETE";
    await(client.fetch(del));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, R"({"model":"m","stream":true})");
    EXPECT_EQ(requests[0].header("content-type"), QByteArray("application/json"));
    EXPECT_EQ(requests[0].header("authorization"), QByteArray("Bearer sk-test"));
    // With "Expect: 100-continue" the client would hold the body back until the server agreed,
    // which costs time with a server that stays silent.
    EXPECT_FALSE(requests[0].header("expect").has_value());
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].bodySize, 3 * 1024 * 1024);
    EXPECT_FALSE(requests[1].header("expect").has_value());
    EXPECT_FALSE(requests[1].header("content-type").has_value()) << "no form content type is made up";
    EXPECT_EQ(requests[2].method, "DELETE");
    EXPECT_EQ(requests[2].bodySize, 0);
}

namespace {

// Yields `total` bytes in pieces, made on the fly; now and then has nothing
// ready and calls resume() a little later, as a real producer would.
class GeneratedUpload : public UploadSource {
public:
    // peakRss points to a variable of the test, which has to live as long as this source is pulled
    // from.
    GeneratedUpload(qint64 total, qint64 *peakRss) : m_total(total), m_peakRss(peakRss) {}

    // Each call ends the upload, pauses it or yields a piece, and the checks run in that order:
    // once all bytes are sent the source ends even on a call that would have paused. m_sent moves
    // on only with a piece, so a pause loses nothing.
    std::optional<QByteArray> pull(qsizetype maxBytes) override
    {
        // Memory is sampled from inside the upload, every 64th call, because a peak in the middle
        // would be gone by the time the request returns.
        if (++m_calls % 64 == 0)
            *m_peakRss = std::max(*m_peakRss, residentBytes());
        if (m_sent >= m_total)
            return std::nullopt;
        // Every 97th call returns an empty array, which pauses the upload. resume has to be called
        // afterwards or the upload would stay paused, hence the timer 1 ms later.
        if (m_calls % 97 == 0) {
            QTimer::singleShot(1, [r = resume] { r(); });
            ++pauses;
            return QByteArray();
        }
        // The smallest of what is asked for, what is left and 64 KB, so a piece does not exceed
        // maxBytes and m_sent stops exactly at m_total.
        const qsizetype n = qsizetype(std::min<qint64>({qint64(maxBytes), m_total - m_sent, 64 * 1024}));
        QByteArray piece(n, Qt::Uninitialized);
        // The letter depends on the position in the whole upload, not in the piece, so the text
        // runs on across pieces: byte 25 is 'z' and byte 26 is 'a' again, wherever the pieces are
        // cut.
        for (qsizetype i = 0; i < n; ++i)
            piece[i] = char('a' + (m_sent + i) % 26);
        m_sent += n;
        return piece;
    }

    int pauses = 0;

private:
    qint64 m_total;
    qint64 m_sent = 0;
    qint64 m_calls = 0;
    qint64 *m_peakRss;
};

} // namespace

TEST(HttpClient, StreamedUploadOf50MBKeepsMemoryFlat)
{
    constexpr qint64 total = 50LL * 1024 * 1024;
    ScriptedHttpServer server;
    // The server runs in this process, so a recorded body of 50 MB would count as growth. bodySize
    // still counts the bytes beyond the first 1024.
    server.setMaxRecordedBody(1024);
    server.enqueue(HttpScript::json(200, "{}"));
    server.enqueue(HttpScript::json(200, R"({"stored":true})"));
    HttpClient client;
    // Warm up (connection, TLS-free curl state, allocator) so the baseline is fair.
    await(client.fetch(get(server.url("/warm"))));

    const qint64 baseline = residentBytes();
    qint64 peak = baseline;
    auto source = std::make_shared<GeneratedUpload>(total, &peak);
    HttpRequest request = get(server.url("/upload"));
    request.method = "POST";
    request.headers.add("Content-Type", "application/octet-stream");
    request.body = std::shared_ptr<UploadSource>(source);
    auto result = await(client.fetch(request), 60s);
    // pull samples only now and then, so one more reading is taken after the answer.
    peak = std::max(peak, residentBytes());
    EXPECT_EQ(result.body, R"({"stored":true})");
    // 50 MB in pieces of at most 64 KB takes at least 800 calls, so at least 8 of them paused; the
    // test has then covered resuming as well.
    EXPECT_GT(source->pauses, 0);

    ASSERT_EQ(server.requestCount(), 2);
    const RecordedRequest r = server.requests().at(1);
    EXPECT_TRUE(r.chunked) << "an upload of unknown length goes chunked";
    EXPECT_EQ(r.bodySize, total);
    EXPECT_EQ(r.body.left(5), "abcde");
    const qint64 growth = peak - baseline;
    RecordProperty("rss_growth_bytes", QByteArray::number(growth).constData());
    std::printf("RSS growth during a 50 MB streamed upload: %.1f MB\n", double(growth) / (1024 * 1024));
    if (!underAsan) { // ASan's quarantine keeps freed memory resident
        EXPECT_LT(growth, 20 * 1024 * 1024) << "RSS grew by " << growth << " bytes";
    }
}

TEST_P(EventStreamRoad, ASlowConsumerPausesTheTransferInsteadOfBuffering)
{
    constexpr qsizetype total = 12 * 1024 * 1024;
    ScriptedHttpServer server;
    QByteArray pattern(251 * 64, Qt::Uninitialized);
    for (qsizetype i = 0; i < pattern.size(); ++i)
        pattern[i] = char(i % 251);
    const QByteArray big = pattern.repeated(total / pattern.size() + 1).left(total);
    server.enqueue(HttpScript().head(200).body(big));
    HttpClient client;
    HttpResponse response = await(client.send(stream(server.url("/big"))));
    spinFor(200ms); // the consumer reads nothing for a while; curl must stop reading
    qint64 buffered = 0;
    QByteArray received;
    while (auto chunk = response.body.tryNext()) {
        buffered += chunk->size();
        received += *chunk;
    }
    EXPECT_GT(buffered, 0);
    EXPECT_LT(buffered, 8 * 1024 * 1024) << "the client buffered " << buffered << " bytes for a slow consumer";
    received += await(response.readAll(total));
    EXPECT_EQ(received.size(), total);
    EXPECT_TRUE(received == big);
}

// A reply held back because its consumer is behind (a window busy with
// something else) is our side waiting, not the peer being idle: an idle
// limit far shorter than the wait ends nothing, with frames coming or not,
// and the whole reply arrives once the consumer reads again.
TEST_P(EventStreamRoad, AConsumerThatFallsBehindIsNotThePeerBeingIdle)
{
    constexpr qsizetype total = 8 * 1024 * 1024;
    QByteArray pattern(251 * 64, Qt::Uninitialized);
    for (qsizetype i = 0; i < pattern.size(); ++i)
        pattern[i] = char(i % 251);
    const QByteArray big = pattern.repeated(total / pattern.size() + 1).left(total);
    for (const bool framesCome : {false, true}) {
        SCOPED_TRACE(framesCome ? "frames come" : "no frames");
        ScriptedHttpServer server;
        server.enqueue(HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body(big));
        FrameTicker frames;
        if (framesCome)
            frames.start(16);
        HttpClient client;
        HttpRequest request = stream(server.url("/big"));
        request.idleTimeout = 150ms;
        HttpResponse response = await(client.send(request));
        spinFor(500ms); // the consumer reads nothing meanwhile
        QByteArray received;
        while (auto chunk = response.body.tryNext())
            received += *chunk;
        received += await(response.readAll(total));
        EXPECT_EQ(received.size(), total);
        EXPECT_TRUE(received == big);
    }
}

// Stopped while its consumer is behind (the user stops a reply a busy window
// has not caught up with): the consumer still gets what was read before the
// stop, then the cancellation, and nothing is read or resumed after it.
TEST_P(EventStreamRoad, AReplyStoppedWhileItsConsumerIsBehindEndsThere)
{
    constexpr qsizetype total = 12 * 1024 * 1024;
    const QByteArray big = QByteArray("data: {\"n\":1}\n\n").repeated(total / 15);
    ScriptedHttpServer server;
    server.enqueue(HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body(big));
    HttpClient client;
    std::stop_source stop;
    HttpRequest request = stream(server.url("/big"));
    request.stopToken = stop.get_token();
    HttpResponse response = await(client.send(request));
    spinFor(200ms); // the consumer reads nothing meanwhile; the client stops reading
    stop.request_stop();
    spinFor(20ms);
    QByteArray received;
    EXPECT_EQ(bodyFailure(response, received), HttpError::Kind::Cancelled);
    EXPECT_LT(received.size(), total);
    EXPECT_TRUE(big.startsWith(received));
    EXPECT_TRUE(spinUntil([&] { return client.activeTransfers() == 0; }, 1s));
    spinFor(20ms); // what the consumer's reads would resume, had the stop not ended it

    // The client goes on working.
    server.enqueue(HttpScript::text(200, "again"));
    EXPECT_EQ(await(client.fetch(get(server.url("/again")))).body, "again");
}

TEST(HttpClient, UploadSourceFailureFailsTheRequest)
{
    class Failing : public UploadSource {
    public:
        std::optional<QByteArray> pull(qsizetype) override
        {
            // The first piece goes out before the source fails, so the error strikes in the middle
            // of an upload and not before it.
            if (m_calls++ == 0)
                return QByteArray("start");
            throw Error(QStringLiteral("microphone unplugged"));
        }
        int m_calls = 0;
    };
    ScriptedHttpServer server;
    server.enqueue(HttpScript::json(200, "{}"));
    HttpClient client;
    HttpRequest request = get(server.url("/audio"));
    request.method = "POST";
    request.body = std::shared_ptr<UploadSource>(std::make_shared<Failing>());
    QString message;
    // The source throws a plain Error; the client hands it on as an HttpError of kind Other that
    // keeps the source's text.
    EXPECT_EQ(kindOf([&] { await(client.fetch(request)); }, &message), HttpError::Kind::Other);
    EXPECT_TRUE(message.contains(QStringLiteral("microphone unplugged"))) << message.toStdString();
}

TEST(HttpClient, ReadAllRefusesMoreThanItsLimit)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript::text(200, QByteArray(5000, 'z')));
    HttpClient client;
    // The second argument of fetch limits the body to 1000 bytes, and the server sends 5000.
    EXPECT_EQ(kindOf([&] { await(client.fetch(get(server.url("/big")), 1000)); }), HttpError::Kind::TooLarge);
}

TEST(HttpClient, OneClientPerThreadDrivenByThatThreadsLoop)
{
    HttpClient &mine = HttpClient::forCurrentThread();
    // A second call on the same thread has to give the same client, or connections could not be
    // shared between callers.
    EXPECT_EQ(&mine, &HttpClient::forCurrentThread());

    ScriptedHttpServer server;
    server.enqueue(HttpScript::text(200, "from a worker thread"));
    std::atomic<HttpClient *> theirs{nullptr};
    QByteArray body;
    QThread *worker = QThread::create([&] {
        HttpClient &client = HttpClient::forCurrentThread();
        // The pointer is only compared by address after the worker has ended, and is not followed.
        theirs = &client;
        // Written on the worker's thread and read on this one only after wait() has returned, so
        // the two do not meet.
        body = await(client.fetch(get(server.url("/worker")))).body;
    });
    worker->start();
    // The main thread is busy (blocked) while the worker's loop runs its transfer.
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    EXPECT_EQ(body, "from a worker thread");
    EXPECT_NE(theirs.load(), &mine);
}

TEST(HttpClient, LoopbackNeverGoesThroughAProxyFromTheEnvironment)
{
    QTcpServer deadProxy; // a port where no proxy answers
    ASSERT_TRUE(deadProxy.listen(QHostAddress::LocalHost, 0));
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(deadProxy.serverPort());
    deadProxy.close();
    // Both spellings of each variable are set, since programs differ in which one they read; with
    // one left out the test might pass without testing anything.
    const QList<QByteArray> names = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
    QList<QByteArray> saved;
    for (const auto &name : names) {
        saved.append(qgetenv(name.constData()));
        qputenv(name.constData(), proxy);
    }
    ScriptedHttpServer server;
    server.enqueue(HttpScript::text(200, "direct"));
    server.enqueue(HttpScript::text(200, "direct too"));
    // Made after the variables are set, so that this client would see them if it looked.
    HttpClient client;
    QByteArray viaIp, viaName;
    // A failure is caught here and recorded, so that the variables are put back before the test
    // ends.
    try {
        viaIp = await(client.fetch(get(server.url("/ip")))).body;
        // The second request names the same server as localhost, so the exception for this machine
        // has to cover the name as well as the address.
        viaName = await(client.fetch(get(QUrl(QStringLiteral("http://localhost:%1/name").arg(server.port()))))).body;
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A null entry stands for a variable that was not set before, and is removed again instead
        // of being left empty.
        if (saved[i].isNull())
            qunsetenv(names[i].constData());
        else
            qputenv(names[i].constData(), saved[i]);
    }
    EXPECT_EQ(viaIp, "direct");
    EXPECT_EQ(viaName, "direct too");
}

TEST(HttpClient, ManyTransfersAtOnceEachGetTheirOwnBody)
{
    ScriptedHttpServer server;
    server.setHandler([](const RecordedRequest &r) -> std::optional<HttpScript> {
        QList<QByteArray> events;
        // The events carry the path they were asked for under: /s7 gets "s7:0" to "s7:4". A piece
        // delivered to the wrong transfer would show in the text.
        for (int i = 0; i < 5; ++i)
            events.append(r.path.mid(1) + ':' + QByteArray::number(i));
        return HttpScript::sse(events, 5);
    });
    HttpClient client;
    constexpr int count = 24;
    // The list has its full size from the start, because each task keeps a reference to its
    // element and a list that grew could move them.
    QList<QByteArray> bodies(count);
    int done = 0;
    std::vector<QCoro::Task<>> tasks;
    for (int i = 0; i < count; ++i) {
        // Everything comes in as a parameter and nothing is captured: this temporary lambda is
        // gone after push_back while its coroutine is still suspended, and captures would be gone
        // with it. The URL is taken by value for the same reason; the references are to variables
        // that outlive the tasks.
        tasks.push_back([](HttpClient &c, QUrl url, QByteArray &out, int &finished) -> QCoro::Task<> {
            HttpRequest request;
            request.url = url;
            auto result = co_await c.fetch(request);
            out = result.body;
            ++finished;
        }(client, server.url("/s" + QByteArray::number(i)), bodies[i], done));
    }
    // A task starts running when it is made, so transfers are already under way before the loop
    // has turned.
    EXPECT_GT(client.activeTransfers(), 1);
    // spinUntil runs the loop for all tasks together. Awaiting them one by one would also finish,
    // but would not say that all did within one limit.
    ASSERT_TRUE(spinUntil([&] { return done == count; }, 10s));
    for (int i = 0; i < count; ++i) {
        QByteArray expected;
        for (int e = 0; e < 5; ++e)
            expected += "data: s" + QByteArray::number(i) + ':' + QByteArray::number(e) + "\n\n";
        // The whole text is compared, so an event that is missing, doubled or out of order fails
        // as well as one from another transfer.
        EXPECT_EQ(bodies[i], expected) << i;
    }
    EXPECT_EQ(client.activeTransfers(), 0);
}
