// The vendors' speech clients end to end against the scripted server, which
// answers with audio espeak-ng made: the request each sends, the whole audio
// and the streamed chunks, and the refusals.
#include "LLMClients/MediaClients/MediaTestSupport.h"
#include "LLMClients/VendorClients/AzureOpenAIClient.h"
#include "LLMClients/VendorClients/CloudLLMClient.h"
#include "LLMClients/VendorClients/GroqClient.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "LLMClients/VendorClients/SiliconFlowClient.h"
#include "LLMClients/VendorClients/VelmoraTeamClient.h"
#include "LLMClients/VendorClients/VolcanoClient.h"

#include "Foundation/Json.h"

using namespace velmora;
using namespace velmora::test;

namespace {

QString speechOrigin(const ScriptedHttpServer &server)
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server.port());
}

// The audio as server-sent events of base64 pieces, as streamed speech arrives.
QByteArray audioEvents(const QByteArray &audio, qsizetype piece)
{
    // Each piece is encoded on its own, so every event decodes without its neighbours. The size
    // counts raw bytes before base64 and must be above zero, or the loop would not advance. mid()
    // clamps the last piece: 7000 bytes in pieces of 3000 give 3000, 3000 and 1000. Empty audio
    // gives the end marker alone.
    QByteArray body;
    for (qsizetype at = 0; at < audio.size(); at += piece)
        body += "data: " + audio.mid(at, piece).toBase64() + "\n\n";
    return body + "data: [DONE]\n\n";
}

} // namespace

TEST(Speech, WholeAndStreamedAudio)
{
    // The recording is WAV although the first reply labels it audio/mpeg. What counts is that the
    // client hands back the same bytes, so any real audio serves.
    const QByteArray audio = spokenWav(QStringLiteral("nice to meet you"));
    ScriptedHttpServer server;
    // Replies are used up in the order they are queued: the plain body answers speech(), the event
    // stream answers streamSpeech(). Swapping the two calls below would give each the wrong kind
    // of answer.
    server.enqueue(HttpScript().head(200, {{"Content-Type", "audio/mpeg"}}).body(audio));
    server.enqueue(eventStreamScript(audioEvents(audio, 3000)));
    GroqClient groq(QStringLiteral("k"), {}, speechOrigin(server) + QStringLiteral("/openai/v1"));

    EXPECT_EQ(await(groq.speech(QStringLiteral("playai-tts"), std::nullopt, QStringLiteral("Nice to meet you."), std::nullopt)),
              audio);
    const auto streamed = await(readAll(groq.streamSpeech(QStringLiteral("playai-tts"), QStringLiteral("nova"),
                                                          QStringLiteral("Nice to meet you."), QStringLiteral("Slowly."))));
    ASSERT_FALSE(streamed.error) << streamed.errorText().toStdString();
    // The exact number of chunks is left open. More than one shows that the audio did arrive in
    // parts, and the joined bytes below show that nothing was lost, repeated or reordered.
    EXPECT_GT(streamed.values.size(), 1);
    QByteArray joined;
    for (const QByteArray &chunk : streamed.values)
        joined += chunk;
    EXPECT_EQ(joined, audio);

    const auto requests = server.requests();
    EXPECT_EQ(requests[0].path, "/openai/v1/audio/speech");
    EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer k"));
    // The first call gave neither voice nor instructions, so this pins what is filled in: voice
    // "alloy", speed 1.0 and format mp3, with no "instructions" key at all. Both sides are parsed
    // first, so the spacing of the body does not matter.
    EXPECT_EQ(json::parse(requests[0].body),
              Json::parse(R"({"model":"playai-tts","voice":"alloy","input":"Nice to meet you.","speed":1.0,"response_format":"mp3"})"));
    EXPECT_EQ(requests[1].header("Accept"), QByteArray("text/event-stream"));
    const Json streamedBody = json::parse(requests[1].body);
    EXPECT_EQ(streamedBody.at("voice"), "nova");
    EXPECT_EQ(streamedBody.at("instructions"), "Slowly.");
    EXPECT_EQ(streamedBody.at("stream_format"), "sse");
}

TEST(Speech, EachClientsEndpointAndHeaders)
{
    // One row for each client. The factory takes the address because each row gets a server of its
    // own, whose port is known only inside the loop. A header paired with nullopt must be absent
    // from the request, not merely empty. A voice of nullopt is sent as "alloy", while an empty
    // string counts as a given voice and is sent as it is.
    const struct Row {
        const char *name;
        std::function<std::shared_ptr<SpeechClient>(const QString &)> make;
        std::optional<QString> voice;
        QByteArray path;
        QByteArray query;
        QList<QPair<QByteArray, std::optional<QByteArray>>> headers;
        const char *sentVoice;
    } rows[] = {
        {"Azure: the deployment of the model, api-key",
         [](const QString &o) {
             // The deployment "voice" serves the model "tts-1". The call names only the model, so
             // the path /openai/deployments/voice/ shows that the client looked the deployment up,
             // while the body still carries "tts-1".
             return std::make_shared<AzureOpenAIClient>(QStringLiteral("az"), o,
                                                        QList<AzureDeployment>{{QStringLiteral("voice"), QStringLiteral("tts-1")}});
         },
         std::nullopt, "/openai/deployments/voice/audio/speech", "api-version=2024-02-15-preview",
         {{"api-key", "az"}, {"Authorization", std::nullopt}}, "alloy"},
        {"A compatible server without a key sends no credential",
         [](const QString &o) { return std::make_shared<OpenAICompatibleClient>(o + "/v1", QString()); }, QStringLiteral(""),
         "/v1/audio/speech", "", {{"Authorization", std::nullopt}}, ""},
        {"The team server with its token",
         [](const QString &o) { return std::make_shared<VelmoraTeamClient>(o, QStringLiteral("tok")); }, std::nullopt,
         "/v1/audio/speech", "", {{"Authorization", "Bearer tok"}}, "alloy"},
        {"SiliconFlow", [](const QString &o) { return std::make_shared<SiliconFlowClient>(QStringLiteral("k"), QStringList(), o); },
         QStringLiteral("echo"), "/audio/speech", "", {{"Authorization", "Bearer k"}}, "echo"},
        {"The cloud sends its whole header set, accept included",
         [](const QString &o) { return std::make_shared<CloudLLMClient>(std::nullopt, o + "/1.1", o); }, std::nullopt,
         "/1.1/audio/speech", "",
         {{"Authorization", std::nullopt}, {"Accept", "text/event-stream"}, {"Connection", "keep-alive"}}, "alloy"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new server for each row keeps at(0) below the request of this very client.
        ScriptedHttpServer server;
        server.enqueue(HttpScript().head(200).body("ID3"));
        const auto client = row.make(speechOrigin(server));
        // The first voice on the list is the same one that the rows without a voice expect to be
        // sent.
        EXPECT_EQ(client->voices().first(), QStringLiteral("alloy"));
        EXPECT_EQ(await(client->speech(QStringLiteral("tts-1"), row.voice, QStringLiteral("hi"), std::nullopt)), QByteArray("ID3"));
        const RecordedRequest sent = server.requests().at(0);
        EXPECT_EQ(sent.path, row.path);
        EXPECT_EQ(sent.query, row.query);
        EXPECT_EQ(json::parse(sent.body).at("voice"), row.sentVoice);
        EXPECT_EQ(json::parse(sent.body).at("model"), "tts-1");
        for (const auto &[name, value] : row.headers)
            EXPECT_EQ(sent.header(name), value) << name.toStdString();
    }

    // Volcano speaks the model as given: its mapping is for chat only.
    ScriptedHttpServer server;
    // The map ties "ep-1" to "tts-pro". Had the client applied it, the body would name "ep-1"
    // instead of the model it was given.
    server.enqueue(HttpScript().head(200).body("ID3"));
    VolcanoClient volcano(QStringLiteral("k"), {{QStringLiteral("ep-1"), QStringLiteral("tts-pro")}}, speechOrigin(server));
    await(volcano.speech(QStringLiteral("tts-pro"), std::nullopt, QStringLiteral("hi"), std::nullopt));
    EXPECT_EQ(json::parse(server.requests().at(0).body).at("model"), "tts-pro");
    EXPECT_EQ(volcano.voices(), (QStringList{"alloy", "ash", "ballad", "coral", "echo", "fable", "onyx", "nova", "sage",
                                             "shimmer", "verse"}));
}

TEST(Speech, Refusals)
{
    // The same refusal is queued twice, yet the two calls report it differently: speech() reads
    // the code and message out of the body, while streamSpeech() reports just the status line.
    // callFailure awaits the call without reading a stream, so the second failure has to come from
    // the call itself.
    const QByteArray refusal = R"({"error":{"message":"Invalid voice","code":"invalid_value"}})";
    ScriptedHttpServer server;
    server.enqueue(HttpScript::json(401, refusal));
    server.enqueue(HttpScript::json(401, refusal));
    GroqClient groq(QStringLiteral("k"), {}, speechOrigin(server));
    EXPECT_EQ(callFailure(groq.speech(QStringLiteral("m"), std::nullopt, QStringLiteral("hi"), std::nullopt)),
              QStringLiteral("Error invalid_value: Invalid voice"));
    EXPECT_EQ(callFailure(groq.streamSpeech(QStringLiteral("m"), std::nullopt, QStringLiteral("hi"), std::nullopt)),
              QStringLiteral("Unexpected http code 401 Unauthorized"));

    // An address of blanks counts as no address. The call fails before anything is sent, which is
    // why the server's count stays at the two requests made above.
    GroqClient nowhere(QStringLiteral("k"), {}, QStringLiteral("  "));
    EXPECT_EQ(callFailure(nowhere.speech(QStringLiteral("m"), std::nullopt, QStringLiteral("hi"), std::nullopt)),
              QStringLiteral("Invalid domain"));
    EXPECT_EQ(server.requestCount(), 2);
}
