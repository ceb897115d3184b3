// Text to speech: the Azure client's requests and its cache against the
// scripted server, the cutting of a streamed reply into pieces, the choice of
// engine, and the queued player and streaming reader over a scripted player.
#include "Velmora/Caches/SpeechAudioCache.h"
#include "Velmora/Speech/AsyncAudioPlayer.h"
#include "Velmora/Speech/AzureTTSClient.h"
#include "Velmora/Speech/StreamingTTS.h"

#include "LLMClients/SpeechClient.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::await;

// Both bases carry the scripted server's address, so a client reaches it whether its last
// constructor argument picks the direct or the cloud road.
AzureTTSEndpoints at(const test::ScriptedHttpServer &server)
{
    AzureTTSEndpoints endpoints;
    endpoints.directBase = server.url("").adjusted(QUrl::StripTrailingSlash);
    endpoints.cloudBase = endpoints.directBase;
    return endpoints;
}

TEST(AzureTTSClient, HeadersOfBothRoadsAndTheSpeechDocument)
{
    // On the direct road the region becomes part of the host name (eastus gives
    // eastus.tts.speech.microsoft.com) and the key travels in its own header, with no
    // Authorization beside it.
    const AzureTTSClient direct(QStringLiteral("eastus"), QStringLiteral("key"), false);
    const HttpRequest d = direct.makeRequest(QStringLiteral("/cognitiveservices/v1"));
    EXPECT_EQ(d.url.toString(), QStringLiteral("https://eastus.tts.speech.microsoft.com/cognitiveservices/v1"));
    EXPECT_EQ(d.headers.value("Ocp-Apim-Subscription-Key"), QByteArray("key"));
    EXPECT_FALSE(d.headers.contains("Authorization"));

    // On the cloud road the region moves into the X-Region header and the token is sent as a
    // Bearer credential. The two credential headers exclude each other, so each half also asserts
    // that the other's is absent.
    const AzureTTSClient cloud(QStringLiteral("eastasia"), QStringLiteral("tok"), true);
    const HttpRequest c = cloud.makeRequest(QStringLiteral("/cognitiveservices/voices/list"));
    EXPECT_EQ(c.url.path(), QStringLiteral("/cognitiveservices/voices/list"));
    EXPECT_EQ(c.headers.value("X-Region"), QByteArray("eastasia"));
    EXPECT_EQ(c.headers.value("Authorization"), QByteArray("Bearer tok"));
    EXPECT_FALSE(c.headers.contains("Ocp-Apim-Subscription-Key"));

    // A region is a host label, never a way to another host.
    for (const char *region : {"evil.example/#", "east us", "a@b", ""})
        EXPECT_THROW(AzureTTSClient(QString::fromLatin1(region), QStringLiteral("key"), false).makeRequest(QStringLiteral("/x")),
                     AzureTTSError)
            << region;

    // The text is taken literally: an &amp; already in it becomes &amp;amp; and would be read back
    // as typed. The voice name sits inside a single-quoted attribute, so its apostrophe must
    // become &apos; or it would close the attribute early and the rest would turn into markup.
    EXPECT_EQ(AzureTTSClient::ssml(QStringLiteral("a < b & c > d &amp;"), QStringLiteral("en-US-Jenny'/><x a='")),
              QByteArray("<speak version='1.0' xml:lang='en-US'><voice xml:lang='en-US' name='en-US-Jenny&apos;/&gt;&lt;x "
                         "a=&apos;'>a &lt; b &amp; c &gt; d &amp;amp;</voice></speak>"));
}

TEST(AzureTTSClient, SynthesisSendsSsmlAndCachesOnlyShortTexts)
{
    test::ScriptedHttpServer server;
    // Each request gets the same answer, so the returned bytes cannot tell a cached reply from a
    // fetched one; the request count does.
    server.setHandler([](const test::RecordedRequest &) {
        return std::optional<test::HttpScript>(test::HttpScript::text(200, "MP3DATA", {{"Content-Type", "audio/mpeg"}}));
    });
    const AzureTTSClient client(QStringLiteral("eastus"), QStringLiteral("key"), false, at(server));
    // The two lengths straddle the caching limit: 9 characters are kept, 10 are not.
    const QString nine = QStringLiteral("ninechars");  // 9 characters
    const QString ten = QStringLiteral("tenchars!!");  // 10 characters
    // The millisecond stamp makes a cache key that an earlier run is unlikely to have filled, so
    // the first synthesis has to reach the server.
    const QString voice = QStringLiteral("en-US-AvaNeural-%1").arg(QDateTime::currentMSecsSinceEpoch());
    EXPECT_EQ(await(client.synthesize(nine, voice)), QByteArray("MP3DATA"));
    EXPECT_EQ(await(client.synthesize(nine, voice)), QByteArray("MP3DATA"));
    EXPECT_EQ(server.requestCount(), 1) << "9 characters come from the cache";
    await(client.synthesize(nine, voice + QLatin1Char('2')));
    EXPECT_EQ(server.requestCount(), 2) << "the voice is part of the key";
    // Neither call is served from the cache, so the count goes from 2 to 4; had the first one been
    // stored it would stop at 3.
    await(client.synthesize(ten, voice));
    await(client.synthesize(ten, voice));
    EXPECT_EQ(server.requestCount(), 4) << "10 characters are not cached";

    // Request 0 is the first synthesis of the nine-character text. Its body is compared with what
    // ssml() builds for the same text and voice, so the escaping checked above holds for what is
    // sent too.
    const test::RecordedRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/cognitiveservices/v1");
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/ssml+xml"));
    EXPECT_EQ(sent.header("X-Microsoft-OutputFormat"), QByteArray("audio-16khz-128kbitrate-mono-mp3"));
    EXPECT_EQ(sent.header("User-Agent"), QByteArray("Velmora"));
    EXPECT_EQ(sent.header("Ocp-Apim-Subscription-Key"), QByteArray("key"));
    EXPECT_EQ(sent.body, AzureTTSClient::ssml(nine, voice));
}

TEST(AzureTTSClient, RefusalsKeepNothingAndReadTheServiceMessage)
{
    test::ScriptedHttpServer server;
    // The replies are handed out in this order, one per request: a refusal with a JSON error body,
    // a refusal in plain text, then audio.
    server.enqueue(test::HttpScript::json(429, R"({"error":{"code":"429","type":"rate","message":"Too many requests"}})"));
    server.enqueue(test::HttpScript::text(429, "slow down"));
    server.enqueue(test::HttpScript::text(200, "OK"));
    const AzureTTSClient client(QStringLiteral("eastus"), QStringLiteral("key"), false, at(server));
    const QString text = QStringLiteral("short");
    const QString voice = QStringLiteral("v-%1").arg(QDateTime::currentMSecsSinceEpoch());
    // The first refusal yields the message field of its JSON body. The second has no such field,
    // so the message is built from the status instead; the error code is 429 both times.
    for (const char *expected : {"Too many requests", "Request failed with HTTP status code 429"}) {
        try {
            await(client.synthesize(text, voice));
            // Reached only when synthesize() returns instead of throwing.
            ADD_FAILURE();
        } catch (const AzureTTSError &error) {
            EXPECT_EQ(error.code(), 429);
            EXPECT_EQ(error.message(), QString::fromLatin1(expected));
        }
    }
    // The text has 5 characters, so a success would be cached. After two refusals the key must
    // still be empty; otherwise the third call would replay a refusal's body and not fetch the
    // audio.
    EXPECT_FALSE(speechAudioCache().audio(AzureTTSClient::cacheKey(text, voice)));
    EXPECT_EQ(await(client.synthesize(text, voice)), QByteArray("OK"));
}

TEST(AzureTTSClient, VoiceList)
{
    test::ScriptedHttpServer server;
    // The first reply carries a field that Voice does not have, which is ignored. The second lacks
    // Locale, which is required, so decoding it throws rather than giving a voice with a blank
    // locale.
    server.enqueue(test::HttpScript::json(200, R"([{"LocalName":"Jenny","ShortName":"en-US-JennyNeural","Gender":"Female","Locale":"en-US","Extra":1}])"));
    server.enqueue(test::HttpScript::json(200, R"([{"LocalName":"Jenny","ShortName":"en-US-JennyNeural","Gender":"Female"}])"));
    const AzureTTSClient client(QStringLiteral("eastasia"), QStringLiteral("tok"), true, at(server));
    const QList<AzureTTSClient::Voice> voices = await(client.voices());
    ASSERT_EQ(voices.size(), 1);
    EXPECT_EQ(voices.first(), (AzureTTSClient::Voice{QStringLiteral("Jenny"), QStringLiteral("en-US-JennyNeural"),
                                                     QStringLiteral("Female"), QStringLiteral("en-US")}));
    EXPECT_EQ(server.requests().at(0).method, "GET");
    EXPECT_THROW(await(client.voices()), DecodingError);
}

TEST(StreamingTextBuffer, CutsAtTheLastBoundary)
{
    // One growth of the reply: text is the whole reply so far, not just what was added, and piece
    // is what nextSentence() must then cut off. No piece means that nothing can be spoken yet.
    struct Step {
        const char *text;
        std::optional<const char *> piece;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    // A piece runs from the end of the previous one through the last boundary. In the first case
    // "Hello there." is cut, then the longer text gives " How are you?", with its leading space
    // kept. In "First, second. third" the comma is a boundary too, but the full stop comes later
    // and wins. A boundary at index 0 alone gives no piece, and both characters of a CRLF stay
    // with the line they end.
    const Case cases[] = {
        {"one sentence and a start", {{"Hello there. How", "Hello there."}, {"Hello there. How are you?", " How are you?"}}},
        {"the last boundary wins", {{"First, second. third", "First, second."}}},
        {"a boundary at the start only", {{".abc", std::nullopt}}},
        {"CRLF counts as a line break", {{"line one\r\nline two", "line one\r\n"}}},
        {"full-width marks", {{"你好。世界", "你好。"}}},
        {"ASCII colon is no boundary", {{"Note: more", std::nullopt}}},
        {"nothing", {{"", std::nullopt}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own buffer, but the steps of a case share it, because the position
        // reached by one cut decides where the next piece starts.
        StreamingTextBuffer buffer;
        for (const Step &step : c.steps) {
            buffer.setText(QString::fromUtf8(step.text));
            const std::optional<QString> piece = buffer.nextSentence();
            if (step.piece)
                EXPECT_EQ(piece, std::optional<QString>(QString::fromUtf8(*step.piece)));
            else
                EXPECT_FALSE(piece);
        }
    }
    // What follows the last boundary is not given by nextSentence(). tail() hands it over as it is
    // and moves the position to the end, which is why isAtEnd() changes between the two checks.
    StreamingTextBuffer buffer;
    buffer.setText(QStringLiteral("Done. And a tail"));
    EXPECT_EQ(buffer.nextSentence(), std::optional<QString>(QStringLiteral("Done.")));
    EXPECT_FALSE(buffer.isAtEnd());
    EXPECT_EQ(buffer.tail(), std::optional<QString>(QStringLiteral(" And a tail")));
    EXPECT_TRUE(buffer.isAtEnd());
}

TEST(StreamingTTS, ChoosesTheEngine)
{
    using Kind = StreamingTTS::EngineKind;
    struct Case {
        const char *voice;
        const char *model;
        Kind kind;
        const char *speechModel;
    };
    // The voice can overrule the model: a system: prefix or a blank voice gives the system engine
    // even with the azure model. The model siri does the same for a voice that would otherwise go
    // to the speech client, and a blank model with alloy falls to that client.
    const Case cases[] = {
        {"system:kal", "azure", Kind::system, "tts-1"},
        {"", "azure", Kind::system, "tts-1"},
        {"alloy", "", Kind::speechClient, "tts-1"},
        {"alloy", "siri", Kind::system, "tts-1"},
        {"en-US-JennyNeural", "azure", Kind::azure, "tts-1"},
        {"nova", "gpt-4o-mini-tts", Kind::speechClient, "gpt-4o-mini-tts"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.voice) + "/" + c.model);
        StreamingTTS tts;
        tts.configure(QString::fromUtf8(c.voice), QString::fromUtf8(c.model));
        ASSERT_TRUE(tts.engine());
        EXPECT_EQ(tts.engine()->kind, c.kind);
        // The voice is kept as configured, so system:kal still has its prefix here.
        EXPECT_EQ(tts.engine()->voice, QString::fromUtf8(c.voice));
        // The speech model is set whichever engine is chosen. It is tts-1 unless the configured
        // model is itself one for speech, as gpt-4o-mini-tts is in the last row.
        EXPECT_EQ(tts.speechModel(), QString::fromUtf8(c.speechModel));
    }
}

// Plays a clip of `seconds` (the data's length in tenths of a second when it
// is digits, else undecodable) and ends it when the test says.
class ScriptedClip : public AudioClipPlayer {
public:
    // What the clips share with the test. The player owns each clip and may destroy it, so the
    // record lives in a shared pointer held on both sides. A set finish means that a clip is
    // playing.
    struct Log {
        QList<QByteArray> played;
        std::function<void(const QString &)> finish;
        double duration = 0;
    };
    explicit ScriptedClip(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    // For data that is not a number, finished is called before play() returns, so a player has to
    // cope with a failure that arrives while it is still starting the clip. A number such as "20"
    // gives 2.0 seconds and stores the callback for endClip().
    void play(QByteArray data, std::function<void(const QString &)> finished) override
    {
        m_log->played.append(data);
        bool digits = false;
        const int tenths = data.toInt(&digits);
        if (!digits) {
            finished(QStringLiteral("not audio"));
            return;
        }
        m_log->duration = tenths / 10.0;
        m_log->finish = std::move(finished);
    }
    // Drops the callback without calling it, so a stopped clip reports no end and its player has
    // to settle its own state.
    void stop() override { m_log->finish = {}; }
    // The clip's clock stands still, so the time left is the full duration for as long as it
    // plays.
    double currentTime() const override { return 0; }
    double duration() const override { return m_log->duration; }
    bool isPlaying() const override { return bool(m_log->finish); }

private:
    std::shared_ptr<Log> m_log;
};

// The callback is taken out of the log before it runs, because it may start the next clip, which
// stores a new finish there; clearing it afterwards would lose that one. With nothing playing this
// does nothing.
void endClip(const std::shared_ptr<ScriptedClip::Log> &log)
{
    if (auto finish = std::exchange(log->finish, {}))
        finish(QString());
}

TEST(QueuedAudioPlayer, PlaysInOrderSkipsTheUndecodableAndSignalsOnce)
{
    auto log = std::make_shared<ScriptedClip::Log>();
    // The factory makes a new clip for each item, all writing to the one log, so played shows the
    // order across clips.
    QueuedAudioPlayer player([log] { return std::make_unique<ScriptedClip>(log); });
    int willFinish = 0, didFinish = 0;
    QObject::connect(&player, &QueuedAudioPlayer::willFinishCurrentItem, [&] { ++willFinish; });
    QObject::connect(&player, &QueuedAudioPlayer::didFinishPlay, [&] { ++didFinish; });
    player.enqueue("20"); // 2 s: will finish at the first tick
    player.enqueue("garbage");
    player.enqueue("100");
    EXPECT_EQ(log->played, QList<QByteArray>{"20"}) << "a queued item does not interrupt";
    ASSERT_TRUE(test::spinUntil([&] { return willFinish == 1; }));
    // Ending "20" starts "garbage", which fails at once, and the player goes on to "100". That
    // makes three plays from a single end, and didFinish stays 0 because the queue has not run
    // out.
    endClip(log);
    ASSERT_TRUE(test::spinUntil([&] { return log->played.size() == 3; }));
    EXPECT_EQ(log->played.at(1), QByteArray("garbage"));
    EXPECT_EQ(didFinish, 0);
    // Long enough for the player to look at the time left again. The count must stay at the 1 that
    // the first clip brought.
    test::spinFor(std::chrono::milliseconds(600));
    EXPECT_EQ(willFinish, 1) << "10 s with 10 s left is not near its end";
    endClip(log);
    ASSERT_TRUE(test::spinUntil([&] { return didFinish == 1; }));
    EXPECT_FALSE(player.isPlaying());

    // Stopped with items waiting: the one playing stops, the waiting ones go.
    const qsizetype before = log->played.size();
    // The player is idle, so "50" starts at once and only "60" and "70" wait, hence a count of 2.
    for (const char *item : {"50", "60", "70"})
        player.enqueue(item);
    EXPECT_EQ(player.queuedCount(), 2);
    player.stop();
    EXPECT_EQ(player.queuedCount(), 0);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(log->finish) << "the clip playing was stopped";
    // Gives a signal that was posted late the chance to arrive before the count is checked.
    test::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(didFinish, 1) << "stop sends nothing";
    player.enqueue("80");
    EXPECT_EQ(log->played.last(), QByteArray("80")) << "the next item plays at once";
    endClip(log);
    ASSERT_TRUE(test::spinUntil([&] { return didFinish == 2; }));
    // From the items played after the mark, only "50" and "80" may appear; "60" or "70" here would
    // mean that stop() left the queue filled.
    EXPECT_EQ(log->played.mid(before), (QList<QByteArray>{"50", "80"})) << "nothing of what waited plays";
}

TEST(AsyncAudioPlayer, WaitsForTheEndAndReportsWhatCannotPlay)
{
    auto log = std::make_shared<ScriptedClip::Log>();
    AsyncAudioPlayer player([log] { return std::make_unique<ScriptedClip>(log); });
    // The task stays pending until the clip's callback runs, and here only endClip() runs it.
    QCoro::Task<> playing = player.playAudio("20");
    test::spinFor(std::chrono::milliseconds(10));
    EXPECT_FALSE(playing.isReady());
    endClip(log);
    test::await(std::move(playing));
    // The clip reports the failure from inside play(), so the error must not be lost although it
    // comes before the wait could begin.
    EXPECT_THROW(test::await(player.playAudio("not audio")), AudioPlaybackError);
    // stop() ends a pending wait.
    QCoro::Task<> stopped = player.playAudio("30");
    // The scripted clip forgets its callback when stopped, so the player must end the wait itself,
    // or the next line would hang. It ends normally, without an AudioPlaybackError.
    player.stop();
    test::await(std::move(stopped));
}

// Records each request as model|text, which makes a leading space in a piece visible, and answers
// with "5", which ScriptedClip takes as half a second of audio.
class ScriptedSpeechClient : public SpeechClient {
public:
    QStringList asked;
    QStringList voices() const override { return {QStringLiteral("alloy")}; }
    QCoro::Task<QByteArray> speech(QString model, std::optional<QString>, QString text, std::optional<QString>) override
    {
        asked.append(model + QLatin1Char('|') + text);
        co_return QByteArray("5");
    }
};

TEST(StreamingTTS, ReadsPieceByPieceAndTheTailAtTheEnd)
{
    auto log = std::make_shared<ScriptedClip::Log>();
    auto client = std::make_shared<ScriptedSpeechClient>();
    StreamingTTSServices services;
    services.speechClient = [client] { return client; };
    services.makePlayer = [log] { return std::make_unique<ScriptedClip>(log); };
    // A short rest before unfinished text counts as the tail, so the test need not wait long.
    services.tailDelayMilliseconds = 50;
    StreamingTTS tts(services);
    QList<StreamingTTS::Event> events;
    bool finished = false;
    QObject::connect(&tts, &StreamingTTS::event, [&](StreamingTTS::Event e) { events.append(e); });
    QObject::connect(&tts, &StreamingTTS::eventsFinished, [&] { finished = true; });
    tts.configure(QStringLiteral("alloy"), QStringLiteral("tts-1"));
    // Only "Hello there." ends at a boundary, so it alone is sent; "How" stays back until more
    // text comes or the reply rests.
    tts.update(QStringLiteral("Hello there. How"));
    ASSERT_TRUE(test::spinUntil([&] { return log->played.size() == 1; }));
    EXPECT_EQ(client->asked, QStringList{QStringLiteral("tts-1|Hello there.")});
    EXPECT_EQ(events, (QList<StreamingTTS::Event>{StreamingTTS::Event::preloading, StreamingTTS::Event::playing}));
    tts.update(QStringLiteral("Hello there. How are you"));
    // The reply rests without a boundary: its tail is spoken after the first piece.
    endClip(log);
    // Nothing tells the reader that the reply is complete. It speaks the remainder once the text
    // has rested, and eventsFinished comes after that last clip ends.
    ASSERT_TRUE(test::spinUntil([&] { return client->asked.size() == 2; }));
    EXPECT_EQ(client->asked.at(1), QStringLiteral("tts-1| How are you"));
    ASSERT_TRUE(test::spinUntil([&] { return log->played.size() == 2; }));
    endClip(log);
    ASSERT_TRUE(test::spinUntil([&] { return finished; }));
}

TEST(StreamingTTS, StopDropsThePieceBeingSynthesized)
{
    auto log = std::make_shared<ScriptedClip::Log>();
    struct SlowClient : SpeechClient {
        // Empty until speech() is called, so the test can tell when a synthesis is under way.
        // Finishing the producer ends the wait and lets the coroutine return its audio.
        std::optional<ChannelProducer<bool>> gate;
        QStringList voices() const override { return {}; }
        QCoro::Task<QByteArray> speech(QString, std::optional<QString>, QString, std::optional<QString>) override
        {
            auto [wait, producer] = EventChannel<bool>::create();
            gate = producer;
            co_await wait.next();
            co_return QByteArray("5");
        }
    };
    auto client = std::make_shared<SlowClient>();
    StreamingTTSServices services;
    services.speechClient = [client] { return client; };
    services.makePlayer = [log] { return std::make_unique<ScriptedClip>(log); };
    StreamingTTS tts(services);
    tts.configure(QStringLiteral("alloy"), QString());
    // The text ends at a boundary, so it is synthesized without waiting for a tail.
    tts.update(QStringLiteral("One piece."));
    ASSERT_TRUE(test::spinUntil([&] { return client->gate.has_value(); }));
    // The order matters: stop() comes while the request is still held, and only then is the audio
    // released. It arrives after the stop and must be thrown away instead of being played.
    tts.stop();
    client->gate->finish();
    test::spinFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(log->played.isEmpty()) << "stopped audio never plays";
}

} // namespace
} // namespace velmora
