// Local model folders and model sizes on disk and on the model hub.
#include "Foundation/HttpClient.h"
#include "LocalLLMClient/LocalModelClient.h"
#include "Velmora/Providers/LocalModelPathManager.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/StorageKey.h"

#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>

using namespace velmora;
using velmora::test::HttpScript;

namespace {

// Returns void because ASSERT_TRUE needs that. A failed open leaves only this helper, and the test
// goes on. The file is closed on return, so its full size is on disk for the next step.
void writeBytes(const QString &path, qsizetype count)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(count, 'x'));
}

TEST(LocalModelPathManager, Folders)
{
    const QString base = LocalModelPathManager::baseDirectory();
    EXPECT_TRUE(base.endsWith(QStringLiteral("/huggingface")));
    EXPECT_EQ(LocalModelPathManager::modelsDirectory(), base + QStringLiteral("/models/mlx-community"));
    EXPECT_EQ(LocalModelPathManager::tempDownloadsDirectory(), base + QStringLiteral("/temp_downloads"));
    EXPECT_EQ(LocalModelPathManager::modelDirectory(QStringLiteral("Qwen3-4B")),
              base + QStringLiteral("/models/mlx-community/Qwen3-4B"));
    // A model name must be a single plain path segment. Names with either kind of slash, a leading
    // dot or a null character give no folder at all, which keeps the result inside the models
    // directory.
    for (const QString &unsafe : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../x"),
                                  QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral(".hidden"),
                                  QStringLiteral("a") + QChar(0)})
        EXPECT_EQ(LocalModelPathManager::modelDirectory(unsafe), std::nullopt) << unsafe.toStdString();
}

// The visible files add up to 1000 + 2000 = 3000, with the subfolder included. The hidden file
// (5000) and the file inside the hidden folder (7000) have sizes that would show at once if they
// were counted.
TEST(LocalModelPathManager, FolderSizesAndScan)
{
    test::TempDir dir;
    const QString model = dir.filePath(QStringLiteral("model"));
    ASSERT_TRUE(QDir().mkpath(model + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(model + QStringLiteral("/.cache")));
    writeBytes(model + QStringLiteral("/weights"), 1000);
    writeBytes(model + QStringLiteral("/sub/config"), 2000);
    writeBytes(model + QStringLiteral("/.hidden"), 5000);
    writeBytes(model + QStringLiteral("/.cache/blob"), 7000);
    EXPECT_EQ(LocalModelPathManager::folderSize(model), 3000);
    EXPECT_EQ(LocalModelPathManager::folderSize(dir.filePath(QStringLiteral("missing"))), 0);

    // Only folders count as models, so a file lying beside them must not appear in the scan.
    writeBytes(dir.filePath(QStringLiteral("loose-file")), 1);
    EXPECT_EQ(LocalModelClient::scanLocalModels(dir.path()), QStringList{QStringLiteral("model")});
    EXPECT_TRUE(LocalModelClient::scanLocalModels(dir.filePath(QStringLiteral("missing"))).isEmpty());

    EXPECT_EQ(LocalModelPathManager::formatByteCount(0), QStringLiteral("Zero KB"));
    // Units are decimal: 1,500,000 / 1,000,000 = 1.5. The decimal sign follows the system locale,
    // so the expected text is built with the same locale.
    EXPECT_EQ(LocalModelPathManager::formatByteCount(1'500'000), QLocale::system().toString(1.5, 'f', 1) + QStringLiteral(" MB"));
}

TEST(LocalModelPathManager, RemoteSizeFromTheHub)
{
    test::ScriptedHttpServer server;
    // Runs the task to its end against the scripted server. A reply must be queued before each
    // call that gets as far as sending a request.
    auto size = [&](const QString &id) {
        return test::await(LocalModelPathManager::remoteModelSize(id, server.url("/"), HttpClient::forCurrentThread()));
    };
    // Only the files a download fetches count: one quantisation and the projector.
    server.enqueue(HttpScript::json(200, R"([{"path":"m-Q4_K_M.gguf","size":10},{"path":"mmproj-f16.gguf","size":20},
        {"path":"m-Q8_0.gguf","size":400},{"path":"README.md","size":5},{"type":"directory","path":"dir"},
        {"path":"m-Q4_K_M-big.gguf","size":"many"}])"));
    // 10 + 20 = 30. The other quantisation (400), the readme (5), the directory and the entry
    // whose size is not a number add nothing.
    EXPECT_EQ(size(QStringLiteral("mlx-community/Qwen3 4B")), LocalModelPathManager::formatByteCount(30));
    // The space is escaped, but the slash between owner and model stays a separator.
    EXPECT_EQ(server.requests().last().path, QByteArray("/api/models/mlx-community/Qwen3%204B/tree/main"));
    EXPECT_EQ(server.requests().last().query, QByteArray("recursive=true"));

    // A JSON object instead of a list, an error status and cut-off JSON all end in no size, not in
    // zero, so "unknown" stays distinct from "empty".
    server.enqueue(HttpScript::json(200, R"({"size":10})"));
    EXPECT_EQ(size(QStringLiteral("org/model")), std::nullopt);
    server.enqueue(HttpScript::text(404, "not found"));
    EXPECT_EQ(size(QStringLiteral("org/model")), std::nullopt);
    server.enqueue(HttpScript::json(200, "[1"));
    EXPECT_EQ(size(QStringLiteral("org/model")), std::nullopt);

    // Taken before the refused ids are tried, so that the count below shows whether any of them
    // reached the server.
    const int asked = server.requestCount();
    for (const QString &id : {QStringLiteral("org/../admin"), QStringLiteral(""), QStringLiteral("org//x")})
        EXPECT_EQ(size(id), std::nullopt) << id.toStdString();
    EXPECT_EQ(server.requestCount(), asked) << "an id that would change the path is not sent";
    // An empty list is a valid answer and gives a size of zero, unlike the failures above.
    server.enqueue(HttpScript::json(200, "[]"));
    // Left unescaped, "?" would start the query and "#" the fragment, and the rest of the id would
    // drop out of the path. They must arrive as %3F and %23.
    EXPECT_EQ(size(QStringLiteral("org/a?b#c")), LocalModelPathManager::formatByteCount(0));
    EXPECT_EQ(server.requests().last().path, QByteArray("/api/models/org/a%3Fb%23c/tree/main"));
    EXPECT_EQ(server.requests().last().query, QByteArray("recursive=true")) << "the id added no query of its own";
}

TEST(LocalModelPathManager, TheHubIsASetting)
{
    velmora::test::TempDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("defaults.sqlite")));
    EXPECT_EQ(LocalModelPathManager::hubURL(settings), QUrl(QStringLiteral("https://huggingface.co")));
    // A stored web address is used as it stands, with its port and path. Plain http is accepted,
    // which allows a local mirror.
    settings.set(QStringLiteral("http://127.0.0.1:8080/mirror"), StorageKey::modelHubURL);
    EXPECT_EQ(LocalModelPathManager::hubURL(settings), QUrl(QStringLiteral("http://127.0.0.1:8080/mirror")));
    // A setting with another scheme is ignored in favour of the default hub, so a bad value does
    // not leave the app without one.
    settings.set(QStringLiteral("file:///etc"), StorageKey::modelHubURL);
    EXPECT_EQ(LocalModelPathManager::hubURL(settings), QUrl(QStringLiteral("https://huggingface.co"))) << "only web addresses";
}

} // namespace
