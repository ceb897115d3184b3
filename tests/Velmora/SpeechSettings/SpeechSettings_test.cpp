// The speech settings pages' view models over scripted services, and the
// Azure page against the scripted HTTP server standing in for the service.
#include "Velmora/SpeechSettings/AzureTTSSettingsScreenModel.h"
#include "Velmora/SpeechSettings/SpeechSettingsScreenModel.h"

#include "AzureServices.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Services without network or disk. The stored voice is shared by pointer, so the test sees what
// the model writes, and several models can be run on the same value.
SpeechSettingsScreenModel::Services speechServices(QStringList voices, std::shared_ptr<QString> stored, QString folder)
{
    SpeechSettingsScreenModel::Services s;
    s.providerVoices = [voices] { return voices; };
    s.readVoice = [stored] { return *stored; };
    s.writeVoice = [stored](const QString &v) { *stored = v; };
    // A download that ends at once with success but writes no file.
    s.download = [](QString, QString, std::function<void(double)>, std::stop_token) -> QCoro::Task<> { co_return; };
    s.modelsFolder = folder;
    return s;
}

// Reduces the menu's choices to their labels, in order, for comparison.
QStringList labels(const QVariantList &choices)
{
    QStringList out;
    for (const QVariant &c : choices)
        out.append(c.toMap().value(QStringLiteral("label")).toString());
    return out;
}

// Two models in turn share one stored value: the first has no provider voices, the second has two.
TEST(SpeechSettingsScreen, SystemVoiceThenTheProvidersVoices)
{
    QTemporaryDir folder;
    auto stored = std::make_shared<QString>(QStringLiteral("gone"));
    SpeechSettingsScreenModel none(speechServices({}, stored, folder.path()));
    EXPECT_EQ(labels(none.voiceChoices()), QStringList{QStringLiteral("System Voice")});
    EXPECT_EQ(*stored, QStringLiteral("gone")) << "a voice no longer offered stays stored";
    // A stored voice that is not among the choices is labelled by its own name rather than as the
    // system voice.
    EXPECT_EQ(none.defaultVoiceLabel(), QStringLiteral("gone"));

    SpeechSettingsScreenModel speaking(speechServices({QStringLiteral("alloy"), QStringLiteral("echo")}, stored, folder.path()));
    EXPECT_EQ(labels(speaking.voiceChoices()), (QStringList{"System Voice", "alloy", "echo"}));
    speaking.setDefaultSpeechVoice(QStringLiteral("echo"));
    EXPECT_EQ(*stored, QStringLiteral("echo"));
    // An empty name selects the system voice; it is stored as empty and gets its label only when
    // shown.
    speaking.setDefaultSpeechVoice(QString());
    EXPECT_EQ(*stored, QString());
    EXPECT_EQ(speaking.defaultVoiceLabel(), QStringLiteral("System Voice"));
}

TEST(SpeechSettingsScreen, RecognitionModelsShowWhatIsInstalled)
{
    QTemporaryDir folder;
    auto stored = std::make_shared<QString>();
    SpeechSettingsScreenModel::Services services = speechServices({}, stored, folder.path());
    QStringList asked;
    // Records what is asked for, reports half the progress and ends. asked is captured by
    // reference, so it has to be declared before the model and outlive it.
    services.download = [&asked, path = folder.path()](QString repository, QString file, std::function<void(double)> progress,
                                                       std::stop_token) -> QCoro::Task<> {
        asked.append(repository + QLatin1Char('/') + file);
        progress(0.5);
        co_return;
    };
    SpeechSettingsScreenModel model(services);
    // The first model in the list's order is "base", not installed because the folder is empty.
    const QVariantMap first = model.recognitionModels().first().toMap();
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), QStringLiteral("base"));
    EXPECT_FALSE(first.value(QStringLiteral("installed")).toBool());
    model.downloadModel(QStringLiteral("base"));
    // Waits for the download to be over, whether it ended within the call or later. The model's
    // maps are snapshots, so the list is read again on each try.
    ASSERT_TRUE(test::spinUntil([&] { return !model.recognitionModels().first().toMap().value(QStringLiteral("downloading")).toBool(); }));
    // The repository and the file name come as two arguments: "ggerganov/whisper.cpp" and
    // "ggml-base.bin", joined here by a slash.
    EXPECT_EQ(asked, QStringList{QStringLiteral("ggerganov/whisper.cpp/ggml-base.bin")});
    EXPECT_EQ(model.downloadError(), QString());
}

TEST(AzureTTSSettingsScreen, VoicesGroupedByLocaleDescendingAndTheSelectionKept)
{
    test::ScriptedHttpServer server;
    // Queued before appear(), which sends the request for the list.
    server.enqueue(test::HttpScript::json(200, test::voiceList));
    auto saved = std::make_shared<QList<AzureTTSClient::Voice>>();
    auto played = std::make_shared<QByteArray>();
    AzureTTSSettingsScreenModel model(test::azureServices(server, saved, played));
    model.appear();
    // Three groups for the four voices of the list. Waiting for them also makes the at(1) below
    // valid.
    ASSERT_TRUE(test::spinUntil([&] { return model.groupedVoices().size() == 3; }));
    QStringList order;
    for (const QVariant &g : model.groupedVoices())
        order.append(g.toMap().value(QStringLiteral("locale")).toString() + QLatin1Char('=') +
                     QString::number(g.toMap().value(QStringLiteral("count")).toInt()));
    // Locales run in descending order, zh, en, de, each with the number of its voices.
    EXPECT_EQ(order, (QStringList{"zh-CN=1", "en-US=2", "de-DE=1"}));
    // Group 1 is en-US, and its first voice is Jenny. The map goes back to the model unchanged, as
    // the page hands it over.
    const QVariantMap jenny = model.groupedVoices().at(1).toMap().value(QStringLiteral("voices")).toList().first().toMap();
    model.toggleVoice(jenny);
    ASSERT_EQ(saved->size(), 1);
    EXPECT_EQ(saved->first().shortName, QStringLiteral("en-US-JennyNeural"));
    EXPECT_TRUE(model.isSelected(jenny));
    // The same call with the same voice now removes it: a toggle goes by whether the voice is
    // already selected.
    model.toggleVoice(jenny);
    EXPECT_TRUE(saved->isEmpty());
    EXPECT_EQ(model.showError(), false);
}

TEST(AzureTTSSettingsScreen, SampleTextsAndTheMissingConfiguration)
{
    struct Case {
        const char *shortName;
        const char *text;
    };
    // The sample text follows the language prefix of the voice's name: "zh" and "yue" get Chinese,
    // "ja" Japanese, others English. "ZH-Foo" gets English because the prefix is matched with its
    // case.
    for (const Case c : {Case{"zh-TW-HsiaoChenNeural", "你好，很高兴见到你"}, Case{"yue-CN-XiaoMinNeural", "你好，很高兴见到你"},
                         Case{"ja-JP-NanamiNeural", "はじめまして"}, Case{"en-GB-SoniaNeural", "Hello, nice to meet you"},
                         Case{"ZH-Foo", "Hello, nice to meet you"}})
        EXPECT_EQ(AzureTTSSettingsScreenModel::sampleText(QString::fromUtf8(c.shortName)), QString::fromUtf8(c.text)) << c.shortName;

    test::ScriptedHttpServer server;
    auto saved = std::make_shared<QList<AzureTTSClient::Voice>>();
    auto played = std::make_shared<QByteArray>();
    // The last argument leaves out the client, as for a service that was never configured.
    AzureTTSSettingsScreenModel model(test::azureServices(server, saved, played, false));
    model.appear();
    EXPECT_FALSE(model.isSetUp());
    EXPECT_FALSE(model.showError()) << "opening the page of a service never set up checks nothing";
    // A sample asked for without a service says what is missing.
    model.playSample({{QStringLiteral("shortName"), QStringLiteral("en-US-JennyNeural")}});
    // The error comes from the sample that was asked for, not from appear(), which left showError
    // false above.
    ASSERT_TRUE(test::spinUntil([&] { return model.showError(); }));
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Azure TTS client configuration failed. Please validate your settings."));
    EXPECT_TRUE(model.groupedVoices().isEmpty());
    // The missing client is noticed before anything is sent.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(AzureTTSSettingsScreen, ValidationSynthesizesTheSampleThenListsTheVoices)
{
    test::ScriptedHttpServer server;
    // One answer for each request, in the order they will come: the validation's synthesis, the
    // voice list after it, and the sample played at the end.
    server.enqueue(test::HttpScript::text(200, "MP3"));
    server.enqueue(test::HttpScript::json(200, test::voiceList));
    server.enqueue(test::HttpScript::text(200, "SAMPLE"));
    auto saved = std::make_shared<QList<AzureTTSClient::Voice>>();
    auto played = std::make_shared<QByteArray>();
    AzureTTSSettingsScreenModel model(test::azureServices(server, saved, played));
    model.setRegion(QStringLiteral("eastus"));
    model.setToken(QStringLiteral("k2"));
    model.validate();
    // Both conditions are needed: the groups show that the second answer was taken in, loading
    // that the validation has finished.
    ASSERT_TRUE(test::spinUntil([&] { return !model.loading() && model.groupedVoices().size() == 3; }));
    // Success is reported through the same message property as errors.
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Validate Success"));
    EXPECT_EQ(server.requests().at(0).header("Ocp-Apim-Subscription-Key"), QByteArray("k2"));
    // Validation speaks a fixed text with a fixed voice, whatever voices are selected; the match
    // covers the end of the voice's attribute and the text after it.
    EXPECT_TRUE(server.requests().at(0).body.contains("name='en-US-ChristopherNeural'>Hello world<"));
    model.playSample(QVariantMap{{"localName", "Guy"}, {"shortName", "en-US-GuyNeural"}, {"gender", "Male"}, {"locale", "en-US"}});
    ASSERT_TRUE(test::spinUntil([&] { return !played->isEmpty(); }));
    // "SAMPLE" and not "MP3": the audio synthesized for validation does not reach the player.
    EXPECT_EQ(*played, QByteArray("SAMPLE"));
}

} // namespace
} // namespace velmora
