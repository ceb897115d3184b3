// The download manager against a model hub on loopback: transfers into the
// local models folder, the queue of three, pause and resume, a dropped
// connection, a bad checksum, cancellation, the saved state across a
// restart, the scan and deletion of downloaded models.

#include "LocalLLMClient/LocalModelRegistry.h"
#include "LocalLLMClient/ModelHubDownloader.h"
#include "Velmora/LocalModels/LocalModelDownloader.h"
#include "Velmora/LocalModels/PersistedDownloadState.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/StorageKey.h"

#include "LocalModelsFixture.h"

#include "support/Await.h"
#include "support/FakeModelHub.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace velmora;
using velmora::test::FakeModelHub;
using velmora::test::spinUntil;

namespace {

// Runs a LocalModelDownloader against a fake hub and a temporary folder, and checks what it leaves
// on disk, in its task list, in the settings store and in the callbacks. DownloaderTest holds the
// hub, the folder, the store and a count of list refreshes; building a second downloader over the
// same ones plays a restart. Transfers finish asynchronously, so a check right after a call sees
// what that call did at once, while a check after spinUntil sees the outcome of the transfer.
// TearDown waits for stopped transfers before the hub and the folders are destroyed.
QByteArray weightsOf(int size, int seed)
{
    // Every fifth byte depends on its offset and the seed, so misplaced bytes or another model's
    // file show up in a comparison. With seed 1, byte 0 is 1, byte 5 is 6 and byte 250 is 251 %
    // 251 = 0; the bytes between stay 'w'.
    QByteArray bytes(size, 'w');
    for (int i = 0; i < size; i += 5)
        bytes[i] = char((i + seed) % 251);
    return bytes;
}

void writeFile(const QString &path, qsizetype size)
{
    // QFile does not create missing folders, so the parent path is made first. The assertion below
    // returns from this helper alone; the calling test carries on after it.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
}

// Member order matters: settings opens its file inside base, so base must be declared before it
// and outlive it. A downloader local to a test body is destroyed before TearDown runs, and the hub
// and folders go after that.
class DownloaderTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(velmora::test::transfersEnded()); }
    void SetUp() override
    {
        // Four models are one more than the three downloads that run at once, so the last can be
        // made to wait.
        for (int i = 1; i <= 4; ++i)
            hub.addFile(repo(i), QStringLiteral("M%1-Q4_K_M.gguf").arg(i), weightsOf(200000, i));
    }
    static QString repo(int i) { return QStringLiteral("tester/M%1-GGUF").arg(i); }
    static LocalModelInfo model(int i) { return LocalModelInfo(repo(i), LocalModelType::llm); }

    LocalModelDownloaderEnvironment environment()
    {
        // Each call builds a new environment over the same folders, hub and store, which is how a
        // later downloader finds the tasks an earlier one saved. The refresh callback captures
        // this, so a downloader must not outlive the fixture.
        LocalModelDownloaderEnvironment env = velmora::test::hubEnvironment(base.path(), hub.url());
        env.settings = &settings;
        env.refreshModelLists = [this] { ++refreshes; };
        return env;
    }
    // The finished folder drops the repository's owner and sits under mlx-community, while the
    // partial folder keeps the owner: tester/M1-GGUF downloads into models/tester/M1-GGUF and ends
    // in mlx-community/M1-GGUF.
    QString finalFolder(int i) const { return base.filePath(QStringLiteral("models/mlx-community/M%1-GGUF").arg(i)); }
    QString partialFolder(int i) const
    {
        return base.filePath(QStringLiteral("temp_downloads/models/tester/M%1-GGUF").arg(i));
    }
    QList<PersistedDownloadState> saved() const
    {
        // A missing value and a saved empty list both come back as an empty list here; a test that
        // must tell them apart reads the raw bytes.
        const auto data = settings.dataValue(rawValue(StorageKey::MLXDownloadStates)); // stored/external: the settings key, kept
        return data ? PersistedDownloadState::decode(*data) : QList<PersistedDownloadState>();
    }
    // Dereferences the task without a check, so the id must belong to a task the downloader still
    // has.
    static LocalModelDownloadStatus::Kind kind(const LocalModelDownloader &d, const QString &id) { return d.task(id)->status.kind; }

    FakeModelHub hub;
    velmora::test::TempDir base;
    SettingsStore settings{base.filePath(QStringLiteral("defaults.sqlite"))};
    int refreshes = 0;
};

using Kind = LocalModelDownloadStatus::Kind;

TEST_F(DownloaderTest, ADownloadLandsInTheModelsFolderWithProgress)
{
    hub.throttle(40000, 2);
    LocalModelDownloader downloader(environment());
    std::vector<double> reports;
    std::optional<LocalModelDownloader::Result> result;
    const QString id = downloader.startDownload(
        model(1), [&](const QString &, double f) { reports.push_back(f); },
        [&](const QString &, const LocalModelDownloader::Result &r) { result = r; });
    EXPECT_TRUE(id.startsWith(QStringLiteral("M1-GGUF_"))) << id.toStdString();
    // The status is read before any waiting: with a free slot, startDownload itself moves the task
    // to downloading.
    EXPECT_EQ(kind(downloader, id), Kind::downloading);
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));

    // The result holds either the final folder as a string or a failure, so the alternative is
    // asserted before std::get, which would throw on the other one.
    ASSERT_TRUE(std::holds_alternative<QString>(*result));
    EXPECT_EQ(std::get<QString>(*result), finalFolder(1));
    EXPECT_TRUE(QFile::exists(finalFolder(1) + QStringLiteral("/M1-Q4_K_M.gguf")));
    // The partial folder must be gone as well; otherwise finished downloads would pile up in the
    // temporary folder.
    EXPECT_FALSE(QFile::exists(partialFolder(1)));
    EXPECT_EQ(downloader.task(id)->status, LocalModelDownloadStatus::completed(finalFolder(1)));
    EXPECT_TRUE(downloader.isModelDownloaded(QStringLiteral("M1-GGUF")));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 1.0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(saved().isEmpty()) << "a finished download is not kept";
    EXPECT_TRUE(downloader.downloadingModelInfos().isEmpty());
}

TEST_F(DownloaderTest, ThreeRunAtOnceAndTheFourthWaitsItsTurn)
{
    // All four files stop after 1000 of their 200000 bytes behind one gate, so no download can
    // finish and free a slot before the queue is checked.
    for (int i = 1; i <= 4; ++i)
        hub.holdAfter(repo(i), QStringLiteral("M%1-Q4_K_M.gguf").arg(i), 1000, "go");
    LocalModelDownloader downloader(environment());
    QStringList ids;
    std::optional<LocalModelDownloader::Result> cancelled;
    for (int i = 1; i <= 4; ++i) {
        // The index is captured by value because the callback can run after the loop has moved on;
        // by reference it would name a variable that is gone.
        ids.append(downloader.startDownload(model(i), {}, [&, i](const QString &, const LocalModelDownloader::Result &r) {
            if (i == 2)
                cancelled = r;
        }));
    }
    EXPECT_EQ(kind(downloader, ids[3]), Kind::waiting);
    // The count includes the waiting task, not just the three that are transferring.
    EXPECT_EQ(downloader.downloadingModelInfos().size(), 4);

    // Cancelling one of the three frees its slot for the waiting one.
    ASSERT_TRUE(spinUntil([&] { return hub.server().requestCount() >= 6; })); // three lists, three files
    // By now the second model's file has been requested, so this cancels a running transfer. The
    // failed status, the callback, the freed slot and the deleted files are all checked without
    // waiting, so cancelDownload must do this work before it returns.
    downloader.cancelDownload(ids[1]);
    EXPECT_EQ(downloader.task(ids[1])->status, LocalModelDownloadStatus::failed(LocalModelDownloadFailure::cancelled()));
    ASSERT_TRUE(cancelled && std::holds_alternative<LocalModelDownloadFailure>(*cancelled));
    EXPECT_EQ(std::get<LocalModelDownloadFailure>(*cancelled).message, QStringLiteral("Download cancelled"));
    EXPECT_EQ(kind(downloader, ids[3]), Kind::downloading);
    EXPECT_FALSE(QFile::exists(partialFolder(2))) << "a cancelled download leaves no partial files";

    hub.server().openGate("go");
    ASSERT_TRUE(spinUntil([&] {
        return kind(downloader, ids[0]) == Kind::completed && kind(downloader, ids[2]) == Kind::completed
            && kind(downloader, ids[3]) == Kind::completed;
    }));
    // A cancelled task has the failed status and can therefore be removed; the same call for the
    // completed first task must change nothing.
    downloader.removeFailedTask(ids[1]);
    downloader.removeFailedTask(ids[0]);
    EXPECT_FALSE(downloader.task(ids[1]));
    EXPECT_TRUE(downloader.task(ids[0])) << "only failed tasks are removed";
    // One refresh for each of the three finished downloads; the cancelled one adds none.
    EXPECT_EQ(refreshes, 3);
}

TEST_F(DownloaderTest, ADroppedConnectionPausesAndTheDownloadResumesAfterARestart)
{
    // The connection drops after 120000 of 200000 bytes, leaving a partial file to continue from.
    hub.cutAfter(repo(1), QStringLiteral("M1-Q4_K_M.gguf"), 120000);
    QString id;
    {
        LocalModelDownloader downloader(environment());
        std::optional<LocalModelDownloader::Result> result;
        id = downloader.startDownload(model(1), {}, [&](const QString &, const LocalModelDownloader::Result &r) { result = r; });
        ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
        // An interruption reaches the completion callback as a failure although the task itself
        // ends up paused, so callers must not take a failure result to mean the task is over.
        ASSERT_TRUE(std::holds_alternative<LocalModelDownloadFailure>(*result));
        EXPECT_EQ(std::get<LocalModelDownloadFailure>(*result), LocalModelDownloadFailure::networkInterrupted());
        EXPECT_EQ(kind(downloader, id), Kind::paused);
        EXPECT_TRUE(QFile::exists(partialFolder(1) + QStringLiteral("/M1-Q4_K_M.gguf.incomplete")));
        const auto states = saved();
        ASSERT_EQ(states.size(), 1);
        EXPECT_EQ(states[0].taskId, id);
        EXPECT_EQ(states[0].status, QStringLiteral("paused"));
        EXPECT_EQ(states[0].modelId, repo(1));
        EXPECT_EQ(states[0].tempFilePath, partialFolder(1));
    }

    // The next launch finds the task paused, at the progress of its partial files.
    LocalModelDownloader downloader(environment());
    // The constructor has already restored the saved task under its old id; nothing else is called
    // first.
    ASSERT_TRUE(downloader.task(id));
    const LocalModelDownloadStatus restored = downloader.task(id)->status;
    EXPECT_EQ(restored.kind, Kind::paused);
    // The progress is an estimate from the files, not 120000 / 200000 = 0.6. The single unfinished
    // file is taken as 80 % of its full size, so 120000 / (120000 / 0.8) = 0.8.
    EXPECT_NEAR(restored.progress, 0.8, 1e-9) << "an unfinished file counts as 80 % done";
    EXPECT_EQ(downloader.task(id)->modelInfo, model(1));

    std::optional<LocalModelDownloader::Result> result;
    downloader.resumeDownload(id);
    EXPECT_EQ(kind(downloader, id), Kind::downloading);
    ASSERT_TRUE(spinUntil([&] { return kind(downloader, id) == Kind::completed; }));
    // The first request has no range and the second starts at byte 120000, the first one missing,
    // so the kept bytes are not fetched again.
    EXPECT_EQ(hub.rangesAsked(), (QStringList{QString(), QStringLiteral("bytes=120000-")}));
    QFile f(finalFolder(1) + QStringLiteral("/M1-Q4_K_M.gguf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Comparing the whole content proves that the two parts were joined at the right offset, which
    // the file's size alone would not.
    EXPECT_EQ(f.readAll(), weightsOf(200000, 1));
    EXPECT_TRUE(saved().isEmpty());
}

TEST_F(DownloaderTest, PauseKeepsTheFilesAndAnImmediateResumeFinishesTheSameTransfer)
{
    hub.holdAfter(repo(1), QStringLiteral("M1-Q4_K_M.gguf"), 100000, "go");
    LocalModelDownloader downloader(environment());
    const QString id = downloader.startDownload(model(1));
    // The gate holds the file at half its size, so progress can pass 0.3 but the download cannot
    // complete before it is paused.
    ASSERT_TRUE(spinUntil([&] { return downloader.task(id)->status.progress > 0.3; }));
    downloader.pauseDownload(id);
    EXPECT_EQ(kind(downloader, id), Kind::paused);
    const double at = downloader.task(id)->status.progress;
    EXPECT_GT(at, 0.3);
    EXPECT_EQ(saved().size(), 1);
    // Resumed at once: the new transfer waits for the stopped one to let go of the files.
    downloader.resumeDownload(id);
    // Resuming starts from the progress at the pause instead of dropping to zero, even though the
    // new transfer has not moved yet.
    EXPECT_EQ(downloader.task(id)->status, LocalModelDownloadStatus::downloading(at));
    downloader.resumeDownload(id); // not paused: nothing happens
    hub.server().openGate("go");
    ASSERT_TRUE(spinUntil([&] { return kind(downloader, id) == Kind::completed; }));
    QFile f(finalFolder(1) + QStringLiteral("/M1-Q4_K_M.gguf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), weightsOf(200000, 1));
}

TEST_F(DownloaderTest, AFileWithTheWrongChecksumFailsTheDownloadAndIsDeleted)
{
    hub.corruptChecksum(repo(1), QStringLiteral("M1-Q4_K_M.gguf"));
    LocalModelDownloader downloader(environment());
    std::optional<LocalModelDownloader::Result> result;
    const QString id =
        downloader.startDownload(model(1), {}, [&](const QString &, const LocalModelDownloader::Result &r) { result = r; });
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<LocalModelDownloadFailure>(*result));
    EXPECT_TRUE(std::get<LocalModelDownloadFailure>(*result).message.contains(QStringLiteral("checksum")));
    EXPECT_EQ(kind(downloader, id), Kind::failed);
    // Unlike a dropped connection, a bad checksum ends the task as failed and removes its partial
    // files, since continuing from wrong bytes could not mend them. Nothing may reach the models
    // folder either.
    EXPECT_FALSE(QFile::exists(partialFolder(1)));
    EXPECT_FALSE(QFile::exists(finalFolder(1)));
    EXPECT_FALSE(downloader.isModelDownloaded(QStringLiteral("M1-GGUF")));
    downloader.removeFailedTask(id);
    EXPECT_FALSE(downloader.task(id));
}

TEST_F(DownloaderTest, SavedStatesAreRestoredAllOrNothing)
{
    const QString key = rawValue(StorageKey::MLXDownloadStates); // stored/external: the settings key, kept
    writeFile(partialFolder(1) + QStringLiteral("/done.gguf"), 600);
    writeFile(partialFolder(1) + QStringLiteral("/part.gguf.incomplete"), 400);
    // The finished 600 bytes count in full and the unfinished 400 as 80 % of 500, which gives 1000
    // / (600 + 500), about 0.909. A folder that does not exist gives 0.
    EXPECT_NEAR(LocalModelDownloader::calculateProgress(partialFolder(1)), 1000.0 / 1100.0, 1e-9);
    EXPECT_EQ(LocalModelDownloader::calculateProgress(partialFolder(3)), 0);

    settings.setValue(key, QByteArray(R"([
        {"taskId":"a","modelId":"tester/M1-GGUF","modelType":"vlm","status":"paused",
         "createdAt":"2026-12-17T03:00:00Z","lastUpdatedAt":"2026-12-17T03:05:00Z","downloadedBytes":7},
        {"taskId":"b","modelId":"tester/M3-GGUF","modelType":"VLM","status":"downloading",
         "createdAt":"2026-12-17T03:00:00Z","lastUpdatedAt":"2026-12-17T03:00:00Z"},
        {"taskId":"c","modelId":"/data/My Model","modelType":"llm","status":"paused",
         "createdAt":"2026-12-17T03:00:00Z","lastUpdatedAt":"2026-12-17T03:00:00Z"}])"));
    {
        LocalModelDownloader downloader(environment());
        ASSERT_EQ(downloader.downloadTasks().size(), 3);
        const LocalModelDownloadTask a = *downloader.task(QStringLiteral("a"));
        EXPECT_EQ(a.status.kind, Kind::paused);
        // The progress is computed again from the files on disk, whereas downloadedBytes is taken
        // from the record as it stands: 7 here, although the folder holds 1000 bytes.
        EXPECT_NEAR(a.status.progress, 1000.0 / 1100.0, 1e-9);
        EXPECT_EQ(a.modelInfo.type, LocalModelType::vlm);
        EXPECT_EQ(a.downloadedBytes, 7);
        EXPECT_EQ(a.createdAt, QDateTime(QDate(2026, 12, 17), QTime(3, 0), Qt::UTC));
        const LocalModelDownloadTask b = *downloader.task(QStringLiteral("b"));
        EXPECT_EQ(b.status, LocalModelDownloadStatus::waiting()) << "a transfer that ran comes back waiting";
        // Type names are matched by case, and an unknown one falls back to llm without making the
        // record invalid; the first record's "vlm" is recognised.
        EXPECT_EQ(b.modelInfo.type, LocalModelType::llm) << "\"VLM\" is no type";
        const LocalModelDownloadTask c = *downloader.task(QStringLiteral("c"));
        // An absolute path as the model id makes it a directory model, and the path keeps its
        // space. It has no partial files, so it is paused at 0.
        EXPECT_TRUE(c.modelInfo.isDirectory());
        EXPECT_EQ(c.modelInfo.modelId(), QStringLiteral("/data/My Model"));
        EXPECT_EQ(c.status, LocalModelDownloadStatus::paused(0));
        downloader.resumeDownload(QStringLiteral("b"));
        EXPECT_EQ(downloader.task(QStringLiteral("b"))->status.kind, Kind::waiting) << "only paused tasks resume";

        // Cancelling them all leaves an empty list saved.
        for (const char *id : {"a", "b", "c"})
            downloader.cancelDownload(QLatin1String(id));
        EXPECT_TRUE(saved().isEmpty());
        // The raw value shows that cancelling the last task writes an empty list rather than
        // leaving the old records or removing the key.
        EXPECT_EQ(settings.dataValue(key), QByteArray("[]"));
        EXPECT_FALSE(QFile::exists(partialFolder(1))) << "cancelling deletes a hub model's partial files";
    }

    // One record without a status: nothing is restored.
    settings.setValue(key, QByteArray(R"([{"taskId":"a","modelId":"o/m","modelType":"llm","status":"paused",
        "createdAt":"2026-12-17T03:00:00Z","lastUpdatedAt":"2026-12-17T03:00:00Z"},
        {"taskId":"b","modelId":"o/m","modelType":"llm","createdAt":"2026-12-17T03:00:00Z",
         "lastUpdatedAt":"2026-12-17T03:00:00Z"}])"));
    // The first record is complete, yet it is dropped along with the faulty one: the list is
    // decoded as a whole.
    EXPECT_TRUE(LocalModelDownloader(environment()).downloadTasks().isEmpty());
    settings.setValue(key, QByteArray(R"([{"taskId":"a","modelId":"o/m","modelType":"llm","status":"paused",
        "createdAt":"2026-12-17T03:00:00.5Z","lastUpdatedAt":"2026-12-17T03:00:00Z"}])"));
    EXPECT_TRUE(LocalModelDownloader(environment()).downloadTasks().isEmpty()) << "fractional seconds are not the format";
}

TEST_F(DownloaderTest, DownloadedModelsAreScannedListedAndDeleted)
{
    const QString models = base.filePath(QStringLiteral("models/mlx-community"));
    const LocalModelInfo known = LocalModelRegistry::shared().vlmModels().first();
    QDir().mkpath(models + QStringLiteral("/Zeta"));
    QDir().mkpath(models + QStringLiteral("/.hidden"));
    QDir().mkpath(models + u'/' + known.name());
    writeFile(models + QStringLiteral("/loose.gguf"), 10);

    LocalModelDownloader downloader(environment());
    // The scan takes folders, hidden ones included, and leaves out the loose file.
    EXPECT_EQ(downloader.downloadedModels(), (QSet<QString>{QStringLiteral("Zeta"), QStringLiteral(".hidden"), known.name()}));
    const QList<LocalModelInfo> infos = downloader.downloadedModelInfos();
    ASSERT_EQ(infos.size(), 3);
    // The infos come in name order. A folder named like a registry model gets that model's entry
    // and type; any other becomes a directory model whose id is its full path.
    EXPECT_EQ(infos[0].name(), QStringLiteral(".hidden"));
    EXPECT_EQ(infos[1], known);
    EXPECT_EQ(infos[1].type, LocalModelType::vlm);
    EXPECT_TRUE(infos[2].isDirectory());
    EXPECT_EQ(infos[2].modelId(), models + QStringLiteral("/Zeta"));

    EXPECT_FALSE(downloader.deleteModel(QStringLiteral("Missing")));
    // The name must be that of a folder directly inside the models folder. "../../temp_downloads"
    // would climb from models/mlx-community to the base folder and delete the partial downloads.
    EXPECT_FALSE(downloader.deleteModel(QStringLiteral("..")));
    EXPECT_FALSE(downloader.deleteModel(QStringLiteral("../../temp_downloads")));
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(downloader.deleteModel(QStringLiteral("Zeta")));
    EXPECT_FALSE(QFile::exists(models + QStringLiteral("/Zeta")));
    EXPECT_FALSE(downloader.isModelDownloaded(QStringLiteral("Zeta")));
    EXPECT_EQ(refreshes, 1);

    // A folder dropped in by hand shows up at the next scan.
    QDir().mkpath(models + QStringLiteral("/ByHand"));
    downloader.scanDownloadedModels();
    EXPECT_TRUE(downloader.isModelDownloaded(QStringLiteral("ByHand")));
}

// A model copied into the models folder by hand, or taken out of it, reaches
// the model lists (and so the chat's model picker) without a restart and
// without a visit to the settings; the folder need not exist at first.
TEST_F(DownloaderTest, ModelsCopiedInOrTakenOutByHandReachTheModelLists)
{
    const QString models = base.filePath(QStringLiteral("models/mlx-community"));
    LocalModelDownloader downloader(environment());
    EXPECT_EQ(refreshes, 0) << "the launch loads the lists itself";

    QDir().mkpath(models + QStringLiteral("/Copied-GGUF"));
    // No scan is requested here, so the downloader has to notice the new folder by itself,
    // although its parents did not exist when it was built.
    EXPECT_TRUE(spinUntil([&] { return downloader.isModelDownloaded(QStringLiteral("Copied-GGUF")); }));
    EXPECT_EQ(refreshes, 1);

    QDir(models + QStringLiteral("/Copied-GGUF")).removeRecursively();
    EXPECT_TRUE(spinUntil([&] { return !downloader.isModelDownloaded(QStringLiteral("Copied-GGUF")); }));
    EXPECT_EQ(refreshes, 2);
}

// The folders above the models folder made while the downloader looks at
// the first of them (a tree copied in, `mkdir -p`): the model at the end of
// them still reaches the lists, wherever the making stood when it looked.
TEST_F(DownloaderTest, AModelWhoseFoldersAreMadeWhileTheyAreLookedAtStillShows)
{
    const QString models = base.filePath(QStringLiteral("models/mlx-community"));
    LocalModelDownloader downloader(environment());
    // The rest of the tree comes the moment after the downloader has looked.
    bool madeRest = false;
    QObject::connect(&downloader, &LocalModelDownloader::downloadedModelsChanged, &downloader, [&] {
        // The flag lets the first signal alone create the rest of the tree. Without it each later
        // change signal would run mkpath again.
        if (!std::exchange(madeRest, true))
            QDir().mkpath(models + QStringLiteral("/Made-Late"));
    });
    // Only the first folder is made here; the handler adds mlx-community and the model while the
    // downloader is still reacting to this one.
    ASSERT_TRUE(QDir().mkpath(base.filePath(QStringLiteral("models"))));
    EXPECT_TRUE(spinUntil([&] { return downloader.isModelDownloaded(QStringLiteral("Made-Late")); }, std::chrono::seconds(5)));
    EXPECT_TRUE(madeRest);
}

TEST_F(DownloaderTest, CleaningAllTempFilesKeepsThoseOfUnfinishedDownloads)
{
    hub.cutAfter(repo(1), QStringLiteral("M1-Q4_K_M.gguf"), 50000);
    LocalModelDownloader downloader(environment());
    const QString id = downloader.startDownload(model(1));
    ASSERT_TRUE(spinUntil([&] { return kind(downloader, id) == Kind::paused; }));
    // Two leftovers that no task owns: a partial folder of a model that was never started, and a
    // file directly in the temporary folder. The cleanup must remove both and spare the paused
    // task's file, which a resume needs.
    writeFile(partialFolder(2) + QStringLiteral("/stale.gguf.incomplete"), 10);
    writeFile(base.filePath(QStringLiteral("temp_downloads/stray")), 10);
    downloader.cleanupAllTempFiles();
    EXPECT_TRUE(QFile::exists(partialFolder(1) + QStringLiteral("/M1-Q4_K_M.gguf.incomplete")));
    EXPECT_FALSE(QFile::exists(partialFolder(2)));
    EXPECT_FALSE(QFile::exists(base.filePath(QStringLiteral("temp_downloads/stray"))));
}

} // namespace
