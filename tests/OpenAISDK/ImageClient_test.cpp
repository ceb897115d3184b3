// The image client against the scripted server: the body it sends per model,
// header precedence, whole answers and their errors, and streamed answers
// line by line.
#include "OpenAISDK/EventStreamBody.h"
#include "OpenAISDK/OpenAIError.h"
#include "OpenAISDK/OpenAIImageClient.h"
#include "SdkTestSupport.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

using ImageData = OpenAIImageResponse::ImageData;

} // namespace

namespace velmora {
// Must stand in the namespace of the printed type, because gtest finds it by argument-dependent
// lookup. A missing revised prompt prints as a dash, so failed comparisons stay readable.
void PrintTo(const OpenAIImageResponse::ImageData &image, std::ostream *out)
{
    *out << "{" << image.b64Json.toStdString() << ", " << image.revisedPrompt.value_or(QStringLiteral("-")).toStdString()
         << "}";
}
} // namespace velmora

namespace {

// Fixes the prompt so that a row states only what it varies. An optional left empty means the
// caller did not choose, which is different from a stream value of false.
OpenAIImageRequest request(QString model, std::optional<QString> format = std::nullopt,
                           std::optional<bool> stream = std::nullopt)
{
    return {QStringLiteral("a red fox"), std::move(model), std::move(format), stream};
}

} // namespace

TEST(OpenAIImageClient, BodyPerModelAndCall)
{
    struct Case {
        const char *name;
        OpenAIImageRequest request;
        bool streamed;
        const char *expected;
    };
    // A model named gpt-image gets no response_format unless the caller gives one, while dall-e-3
    // gets b64_json by default. A caller's stream value of false is kept for a whole answer but
    // overridden by the streamed call, as the last two rows show with the same request.
    const Case cases[] = {
        {"gpt-image leaves the format out", request(QStringLiteral("gpt-image-1")), false,
         R"({"model":"gpt-image-1","prompt":"a red fox"})"},
        {"other models ask for base64", request(QStringLiteral("dall-e-3")), false,
         R"({"model":"dall-e-3","prompt":"a red fox","response_format":"b64_json"})"},
        {"a caller's format is sent unchanged", request(QStringLiteral("dall-e-3"), QStringLiteral("url")), false,
         R"({"model":"dall-e-3","prompt":"a red fox","response_format":"url"})"},
        {"gpt-image keeps a caller's format", request(QStringLiteral("gpt-image-1"), QStringLiteral("png")), false,
         R"({"model":"gpt-image-1","prompt":"a red fox","response_format":"png"})"},
        {"stream false is written", request(QStringLiteral("gpt-image-1"), std::nullopt, false), false,
         R"({"model":"gpt-image-1","prompt":"a red fox","stream":false})"},
        {"the streamed call always streams", request(QStringLiteral("gpt-image-1"), std::nullopt, false), true,
         R"({"model":"gpt-image-1","prompt":"a red fox","stream":true})"},
    };
    // Nothing is sent to this address: makeRequest only builds the request, so no server is
    // needed.
    const OpenAIImageClient client(QUrl(QStringLiteral("http://127.0.0.1:1/v1/images/generations")), bearerHeaders());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpRequest http = client.makeRequest(c.request, c.streamed);
        // Both sides are parsed before comparing, so member order and spacing do not matter, but
        // an extra or missing member does.
        EXPECT_EQ(json::parse(std::get<QByteArray>(http.body)), json::parse(c.expected));
        EXPECT_EQ(http.method, "POST");
        EXPECT_EQ(http.idleTimeout, std::chrono::seconds(300));
        EXPECT_EQ(http.headers.value("Content-Type"), "application/json");
        // A whole-answer request must carry no Accept header of the client's own; only the
        // streamed one names the event stream type.
        EXPECT_EQ(http.headers.value("Accept"), c.streamed ? std::optional<QByteArray>("text/event-stream") : std::nullopt);
        EXPECT_EQ(http.headers.value("Authorization"), "Bearer k");
    }
}

TEST(OpenAIImageClient, CallerHeadersReplaceTheClientsOwn)
{
    HttpHeaders extra;
    // Written in lower case on purpose of the check below: header names match without regard to
    // case, so this must replace the client's Content-Type.
    extra.add("content-type", "application/vnd.images+json");
    extra.add("Accept", "application/x-ndjson");
    const OpenAIImageClient client(QUrl(QStringLiteral("http://127.0.0.1:1/i")), extra);
    // The streamed form is built because only there does the client have an Accept value of its
    // own to be replaced.
    const HttpRequest http = client.makeRequest(request(QStringLiteral("dall-e-3")), true);
    // Asking for all the values shows that the header was replaced; a second one added beside it
    // would make the list longer.
    EXPECT_EQ(http.headers.values("Content-Type"), QList<QByteArray>{"application/vnd.images+json"});
    EXPECT_EQ(http.headers.values("Accept"), QList<QByteArray>{"application/x-ndjson"});
}

TEST(OpenAIImageClient, WholeAnswers)
{
    ScriptedHttpServer server;
    const OpenAIImageClient client(server.url("/v1/images/generations"), bearerHeaders());

    // Replies are queued before the call that uses them, and each call in this test consumes one,
    // so the order of these blocks matters only within each pair.
    server.enqueue(HttpScript::json(
        200, R"({"created":1,"data":[{"b64_json":"QUJD"},{"b64_json":"REVG","revised_prompt":"a fox, red"}]})"));
    const QList<ImageData> two = await(client.generateImages(request(QStringLiteral("dall-e-3"))));
    // Images keep the order of the answer, and the base64 text is handed on undecoded.
    EXPECT_EQ(two, (QList<ImageData>{{QStringLiteral("QUJD"), std::nullopt},
                                     {QStringLiteral("REVG"), QStringLiteral("a fox, red")}}));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().at(0).path, "/v1/images/generations");
    EXPECT_EQ(server.requests().at(0).header("authorization"), "Bearer k");

    // A well-formed answer with an empty list is an error of its own kind, so a caller who gets a
    // list back can rely on at least one image.
    server.enqueue(HttpScript::json(200, R"({"data":[]})"));
    auto empty = failureOf(client.generateImages(request(QStringLiteral("dall-e-3"))));
    ASSERT_TRUE(as<ImageClientError>(empty));
    EXPECT_EQ(as<ImageClientError>(empty)->message(), "No images were generated");

    server.enqueue(HttpScript::json(200, R"({"data":[{"revised_prompt":"x"}]})"));
    auto undecodable = failureOf(client.generateImages(request(QStringLiteral("dall-e-3"))));
    ASSERT_TRUE(as<DecodingError>(undecodable)) << "an entry without b64_json is a decoding error, not an empty answer";
    EXPECT_EQ(as<DecodingError>(undecodable)->kind(), DecodingError::Kind::KeyNotFound);

    server.enqueue(HttpScript::json(401, R"({"error":{"message":"bad key","code":"invalid_api_key"}})"));
    auto refused = as<OpenAIError>(failureOf(client.generateImages(request(QStringLiteral("dall-e-3")))));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), OpenAIError::Kind::ApiError);
    // The description joins the server's code and message; the HTTP status 401 does not appear in
    // it.
    EXPECT_EQ(refused->description(), "Error invalid_api_key: bad key");
}

TEST(OpenAIImageClient, StreamedAnswersLineByLine)
{
    struct Case {
        const char *name;
        QByteArray body;
        QList<ImageData> expected;
    };
    // A data line counts only with a blank after the colon, and its object needs a type or a data
    // list. So in the row of skipped lines QQ-style values without either are lost and only Mw==
    // arrives, although its line has no final newline. In the end-marker row the padded marker
    // stops reading before Mg==, whereas data:[DONE] without the blank stops nothing. A bad UTF-8
    // byte becomes U+FFFD instead of failing the line.
    const Case cases[] = {
        {"an event with b64_json yields one image whatever its type",
         "event: image_generation.partial_image\n"
         "data: {\"type\":\"image_generation.partial_image\",\"b64_json\":\"AAA=\"}\n\n"
         "data: {\"type\":\"image_generation.completed\",\"b64_json\":\"QkJC\",\"revised_prompt\":\"r\"}\n\n",
         {{QStringLiteral("AAA="), std::nullopt}, {QStringLiteral("QkJC"), QStringLiteral("r")}}},
        {"an event with neither b64_json nor data yields nothing",
         "data: {\"type\":\"image_generation.started\"}\n\n", {}},
        {"a whole answer on a data line yields its images in order",
         "data: {\"data\":[{\"b64_json\":\"MQ==\"},{\"b64_json\":\"Mg==\"}]}\n\n",
         {{QStringLiteral("MQ=="), std::nullopt}, {QStringLiteral("Mg=="), std::nullopt}}},
        {"the end marker is found after trimming, and nothing after it is read",
         "data: {\"type\":\"t\",\"b64_json\":\"MQ==\"}\n  data: [DONE]  \ndata: {\"b64_json\":\"Mg==\"}\n",
         {{QStringLiteral("MQ=="), std::nullopt}}},
        {"a marker without the blank is an ordinary line",
         "data:[DONE]\ndata: {\"type\":\"t\",\"b64_json\":\"Mg==\"}\n", {{QStringLiteral("Mg=="), std::nullopt}}},
        {"comments, event lines, events without a type and undecodable data are skipped",
         ": keep-alive\nevent: x\ndata: not json\ndata:{\"type\":\"t\",\"b64_json\":\"MQ==\"}\ndata: {\"b64_json\":\"MA==\"}\ndata: {\"type\":\"t\",\"b64_json\":\"Mw==\"}",
         {{QStringLiteral("Mw=="), std::nullopt}}},
        {"invalid UTF-8 in a data line does not lose the image",
         "data: {\"type\":\"t\",\"b64_json\":\"NA==\",\"revised_prompt\":\"a\xff\"}\n",
         {{QStringLiteral("NA=="), QStringLiteral("a\uFFFD")}}},
    };
    ScriptedHttpServer server;
    const OpenAIImageClient client(server.url("/images"), bearerHeaders());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(eventStream(c.body, {3, 17}));
        // Two stages: awaiting the call yields the stream once the server has accepted the
        // request, and draining it then collects the images along with the error that ended it, if
        // there was one.
        const Drained<ImageData> got = drain(await(client.streamImages(request(QStringLiteral("gpt-image-1")))));
        EXPECT_EQ(got.values, c.expected);
        // Skipped lines must not surface as an error, even in the row whose data is not JSON.
        EXPECT_FALSE(got.error) << got.errorText().toStdString();
    }
    // The fallback is false, so a body without the stream member fails here as well.
    EXPECT_EQ(bodyJson(server.requests().at(0)).value("stream", false), true);
    EXPECT_EQ(server.requests().at(0).header("accept"), "text/event-stream");
}

TEST(OpenAIImageClient, StreamedCallFailures)
{
    ScriptedHttpServer server;
    const OpenAIImageClient client(server.url("/images"), bearerHeaders());

    // A refused request fails while the call is awaited, so the caller never receives a stream to
    // drain.
    server.enqueue(HttpScript::json(401, R"({"error":{"message":"bad key"}})"));
    auto refused = as<OpenAIError>(failureOf(client.streamImages(request(QStringLiteral("dall-e-3")))));
    ASSERT_TRUE(refused) << "the error comes from the call, not the stream";
    EXPECT_EQ(refused->kind(), OpenAIError::Kind::ApiError);

    // The body is a valid whole answer, yet the streamed call does not fall back to decoding it;
    // the content type alone decides.
    server.enqueue(HttpScript::json(200, R"({"data":[{"b64_json":"QUJD"}]})"));
    auto notStream = as<EventStreamError>(failureOf(client.streamImages(request(QStringLiteral("dall-e-3")))));
    ASSERT_TRUE(notStream) << "a 200 answer that is no event stream is refused";
    EXPECT_EQ(notStream->message(), "The server's reply is not an event stream (content type application/json).");

    // The head and one complete event arrive, then the connection is reset before the chunked body
    // has been ended properly.
    server.enqueue(HttpScript()
                       .head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
                       .body("data: {\"type\":\"t\",\"b64_json\":\"QUJD\"}\n\n")
                       .reset());
    const Drained<ImageData> cut = drain(await(client.streamImages(request(QStringLiteral("dall-e-3")))));
    // The image that came before the break is still delivered; the error follows it instead of
    // discarding it.
    EXPECT_EQ(cut.values.size(), 1);
    EXPECT_TRUE(as<HttpError>(cut.error)) << "a transfer that breaks ends the stream with its error";
}
