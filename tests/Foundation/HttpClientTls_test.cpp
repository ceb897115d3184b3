// HttpClient against a real peer: mockttp over HTTPS with HTTP/2, its CA
// trusted through setExtraCaFile. Skipped only when node or node_modules is
// missing (scripts/setup.sh installs both; CI has them).
#include "Foundation/HelperFetch.h"
#include "Foundation/HttpClient.h"
#include "support/Await.h"
#include "support/MockttpPeer.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

HttpRequest plainGet(const QUrl &url)
{
    HttpRequest r;
    r.url = url;
    return r;
}

// An upload whose length is not known beforehand: it hands out the given number of 1000-byte
// pieces, whatever size pull() is asked for, and then ends. 300 pieces make a body of 300000
// bytes.
class ChunkedSource : public UploadSource {
public:
    explicit ChunkedSource(int pieces) : m_left(pieces) {}
    std::optional<QByteArray> pull(qsizetype) override
    {
        // nullopt ends the upload. An empty QByteArray would not: it means that nothing is ready
        // yet, as the Late source further down uses it.
        if (m_left == 0)
            return std::nullopt;
        --m_left;
        return QByteArray(1000, 'u');
    }

private:
    int m_left;
};

// One peer for the whole suite (node takes about two seconds to load mockttp).
class MockttpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!MockttpPeer::available())
            return;
        s_peer = new MockttpPeer();
        // A failed start is only stored here; SetUp() then reports it as a failure of each test
        // that runs.
        if (!s_peer->start())
            s_error = s_peer->error();
    }
    static void TearDownTestSuite()
    {
        delete s_peer;
        s_peer = nullptr;
    }
    void SetUp() override
    {
        if (!MockttpPeer::available())
            GTEST_SKIP() << "mockttp peer unavailable: " << MockttpPeer::unavailableReason().toStdString();
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    }

    // Valid only inside a test body. Without mockttp s_peer stays null, but SetUp() has then
    // skipped the test before its body could call this.
    static MockttpPeer &peer() { return *s_peer; }
    static inline MockttpPeer *s_peer = nullptr;
    static inline QString s_error;
};

} // namespace

TEST_F(MockttpTest, HttpsWithHttp2StatusHeadersAndStreamedBody)
{
    HttpClient client;
    client.setExtraCaFile(peer().caFile());

    auto hello = await(client.fetch(plainGet(peer().url("/hello"))));
    EXPECT_EQ(hello.head.status, 200);
    EXPECT_EQ(hello.head.httpVersion, "2") << "HTTP/2 was negotiated over TLS";
    // HTTP/2 carries no reason phrase, so it must stay empty rather than be filled in from the
    // status.
    EXPECT_TRUE(hello.head.reasonPhrase.isEmpty());
    EXPECT_EQ(hello.head.headers.value("X-Peer"), QByteArray("mockttp"));
    EXPECT_EQ(hello.head.headers.values("x-multi"), (QList<QByteArray>{"a", "b"}));
    EXPECT_EQ(hello.head.headers.value("content-type"), QByteArray("text/plain"));
    EXPECT_EQ(hello.body, "hello from mockttp");

    auto missing = await(client.fetch(plainGet(peer().url("/status/404"))));
    EXPECT_EQ(missing.head.status, 404);

    // A streamed body arrives as it is sent.
    QElapsedTimer clock;
    clock.start();
    HttpResponse response = await(client.send(plainGet(peer().url("/sse"))));
    EXPECT_EQ(response.head.status, 200);
    EXPECT_EQ(response.head.httpVersion, "2");
    EXPECT_EQ(response.head.headers.value("content-type"), QByteArray("text/event-stream"));
    QList<QByteArray> chunks;
    QList<qint64> times;
    // The lambda is a coroutine that captures by reference. Its closure is a temporary that lives
    // to the end of this statement, and await() runs the task to completion within it, so the
    // captures stay valid across each co_await.
    await([&]() -> QCoro::Task<> {
        while (auto chunk = co_await response.body.next()) {
            chunks.append(*chunk);
            times.append(clock.elapsed());
        }
    }());
    EXPECT_EQ(chunks.join(), R"(data: {"n":0}

data: {"n":1}

data: {"n":2}

data: {"n":3}

data: {"n":4}

)");
    // Five events are sent, but neighbours may arrive in one chunk, so three chunks are enough to
    // show streaming.
    ASSERT_GE(chunks.size(), 3) << "the events were streamed, not buffered to the end";
    // Five events have four gaps, nominally 120 ms from the first to the last; 90 leaves room for
    // timing jitter. A body held back to the end would show almost no spread.
    EXPECT_GE(times.last() - times.first(), 90) << "events are 30 ms apart";

    // Dropping a stream mid-body resets only that HTTP/2 stream; the client goes on.
    {
        HttpResponse another = await(client.send(plainGet(peer().url("/sse"))));
        auto first = await([&]() -> QCoro::Task<std::optional<QByteArray>> { co_return co_await another.body.next(); }());
        EXPECT_TRUE(first.has_value());
    }
    // The drop may take a moment to be carried out, so the count is polled before the client is
    // used again.
    EXPECT_TRUE(spinUntil([&] { return client.activeTransfers() == 0; }, 1s));
    EXPECT_EQ(await(client.fetch(plainGet(peer().url("/hello")))).body, "hello from mockttp");
}

TEST_F(MockttpTest, UploadsFromMemoryAndOfUnknownLengthOverHttp2)
{
    HttpClient client;
    client.setExtraCaFile(peer().caFile());

    HttpRequest post = plainGet(peer().url("/echo"));
    post.method = "POST";
    post.headers.add("Content-Type", "application/json");
    post.headers.add("X-Echo", "memory");
    post.body = QByteArray(R"({"hello":"world"})");
    auto echoed = await(client.fetch(post));
    EXPECT_EQ(echoed.head.status, 200);
    const QByteArray memory = echoed.body;
    EXPECT_TRUE(memory.contains(R"("httpVersion":"2.0")")) << memory.toStdString();
    // {"hello":"world"} is 17 bytes long.
    EXPECT_TRUE(memory.contains(R"("bodyLength":17)")) << memory.toStdString();
    EXPECT_TRUE(memory.contains(R"("contentType":"application/json")")) << memory.toStdString();
    EXPECT_TRUE(memory.contains(R"("header":"memory")")) << memory.toStdString();

    HttpRequest streamed = plainGet(peer().url("/echo"));
    streamed.method = "POST";
    streamed.headers.add("X-Echo", "stream");
    streamed.body = std::shared_ptr<UploadSource>(std::make_shared<ChunkedSource>(300));
    const QByteArray stream = await(client.fetch(streamed)).body;
    EXPECT_TRUE(stream.contains(R"("bodyLength":300000)")) << stream.toStdString();
    EXPECT_TRUE(stream.contains(R"("header":"stream")")) << stream.toStdString();
    EXPECT_TRUE(stream.contains(R"("contentType":null)")) << "no content type is made up: " << stream.toStdString();
}

TEST_F(MockttpTest, TrustsTheSystemBundleAndTheExtraCaTogether)
{
    {
        HttpClient client; // no extra CA: the peer's certificate is not trusted
        try {
            await(client.send(plainGet(peer().url("/hello"))));
            ADD_FAILURE() << "an untrusted certificate was accepted";
        } catch (const HttpError &e) {
            EXPECT_EQ(e.kind(), HttpError::Kind::Tls) << e.message().toStdString();
            // The message has to name the host and port, so that a user can see which server was
            // refused.
            EXPECT_TRUE(e.message().contains(QStringLiteral("localhost:%1").arg(peer().port()))) << e.message().toStdString();
        }
    }

    // Stand the peer's CA in for the system bundle ($SSL_CERT_FILE) and give the
    // client an unrelated extra CA: the peer must still be trusted, so the extra
    // file adds to the system bundle instead of replacing it.
    QFile system(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    QByteArray unrelated;
    if (system.open(QIODevice::ReadOnly)) {
        const QByteArray all = system.readAll();
        const qsizetype end = all.indexOf("-----END CERTIFICATE-----");
        // 25 is the length of the END CERTIFICATE marker, so this keeps the bundle up to and
        // including its first certificate. indexOf() gives -1 when there is no marker; unrelated
        // then stays empty and the test is skipped below.
        if (end > 0)
            unrelated = all.left(end + 25) + '\n';
    }
    if (unrelated.isEmpty())
        GTEST_SKIP() << "no system CA bundle to take an unrelated certificate from";
    TempDir dir;
    QFile extra(dir.filePath(QStringLiteral("unrelated.pem")));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.write(unrelated);
    extra.close();

    // The variable belongs to the whole process, so its old value is kept and put back once the
    // client in the block below is done.
    const QByteArray saved = qgetenv("SSL_CERT_FILE");
    qputenv("SSL_CERT_FILE", peer().caFile().toLocal8Bit());
    {
        HttpClient client;
        client.setExtraCaFile(extra.fileName());
        auto result = await(client.fetch(plainGet(peer().url("/hello"))));
        EXPECT_EQ(result.head.status, 200);
    }
    // A null value means that the variable was not set, so it is removed again instead of being
    // left behind as an empty string.
    if (saved.isNull())
        qunsetenv("SSL_CERT_FILE");
    else
        qputenv("SSL_CERT_FILE", saved);

    // And the other way round, through the default for new clients: real system bundle + peer CA.
    HttpClient::setDefaultExtraCaFile(peer().caFile());
    HttpClient client;
    // The default is cleared as soon as the client exists, so later tests do not inherit it. The
    // fetch below still succeeds because a client takes the default over when it is made.
    HttpClient::setDefaultExtraCaFile(QString());
    EXPECT_EQ(await(client.fetch(plainGet(peer().url("/hello")))).head.status, 200);
}

// The catalogue's helper process trusts the extra CA set for this process
// (a company's own, say): without it the peer's certificate is refused.
TEST_F(MockttpTest, TheFetchHelperTrustsTheProcesssExtraCa)
{
    // Returns the status as text or else the error's message, so that success and refusal can both
    // be compared with "200".
    const auto status = [] {
        try {
            return QString::number(await(fetchInHelper(peer().url("/hello"), 1024), 20s).status);
        } catch (const HttpError &e) {
            return e.message();
        }
    };
    HttpClient::setDefaultExtraCaFile(peer().caFile());
    const QString trusted = status();
    // Cleared before the second status() call, which must run without the extra CA, and before the
    // checks. The first result is kept in trusted for that reason.
    HttpClient::setDefaultExtraCaFile(QString());
    EXPECT_EQ(trusted, QStringLiteral("200"));
    EXPECT_NE(status(), QStringLiteral("200")) << "the peer's CA is no system one";
}

TEST_F(MockttpTest, ASlowConsumerPausesAnHttp2Stream)
{
    // Chosen above the 8 MiB allowed below: a client that read on regardless of its consumer could
    // hold all 10 MiB and fail the check.
    constexpr qsizetype total = 10 * 1024 * 1024;
    HttpClient client;
    client.setExtraCaFile(peer().caFile());
    HttpResponse response = await(client.send(plainGet(peer().url("/bytes/" + QByteArray::number(total)))), 30s);
    EXPECT_EQ(response.head.httpVersion, "2");
    spinFor(300ms); // the consumer reads nothing for a while
    qint64 buffered = 0;
    QByteArray received;
    // tryNext() does not wait; it gives nullopt once nothing is ready, so the loop counts what
    // piled up while nobody was reading.
    while (auto chunk = response.body.tryNext()) {
        buffered += chunk->size();
        received += *chunk;
    }
    EXPECT_LT(buffered, 8 * 1024 * 1024) << "the client buffered " << buffered << " bytes for a slow consumer";
    std::printf("HTTP/2: %.1f MB buffered for a consumer that read nothing\n", double(buffered) / (1024 * 1024));
    // The rest is appended to what was drained above, so received holds the whole body in order.
    received += await(response.readAll(total), 30s);
    ASSERT_EQ(received.size(), total);
    bool intact = true;
    // The byte at position i is i % 251. As 251 is prime, the pattern does not line up with
    // buffers sized in powers of two: losing a 16384-byte block would shift it by 69 and show at
    // once. The cast is needed because values above 127 may be negative as plain char.
    for (qsizetype i = 0; i < total && intact; ++i)
        intact = static_cast<unsigned char>(received[i]) == i % 251;
    EXPECT_TRUE(intact);
}

TEST_F(MockttpTest, AResponseThatEndsWhileTheUploadGoesOnStillCompletes)
{
    // The peer answers (and ends its answer) at once, while this upload waits
    // 150 ms before its last piece. libcurl 7.88 loses such an HTTP/2 stream's
    // end unless the client looks at the socket again after the upload.
    class Late : public UploadSource {
    public:
        std::optional<QByteArray> pull(qsizetype) override
        {
            // The calls go in order: "first", then nothing yet, then "last" after the resume, then
            // the end. The count never goes back, so a source serves one request and the loop
            // below makes a new one each time.
            switch (m_step++) {
            case 0:
                return QByteArray("first");
            case 1:
                // The empty piece returned next pauses the upload, and without this resume() it
                // would not go on. The timer holds its own copy of resume and does not touch the
                // source's members.
                QTimer::singleShot(150, [r = resume] { r(); });
                return QByteArray();
            case 2:
                return QByteArray("last");
            default:
                return std::nullopt;
            }
        }

    private:
        int m_step = 0;
    };
    HttpClient client;
    client.setExtraCaFile(peer().caFile());
    for (int i = 0; i < 3; ++i) {
        HttpRequest request = plainGet(peer().url("/early"));
        request.method = "POST";
        request.body = std::shared_ptr<UploadSource>(std::make_shared<Late>());
        // If the end of the stream were lost, the fetch would not complete and would run into this
        // 5 s limit.
        auto result = await(client.fetch(request), 5s);
        EXPECT_EQ(result.head.status, 200);
        EXPECT_EQ(result.head.httpVersion, "2");
        EXPECT_EQ(result.body, "data: early\n\n");
    }
}

TEST_F(MockttpTest, NoRedirectLeavesHttpsForPlainHttp)
{
    HttpClient client;
    client.setExtraCaFile(peer().caFile());
    ScriptedHttpServer plain;
    // The plain server would answer any request with a 200, so a followed redirect would make the
    // fetch succeed and reach the ADD_FAILURE below.
    plain.setHandler([](const RecordedRequest &) { return HttpScript::json(200, "{}"); });

    QUrl toPlain = peer().url("/redirect/302");
    // The whole target is percent-encoded so that it stays one value of the "to" parameter.
    toPlain.setQuery(QStringLiteral("to=") + QString::fromLatin1(QUrl::toPercentEncoding(plain.url("/steal").toString())));
    HttpRequest request = plainGet(toPlain);
    // SameOrigin would already refuse this target for its different origin. With AnyOrigin, the
    // step from https to http is what remains to be refused.
    request.redirects = RedirectPolicy::AnyOrigin;
    request.headers.add("Authorization", "Bearer secret");
    try {
        await(client.fetch(request));
        ADD_FAILURE() << "the redirect to http was followed";
    } catch (const HttpError &e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::Redirect);
        EXPECT_TRUE(e.message().contains(QStringLiteral("127.0.0.1:%1").arg(plain.port()))) << e.message().toStdString();
    }
    // The error alone would not show that nothing was sent; this makes sure that the Authorization
    // header never went out over plain http.
    EXPECT_EQ(plain.requestCount(), 0);

    // Within the same https origin it is followed.
    QUrl within = peer().url("/redirect/302");
    within.setQuery(QStringLiteral("to=/hello"));
    // Assigning a new request also drops the AnyOrigin policy and the Authorization header of the
    // first one.
    request = plainGet(within);
    request.redirects = RedirectPolicy::SameOrigin;
    auto answer = await(client.fetch(request));
    EXPECT_EQ(answer.head.status, 200);
    EXPECT_EQ(answer.body, "hello from mockttp");
}
