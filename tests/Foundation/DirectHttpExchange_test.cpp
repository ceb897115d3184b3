// DirectHttpExchange against the in-process ScriptedHttpServer, case by case
// beside HttpClient on the same script: the same request goes out, and the
// same head, body bytes or error (kind and message) come back.
#include "Foundation/DirectHttpExchange.h"
#include "Foundation/HttpClient.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <zlib.h>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// What one road made of an exchange.
struct ExchangeOutcome {
    // Stays 0 when the exchange fails before a head arrives, so a missing head is told apart from
    // a received one.
    int status = 0;
    QByteArray reason;
    HeaderList headers; // the response's fields, in order
    QByteArray body;
    // Empty means the exchange ended without an HttpError. Two empty values compare equal, so
    // successful cases pass through the same checks as failing ones.
    std::optional<HttpError::Kind> error;
    QString message;
};

void recordHead(ExchangeOutcome &out, const HttpResponseHead &head)
{
    out.status = head.status;
    out.reason = head.reasonPhrase;
    out.headers = head.headers.fields();
}

void recordExchangeError(ExchangeOutcome &out, const HttpError &e)
{
    out.error = e.kind();
    out.message = e.message();
}

// Collects the answer as far as it gets: the head is recorded before the body is read, so an error
// in mid-body still leaves status, fields and the bytes received so far to compare.
ExchangeOutcome readThroughHttpClient(const HttpRequest &request)
{
    ExchangeOutcome out;
    HttpClient client;
    try {
        HttpResponse response = await(client.send(request));
        recordHead(out, response.head);
        // The coroutine appends to out.body itself through a reference. Were the bytes gathered in
        // a local and only returned, an exception from next() would lose the part that had already
        // arrived.
        out.body = await([](HttpResponse &r, QByteArray &into) -> QCoro::Task<QByteArray> {
            while (auto chunk = co_await r.body.next())
                into += *chunk;
            co_return into;
        }(response, out.body));
    } catch (const HttpError &e) {
        recordExchangeError(out, e);
    }
    return out;
}

// The blocking counterpart of readThroughHttpClient, filling the outcome in the same order. An
// error thrown by the constructor leaves the head fields at their defaults; one thrown by next()
// keeps the head and the partial body.
ExchangeOutcome readDirectly(const HttpRequest &request)
{
    ExchangeOutcome out;
    try {
        DirectHttpExchange exchange(request);
        recordHead(out, exchange.head());
        // Each piece is only a view, so its bytes are copied into the body before next() is called
        // again.
        while (const std::optional<QByteArrayView> piece = exchange.next())
            out.body += *piece;
    } catch (const HttpError &e) {
        recordExchangeError(out, e);
    }
    return out;
}

// Response fields that tell the two roads' answers apart by design: none the
// caller reads (the server writes the same head for both).
HeaderList comparableFields(HeaderList fields)
{
    // Answers made in different seconds may differ in Date alone. The list is taken by value, so
    // the recorded outcome keeps its field.
    fields.removeIf([](const auto &field) { return field.first.compare("Date", Qt::CaseInsensitive) == 0; });
    return fields;
}

// Compresses in one deflate call. windowBits also picks the wrapper, by zlib's convention: 15
// writes a zlib header, 15 + 16 a gzip header, and -15 bare deflate data.
QByteArray compressedBytes(const QByteArray &plain, int windowBits)
{
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, as the bound depends on its settings. With room
    // for the worst case, a single Z_FINISH call can write everything; the buffer is cut to
    // total_out afterwards.
    QByteArray out(int(deflateBound(&zs, uLong(plain.size()))) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    zs.avail_in = uInt(plain.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// An aggregate filled by position: a case that changes only the idle limit must still spell out
// the method and the request body before it.
struct ExchangeCase {
    const char *name;
    // A factory rather than a finished script, because each case is played three times and every
    // run gets a newly built one.
    std::function<HttpScript()> script;
    QByteArray method = "GET";
    QByteArray requestBody;
    std::chrono::milliseconds idle = 5s;
    std::chrono::milliseconds total{0};
    bool bodyByTiming = false; // how much arrives before the limit depends on the machine
};

// One event is 33 bytes, so the whole text is 1320. The two-byte and four-byte UTF-8 characters
// let a cut fall inside a character: offset 20, for instance, splits the é of the first event.
inline const QByteArray streamText = QByteArray("data: {\"content\":\"h\xC3\xA9llo \xF0\x9F\x91\x8B\"}\n\n").repeated(40);

} // namespace

// HttpClient's ordinary reading is the yardstick: no case states an expected result, only that the
// other two ways of reading give the same one. A new case therefore needs just a script and, where
// wanted, limits or a request body.
TEST(DirectHttpExchange, AnswersAsHttpClientDoesOnTheSameScript)
{
    const QByteArray gzip = compressedBytes(streamText, 15 + 16);
    const QByteArray zlib = compressedBytes(streamText, 15);
    const QByteArray rawDeflate = compressedBytes(streamText, -15);
    QList<qsizetype> everyByte;
    // Cuts at 1 to 299 cover the first nine 33-byte events and two bytes of the tenth; the
    // remaining 1021 bytes follow uncut.
    for (qsizetype i = 1; i < 300; ++i)
        everyByte.append(i);
    const ExchangeCase cases[] = {
        {"length", [] { return HttpScript().head(200, {{"Content-Type", "text/event-stream"}}).body(streamText); }},
        {"length split at every byte",
         [=] { return HttpScript().head(200).bodySplitAt(streamText, everyByte); }},
        {"chunked in pieces",
         [] { return HttpScript().head(200, {}, BodyFraming::Chunked).body("one ").wait(5).body("two ").body(streamText); }},
        {"chunked with extensions and trailers",
         [] {
             // The chunks are written by hand to carry an extension and a trailer. Decoded, they
             // give "hello", " " and "world", 11 bytes; neither name=value nor X-Trailer belongs
             // to the body.
             return HttpScript()
                 .head(200, {{"Transfer-Encoding", "chunked"}}, BodyFraming::CloseDelimited)
                 .raw("5;name=value\r\nhello\r\n1\r\n \r\n5\r\nworld\r\n0\r\nX-Trailer: t\r\n\r\n");
         }},
        {"close-delimited", [] { return HttpScript().head(200, {}, BodyFraming::CloseDelimited).body(streamText).endBody(); }},
        {"gzip, chunked",
         [=] { return HttpScript().head(200, {{"Content-Encoding", "gzip"}}, BodyFraming::Chunked).bodySplitAt(gzip, {3, 40}); }},
        {"deflate with its zlib header", [=] { return HttpScript().head(200, {{"Content-Encoding", "deflate"}}).body(zlib); }},
        {"deflate without a header", [=] { return HttpScript().head(200, {{"Content-Encoding", "deflate"}}).body(rawDeflate); }},
        {"interim responses skipped",
         [] {
             // Two complete interim heads come before the real one. A reader that stopped at the
             // first would report 100 instead of 201.
             return HttpScript().raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n").head(201).body("made");
         }},
        {"an error status with its body",
         [] { return HttpScript().head(429, {{"Retry-After", "3"}}, BodyFraming::ContentLength, -1, "Too Many").body("{\"error\":1}"); }},
        {"folded and padded headers",
         [] {
             // The value of X-Long continues on an indented second line, and X-Pad has spaces and
             // tabs around its value. Both readers must make the same fields of them.
             return HttpScript()
                 .raw("HTTP/1.1 200 OK\r\nX-Long: a\r\n  b \r\nX-Pad: \t v \t\r\nContent-Length: 2\r\n\r\nok")
                 .close();
         }},
        {"a damaged gzip body",
         [=] {
             // Inverts two neighbouring bytes in the middle and leaves the gzip header intact, so
             // the damage lies in the compressed data and not in the recognition of the format.
             QByteArray damaged = gzip;
             damaged[damaged.size() / 2] = char(~damaged[damaged.size() / 2]);
             damaged[damaged.size() / 2 + 1] = char(~damaged[damaged.size() / 2 + 1]);
             return HttpScript().head(200, {{"Content-Encoding", "gzip"}}).body(damaged);
         }},
        {"no content", [] { return HttpScript().raw("HTTP/1.1 204 No Content\r\n\r\n"); }},
        {"a redirect is refused", [] { return HttpScript().head(302, {{"Location", "https://elsewhere.invalid/x"}}).body("moved"); }},
        {"reset mid-body",
         [] { return HttpScript().head(200, {}, BodyFraming::ContentLength, 1000).body(QByteArray(300, 'x')).wait(30).reset(); }},
        {"closed mid-chunk", [] { return HttpScript().head(200, {}, BodyFraming::Chunked).body("part").wait(10).close(); }},
        {"closed before the length", [] { return HttpScript().head(200, {}, BodyFraming::ContentLength, 10).body("abc").close(); }},
        {"closed without an answer", [] { return HttpScript().close(); }},
        {"a bad chunk size", [] { return HttpScript().head(200, {}, BodyFraming::CloseDelimited).raw("zz\r\nabc\r\n").close(); }},
        {"idle before the head", [] { return HttpScript().stall(); }, "GET", {}, 80ms},
        {"idle in the body", [] { return HttpScript().head(200, {}, BodyFraming::Chunked).body("a").wait(20).body("b").stall(); },
         "GET", {}, 150ms},
        {"a stream longer than its whole limit",
         [] {
             // 200 ticks with 10 ms after each last about 2 s, far beyond the 150 ms total limit,
             // while each pause stays far below the 5 s idle limit. Only the total limit can end
             // this stream.
             HttpScript script = HttpScript().head(200, {}, BodyFraming::Chunked);
             for (int i = 0; i < 200; ++i)
                 script.body("tick ").wait(10);
             return script;
         },
         "GET", {}, 5s, 150ms, true},
        {"a posted body", [] { return HttpScript::json(200, "{}"); }, "POST", QByteArray("{\"q\":\"\xE2\x82\xAC\"}")},
        {"an empty post", [] { return HttpScript::json(200, "{}"); }, "POST", QByteArray()},
    };
    for (const ExchangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case starts with no recorded requests, which the fixed indexes 0
        // to 2 further down rely on.
        ScriptedHttpServer server;
        server.enqueue(c.script());
        server.enqueue(c.script());
        server.enqueue(c.script());
        HttpRequest request;
        request.method = c.method;
        request.url = server.url("/v1/chat?x=1&y=%C3%A9");
        request.headers.add("Authorization", "Bearer k");
        // A field with an empty value must be sent too; the header counts compared below would
        // show it missing on one side.
        request.headers.add("X-Empty", "");
        if (c.method == "POST") {
            request.headers.add("Content-Type", "application/json");
            request.body = c.requestBody;
        }
        request.idleTimeout = c.idle;
        request.totalTimeout = c.total;
        // readDirectly does not ask canTake itself. A refusal here ends the whole test, not just
        // this case.
        ASSERT_TRUE(DirectHttpExchange::canTake(request));
        // The order of the three reads fixes the meaning of the recorded requests: 0 is
        // HttpClient's ordinary one, 1 the direct one, 2 the one sent as a model reply.
        const ExchangeOutcome theirs = readThroughHttpClient(request);
        // HttpClient reads a model's reply over plain HTTP itself, with this
        // exchange: a window's road.
        HttpRequest asEventStream = request;
        asEventStream.modelReply = true;
        const ExchangeOutcome ours = readDirectly(request);
        const ExchangeOutcome window = readThroughHttpClient(asEventStream);
        for (const ExchangeOutcome *road : {&ours, &window}) {
            SCOPED_TRACE(road == &ours ? "read by the calling thread" : "read by HttpClient's thread");
            EXPECT_EQ(road->error, theirs.error);
            EXPECT_EQ(road->message, theirs.message);
            EXPECT_EQ(road->status, theirs.status);
            EXPECT_EQ(road->reason, theirs.reason);
            EXPECT_EQ(comparableFields(road->headers), comparableFields(theirs.headers));
            if (c.bodyByTiming) {
                // The two readers may stop after different numbers of ticks, so the body is
                // checked against itself: 70 bytes must be 14 whole ticks, while 72 would fail
                // because a tick was cut.
                EXPECT_EQ(road->body, QByteArray("tick ").repeated(road->body.size() / 5));
            } else {
                // Holds for failed exchanges as well: what was delivered before the error must
                // match, such as the "abc" of a body announced as 10 bytes.
                EXPECT_EQ(road->body, theirs.body);
            }
        }

        // The same request went out, but for what each road can decode.
        const QList<RecordedRequest> sent = server.requests();
        // Guards the indexing below, and also shows that no reader sent its request twice, even
        // after a reset or an early close.
        ASSERT_EQ(sent.size(), 3);
        for (const auto &[name, value] : sent[1].headers) {
            EXPECT_EQ(sent[2].header(name), value) << name.constData();
        }
        // The loop finds only fields that are missing or different in the later request; the equal
        // count rules out extra ones.
        EXPECT_EQ(sent[2].headers.size(), sent[1].headers.size());
        EXPECT_EQ(sent[2].body, sent[1].body);
        EXPECT_EQ(sent[1].method, sent[0].method);
        EXPECT_EQ(sent[1].path, sent[0].path);
        EXPECT_EQ(sent[1].query, sent[0].query);
        EXPECT_EQ(sent[1].body, sent[0].body);
        EXPECT_EQ(sent[1].chunked, sent[0].chunked);
        for (const auto &[name, value] : sent[0].headers) {
            // Only the value of Accept-Encoding may differ. The field still counts in the size
            // comparison below.
            if (name.compare("Accept-Encoding", Qt::CaseInsensitive) != 0) {
                EXPECT_EQ(sent[1].header(name), value) << name.constData();
            }
        }
        EXPECT_EQ(sent[1].headers.size(), sent[0].headers.size());
        EXPECT_TRUE(sent[1].header("Accept-Encoding").value_or("").contains("gzip"));
    }
}

TEST(DirectHttpExchange, ARefusedConnectionAndAStopAreTheSameErrors)
{
    // A port bound and not listening refuses.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so the system picks a free one at bind; getsockname then reads it
    // back for the URL.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    HttpRequest refused;
    refused.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(address.sin_port)));
    const ExchangeOutcome theirs = readThroughHttpClient(refused);
    // Both attempts run while the descriptor is still open, so the port stays taken and no other
    // program can start listening on it in between.
    const ExchangeOutcome ours = readDirectly(refused);
    ::close(fd);
    // Pins the kind itself; comparing the two outcomes alone would also pass if both reported the
    // same wrong kind.
    EXPECT_EQ(ours.error, HttpError::Kind::Connect);
    EXPECT_EQ(ours.error, theirs.error);
    EXPECT_EQ(ours.message, theirs.message);

    // Stopped from another thread before the head and while the body waits.
    ScriptedHttpServer server;
    // "/before" never gets a head, so the reader waits for one; any other path gets a head and one
    // chunk, then silence, so it waits inside the body.
    server.setHandler([](const RecordedRequest &r) -> std::optional<HttpScript> {
        if (r.path == "/before")
            return HttpScript().stall();
        return HttpScript().head(200, {}, BodyFraming::Chunked).body("x").stall();
    });
    for (const char *path : {"/before", "/after"}) {
        SCOPED_TRACE(path);
        std::stop_source stop;
        HttpRequest request;
        request.url = server.url(path);
        request.stopToken = stop.get_token();
        // Taken before the request starts: 1 on the first pass, 2 on the second. Counted later, it
        // could include this request already, and the stopper would wait for one that never comes.
        const int arrived = server.requestCount() + 1;
        // Stopped once the server has the request, however slow the machine.
        std::thread stopper([&] {
            while (server.requestCount() < arrived)
                std::this_thread::sleep_for(1ms);
            // Gives the reader time to get past the head and the first chunk, so that the stop
            // finds it waiting.
            std::this_thread::sleep_for(30ms);
            stop.request_stop();
        });
        // Blocks this thread until the stop arrives, hence the second thread. HttpError is caught
        // inside, so join is reached before the variables the stopper refers to go out of scope.
        const ExchangeOutcome stopped = readDirectly(request);
        stopper.join();
        EXPECT_EQ(stopped.error, HttpError::Kind::Cancelled);
        EXPECT_EQ(stopped.message, QStringLiteral("The request to 127.0.0.1:%1 was cancelled.").arg(server.port()));
        EXPECT_TRUE(server.waitForClientClose(server.requests().last().connection, 2s).has_value())
            << "the connection is closed";
    }
    // A token stopped beforehand must fail the exchange before the server sees any request, which
    // the unchanged count confirms.
    std::stop_source already;
    already.request_stop();
    HttpRequest request;
    request.url = server.url("/never");
    request.stopToken = already.get_token();
    const int before = server.requestCount();
    EXPECT_EQ(readDirectly(request).error, HttpError::Kind::Cancelled);
    EXPECT_EQ(server.requestCount(), before);
}

// Only asks canTake and opens no exchange, so the hosts and proxies named here are never
// contacted.
TEST(DirectHttpExchange, TakesOnlyWhatItCanCarryAsHttpClientWould)
{
    HttpRequest plain;
    plain.url = QUrl(QStringLiteral("https://api.example.invalid/v1/chat"));
    EXPECT_TRUE(DirectHttpExchange::canTake(plain));

    HttpRequest upload = plain;
    // The pointer is null on purpose: the kind of body alone must lead to the refusal, whatever
    // the source holds.
    upload.body = std::shared_ptr<UploadSource>();
    EXPECT_FALSE(DirectHttpExchange::canTake(upload));
    HttpRequest following = plain;
    following.redirects = RedirectPolicy::SameOrigin;
    EXPECT_FALSE(DirectHttpExchange::canTake(following));

    // The proxy and the DNS address are static settings shared by the whole process. Each is
    // cleared after its checks, or it would decide the later ones and other tests too.
    HttpClient::setProxyUrl(QStringLiteral("http://127.0.0.1:9"));
    EXPECT_FALSE(DirectHttpExchange::canTake(plain));
    HttpRequest loopback;
    loopback.url = QUrl(QStringLiteral("http://127.0.0.1:8080/v1"));
    EXPECT_TRUE(DirectHttpExchange::canTake(loopback)) << "loopback never goes through a proxy";
    HttpClient::setProxyUrl(QString());

    // One variable is set at a time, so each name must cause the refusal by itself. HTTP_PROXY
    // counts even though the plain request is https.
    for (const char *name : {"https_proxy", "HTTP_PROXY", "all_proxy"}) {
        qputenv(name, "http://127.0.0.1:9");
        EXPECT_FALSE(DirectHttpExchange::canTake(plain)) << name;
        EXPECT_TRUE(DirectHttpExchange::canTake(loopback)) << name;
        qunsetenv(name);
    }

    HttpClient::setDnsOverHttpsUrl(QStringLiteral("https://127.0.0.1:9/dns-query"));
    EXPECT_FALSE(DirectHttpExchange::canTake(plain));
    // The loopback URL holds a literal address, so there is no name to look up and the DNS setting
    // has no bearing on it.
    EXPECT_TRUE(DirectHttpExchange::canTake(loopback));
    HttpClient::setDnsOverHttpsUrl(QString());
    // Accepted again once everything is cleared, which ties the refusals above to the settings and
    // not to the request.
    EXPECT_TRUE(DirectHttpExchange::canTake(plain));
}
