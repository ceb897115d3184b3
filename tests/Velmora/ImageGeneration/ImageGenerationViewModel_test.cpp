// The image generation view model against a scripted images endpoint and a
// real store: storing what comes back, failures, keyset pages, deletions and
// the files a row may touch.

#include "ImageGenerationFixture.h"

#include "Foundation/UuidText.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "support/qml/QmlHarness.h"

#include "Foundation/Json.h"
#include "Velmora/ImageGeneration/ImageGenerationViewModel.h"
#include "Velmora/Persistence/StoredFile.h"
#include "Velmora/Persistence/StoredImage.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Sheets/GlobalSheet.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QPointer>
#include <QSignalSpy>

namespace velmora {
namespace {

using namespace test;

TEST_F(ImageGenerationTest, StoresTheImagesThatDecodeWithTheirPositions)
{
    server.enqueue(imagesAnswer({pngBase64(Qt::red), "not base64 !", pngBase64(Qt::blue)}));
    ImageGenerationViewModel vm(services());
    vm.loadLatestMessages();
    QSignalSpy sending(&vm, &ImageGenerationViewModel::sendingChanged);
    generate(vm, QStringLiteral("a red and a blue square"));

    EXPECT_EQ(sending.count(), 2);
    EXPECT_FALSE(vm.sending());
    ASSERT_EQ(vm.rowCount(), 1);
    const auto row = vm.messages().back();
    EXPECT_EQ(row->role(), QStringLiteral("images"));
    EXPECT_EQ(ImageGenerationViewModel::paramsOf(*row),
              std::make_pair(QStringLiteral("dall-e-3"), QStringLiteral("a red and a blue square")));
    EXPECT_EQ(row->params(), QStringLiteral(R"({"model":"dall-e-3","prompt":"a red and a blue square"})"));
    QList<int> indexes;
    for (const QVariant &file : vm.filesOf(0, &vm))
        indexes << file.value<QObject *>()->property("index").toInt();
    EXPECT_EQ(indexes, (QList<int>{0, 2}));
    EXPECT_FALSE(store.context().hasChanges());
    const Json sent = json::parse(server.requests().at(0).body);
    EXPECT_EQ(sent["prompt"], "a red and a blue square");
    EXPECT_EQ(server.requests().at(0).path, "/v1/images/generations");
}

// Leaving the screen while an image is being made loses nothing: the answer is
// stored all the same, and the screen opened again meanwhile shows the
// generation under way and then its row. A failure after leaving touches
// nothing that is gone.
TEST_F(ImageGenerationTest, AGenerationOutlivesTheScreenThatStartedIt)
{
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        qint64 stored;
    };
    const QByteArray answer = json::dump(Json{{"created", 1}, {"data", Json::array({Json{{"b64_json", pngBase64(Qt::green).toStdString()}}})}});
    const Case cases[] = {
        {"answered", 200, answer, 1},
        {"failed", 500, R"({"error":{"message":"overloaded"}})", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = storedRows();
        server.enqueue(HttpScript().waitForGate(c.name).head(c.status, {{"Content-Type", "application/json"}}).body(c.body));
        const int asked = server.requestCount();
        auto first = std::make_unique<ImageGenerationViewModel>(services());
        first->startGeneration(QStringLiteral("a green square"), QStringLiteral("dall-e-3"), uuidText(providerId));
        ASSERT_TRUE(server.waitForRequests(asked + 1));
        first.reset();

        ImageGenerationViewModel again(services());
        again.loadLatestMessages();
        const int shown = again.rowCount();
        EXPECT_TRUE(again.sending()) << "the generation is still under way";
        QSignalSpy errors(&again, &ImageGenerationViewModel::errorOccurred);
        server.openGate(c.name);
        ASSERT_TRUE(spinUntil([&] { return !again.sending(); }));
        EXPECT_EQ(storedRows(), before + c.stored);
        EXPECT_EQ(again.rowCount(), shown + int(c.stored));
        EXPECT_TRUE(errors.isEmpty()) << "the screen that asked is gone";
    }
}

TEST_F(ImageGenerationTest, AnAnswerWithoutAReadableImageIsAnError)
{
    server.enqueue(imagesAnswer({"%%%", "also bad"}));
    ImageGenerationViewModel vm(services());
    QSignalSpy errors(&vm, &ImageGenerationViewModel::errorOccurred);
    generate(vm, QStringLiteral("nothing"));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("OpenAI Compatible")); // the client's provider name
    EXPECT_EQ(vm.rowCount(), 0);
    EXPECT_EQ(storedRows(), 0);
    EXPECT_FALSE(store.context().hasChanges()); // nothing left for a later save
}

TEST_F(ImageGenerationTest, AQuotaErrorOpensTheQuotaSheetInsteadOfAnAlert)
{
    // The sheet is the cloud's: its code opens it; another vendor's own
    // "insufficient_quota" is that vendor's message in the alert.
    server.enqueue(HttpScript::json(402, R"({"error":{"code":"cloud_insufficient_quota","message":"Your quota is used up"}})"));
    server.enqueue(HttpScript::json(
        429, R"({"error":{"message":"You exceeded your current quota","type":"insufficient_quota","code":"insufficient_quota"}})"));
    server.enqueue(HttpScript::json(500, R"({"error":{"message":"server on fire","type":"server_error"}})"));
    ImageGenerationViewModel vm(services());
    QSignalSpy quota(&vm, &ImageGenerationViewModel::insufficientQuota);
    QSignalSpy errors(&vm, &ImageGenerationViewModel::errorOccurred);
    generate(vm, QStringLiteral("x"));
    EXPECT_EQ(quota.count(), 1);
    EXPECT_EQ(errors.count(), 0);
    generate(vm, QStringLiteral("x"));
    generate(vm, QStringLiteral("x"));
    EXPECT_EQ(quota.count(), 1);
    ASSERT_EQ(errors.count(), 2);
    EXPECT_TRUE(errors.at(0).at(1).toString().contains(QLatin1String("exceeded your current quota")));
    EXPECT_TRUE(errors.at(1).at(1).toString().contains(QLatin1String("server on fire")));
    EXPECT_EQ(storedRows(), 0);
}

TEST_F(ImageGenerationTest, NoServiceForTheModel)
{
    ImageGenerationViewModel vm(services());
    QSignalSpy noService(&vm, &ImageGenerationViewModel::noService);
    vm.startGeneration(QStringLiteral("x"), QStringLiteral("no-such-model"), QUuid::createUuid().toString());
    ASSERT_TRUE(spinUntil([&] { return noService.count() == 1; }));
    EXPECT_FALSE(vm.sending());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ImageGenerationTest, PagesShowEveryRowOnceAcrossAGenerationAndADelete)
{
    // 120 rows, three to a second, so that keys share their creation time;
    // ids rise with the row number, so the newest row is known.
    for (int i = 0; i < 120; ++i)
        addRow(1'700'000'000 + i / 3, QStringLiteral("row %1").arg(i),
               QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(i, 12, 10, QLatin1Char('0'))));
    store.context().save();
    server.setHandler([](const RecordedRequest &) { return imagesAnswer({pngBase64(Qt::green)}); });

    ImageGenerationViewModel vm(services());
    vm.loadLatestMessages();
    ASSERT_EQ(vm.rowCount(), 50);
    EXPECT_TRUE(vm.canLoadPrevious());
    EXPECT_EQ(vm.data(vm.index(49), ImageGenerationViewModel::PromptRole).toString(), QStringLiteral("row 119"));

    generate(vm, QStringLiteral("new one")); // a newer row at the bottom
    const QString deleted = vm.data(vm.index(10), ImageGenerationViewModel::PromptRole).toString();
    vm.deleteRow(10); // and one gone from the middle
    EXPECT_EQ(storedRows(), 120);
    EXPECT_EQ(vm.loadPreviousMessages(), 50);
    EXPECT_EQ(vm.loadPreviousMessages(), 20);
    EXPECT_FALSE(vm.canLoadPrevious());
    EXPECT_EQ(vm.loadPreviousMessages(), 0);

    // Every stored row exactly once, oldest first by (creation time, id), the new one last.
    const auto &rows = vm.messages();
    ASSERT_EQ(rows.size(), 120u);
    EXPECT_EQ(rows.back()->prompt(), QStringLiteral("new one"));
    QSet<QString> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        seen.insert(*rows[i]->prompt());
        if (i > 0) {
            const auto key = [](const StoredImage &row) {
                return std::make_pair(row.createdAt(), uuidText(*row.id()));
            };
            EXPECT_LT(key(*rows[i - 1]), key(*rows[i])) << i;
        }
    }
    EXPECT_EQ(seen.size(), 120);
    EXPECT_FALSE(seen.contains(deleted));
}

TEST_F(ImageGenerationTest, RowsOfListedFilesTouchOnlyTheImagesFolder)
{
    TempDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("keep.png"));
    const QString inside = QDir(images.path()).filePath(QStringLiteral("mine.png"));
    for (const QString &path : {outside, inside}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromBase64(pngBase64(Qt::black)));
    }
    auto row = addRow(1'700'000'000, QStringLiteral("listed"));
    row->setUrls({QUrl::fromLocalFile(outside), QUrl::fromLocalFile(inside)});
    store.context().save();

    ImageGenerationViewModel vm(services());
    vm.loadLatestMessages();
    ASSERT_EQ(vm.data(vm.index(0), ImageGenerationViewModel::KindRole), QStringLiteral("urls"));
    EXPECT_TRUE(vm.displayUrl(QUrl::fromLocalFile(outside).toString()).isEmpty());
    EXPECT_TRUE(vm.dragCopy(QUrl::fromLocalFile(outside).toString()).isEmpty());
    EXPECT_FALSE(vm.saveUrl(QUrl::fromLocalFile(outside).toString(), elsewhere.filePath(QStringLiteral("copy.png"))));
    // A path that climbs out of the folder is outside too.
    const QString climbing = QUrl::fromLocalFile(images.path() + QStringLiteral("/../") +
                                                 QFileInfo(elsewhere.path()).fileName() + QStringLiteral("/keep.png"))
                                 .toString();
    EXPECT_TRUE(vm.dragCopy(climbing).isEmpty());

    vm.deleteUrl(0, QUrl::fromLocalFile(outside).toString());
    EXPECT_TRUE(QFile::exists(outside)); // the entry goes, the file stays
    EXPECT_EQ(row->urls(), QList<QUrl>{QUrl::fromLocalFile(inside)});

    // Two drags of one image hand over two different private copies.
    const QUrl first = vm.dragCopy(QUrl::fromLocalFile(inside).toString());
    const QUrl second = vm.dragCopy(QUrl::fromLocalFile(inside).toString());
    EXPECT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    QFile::remove(first.toLocalFile());
    QFile::remove(second.toLocalFile());

    vm.deleteUrl(0, QUrl::fromLocalFile(inside).toString());
    EXPECT_FALSE(QFile::exists(inside));
    EXPECT_EQ(vm.rowCount(), 0);
    EXPECT_EQ(storedRows(), 0);
}

TEST_F(ImageGenerationTest, RowKindsAndOlderParams)
{
    auto user = store.context().insertNew<StoredImage>();
    user->setRole(QStringLiteral("user"));
    user->setPrompt(QStringLiteral("hello"));
    user->setCreatedAt(1);
    auto older = addRow(2, QStringLiteral("x"));
    older->setParams(QStringLiteral(R"({"model":"sdxl","prompt":"a cat","negativePrompt":"","width":512,"height":512,"num":1})"));
    auto broken = addRow(3, QStringLiteral("y"));
    broken->setParams(QStringLiteral("{"));
    store.context().save();
    ImageGenerationViewModel vm(services());
    vm.loadLatestMessages();
    ASSERT_EQ(vm.rowCount(), 3);
    EXPECT_EQ(vm.data(vm.index(0), ImageGenerationViewModel::KindRole), QStringLiteral("user"));
    EXPECT_EQ(vm.data(vm.index(0), ImageGenerationViewModel::PromptRole), QStringLiteral("hello"));
    EXPECT_EQ(vm.data(vm.index(1), ImageGenerationViewModel::KindRole), QStringLiteral("files"));
    EXPECT_EQ(vm.data(vm.index(1), ImageGenerationViewModel::ModelRole), QStringLiteral("sdxl"));
    EXPECT_EQ(vm.data(vm.index(1), ImageGenerationViewModel::PromptRole), QStringLiteral("a cat"));
    EXPECT_EQ(vm.data(vm.index(2), ImageGenerationViewModel::KindRole), QStringLiteral("hidden"));
}

// The screen's real QML.

// A prompt that is there when the panel opens is laid out before the panel
// has its width; the box still opens at the height of its text.
TEST(ImageGenerationPanel, ThePromptBoxFitsTheTextItOpensWith)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.ImageGeneration
        ImageGenerationPanelView {
            implicitHeight: 600
            panel: ImageGenerationPanelModel { prompt: "The same valley at night under a full moon" }
        }
    )")) << h.errors().toStdString();
    ASSERT_TRUE(h.waitForFrame());
    auto *box = h.find<QQuickItem>(QStringLiteral("promptBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->height(), 110);
}

TEST_F(ImageGenerationTest, TheScreenOpensTheQuotaSheetWhenTheCloudsQuotaIsUsedUp)
{
    server.enqueue(HttpScript::json(402, R"({"error":{"code":"cloud_insufficient_quota","message":"Your quota is used up"}})"));
    GlobalSheet::shared().dismiss();
    auto *vm = new ImageGenerationViewModel(services());
    {
        QmlHarness h;
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/ImageGeneration/ImageGenerationScreen.qml")),
                           {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(vm)}}, QSize(900, 600)))
            << h.errors().toStdString();
        vm->startGeneration(QStringLiteral("x"), QStringLiteral("dall-e-3"), providerId.toString());
        ASSERT_TRUE(spinUntil([&] { return !vm->sending() && server.requests().size() == 1; }));
        EXPECT_EQ(GlobalSheet::shared().currentKind(), GlobalSheet::InsufficientQuota);
        EXPECT_FALSE(h.find<QObject>(QStringLiteral("errorAlert"))->property("shown").toBool());
        h.loadData("import QtQuick\nItem {}");
    }
    delete vm;
    GlobalSheet::shared().dismiss();
}

// A user's message stands inside the history, 20 from its right edge (also
// when the rows are made before the screen has its final size).
TEST_F(ImageGenerationTest, AUserMessageStaysInsideTheHistory)
{
    auto user = store.context().insertNew<StoredImage>();
    user->setId(QUuid::createUuid());
    user->setRole(QStringLiteral("user"));
    user->setPrompt(QStringLiteral("Now the same place at night, please"));
    user->setCreatedAt(1);
    store.context().save();
    auto *vm = new ImageGenerationViewModel(services());
    {
        QmlHarness h;
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/ImageGeneration/ImageGenerationScreen.qml")),
                           {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(vm)}}, QSize()))
            << h.errors().toStdString();
        ASSERT_TRUE(h.waitForFrame());
        auto *history = h.find<QQuickItem>(QStringLiteral("history"));
        auto *bubble = h.find<QQuickItem>(QStringLiteral("userBubble"));
        ASSERT_TRUE(history && bubble);
        const QRectF inHistory = bubble->mapRectToItem(history, QRectF(0, 0, bubble->width(), bubble->height()));
        EXPECT_GT(inHistory.left(), 0);
        EXPECT_LE(inHistory.right(), history->width() - 20);
        h.loadData("import QtQuick\nItem {}");
    }
    delete vm;
}

// Scrolled to the top, the history brings in the older page above and the
// row that was at the top stays where it was on screen.
TEST_F(ImageGenerationTest, AnOlderPageComesInAboveWithoutMovingTheView)
{
    for (int i = 0; i < 120; ++i)
        addRow(1'700'000'000 + i, QStringLiteral("row %1").arg(i));
    store.context().save();
    auto *vm = new ImageGenerationViewModel(services());
    {
        QmlHarness h;
        ASSERT_TRUE(openHistory(h, vm)) << h.errors().toStdString();
        auto *list = h.find<QQuickItem>(QStringLiteral("history"));
        ASSERT_EQ(vm->rowCount(), 50);
        const auto topRow = [&] {
            int index = -1;
            const qreal y = list->property("contentY").toReal() + 5;
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, 10), Q_ARG(qreal, y));
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
            return std::make_pair(vm->data(vm->index(index), ImageGenerationViewModel::PromptRole).toString(),
                                  item ? item->y() - list->property("contentY").toReal() : 0.0);
        };
        // Scrolled up by `up` (in one step): when a page came in, the row at the
        // top is where it was once the list is back by as much.
        const auto upAndBack = [&](qreal up) {
            const auto before = topRow();
            const int count = vm->rowCount();
            list->setProperty("contentY", list->property("contentY").toReal() - up);
            EXPECT_TRUE(h.waitForFrame());
            EXPECT_TRUE(h.waitForFrame());
            if (vm->rowCount() == count)
                return false;
            list->setProperty("contentY", list->property("contentY").toReal() + up);
            EXPECT_TRUE(h.waitForFrame());
            const auto after = topRow();
            EXPECT_EQ(after.first, before.first) << up;
            EXPECT_NEAR(after.second, before.second, 1.0) << up;
            return true;
        };
        // Up 100 px at a time from well below the top: the page comes in before the top.
        list->setProperty("contentY", list->property("originY").toReal() + 2500);
        ASSERT_TRUE(h.waitForFrame());
        ASSERT_EQ(vm->rowCount(), 50);
        bool came = false;
        for (int step = 0; step < 40 && !came; ++step)
            came = upAndBack(100);
        EXPECT_TRUE(came);
        EXPECT_GT(list->property("contentY").toReal() - list->property("originY").toReal(), 100);
        // A jump right to the top (the page comes in with the first row in view).
        list->setProperty("contentY", list->property("originY").toReal() + 2500);
        ASSERT_TRUE(h.waitForFrame());
        const int count = vm->rowCount();
        EXPECT_TRUE(upAndBack(list->property("contentY").toReal() - list->property("originY").toReal()));
        EXPECT_GT(vm->rowCount(), count);
        h.loadData("import QtQuick\nItem {}");
    }
    delete vm;
}

// Rows that come in above shift the index of every row in view: the rows'
// views keep the files they read (reading them again would decode every
// image in view once more, in the frame the page arrives).
TEST_F(ImageGenerationTest, RowsInViewKeepTheirFilesWhenAnOlderPageComesIn)
{
    const QByteArray png = QByteArray::fromBase64(pngBase64(Qt::green));
    for (int i = 0; i < 60; ++i) {
        auto file = store.context().insertNew<StoredFile>();
        file->setId(QUuid::createUuid());
        file->setData(png);
        file->setIndex(0);
        file->setImage(addRow(1'700'000'000 + i, QStringLiteral("row %1").arg(i)));
    }
    store.context().save();
    auto *vm = new ImageGenerationViewModel(services());
    {
        QmlHarness h;
        ASSERT_TRUE(openHistory(h, vm)) << h.errors().toStdString();
        std::vector<std::pair<QPointer<QQuickItem>, QPointer<QObject>>> shown;
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                if (child->objectName() == QLatin1String("fileImage") && child->isVisible())
                    shown.emplace_back(child, child->property("file").value<QObject *>());
                collect(child);
            }
        };
        collect(h.rootItem());
        ASSERT_FALSE(shown.empty());
        ASSERT_EQ(vm->loadPreviousMessages(), 10);
        ASSERT_TRUE(h.waitForFrame());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto &[tile, file] : shown) {
            ASSERT_TRUE(tile);
            EXPECT_TRUE(file) << "the file object was dropped";
            EXPECT_EQ(tile->property("file").value<QObject *>(), file.data());
        }
        h.loadData("import QtQuick\nItem {}");
    }
    delete vm;
}

} // namespace
} // namespace velmora
