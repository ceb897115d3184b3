// The scripted test server itself, seen from a plain blocking socket (so the
// test thread is busy while the server works on its own thread).
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <QTcpSocket>

using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// EXPECT is used since the ASSERT macros return without a value and cannot stand in a function
// that returns one.
std::unique_ptr<QTcpSocket> connectTo(const ScriptedHttpServer &server)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, server.port());
    EXPECT_TRUE(socket->waitForConnected(2000));
    return socket;
}

// Reads until `total` bytes arrived or the connection ended; returns the reads as they came.
QList<QByteArray> readPieces(QTcpSocket &socket, qsizetype total, int timeoutMs = 3000)
{
    QList<QByteArray> pieces;
    qsizetype got = 0;
    // The timeout applies to each wait, not to the whole read, so a slow sender is followed for as
    // long as every gap stays below it.
    while (got < total && socket.waitForReadyRead(timeoutMs)) {
        QByteArray piece = socket.readAll();
        got += piece.size();
        pieces.append(piece);
    }
    // The wait also ends when the connection does; bytes still in the socket's buffer are
    // collected here.
    if (got < total) {
        QByteArray rest = socket.readAll();
        if (!rest.isEmpty())
            pieces.append(rest);
    }
    return pieces;
}

// Reads one response with a Content-Length body.
QByteArray readResponse(QTcpSocket &socket)
{
    QByteArray in;
    while (!in.contains("\r\n\r\n") && socket.waitForReadyRead(3000))
        in += socket.readAll();
    const qsizetype headEnd = in.indexOf("\r\n\r\n") + 4;
    const qsizetype at = in.indexOf("Content-Length: ");
    // 16 is the length of "Content-Length: ", so mid takes the digits up to the line end. The body
    // {"handled":true} gives 16, and the loop below reads until 16 bytes follow the head. Without
    // the header the length is 0 and reading stops after the head.
    const qsizetype length = at < 0 ? 0 : in.mid(at + 16, in.indexOf("\r\n", at) - at - 16).toLongLong();
    while (in.size() < headEnd + length && socket.waitForReadyRead(3000))
        in += socket.readAll();
    return in;
}

} // namespace

TEST(ScriptedHttpServer, SplitsAResponseAtAnyByte)
{
    const QByteArray wire = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    ScriptedHttpServer server;
    auto socket = connectTo(server);
    for (qsizetype at = 1; at < wire.size(); ++at) {
        // The rest waits at a gate, so the first part is all there is to read.
        const QByteArray gate = "split-" + QByteArray::number(at);
        // The gate's name is new in each round, so opening one never concerns a later response.
        server.enqueue(HttpScript().raw(wire.left(at)).waitForGate(gate).raw(wire.mid(at)));
        socket->write("GET /split HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray first;
        while (first.size() < at && socket->waitForReadyRead(3000))
            first += socket->readAll();
        // Equality shows both that the first part was sent without waiting for the rest and that
        // nothing from behind the gate came early.
        ASSERT_EQ(first, wire.left(at)) << "split at " << at;
        server.openGate(gate);
        ASSERT_EQ(first + readPieces(*socket, wire.size() - at).join(), wire) << "split at " << at;
    }
    EXPECT_EQ(server.connectionCount(), 1) << "keep-alive between requests";
    // The wire text is 43 bytes, so the loop makes 42 splits, each with one request on the same
    // socket.
    EXPECT_EQ(server.requestCount(), wire.size() - 1);
}

TEST(ScriptedHttpServer, FramesBodiesAndSplitsThem)
{
    ScriptedHttpServer server;
    // The three responses are queued before the client connects and are used in this order. The
    // first body goes out as "ab", "cd" and "ef" with 100 ms between them; no framing is named,
    // and a Content-Length is expected.
    server.enqueue(HttpScript().head(200, {{"X-A", "1"}}).bodySplitAt("abcdef", {2, 4}, 100));
    server.enqueue(HttpScript().head(201, {}, BodyFraming::Chunked).body("abc").body("de"));
    server.enqueue(HttpScript::sse({"one", "two"}));
    auto socket = connectTo(server);

    socket->write("GET /a HTTP/1.1\r\n\r\n");
    const QByteArray headA = "HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Length: 6\r\n\r\n";
    QList<QByteArray> pieces = readPieces(*socket, headA.size() + 6);
    EXPECT_EQ(pieces.join(), headA + "abcdef");
    QList<qsizetype> ends; // where the reads ended: the body's pieces came 100 ms apart
    qsizetype at = 0;
    // Collects running totals, since the head may arrive alone or together with "ab". In either
    // case one read must end 2 bytes into the body and another 4 bytes into it.
    for (const QByteArray &p : pieces)
        ends.append(at += p.size());
    EXPECT_TRUE(ends.contains(headA.size() + 2) && ends.contains(headA.size() + 4)) << pieces.join("|").toStdString();

    socket->write("GET /b HTTP/1.1\r\n\r\n");
    const QByteArray b = "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n";
    EXPECT_EQ(readPieces(*socket, b.size()).join(), b);

    socket->write("GET /c HTTP/1.1\r\n\r\n");
    // Chunk sizes are hexadecimal: "data: one" plus two newlines is 11 bytes, written as b. Each
    // event is a chunk of its own, and the zero chunk ends the body.
    const QByteArray c = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                         "Transfer-Encoding: chunked\r\n\r\n"
                         "b\r\ndata: one\n\n\r\nb\r\ndata: two\n\n\r\n0\r\n\r\n";
    EXPECT_EQ(readPieces(*socket, c.size()).join(), c);
}

TEST(ScriptedHttpServer, DropsAConnectionMidBody)
{
    ScriptedHttpServer server;
    // Both heads promise 100 bytes and only 10 are sent. The short wait lets those 10 reach the
    // client first, because a TCP reset can discard data still on its way.
    server.enqueue(HttpScript().head(200, {}, BodyFraming::ContentLength, 100).body("0123456789").wait(20).reset());
    server.enqueue(HttpScript().head(200, {}, BodyFraming::ContentLength, 100).body("0123456789").close());
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";

    for (const bool reset : {true, false}) {
        auto socket = connectTo(server);
        socket->write("GET /drop HTTP/1.1\r\n\r\n");
        // Asks for the full promised length, so the read ends through the loss of the connection
        // and not because enough bytes came.
        const QList<QByteArray> pieces = readPieces(*socket, head.size() + 100);
        EXPECT_EQ(pieces.join(), head + "0123456789") << "reset " << reset;
        EXPECT_TRUE(socket->state() == QAbstractSocket::UnconnectedState || !socket->waitForReadyRead(1000));
        // The client sees the same error whether the server reset the connection or closed it in
        // order.
        EXPECT_EQ(socket->error(), QAbstractSocket::RemoteHostClosedError) << "reset " << reset;
    }
    const auto connections = server.connections();
    ASSERT_EQ(connections.size(), 2);
    EXPECT_TRUE(connections[0].closedByServerAt.has_value());
    EXPECT_FALSE(connections[0].closedByClientAt.has_value());
}

TEST(ScriptedHttpServer, RecordsRequestsAndDecodesChunkedBodies)
{
    ScriptedHttpServer server;
    // The handler answers only /handled. For other paths it returns nullopt, and as no script is
    // queued either, the upload below gets a 500.
    server.setHandler([](const RecordedRequest &r) -> std::optional<HttpScript> {
        if (r.path == "/handled")
            return HttpScript::json(200, R"({"handled":true})");
        return std::nullopt;
    });
    auto socket = connectTo(server);
    // The body comes as chunks of 5 and 7 bytes, with a chunk extension and a trailer. Neither may
    // leak into the recorded body, which is the 12 bytes "hello, world". The trailer has to be
    // consumed as well, since the next request follows on the same socket.
    socket->write("POST /upload?x=1&y=2 HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\nX-Name: v\r\n\r\n"
                  "5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\nX-Trailer: t\r\n\r\n");
    EXPECT_TRUE(readResponse(*socket).startsWith("HTTP/1.1 500 ")) << "no script: 500";

    socket->write("PUT /handled HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
    const QByteArray handled = readResponse(*socket);
    EXPECT_TRUE(handled.endsWith(R"({"handled":true})")) << handled.toStdString();

    ASSERT_TRUE(server.waitForRequests(2));
    const auto requests = server.requests();
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/upload");
    EXPECT_EQ(requests[0].query, "x=1&y=2");
    EXPECT_EQ(requests[0].version, "HTTP/1.1");
    // Sent as "X-Name" and looked up in lower case: header names match without regard to case.
    EXPECT_EQ(requests[0].header("x-name"), QByteArray("v"));
    EXPECT_TRUE(requests[0].chunked);
    EXPECT_EQ(requests[0].body, "hello, world");
    EXPECT_EQ(requests[0].bodySize, 12);
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].body, "abc");
    EXPECT_EQ(requests[0].connection, requests[1].connection);
}

TEST(ScriptedHttpServer, ReportsWhenTheClientClosed)
{
    ScriptedHttpServer server;
    // After one chunk the server neither finishes the body nor closes, so the end of the
    // connection can only come from the client.
    server.enqueue(HttpScript().head(200, {}, BodyFraming::Chunked).body("x").stall());
    auto socket = connectTo(server);
    socket->write("GET /stall HTTP/1.1\r\n\r\n");
    // Waits for the first bytes of the response, so the client closes in the middle of it and not
    // before it began.
    readPieces(*socket, 1);
    ASSERT_TRUE(server.waitForRequests(1));
    // Taken before the close and from the server's own clock, so the two times can be subtracted.
    const auto closedAt = ServerClock::now();
    socket->close();
    const auto seen = server.waitForClientClose(1, 2s);
    ASSERT_TRUE(seen.has_value());
    // Noticed when the socket closes, not at a later poll; the margin is for a loaded machine.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(*seen - closedAt).count(), 1000);
    EXPECT_FALSE(server.connections().at(0).closedByServerAt.has_value());
}
