// The Gemini client and chat client against the scripted server: reply
// transcripts, the request a chat becomes, the thinking settings per model
// family, the part and call records, images and speech.
#include "Foundation/Json.h"
#include "GeminiSDK/GeminiSpeechClient.h"
#include "LLMClients/NativeClients/GeminiChatClient.h"
#include "NativeClientTestSupport.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

using Effort = ChatCompletionsRequest::ThinkingEffort;

// Frames each chunk as one server-sent event, closed by a blank line. Chunks are not checked, so a
// test can send a line that is not JSON.
QByteArray geminiEvents(const QList<QByteArray> &chunks)
{
    QByteArray body;
    for (const QByteArray &c : chunks)
        body += "data: " + c + "\r\n\r\n";
    return body;
}

// A successful streaming reply: the events go out as one body with chunked framing under status
// 200.
HttpScript streamOf(const QList<QByteArray> &chunks)
{
    return HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body(geminiEvents(chunks));
}

// Replaces the generated id in tool starts, which differs from run to run, with a fixed mark:
// "toolStart 100 abc get_time" becomes "toolStart 100 <id> get_time". Other events pass unchanged,
// as toolEnd carries no id.
QStringList withoutIds(QStringList events)
{
    for (QString &e : events) {
        if (e.startsWith(u"toolStart"))
            e = e.section(u' ', 0, 1) + QStringLiteral(" <id> ") + e.section(u' ', 3);
    }
    return events;
}

} // namespace

TEST(GeminiChatClient, ReplyTranscripts)
{
    // The expected events include those delivered before an error. The last two fields can be left
    // out for a stream that ends well; failedAtCall separates a request refused outright from a
    // stream that breaks midway.
    struct Case {
        const char *name;
        HttpScript script;
        QStringList expected;
        QString error;
        bool failedAtCall = false;
    };
    // Thoughts use index -1 and text index 0, across chunks. The second chunk of the first case
    // has snake_case keys, which must be read like camelCase ones, and its usage is reported
    // before its text. Counts missing from the usage become 0, while a missing cached count prints
    // as "-". The undecodable line is skipped without ending the stream. The finish reason passes
    // through as sent, so a reply made of function calls still ends with "done STOP".
    std::vector<Case> cases = {
        {"thought then text over two chunks, usage, finish reason",
         streamOf({R"({"candidates":[{"content":{"role":"model","parts":[{"text":"hmm","thought":true},{"text":"Hel"},{"text":"lo"}]}}]})",
                   R"({"candidates":[{"content":{"parts":[{"text":"!"}]},"finish_reason":"STOP"}],"usage_metadata":{"prompt_token_count":3,"candidates_token_count":4,"thoughts_token_count":2,"total_token_count":9}})"}),
         {"thinkingStart -1", "thinking -1 hmm", "textStart 0", "text 0 Hel", "text 0 lo", "usage 3 4 9 cached=-", "text 0 !",
          "done STOP"}},
        {"two function calls get 100 and 101",
         streamOf({R"({"candidates":[{"content":{"parts":[{"functionCall":{"name":"get_time","args":{"tz":"UTC"}},"thoughtSignature":"sig"},{"functionCall":{"name":"f","args":{}}}]},"finishReason":"STOP"}]})"}),
         {"toolStart 100 <id> get_time", "toolEnd 100 {\"tz\":\"UTC\"}", "toolStart 101 <id> f", "toolEnd 101 {}", "done STOP"}},
        {"a usage-only chunk and an undecodable line",
         streamOf({R"({"usageMetadata":{"promptTokenCount":1}})", "not json", R"({"candidates":[{"content":{"parts":[]},"finishReason":"MAX_TOKENS"}]})"}),
         {"usage 1 0 0 cached=-", "done MAX_TOKENS"}},
        {"an error array ends the stream",
         streamOf({R"({"candidates":[{"content":{"parts":[{"text":"a"}]}}]})",
                   R"([{"error":{"code":503,"message":"overloaded","status":"UNAVAILABLE"}}])"}),
         {"textStart 0", "text 0 a"}, "Gemini API error 503: overloaded"},
        {"a reply without a finish reason is cut off",
         streamOf({R"({"candidates":[{"content":{"parts":[{"text":"a"}]}}]})"}), {"textStart 0", "text 0 a"},
         "The connection closed before the reply was complete."},
        {"an error array at 400", HttpScript::json(400, R"([{"error":{"code":400,"message":"bad","status":"INVALID_ARGUMENT"}}])"),
         {}, "Gemini API error 400: bad", true},
        {"an error object is reported with its body", HttpScript::json(403, R"({"error":{"code":403}})"), {},
         R"(HTTP 403: {"error":{"code":403}})", true},
        {"201 fails", HttpScript::json(201, "{}"), {}, "HTTP 201: {}", true},
    };
    ScriptedHttpServer server;
    // The trailing slash is cut from the base address because the client adds a path that starts
    // with one, as the recorded path below shows.
    GeminiChatClient client(GeminiClient(QStringLiteral("k"), server.url("/").toString().chopped(1)));
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each run uses up one scripted reply, so it is queued just before the call.
        server.enqueue(c.script);
        const Outcome got = await(runEvents(client, ChatCompletionsRequest(QStringLiteral("gemini-2.5-flash"), {ChatMessage::user(QStringLiteral("Hi"))}, false, 0.5)));
        // Checked for failing cases too: text that arrived before the error must still have been
        // delivered.
        EXPECT_EQ(withoutIds(got.events), c.expected);
        EXPECT_EQ(got.error, c.error);
        EXPECT_EQ(got.failedAtCall, c.failedAtCall);
    }
    // Every case sends the same request, so looking at the first is enough.
    const RecordedRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.path, "/v1beta/models/gemini-2.5-flash:streamGenerateContent");
    EXPECT_EQ(sent.query, "alt=sse");
    // The key travels in a header; the query above holds nothing but the stream format.
    EXPECT_EQ(sent.header("x-goog-api-key"), "k");
}

TEST(GeminiChatClient, Request)
{
    ChatCompletionsRequest request(QStringLiteral("gemini-2.5-pro"), {}, false, 0.7, 300);
    // The two calls differ on purpose: the first has parseable arguments and a thought signature,
    // the second has neither, so it is sent with empty args and no signature key.
    ToolCall a, b;
    a.id = QStringLiteral("A");
    a.function.name = QStringLiteral("get_time");
    a.function.arguments = QStringLiteral(R"({"tz":"UTC"})");
    a.thoughtSignature = QStringLiteral("sig");
    b.id = QStringLiteral("B");
    b.function.name = QStringLiteral("get_date");
    b.function.arguments = QStringLiteral("not json");
    // Only the first system message reaches the request; "x" is left out. The audio part is
    // dropped from the user turn, the assistant's empty text adds no part, and the empty user
    // message at the end adds no turn. Tool results carry just a call id, so their function names
    // are looked up from calls A and B.
    request.messages = {ChatMessage::system(QStringLiteral("Be brief")), ChatMessage::system(QStringLiteral("x")),
                        ChatMessage(ChatMessage::Role::user, {MessageContent::text(QStringLiteral("When?")),
                                                              MessageContent::audio(QByteArray("a"), QStringLiteral("audio/wav"))}),
                        ChatMessage(ChatMessage::Role::assistant, QString(), std::nullopt, QList<ToolCall>{a, b}),
                        ChatMessage(ChatMessage::Role::tool, QStringLiteral("12:00"), std::nullopt, std::nullopt, QStringLiteral("A")),
                        ChatMessage(ChatMessage::Role::tool, QStringLiteral("Monday"), std::nullopt, std::nullopt, QStringLiteral("B")),
                        ChatMessage(ChatMessage::Role::user, QString())};
    ChatCompletionsRequest::Tool tool;
    tool.function.name = QStringLiteral("get_time");
    request.tools = QList<ChatCompletionsRequest::Tool>{tool};
    // The server tool becomes an entry of its own after the function declarations.
    request.serverTools = QList<ChatCompletionsRequest::ServerTool>{ChatCompletionsRequest::ServerTool::search};
    // On this model, no effort still sends a thinking budget of 128 instead of leaving the setting
    // out.
    request.thinkingEffort = Effort::none;
    EXPECT_EQ(GeminiChatClient::makeRequest(request).toJson(), json::parse(R"({
        "systemInstruction":{"parts":[{"text":"Be brief"}]},
        "contents":[{"role":"user","parts":[{"text":"When?"}]},
                    {"role":"model","parts":[{"functionCall":{"name":"get_time","args":{"tz":"UTC"}},"thoughtSignature":"sig"},
                                             {"functionCall":{"name":"get_date","args":{}}}]},
                    {"role":"user","parts":[{"functionResponse":{"name":"get_time","response":{"result":"12:00"}}}]},
                    {"role":"user","parts":[{"functionResponse":{"name":"get_date","response":{"result":"Monday"}}}]}],
        "generationConfig":{"temperature":0.7,"maxOutputTokens":300,"thinkingConfig":{"includeThoughts":true,"thinkingBudget":128}},
        "tools":[{"functionDeclarations":[{"name":"get_time","parameters":{"type":"object","properties":{"result":{"type":"string","description":"The result of the function call"}}}}]},
                 {"googleSearch":{}}]})"));

    struct Row {
        const char *model;
        Effort effort;
        const char *expected; // "" for none
    };
    // The 2.5 models take a token budget and the 3 models a named level. Flash 2.5 has no setting
    // for none or fast, whereas Pro 2.5 falls back to 128 for none; -1 goes with the thinking
    // effort. The Gemini 3 Pro preview raises medium to "high" and turns none into "low", while 3
    // Flash keeps "medium". The last row shows that a capital letter and an underscore still
    // select the level form.
    const Row rows[] = {
        {"gemini-2.5-flash", Effort::none, ""},
        {"gemini-2.5-flash", Effort::fast, ""},
        {"gemini-2.5-pro", Effort::none, R"({"includeThoughts":true,"thinkingBudget":128})"},
        {"gemini-2.5-pro", Effort::high, R"({"includeThoughts":true,"thinkingBudget":16384})"},
        {"gemini-2.5-flash", Effort::high, R"({"includeThoughts":true,"thinkingBudget":10240})"},
        {"gemini-2.5-flash", Effort::thinking, R"({"includeThoughts":true,"thinkingBudget":-1})"},
        {"gemini-2.5-flash", Effort::minimal, R"({"includeThoughts":true,"thinkingBudget":512})"},
        {"gemini-3-pro-preview", Effort::none, R"({"includeThoughts":true,"thinkingLevel":"low"})"},
        {"gemini-3-pro-preview", Effort::medium, R"({"includeThoughts":true,"thinkingLevel":"high"})"},
        {"gemini-3-flash", Effort::medium, R"({"includeThoughts":true,"thinkingLevel":"medium"})"},
        {"Gemini_3-flash", Effort::fast, R"({"includeThoughts":true,"thinkingLevel":"minimal"})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.model) + " " + ChatCompletionsRequest::rawValue(row.effort).toStdString());
        const auto config = GeminiChatClient::thinkingConfig(QString::fromUtf8(row.model), row.effort);
        // A missing config is compared as a null Json, so the row fails with a readable difference
        // instead of reading an empty optional.
        if (*row.expected)
            EXPECT_EQ(config ? config->toJson() : Json(), json::parse(row.expected));
        else
            EXPECT_FALSE(config);
    }
    // The list given last names extra models that are supported besides the usual Gemini names.
    GeminiChatClient client(GeminiClient(QStringLiteral("k"), std::nullopt, GeminiClient::AuthType::apiKey,
                                         {QStringLiteral("my-tuned-model")}));
    EXPECT_TRUE(client.supportsModel(QStringLiteral("gemini-2.5-flash")));
    EXPECT_TRUE(client.supportsModel(QStringLiteral("my-tuned-model")));
    // Case matters here, unlike in the choice of thinking settings above, which accepted
    // "Gemini_3-flash".
    EXPECT_FALSE(client.supportsModel(QStringLiteral("Gemini-2.5-flash")));
}

TEST(GeminiRecords, PartsAndCalls)
{
    EXPECT_EQ(GeminiPart::fromJson(json::parse(R"({"text":"t","thought":true})")).toJson(), json::parse(R"({"text":"t","thought":true})"));
    // A thought flag that is not a boolean does not fail the part; it is read as plain text.
    EXPECT_TRUE(std::holds_alternative<GeminiPart::Text>(GeminiPart::fromJson(json::parse(R"({"text":"t","thought":"yes"})")).value));
    // When a part has both text and a function call, text wins.
    EXPECT_TRUE(std::holds_alternative<GeminiPart::Text>(GeminiPart::fromJson(json::parse(R"({"text":"t","functionCall":{"name":"f","args":{}}})")).value));
    // Inline data needs its data field; a type alone is an error.
    EXPECT_THROW(GeminiPart::fromJson(json::parse(R"({"inlineData":{"mimeType":"image/png"}})")), DecodingError);
    // A signature only accompanies a part and cannot be one by itself.
    EXPECT_THROW(GeminiPart::fromJson(json::parse(R"({"thoughtSignature":"s"})")), DecodingError);
    // Arguments may also arrive as Base64 text holding a JSON object. The key a_b must come
    // through unchanged, not turned into camelCase.
    const QByteArray object = QByteArray(R"({"a_b":1})").toBase64();
    EXPECT_EQ(GeminiFunctionCall::fromJson(json::parse(R"({"name":"f","args":")" + object + "\"}")).toJson(),
              json::parse(R"({"name":"f","args":{"a_b":1}})"));
    // Valid JSON that is an array gives empty arguments rather than an error.
    EXPECT_TRUE(GeminiFunctionCall::fromJson(json::parse(R"({"name":"f","args":")" + QByteArray("[1]").toBase64() + "\"}")).args.isEmpty());
    // A bare number throws where the array did not, and so does text that is not Base64.
    for (const QByteArray &bad : {QByteArray("5").toBase64(), QByteArray("!!"), QByteArray()})
        EXPECT_THROW(GeminiFunctionCall::fromJson(json::parse(R"({"name":"f","args":")" + bad + "\"}")), DecodingError) << bad.toStdString();
    // Arguments left out altogether are an error too, not an empty object.
    EXPECT_THROW(GeminiFunctionCall::fromJson(json::parse(R"({"name":"f"})")), DecodingError);
    EXPECT_EQ(GeminiTool{}.toJson(), json::parse("{}"));
    // The contents key is written even when there are no messages, whereas an empty tool writes no
    // keys.
    EXPECT_EQ(GeminiGenerateContentRequest{}.toJson(), json::parse(R"({"contents":[]})"));
    using Reply = GeminiGenerateContentResponse;
    // A content without the parts key is rejected, although the transcripts above accept an empty
    // parts array.
    EXPECT_THROW(Reply::fromJson(json::parse(R"({"candidates":[{"content":{"role":"model"}}]})")), DecodingError);
    // Within a whole reply a non-boolean thought flag does throw, in contrast to decoding the part
    // directly.
    EXPECT_THROW(Reply::fromJson(json::parse(R"({"candidates":[{"content":{"parts":[{"text":"x","thought":"no"}]}}]})")), DecodingError);
    EXPECT_EQ(GeminiClientError::httpError(503, std::nullopt).message(), "HTTP 503: Unknown error");
    // The message is built from the code and the text; the status string is not shown.
    EXPECT_EQ(GeminiClientError::apiError({{400, QStringLiteral("m"), QStringLiteral("S")}}).message(), "Gemini API error 400: m");
}

TEST(GeminiClient, ImagesAndSpeech)
{
    ScriptedHttpServer server;
    // With bearer authentication the first argument is sent in the authorization header instead of
    // the API key header.
    const GeminiClient client(QStringLiteral("t"), server.url("/").toString().chopped(1), GeminiClient::AuthType::bearer);
    // Two texts surround the image to show that the later one, "b", becomes the description. The
    // image data stays in its Base64 form.
    server.enqueue(HttpScript::json(200, R"({"candidates":[{"content":{"parts":[{"text":"a"},{"inlineData":{"mimeType":"image/png","data":"QUJD"}},{"text":"b"}]}}]})"));
    const auto images = await(client.generateImages(QStringLiteral("a fox"), QStringLiteral("gemini-2.5-flash-image")));
    EXPECT_EQ(images.images, (QList<GeminiClient::ImageResult::Image>{{QStringLiteral("image/png"), QStringLiteral("QUJD")}}));
    EXPECT_EQ(images.textDescription, "b");
    const RecordedRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.header("authorization"), "Bearer t");
    EXPECT_EQ(json::parse(sent.body)["generationConfig"], json::parse(R"({"responseModalities":["TEXT","IMAGE"]})"));

    // The image sits in the second candidate, which is not searched, so the call fails even though
    // one is present. The 500 in the message is the client's own, since the server answered 200.
    server.enqueue(HttpScript::json(200, R"({"candidates":[{"content":{"parts":[{"text":"only text"}]}},{"content":{"parts":[{"inlineData":{"mimeType":"image/png","data":"QUJD"}}]}}]})"));
    try {
        await(client.generateImages(QStringLiteral("p"), QStringLiteral("m")));
        // Reached only if nothing was thrown, which would otherwise let the test pass without
        // checking the message.
        ADD_FAILURE();
    } catch (const GeminiClientError &e) {
        EXPECT_EQ(e.message(), "HTTP 500: No image data in response");
    }
    server.enqueue(HttpScript::json(200, R"({"candidates":[]})"));
    EXPECT_THROW(await(client.generateImages(QStringLiteral("p"), QStringLiteral("m"))), GeminiClientError);

    const GeminiSpeechClient speech(client);
    // The first audio part is not valid Base64 and is passed over, and the search goes on into the
    // second candidate, where "QUJD" decodes to "ABC". Image lookup, by contrast, stayed with the
    // first candidate.
    server.enqueue(HttpScript::json(200, R"({"candidates":[{"content":{"parts":[{"text":"x"},{"inlineData":{"mimeType":"audio/L16","data":"not base64!"}}]}},{"content":{"parts":[{"inlineData":{"mimeType":"audio/L16","data":"QUJD"}}]}}]})"));
    EXPECT_EQ(await(speech.speech(QStringLiteral("gemini-tts"), std::nullopt, QStringLiteral("Hi"), QString())), "ABC");
    // Takes the last request because the server has also recorded the image calls made earlier in
    // this test.
    const Json body = json::parse(server.requests().last().body);
    // No voice was passed, so the default "Kore" is filled in.
    EXPECT_EQ(body["generationConfig"], json::parse(R"({"responseModalities":["AUDIO"],"speechConfig":{"voiceConfig":{"prebuiltVoiceConfig":{"voiceName":"Kore"}}}})"));
    EXPECT_FALSE(body.contains("systemInstruction"));
    // A reply without audio is reported as a stream error, not with a status number as for images.
    server.enqueue(HttpScript::json(200, R"({"candidates":[{"content":{"parts":[{"text":"x"}]}}]})"));
    try {
        await(speech.speech(QStringLiteral("m"), QStringLiteral("Puck"), QStringLiteral("Hi"), QStringLiteral("slowly")));
        ADD_FAILURE();
    } catch (const GeminiClientError &e) {
        EXPECT_EQ(e.message(), "Stream error: No audio data in response");
    }
    EXPECT_EQ(GeminiSpeechClient::voices().size(), 10);
}
