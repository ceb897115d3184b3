// The view models of the local-model screens: a model row's state and
// buttons, the browser's listing and debounced search, the on-device
// models screen's two lists.

#include "LocalLLMClient/LocalModelRegistry.h"
#include "Velmora/LocalModels/LocalModelDownloadViewModel.h"
#include "Velmora/LocalModels/LocalModelDownloader.h"
#include "Velmora/LocalModels/LocalModelSettingScreenModel.h"
#include "Velmora/LocalModels/LocalModelSheetModel.h"

#include "LocalModelsFixture.h"

#include "support/Await.h"
#include "support/FakeModelHub.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

using namespace velmora;
using velmora::test::FakeModelHub;
using velmora::test::spinUntil;

namespace {

// Gives each test a hub of its own, an empty base folder and an environment joining the two. A
// test builds its downloader from env itself, so it can add hooks first, then drives a view model
// and compares what the model shows with the downloader's tasks. TearDown runs while hub and base
// still exist, so a stopped transfer's thread can end before the things it uses are destroyed.
class ScreensTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(velmora::test::transfersEnded()); }
    void SetUp() override
    {
        // The 50000 bytes are what the tests count with: the row reads "50 KB", and a hold after
        // 30000 bytes stops progress at 0.6.
        hub.addFile(QStringLiteral("tester/Tiny-GGUF"), QStringLiteral("Tiny-Q4_K_M.gguf"), QByteArray(50000, 't'));
        env = velmora::test::hubEnvironment(base.path(), hub.url());
        // A model folder already on disk before any download. It is the extra entry in the
        // browser's listing and the first one on the on-device screen.
        QDir().mkpath(env.modelsDirectory + QStringLiteral("/Mine"));
    }

    FakeModelHub hub;
    velmora::test::TempDir base;
    LocalModelDownloaderEnvironment env;
};

TEST_F(ScreensTest, ARowFollowsItsDownloadFromDownloadToDelete)
{
    QStringList released;
    // Set before the downloader is built from env. The hook writes to a list declared ahead of the
    // downloader, so the list outlives it.
    env.releaseLoadedModel = [&](const QString &folder) { released << folder; };
    LocalModelDownloader downloader(env);
    LocalModelDownloadViewModel row;
    row.setDownloader(&downloader);
    row.setProperty("hub", hub.url());
    row.setModelId(QStringLiteral("tester/Tiny-GGUF"));
    row.appear();
    EXPECT_EQ(row.name(), QStringLiteral("Tiny-GGUF"));
    EXPECT_EQ(row.state(), QStringLiteral("download"));
    // The size arrives some time after appear(), so the test waits for the text to be filled
    // before comparing it.
    ASSERT_TRUE(spinUntil([&] { return !row.property("modelSize").toString().isEmpty(); }));
    EXPECT_EQ(row.property("modelSize").toString(), QStringLiteral("50 KB"));

    // The hub stops after 30000 of 50000 bytes, so progress can pass 0.5 but the download cannot
    // finish before pause() is called.
    hub.holdAfter(QStringLiteral("tester/Tiny-GGUF"), QStringLiteral("Tiny-Q4_K_M.gguf"), 30000, "go");
    row.download();
    EXPECT_EQ(row.state(), QStringLiteral("downloading"));
    ASSERT_TRUE(spinUntil([&] { return row.progress() > 0.5; }));
    row.pause();
    EXPECT_EQ(row.state(), QStringLiteral("paused"));
    row.resume();
    hub.server().openGate("go");
    ASSERT_TRUE(spinUntil([&] { return row.state() == u"downloaded"; }));
    EXPECT_TRUE(row.showCheckmark());
    row.setProperty("hideCheckmark", true);
    EXPECT_FALSE(row.showCheckmark());

    // Deleting takes two steps: the request only raises the alert, and the confirmation lowers it
    // and removes the model.
    row.requestDelete();
    EXPECT_TRUE(row.property("showDeleteAlert").toBool());
    row.confirmDelete();
    EXPECT_FALSE(row.property("showDeleteAlert").toBool());
    EXPECT_EQ(row.state(), QStringLiteral("download")) << "the completed task of a deleted model offers the download again";
    EXPECT_EQ(released, QStringList{QDir(env.modelsDirectory).filePath(QStringLiteral("Tiny-GGUF"))})
        << "a loaded copy of the deleted model is let go";

    // Downloaded again: the row follows the new download, and Pause stops it.
    hub.holdAfter(QStringLiteral("tester/Tiny-GGUF"), QStringLiteral("Tiny-Q4_K_M.gguf"), 30000, "again");
    // Held at a gate with a new name, because "go" was opened above and would no longer hold
    // anything back.
    row.download();
    EXPECT_EQ(row.state(), QStringLiteral("downloading"));
    ASSERT_TRUE(spinUntil([&] { return row.progress() > 0.5; }));
    row.pause();
    EXPECT_EQ(row.state(), QStringLiteral("paused"));
    // With exactly one task left, begin() in the next check can only be the new download.
    ASSERT_EQ(downloader.downloadTasks().size(), 1) << "the finished task left with its model";
    EXPECT_EQ(downloader.downloadTasks().begin()->status.kind, LocalModelDownloadStatus::Kind::paused);
    row.resume();
    hub.server().openGate("again");
    ASSERT_TRUE(spinUntil([&] { return row.state() == u"downloaded"; }));
}

TEST_F(ScreensTest, AFailedDownloadRaisesItsAlertOnceAndIsRemoved)
{
    LocalModelDownloadViewModel::failedTaskRemovalMs = 0;
    LocalModelDownloader downloader(env);
    LocalModelDownloadViewModel row;
    row.setDownloader(&downloader);
    // Without the size lookup, the 404 below comes from the download itself.
    row.setProperty("lookUpSize", false);
    row.setModelId(QStringLiteral("tester/Missing-GGUF"));
    row.appear();
    row.download();
    ASSERT_TRUE(spinUntil([&] { return row.showErrorAlert(); }));
    EXPECT_TRUE(row.errorMessage().contains(QStringLiteral("404"))) << row.errorMessage().toStdString();
    // The failed task and the alert end separately: the task's removal returns the row to
    // "download", while the message stays until dismissError().
    ASSERT_TRUE(spinUntil([&] { return downloader.downloadTasks().isEmpty(); }));
    EXPECT_EQ(row.state(), QStringLiteral("download"));
    EXPECT_TRUE(row.showErrorAlert()) << "the alert stays until it is closed";
    row.dismissError();
    EXPECT_FALSE(row.showErrorAlert());
    EXPECT_TRUE(row.errorMessage().isEmpty());
}

TEST_F(ScreensTest, TheBrowserListsTheCatalogueAndSearchesAfterAPause)
{
    LocalModelDownloader downloader(env);
    LocalModelSheetModel sheet;
    sheet.setDownloader(&downloader);
    sheet.setProperty("hub", hub.url());
    sheet.setDebounceMs(20);
    sheet.appear();
    const LocalModelRegistry &registry = LocalModelRegistry::shared();
    EXPECT_EQ(sheet.llmModels()->count(), registry.llmModels().size() + 1) << "the downloaded folder joins the list";
    EXPECT_EQ(sheet.vlmModels()->models(), registry.vlmModels());

    hub.setSearchAnswer(200, R"([{"id":"someone/Found-GGUF","tags":["gguf"],"downloads":1,"likes":0}])");
    // Counted after the default listing is up, so the difference below is the search alone.
    const int before = hub.server().requestCount();
    for (const char *typed : {"f", "fo", "fou", "found"})
        sheet.setKeyword(QLatin1String(typed));
    // The four keywords are set back to back with no event loop between them, so the 20 ms timer
    // can only run out after "found".
    ASSERT_TRUE(spinUntil([&] { return sheet.llmModels()->count() == 1 && !sheet.isLoading(); }));
    EXPECT_EQ(hub.server().requestCount(), before + 1) << "one search for the whole word";
    EXPECT_EQ(sheet.llmModels()->models().first().modelId(), QStringLiteral("someone/Found-GGUF"));
    EXPECT_EQ(sheet.vlmModels()->count(), 0);

    // Checked without waiting: blank text skips the debounce and sends no request.
    sheet.setKeyword(QStringLiteral("  "));
    EXPECT_EQ(sheet.llmModels()->count(), registry.llmModels().size() + 1) << "blank text: the default listing at once";
    EXPECT_EQ(hub.server().requestCount(), before + 1);
}

TEST_F(ScreensTest, TheOnDeviceScreenListsDownloadedAndUnfinishedModels)
{
    LocalModelDownloader downloader(env);
    LocalModelSettingScreenModel screen;
    screen.setDownloader(&downloader);
    screen.appear();
    EXPECT_EQ(screen.downloaded()->count(), 1);
    EXPECT_EQ(screen.downloading()->count(), 0);

    QDir().mkpath(env.modelsDirectory + QStringLiteral("/ByHand"));
    screen.appear();
    EXPECT_EQ(screen.downloaded()->count(), 2) << "a folder added by hand shows when the screen is shown again";

    // Stopping after 1000 bytes keeps the download unfinished until it is cancelled.
    hub.holdAfter(QStringLiteral("tester/Tiny-GGUF"), QStringLiteral("Tiny-Q4_K_M.gguf"), 1000, "go");
    const QString id = downloader.startDownload(LocalModelInfo(QStringLiteral("tester/Tiny-GGUF"), LocalModelType::llm));
    downloader.pauseDownload(id);
    // No appear() in between: this list follows the downloader's tasks by itself.
    EXPECT_EQ(screen.downloading()->count(), 1) << "a paused download is still under way";
    EXPECT_EQ(screen.downloaded()->count(), 2);
    // Opened so that no answer is still held at the gate when TearDown waits for the transfers to
    // end.
    hub.server().openGate("go");
    downloader.cancelDownload(id);
    EXPECT_EQ(screen.downloading()->count(), 0);
}

} // namespace
