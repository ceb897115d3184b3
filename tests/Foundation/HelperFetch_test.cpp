/*
 * Checks that a fetch made through the helper ends just as the same GET made by this process's
 * HttpClient does. Three small functions reduce each way of fetching to one Outcome, so that
 * success and failure can be compared field by field. One test runs every scripted server answer
 * through all three; two more check that the process's proxy reaches the helper and that a stop
 * token ends it. The last needs no server: it feeds text straight to the functions that parse the
 * helper's output.
 */
#include "Foundation/HelperFetch.h"
#include "Foundation/HttpClient.h"
#include "Threading/Cancellation.h"

#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <variant>

using namespace velmora;
using velmora::test::HttpScript;
using velmora::test::ScriptedHttpServer;

namespace {

// What a fetch came to: the status and body, or the failure's kind and message.
struct Outcome {
    // The order matters: the tests read index() 0 as a document and index() 1 as a failure, and
    // use std::get<1> for the kind and message.
    std::variant<FetchedDocument, std::pair<HttpError::Kind, QString>> result;
};

// Only an HttpError becomes part of the Outcome; an exception of another type passes through to
// the test.
Outcome inHelper(const QUrl &url, qsizetype maxBytes)
{
    try {
        return {test::await(fetchInHelper(url, maxBytes))};
    } catch (const HttpError &e) {
        return {std::pair(e.kind(), e.message())};
    }
}

// The same through the road that gives the failure back instead of throwing it.
Outcome inHelperAsValue(const QUrl &url, qsizetype maxBytes)
{
    FetchedOrFailed answer = test::await(fetchInHelperOrFailure(url, maxBytes));
    if (const HttpError *failure = std::get_if<HttpError>(&answer))
        return {std::pair(failure->kind(), failure->message())};
    // The answer is an rvalue here, so the document is moved out of the variant rather than
    // copied.
    return {std::get<FetchedDocument>(std::move(answer))};
}

// The same GET made by this process's own client, as the catalogue made it before.
Outcome inProcess(const QUrl &url, qsizetype maxBytes)
{
    // Both steps sit in one try because they fail at different times: a refused connection already
    // fails send(), while a body that is too large or cut short fails in readAll().
    try {
        HttpRequest request;
        request.url = url;
        // Needed for the redirect case, where this side has to follow the 302 to reach the same
        // 200 as the helper.
        request.redirects = RedirectPolicy::AnyOrigin;
        HttpResponse response = test::await(HttpClient::forCurrentThread().send(std::move(request)));
        FetchedDocument document{response.head.status, {}};
        // The body is read for a 200 alone, so a 404 gives its status with an empty body. The body
        // comparison in the test therefore also requires the helper to leave such a body out.
        if (document.status == 200)
            document.body = test::await(response.readAll(maxBytes));
        return {document};
    } catch (const HttpError &e) {
        return {std::pair(e.kind(), e.message())};
    }
}

} // namespace

// The helper's answers are those of this process's client: a document, a
// status, and each failure with its kind and the message a user reads.
TEST(HelperFetch, AnswersAsThisProcesssClientWould)
{
    // The text holds characters of two and three bytes in UTF-8, so its size() is 32 bytes, more
    // than its characters. That is over the limit of 10 in the "too large" case and well under the
    // default of 1024.
    const QByteArray document = "{\"providers\": \"ünïcödé ✓\"}";
    struct Case {
        const char *name;
        std::function<void(ScriptedHttpServer &)> script;
        qsizetype maxBytes = 1024;
        bool fails = false;
    };
    const Case cases[] = {
        {"a document", [&](ScriptedHttpServer &s) { s.enqueue(HttpScript::json(200, document)); }},
        {"another status, its body left", [&](ScriptedHttpServer &s) { s.enqueue(HttpScript::json(404, document)); }},
        {"a redirect followed",
         [&](ScriptedHttpServer &s) {
             s.enqueue(HttpScript().head(302, {{"Location", "/moved.json"}}).body("moved"));
             s.enqueue(HttpScript::json(200, document));
         }},
        {"too large a body", [&](ScriptedHttpServer &s) { s.enqueue(HttpScript::json(200, document)); }, 10, true},
        {"a body cut short",
         [&](ScriptedHttpServer &s) {
             // Content-Length promises all 32 bytes, but the connection closes after 5, so the
             // client can tell that the body is incomplete.
             s.enqueue(HttpScript().head(200, {}, test::BodyFraming::ContentLength, document.size())
                           .body(document.left(5))
                           .close());
         },
         1024, true},
        {"refused", nullptr, 1024, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome helper, asValue, own;
        // A case without a script stands for a server that is gone.
        if (c.script) {
            ScriptedHttpServer server;
            c.script(server);
            helper = inHelper(server.url("/api.json"), c.maxBytes);
            // The script is queued again before each fetch, since an earlier fetch has used up the
            // answers; the redirect case needs two of them each time.
            c.script(server);
            asValue = inHelperAsValue(server.url("/api.json"), c.maxBytes);
            c.script(server);
            own = inProcess(server.url("/api.json"), c.maxBytes);
        } else {
            QUrl gone;
            {
                // The server lives only for this block, so the address kept in gone outlasts it
                // and the fetches below find nobody there.
                ScriptedHttpServer server;
                gone = server.url("/api.json");
            }
            helper = inHelper(gone, c.maxBytes);
            asValue = inHelperAsValue(gone, c.maxBytes);
            own = inProcess(gone, c.maxBytes);
        }
        // This must be an ASSERT: with different alternatives the std::get calls below would throw
        // std::bad_variant_access.
        ASSERT_EQ(asValue.result.index(), helper.result.index());
        if (const auto *fetched = std::get_if<FetchedDocument>(&asValue.result)) {
            EXPECT_EQ(fetched->status, std::get<FetchedDocument>(helper.result).status);
            EXPECT_EQ(fetched->body, std::get<FetchedDocument>(helper.result).body);
        } else {
            EXPECT_EQ(std::get<1>(asValue.result), std::get<1>(helper.result));
        }
        ASSERT_EQ(helper.result.index(), own.result.index());
        // Agreement alone is not enough, as both sides could fail in the same way; this pins down
        // which cases are meant to fail.
        EXPECT_EQ(helper.result.index() == 1, c.fails);
        if (const auto *fetched = std::get_if<FetchedDocument>(&helper.result)) {
            const auto &expected = std::get<FetchedDocument>(own.result);
            EXPECT_EQ(fetched->status, expected.status);
            EXPECT_EQ(fetched->body, expected.body);
        } else {
            const auto &[kind, message] = std::get<1>(helper.result);
            EXPECT_EQ(kind, std::get<1>(own.result).first);
            EXPECT_EQ(message, std::get<1>(own.result).second);
        }
    }
}

// A proxy set for the process is the helper's too.
TEST(HelperFetch, GoesThroughTheProcesssProxy)
{
    ScriptedHttpServer proxy;
    proxy.enqueue(HttpScript::json(200, "{}"));
    HttpClient::setProxyUrl(QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()));
    // Names under .invalid never resolve, so an answer can only have come through the proxy.
    const Outcome outcome = inHelper(QUrl(QStringLiteral("http://catalogue.invalid/api.json")), 1024);
    // The proxy setting is process-wide. It is cleared before the first ASSERT, which would
    // otherwise leave the test early and pass the proxy on to later tests.
    HttpClient::setProxyUrl(QString());
    ASSERT_EQ(proxy.requestCount(), 1);
    EXPECT_EQ(proxy.requests().at(0).header("Host"), QByteArray("catalogue.invalid"));
    ASSERT_TRUE(std::holds_alternative<FetchedDocument>(outcome.result));
    EXPECT_EQ(std::get<FetchedDocument>(outcome.result).body, "{}");
}

// Stopped while the server holds its answer back: the fetch ends as
// cancelled and the helper with it (its connection closes).
TEST(HelperFetch, StoppingEndsTheHelper)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript().stall());
    std::stop_source stop;
    QCoro::Task<FetchedDocument> fetching = fetchInHelper(server.url("/api.json"), 1024, stop.get_token());
    // Stopping only once the request has arrived makes sure that a running fetch is interrupted,
    // not one that has yet to start.
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(10)));
    stop.request_stop();
    EXPECT_THROW(test::await(std::move(fetching)), Cancelled);
    EXPECT_TRUE(server.waitForClientClose(server.requests().at(0).connection, std::chrono::seconds(10)));
}

// Output that is no answer (a helper killed half-way) is told apart from one.
TEST(HelperFetch, ReadsOnlyWholeAnswers)
{
    using namespace helperfetch;
    const std::optional<FetchedDocument> whole = readAnswer(statusAnswer(200, "body\nwith lines"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, "body\nwith lines");
    // In turn: no output, a status line without its newline, a status that is no number, an error
    // line with a single number, and an unknown first word. Each must give an empty optional, not
    // an exception.
    for (const QByteArray &output : {QByteArray(), QByteArray("status 200"), QByteArray("status x\n"),
                                    QByteArray("error 1\nmessage"), QByteArray("hello\n")})
        EXPECT_FALSE(readAnswer(output)) << output.toStdString();
    try {
        // readAnswer() throws a well-formed error answer as an HttpError, so the line after it is
        // reached only if nothing was thrown.
        readAnswer(errorAnswer(int(HttpError::Kind::Tls), 60, QStringLiteral("Ünknown certificate")));
        ADD_FAILURE() << "no error";
    } catch (const HttpError &e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::Tls);
        EXPECT_EQ(e.curlCode(), 60);
        EXPECT_EQ(e.message(), QStringLiteral("Ünknown certificate"));
    }
    // Here the optional and the variant keep three results apart: empty for output that cannot be
    // read, an HttpError for a reported failure, and a document otherwise. The error line with one
    // number below must therefore come back empty, not as a failure.
    const std::optional<FetchedOrFailed> failed =
        readAnswerOrFailure(errorAnswer(int(HttpError::Kind::Connect), 7, QStringLiteral("Ünreachable")));
    ASSERT_TRUE(failed && std::holds_alternative<HttpError>(*failed));
    EXPECT_EQ(std::get<HttpError>(*failed).kind(), HttpError::Kind::Connect);
    EXPECT_EQ(std::get<HttpError>(*failed).curlCode(), 7);
    EXPECT_EQ(std::get<HttpError>(*failed).message(), QStringLiteral("Ünreachable"));
    EXPECT_FALSE(readAnswerOrFailure("error 1\nmessage"));
}
