// The local-model screens as real QML offscreen, driven with clicks and
// typing: the download row's controls in each state of its task, the delete
// confirmation, the browser's listing, its search results and the downloads
// its rows start, and the on-device models page's sections.

#include "Velmora/LocalModels/LocalModelDownloadViewModel.h"
#include "Velmora/LocalModels/LocalModelDownloader.h"

#include "LocalModelsFixture.h"

#include "support/Await.h"
#include "support/FakeModelHub.h"
#include "support/TempDir.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQuickItem>

using namespace velmora;
using velmora::test::FakeModelHub;

namespace {

// Two small QML documents wrap the real download row and the models page, and the tests work them
// with clicks and typed text while a LocalModelDownloader fetches from a fake hub. The downloader
// and the hub's address go in as properties, so a test can act on the screen and check the
// downloader, or the other way round. Bindings, dialogs and transfers need several rounds of the
// event loop, so most checks repeat through eventually until they hold. Items are found by object
// name, which makes those names part of what the tests rely on.
const QByteArray kRow = R"(
import QtQuick
import Velmora.LocalModels
Item {
    id: root
    required property LocalModelDownloader manager
    required property url hubUrl
    required property string model
    property bool sizes: true
    width: 480; height: 240
    LocalModelDownloadView {
        objectName: "row"
        width: parent.width
        modelId: root.model
        downloader: root.manager
        hub: root.hubUrl
        lookUpSize: root.sizes
    }
})";

// The search debounce is cut to 10 ms, so typed text takes effect almost at once. The root
// declares manager and hubUrl as required, so both must be passed in when the document is loaded.
const QByteArray kScreen = R"(
import QtQuick
import Velmora.LocalModels
LocalModelSettingScreen {
    required property LocalModelDownloader manager
    required property url hubUrl
    width: 620; height: 640
    downloader: manager
    hub: hubUrl
    lookUpSizes: false
    Component.onCompleted: browser.debounceMs = 10
})";

// Spins, the window settling each round, until the condition holds.
template<class Condition>
bool eventually(QmlHarness &h, Condition condition)
{
    // The window settles before each look at the condition, so bindings changed in this round are
    // already up to date. The conversion to bool lets a condition give back a pointer as well as a
    // flag.
    return velmora::test::spinUntil([&] {
        h.settle();
        return bool(condition());
    });
}

// Every ancestor has to be visible too. Null counts as not shown, so callers can pass the outcome
// of a lookup unchecked. Opacity and clipping are not looked at.
bool shown(const QQuickItem *item)
{
    for (const QQuickItem *it = item; it; it = it->parentItem())
        if (!it->isVisible())
            return false;
    return item != nullptr;
}

// A name that is not found and an item that is hidden give the same false, so a check that
// something is not shown says nothing about whether it exists.
bool shown(QmlHarness &h, const char *objectName)
{
    return shown(h.find<QQuickItem>(QString::fromLatin1(objectName)));
}

// An item by name anywhere under another in the item tree (delegates are
// no QObject children of the item they sit in).
QQuickItem *itemIn(QQuickItem *item, const QString &objectName)
{
    // The search goes depth first: a child's own name is tried before its descendants, and the
    // first match ends it. The item passed in is not itself compared and must not be null.
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (child->objectName() == objectName)
            return child;
        if (QQuickItem *found = itemIn(child, objectName))
            return found;
    }
    return nullptr;
}

// The parts of a row's state area on screen, in their order.
QStringList controls(QQuickItem *row)
{
    // The order of the result is the order of the names below, not the position on screen, so the
    // expected lists must name the controls in this order.
    QStringList on;
    for (const char *name : {"downloadedCheckmark", "sizeBadge", "progressBar", "downloadButton", "pauseButton",
                             "resumeButton", "cancelButton", "deleteButton"}) {
        // A control that is missing and one that is hidden are both left out, so the lists do not
        // depend on which way the row drops a control.
        if (shown(row->findChild<QQuickItem *>(QString::fromLatin1(name))))
            on.append(QString::fromLatin1(name));
    }
    return on;
}

void clickIn(QmlHarness &h, QQuickItem *row, const char *name)
{
    h.grab(); // a frame: the row is laid out again after its state changed
    auto *button = row->findChild<QQuickItem *>(QString::fromLatin1(name));
    // A hidden button fails here instead of being clicked. The ASSERT leaves only this helper, so
    // the test goes on without the click.
    ASSERT_TRUE(shown(button)) << name;
    h.click(button);
}

// Each test makes its own downloader from env; the hub, the folder and env outlive it because they
// belong to the fixture.
class LocalModelScreensQml : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(velmora::test::transfersEnded()); }
    void SetUp() override
    {
        // A static value shared by all view models. At 0 ms a failed task leaves the list without
        // a delay, so a cancelled row soon offers the download again.
        LocalModelDownloadViewModel::failedTaskRemovalMs = 0;
        // Tiny serves the tests of a single row, the three others fill the running slots, and Late
        // has to wait behind them.
        for (const char *name : {"Tiny", "Other1", "Other2", "Other3", "Late"})
            hub.addFile(repo(name), QStringLiteral("%1-Q4_K_M.gguf").arg(QLatin1String(name)), QByteArray(50000, 't'));
        env = velmora::test::hubEnvironment(base.path(), hub.url());
        QDir().mkpath(env.modelsDirectory);
    }
    static QString repo(const char *name) { return QStringLiteral("tester/%1-GGUF").arg(QLatin1String(name)); }
    // The keys must match the required properties of kRow; sizes decides whether the row looks up
    // the model's size and so shows a badge before the download.
    QVariantMap rowProperties(LocalModelDownloader &d, const char *name, bool sizes = true) const
    {
        return {{QStringLiteral("manager"), QVariant::fromValue(&d)},
                {QStringLiteral("hubUrl"), hub.url()},
                {QStringLiteral("model"), repo(name)},
                {QStringLiteral("sizes"), sizes}};
    }
    // The keys match the required properties of kScreen.
    QVariantMap screenProperties(LocalModelDownloader &d) const
    {
        return {{QStringLiteral("manager"), QVariant::fromValue(&d)}, {QStringLiteral("hubUrl"), hub.url()}};
    }

    FakeModelHub hub;
    velmora::test::TempDir base;
    // Filled in SetUp and not here, since it needs the folder and the hub's address.
    LocalModelDownloaderEnvironment env;
};

TEST_F(LocalModelScreensQml, TheRowShowsTheControlsOfItsTasksState)
{
    LocalModelDownloader downloader(env);
    // 30000 of the 50000 bytes arrive and the rest wait for the gate, which keeps the row in its
    // downloading state until it has been paused and resumed.
    hub.holdAfter(repo("Tiny"), QStringLiteral("Tiny-Q4_K_M.gguf"), 30000, "go");
    QmlHarness h;
    ASSERT_TRUE(h.loadData(kRow, rowProperties(downloader, "Tiny"))) << h.errors().toStdString();
    QQuickItem *row = h.find<QQuickItem>(QStringLiteral("row"));
    ASSERT_TRUE(row);
    // Waits for exactly this set of controls, so a button too many fails just like one that is
    // missing.
    const auto is = [&](QStringList expected) { return eventually(h, [&] { return controls(row) == expected; }); };

    EXPECT_TRUE(is({"sizeBadge", "downloadButton"})) << "the hub's size beside Download";
    clickIn(h, row, "downloadButton");
    EXPECT_TRUE(is({"progressBar", "pauseButton", "cancelButton"})) << controls(row).join(u',').toStdString();
    clickIn(h, row, "pauseButton");
    EXPECT_TRUE(is({"progressBar", "resumeButton", "cancelButton"})) << controls(row).join(u',').toStdString();
    clickIn(h, row, "resumeButton");
    // Opened only after the resume, so the finished state cannot show before the paused one has
    // been checked.
    hub.server().openGate("go");
    EXPECT_TRUE(is({"downloadedCheckmark", "sizeBadge", "deleteButton"})) << controls(row).join(u',').toStdString();

    // Three transfers run; a fourth waits its turn with only Cancel, and a
    // cancelled one raises the error alert and offers the download again.
    for (const char *other : {"Other1", "Other2", "Other3"}) {
        // A gate of their own holds these three, so every running slot stays taken for the rest of
        // the test.
        hub.holdAfter(repo(other), QStringLiteral("%1-Q4_K_M.gguf").arg(QLatin1String(other)), 10, "others");
        downloader.startDownload(LocalModelInfo(repo(other), LocalModelType::llm));
    }
    // A second window on the same downloader. Its size lookup is off, so no badge appears in the
    // lists expected below.
    QmlHarness late;
    ASSERT_TRUE(late.loadData(kRow, rowProperties(downloader, "Late", false))) << late.errors().toStdString();
    QQuickItem *waiting = late.find<QQuickItem>(QStringLiteral("row"));
    clickIn(late, waiting, "downloadButton");
    // There is no pause button here: a task that has not started has nothing to pause.
    EXPECT_TRUE(eventually(late, [&] { return controls(waiting) == QStringList{"progressBar", "cancelButton"}; }))
        << controls(waiting).join(u',').toStdString();
    clickIn(late, waiting, "cancelButton");
    auto *alert = late.find<QObject>(QStringLiteral("downloadErrorAlert"));
    ASSERT_TRUE(alert);
    EXPECT_TRUE(eventually(late, [&] { return alert->property("opened").toBool(); }));
    EXPECT_TRUE(eventually(late, [&] { return controls(waiting) == QStringList{"downloadButton"}; }))
        << controls(waiting).join(u',').toStdString();
    // Lets go of the three held transfers before the downloader is destroyed and TearDown checks
    // that transfers have ended.
    hub.server().openGate("others");
}

TEST_F(LocalModelScreensQml, DeletingAsksFirstAndCancelKeepsTheModel)
{
    // The folder and its file are put in place before the downloader is made, so the row starts
    // out as downloaded and no transfer is needed.
    const QString folder = QDir(env.modelsDirectory).filePath(QStringLiteral("Tiny-GGUF"));
    QDir().mkpath(folder);
    QFile weights(QDir(folder).filePath(QStringLiteral("w.gguf")));
    ASSERT_TRUE(weights.open(QIODevice::WriteOnly));
    weights.write(QByteArray(2048, 'w'));
    weights.close();
    LocalModelDownloader downloader(env);
    QmlHarness h;
    ASSERT_TRUE(h.loadData(kRow, rowProperties(downloader, "Tiny"))) << h.errors().toStdString();
    QQuickItem *row = h.find<QQuickItem>(QStringLiteral("row"));
    auto *alert = h.find<QObject>(QStringLiteral("deleteModelAlert"));
    ASSERT_TRUE(row && alert);
    // Checked without waiting: the model is known from the start, so the row must be right as soon
    // as it is loaded.
    EXPECT_EQ(controls(row), (QStringList{"downloadedCheckmark", "sizeBadge", "deleteButton"}));

    clickIn(h, row, "deleteButton");
    ASSERT_TRUE(eventually(h, [&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("Delete local model"));
    EXPECT_EQ(alert->property("message").toString(),
              QStringLiteral("Are you sure to delete: \"Tiny-GGUF\"? This action cannot be undone."));
    h.click(h.find<QQuickItem>(QStringLiteral("alertButton0"))); // Cancel
    EXPECT_TRUE(eventually(h, [&] { return !alert->property("visible").toBool(); }));
    // Declining the question must leave both the folder and the row as they were, which also lets
    // the second round below start from the same state.
    EXPECT_TRUE(QFileInfo::exists(folder));
    EXPECT_TRUE(shown(row->findChild<QQuickItem *>(QStringLiteral("deleteButton"))));

    clickIn(h, row, "deleteButton");
    ASSERT_TRUE(eventually(h, [&] { return alert->property("opened").toBool(); }));
    h.click(h.find<QQuickItem>(QStringLiteral("alertButton1"))); // Confirm
    // The folder goes first and the row follows, so the two are waited for separately.
    EXPECT_TRUE(eventually(h, [&] { return !QFileInfo::exists(folder); }));
    EXPECT_TRUE(eventually(h, [&] { return controls(row).contains(QStringLiteral("downloadButton")); }))
        << controls(row).join(u',').toStdString();
    EXPECT_FALSE(controls(row).contains(QStringLiteral("deleteButton")));
}

TEST_F(LocalModelScreensQml, TheBrowserListsTheCatalogueThenTheSearchResults)
{
    LocalModelDownloader downloader(env);
    QmlHarness h;
    ASSERT_TRUE(h.loadData(kScreen, screenProperties(downloader))) << h.errors().toStdString();
    h.click(h.find<QQuickItem>(QStringLiteral("browseButton")));
    auto *list = h.find<QQuickItem>(QStringLiteral("modelList"));
    ASSERT_TRUE(list);
    // More than ten rows means the catalogue has arrived, and not just an empty list that is
    // already visible. The count is kept to compare with once the search is cleared.
    ASSERT_TRUE(eventually(h, [&] { return shown(list) && list->property("count").toInt() > 10; }));
    const int catalogue = list->property("count").toInt();

    // Set before anything is typed, because typing is what sets off the search that reads it.
    hub.setSearchAnswer(200, R"([{"id":"someone/Found-GGUF","tags":["gguf"],"downloads":1,"likes":0}])");
    h.click(h.find<QQuickItem>(QStringLiteral("modelSearchField")));
    h.typeText(QStringLiteral("found"));
    // No catalogue name matches the text, so the hub's hit is the only row left.
    ASSERT_TRUE(eventually(h, [&] { return list->property("count").toInt() == 1; }));
    EXPECT_TRUE(eventually(h, [&] { return shown(h, "modelRow:Found-GGUF"); }));

    hub.setSearchAnswer(200, "[]");
    h.typeText(QStringLiteral("zz"));
    // With no results the text takes the place of the list, which must be hidden and not merely
    // empty.
    EXPECT_TRUE(eventually(h, [&] { return shown(h, "noModelsText") && !shown(list); }));

    // The field holds foundzz by now, and seven backspaces empty it.
    for (int i = 0; i < 7; ++i)
        h.keyClick(Qt::Key_Backspace);
    EXPECT_TRUE(eventually(h, [&] { return shown(list) && list->property("count").toInt() == catalogue; }))
        << "a cleared search shows the catalogue again";

    h.click(h.find<QQuickItem>(QStringLiteral("closeModelSheet")));
    EXPECT_TRUE(eventually(h, [&] { return !h.rootItem()->property("showFetchModelSheet").toBool(); }));
}

// A row's Download in the browser hands the download manager that row's model
// with its kind, a hub result's or a known one's, and the row then shows it downloaded.
TEST_F(LocalModelScreensQml, TheBrowsersDownloadButtonFetchesThatRowsModel)
{
    // Each case gives the text to type, the hub's answer, and the repository, files and type
    // expected to be handed over. The second gets an empty answer, so its row can only come from
    // the catalogue, and it needs two files where the first needs one.
    const struct {
        const char *search;
        const char *hubAnswer;
        QString repository;
        QStringList files;
        LocalModelType type;
    } cases[] = {
        {"found", R"([{"id":"someone/Found-GGUF","tags":["gguf"],"downloads":1,"likes":0}])",
         QStringLiteral("someone/Found-GGUF"), {QStringLiteral("Found-Q4_K_M.gguf")}, LocalModelType::llm},
        {"smolvlm-500m", "[]", QStringLiteral("ggml-org/SmolVLM-500M-Instruct-GGUF"),
         {QStringLiteral("SmolVLM-500M-Instruct-Q8_0.gguf"), QStringLiteral("mmproj-SmolVLM-500M-Instruct-Q8_0.gguf")},
         LocalModelType::vlm},
    };
    LocalModelDownloader downloader(env);
    // Collects each pair of model id and type once, in the order of appearance. The signal can
    // fire many times for one task, so the pair is looked up before it is added.
    QList<std::pair<QString, LocalModelType>> handed;
    QObject::connect(&downloader, &LocalModelDownloader::downloadTasksChanged, [&] {
        for (const LocalModelDownloadTask &task : downloader.downloadTasks())
            if (!handed.contains(std::pair(task.modelInfo.modelId(), task.modelInfo.type)))
                handed.append({task.modelInfo.modelId(), task.modelInfo.type});
    });
    QmlHarness h;
    ASSERT_TRUE(h.loadData(kScreen, screenProperties(downloader))) << h.errors().toStdString();
    h.click(h.find<QQuickItem>(QStringLiteral("browseButton")));
    auto *list = h.find<QQuickItem>(QStringLiteral("modelList"));
    ASSERT_TRUE(eventually(h, [&] { return shown(list); }));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.search);
        // The hub must have the files before the row's button is clicked, as the fixture's own
        // repositories do not include these.
        for (const QString &file : c.files)
            hub.addFile(c.repository, file, QByteArray(4000, 'm'));
        hub.setSearchAnswer(200, c.hubAnswer);
        auto *search = h.find<QQuickItem>(QStringLiteral("modelSearchField"));
        h.click(search);
        // Selecting everything first makes the typed text replace the search of the previous case
        // instead of adding to it.
        h.keyClick(Qt::Key_A, Qt::ControlModifier);
        h.typeText(QString::fromLatin1(c.search));
        // The part after the slash, Found-GGUF for someone/Found-GGUF, names both the row and the
        // folder in the models directory.
        const QString name = c.repository.section(u'/', 1);
        // The count alone would not do, since the previous case also ended with one row; the name
        // shows that the new results are in.
        ASSERT_TRUE(eventually(h, [&] { return list->property("count").toInt() == 1 && shown(h, qPrintable(QStringLiteral("modelRow:") + name)); }));
        QQuickItem *row = h.find<QQuickItem>(QStringLiteral("modelRow:") + name);
        clickIn(h, row, "downloadButton");
        EXPECT_TRUE(eventually(h, [&] { return downloader.isModelDownloaded(name); }));
        EXPECT_TRUE(eventually(h, [&] { return controls(row).contains(QStringLiteral("downloadedCheckmark")); }))
            << controls(row).join(u',').toStdString();
        // Reading through value gives a default pair if nothing was handed over, so the comparison
        // fails instead of reading outside the list.
        EXPECT_EQ(handed.value(handed.size() - 1), std::pair(c.repository, c.type));
        for (const QString &file : c.files)
            EXPECT_TRUE(QFileInfo::exists(QDir(env.modelsDirectory).filePath(name + u'/' + file))) << file.toStdString();
    }
    EXPECT_EQ(handed.size(), 2) << "one task per click";
}

TEST_F(LocalModelScreensQml, TheOnDeviceScreenHasADownloadingSectionOnlyWhileOneRuns)
{
    LocalModelDownloader downloader(env);
    QmlHarness h;
    ASSERT_TRUE(h.loadData(kScreen, screenProperties(downloader))) << h.errors().toStdString();
    // The models folder is empty at first, so the page shows its text for no models and no section
    // for downloads.
    EXPECT_TRUE(shown(h, "noModelsText"));
    EXPECT_FALSE(shown(h, "downloadingHeader"));
    EXPECT_TRUE(shown(h, "browseButton"));

    // Held after 1000 bytes and paused straight after the start, so the task stays unfinished
    // while the section is examined.
    hub.holdAfter(repo("Tiny"), QStringLiteral("Tiny-Q4_K_M.gguf"), 1000, "go");
    const QString id = downloader.startDownload(LocalModelInfo(repo("Tiny"), LocalModelType::llm));
    downloader.pauseDownload(id);
    ASSERT_TRUE(eventually(h, [&] { return shown(h, "downloadingHeader"); }));
    auto *downloading = h.find<QQuickItem>(QStringLiteral("downloadingSection"));
    ASSERT_TRUE(downloading);
    // Looked for inside this section only, so a row for the same model elsewhere on the page would
    // not count.
    EXPECT_TRUE(itemIn(downloading, QStringLiteral("modelRow:Tiny-GGUF")));
    EXPECT_TRUE(shown(h, "noModelsText")) << "a paused download is not a downloaded model";

    // The gate opens before the resume, so nothing holds back the new transfer.
    hub.server().openGate("go");
    downloader.resumeDownload(id);
    EXPECT_TRUE(eventually(h, [&] { return !shown(h, "downloadingHeader"); }));
    auto *downloaded = h.find<QQuickItem>(QStringLiteral("downloadedSection"));
    // Once finished, the row has to turn up in the other section, not just vanish from the first.
    EXPECT_TRUE(eventually(h, [&] { return itemIn(downloaded, QStringLiteral("modelRow:Tiny-GGUF")) != nullptr; }));
}

} // namespace
