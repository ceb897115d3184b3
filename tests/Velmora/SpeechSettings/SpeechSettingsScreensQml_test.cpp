// The settings window's "Speech" and "Azure TTS" pages in their real QML: the
// voice menu and what it stores, the on-device models downloaded from a model
// hub on loopback (progress, cancel, a failure, the model in use, removal), and
// the Azure page against the scripted service (region and key validated, the
// voice groups, adding a voice and playing its sample, the alert).
#include "AzureServices.h"

#include "support/Await.h"
#include "support/FakeModelHub.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/qml/QmlHarness.h"
#include "support/qml/QuickItems.h"

#include "LocalLLMClient/ModelHubDownloader.h"
#include "Velmora/Speech/WhisperModels.h"
#include "Velmora/SpeechSettings/SpeechSettingsScreenModel.h"

#include <QFile>
#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Searches the loaded page again at each call, so a test can ask after a click has changed what
// the page holds.
QQuickItem *item(const QmlHarness &h, const QString &name)
{
    return h.find<QQuickItem>(name);
}

// False both for an item that is not found and for one that is hidden, itself or through a parent,
// since isVisible() counts the parents too. A check that something is not shown therefore needs
// the exact objectName.
bool shows(const QmlHarness &h, const QString &name)
{
    QQuickItem *found = item(h, name);
    return found && found->isVisible();
}

// A menu's rows as "text", a checked one ending in "*".
QStringList checkedRows(QObject *menu)
{
    // The menu must not be null. The star makes text and check state one comparison: a checked
    // "echo" gives "echo*", and a list without a star says that no row is checked.
    QStringList rows;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem *row = QmlHarness::menuItemAt(menu, i);
        rows << row->property("text").toString() + (row->property("checked").toBool() ? QStringLiteral("*") : QString());
    }
    return rows;
}

// Opens a menu through its button and clicks the row at a zero-based index, as a user would. The
// ASSERTs leave only this helper, not the calling test, so the test's own checks after it still
// run.
void pick(QmlHarness &h, const char *button, const char *menuName, int row)
{
    h.click(item(h, QString::fromUtf8(button)));
    auto *menu = h.find<QObject>(QString::fromUtf8(menuName));
    ASSERT_NE(menu, nullptr);
    // A Qt Quick popup counts as opened once its enter transition is over, so the menu has to be
    // fully open when the click returns.
    ASSERT_TRUE(menu->property("opened").toBool());
    // Qt Quick places items while it prepares a frame; the wait lets the new rows get their
    // positions before one is clicked.
    h.waitForFrame();
    h.click(QmlHarness::menuItemAt(menu, row));
    // "visible" stays true through the exit transition, unlike "opened", so this waits until the
    // menu is really gone and cannot cover the next click.
    EXPECT_TRUE(test::spinUntil([&] { return !menu->property("visible").toBool(); })) << "a pick closes the menu";
}

// Runs the real page on a model whose services end in this fixture: the voice setting is a plain
// string, and the downloads go through the real downloader to the fake hub and into a temporary
// folder.
class SpeechPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        SpeechSettingsScreenModel::Services services;
        services.providerVoices = [] { return QStringList{QStringLiteral("alloy"), QStringLiteral("echo")}; };
        // Both lambdas work on the fixture's own string, so a test sets the stored voice or reads
        // what a pick wrote without any settings file.
        services.readVoice = [this] { return voice; };
        services.writeVoice = [this](const QString &v) { voice = v; };
        // A coroutine lambda reaches its captures through the closure, so whatever holds the
        // closure must outlive the download. The parameters are taken by value and live in the
        // coroutine's own frame.
        services.download = [hub = hub.url(), base = folder.path()](QString repository, QString file,
                                                                     std::function<void(double)> progress,
                                                                     std::stop_token stop) -> QCoro::Task<> {
            // Lives in the coroutine's frame, and so stays alive across the co_await until the
            // download ends, fails or is cancelled.
            ModelHubDownloader downloader(hub);
            QCoro::Task<QString> fetching = downloader.downloadFiles(repository, {file}, base, std::move(progress), stop);
            co_await std::move(fetching);
        };
        // The same folder the download writes to and path() looks in; with another one a finished
        // download would not be found as installed.
        services.modelsFolder = folder.path();
        model = std::make_unique<SpeechSettingsScreenModel>(services);
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/SpeechSettings/SpeechSettingsScreen.qml")),
                           {{QStringLiteral("model"), QVariant::fromValue<QObject *>(model.get())}}, QSize(600, 800)))
            << h.errors().toStdString();
        ASSERT_TRUE(h.waitForFrame());
    }
    // A model's row: what it offers ("Download", "Remove", "progress") and whether it is in use.
    QString row(const char *name) const
    {
        // A row that does not exist gives an empty string, the same as one that offers nothing.
        QQuickItem *r = item(h, QStringLiteral("recognitionModel_") + QString::fromUtf8(name));
        // Searches below this row only: names such as "cancelDownload" and "inUseBadge" are the
        // same in every model's row.
        auto in = [&](const char *child) {
            QQuickItem *found = r ? test::findItem(r, QString::fromUtf8(child)) : nullptr;
            return found && found->isVisible();
        };
        QStringList parts;
        // Counts as progress only when the bar and its Cancel button both show. The parts are
        // joined in a fixed order, so an installed model in use reads "Remove+in use".
        if (in("downloadProgress") && in("cancelDownload"))
            parts << QStringLiteral("progress");
        if (in((QByteArray("modelAction_") + name).constData()))
            parts << QStringLiteral("Download");
        if (in((QByteArray("modelRemove_") + name).constData()))
            parts << QStringLiteral("Remove");
        if (in("inUseBadge"))
            parts << QStringLiteral("in use");
        return parts.join(u'+');
    }
    // Empty for a name the registry does not have. QFile::exists() is false for that as well, so a
    // check that a file is gone needs a registered name.
    QString path(const char *name) const
    {
        for (const WhisperModelInfo &info : whisperModelRegistry())
            if (info.name == QLatin1String(name))
                return whisperModelPath(info, folder.path());
        return {};
    }

    // Members are destroyed from the last to the first: the QML goes before the model it shows,
    // and the model before the voice, folder and hub its services use. Keep this order.
    test::FakeModelHub hub;
    test::TempDir folder;
    // A stored voice the provider list lacks, as when a provider has dropped it.
    QString voice = QStringLiteral("gone");
    std::unique_ptr<SpeechSettingsScreenModel> model;
    QmlHarness h;
};

TEST_F(SpeechPage, TheVoiceMenuOffersTheSystemVoiceThenTheProvidersAndStoresThePick)
{
    auto *menu = h.find<QObject>(QStringLiteral("voiceMenu"));
    // No row has a star because the stored "gone" matches none of them; the button below still
    // shows the stored name.
    EXPECT_EQ(checkedRows(menu), (QStringList{"System Voice", "alloy", "echo"})) << "a voice no longer offered is no row";
    EXPECT_EQ(item(h, QStringLiteral("voicePicker"))->property("contentItem").value<QQuickItem *>()->property("text"),
              QStringLiteral("gone"));
    pick(h, "voicePicker", "voiceMenu", 2);
    EXPECT_EQ(voice, QStringLiteral("echo"));
    EXPECT_EQ(checkedRows(menu), (QStringList{"System Voice", "alloy", "echo*"}));
    // Row 0 is the system voice, which is stored as an empty name rather than by its label.
    pick(h, "voicePicker", "voiceMenu", 0);
    EXPECT_EQ(voice, QString());
    EXPECT_EQ(item(h, QStringLiteral("voicePicker"))->property("contentItem").value<QQuickItem *>()->property("text"),
              QStringLiteral("System Voice"));
}

TEST_F(SpeechPage, AModelIsDownloadedFromTheHubUsedAndRemoved)
{
    const QString repository = QStringLiteral("ggerganov/whisper.cpp");
    hub.addFile(repository, QStringLiteral("ggml-tiny.bin"), QByteArray(200000, 't'));
    hub.addFile(repository, QStringLiteral("ggml-small.bin"), QByteArray(200000, 's'));
    // The hub sends 100000 of the 200000 bytes and then waits for the gate, which keeps the
    // download running for as long as the test needs to look at it.
    hub.holdAfter(repository, QStringLiteral("ggml-tiny.bin"), 100000, "tiny");
    EXPECT_EQ(row("tiny"), QStringLiteral("Download"));

    h.click(item(h, QStringLiteral("modelAction_tiny")));
    ASSERT_TRUE(test::spinUntil([&] { return row("tiny") == QStringLiteral("progress"); })) << row("tiny").toStdString();
    // One download at a time: another row's Download waits.
    h.click(item(h, QStringLiteral("modelAction_small")));
    EXPECT_EQ(row("small"), QStringLiteral("Download"));
    hub.server().openGate("tiny");
    ASSERT_TRUE(test::spinUntil([&] { return row("tiny") == QStringLiteral("Remove+in use"); })) << row("tiny").toStdString();
    EXPECT_TRUE(QFile::exists(path("tiny")));
    // The full size shows that the part sent before the gate and the part after it both reached
    // the file.
    EXPECT_EQ(QFile(path("tiny")).size(), 200000);

    // A second model: the first of the list's order that is here is the one in use.
    h.click(item(h, QStringLiteral("modelAction_small")));
    ASSERT_TRUE(test::spinUntil([&] { return row("small") == QStringLiteral("Remove+in use"); })) << row("small").toStdString();
    EXPECT_EQ(row("tiny"), QStringLiteral("Remove"));

    h.click(item(h, QStringLiteral("modelRemove_small")));
    // Checked without waiting: the removal has to be done by the time the click returns. With
    // "small" gone, "tiny" becomes the model in use again.
    EXPECT_FALSE(QFile::exists(path("small")));
    EXPECT_EQ(row("small"), QStringLiteral("Download"));
    EXPECT_EQ(row("tiny"), QStringLiteral("Remove+in use"));
    EXPECT_FALSE(item(h, QStringLiteral("recognitionNote"))->property("text").toString().startsWith(QStringLiteral("The download failed")));
}

// A download reports its progress many times a second: the rows stay as they
// are (a row made again would take the keyboard's focus from its Cancel
// button, and the screen reader's place, at each report).
TEST_F(SpeechPage, ADownloadsProgressKeepsTheRowsAndTheFocus)
{
    const QString repository = QStringLiteral("ggerganov/whisper.cpp");
    hub.addFile(repository, QStringLiteral("ggml-tiny.bin"), QByteArray(200000, 't'));
    hub.holdAfter(repository, QStringLiteral("ggml-tiny.bin"), 100000, "tiny");
    h.click(item(h, QStringLiteral("modelAction_tiny")));
    ASSERT_TRUE(test::spinUntil([&] { return row("tiny") == QStringLiteral("progress"); })) << row("tiny").toStdString();
    QQuickItem *tiny = item(h, QStringLiteral("recognitionModel_tiny"));
    // A QPointer turns null when its item is destroyed, which is how the test notices that a row
    // was made again.
    const QPointer<QQuickItem> cancel = test::findItem(tiny, QStringLiteral("cancelDownload"));
    const QPointer<QQuickItem> bar = test::findItem(tiny, QStringLiteral("downloadProgress"));
    ASSERT_TRUE(cancel && bar);
    cancel->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(cancel->hasActiveFocus());

    // Half the file comes before the hub holds it back.
    EXPECT_TRUE(test::spinUntil([&] { return !bar || bar->property("value").toDouble() >= 0.25; }));
    // The wait above also ends when the bar is gone, so rebuilt rows are reported here at once and
    // no null pointer is read.
    EXPECT_TRUE(bar && cancel) << "the rows were made again";
    EXPECT_TRUE(cancel && cancel->hasActiveFocus());
    hub.server().openGate("tiny");
    ASSERT_TRUE(test::spinUntil([&] { return row("tiny") == QStringLiteral("Remove+in use"); })) << row("tiny").toStdString();
}

TEST_F(SpeechPage, ACancelledDownloadLeavesNothingAndAFailureIsSaid)
{
    const QString repository = QStringLiteral("ggerganov/whisper.cpp");
    hub.addFile(repository, QStringLiteral("ggml-base.bin"), QByteArray(200000, 'b'));
    // This gate stays shut until the test's last line, so the download cannot finish before it is
    // cancelled.
    hub.holdAfter(repository, QStringLiteral("ggml-base.bin"), 1000, "never");
    h.click(item(h, QStringLiteral("modelAction_base")));
    ASSERT_TRUE(test::spinUntil([&] { return row("base") == QStringLiteral("progress"); }));
    h.click(test::findItem(item(h, QStringLiteral("recognitionModel_base")), QStringLiteral("cancelDownload")));
    ASSERT_TRUE(test::spinUntil([&] { return row("base") == QStringLiteral("Download"); })) << row("base").toStdString();
    EXPECT_FALSE(QFile::exists(path("base")));
    const QString quiet = item(h, QStringLiteral("recognitionNote"))->property("text").toString();
    EXPECT_FALSE(quiet.startsWith(QStringLiteral("The download failed"))) << "a cancel is no failure";

    hub.failPath("/api/models/ggerganov", 500);
    hub.failPath("/ggerganov", 500);
    // Uses another model than the cancelled one, so its row starts without any earlier download.
    // After the failure it must offer Download again.
    h.click(item(h, QStringLiteral("modelAction_base.en")));
    ASSERT_TRUE(test::spinUntil([&] {
        return item(h, QStringLiteral("recognitionNote"))->property("text").toString().startsWith(QStringLiteral("The download failed"));
    }));
    EXPECT_EQ(row("base.en"), QStringLiteral("Download"));
    hub.server().openGate("never");
}

class AzurePage : public ::testing::Test {
protected:
    // Called by each test instead of SetUp, because the page may ask for the voices as soon as it
    // opens: the answers have to be queued first, and one test loads without a client.
    void load(bool withClient = true)
    {
        AzureTTSSettingsScreenModel::Services services = test::azureServices(server, saved, played, withClient);
        // Replaces the store service with one that notes "region|token" and reports success,
        // leaving the error text untouched.
        services.store = [this](const QString &region, const QString &token, QString *) {
            stored = region + u'|' + token;
            return true;
        };
        model = std::make_unique<AzureTTSSettingsScreenModel>(services);
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/SpeechSettings/AzureTTSSettingScreen.qml")),
                           {{QStringLiteral("model"), QVariant::fromValue<QObject *>(model.get())}}, QSize(600, 900)))
            << h.errors().toStdString();
        ASSERT_TRUE(h.waitForFrame());
    }
    bool alertShows(const QString &title)
    {
        // The alert is looked up on each try, since it may not be there or not be open yet when
        // the waiting starts.
        return test::spinUntil([&] {
            auto *alert = h.find<QObject>(QStringLiteral("azureAlert"));
            return alert && alert->property("opened").toBool() && alert->property("title").toString() == title;
        });
    }

    test::ScriptedHttpServer server;
    std::shared_ptr<QList<AzureTTSClient::Voice>> saved = std::make_shared<QList<AzureTTSClient::Voice>>();
    std::shared_ptr<QByteArray> played = std::make_shared<QByteArray>();
    QString stored;
    std::unique_ptr<AzureTTSSettingsScreenModel> model;
    QmlHarness h;
};

TEST_F(AzurePage, TheTypedKeyIsValidatedStoredAndTheVoicesListed)
{
    server.enqueue(test::HttpScript::json(200, test::voiceList)); // shown: the page lists the voices
    load();
    ASSERT_TRUE(test::spinUntil([&] { return shows(h, QStringLiteral("group_en-US")); }));
    // value(1) gives an empty string when there are fewer than two regions, hence the check. The
    // index is also the menu row picked below.
    const QString region = model->regions().value(1);
    ASSERT_FALSE(region.isEmpty());
    pick(h, "regionPicker", "regionMenu", 1);
    EXPECT_EQ(model->region(), region);
    h.click(item(h, QStringLiteral("keyField")));
    // Selects what the field holds, so that the typed key replaces it instead of being added to
    // it.
    h.keyClick(Qt::Key_A, Qt::ControlModifier);
    h.typeText(QStringLiteral("typed-key"));
    EXPECT_EQ(model->token(), QStringLiteral("typed-key"));

    // Answers are used in order: the validation gets the audio, and the voice list is for the
    // reload after it.
    server.enqueue(test::HttpScript::text(200, "MP3"));
    server.enqueue(test::HttpScript::json(200, test::voiceList));
    h.click(item(h, QStringLiteral("validateButton")));
    ASSERT_TRUE(alertShows(QStringLiteral("Validate Success")));
    EXPECT_EQ(stored, region + QStringLiteral("|typed-key"));
    // Request 0 was the voice list at opening, so request 1 is the validation, and it must carry
    // the key just typed.
    EXPECT_EQ(server.requests().at(1).header("Ocp-Apim-Subscription-Key"), QByteArray("typed-key"));
    h.click(h.find<QQuickItem>(QStringLiteral("alertButton0")));
    EXPECT_TRUE(test::spinUntil([&] { return !model->showError(); }));
}

TEST_F(AzurePage, AVoiceFromItsGroupIsAddedPlayedAndRemoved)
{
    server.enqueue(test::HttpScript::json(200, test::voiceList));
    load();
    ASSERT_TRUE(test::spinUntil([&] { return shows(h, QStringLiteral("group_en-US")); }));
    EXPECT_FALSE(shows(h, QStringLiteral("toggleVoice:en-US-JennyNeural"))) << "a group shows its voices when opened";
    h.click(item(h, QStringLiteral("group_en-US")));
    ASSERT_TRUE(shows(h, QStringLiteral("toggleVoice:en-US-JennyNeural")));
    EXPECT_FALSE(shows(h, QStringLiteral("toggleVoice:de-DE-KatjaNeural")));
    h.click(item(h, QStringLiteral("toggleVoice:en-US-JennyNeural")));
    // An ASSERT, because first() on the next line needs a list that is not empty.
    ASSERT_EQ(saved->size(), 1);
    EXPECT_EQ(saved->first().shortName, QStringLiteral("en-US-JennyNeural"));
    // Now listed first, under the chosen voices, with its locale; its button removes it.
    QQuickItem *chosen = test::findItem(item(h, QStringLiteral("selectedVoices")), QStringLiteral("toggleVoice:en-US-JennyNeural"));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->property("symbol").toString(), QStringLiteral("xmark"));

    server.enqueue(test::HttpScript::text(200, "SAMPLE"));
    h.click(test::findItem(item(h, QStringLiteral("selectedVoices")), QStringLiteral("playVoice:en-US-JennyNeural")));
    ASSERT_TRUE(test::spinUntil([&] { return !played->isEmpty(); }));
    EXPECT_EQ(*played, QByteArray("SAMPLE"));
    EXPECT_TRUE(server.requests().last().body.contains("en-US-JennyNeural"));

    // This is the item found before the sample was played, so playing must not make the row again.
    h.click(chosen);
    EXPECT_TRUE(saved->isEmpty());
    EXPECT_EQ(test::findItem(item(h, QStringLiteral("selectedVoices")), QStringLiteral("toggleVoice:en-US-JennyNeural")), nullptr);
}

// A service the user never set up: its page opens on the empty form, with no
// alert, asks the service nothing, and says how the voices come.
TEST_F(AzurePage, AServiceNeverSetUpOpensOnItsEmptyForm)
{
    load(false);
    // The checks below are for things that must not happen, so there is no condition to wait for;
    // settling gives a stray alert or request the time to appear.
    h.settle();
    auto *alert = h.find<QObject>(QStringLiteral("azureAlert"));
    // The alert may be null here: the message is only built when the check fails, and then the
    // alert exists.
    EXPECT_FALSE(alert && alert->property("opened").toBool()) << alert->property("title").toString().toStdString();
    EXPECT_TRUE(shows(h, QStringLiteral("voicesHint")));
    EXPECT_FALSE(shows(h, QStringLiteral("group_en-US")));
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace
} // namespace velmora
