// The Responses API records: the request body written key by key, the
// answer and its output items read strictly, and every stream event decoded
// by its name.
#include "Foundation/Json.h"
#include "OpenAISDK/ResponseCreateParams.h"
#include "OpenAISDK/ResponseStreamEvent.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velmora;

namespace {

// Sets just the model and the input. The other optional members stay unset, so each case's
// expected JSON holds these two keys plus whatever that case assigns itself.
ResponseCreateParams params(ResponseInput input)
{
    ResponseCreateParams p;
    p.model = QStringLiteral("gpt-5");
    p.input = std::move(input);
    return p;
}

// Builds a message with role and content. The two remaining members start unset, so a case that
// needs tool_call_id or output assigns them afterwards.
InputMessage message(QString role, InputContent content)
{
    return {std::move(role), std::move(content), std::nullopt, std::nullopt};
}

} // namespace

// Each case pairs a request with the JSON text it must produce, and one loop compares them. Key
// order, the nested records' own output and the encoding failure are checked after the loop.
TEST(ResponseCreateParams, WritesExactlyTheKeysPresent)
{
    struct Case {
        const char *name;
        ResponseCreateParams params;
        const char *expected;
    };
    std::vector<Case> cases;
    // A text input is written as a plain JSON string, while a list input is written as an array.
    // An empty list is still an input, so it gives [] and the key is not dropped.
    cases.push_back({"model and a text input only", params({QStringLiteral("Hi")}), R"({"model":"gpt-5","input":"Hi"})"});
    cases.push_back({"an empty message list", params({QList<InputMessage>{}}), R"({"model":"gpt-5","input":[]})"});
    {
        // Whether a key is written depends on the optional being set, not on its value. Testing
        // the value instead would lose stream:false, max_output_tokens:0 and the empty tools list,
        // which differ from leaving those keys out.
        ResponseCreateParams p = params({QStringLiteral("x")});
        p.tools = QList<ResponseTool>{};
        p.stream = false;
        p.metadata = QMap<QString, QString>{};
        p.temperature = 0;
        p.maxOutputTokens = 0;
        p.store = false;
        p.include = QStringList{};
        cases.push_back({"present but empty, false or zero are written", p,
                         R"({"model":"gpt-5","input":"x","tools":[],"stream":false,"temperature":0.0,
                             "max_output_tokens":0,"store":false,"metadata":{},"include":[]})"});
    }
    {
        // Message content follows the same rule as the input: text gives a string, a list of parts
        // gives an array. The first image has no detail, so its part lacks that key, while the
        // second writes "low". The function call's arguments are themselves a string of JSON, so
        // they come out as an escaped string and not as a nested object.
        ResponseCreateParams p = params({QList<InputItem>{
            InputItem::message(message(QStringLiteral("developer"), {QStringLiteral("Be brief")})),
            InputItem::message(message(QStringLiteral("user"),
                                       {QList<InputContentPart>{InputContentPart::inputText(QStringLiteral("What?")),
                                                                InputContentPart::inputImage(QStringLiteral("data:image/png;base64,AA")),
                                                                InputContentPart::inputImage(QStringLiteral("https://x/y.png"),
                                                                                             QStringLiteral("low"))}})),
            InputItem::functionCall(QStringLiteral("call_1"), QStringLiteral("get_time"), QStringLiteral(R"({"tz":"UTC"})")),
            InputItem::functionCallOutput(QStringLiteral("call_1"), QStringLiteral("12:00")),
        }});
        p.instructions = QStringLiteral("sys");
        // A web search tool without a config and one with an empty config encode alike, as
        // {"type":"web_search"}. Config and function members are written beside the type key, not
        // under a key of their own. The function tool named bare leaves its three optional members
        // unset and so writes just type and name, whereas strict set to false is written.
        p.tools = QList<ResponseTool>{
            ResponseTool::webSearch(),
            ResponseTool::webSearch(WebSearchConfig{}),
            ResponseTool::webSearch(WebSearchConfig{QStringLiteral("high")}),
            ResponseTool::function({QStringLiteral("get_time"), QStringLiteral("Now"),
                                    JSONValue::parse(R"({"type":"object","properties":{}})"), false}),
            ResponseTool::function({QStringLiteral("bare"), std::nullopt, std::nullopt, std::nullopt}),
        };
        // Field names in camel case map to keys with underscores: topP becomes top_p and
        // previousResponseId becomes previous_response_id.
        p.topP = 0.5;
        p.reasoning = ReasoningConfig{QStringLiteral("high"), QStringLiteral("auto")};
        // The format sits one level down, so a text config gives {"format":{"type":"text"}}.
        p.text = TextConfig{TextFormat{QStringLiteral("text")}};
        p.user = QStringLiteral("u1");
        p.metadata = QMap<QString, QString>{{QStringLiteral("k"), QStringLiteral("v")}};
        p.previousResponseId = QStringLiteral("resp_0");
        p.include = QStringList{QStringLiteral("reasoning.encrypted_content")};
        cases.push_back({"items, tools and every option", p, R"({"model":"gpt-5","input":[
            {"role":"developer","content":"Be brief"},
            {"role":"user","content":[{"type":"input_text","text":"What?"},
                                      {"type":"input_image","image_url":"data:image/png;base64,AA"},
                                      {"type":"input_image","image_url":"https://x/y.png","detail":"low"}]},
            {"type":"function_call","call_id":"call_1","name":"get_time","arguments":"{\"tz\":\"UTC\"}"},
            {"type":"function_call_output","call_id":"call_1","output":"12:00"}],
          "instructions":"sys",
          "tools":[{"type":"web_search"},{"type":"web_search"},{"type":"web_search","search_context_size":"high"},
                   {"type":"function","name":"get_time","description":"Now",
                    "parameters":{"type":"object","properties":{}},"strict":false},
                   {"type":"function","name":"bare"}],
          "top_p":0.5,"reasoning":{"effort":"high","summary":"auto"},"text":{"format":{"type":"text"}},
          "user":"u1","metadata":{"k":"v"},"previous_response_id":"resp_0",
          "include":["reasoning.encrypted_content"]})"});
    }
    {
        // The two optional message members appear after role and content once they are set. The
        // messages in the earlier cases show that both keys are left out otherwise.
        InputMessage tool = message(QStringLiteral("tool"), {QStringLiteral("r")});
        tool.toolCallId = QStringLiteral("c");
        tool.output = QStringLiteral("o");
        cases.push_back({"a message's optional keys", params({QList<InputMessage>{tool}}),
                         R"({"model":"gpt-5","input":[{"role":"tool","content":"r","tool_call_id":"c","output":"o"}]})"});
    }
    // The expected text goes through the parser too, so white space and line breaks in the raw
    // strings do not matter. The trace prints the case name, since all rows fail on the same line.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.params.toJson(), json::parseOrdered(c.expected));
    }
    // Index 3 is the case with items, tools and every option, counted in the order of the
    // push_back calls. A case inserted before it would shift the index and check the wrong
    // request. That request leaves stream, temperature, max_output_tokens and store unset, so the
    // list below has eleven keys without them.
    const OrderedJson ordered = cases[3].params.toJson();
    QStringList keys;
    for (auto it = ordered.begin(); it != ordered.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    EXPECT_EQ(keys.join(u','), "model,input,instructions,tools,top_p,reasoning,text,user,metadata,previous_response_id,include")
        << "keys in field order";

    // Encoded by itself, a function tool has no type key. The wrapping ResponseTool supplies it,
    // as the expected tools array above shows.
    EXPECT_EQ(FunctionTool({QStringLiteral("f"), std::nullopt, std::nullopt, true}).toJson(),
              json::parseOrdered(R"({"name":"f","strict":true})"));
    // With nothing set, the result is an empty object, not null.
    EXPECT_EQ(WebSearchConfig{}.toJson(), json::parseOrdered("{}"));
    ResponseCreateParams bad = params({QStringLiteral("x")});
    // JSON has no number for NaN, so encoding must throw and not send a request with a changed or
    // missing temperature.
    bad.temperature = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(bad.toJson(), EncodingError);
}

// Reading is lenient about absence and strict about types: a missing key, a null and an
// unrecognised key all leave the record at its defaults, but a value of the wrong type throws.
TEST(ReasoningConfig, ReadsBack)
{
    EXPECT_EQ(ReasoningConfig::fromJson(json::parse("{}")), ReasoningConfig{});
    EXPECT_EQ(ReasoningConfig::fromJson(json::parse(R"({"effort":null,"x":1})")), ReasoningConfig{});
    EXPECT_EQ(ReasoningConfig::fromJson(json::parse(R"({"effort":"low","summary":"auto"})")),
              (ReasoningConfig{QStringLiteral("low"), QStringLiteral("auto")}));
    // A number is not converted to text, and a document that is not an object is refused even when
    // it is empty.
    EXPECT_THROW(ReasoningConfig::fromJson(json::parse(R"({"effort":1})")), DecodingError);
    EXPECT_THROW(ReasoningConfig::fromJson(json::parse("[]")), DecodingError);
}

TEST(Response, ReadsStrictlyAndKeepsUnknownItems)
{
    // These four keys are enough for a response to be read. Usage, error and model may be absent
    // and then stay unset.
    const QByteArray minimal = R"({"id":"r1","object":"response","status":"completed","output":[]})";
    const Response r = Response::fromJson(json::parse(minimal));
    EXPECT_TRUE(r.output.isEmpty());
    EXPECT_FALSE(r.usage || r.error || r.model);

    // Closes an object that already has id, object and status. The prefix ends in a comma, so the
    // members passed in must not be empty, and they have to bring the output key themselves.
    auto with = [](const char *members) {
        return QByteArray(R"({"id":"r1","object":"response","status":"completed",)") + members + "}";
    };
    struct Case {
        const char *name;
        QByteArray text;
        bool accepted;
    };
    // A required key must be present and not null, so status fails both ways, while a null error
    // counts as no error. Usage needs the input and output counts but can do without a total. A
    // fault deep in the tree, such as a summary entry without text, refuses the whole response and
    // does not just drop that entry. The count "1" given as text is not converted to a number.
    const Case cases[] = {
        {"without status", R"({"id":"r1","object":"response","output":[]})", false},
        {"null status", R"({"id":"r1","object":"response","status":null,"output":[]})", false},
        {"usage without total", with(R"("output":[],"usage":{"input_tokens":1,"output_tokens":2})"), true},
        {"usage without output tokens", with(R"("output":[],"usage":{"input_tokens":1})"), false},
        {"null error", with(R"("output":[],"error":null)"), true},
        {"error without message", with(R"("output":[],"error":{"code":"x"})"), false},
        {"item without type", with(R"("output":[{"id":"i"}])"), false},
        {"function call without call_id", with(R"("output":[{"type":"function_call","id":"f"}])"), false},
        {"summary entry without text", with(R"("output":[{"type":"reasoning","id":"s","summary":[{"type":"summary_text"}]}])"), false},
        {"message without role", with(R"("output":[{"type":"message","id":"m"}])"), false},
        {"sequence-like number as a text count", with(R"("output":[],"usage":{"input_tokens":"1","output_tokens":2})"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted)
            EXPECT_NO_THROW(Response::fromJson(json::parse(c.text)));
        else
            EXPECT_THROW(Response::fromJson(json::parse(c.text)), DecodingError);
    }

    // Nine items whose positions the checks below rely on. They mix types the reader knows with
    // types it does not, and give several known items no more than their required keys.
    const Response items = Response::fromJson(json::parse(with(R"("model":"gpt-5","output":[
        {"type":"image_generation_call","id":"ig","result":{"any":["shape"]}},
        {"type":"Message","id":"m0"},
        {"type":"mcp_list_tools"},
        {"type":"message","id":"m1","role":"assistant"},
        {"type":"message","id":"m2","role":"assistant","content":[]},
        {"type":"message","id":"m3","role":"assistant","status":"completed","content":[
            {"type":"output_text"},
            {"type":"output_text","text":"Hi","annotations":[{"type":"url_citation"},
              {"type":"url_citation","url":"https://a","title":"A","start_index":0,"end_index":2}]}]},
        {"type":"function_call","id":"f1","call_id":"c1"},
        {"type":"web_search_call","id":"w1","status":"completed"},
        {"type":"reasoning","id":"s1"}])")));
    // Stops the test here if an item was dropped, because the indexing below would otherwise run
    // past the end of the list.
    ASSERT_EQ(items.output.size(), 9);
    // An item of an unknown type keeps its type and id and nothing else, so a result of any shape
    // cannot make the response fail.
    EXPECT_EQ(*items.output[0].as<OutputItem::Unknown>(), (OutputItem::Unknown{QStringLiteral("image_generation_call"), QStringLiteral("ig")}));
    EXPECT_EQ(items.output[1].kind(), OutputItem::Case::unknown) << "types compare with their case";
    // An unknown item may even lack an id, whereas an item without a type is refused by the table
    // above.
    EXPECT_EQ(items.output[2].as<OutputItem::Unknown>()->id, std::nullopt);
    // Missing content and an empty content list are kept apart: the first reads as unset, the
    // second as a list with no parts.
    EXPECT_EQ(items.output[3].as<MessageOutputItem>()->content, std::nullopt);
    EXPECT_EQ(items.output[4].as<MessageOutputItem>()->content, QList<ResponseContentPart>{});
    const auto &parts = *items.output[5].as<MessageOutputItem>()->content;
    // A content part needs just its type here. This is looser than a reasoning summary entry,
    // which is refused without text.
    EXPECT_EQ(parts[0], (ResponseContentPart{QStringLiteral("output_text"), std::nullopt, std::nullopt}));
    // The first annotation has a type and no other key, so its other four members stay unset. The
    // second shows that end_index is read as the number 2.
    EXPECT_EQ(parts[1].annotations->at(0), (Annotation{QStringLiteral("url_citation"), {}, {}, {}, {}}));
    EXPECT_EQ(parts[1].annotations->at(1).endIndex, 2);
    const auto *call = items.output[6].as<FunctionCallOutputItem>();
    EXPECT_FALSE(call->name || call->arguments);
    // Members that were absent are left out again on writing, not written as null, so name and
    // arguments do not appear.
    EXPECT_EQ(call->toJson(), json::parse(R"({"id":"f1","type":"function_call","call_id":"c1"})"));
    EXPECT_EQ(items.output[7].as<WebSearchCallOutputItem>()->status, "completed");
    EXPECT_EQ(items.output[8].as<ReasoningOutputItem>()->summary, std::nullopt);
    // Writing the message and reading it back gives an equal record, including the part without
    // text and the annotation with a type alone.
    EXPECT_EQ(MessageOutputItem::fromJson(items.output[5].as<MessageOutputItem>()->toJson()), *items.output[5].as<MessageOutputItem>());
}

// The event name passed beside the data selects the case. The table covers the names and their
// cases, then single checks look at the decoded records, and the last table lists payloads that
// must be refused.
TEST(ResponseStreamEvent, DecodesEveryNamedEvent)
{
    using Case = ResponseStreamEvent::Case;
    // The same body serves created, completed, failed and incomplete, so its status of in_progress
    // shows that decoding does not compare the status with the event name.
    const QByteArray response = R"({"response":{"id":"r1","object":"response","status":"in_progress","output":[]}})";
    // The one shared payload with a sequence number, which is read back as 3 further down.
    const QByteArray item = R"({"output_index":0,"item":{"type":"function_call","id":"f","call_id":"c"},"sequence_number":3})";
    // The empty text counts as present, so a part that has just been added decodes before any text
    // has arrived.
    const QByteArray part = R"({"item_id":"m","output_index":0,"content_index":1,"part":{"type":"output_text","text":""}})";
    const QByteArray summaryPart = R"({"item_id":"s","output_index":0,"summary_index":0,"part":{"type":"summary_text","text":""}})";
    const QByteArray webSearch = R"({"item_id":"w","output_index":2})";
    struct Row {
        const char *name;
        QByteArray data;
        Case expected;
    };
    // The data of response.in_progress is not looked at, so text that is not JSON still decodes.
    // In the output_text.done row the body claims to be a delta, yet the name wins. Names match
    // exactly: "Error" and a delta name with a trailing blank are both unknown. Unknown events
    // accept any data, even none, so a new kind of event does not break the stream.
    const Row rows[] = {
        {"response.created", response, Case::responseCreated},
        {"response.in_progress", "not json at all", Case::responseInProgress},
        {"response.completed", response, Case::responseCompleted},
        {"response.failed", response, Case::responseFailed},
        {"response.incomplete", response, Case::responseIncomplete},
        {"response.output_item.added", item, Case::outputItemAdded},
        {"response.output_item.done", item, Case::outputItemDone},
        {"response.content_part.added", part, Case::contentPartAdded},
        {"response.content_part.done", part, Case::contentPartDone},
        {"response.output_text.delta", R"({"item_id":"m","output_index":0,"content_index":0,"delta":""})", Case::outputTextDelta},
        {"response.output_text.done", R"({"type":"response.output_text.delta","item_id":"m","output_index":0,"content_index":0,"text":"Hi"})", Case::outputTextDone},
        {"response.output_text.annotation.added", R"({"item_id":"m","output_index":0,"content_index":0,"annotation_index":0,"annotation":{"type":"url_citation","url":"https://a"}})", Case::outputTextAnnotationAdded},
        {"response.reasoning_summary_part.added", summaryPart, Case::reasoningSummaryPartAdded},
        {"response.reasoning_summary_text.delta", R"({"item_id":"s","output_index":0,"summary_index":0,"delta":"th"})", Case::reasoningSummaryTextDelta},
        {"response.reasoning_summary_text.done", R"({"item_id":"s","output_index":0,"summary_index":0,"text":"think"})", Case::reasoningSummaryTextDone},
        {"response.reasoning_summary_part.done", summaryPart, Case::reasoningSummaryPartDone},
        {"response.function_call_arguments.delta", R"({"item_id":"f","output_index":0,"delta":"{"})", Case::functionCallArgumentsDelta},
        {"response.function_call_arguments.done", R"({"item_id":"f","output_index":0})", Case::functionCallArgumentsDone},
        {"response.web_search_call.in_progress", webSearch, Case::webSearchCallInProgress},
        {"response.web_search_call.searching", webSearch, Case::webSearchCallSearching},
        {"response.web_search_call.completed", webSearch, Case::webSearchCallCompleted},
        {"error", R"({"message":"overloaded"})", Case::error},
        {"Error", "[]", Case::unknown},
        {"response.error", R"({"message":"x"})", Case::unknown},
        {"response.output_text.delta ", "not json", Case::unknown},
        {"", "", Case::unknown},
        {"response.queued", R"({"x":1})", Case::unknown},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ResponseStreamEvent event = ResponseStreamEvent::decode(QString::fromUtf8(row.name), row.data);
        EXPECT_EQ(event.kind, row.expected);
        if (row.expected == Case::unknown) {
            // Ends the test before the next line dereferences a missing name.
            ASSERT_TRUE(event.unknownName());
            // The name is kept exactly as received, including the trailing blank or the empty
            // name.
            EXPECT_EQ(*event.unknownName(), QString::fromUtf8(row.name));
        } else if (row.expected != Case::responseInProgress) {
            // Checks the way back from case to name, so the two mappings cannot drift apart. The
            // in_progress case is left out of this check.
            EXPECT_EQ(ResponseStreamEvent::eventName(row.expected), QString::fromUtf8(row.name));
        }
    }
    auto decode = [](const char *name, const QByteArray &data) {
        return ResponseStreamEvent::decode(QString::fromUtf8(name), data);
    };
    EXPECT_EQ(decode("response.created", response).as<ResponseCreatedEvent>()->sequenceNumber, std::nullopt);
    EXPECT_EQ(decode("response.output_item.added", item).as<OutputItemAddedEvent>()->sequenceNumber, 3);
    // The incomplete event is held in the same record type as a completed one, and its status
    // comes from the body. Code that must tell the endings apart has to look at the event's kind,
    // not at the record type.
    EXPECT_EQ(decode("response.incomplete", response).as<ResponseCompletedEvent>()->response.status, "in_progress");
    // The final arguments event is accepted with neither name nor call id, so a reader must test
    // both before use.
    const auto done = decode("response.function_call_arguments.done", R"({"item_id":"f","output_index":0})");
    EXPECT_FALSE(done.as<FunctionCallArgsDoneEvent>()->name || done.as<FunctionCallArgsDoneEvent>()->callId);
    // An error event needs a message, but its code is optional.
    EXPECT_EQ(decode("error", R"({"message":"overloaded"})").as<ResponseErrorEvent>()->code, std::nullopt);
    // An unknown item type inside a known event does not make the event unknown. The event decodes
    // and the item inside it is the unknown case.
    EXPECT_EQ(decode("response.output_item.added", R"({"output_index":1,"item":{"type":"mcp_call","id":"x","extra":{}}})")
                  .as<OutputItemAddedEvent>()->item.kind(),
              OutputItem::Case::unknown);
    EXPECT_EQ(*decode("response.web_search_call.searching", webSearch).as<WebSearchCallEvent>(),
              *decode("response.web_search_call.completed", webSearch).as<WebSearchCallEvent>())
        << "the three stages carry the same record; the case tells them apart";

    // Payloads that a known event must refuse. A sequence number given as text or as 1.5 is an
    // error and not treated as absent. The output_text.done row carries a delta and no text, and
    // since the name decides which keys are needed, it fails. Malformed JSON ends in the same
    // DecodingError as a missing key, so callers have one type to catch.
    const std::pair<const char *, QByteArray> refused[] = {
        {"response.created", R"({"response":{"id":"r1","object":"response","status":"x","output":[]},"sequence_number":"0"})"},
        {"response.created", R"({"response":{"id":"r1","object":"response","status":"x","output":[]},"sequence_number":1.5})"},
        {"response.completed", R"({"response":{"id":"r1","object":"response","output":[]}})"},
        {"response.output_text.delta", R"({"item_id":"m","output_index":0,"delta":"x"})"},
        {"response.function_call_arguments.delta", R"({"item_id":"f","output_index":0})"},
        {"error", R"({"code":"x"})"},
        {"response.output_item.added", R"({"output_index":0,"item":{"id":"x"}})"},
        {"response.reasoning_summary_part.added", R"({"item_id":"s","output_index":0,"summary_index":0,"part":{"type":"summary_text"}})"},
        {"response.output_text.done", R"({"type":"response.output_text.delta","item_id":"m","output_index":0,"content_index":0,"delta":"x"})"},
        {"response.created", "[]"},
        {"response.created", "not json"},
    };
    for (const auto &[name, data] : refused) {
        // Several rows share the name response.created, so the payload is needed in the trace to
        // tell them apart.
        SCOPED_TRACE(std::string(name) + " " + data.toStdString());
        EXPECT_THROW(decode(name, data), DecodingError);
    }
    // A null sequence number reads as absent, unlike the text and the fraction refused above.
    EXPECT_EQ(decode("response.created", R"({"response":{"id":"r1","object":"response","status":"x","output":[]},"sequence_number":null})")
                  .as<ResponseCreatedEvent>()->sequenceNumber,
              std::nullopt);
}
