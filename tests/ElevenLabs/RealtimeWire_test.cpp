/*
 * Checks what the realtime client writes and how it reads answers, without opening a connection. A
 * configuration becomes an ordered list of query items, and makeRequest() joins these with the
 * endpoint and the credentials into the handshake request. Audio chunks are compared as exact JSON
 * text, while server messages are decoded into a variant whose index tells the type. The refused
 * inputs matter as much as the accepted ones, since they fix which addresses and messages the
 * client turns down.
 */
#include "ElevenLabs/ElevenLabsRealtimeClient.h"
#include "Foundation/Json.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Configuration = ElevenLabsRealtimeConfiguration;

TEST(RealtimeConfiguration, QueryParametersInOrderWithNumbersAsTheWireWritesThem)
{
    Configuration c = Configuration::recognizerDefault();
    c.commitStrategy = Configuration::CommitStrategy::manual;
    // A language code that is set but empty is still sent, as "language_code=" with nothing after
    // it.
    c.languageCode = QString();
    c.vadSilenceThresholdSeconds = 1.0;
    c.vadThreshold = 0.4;
    c.minSpeechDurationMilliseconds = 250;
    // Passed on as it is: the configuration does not check or clamp ranges.
    c.minSilenceDurationMilliseconds = -5;
    QStringList rendered;
    for (const auto &[name, value] : c.queryItems(QStringLiteral("tok")))
        rendered.append(name + QLatin1Char('=') + value);
    // Compared as a list, so the order counts too: the fixed items first, then the optional ones,
    // and the token last.
    EXPECT_EQ(rendered, (QStringList{"model_id=scribe_v2_realtime", "audio_format=pcm_16000", "commit_strategy=manual",
                                     "include_timestamps=false", "enable_logging=false", "language_code=",
                                     "vad_silence_threshold_secs=1.0", "vad_threshold=0.4", "min_speech_duration_ms=250",
                                     "min_silence_duration_ms=-5", "token=tok"}));
    struct Case {
        double value;
        const char *text;
    };
    // Whole numbers keep a decimal part, so 1 becomes "1.0" and -2 becomes "-2.0". Others use the
    // shortest digits that read back as the same double, as 1.0 / 3 shows with its sixteen threes.
    for (const Case k : {Case{0.5, "0.5"}, Case{1, "1.0"}, Case{0.1, "0.1"}, Case{-2, "-2.0"}, Case{1.0 / 3, "0.3333333333333333"}})
        EXPECT_EQ(Configuration::doubleText(k.value), QString::fromLatin1(k.text));
    EXPECT_EQ(Configuration::sampleRate(Configuration::AudioFormat::ulaw8000), 8000);
    EXPECT_EQ(Configuration::audioFormatFromRawValue(QStringLiteral("pcm_44100")), Configuration::AudioFormat::pcm44100);
    // Raw values are matched with regard to case, and an unknown one gives no format instead of a
    // default.
    EXPECT_FALSE(Configuration::audioFormatFromRawValue(QStringLiteral("PCM_44100")));
}

TEST(RealtimeConfiguration, AudioChunkHasItsFourKeys)
{
    // The bytes 01 02 ff give "AQL/": the slash shows the standard base64 alphabet, not the
    // URL-safe one. The ordered JSON type keeps the keys as written, which makes comparing whole
    // texts possible.
    EXPECT_EQ(json::dump(OrderedJson(InputAudioChunk(QByteArray("\x01\x02\xff", 3), false, 16000))),
              QByteArray(R"({"message_type":"input_audio_chunk","audio_base_64":"AQL/","commit":false,"sample_rate":16000})"));
    EXPECT_EQ(json::dump(OrderedJson(InputAudioChunk(QByteArray(), true, 8000))),
              QByteArray(R"({"message_type":"input_audio_chunk","audio_base_64":"","commit":true,"sample_rate":8000})"));
    // Reading is strict: the sample rate is missing here, and no default takes its place.
    EXPECT_THROW(json::parseOrdered(R"({"message_type":"input_audio_chunk","audio_base_64":"","commit":true})")
                     .get<InputAudioChunk>(),
                 DecodingError);
}

TEST(ServerMessage, DecodesTheSevenMessagesByType)
{
    struct Case {
        const char *json;
        int index; // the variant's alternative, -1 when decoding fails
    };
    // An unknown audio format still decodes, while a missing model_id or an optional field of the
    // wrong type fails. "words" may be empty but not absent, and a word needs its type. Message
    // types must match exactly, so a capital letter or a trailing space is refused; both spellings
    // of the quota error lead to the same alternative.
    const Case cases[] = {
        {R"({"message_type":"session_started","session_id":"s1","config":{"sample_rate":16000,"audio_format":"pcm_16000","model_id":"m"}})", 0},
        {R"({"message_type":"session_started","session_id":"s1","config":{"sample_rate":16000,"audio_format":"opus","model_id":"m"}})", 0},
        {R"({"message_type":"session_started","session_id":"s1","config":{"sample_rate":16000,"audio_format":"pcm_16000"}})", -1},
        {R"({"message_type":"session_started","session_id":"s1","config":{"sample_rate":16000,"audio_format":"pcm_16000","model_id":"m","vad_commit_strategy":"yes"}})", -1},
        {R"({"message_type":"partial_transcript","text":"he"})", 1},
        {R"({"message_type":"committed_transcript","text":"hello"})", 2},
        {R"({"message_type":"committed_transcript_with_timestamps","text":"hi","words":[]})", 3},
        {R"({"message_type":"committed_transcript_with_timestamps","text":"hi"})", -1},
        {R"({"message_type":"committed_transcript_with_timestamps","text":"hi","words":[{"text":"hi","start":0,"end":0.5,"type":"word","characters":[]}]})", 3},
        {R"({"message_type":"committed_transcript_with_timestamps","text":"hi","words":[{"text":"hi","start":0,"end":0.5,"characters":[]}]})", -1},
        {R"({"message_type":"error","error":"bad"})", 4},
        {R"({"message_type":"error"})", -1},
        {R"({"message_type":"auth_error","error":"no key"})", 5},
        {R"({"message_type":"quota_exceeded_error","error":"spent"})", 6},
        {R"({"message_type":"quota_exceeded","error":"spent"})", 6},
        {R"({"message_type":"Partial_transcript","text":"he"})", -1},
        {R"({"message_type":"partial_transcript ","text":"he"})", -1},
        {R"({"text":"he"})", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        if (c.index < 0) {
            // The texts are all valid JSON, so the exception comes from decoding and not from the
            // parser.
            EXPECT_THROW(ServerMessage::decode(json::parseOrdered(c.json)), DecodingError);
            continue;
        }
        const ServerMessage message = ServerMessage::decode(json::parseOrdered(c.json));
        EXPECT_EQ(int(message.value.index()), c.index);
        // Encoding writes the same flat object back.
        EXPECT_EQ(ServerMessage::decode(message.encode()).value.index(), message.value.index());
    }
    try {
        ServerMessage::decode(json::parseOrdered(R"({"message_type":"hello"})"));
        ADD_FAILURE();
    } catch (const DecodingError &error) {
        // The detail names the unknown type, so that a log shows what the service sent.
        EXPECT_EQ(error.detail(), QStringLiteral("Unknown message type: hello"));
    }
}

TEST(RealtimeClient, EndpointFormsAndAuthentication)
{
    struct Case {
        std::optional<QString> endpoint;
        const char *address; // scheme://host[:port]; "" when refused
    };
    const Case cases[] = {
        {std::nullopt, "wss://api.eu.residency.elevenlabs.io"},
        {QStringLiteral("http://localhost:8080/some/path?x=1"), "ws://localhost:8080"},
        {QStringLiteral("https://stt.example.com"), "wss://stt.example.com"},
        {QStringLiteral("localhost:9000"), "ws://localhost:9000"},
        {QStringLiteral("stt.example.com:443"), "wss://stt.example.com:443"},
        {QStringLiteral("stt.example.com"), "wss://stt.example.com"},
        {QStringLiteral("wss://stt.example.com"), ""},
        {QStringLiteral("stt.example.com:"), ""},
        {QStringLiteral("stt.example.com:port"), ""},
        {QStringLiteral("a:1:2"), ""},
        // A key never goes over plain ws:// to another machine.
        {QStringLiteral("http://stt.example.com"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.endpoint.value_or(QStringLiteral("(none)")).toStdString());
        Configuration configuration = Configuration::recognizerDefault();
        configuration.region = Configuration::Region::eu;
        configuration.endpoint = c.endpoint;
        ElevenLabsRealtimeClient client(ElevenLabsRealtimeClient::AuthenticationMethod::apiKey(QStringLiteral("key")),
                                        configuration);
        // An empty address marks a case that must be refused: its first character is then the
        // terminating zero.
        if (!*c.address) {
            try {
                client.makeRequest();
                ADD_FAILURE() << "must be refused";
            } catch (const ElevenLabsClientError &error) {
                EXPECT_EQ(error.kind(), ElevenLabsClientError::Kind::invalidConfiguration);
            }
            continue;
        }
        const QNetworkRequest request = client.makeRequest();
        // Path and query are cut off here and checked separately below, so the table needs to hold
        // only scheme, host and port.
        EXPECT_EQ(request.url().adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString(), QString::fromLatin1(c.address));
        EXPECT_EQ(request.url().path(), QStringLiteral("/v1/speech-to-text/realtime"));
        EXPECT_TRUE(request.url().query().startsWith(QStringLiteral("model_id=scribe_v2_realtime&audio_format=pcm_16000&commit_strategy=vad&include_timestamps=false&enable_logging=false")));
        EXPECT_EQ(request.rawHeader("xi-api-key"), QByteArray("key"));
    }

    ElevenLabsRealtimeClient token(ElevenLabsRealtimeClient::AuthenticationMethod::token(QStringLiteral("t&1")),
                                   Configuration::recognizerDefault());
    const QNetworkRequest byToken = token.makeRequest();
    // The token travels in the query, not in a header. Its "&" must be written as %26, or the
    // server would read "t&1" as a token "t" followed by another parameter. The fully encoded form
    // is requested so that the escape is visible.
    EXPECT_TRUE(byToken.url().query(QUrl::FullyEncoded).endsWith(QStringLiteral("&token=t%261")));
    EXPECT_FALSE(byToken.hasRawHeader("xi-api-key"));

    // Extra headers are applied over the client's own: one with the same name replaces the key,
    // and others are added.
    ElevenLabsRealtimeClient replaced(ElevenLabsRealtimeClient::AuthenticationMethod::apiKey(QStringLiteral("key")),
                                      Configuration::recognizerDefault(),
                                      ElevenLabsRealtimeClient::Headers{{QStringLiteral("xi-api-key"), QStringLiteral("other")},
                                                                        {QStringLiteral("Authorization"), QStringLiteral("Bearer t")}});
    EXPECT_EQ(replaced.makeRequest().rawHeader("xi-api-key"), QByteArray("other"));
    EXPECT_EQ(replaced.makeRequest().rawHeader("Authorization"), QByteArray("Bearer t"));
}

TEST(RealtimeClient, ErrorTexts)
{
    // Without a reason the text holds just the code. A reason is appended as given, even when it
    // repeats the code, so the text is then doubled.
    EXPECT_EQ(ElevenLabsClientError::httpError(401, std::nullopt).message(), QStringLiteral("HTTP error 401"));
    EXPECT_EQ(ElevenLabsClientError::httpError(401, QStringLiteral("HTTP error 401")).message(),
              QStringLiteral("HTTP 401: HTTP error 401"));
    EXPECT_EQ(ElevenLabsClientError::notConnected().message(), QStringLiteral("Not connected to ElevenLabs service"));
}

} // namespace
} // namespace velmora
