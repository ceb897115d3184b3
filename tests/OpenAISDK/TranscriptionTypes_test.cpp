// Reading and writing the transcription records: required and optional
// members, integer strictness, the two usage shapes, the snake_case
// conversion and the stream messages' dispatch on "type".
#include "Foundation/Json.h"
#include "OpenAISDK/TranscriptionTypes.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;

namespace {

// One row of an accept-or-refuse table; the name appears in the failure message.
struct ReadCase {
    const char *name;
    std::function<void()> read; // throws when the record is refused
    bool accepted;
};

// Runs each case even after one has failed. A refusal counts only if it is a DecodingError: any
// other exception fails the case.
void expectReads(const std::vector<ReadCase> &cases)
{
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted)
            EXPECT_NO_THROW(c.read());
        else
            EXPECT_THROW(c.read(), DecodingError);
    }
}

template<typename T>
std::function<void()> reads(const char *text)
{
    // Parses when the case is run, not when the table is built, so a refusal is thrown inside the
    // check. Only the pointer is captured, so the text must live as long as the function; string
    // literals do.
    return [text] { T::fromJson(json::parse(text)); };
}

// A complete segment in snake_case. The tests derive their variants from it by replacing one
// piece, so a refusal can come only from that piece.
const char *segment = R"({"id":0,"seek":0,"start":0.0,"end":1.5,"text":"Hi","tokens":[1,2],"temperature":0,
                         "avg_logprob":-0.2,"compression_ratio":1.1,"no_speech_prob":0.01})";

// The extra text is put in right after the segments, so it has to bring its own leading comma, as
// in ,"usage":{...}. The language is left out, which shows that it is optional.
QByteArray verbose(const QByteArray &segments, const QByteArray &extra = {})
{
    return R"({"task":"transcribe","duration":1.5,"text":"Hi","segments":)" + segments + extra + "}";
}

} // namespace

TEST(TranscriptionTypes, ResponseFormatWireTexts)
{
    EXPECT_EQ(toString(TranscriptionResponseFormat::verboseJSON), "verbose_json");
    EXPECT_EQ(transcriptionResponseFormat(QStringLiteral("verbose_json")), TranscriptionResponseFormat::verboseJSON);
    EXPECT_EQ(transcriptionResponseFormat(QStringLiteral("diarized_json")), TranscriptionResponseFormat::diarizedJSON);
    // Names are matched exactly: other capitals, a hyphen for the underscore and the empty text
    // give no format at all, not a default.
    for (const char *other : {"JSON", "verbose-json", "Text", ""})
        EXPECT_EQ(transcriptionResponseFormat(QString::fromUtf8(other)), std::nullopt) << other;
}

TEST(TranscriptionTypes, ResultRecordsAcceptAndRefuse)
{
    const QByteArray seg(segment);
    // replace() changes the array it is called on, hence a fresh copy of the segment for each
    // variant.
    const QByteArray camel = QByteArray(segment).replace("avg_logprob", "avgLogprob");
    // Segment ids differ in type between the two results: a number in the verbose one, text in the
    // diarized one. This variant and the diarized one with the id 7 each use the wrong type.
    const QByteArray textId = QByteArray(segment).replace("\"id\":0", "\"id\":\"0\"");
    const QByteArray diarSeg = R"({"type":"transcript.text.segment","id":"seg_0","start":0,"end":1,"text":"Hi"})";
    const QByteArray diarNumId = QByteArray(diarSeg).replace("\"seg_0\"", "7");
    // The lambdas refer to the byte arrays above, so the table must be run within this test. The
    // rows come largely in pairs around a rule: a missing segment list is refused but an empty one
    // accepted, 12 seconds accepted but 12.5 refused. Usage counted in seconds needs its "type",
    // while an empty token usage is read without one.
    std::vector<ReadCase> cases = {
        {"verbose result", [&] { VerboseJSONTranscriptionResult::fromJson(json::parse(verbose("[" + seg + "]"))); }, true},
        {"verbose without segments", [&] { VerboseJSONTranscriptionResult::fromJson(json::parse(R"({"task":"t","duration":1,"text":"x"})")); }, false},
        {"verbose with an empty segment list", [&] { VerboseJSONTranscriptionResult::fromJson(json::parse(verbose("[]"))); }, true},
        {"verbose segment with a text id", [&] { VerboseJSONTranscriptionResult::fromJson(json::parse(verbose("[" + textId + "]"))); }, false},
        {"a camel-case member reads the same", [&] { VerboseJSONTranscriptionResult::fromJson(json::parse(verbose("[" + camel + "]"))); }, true},
        {"whole seconds", [&] { VerboseJSONTranscriptionResult::fromJson(json::parse(verbose("[]", R"(,"usage":{"type":"duration","seconds":12})"))); }, true},
        {"fractional seconds", [&] { VerboseJSONTranscriptionResult::fromJson(json::parse(verbose("[]", R"(,"usage":{"type":"duration","seconds":12.5})"))); }, false},
        {"duration usage without type", [&] { VerboseJSONTranscriptionResult::fromJson(json::parse(verbose("[]", R"(,"usage":{"seconds":3})"))); }, false},
        {"diarized without task", [&] { DiarizedJSONTranscriptionResult::fromJson(json::parse(R"({"duration":1,"text":"Hi","segments":[)" + diarSeg + "]}")); }, true},
        {"diarized segment with a number id", [&] { DiarizedJSONTranscriptionResult::fromJson(json::parse(R"({"duration":1,"text":"Hi","segments":[)" + diarNumId + "]}")); }, false},
        {"empty token usage", reads<JSONTranscriptionResult>(R"({"text":"x","usage":{}})"), true},
        {"json result without text", reads<JSONTranscriptionResult>(R"({"usage":{}})"), false},
        {"text result with null text", reads<TextTranscriptionResult>(R"({"text":null})"), false},
    };
    expectReads(cases);

    // Read from the camel-case variant, so the value of avgLogprob checked next proves that the
    // member was really found under that name and not merely tolerated.
    const auto full = VerboseJSONTranscriptionResult::fromJson(json::parse(verbose("[" + camel + "]")));
    EXPECT_EQ(full.segments.at(0).avgLogprob, -0.2);
    EXPECT_EQ(full.segments.at(0).tokens, (QList<std::int64_t>{1, 2}));
    EXPECT_EQ(full.language, std::nullopt);
    EXPECT_EQ(full.usage, std::nullopt);
    // Writing uses the field names, not snake_case, so this round trip works only because reading
    // accepts both spellings.
    EXPECT_EQ(VerboseJSONTranscriptionResult::fromJson(full.toJson()), full) << "written and read back";
    EXPECT_TRUE(full.toJson()["segments"][0].contains("avgLogprob")) << "written under the field names";

    const auto diarized = DiarizedJSONTranscriptionResult::fromJson(
        json::parse(R"({"duration":1,"text":"Hi","segments":[)" + diarSeg + "]}"));
    EXPECT_EQ(diarized.segments.at(0).speaker, std::nullopt);
    // The speaker is absent here, so an absent optional member must survive the round trip as
    // absent.
    EXPECT_EQ(DiarizedJSONTranscriptionResult::fromJson(diarized.toJson()), diarized);

    // An absent usage is left out of the written object altogether, not written as null.
    EXPECT_EQ(JSONTranscriptionResult{QStringLiteral("x")}.toJson(), json::parse(R"({"text":"x"})"));
    // Token usage with most members missing: those given are read, the others stay empty and do
    // not become 0. The same holds one level down, in the details.
    const auto usage = TranscriptionUsage::fromJson(json::parse(R"({"total_tokens":9,"input_token_details":{"audio_tokens":4}})"));
    EXPECT_EQ(usage.totalTokens, 9);
    EXPECT_EQ(usage.inputTokens, std::nullopt);
    // The details are optional and are followed as a pointer below, so the test must stop if they
    // are missing.
    ASSERT_TRUE(usage.inputTokenDetails);
    EXPECT_EQ(usage.inputTokenDetails->audioTokens, 4);
    EXPECT_EQ(usage.inputTokenDetails->textTokens, std::nullopt);
}

TEST(TranscriptionTypes, StreamMessages)
{
    const auto delta = TranscriptionStreamMessage::fromJson(
        json::parse(R"({"type":"transcript.text.delta","delta":"Hel","logprobs":[{"token":"Hel","logprob":-0.1,"bytes":[72]}]})"));
    // Exactly the accessor that fits the message's type gives a pointer, so it is checked before
    // use.
    ASSERT_TRUE(delta.asDelta());
    EXPECT_EQ(delta.asDelta()->delta, "Hel");
    ASSERT_TRUE(delta.asDelta()->logprobs);
    EXPECT_EQ(delta.asDelta()->logprobs->at(0).token, "Hel");

    // An explicit null counts as absent for an optional member. For the required "delta" the table
    // below shows that null is refused.
    const auto noLogprobs = TranscriptionStreamMessage::fromJson(json::parse(R"({"type":"transcript.text.delta","delta":"x","logprobs":null})"));
    EXPECT_EQ(noLogprobs.asDelta()->logprobs, std::nullopt);

    const auto done = TranscriptionStreamMessage::fromJson(
        json::parse(R"({"type":"transcript.text.done","text":"Hello","usage":{"type":"tokens","input_tokens":3,"output_tokens":2,"total_tokens":5}})"));
    ASSERT_TRUE(done.asDone());
    EXPECT_EQ(done.asDone()->text, "Hello");
    EXPECT_EQ(done.asDone()->usage->outputTokens, 2);

    // The flag in each row decides, not the name of the list: a done message without usage is
    // accepted, as usage is optional.
    std::vector<ReadCase> refused = {
        {"delta without delta", reads<TranscriptionStreamMessage>(R"({"type":"transcript.text.delta"})"), false},
        {"delta with null delta", reads<TranscriptionStreamMessage>(R"({"type":"transcript.text.delta","delta":null})"), false},
        {"done without usage", reads<TranscriptionStreamMessage>(R"({"type":"transcript.text.done","text":"x"})"), true},
        {"without type", reads<TranscriptionStreamMessage>(R"({"delta":"x"})"), false},
    };
    expectReads(refused);
    // Written as try and catch because the error's kind, path and detail are checked too. If
    // nothing is thrown, ADD_FAILURE reports it. The record refuses a type it does not know;
    // passing over such a line is left to the client that reads the stream.
    try {
        TranscriptionStreamMessage::fromJson(json::parse(R"({"type":"transcript.text.segment","text":"x"})"));
        ADD_FAILURE() << "an unknown type is refused";
    } catch (const DecodingError &e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::DataCorrupted);
        EXPECT_EQ(e.path(), "type");
        EXPECT_EQ(e.detail(), "Unknown message type: transcript.text.segment");
    }
}
