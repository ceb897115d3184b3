// The vendors' image clients end to end against the scripted server: the
// OpenAI-style adapter, Azure that has none, and the cloud's three routes.
#include "LLMClients/MediaClients/MediaTestSupport.h"
#include "LLMClients/VendorClients/AzureOpenAIClient.h"
#include "LLMClients/VendorClients/CloudLLMClient.h"
#include "LLMClients/VendorClients/OpenAIClient.h"
#include "LLMClients/VendorClients/XaiClient.h"

#include "Foundation/Json.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Scheme, host and port with no trailing slash, so that each test can append its own base path.
QString imageOrigin(const ScriptedHttpServer &server)
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server.port());
}

// One image with a revised prompt and one without, so a single answer covers both forms of the
// optional text.
const QByteArray twoImages = R"({"created":1,"data":[{"b64_json":"aGVsbG8=","revised_prompt":"a red cat"},{"b64_json":"d29ybGQ="}]})";

} // namespace

TEST(Images, TheAdapterAsksTheImagesEndpoint)
{
    // Answers are served in the order they were queued, one for each request, so the three below
    // match the three calls that follow.
    ScriptedHttpServer server;
    server.enqueue(HttpScript::json(200, twoImages));
    server.enqueue(HttpScript::json(200, twoImages));
    server.enqueue(HttpScript::json(200, twoImages));
    // The two base URLs differ in their path, "/v1" and "/x/v1", to show that the adapter keeps it
    // and appends "/images/generations".
    OpenAIClient openAI(QStringLiteral("sk"), std::nullopt, std::nullopt, {}, imageOrigin(server) + QStringLiteral("/v1"));
    XaiClient xai(QStringLiteral("xk"), {}, imageOrigin(server) + QStringLiteral("/x/v1"));

    // The base64 data is passed on undecoded, and a missing revised_prompt becomes nullopt, not an
    // empty string.
    const QList<GeneratedImage> expected{{QStringLiteral("aGVsbG8="), QStringLiteral("a red cat")}, {QStringLiteral("d29ybGQ="), std::nullopt}};
    EXPECT_EQ(await(openAI.generateImages(QStringLiteral("a cat"), QStringLiteral("dall-e-3"))), expected);
    EXPECT_EQ(await(openAI.generateImages(QStringLiteral("a cat"), QStringLiteral("gpt-image-1"))), expected);
    EXPECT_EQ(await(xai.generateImages(QStringLiteral("a cat"), QStringLiteral("grok-imagine-image"))), expected);

    const auto requests = server.requests();
    EXPECT_EQ(requests[0].path, "/v1/images/generations");
    EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer sk"));
    // dall-e-3 has to be asked for base64 explicitly; the second request, for gpt-image-1, must
    // leave the field out.
    EXPECT_EQ(json::parse(requests[0].body).value("response_format", Json()), "b64_json");
    EXPECT_FALSE(json::parse(requests[1].body).contains("response_format")) << "gpt-image models answer base64 anyway";
    EXPECT_EQ(requests[2].path, "/x/v1/images/generations");
    EXPECT_EQ(requests[2].header("Authorization"), QByteArray("Bearer xk"));
}

// Three streams with different endings, read in the order queued: one image then the end marker,
// one image then a broken connection, and the end marker alone.
TEST(Images, StreamsEndAtTheirSourcesEnd)
{
    ScriptedHttpServer server;
    server.enqueue(eventStreamScript("data: {\"type\":\"image_generation.completed\",\"b64_json\":\"aGk=\"}\n\n"
                                     "data: [DONE]\n\n"));
    // Sends one complete event and then resets the connection without closing the chunked body, so
    // the client sees a transfer error after a usable image.
    server.enqueue(HttpScript()
                       .head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
                       .body("data: {\"type\":\"image_generation.completed\",\"b64_json\":\"aGk=\"}\n\n")
                       .reset());
    server.enqueue(eventStreamScript("data: [DONE]\n\n"));
    OpenAIClient openAI(QStringLiteral("sk"), std::nullopt, std::nullopt, {}, imageOrigin(server));

    const auto one = await(readAll(openAI.streamImages(QStringLiteral("a cat"), QStringLiteral("gpt-image-1"))));
    ASSERT_FALSE(one.error) << one.errorText().toStdString();
    EXPECT_EQ(one.values, (QList<GeneratedImage>{{QStringLiteral("aGk="), std::nullopt}}));
    const auto failing = await(readAll(openAI.streamImages(QStringLiteral("a cat"), QStringLiteral("gpt-image-1"))));
    // The error must not swallow what came before it: the reader gets one value and the error
    // together.
    EXPECT_EQ(failing.values.size(), 1) << "the image before the failure arrives";
    EXPECT_TRUE(failing.error) << "then the transfer's failure";
    const auto empty = await(readAll(openAI.streamImages(QStringLiteral("a cat"), QStringLiteral("gpt-image-1"))));
    EXPECT_FALSE(empty.error) << "a stream without images is no failure";
    EXPECT_TRUE(empty.values.isEmpty());
    // Looks at the first request; the stream flag in the body is what asks the endpoint for events
    // instead of one JSON answer.
    EXPECT_EQ(json::parse(server.requests().at(0).body).value("stream", Json()), true);
}

TEST(Images, FailuresSayWhy)
{
    ScriptedHttpServer server;
    // A successful status with an empty data list counts as a failure on this route, unlike the
    // cloud's own route, where an empty list is a valid result.
    server.enqueue(HttpScript::json(200, R"({"created":1,"data":[]})"));
    server.enqueue(HttpScript::json(400, R"({"error":{"message":"Your request was rejected","code":"content_policy_violation"}})"));
    OpenAIClient openAI(QStringLiteral("sk"), std::nullopt, std::nullopt, {}, imageOrigin(server));
    EXPECT_EQ(callFailure(openAI.generateImages(QStringLiteral("a"), QStringLiteral("dall-e-3"))),
              QStringLiteral("No images were generated"));
    // The code from the error body goes between "Error" and the message. Without a code the text
    // is just "Error: m", as the cloud test shows.
    EXPECT_EQ(callFailure(openAI.streamImages(QStringLiteral("a"), QStringLiteral("dall-e-3"))),
              QStringLiteral("Error content_policy_violation: Your request was rejected"));

    // Pointed at the same server so that a request sent by mistake would raise the count above the
    // two made by the OpenAI client.
    AzureOpenAIClient azure(QStringLiteral("k"), imageOrigin(server));
    EXPECT_EQ(callFailure(azure.generateImages(QStringLiteral("a"), QStringLiteral("dall-e-3"))), QStringLiteral("Unimplemented"));
    EXPECT_EQ(callFailure(azure.streamImages(QStringLiteral("a"), QStringLiteral("dall-e-3"))), QStringLiteral("Unimplemented"));
    EXPECT_EQ(server.requestCount(), 2) << "Azure sends nothing";
}

// The model name alone picks the route: the OpenAI names go to "/openai/v1", the Grok name to the
// cloud's own endpoint and the Gemini name to "/gemini". One client with one token serves all
// three.
TEST(Images, TheCloudsThreeRoutes)
{
    ScriptedHttpServer server;
    const QString o = imageOrigin(server);
    CloudLLMClient cloud(QStringLiteral("tok"), o + QStringLiteral("/1.1"), o);

    for (const char *model : {"dall-e-3", "gpt-image-1.5", "gpt-image-1-mini"}) {
        server.enqueue(HttpScript::json(200, twoImages));
        EXPECT_EQ(await(cloud.generateImages(QStringLiteral("a cat"), QString::fromUtf8(model))).size(), 2) << model;
        // The server keeps every request it has received, so the one just sent is the last.
        const RecordedRequest sent = server.requests().last();
        EXPECT_EQ(sent.path, "/openai/v1/images/generations") << model;
        EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer tok"));
    }

    // The cloud's own answer is a bare list of base64 strings, so these images have no text.
    server.enqueue(HttpScript::json(200, R"({"image_data":["aGk=","aG8="]})"));
    EXPECT_EQ(await(cloud.generateImages(QStringLiteral("a cat"), QStringLiteral("grok-imagine-image"))),
              (QList<GeneratedImage>{{QStringLiteral("aGk="), std::nullopt}, {QStringLiteral("aG8="), std::nullopt}}));
    const RecordedRequest own = server.requests().last();
    // The path starts with "/1", not with the "/1.1" of the first URL given to the constructor.
    EXPECT_EQ(own.path, "/1/images/generations");
    // Compared as parsed JSON, so key order and spacing do not matter, but an extra or missing
    // field fails. The size, the count of 1 and the empty negative prompt are sent although the
    // caller gave none of them.
    EXPECT_EQ(json::parse(own.body), Json::parse(R"({"model":"grok-imagine-image","prompt":"a cat","negativePrompt":"",)"
                                                 R"("width":1024,"height":1024,"num":1})"));
    // A missing image_data is treated like an empty one: no images and no error. The stream form
    // below agrees and ends without a value.
    server.enqueue(HttpScript::json(200, "{}"));
    EXPECT_TRUE(await(cloud.generateImages(QStringLiteral("a cat"), QStringLiteral("grok-imagine-image"))).isEmpty());
    server.enqueue(HttpScript::json(200, R"({"image_data":[]})"));
    const auto none = await(readAll(cloud.streamImages(QStringLiteral("a cat"), QStringLiteral("grok-imagine-image"))));
    EXPECT_FALSE(none.error);
    EXPECT_TRUE(none.values.isEmpty());
    server.enqueue(HttpScript::json(500, R"({"error":{"message":"m"}})"));
    EXPECT_EQ(callFailure(cloud.generateImages(QStringLiteral("a cat"), QStringLiteral("grok-imagine-image"))),
              QStringLiteral("Error: m"));

    // Gemini's images through a Gemini client under "/gemini" with the token
    // as a bearer key; only the very first image carries the model's text.
    server.enqueue(HttpScript::json(200, R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png","data":"QQ=="}},)"
                                         R"({"inlineData":{"mimeType":"image/png","data":"Qg=="}},{"text":"two cats"}]}}]})"));
    // The text part comes after both images in the answer and is still attached to the first, so
    // the parts have to be read to the end before the images are handed out.
    EXPECT_EQ(await(cloud.generateImages(QStringLiteral("a cat"), QStringLiteral("gemini-2.5-flash-image"))),
              (QList<GeneratedImage>{{QStringLiteral("QQ=="), QStringLiteral("two cats")}, {QStringLiteral("Qg=="), std::nullopt}}));
    const RecordedRequest gemini = server.requests().last();
    EXPECT_EQ(gemini.path, "/gemini/v1beta/models/gemini-2.5-flash-image:generateContent");
    EXPECT_EQ(gemini.header("Authorization"), QByteArray("Bearer tok"));
    // The first event has text but no image. It yields nothing, and its "first" is not saved for a
    // later image.
    server.enqueue(eventStreamScript(
        "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"first\"}]}}]}\n\n"
        "data: {\"candidates\":[{\"content\":{\"parts\":[{\"inlineData\":{\"mimeType\":\"image/png\",\"data\":\"QQ==\"}},{\"text\":\"a\"}]}}]}\n\n"
        "data: {\"candidates\":[{\"content\":{\"parts\":[{\"inlineData\":{\"mimeType\":\"image/png\",\"data\":\"Qg==\"}},{\"text\":\"b\"}]}}]}\n\n"));
    const auto streamed = await(readAll(cloud.streamImages(QStringLiteral("a cat"), QStringLiteral("gemini-2.5-flash-image"))));
    ASSERT_FALSE(streamed.error) << streamed.errorText().toStdString();
    // The first image takes "a" from its own event. The second has "b" beside it, but gets nullopt
    // because only the first image of the whole stream carries text.
    EXPECT_EQ(streamed.values, (QList<GeneratedImage>{{QStringLiteral("QQ=="), QStringLiteral("a")}, {QStringLiteral("Qg=="), std::nullopt}}));
    // Streaming differs from the plain call in the method named at the end of the path:
    // streamGenerateContent in place of generateContent.
    EXPECT_EQ(server.requests().last().path, "/gemini/v1beta/models/gemini-2.5-flash-image:streamGenerateContent");
    // An answer with text but no picture is an error on this route. The message says HTTP 500
    // although the server answered 200, so that status comes from the client.
    server.enqueue(HttpScript::json(200, R"({"candidates":[{"content":{"parts":[{"text":"no picture"}]}}]})"));
    EXPECT_EQ(callFailure(cloud.generateImages(QStringLiteral("a cat"), QStringLiteral("gemini-2.5-flash-image"))),
              QStringLiteral("HTTP 500: No image data in response"));
}
