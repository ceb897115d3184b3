/*
 * Checks how a chat request turns into a JSON body in two stages: the common body shared by all
 * encoders, then the keys a vendor's encoder adds for thinking effort and server tools. The
 * helpers mirror this split: commonBody writes the shared part, while extraKeys encodes the same
 * request, removes that shared part and returns the rest, so the encoder tables state vendor keys
 * alone. Those tables have nine columns that match allEfforts by index, so the two must keep the
 * same order. Bodies are mostly compared as Json, where key order does not count; the schema test
 * compares dumped text because there it does.
 */
#include "LLMClients/ChatCompletionsRequest.h"
#include "LLMClients/TestText.h"
#include "LLMClients/ClaudeChatCompletionsEncoder.h"
#include "LLMClients/CloudChatCompletionsEncoder.h"
#include "LLMClients/CommonChatCompletionsEncoder.h"
#include "LLMClients/EncoderPayloads.h"
#include "LLMClients/NvidiaChatCompletionsEncoder.h"
#include "LLMClients/OpenAIChatCompletionsEncoder.h"
#include "LLMClients/OpenRouterChatCompletionsEncoder.h"
#include "Printers.h"
#include "ToolDefinition/ToolDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace velmora;
using Request = ChatCompletionsRequest;
using Effort = Request::ThinkingEffort;

using velmora::test::s;
using velmora::test::jpegBytes;

namespace {


// The single user message "hi" is what CommonBody expects under "messages", so changing it here
// breaks that check. The false argument turns streaming off.
Request request(const char *model, double temperature = 0.5)
{
    return Request(s(model), {ChatMessage::user(s("hi"))}, false, temperature);
}

// Converting the ordered body to Json drops the key order, so callers can compare it with a parsed
// literal whose keys are in another order. An EncodingError from writeCommonBody passes straight
// through, which the non-finite temperature test relies on.
Json commonBody(const Request &r)
{
    OrderedJson body = OrderedJson::object();
    r.writeCommonBody(body);
    return Json(body);
}

// A missing description leaves its key out of the written tool, while a missing schema is replaced
// by an empty object schema; CommonBody covers both with tool "b".
Request::Tool tool(const char *name, std::optional<QString> description, std::optional<QString> schema)
{
    return {s("function"), Request::Tool::Function(s(name), std::move(description), schema)};
}

} // namespace

TEST(ChatRequest, CommonBody)
{
    struct Case {
        const char *name;
        Request request;
        const char *expected; // the body apart from "messages"
    };
    // Takes the request by value, lets the callback edit that copy and returns it, so a table row
    // can adjust single fields inside the initializer of a const array.
    auto with = [](Request r, auto change) {
        change(r);
        return r;
    };
    // The model id decides which sampling and limit keys are written. With maxTokens set to 1000,
    // "gpt-5-mini" loses its temperature of 0.7 and gets max_completion_tokens, while "GPT-5"
    // misses the case-sensitive match and keeps temperature 0.5 together with max_tokens 10.
    const Case cases[] = {
        {"plain", request("gpt-4o"), R"({"model":"gpt-4o","stream":false,"temperature":0.5})"},
        {"gpt-5 drops temperature and renames the limit",
         with(request("gpt-5-mini", 0.7), [](Request &r) { r.maxTokens = 1000; }),
         R"({"model":"gpt-5-mini","stream":false,"max_completion_tokens":1000})"},
        {"the keyword tests are case-sensitive", with(request("GPT-5"), [](Request &r) { r.maxTokens = 10; }),
         R"({"model":"GPT-5","stream":false,"temperature":0.5,"max_tokens":10})"},
        {"search models", request("gpt-4o-mini-search-preview"), R"({"model":"gpt-4o-mini-search-preview","stream":false})"},
        {"behind a vendor prefix", request("openai/gpt-4o-search-preview"),
         R"({"model":"openai/gpt-4o-search-preview","stream":false})"},
        {"kimi-k2.5 family", request("kimi-k2.5-preview"), R"({"model":"kimi-k2.5-preview","stream":false})"},
        {"kimi-k2 keeps temperature", request("kimi-k2"), R"({"model":"kimi-k2","stream":false,"temperature":0.5})"},
        {"present empty tools", with(request("m"), [](Request &r) { r.tools = QList<Request::Tool>{}; }),
         R"({"model":"m","stream":false,"temperature":0.5,"tools":[]})"},
        {"stream options only when streaming",
         with(request("m"), [](Request &r) { r.streamOptions = Request::StreamOptions{true}; }),
         R"({"model":"m","stream":false,"temperature":0.5})"},
        {"streaming without options", with(request("m"), [](Request &r) { r.stream = true; }),
         R"({"model":"m","stream":true,"temperature":0.5})"},
        {"streaming with options",
         with(request("m"), [](Request &r) { r.stream = true; r.streamOptions = Request::StreamOptions{true}; }),
         R"({"model":"m","stream":true,"temperature":0.5,"stream_options":{"include_usage":true}})"},
        {"effort and server tools are not part of the common body",
         with(request("m"), [](Request &r) { r.thinkingEffort = Effort::high; r.serverTools = QList{Request::ServerTool::search}; }),
         R"({"model":"m","stream":false,"temperature":0.5})"},
        {"tools: schema kept as given, missing or broken schema becomes the empty object schema",
         with(request("m"), [](Request &r) {
             // Tool "a" shows that the schema text is embedded as parsed JSON, not as a string.
             // The text "{not json" of tool "c" does not parse, yet the writer falls back to the
             // empty schema instead of throwing.
             r.tools = QList{tool("a", s("does a"), s(R"({"type":"object","properties":{"cityName":{"type":"string"}},"required":["cityName"]})")),
                             tool("b", std::nullopt, std::nullopt), tool("c", s("c"), s("{not json"))};
         }),
         R"({"model":"m","stream":false,"temperature":0.5,"tools":[
             {"type":"function","function":{"name":"a","description":"does a",
               "parameters":{"type":"object","properties":{"cityName":{"type":"string"}},"required":["cityName"]}}},
             {"type":"function","function":{"name":"b","parameters":{"type":"object","properties":{}}}},
             {"type":"function","function":{"name":"c","description":"c","parameters":{"type":"object","properties":{}}}}]})"},
    };
    for (const auto &c : cases) {
        // The messages are checked and then erased, so the expected literals can leave them out.
        // If the key were absent, the non-const index would insert null and the comparison would
        // fail with the case name.
        Json body = commonBody(c.request);
        EXPECT_EQ(body["messages"], Json::parse(R"([{"role":"user","content":"hi"}])")) << c.name;
        body.erase("messages");
        EXPECT_EQ(body, Json::parse(c.expected)) << c.name;
    }
}

TEST(ChatRequest, SchemaKeysAreNeverConverted)
{
    // A tool schema from the tool schema builder, with camel-case argument names,
    // reaches the wire byte for byte, in its own key order.
    const FunctionProperties schema{s("object"),
                                    {FieldSchema(s("startDate"), FieldSchema::FieldType::date, s("First day"), true),
                                     FieldSchema(s("maxResults"), 1)},
                                    QStringList{s("startDate")}};
    // The schema passes through the whole chain here: builder, definition, request tool, body. A
    // key renamed at any of these steps would show up in the final comparison.
    const ToolDefinition definition(s("listEvents"), s("Lists events"), schema);
    Request r = request("m");
    r.tools = QList{tool("listEvents", definition.description, definition.parameters)};
    // Stays an OrderedJson instead of going through commonBody, since a conversion to Json would
    // lose the key order that this test compares.
    OrderedJson body = OrderedJson::object();
    r.writeCommonBody(body);
    EXPECT_EQ(json::dump(body["tools"][0]["function"]["parameters"]), schema.toJsonText());
}

TEST(ChatRequest, NonFiniteTemperatureFailsTheWriter)
{
    // JSON has no notation for NaN or the infinities, so the writer has to throw rather than put
    // out a body. HUGE_VAL stands for positive infinity here.
    for (double t : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_THROW(commonBody(request("gpt-4o", t)), EncodingError);
        // An encoder stops before its own keys.
        Request r = request("gpt-4o", t);
        // With a finite temperature, this model and effort would encode to reasoning_effort
        // "high", so the exception below comes from the temperature and not from the effort.
        r.thinkingEffort = Effort::high;
        EXPECT_THROW(OpenAIChatCompletionsEncoder(r).encode(), EncodingError);
    }
    // A model that is sent no temperature has nothing to fail on.
    EXPECT_NO_THROW(commonBody(request("gpt-5", std::nan(""))));
}

TEST(ChatRequest, RawValues)
{
    // The two abstract levels carry a "$" prefix in their raw form, while the graded ones are
    // spelled like their enumerators.
    const std::pair<Effort, const char *> efforts[] = {
        {Effort::fast, "$fast"}, {Effort::thinking, "$thinking"}, {Effort::none, "none"}, {Effort::minimal, "minimal"},
        {Effort::low, "low"},    {Effort::medium, "medium"},      {Effort::high, "high"}, {Effort::xhigh, "xhigh"},
    };
    // Checks both directions for each value, so a spelling changed in just one of the two
    // conversions is caught.
    for (const auto &[effort, raw] : efforts) {
        EXPECT_EQ(Request::rawValue(effort), QLatin1String(raw));
        EXPECT_EQ(Request::thinkingEffortFromRawValue(QString::fromLatin1(raw)), effort);
    }
    // Parsing is exact: no case folding, no trimming, and "fast" without its "$" is unknown.
    // Unknown text gives nullopt rather than a default effort.
    for (const char *bad : {"HIGH", "fast", "thinking", "", " high"})
        EXPECT_EQ(Request::thinkingEffortFromRawValue(QString::fromLatin1(bad)), std::nullopt) << bad;
    EXPECT_EQ(Request::serverToolFromRawValue(u"search"), Request::ServerTool::search);
    EXPECT_EQ(Request::serverToolFromRawValue(u"Search"), std::nullopt);
}

TEST(ChatRequest, RequestRecordsReadBack)
{
    const Request::Tool t = tool("f", s("d"), s(R"({"type":"object"})"));
    // Compares whole tools, so a field lost in either direction makes the values differ.
    EXPECT_EQ(Request::Tool::fromJson(t.toJson()), t);
    EXPECT_EQ(Request::StreamOptions::fromJson(Request::StreamOptions{true}.toJson()).includeUsage, true);
    // An explicit null for an optional field reads the same as a missing key.
    EXPECT_EQ(Request::Tool::Function::fromJson(json::parseOrdered(R"({"name":"f","description":null,"parameters":null})")),
              Request::Tool::Function(s("f"), std::nullopt, std::nullopt));
    // In turn these lack the function, the type and the function's name, so all three are required
    // when reading.
    for (const char *bad : {R"({"type":"function"})", R"({"function":{"name":"f"}})", R"({"type":"function","function":{}})"})
        EXPECT_THROW(Request::Tool::fromJson(json::parseOrdered(bad)), DecodingError) << bad;
    // include_usage has no default: an empty object is refused rather than read as false.
    EXPECT_THROW(Request::StreamOptions::fromJson(json::parseOrdered("{}")), DecodingError);

    EXPECT_EQ(OpenRouterReasoning::fromJson(OpenRouterReasoning{s("high"), true}.toJson()), (OpenRouterReasoning{s("high"), true}));
    EXPECT_EQ(ClaudeThinkingExtra::fromJson(ClaudeThinkingExtra{s("enabled"), 512}.toJson()).budgetTokens, 512);
    // A thinking record without its token budget is refused, even though its type is present.
    EXPECT_THROW(ClaudeThinkingExtra::fromJson(json::parseOrdered(R"({"type":"enabled"})")), DecodingError);
    EXPECT_THROW(NvidiaChatTemplateKwargs::fromJson(json::parseOrdered("{}")), DecodingError);
    // The key is present but holds a number, so a wrong JSON type is refused just like a missing
    // key.
    EXPECT_THROW(ThinkingTypePayload::fromJson(json::parseOrdered(R"({"type":1})")), DecodingError);
}

// ---- Encoders -------------------------------------------------------------

namespace {

// The common encoder appears three times because its way of turning thinking off is a constructor
// argument, and the tables need one value for each combination.
enum class Enc { OpenAI, Claude, OpenRouter, Nvidia, Cloud, CommonNone, CommonThinkingType, CommonEnableThinking };

// The request is taken by value and moved into the one encoder that is built, so the caller's copy
// stays usable; extraKeys needs its own again for the common body.
std::unique_ptr<ChatCompletionsEncoder> makeEncoder(Enc kind, Request r)
{
    switch (kind) {
    case Enc::OpenAI: return std::make_unique<OpenAIChatCompletionsEncoder>(std::move(r));
    case Enc::Claude: return std::make_unique<ClaudeChatCompletionsEncoder>(std::move(r));
    case Enc::OpenRouter: return std::make_unique<OpenRouterChatCompletionsEncoder>(std::move(r));
    case Enc::Nvidia: return std::make_unique<NvidiaChatCompletionsEncoder>(std::move(r));
    case Enc::Cloud: return std::make_unique<CloudChatCompletionsEncoder>(std::move(r));
    case Enc::CommonNone:
        return std::make_unique<CommonChatCompletionsEncoder>(std::move(r), DisableThinkingStrategy::none);
    case Enc::CommonThinkingType:
        return std::make_unique<CommonChatCompletionsEncoder>(std::move(r), DisableThinkingStrategy::thinkingType);
    case Enc::CommonEnableThinking:
        return std::make_unique<CommonChatCompletionsEncoder>(std::move(r), DisableThinkingStrategy::enableThinking);
    }
    // Each enumerator returns inside the switch, so this is reached just for a value outside the
    // enum. A new enumerator needs its own case above.
    return nullptr;
}

// The keys an encoder adds beyond the common body.
Json extraKeys(Enc kind, const char *model, std::optional<Effort> effort,
               std::optional<QList<Request::ServerTool>> serverTools = std::nullopt)
{
    Request r = request(model);
    r.thinkingEffort = effort;
    r.serverTools = std::move(serverTools);
    // The encoder gets a copy of r, and the common body below is written from the same r, so any
    // difference between the two bodies comes from the encoder.
    Json body = Json(makeEncoder(kind, r)->encode());
    const Json common = commonBody(r);
    // Checks that the encoder left each common value unchanged before removing it. For
    // "claude-sonnet-4-5" with low effort, model, stream, temperature and messages drop out and
    // the thinking object with budget 1024 remains. The loop walks common while erasing from body,
    // so its iterator stays valid.
    for (auto it = common.begin(); it != common.end(); ++it) {
        EXPECT_EQ(body[it.key()], it.value()) << "common key " << it.key();
        body.erase(it.key());
    }
    return body;
}

// The position in this array is the column number in each EffortRow. Reordering it without the
// tables would pair efforts with the wrong expectations.
const std::optional<Effort> allEfforts[] = {std::nullopt,   Effort::fast, Effort::thinking, Effort::none, Effort::minimal,
                                            Effort::low,    Effort::medium, Effort::high,   Effort::xhigh};

struct EffortRow {
    Enc encoder;
    const char *model;
    // The extra keys for: absent, fast, thinking, none, minimal, low, medium, high, xhigh ("" = nothing).
    const char *expected[9];
};

// Runs each row through nine encodings, one per effort, and names encoder, model and effort on
// failure, since the row itself has no label.
void checkEffortRows(const std::vector<EffortRow> &rows)
{
    for (const auto &row : rows) {
        for (int i = 0; i < 9; ++i) {
            // The empty string needs its own branch because it is not valid JSON and parsing it
            // would throw. It stands for an empty object, meaning no extra keys.
            const Json expected = *row.expected[i] ? Json::parse(row.expected[i]) : Json::object();
            EXPECT_EQ(extraKeys(row.encoder, row.model, allEfforts[i]), expected)
                << "encoder " << int(row.encoder) << ", model " << row.model << ", effort "
                << (allEfforts[i] ? Request::rawValue(*allEfforts[i]).toStdString() : std::string("absent"));
        }
    }
}

// These macros paste adjacent string literals together, so their text arguments must be literals
// too. RE("low") becomes {"reasoning_effort":"low"} at compile time and fits the const char
// pointer in a row.
#define RE(x) R"({"reasoning_effort":")" x R"("})"
// The number is turned into text by the # operator, so BUDGET(512) puts 512 into the JSON as a
// number without quotes.
#define BUDGET(n) R"({"thinking":{"type":"enabled","budget_tokens":)" #n "}}"
#define ROUTER(e, on) R"({"reasoning":{"effort":")" e R"(","enabled":)" #on "}}"
#define CLOUD(e) R"({"thinking_effort":")" e R"("})"
const char *const nvidiaOff = R"({"chat_template_kwargs":{"thinking":false}})";
const char *const thinkingOff = R"({"thinking":{"type":"disabled"}})";
const char *const enableOff = R"({"enable_thinking":false})";

} // namespace

// The encoders differ in how they express "off" and in which levels they merge. Claude omits the
// thinking key for fast and none, and gives thinking and high the same budget of 16000. OpenRouter
// sends effort "none" with enabled false. Nvidia switches to a template argument for off, and
// folds minimal into low and xhigh into high. Cloud passes the raw value through, "$" included.
TEST(Encoders, VendorFormsByEffort)
{
    //                         absent  fast  thinking  none  minimal  low  medium  high  xhigh
    checkEffortRows({
        {Enc::Claude, "claude-sonnet-4-5", {"", "", BUDGET(16000), "", BUDGET(512), BUDGET(1024), BUDGET(4000), BUDGET(16000), BUDGET(32000)}},
        {Enc::OpenRouter, "anthropic/claude", {"", ROUTER("none", false), ROUTER("xhigh", true), ROUTER("none", false),
          ROUTER("minimal", true), ROUTER("low", true), ROUTER("medium", true), ROUTER("high", true), ROUTER("xhigh", true)}},
        {Enc::Nvidia, "nvidia/nemotron", {"", nvidiaOff, RE("high"), nvidiaOff, RE("low"), RE("low"), RE("medium"), RE("high"), RE("high")}},
        {Enc::Cloud, "any", {"", CLOUD("$fast"), CLOUD("$thinking"), CLOUD("none"), CLOUD("minimal"), CLOUD("low"),
          CLOUD("medium"), CLOUD("high"), CLOUD("xhigh")}},
    });
}

// Fast and none take the low end of the model's supported efforts, and thinking takes the high
// end: "minimal" and "high" for gpt-5, "none" and "xhigh" for gpt-5.2. For gpt-5.1-chat-latest the
// low end is the absent effort, so no key is sent. Graded efforts pass unchanged even when
// unlisted, such as minimal on that model, but gpt-5-chat-latest gets nothing at all.
TEST(Encoders, OpenAIFormBySupportedEfforts)
{
    //                         absent  fast  thinking  none  minimal  low  medium  high  xhigh
    checkEffortRows({
        {Enc::OpenAI, "gpt-5.1-chat-latest", {"", "", RE("medium"), "", RE("minimal"), RE("low"), RE("medium"), RE("high"), RE("xhigh")}},
        {Enc::OpenAI, "gpt-5.2-chat-latest", {"", "", RE("medium"), "", RE("minimal"), RE("low"), RE("medium"), RE("high"), RE("xhigh")}},
        {Enc::OpenAI, "gpt-5-chat-latest", {"", "", "", "", "", "", "", "", ""}},
        {Enc::OpenAI, "gpt-5.2", {"", RE("none"), RE("xhigh"), RE("none"), RE("minimal"), RE("low"), RE("medium"), RE("high"), RE("xhigh")}},
        {Enc::OpenAI, "gpt-5.4-mini", {"", RE("none"), RE("xhigh"), RE("none"), RE("minimal"), RE("low"), RE("medium"), RE("high"), RE("xhigh")}},
        {Enc::OpenAI, "gpt-5.1", {"", RE("none"), RE("high"), RE("none"), RE("minimal"), RE("low"), RE("medium"), RE("high"), RE("xhigh")}},
        {Enc::OpenAI, "gpt-5", {"", RE("minimal"), RE("high"), RE("minimal"), RE("minimal"), RE("low"), RE("medium"), RE("high"), RE("xhigh")}},
        // Matches only the plain gpt-5 row.
        {Enc::OpenAI, "gpt-5.3-chat-latest", {"", RE("minimal"), RE("high"), RE("minimal"), RE("minimal"), RE("low"), RE("medium"), RE("high"), RE("xhigh")}},
        // Outside the gpt-5 family graded efforts are still sent as they are.
        {Enc::OpenAI, "gpt-4o", {"", RE("low"), RE("high"), RE("low"), RE("minimal"), RE("low"), RE("medium"), RE("high"), RE("xhigh")}},
    });
}

// The model id is considered before the strategy. Claude ids get a token budget and reasoning
// models get reasoning_effort, so "o3-mini" never receives enable_thinking. For the remaining
// models the strategy's disable key is sent for fast and none, and other efforts add nothing.
TEST(Encoders, CommonEncoderByModelAndStrategy)
{
    //                         absent  fast  thinking  none  minimal  low  medium  high  xhigh
    checkEffortRows({
        {Enc::CommonThinkingType, "glm-4.5", {"", thinkingOff, "", thinkingOff, "", "", "", "", ""}},
        {Enc::CommonEnableThinking, "qwen3-32b", {"", enableOff, "", enableOff, "", "", "", "", ""}},
        {Enc::CommonNone, "deepseek-chat", {"", "", "", "", "", "", "", "", ""}},
        // The claude test is made on the lower-cased id; the disable key is never tried for it.
        {Enc::CommonThinkingType, "Claude-Sonnet-4-5", {"", "", BUDGET(16000), "", BUDGET(512), BUDGET(1024), BUDGET(4000), BUDGET(16000), BUDGET(32000)}},
        {Enc::CommonEnableThinking, "o3-mini", {"", RE("low"), RE("high"), RE("low"), RE("minimal"), RE("low"), RE("medium"), RE("high"), RE("xhigh")}},
        // The lower-cased id matches the reasoning models; the supported list is tested on the id as stored.
        {Enc::CommonThinkingType, "GPT-5", {"", RE("low"), RE("high"), RE("low"), RE("minimal"), RE("low"), RE("medium"), RE("high"), RE("xhigh")}},
        {Enc::CommonNone, "gpt-5.1", {"", RE("none"), RE("high"), RE("none"), RE("minimal"), RE("low"), RE("medium"), RE("high"), RE("xhigh")}},
    });
}

TEST(Encoders, CloudServerTools)
{
    using T = Request::ServerTool;
    EXPECT_EQ(extraKeys(Enc::Cloud, "m", Effort::thinking, QList{T::search}),
              Json::parse(R"({"thinking_effort":"$thinking","server_tools":["search"]})"));
    EXPECT_EQ(extraKeys(Enc::Cloud, "m", std::nullopt, QList{T::search}), Json::parse(R"({"server_tools":["search"]})"));
    // An empty server tool list adds no key, unlike an empty tools list, which the common body
    // writes as [].
    EXPECT_EQ(extraKeys(Enc::Cloud, "m", std::nullopt, QList<T>{}), Json::object());
    // Other encoders never send server tools.
    EXPECT_EQ(extraKeys(Enc::OpenRouter, "m", std::nullopt, QList{T::search}), Json::object());
}

TEST(Encoders, SupportedEffortsTable)
{
    using L = QList<std::optional<Effort>>;
    // The nullopt entry means that leaving the effort out is itself a choice for this model. Lists
    // compare in order, so the position of each entry is checked as well.
    EXPECT_EQ(OpenAIChatCompletionsEncoder::supportedEfforts(s("gpt-5.1-chat-latest")), (L{std::nullopt, Effort::medium}));
    // An empty list means no effort fits this model, which is why its row in the OpenAI table is
    // blank throughout.
    EXPECT_EQ(OpenAIChatCompletionsEncoder::supportedEfforts(s("gpt-5-chat-latest")), L{});
    EXPECT_EQ(OpenAIChatCompletionsEncoder::supportedEfforts(s("x-gpt-5-chat")),
              (L{Effort::minimal, Effort::low, Effort::medium, Effort::high})); // "starts with", not "contains"
    EXPECT_EQ(OpenAIChatCompletionsEncoder::supportedEfforts(s("o1")), (L{Effort::low, Effort::high}));
}
