// What every native client shares with the chat-completions providers: a key
// never goes over plain http to another machine unless the provider allows
// it; a reply has a size cap; and the fast roads of the stream decoders read
// what the full decoders read, and leave everything else to them.
#include "ClaudeSDK/ClaudeClientError.h"
#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "LLMClients/NativeClients/ClaudeEventMapper.h"
#include "LLMClients/NativeClients/ClaudeLLMClient.h"
#include "LLMClients/NativeClients/GeminiChatClient.h"
#include "LLMClients/NativeClients/GeminiEventMapper.h"
#include "LLMClients/NativeClients/OpenAIResponsesClient.h"
#include "NativeClientTestSupport.h"
#include "support/Await.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// 192.0.2.0/24 is reserved for documentation: nothing is sent there, the
// refusal comes before any connection.
const QString elsewhere = QStringLiteral("http://192.0.2.1:9");

ChatCompletionsRequest hello(const QString &model)
{
    return ChatCompletionsRequest(model, {ChatMessage::user(QStringLiteral("Hi"))}, false, 0.3);
}

// The lines to a decoder whose reply is capped at 10 characters.
template<typename Decoder>
void feedCapped(ReplySink::Sink sink, const QList<QByteArray> &lines)
{
    // One decoder takes all the lines, so the cap counts over the whole reply and not per line.
    // Its exception leaves the loop, and later lines are not fed.
    Decoder decoder(std::move(sink), 10);
    for (const QByteArray &line : lines)
        decoder.consumeLine(line);
}

} // namespace

TEST(NativeClients, KeysStayOffPlainHttpToOtherMachines)
{
    struct Row {
        const char *name;
        // A function rather than a ready client, so each client is built inside its own row's
        // trace.
        std::function<std::shared_ptr<ComposedLLMClient>()> make;
        QString model;
        // False leaves out the fetchModels check for that row.
        bool listsModels;
    };
    const Row rows[] = {
        {"Claude", [] { return std::make_shared<ClaudeLLMClient>(QStringLiteral("sk"), elsewhere + QStringLiteral("/v1")); },
         QStringLiteral("claude-sonnet-4"), true},
        {"Claude-compatible with a bearer key",
         [] {
             // The same host with the other way of sending the key: the refusal must not depend on
             // the auth type.
             return std::make_shared<ClaudeLLMClient>(QStringLiteral("sk"), elsewhere + QStringLiteral("/v1"), std::nullopt,
                                                      QStringList(), ClaudeClient::AuthType::bearer);
         },
         QStringLiteral("claude-sonnet-4"), true},
        {"MiniMax",
         [] { return std::make_shared<MiniMaxClient>(QStringLiteral("sk"), elsewhere + QStringLiteral("/anthropic/v1")); },
         QStringLiteral("minimax-m2"), true},
        {"Responses",
         [] {
             return std::make_shared<OpenAIResponsesClient>(
                 OpenAIResponsesClient::withBaseURL(QStringLiteral("sk"), elsewhere + QStringLiteral("/v1")));
         },
         QStringLiteral("gpt-5"), false},
        {"Gemini", [] { return std::make_shared<GeminiChatClient>(GeminiClient(QStringLiteral("sk"), elsewhere)); },
         QStringLiteral("gemini-2.5-flash"), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<ComposedLLMClient> client = row.make();
        const Outcome chat = await(runEvents(*client, hello(row.model)));
        // The refusal has to come from streamingEvents itself, before there is a channel to read.
        // An error from the first next() would leave this false.
        EXPECT_TRUE(chat.failedAtCall);
        EXPECT_TRUE(chat.error.contains(QLatin1String("not sent to 192.0.2.1 over plain http"))) << chat.error.toStdString();
        if (row.listsModels) {
            // Listing models sends the key too, so it needs the same refusal. Here the exception
            // type is checked, since runEvents keeps only the message.
            EXPECT_THROW(await(client->fetchModels()), HttpError);
        }
    }}

TEST(NativeClients, AReplyPastItsSizeCapEnds)
{
    struct Row {
        const char *name;
        // A plain function pointer, so that the feedCapped instances for different decoders fit in
        // one table.
        void (*feed)(ReplySink::Sink, const QList<QByteArray> &);
        QList<QByteArray> lines;
        // The events that must have reached the sink before the cap was hit.
        QStringList before;
    };
    // Both rows go from under 10 characters to 11. Claude: "12345" is 5, the signature "678" makes
    // 8, and "9ab" would make 11. Gemini: "12345" is 5, the thought "6789" makes 9, and "ab" would
    // make 11. If signatures or thoughts were not counted, the totals would be 8 and 7 and nothing
    // would throw.
    const Row rows[] = {
        {"Claude",
         &feedCapped<ClaudeReplyDecoder>,
         {R"(data: {"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":""}})",
          R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"12345"}})",
          R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"678"}})",
          R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"9ab"}})"},
         {"thinkingStart 0", "thinking 0 12345", "signature 0 678"}},
        {"Gemini",
         &feedCapped<GeminiReplyDecoder>,
         {R"(data: {"candidates":[{"content":{"role":"model","parts":[{"text":"12345"}]}}]})",
          R"(data: {"candidates":[{"content":{"role":"model","parts":[{"text":"6789","thought":true}]}}]})",
          R"(data: {"candidates":[{"content":{"role":"model","parts":[{"text":"ab"}]}}]})"},
         {"textStart 0", "text 0 12345", "thinkingStart -1", "thinking -1 6789"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Declared outside the try, so what was delivered before the throw can still be compared.
        QStringList events;
        try {
            row.feed([&events](StreamingEventType &&event) { events << describe(event); }, row.lines);
            ADD_FAILURE() << "the reply went past its cap";
        } catch (const EventStreamError &e) {
            // The kind is checked because the same exception type can also report other stream
            // errors. An exception of another type is not caught here and fails the test.
            EXPECT_EQ(e.kind(), EventStreamError::Kind::TooLarge);
        }
        // The piece that breaks the cap is dropped whole, not cut to fit: after 8 characters "9a"
        // would still have had room, yet no part of "9ab" appears.
        EXPECT_EQ(events, row.before);
    }
}

TEST(NativeClients, FastRoadsReadWhatTheFullDecodersRead)
{
    // Claude: a text or thinking delta is taken; every other shape is left.
    const struct {
        // The JSON alone, without the "data: " that the line decoders above are fed.
        const char *payload;
        // True when the fast reader must return a value, false when it must return nothing so that
        // the full decoder can decide. Key order and blanks do not matter, as the second row
        // shows. A repeated key, an index written 1.0, a null text, an added error object or bytes
        // after the closing brace must all be left.
        bool taken;
    } claude[] = {
        {R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hel\u00e9 \"q\""}})", true},
        {R"( { "index" : 3 , "delta" : { "thinking" : "hm" , "type" : "thinking_delta" } , "type" : "content_block_delta" } )", true},
        {R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"a","text":"b"}})", false},
        {R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"s"}})", false},
        {R"({"type":"content_block_delta","index":1.0,"delta":{"type":"text_delta","text":"a"}})", false},
        {R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":null}})", false},
        {R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})", false},
        {R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"a"},"error":{"type":"x","message":"m"}})", false},
        {R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"a"}} x)", false},
    };
    for (const auto &row : claude) {
        SCOPED_TRACE(row.payload);
        const QByteArrayView payload(row.payload);
        const std::optional<ClaudeStreamEvent> plain = ClaudeStreamEvent::readPlainDelta(payload);
        // Checks both directions: taking a shape that should be left fails just as leaving one
        // that should be taken.
        EXPECT_EQ(plain.has_value(), row.taken);
        if (plain) {
            // The full decoder is the reference: whatever the fast reader accepts must come out
            // equal, or a reply would change with the road it took.
            const std::optional<ClaudeStreamEvent> full = ClaudeStreamEvent::decodePayload(payload);
            ASSERT_TRUE(full.has_value());
            EXPECT_TRUE(full->value == plain->value);
        }
    }
    const std::optional<ClaudeStreamEvent> escaped = ClaudeStreamEvent::readPlainDelta(QByteArrayView(claude[0].payload));
    ASSERT_TRUE(escaped && escaped->asContentBlock());
    EXPECT_EQ(escaped->asContentBlock()->delta->text, QStringLiteral("Hel\u00e9 \"q\""));

    // Gemini: text parts, finish reasons and usage are taken, with names the
    // full decoder does not declare skipped; other shapes are left.
    const struct {
        const char *payload;
        // The lines are fine ones. The unknown safetyRatings with 1e3 is skipped, but 1e999, too
        // large for a double, is left even under an unknown name. So are finish_reason in snake
        // case, a function call, grounding metadata, content without parts, a token count of 1.5
        // and an error wrapped in an array.
        bool taken;
    } gemini[] = {
        {R"({"candidates":[{"content":{"role":"model","parts":[{"text":"tok"}]},"index":0}],"modelVersion":"g","responseId":"r"})", true},
        {R"({"candidates":[{"content":{"parts":[{"text":"a","thought":true,"thoughtSignature":"s"},{"text":"b"}]},"finishReason":"STOP","safetyRatings":[{"x":1e3}]}],"usageMetadata":{"promptTokenCount":9,"totalTokenCount":18,"promptTokensDetails":[{"modality":"TEXT"}]}})", true},
        {R"({"candidates":null,"modelVersion":null})", true},
        {R"({"candidates":[{"content":{"role":"model","parts":[{"text":"tok"}]},"finish_reason":"STOP"}]})", false},
        {R"({"candidates":[{"content":{"parts":[{"functionCall":{"name":"f","args":{}}}]}}]})", false},
        {R"({"candidates":[{"content":{"parts":[{"text":"a"}]},"groundingMetadata":{}}]})", false},
        {R"({"candidates":[{"content":{"role":"model"}}]})", false},
        {R"({"candidates":[{"content":{"parts":[{"text":"a"}]}}],"usageMetadata":{"totalTokenCount":1.5}})", false},
        {R"({"candidates":[{"content":{"parts":[{"text":"a"}]}}],"x":1e999})", false},
        {R"([{"error":{"code":400,"message":"bad","status":"INVALID_ARGUMENT"}}])", false},
    };
    for (const auto &row : gemini) {
        SCOPED_TRACE(row.payload);
        const QByteArrayView payload(row.payload);
        const std::optional<GeminiGenerateContentResponse> plain = GeminiGenerateContentResponse::readPlain(payload);
        EXPECT_EQ(plain.has_value(), row.taken);
        if (plain) {
            // fromJson works from a fully parsed document, so this compares the fast reader with
            // the slow path from the same bytes.
            EXPECT_TRUE(*plain == GeminiGenerateContentResponse::fromJson(json::parse(QByteArray(row.payload))));
        }
    }
}
