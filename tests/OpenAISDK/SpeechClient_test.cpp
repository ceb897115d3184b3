// The speech client against the scripted server: the request body of both
// calls, header precedence, status handling and the event-line rules of the
// streamed call.
#include "OpenAISDK/OpenAIError.h"
#include "OpenAISDK/OpenAISpeechClient.h"
#include "SdkTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velmora;
using namespace velmora::test;

namespace {

// Instructions and stream format start unset, so a test that needs either one assigns it.
OpenAISpeechRequest speechRequest(double speed = 1.0)
{
    return {QStringLiteral("tts-1"), QStringLiteral("alloy"), QStringLiteral("Hello"), speed,
            OpenAISpeechResponseFormat::opus, std::nullopt, std::nullopt};
}

} // namespace

TEST(OpenAISpeechRequest, EncodesAndDecodesItsKeys)
{
    OpenAISpeechRequest request = speechRequest(1.5);
    // Writing uses response_format and stream_format, whereas the reading check below takes
    // responseFormat and streamFormat. The two directions are therefore not mirror images.
    EXPECT_EQ(request.toJson(), json::parse(R"({"model":"tts-1","voice":"alloy","input":"Hello","speed":1.5,
                                                "response_format":"opus"})"));
    request.instructions = QStringLiteral("cheerful");
    request.streamFormat = OpenAISpeechRequest::StreamFormat::audio;
    EXPECT_EQ(request.toJson(), json::parse(R"({"model":"tts-1","voice":"alloy","input":"Hello","speed":1.5,
                                                "response_format":"opus","instructions":"cheerful",
                                                "stream_format":"audio"})"));
    // The record's own keys are the field names.
    EXPECT_EQ(OpenAISpeechRequest::fromJson(json::parse(R"({"model":"tts-1","voice":"alloy","input":"Hello",
        "speed":1.5,"responseFormat":"opus","instructions":"cheerful","streamFormat":"audio"})")),
              request);
    // Format names are compared with their case, so the upper-case name is refused and not mapped
    // to a default.
    EXPECT_THROW(OpenAISpeechRequest::fromJson(json::parse(R"({"model":"m","voice":"v","input":"i","speed":1,
        "responseFormat":"MP3"})")),
                 DecodingError);
    // Infinity has no JSON number, so encoding throws.
    EXPECT_THROW(speechRequest(std::numeric_limits<double>::infinity()).toJson(), EncodingError);

    EXPECT_EQ(openAISpeechResponseFormat(QStringLiteral("wav")), OpenAISpeechResponseFormat::wav);
    EXPECT_EQ(openAISpeechResponseFormat(QStringLiteral("Wav")), std::nullopt);
    EXPECT_EQ(openAISpeechStreamFormat(QStringLiteral("sse")), OpenAISpeechRequest::StreamFormat::sse);
    EXPECT_EQ(openAISpeechStreamFormat(QStringLiteral("SSE")), std::nullopt);
}

TEST(OpenAISpeechClient, WholeAudio)
{
    ScriptedHttpServer server;
    HttpHeaders headers;
    headers.add("Authorization", "Bearer k");
    headers.add("Content-Type", "application/vnd.tts+json");
    const OpenAISpeechClient client(server.url("/v1/audio/speech"), headers);

    // The length is given because the bytes contain a zero. Without it the array would stop after
    // "ID3" and hold three bytes, not six.
    const QByteArray audio("ID3\x00\x01\xff", 6);
    server.enqueue(HttpScript().head(200, {{"Content-Type", "audio/mpeg"}}).body(audio));
    EXPECT_EQ(await(client.speech(speechRequest(5.0))), audio);
    const RecordedRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.path, "/v1/audio/speech");
    EXPECT_EQ(sent.header("content-type"), "application/vnd.tts+json") << "a caller's header replaces the client's";
    EXPECT_EQ(sent.header("authorization"), "Bearer k");
    EXPECT_NE(sent.header("accept"), "text/event-stream");
    const Json body = bodyJson(sent);
    EXPECT_EQ(body["speed"], 5.0) << "the whole-audio call sends the speed unclamped";
    // Neither optional was set on the request, so neither key is sent.
    EXPECT_FALSE(body.contains("stream_format"));
    EXPECT_FALSE(body.contains("instructions"));

    server.enqueue(HttpScript::json(201, R"({"ok":true})"));
    auto created = as<OpenAIError>(failureOf(client.speech(speechRequest())));
    ASSERT_TRUE(created) << "201 is a failure like any status but 200";
    EXPECT_EQ(created->statusCode(), 201);

    // The whole-audio call reports this as an ApiError, while the streamed call below gives an
    // HttpError for the same answer.
    server.enqueue(HttpScript::json(401, R"({"error":{"message":"bad key"}})"));
    auto refused = as<OpenAIError>(failureOf(client.speech(speechRequest())));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), OpenAIError::Kind::ApiError);
}

TEST(OpenAISpeechClient, StreamedAudio)
{
    ScriptedHttpServer server;
    HttpHeaders headers;
    headers.add("Authorization", "Bearer k");
    const OpenAISpeechClient client(server.url("/v1/audio/speech"), headers);

    // A line counts only if it starts with "data: ", blank included. The rest is decoded if it is
    // strict base64 and otherwise passed on as its own bytes. An exact [DONE] ends the stream, so
    // the final line, which would decode to "DEF", is never delivered. The eleven lines thus yield
    // six chunks, one of them empty.
    const QByteArray body = ": comment\n"
                            "data: QUJD\n"                                         // base64: decoded
                            "data: {\"type\":\"speech.audio.done\"}\n"             // not base64: its text
                            "data:ignored\n"                                       // no blank: skipped
                            "data: \n"                                             // empty text is base64
                            "data: QUJD \n"                                        // white space: not base64
                            "data: [DONE] \n"                                      // not the marker
                            "data:[DONE]\n"                                        // not the marker either
                            "data: QUI=\n"
                            "data: [DONE]\n"
                            "data: REVG\n";
    // Offset 5 falls inside the comment line and offset 40 inside the JSON line, so lines have to
    // be joined across pieces before they are read.
    server.enqueue(eventStream(body, {5, 40}));
    OpenAISpeechRequest request = speechRequest(5.0);
    // Set to audio on purpose: the streamed call must still send "sse", as checked below.
    request.streamFormat = OpenAISpeechRequest::StreamFormat::audio;
    // The inner await yields the channel and drain then reads it, so a refused request fails
    // before there is any channel.
    const Drained<QByteArray> chunks = drain(await(client.streamSpeech(request)));
    EXPECT_FALSE(chunks.error);
    EXPECT_EQ(chunks.values, (QList<QByteArray>{"ABC", R"({"type":"speech.audio.done"})", "", "QUJD ", "[DONE] ", "AB"}));
    const RecordedRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.header("accept"), "text/event-stream");
    const Json sentBody = bodyJson(sent);
    // The streamed call limits the speed: 5.0 is lowered to 4.0 here, and 0.1 is raised to 0.25 in
    // the next request.
    EXPECT_EQ(sentBody["speed"], 4.0);
    EXPECT_EQ(sentBody["stream_format"], "sse");

    server.enqueue(eventStream("data: QUJD\n"));
    const Drained<QByteArray> unended = drain(await(client.streamSpeech(speechRequest(0.1))));
    EXPECT_EQ(unended.values, QList<QByteArray>{"ABC"});
    EXPECT_FALSE(unended.error) << "a body without the marker still ends normally";
    EXPECT_EQ(bodyJson(server.requests().at(1))["speed"], 0.25);

    server.enqueue(HttpScript::json(401, R"({"error":{"message":"bad key"}})"));
    auto refused = as<OpenAIError>(failureOf(client.streamSpeech(speechRequest())));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), OpenAIError::Kind::HttpError) << "the streamed call does not read the error body";
    EXPECT_EQ(refused->description(), "Unexpected http code 401 Unauthorized");
}

// Malformed input gives nullopt and no partial result. The streamed call depends on this to tell
// audio from plain text.
TEST(OpenAISpeechClient, StrictBase64)
{
    // Empty text is valid and decodes to no bytes, which is why the bare "data: " line above gives
    // an empty chunk.
    EXPECT_EQ(decodeStrictBase64(""), QByteArray());
    EXPECT_EQ(decodeStrictBase64("QUJD"), "ABC");
    // Four characters carry three bytes, and each padding sign takes one away: "QUI=" gives two
    // bytes and "QQ==" gives one.
    EXPECT_EQ(decodeStrictBase64("QUI="), "AB");
    EXPECT_EQ(decodeStrictBase64("QQ=="), "A");
    // The refused forms cover a length that is not a multiple of four, padding in the middle or in
    // excess, white space including a final line break, and the URL alphabet's "-" and "_".
    for (const char *bad : {"QUI", "QU=I", "Q===", "QU JD", "QUJD\n", "QU-_", "QUJ=QUJD", "====", "[DONE]"})
        EXPECT_EQ(decodeStrictBase64(bad), std::nullopt) << bad;
}
