// Reading and writing the chat-completions records under both key styles.

#include "LLMClients/ChatDelta.h"
#include "LLMClients/TestText.h"
#include "LLMClients/MessageAnnotation.h"
#include "LLMClients/MessageQuote.h"
#include "LLMClients/ModelsResponse.h"
#include "LLMClients/OpenAICompleteResponse.h"
#include "LLMClients/StreamUsage.h"
#include "LLMClients/ToolCall.h"
#include "Printers.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace velmora;

using velmora::test::s;
using velmora::test::jpegBytes;

namespace {

// A JSON text and what it reads as; nullopt means the record is unreadable.
template<typename R>
struct Row {
    // The row keeps the pointer and does not copy the text. A text built at run time must
    // therefore outlive the call to checkRows, whereas string literals do so by themselves.
    const char *json;
    std::optional<R> expected;
    // The default lets most rows leave the style out; it applies to reading, since writing is
    // tried in both styles.
    KeyStyle style = KeyStyle::SnakeCase;
};

// Runs one table for a record type. R needs a default constructor, fromJson and toJson taking a
// key style, and equality.
template<typename R>
void checkRows(const std::vector<Row<R>> &rows)
{
    for (const auto &row : rows) {
        // Adds the row's JSON to failures inside this pass; the assertions sit in a shared
        // template, so their line numbers would not tell which row failed.
        SCOPED_TRACE(row.json);
        // Parsing happens outside the checks below, so even the text of an unreadable row has to
        // be valid JSON. What is tested here is the record's shape, not the syntax.
        const OrderedJson value = json::parseOrdered(row.json);
        if (!row.expected) {
            // The error must be a DecodingError; another exception type fails the row just as a
            // successful read does.
            EXPECT_THROW(R::fromJson(value, row.style), DecodingError);
            continue;
        }
        // Declared ahead of the assertion because the macro runs its statement in a scope of its
        // own, and the value is needed afterwards.
        R read;
        // ASSERT leaves checkRows when reading throws, so the rows after a failing one are not
        // run.
        ASSERT_NO_THROW(read = R::fromJson(value, row.style));
        EXPECT_EQ(read, *row.expected);
        // Whatever was read writes back to the same value, in both key styles.
        for (auto style : {KeyStyle::SnakeCase, KeyStyle::AsDeclared})
            EXPECT_EQ(R::fromJson(read.toJson(style), style), read);
    }
}


// Builds a ToolCall from a flat argument list. An empty pair of braces means that the field is
// absent, which differs from a present but empty string.
ToolCall call(std::optional<QString> type, std::optional<std::int64_t> index, std::optional<QString> id,
              std::optional<QString> name, std::optional<QString> arguments, std::optional<QString> signature = {})
{
    // The values are matched by position, with name and arguments nested as the function record,
    // so this line depends on the order of ToolCall's fields.
    return {std::move(type), index, std::move(id), {std::move(name), std::move(arguments)}, std::move(signature)};
}

// Leaves both detail records absent. The total is passed in and not added up, so a test can use
// one that does not match the sum.
StreamUsage usage(std::int64_t p, std::int64_t c, std::int64_t t) { return {p, c, t, std::nullopt, std::nullopt}; }

// Returns the message of the DecodingError that the callback throws. If nothing is thrown the
// result is empty, so a contains() check on it fails and the missing error is noticed.
QString failure(const std::function<void()> &read)
{
    try {
        read();
    } catch (const DecodingError &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(WireRecords, ToolCall)
{
    // A null field reads like a missing one and unknown keys are ignored, but "function" must be
    // there as an object. An index has to be a whole number that fits 64 signed bits: 1.5, 1e30
    // and 18446744073709551615, which is 2^64 - 1, are refused. Arguments must be a string
    // containing JSON, not an object. Under AsDeclared the underscore key is simply unknown, so
    // the signature stays absent.
    checkRows<ToolCall>({
        // A streamed fragment: only the index and a piece of the arguments.
        {R"({"index":0,"function":{"arguments":"{\"ci"}})", call({}, 0, {}, {}, s("{\"ci"))},
        {R"({"type":"function","index":1,"id":"c1","function":{"name":"f","arguments":"{}"},"thought_signature":"sig"})",
         call(s("function"), 1, s("c1"), s("f"), s("{}"), s("sig"))},
        {R"({"function":{}})", call({}, {}, {}, {}, {})},
        {R"({"type":null,"index":null,"id":null,"function":{"name":null},"thought_signature":null,"extra":[1]})",
         call({}, {}, {}, {}, {})},
        // Conversion leaves a key without underscores as it is, so camel case reads too.
        {R"({"function":{},"thoughtSignature":"sig"})", call({}, {}, {}, {}, {}, s("sig"))},
        {R"({"function":{},"thought_signature":"sig"})", call({}, {}, {}, {}, {}), KeyStyle::AsDeclared},
        {R"({"function":{},"thoughtSignature":"sig"})", call({}, {}, {}, {}, {}, s("sig")), KeyStyle::AsDeclared},
        {R"({"index":0})", std::nullopt},
        {R"({"function":null})", std::nullopt},
        {R"({"function":"f"})", std::nullopt},
        {R"({"index":"0","function":{}})", std::nullopt},
        {R"({"index":1.5,"function":{}})", std::nullopt},
        {R"({"index":1e30,"function":{}})", std::nullopt},
        {R"({"index":18446744073709551615,"function":{}})", std::nullopt},
        {R"({"type":3,"function":{}})", std::nullopt},
        {R"({"function":{"arguments":{"a":1}}})", std::nullopt},
        {R"([])", std::nullopt},
    });
}

TEST(WireRecords, ToolCallKeysPerStyle)
{
    const ToolCall signedCall = call(s("function"), 0, s("c"), s("f"), s("{}"), s("sig"));
    // Comparing bytes pins the order of the keys as well as their names.
    EXPECT_EQ(json::dump(signedCall.toJson(KeyStyle::SnakeCase)),
              QByteArray(R"({"type":"function","index":0,"id":"c","function":{"name":"f","arguments":"{}"},"thought_signature":"sig"})"));
    EXPECT_TRUE(signedCall.toJson(KeyStyle::AsDeclared).contains("thoughtSignature"));
    // Absent fields are left out, but "function" is written even when it is empty, because reading
    // a call without it fails.
    const OrderedJson unsignedCall = call({}, {}, {}, {}, {}).toJson(KeyStyle::SnakeCase);
    EXPECT_EQ(json::dump(unsignedCall), QByteArray(R"({"function":{}})"));
}

TEST(WireRecords, StreamUsage)
{
    StreamUsage cached = usage(10, 5, 15);
    // Just the cached count is set; the other member stays absent, as in the row that sends
    // "cached_tokens" alone.
    cached.promptTokensDetails = StreamUsage::PromptTokensDetails{std::nullopt, 3};
    // The total is 4 although 1 + 2 is 3. The record must keep the number that was sent and not
    // work it out again.
    StreamUsage detailed = usage(1, 2, 4);
    // Four different values reveal a swap of two fields, and the 0 shows that a zero count is kept
    // apart from an absent one.
    detailed.completionTokensDetails = StreamUsage::CompletionTokensDetails{0, 1, 2, 3};
    // The three main counts are required and must be numbers. The details may be missing, but once
    // present they must have the right shape: a list, or "3" as a string, makes the whole usage
    // unreadable.
    checkRows<StreamUsage>({
        {R"({"prompt_tokens":10,"completion_tokens":5,"total_tokens":15})", usage(10, 5, 15)},
        {R"({"prompt_tokens":10,"completion_tokens":5,"total_tokens":15,"prompt_tokens_details":{"cached_tokens":3}})",
         cached},
        {R"({"prompt_tokens":1,"completion_tokens":2,"total_tokens":4,"completion_tokens_details":
            {"accepted_prediction_tokens":0,"audio_tokens":1,"reasoning_tokens":2,"rejected_prediction_tokens":3}})",
         detailed},
        {R"({"promptTokens":1,"completionTokens":2,"totalTokens":4})", usage(1, 2, 4), KeyStyle::AsDeclared},
        {R"({"prompt_tokens":10,"completion_tokens":5})", std::nullopt},
        {R"({"completion_tokens":5,"total_tokens":15})", std::nullopt},
        {R"({"prompt_tokens":10,"total_tokens":15})", std::nullopt},
        {R"({"prompt_tokens":10,"completion_tokens":5,"total_tokens":"15"})", std::nullopt},
        {R"({"prompt_tokens":10,"completion_tokens":5,"total_tokens":null})", std::nullopt},
        {R"({"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"prompt_tokens_details":[]})", std::nullopt},
        {R"({"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"prompt_tokens_details":{"cached_tokens":"3"}})",
         std::nullopt},
    });
}

TEST(WireRecords, QuotesAndAnnotations)
{
    // A quote needs all three fields: a missing title, a null url or a number sent as text makes
    // it unreadable.
    checkRows<MessageQuote>({
        {R"({"num":1,"url":"https://a","title":"A"})", MessageQuote{1, s("https://a"), s("A")}},
        {R"({"num":1,"url":"https://a"})", std::nullopt},
        {R"({"num":"1","url":"u","title":"t"})", std::nullopt},
        {R"({"num":1,"url":null,"title":"t"})", std::nullopt},
    });
    using Citation = MessageAnnotation::URLCitation;
    // Both fields of an annotation are optional, so an empty object is readable. The start and end
    // indexes are ignored. An empty citation object still counts as present, and a field of the
    // wrong type is an error, not an absence.
    checkRows<MessageAnnotation>({
        {R"({"type":"url_citation","url_citation":{"title":"T","url":"https://x","start_index":3,"end_index":9}})",
         MessageAnnotation{s("url_citation"), Citation{s("T"), s("https://x")}}},
        {R"({"url_citation":{}})", MessageAnnotation{std::nullopt, Citation{}}},
        {R"({"urlCitation":{"url":"u"}})", MessageAnnotation{std::nullopt, Citation{std::nullopt, s("u")}}},
        {R"({})", MessageAnnotation{}},
        {R"({"type":3})", std::nullopt},
        {R"({"url_citation":"u"})", std::nullopt},
        {R"({"url_citation":{"url":1}})", std::nullopt},
    });
}

TEST(WireRecords, AnnotationEquality)
{
    using Citation = MessageAnnotation::URLCitation;
    // The reference value; the next one differs from it in the title alone, so equality has to
    // look inside the citation.
    const MessageAnnotation a{s("url_citation"), Citation{s("T"), s("u")}};
    const MessageAnnotation otherTitle{s("url_citation"), Citation{s("T2"), s("u")}};
    const MessageAnnotation bareA{s("x"), std::nullopt};
    const MessageAnnotation bareB{s("x"), std::nullopt};
    // A citation with no fields set, to be told apart from having no citation.
    const MessageAnnotation emptyCitation{s("x"), Citation{}};
    EXPECT_NE(a, otherTitle);
    EXPECT_EQ(bareA, bareB);
    EXPECT_NE(bareA, emptyCitation);
    // Equal annotations must hash alike, or a hashed container could hold the same one twice.
    EXPECT_EQ(qHash(bareA), qHash(bareB));
    std::unordered_set<MessageAnnotation> set{a, otherTitle, bareA, bareB, emptyCitation};
    // Five values go in and four remain, since bareA and bareB are equal and collapse into one.
    EXPECT_EQ(set.size(), 4u);
}

TEST(WireRecords, ChatDelta)
{
    using Delta = ChatDelta::Delta;
    using Choice = ChatDelta::DeltaChoice;
    // The fixed values here repeat those in head below; changing one without the other breaks the
    // rows that use both.
    auto chunk = [](std::optional<QList<Choice>> choices, std::optional<StreamUsage> u = std::nullopt) {
        return ChatDelta{s("id1"), s("chat.completion.chunk"), 7, s("m"), std::move(choices), std::move(u)};
    };
    // A provider may send both reasoning keys. They land in separate fields, and neither
    // overwrites the other.
    Delta both;
    both.reasoningContent = s("a");
    both.reasoning = s("b");
    Delta camel;
    camel.reasoningContent = s("r");
    Delta rich;
    rich.role = s("assistant");
    rich.content = s("hi");
    // The arguments are an empty string, not absent, as in a fragment that opens a call before its
    // arguments arrive.
    rich.toolCalls = QList<ToolCall>{call({}, 0, s("c"), s("f"), s(""))};
    rich.quote = QList<MessageQuote>{{1, s("u"), s("t")}};
    rich.annotations = QList<MessageAnnotation>{{s("url_citation"), MessageAnnotation::URLCitation{s("t"), s("u")}}};

    // Holds the fields without the outer braces, which the lambda below adds. Each remainder
    // passed to it therefore begins with a comma.
    const char *head = R"("id":"id1","object":"chat.completion.chunk","created":7,"model":"m")";
    auto with = [&](const char *rest) { return QByteArray("{") + head + rest + "}"; };
    // Keeps the built texts alive: the rows take constData() pointers into these arrays, so they
    // must not be temporaries inside the table.
    const QByteArray texts[] = {
        with(R"(,"choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3})"),
        with(R"(,"choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2})"),
        with(R"(,"choices":[],"usage":"none")"),
        with(R"(,"choices":[{"index":0}])"),
        with(R"(,"choices":[{"index":3,"delta":{"reasoning_content":"a","reasoning":"b"},"finish_reason":null}])"),
        with(R"(,"choices":[{"delta":{"reasoningContent":"r"},"finish_reason":"stop"}])"),
        with(R"(,"choices":[{"delta":{"role":"assistant","content":"hi","tool_calls":[{"index":0,"id":"c","function":{"name":"f","arguments":""}}],
              "quote":[{"num":1,"url":"u","title":"t"}],"annotations":[{"type":"url_citation","url_citation":{"title":"t","url":"u"}}]}}])"),
        with(R"(,"choices":[{"delta":{"content":null}}],"usage":null)"),
    };
    // Usage is the one lenient field: a broken one is dropped so that the content of the chunk is
    // not lost. Elsewhere a wrong type rejects the whole chunk, even deep inside, as with a tool
    // call that has no function. "created" and "model" are required, while id, object, choices and
    // usage may be missing.
    checkRows<ChatDelta>({
        {texts[0].constData(), chunk(QList<Choice>{}, usage(1, 2, 3))},
        // An unreadable usage is dropped; the chunk stays.
        {texts[1].constData(), chunk(QList<Choice>{})},
        {texts[2].constData(), chunk(QList<Choice>{})},
        {texts[3].constData(), chunk(QList<Choice>{Choice{}})},
        {texts[4].constData(), chunk(QList<Choice>{Choice{both, std::nullopt}})},
        {texts[5].constData(), chunk(QList<Choice>{Choice{camel, s("stop")}})},
        {texts[6].constData(), chunk(QList<Choice>{Choice{rich, std::nullopt}})},
        {texts[7].constData(), chunk(QList<Choice>{Choice{Delta{}, std::nullopt}})},
        {R"({"created":1,"model":"m"})", ChatDelta{std::nullopt, std::nullopt, 1, s("m"), std::nullopt, std::nullopt}},
        {R"({"model":"m"})", std::nullopt},
        {R"({"created":1})", std::nullopt},
        {R"({"created":"1","model":"m"})", std::nullopt},
        {R"({"created":1,"model":null})", std::nullopt},
        {R"({"created":1,"model":"m","choices":{}})", std::nullopt},
        {R"({"created":1,"model":"m","choices":[{"delta":{"tool_calls":[{"index":0}]}}]})", std::nullopt},
        {R"({"created":1,"model":"m","choices":[{"delta":{"content":5}}]})", std::nullopt},
        {R"({"created":1,"model":"m","choices":[{"delta":"x"}]})", std::nullopt},
    });
}

TEST(WireRecords, ChatDeltaErrorsNameThePath)
{
    // The first choice is readable and the second is not, so the path has to carry the index 1 and
    // not just the field's name.
    const QString message = failure([] {
        ChatDelta::decode(R"({"created":1,"model":"m","choices":[{"delta":{}},{"delta":{"tool_calls":[{"index":0}]}}]})");
    });
    // The path uses the keys as they appear in the JSON, with indexes counted from zero.
    EXPECT_TRUE(message.contains(QLatin1String("choices[1].delta.tool_calls[0].function"))) << message.toStdString();
    // decode() takes bare JSON, so the "data: " prefix of a stream line must be removed before the
    // call.
    EXPECT_TRUE(failure([] { ChatDelta::decode("data: {}"); }).contains(QLatin1String("not valid JSON")));
    // A number too large for a double is malformed input too, not a crash.
    EXPECT_TRUE(failure([] { ChatDelta::decode(R"({"created":1e400,"model":"m"})"); }).contains(QLatin1String("not valid JSON")));
    // A wrong type in an optional field is reported too, and the message names the field as sent.
    EXPECT_TRUE(failure([] { ChatDelta::decode(R"({"created":1,"model":"m","choices":[{"finish_reason":3}]})"); })
                    .contains(QLatin1String("finish_reason")));
}

TEST(WireRecords, ChatDeltaWritesUsageAsNull)
{
    const ChatDelta chunk{std::nullopt, std::nullopt, 1, s("m"), std::nullopt, std::nullopt};
    // Usage is written as null when absent, while the absent id, object and choices are left out.
    // The two must not be treated alike.
    EXPECT_EQ(json::dump(chunk.toJson()), QByteArray(R"({"created":1,"model":"m","usage":null})"));
}

TEST(WireRecords, ModelsResponse)
{
    using Data = ModelsResponse::ModelData;
    // "object" and "data" are required, and so is "object" in each model, while an empty list is a
    // valid answer. The extra "owned_by" is ignored, so it is missing from the expected value.
    checkRows<ModelsResponse>({
        {R"({"object":"list","data":[{"id":"a","object":"model","owned_by":"x"},{"id":"b","object":"model"}]})",
         ModelsResponse{s("list"), {Data{s("a"), s("model")}, Data{s("b"), s("model")}}}, KeyStyle::AsDeclared},
        {R"({"object":"list","data":[]})", ModelsResponse{s("list"), {}}, KeyStyle::AsDeclared},
        {R"({"object":"list","data":[{"id":"a"}]})", std::nullopt, KeyStyle::AsDeclared},
        {R"({"data":[]})", std::nullopt, KeyStyle::AsDeclared},
        {R"({"object":"list"})", std::nullopt, KeyStyle::AsDeclared},
    });
}

TEST(WireRecords, OpenAICompleteResponse)
{
    using Response = OpenAICompleteResponse;
    using Citation = MessageAnnotation::URLCitation;
    // The fullest response. Its JSON also has a fingerprint and a tool call without a function;
    // both are ignored, so that call does not make the record unreadable as it would in a stream
    // chunk.
    Response full;
    full.id = s("r");
    full.created = 5;
    full.model = s("m");
    full.usage = usage(1, 2, 3);
    Response::Message message{s("assistant"), s("hello"),
                              QList<MessageAnnotation>{{s("url_citation"), Citation{s("A"), s("https://a")}},
                                                       {s("url_citation"), Citation{s("B"), s("https://b")}}}};
    // The order is message, finish reason, index, quotes.
    full.choices = QList<Response::Choice>{{message, s("stop"), 0, std::nullopt}};

    Response quoted;
    // Quotes belong to the choice and not to the message, and a choice without a message is
    // readable.
    quoted.choices = QList<Response::Choice>{
        {std::nullopt, std::nullopt, std::nullopt, QList<MessageQuote>{{1, s("u1"), s("t1")}, {2, s("u2"), s("t2")}}}};
    Response nullContent;
    // The message is present but empty because its content was null, which differs from the
    // missing message above.
    nullContent.choices = QList<Response::Choice>{{Response::Message{}, s("length"), std::nullopt, std::nullopt}};

    // Nothing is required at the top level, so "{}" reads as an empty response. A field that is
    // present must still be well formed: here, unlike in a stream chunk, a usage without its total
    // rejects the whole response.
    checkRows<Response>({
        {"{}", Response{}},
        {R"({"id":"r","created":5,"model":"m","system_fingerprint":"fp","usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3},
             "choices":[{"index":0,"finish_reason":"stop","message":{"role":"assistant","content":"hello","tool_calls":[{"x":1}],
             "annotations":[{"type":"url_citation","url_citation":{"title":"A","url":"https://a"}},
                            {"type":"url_citation","url_citation":{"title":"B","url":"https://b"}}]}}]})",
         full},
        {R"({"choices":[{"quote":[{"num":1,"url":"u1","title":"t1"},{"num":2,"url":"u2","title":"t2"}]}]})", quoted},
        {R"({"choices":[{"message":{"content":null},"finishReason":"length"}]})", nullContent},
        {R"({"created":"5"})", std::nullopt},
        {R"({"usage":{"prompt_tokens":1,"completion_tokens":2}})", std::nullopt},
        {R"({"choices":[{"message":{"annotations":[{"url_citation":3}]}}]})", std::nullopt},
        {R"({"choices":[{"quote":[{"num":1}]}]})", std::nullopt},
        {R"({"choices":[{"index":"0"}]})", std::nullopt},
    });
}
