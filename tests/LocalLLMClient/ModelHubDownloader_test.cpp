// The model registry, the choice of a repository's files, and the hub
// downloader against a model hub on loopback.

#include "Foundation/HttpClient.h"
#include "LocalLLMClient/LocalModelRegistry.h"
#include "LocalLLMClient/ModelHubDownloader.h"
#include "LocalLLMClient/ModelHubFiles.h"
#include "Threading/Cancellation.h"
#include "support/Await.h"
#include "support/FakeModelHub.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>

#include <atomic>

using namespace velmora;
using velmora::test::await;
using velmora::test::FakeModelHub;

namespace {

// Keeps the order of the given models, so callers can compare it against a sorted list or a
// prefix.
QStringList names(const QList<LocalModelInfo> &models)
{
    QStringList list;
    for (const LocalModelInfo &m : models)
        list.append(m.name());
    return list;
}

TEST(LocalModelRegistry, ListsItsTableByNameAndTellsKindsByName)
{
    const LocalModelRegistry &registry = LocalModelRegistry::shared();
    const QStringList llm = names(registry.llmModels());
    const QStringList vlm = names(registry.vlmModels());
    // The registry's own list is compared with a copy sorted by QString's operator<, which
    // compares code units and ignores the locale. A capital therefore sorts before any small
    // letter.
    QStringList sorted = llm;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(llm, sorted) << "code-point order: digits, capitals, small letters";
    // The sizes add up and the language models form the first part, so the combined list is the
    // llm list followed by the vlm entries, not one merged sort.
    EXPECT_EQ(registry.allModels().size(), llm.size() + vlm.size());
    EXPECT_EQ(names(registry.allModels()).mid(0, llm.size()), llm);
    EXPECT_EQ(registry.llmModels(), registry.llmModels());
    for (const LocalModelInfo &m : registry.vlmModels())
        EXPECT_EQ(m.type, LocalModelType::vlm);

    // Kinds are looked up by the bare name after the owner, whatever its case. A name the table
    // does not hold counts as llm, so the answer llm does not prove that a model is known.
    EXPECT_EQ(registry.modelType(QStringLiteral("gemma-3-4b-it-GGUF")), LocalModelType::vlm);
    EXPECT_EQ(registry.modelType(QStringLiteral("GEMMA-3-4B-IT-gguf")), LocalModelType::vlm);
    EXPECT_EQ(registry.modelType(QStringLiteral("Qwen3-VL-4B-Instruct-GGUF")), LocalModelType::vlm);
    EXPECT_EQ(registry.modelType(QStringLiteral("ggml-org/gemma-3-4b-it-GGUF")), LocalModelType::llm)
        << "a full repository id matches no name";
    EXPECT_EQ(registry.modelType(QStringLiteral("Qwen3-4B-GGUF")), LocalModelType::llm);
    EXPECT_EQ(registry.modelType(QStringLiteral("Unknown-Model")), LocalModelType::llm);
    EXPECT_TRUE(registry.isLLM(QStringLiteral("qwen3-4b-gguf")));
    // Unlike modelType(), entry() wants the full repository id in its exact case: the same id in
    // small letters finds nothing.
    EXPECT_EQ(registry.entry(QStringLiteral("Qwen/Qwen3-0.6B-GGUF"))->quantization, QStringLiteral("Q8_0"));
    EXPECT_FALSE(registry.entry(QStringLiteral("qwen/qwen3-0.6b-gguf")));
}

TEST(LocalModelIdentifier, NamesAndIdsOfBothKinds)
{
    // The name is whatever follows the slash, or the whole id when there is none, so "owner/"
    // gives an empty name, not "owner".
    EXPECT_EQ(LocalModelIdentifier::huggingFace(QStringLiteral("Qwen/Qwen3-4B-GGUF")).name(), QStringLiteral("Qwen3-4B-GGUF"));
    EXPECT_EQ(LocalModelIdentifier::huggingFace(QStringLiteral("plain")).name(), QStringLiteral("plain"));
    EXPECT_EQ(LocalModelIdentifier::huggingFace(QStringLiteral("owner/")).name(), QString());
    // For a folder the model id is the plain local path, with the space kept as it is and not
    // percent-encoded as in a URL.
    const auto folder = LocalModelIdentifier::directory(QUrl::fromLocalFile(QStringLiteral("/data/models/My Model")));
    EXPECT_EQ(folder.name(), QStringLiteral("My Model"));
    EXPECT_EQ(folder.modelId(), QStringLiteral("/data/models/My Model"));
    EXPECT_TRUE(folder.isDirectory());

    const LocalModelInfo a(QStringLiteral("o/m"), LocalModelType::llm);
    const LocalModelInfo b(QStringLiteral("o/m"), LocalModelType::vlm);
    // Equality looks at the id and leaves the type out. The hash has to do the same, or the set
    // below would hold both a and b.
    EXPECT_EQ(a, b);
    EXPECT_EQ(QSet<LocalModelInfo>({a, b}).size(), 1);
    EXPECT_EQ(modelTypeFromRawValue(u"vlm"), LocalModelType::vlm);
    EXPECT_EQ(modelTypeFromRawValue(u"VLM"), std::nullopt);
}

TEST(ModelHubFiles, RepositoryIdsThatStayInsideTheirFolder)
{
    // An id is exactly two non-empty parts around one slash. It becomes part of the snapshot
    // folder's path, so "." and ".." are refused as parts. The entry ending in a newline matters
    // because a regular expression's "$" also matches just before a final newline.
    for (const char *good : {"owner/name", "Qwen/Qwen3-0.6B-GGUF", "a_b/c-d.e"})
        EXPECT_TRUE(ModelHubFiles::isValidRepositoryId(QLatin1String(good))) << good;
    for (const char *bad : {"", "name", "owner/", "/name", "a/b/c", "../x", "owner/..", "./x", "own er/x", "o/x\n"})
        EXPECT_FALSE(ModelHubFiles::isValidRepositoryId(QLatin1String(bad))) << bad;
}

// The third field is the checksum and the fourth the plain object id, as the parseTree() result
// further down shows. Selection is tested by path here, so fixed values will do.
ModelHubFile hubFile(const char *path, qint64 size = 10)
{
    return {QLatin1String(path), size, QStringLiteral("aa"), QString()};
}

TEST(ModelHubFiles, ChoosesOneQuantisationItsShardsAndAProjector)
{
    // The order of the list is part of the test: Q8_0 comes before Q4_K_M, the second shard before
    // the first, and BF16 before f16. Taking the first match would fail, and so would a search for
    // "f16" anywhere in the name regardless of case, since "BF16" contains it.
    const QList<ModelHubFile> repo = {
        hubFile("README.md"),
        hubFile("Model-Q8_0.gguf"),
        hubFile("Model-Q4_0_4_4.gguf"),
        hubFile("Q4_K_M/Model-Q4_K_M-00002-of-00002.gguf"),
        hubFile("Q4_K_M/Model-Q4_K_M-00001-of-00002.gguf"),
        hubFile("mmproj-Model-BF16.gguf"),
        hubFile("mmproj-Model-f16.gguf"),
    };
    auto paths = [](const QList<ModelHubFile> &files) {
        QStringList list;
        for (const ModelHubFile &f : files)
            list.append(f.path);
        return list;
    };
    // With no quantisation asked for, Q4_K_M wins. Its shards are returned in order although they
    // are listed in reverse, and the projector comes last.
    EXPECT_EQ(paths(ModelHubFiles::select(repo)),
              (QStringList{QStringLiteral("Q4_K_M/Model-Q4_K_M-00001-of-00002.gguf"),
                           QStringLiteral("Q4_K_M/Model-Q4_K_M-00002-of-00002.gguf"),
                           QStringLiteral("mmproj-Model-f16.gguf")}));
    // The wanted quantisation matches in any case, and the projector is added whichever weights
    // are chosen.
    EXPECT_EQ(paths(ModelHubFiles::select(repo, QStringLiteral("q8_0"))),
              (QStringList{QStringLiteral("Model-Q8_0.gguf"), QStringLiteral("mmproj-Model-f16.gguf")}));
    // "Q4_0" is not "Q4_0_4_4"; with no known quantisation the first file is taken.
    EXPECT_EQ(paths(ModelHubFiles::select({hubFile("a-Q4_0_4_4.gguf"), hubFile("b-IQ2_M.gguf")}, QStringLiteral("Q4_0"))),
              QStringList{QStringLiteral("a-Q4_0_4_4.gguf")});
    // A projector is no model by itself: without weights beside it nothing is selected.
    EXPECT_TRUE(ModelHubFiles::select({hubFile("config.json"), hubFile("mmproj-x.gguf")}).isEmpty());

    // Of the four entries two remain: the directory and the file without a path are dropped. For
    // a.gguf the "lfs" values win, so its size is 7 and not 5, and the checksum "ABC" is put in
    // small letters. A size that is not a number, "big", becomes 0.
    const auto tree = ModelHubFiles::parseTree(
        R"([{"type":"directory","path":"Q4_K_M","size":0},{"type":"file","path":"a.gguf","size":5,"oid":"g",
            "lfs":{"oid":"ABC","size":7}},{"type":"file","path":"r.md","size":"big"},{"type":"file"}])");
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->size(), 2);
    EXPECT_EQ(tree->at(0), (ModelHubFile{QStringLiteral("a.gguf"), 7, QStringLiteral("abc"), QStringLiteral("g")}));
    EXPECT_EQ(tree->at(1).size, 0);
    // An answer that is not an array of objects gives no list at all, which callers can tell apart
    // from an empty repository.
    EXPECT_FALSE(ModelHubFiles::parseTree(R"({"files":[]})"));
    EXPECT_FALSE(ModelHubFiles::parseTree("[1,2]"));
    EXPECT_FALSE(ModelHubFiles::parseTree("not json"));
}

class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every seventh byte is replaced by its index modulo 251, so the content repeats only
        // after 7 * 251 = 1,757 bytes. A resumed transfer that appended at a slightly wrong offset
        // would then differ from the original, which a run of equal bytes would hide.
        weights = QByteArray(300000, 'w');
        for (int i = 0; i < weights.size(); i += 7)
            weights[i] = char(i % 251);
        hub.addFile(repo, QStringLiteral("Tiny-Q4_K_M.gguf"), weights);
        hub.addFile(repo, QStringLiteral("Tiny-Q8_0.gguf"), "other quantisation");
        hub.addFile(repo, QStringLiteral("README.md"), "# Tiny");
    }
    QString folder() const { return ModelHubDownloader::snapshotDirectory(repo, base.path()); }
    // A file that cannot be opened reads as empty, so a missing download shows up as a mismatch
    // with the weights.
    QByteArray read(const QString &name) const
    {
        QFile f(QDir(folder()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    const QString repo = QStringLiteral("tester/Tiny-GGUF");
    FakeModelHub hub;
    velmora::test::TempDir base;
    QByteArray weights;
};

TEST_F(DownloaderTest, FetchesTheChosenFilesIntoTheSnapshotFolder)
{
    ModelHubDownloader downloader(hub.url());
    std::vector<double> reports;
    std::mutex mutex;
    hub.throttle(50000, 5);
    const QString got = await(downloader.download(LocalModelIdentifier::huggingFace(repo), base.path(),
                                                  [&](double f) {
                                                      // The lock keeps the list intact whichever thread
                                                      // reports progress; the test reads it only after the
                                                      // download has been awaited.
                                                      std::lock_guard lock(mutex);
                                                      reports.push_back(f);
                                                  }));
    EXPECT_EQ(got, folder());
    // The exact list also shows that no ".incomplete" file is left beside the finished one.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("Tiny-Q4_K_M.gguf")});
    EXPECT_EQ(read(QStringLiteral("Tiny-Q4_K_M.gguf")), weights);
    ASSERT_FALSE(reports.empty());
    // Equal neighbours are allowed: progress may repeat a value but must not fall, and it has to
    // end at exactly 1.0.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 1.0);
    const auto requests = hub.server().requests();
    // The file listing is asked for first, since the choice of files depends on it.
    EXPECT_EQ(requests.at(0).path, "/api/models/tester/Tiny-GGUF/tree/main");
    EXPECT_EQ(requests.at(0).query, "recursive=true");
    EXPECT_EQ(requests.at(1).path, "/tester/Tiny-GGUF/resolve/main/Tiny-Q4_K_M.gguf");

    // A folder model is handed back as it is; nothing is asked.
    const int asked = hub.server().requestCount();
    EXPECT_EQ(await(downloader.download(LocalModelIdentifier::directory(QUrl::fromLocalFile(QStringLiteral("/nowhere/M"))),
                                        base.path())),
              QStringLiteral("/nowhere/M"));
    EXPECT_EQ(hub.server().requestCount(), asked);
}

TEST_F(DownloaderTest, ADroppedTransferResumesWhereItStopped)
{
    // The bytes come from another server, as the hub's do; the Range survives the redirect.
    FakeModelHub cdn;
    cdn.addFile(repo, QStringLiteral("Tiny-Q4_K_M.gguf"), weights);
    // The first transfer breaks off after 120,000 of the 300,000 bytes.
    cdn.cutAfter(repo, QStringLiteral("Tiny-Q4_K_M.gguf"), 120000);
    hub.redirectFiles(true, cdn.url());
    ModelHubDownloader downloader(hub.url());
    try {
        await(downloader.download(repo, base.path()));
        FAIL() << "the cut transfer succeeded";
    } catch (const HttpError &e) {
        // Either kind is accepted for a connection that breaks off in the middle of a body.
        EXPECT_TRUE(e.kind() == HttpError::Kind::Reset || e.kind() == HttpError::Kind::Other) << e.message().toStdString();
    }
    EXPECT_EQ(QFileInfo(QDir(folder()).filePath(QStringLiteral("Tiny-Q4_K_M.gguf.incomplete"))).size(), 120000);

    await(downloader.download(repo, base.path()));
    EXPECT_EQ(read(QStringLiteral("Tiny-Q4_K_M.gguf")), weights);
    // The first request carries no Range, the second starts at the size of the partial file.
    // Comparing the content above shows that the remaining 180,000 bytes were appended, not
    // written over the start.
    EXPECT_EQ(cdn.rangesAsked(), (QStringList{QString(), QStringLiteral("bytes=120000-")}));
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath(QStringLiteral("Tiny-Q4_K_M.gguf.incomplete"))));

    // A finished file is not fetched again.
    await(downloader.download(repo, base.path()));
    EXPECT_EQ(cdn.rangesAsked().size(), 2);
}

TEST_F(DownloaderTest, AStopKeepsWhatArrivedAndAMismatchedChecksumIsRefused)
{
    // The hub sends 100,000 of 300,000 bytes, a third, and then waits at the gate. Progress thus
    // passes the 0.3 awaited below but cannot reach the end before the stop.
    hub.holdAfter(repo, QStringLiteral("Tiny-Q4_K_M.gguf"), 100000, "rest");
    ModelHubDownloader downloader(hub.url());
    std::stop_source stop;
    std::atomic<bool> halfway = false;
    auto pending = downloader.download(repo, base.path(), [&](double f) { halfway = halfway || f > 0.3; },
                                       stop.get_token());
    // The transfer runs without being awaited yet, so the stop is sure to meet one that has
    // already received data.
    ASSERT_TRUE(velmora::test::spinUntil([&] { return halfway.load(); }));
    stop.request_stop();
    EXPECT_THROW(await(std::move(pending)), Cancelled);
    // Opened only after the cancellation has been seen; earlier, the file might have been
    // completed instead of stopped.
    hub.server().openGate("rest");
    // Only some content is required, because how much has been written by the time of the stop
    // depends on timing.
    EXPECT_GT(QFileInfo(QDir(folder()).filePath(QStringLiteral("Tiny-Q4_K_M.gguf.incomplete"))).size(), 0);

    hub.corruptChecksum(repo, QStringLiteral("Tiny-Q4_K_M.gguf"));
    try {
        await(downloader.download(repo, base.path()));
        FAIL() << "a file with the wrong checksum was kept";
    } catch (const HubDownloadError &e) {
        EXPECT_EQ(e.kind(), HubDownloadError::Kind::checksumMismatch);
    }
    // Neither the finished name nor the ".incomplete" one may remain, or a later download would
    // resume from bad bytes.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty()) << "the bad file is deleted";
}

TEST_F(DownloaderTest, RefusalsOfTheHub)
{
    ModelHubDownloader downloader(hub.url());
    // One refusal: arrange() prepares the hub just before the download, and status is 0 where the
    // failure is not an HTTP status.
    struct Case {
        const char *repository;
        std::function<void()> arrange;
        HubDownloadError::Kind kind;
        int status;
    };
    // "Missing" is never added to the hub. "Broken" answers 200 with unreadable JSON, so it must
    // be reported as malformed and not by its status. "NoWeights" lists properly but has nothing
    // to select.
    const std::vector<Case> cases = {
        {"tester/Missing", [] {}, HubDownloadError::Kind::status, 404},
        {"tester/Broken", [&] { hub.failPath("/api/models/tester/Broken", 200, "{not json"); },
         HubDownloadError::Kind::malformedAnswer, 0},
        {"tester/Down", [&] { hub.failPath("/api/models/tester/Down", 500, "{}"); }, HubDownloadError::Kind::status, 500},
        {"tester/NoWeights", [&] { hub.addFile(QStringLiteral("tester/NoWeights"), QStringLiteral("config.json"), "{}"); },
         HubDownloadError::Kind::noModelFiles, 0},
    };
    for (const Case &c : cases) {
        c.arrange();
        try {
            await(downloader.download(QLatin1String(c.repository), base.path()));
            // ADD_FAILURE() lets the loop go on to the remaining cases, where FAIL() would leave
            // the test.
            ADD_FAILURE() << c.repository;
        } catch (const HubDownloadError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.repository;
            EXPECT_EQ(e.status(), c.status) << c.repository;
        }
    }
    // A bad id is refused with another error type than the hub's own refusals. Joined to the base
    // folder, this one would lead out of it.
    EXPECT_THROW(await(downloader.download(QStringLiteral("../../etc"), base.path())), ModelDownloadError);
    EXPECT_EQ(ModelDownloadError::invalidModelId().message(), QStringLiteral("Invalid model identifier"));
    EXPECT_EQ(ModelDownloadError::networkError(QStringLiteral("x")).message(), QStringLiteral("Network error: x"));
    EXPECT_EQ(ModelDownloadError::downloadFailed(QStringLiteral("y")).message(), QStringLiteral("Download failed: y"));
    EXPECT_EQ(ModelHubDownloader::snapshotDirectory(QStringLiteral("mlx/Model"), QStringLiteral("/base")),
              QStringLiteral("/base/models/mlx/Model"));
}

} // namespace

// No stop token is passed here, so stopAllTransfers() alone has to reach the running transfer.
TEST_F(DownloaderTest, QuittingEndsEveryTransferAndKeepsWhatArrived)
{
    hub.holdAfter(repo, QStringLiteral("Tiny-Q4_K_M.gguf"), 100000, "rest");
    ModelHubDownloader downloader(hub.url());
    std::atomic<bool> halfway = false;
    auto pending = downloader.download(repo, base.path(), [&](double f) { halfway = halfway || f > 0.3; });
    ASSERT_TRUE(velmora::test::spinUntil([&] { return halfway.load(); }));
    EXPECT_EQ(ModelHubDownloader::stopAllTransfers(std::chrono::seconds(10)), 0);
    // The gate is still closed at this point, so the transfer is gone because it was stopped, not
    // because it finished.
    EXPECT_EQ(ModelHubDownloader::liveTransfers(), 0);
    EXPECT_THROW(await(std::move(pending)), Cancelled);
    hub.server().openGate("rest");
    EXPECT_GT(QFileInfo(QDir(folder()).filePath(QStringLiteral("Tiny-Q4_K_M.gguf.incomplete"))).size(), 0);

    // The next download resumes as usual.
    await(downloader.download(repo, base.path()));
    // Stopping all transfers is not final: the same downloader can start again and complete the
    // file.
    EXPECT_EQ(read(QStringLiteral("Tiny-Q4_K_M.gguf")), weights);
}
