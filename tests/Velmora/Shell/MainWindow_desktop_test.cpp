// The real main window QML over the application's models, offscreen. The
// store and settings live in Qt's test-mode folders, wiped first.
#include "Foundation/Json.h"
#include "Foundation/UuidText.h"
#include "Velmora/Components/TipCenter.h"
#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/ProviderManager.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/OpenAICompatibleSettings.h"
#include "Velmora/Sheets/GlobalSheet.h"
#include "Velmora/Shell/DesktopApp.h"
#include "Velmora/Shell/RootViewModel.h"
#include "Velmora/Shell/SidebarModel.h"

#include "ChatReply.h"
#include "support/AtSpi.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QTest>
#include <QPointer>
#include <QScopeGuard>
#include <QProcess>

using namespace velmora;
using velmora::test::HttpScript;
using velmora::test::ScriptedHttpServer;
using velmora::test::chatReplyOf;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A new profile in this program's own folders (tests/support/main.cpp);
        // Qt's test locations would be shared with every test program running
        // at once. The store is emptied through its own connection: a test
        // before may have opened it, and its files removed under that
        // connection would take what it writes next out of every later reader's sight.
        ManagedObjectContext &context = defaultViewContext();
        ProviderManager(context).deleteProviders(context.fetch<StoredProvider>(StoredProvider::fetchRequest()));
        for (const FetchRequest &all : {StoredMessage::fetchRequest(), StoredConversation::fetchRequest()})
            context.batchDelete(all);
    }
};

QQuickItem *item(QQuickWindow *window, const QString &name)
{
    std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *parent) -> QQuickItem * {
        for (QQuickItem *child : parent->childItems()) {
            if (child->objectName() == name)
                return child;
            if (auto *found = search(child))
                return found;
        }
        return nullptr;
    };
    // From the window's root: popups (sheets, alerts) live on its overlay, beside the content.
    QQuickItem *root = window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
    return search(root);
}

// The window's menu of the menu bar with that title ("&File"), or null.
QObject *menuTitled(QQuickWindow *window, const QString &title)
{
    QObject *menu = nullptr;
    for (QObject *object : window->findChildren<QObject *>())
        if (object->inherits("QQuickMenu") && object->property("title").toString() == title)
            menu = object;
    return menu;
}

} // namespace

TEST_F(MainWindowTest, WindowsMenusAndTheSidebar)
{
    auto &context = defaultViewContext();
    ConversationManager manager(context);
    for (const char *title : {"First", "Second", "Third"})
        manager.create(QUuid::createUuid(), QString::fromLatin1(title));

    QmlHarness h;
    DesktopApp app(h.engine());
    QQuickWindow *window = app.openMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width(), 960);
    EXPECT_EQ(window->height(), 800);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window)); // shortcuts go to the active window
    h.settle();
    EXPECT_EQ(GlobalSheet::shared().currentKind(), GlobalSheet::Welcome); // nothing configured yet
    GlobalSheet::shared().dismiss();

    // The sidebar lists the conversations; Ctrl+5 is the newest.
    auto *rootModel = window->property("rootModel").value<RootViewModel *>();
    ASSERT_NE(rootModel, nullptr);
    EXPECT_EQ(rootModel->sceneKind(), RootViewModel::NewChat);
    QTest::keyClick(window, Qt::Key_5, Qt::ControlModifier);
    h.settle();
    EXPECT_EQ(rootModel->sceneKind(), RootViewModel::Chat);
    EXPECT_EQ(rootModel->detailTitle(), QStringLiteral("Third"));
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(rootModel->sceneKind(), RootViewModel::Translation);

    // A click on a row opens its chat.
    QQuickItem *row = nullptr;
    for (int i = 0; i < 200 && !row; ++i) {
        const auto recent = window->property("sidebarModel").value<SidebarModel *>()->recent();
        const QString id = recent->index(2, 0).data(Qt::UserRole + 100).toString();
        row = item(window, QStringLiteral("recentRow:") + id);
    }
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    EXPECT_EQ(rootModel->detailTitle(), QStringLiteral("First"));

    // New Window opens a second main window; each has its own scene.
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    h.settle();
    ASSERT_EQ(app.mainWindowCount(), 2);
    auto *second = app.mainWindows().last()->property("rootModel").value<RootViewModel *>();
    EXPECT_EQ(second->sceneKind(), RootViewModel::NewChat);
    EXPECT_EQ(rootModel->detailTitle(), QStringLiteral("First"));

    // Add Prompt opens the prompt sheet, built the first time; Save adds the prompt.
    auto *sidebarModel = window->property("sidebarModel").value<SidebarModel *>();
    const int prompts = sidebarModel->prompts()->rowCount();
    QQuickItem *addPrompt = item(window, QStringLiteral("addPromptButton"));
    ASSERT_NE(addPrompt, nullptr);
    QMetaObject::invokeMethod(addPrompt, "clicked");
    h.settle();
    QQuickItem *titleField = item(window, QStringLiteral("promptTitleField"));
    QQuickItem *textField = item(window, QStringLiteral("promptTextField"));
    QQuickItem *save = item(window, QStringLiteral("promptSaveButton"));
    ASSERT_TRUE(titleField && textField && save);
    titleField->setProperty("text", QStringLiteral("Reviewer"));
    textField->setProperty("text", QStringLiteral("Review the text."));
    QMetaObject::invokeMethod(save, "clicked");
    h.settle();
    EXPECT_EQ(sidebarModel->prompts()->rowCount(), prompts + 1);

    // The File menu opened from the menu bar lists its commands, which act.
    QObject *fileMenu = menuTitled(window, QStringLiteral("&File"));
    ASSERT_NE(fileMenu, nullptr);
    QMetaObject::invokeMethod(fileMenu, "open");
    h.settle();
    EXPECT_EQ(fileMenu->property("count").toInt(), 6); // four commands, two separators
    QObject *newChat = fileMenu->findChild<QObject *>(QStringLiteral("menu:newChat"));
    if (!newChat) // the items may belong to the window rather than to their menu
        newChat = window->findChild<QObject *>(QStringLiteral("menu:newChat"));
    ASSERT_NE(newChat, nullptr);
    QMetaObject::invokeMethod(newChat, "triggered");
    EXPECT_EQ(rootModel->sceneKind(), RootViewModel::NewChat);
    QMetaObject::invokeMethod(fileMenu, "close");

    // The sidebar's usage indicator opens the settings at the subscription's page.
    QQuickItem *usage = item(window, QStringLiteral("usageIndicator"));
    ASSERT_NE(usage, nullptr);
    QMetaObject::invokeMethod(usage, "clicked");
    h.settle();
    ASSERT_NE(app.settingsWindow(), nullptr);
    EXPECT_TRUE(app.settingsWindow()->isVisible());
    EXPECT_EQ(app.settingsWindow()->property("selectedTab").toString(), QStringLiteral("subscription"));
    app.settingsWindow()->close();
    h.settle();

    // Settings: one window, opened at a page.
    app.openSettingsWindow(QStringLiteral("providers"));
    app.openSettingsWindow();
    ASSERT_NE(app.settingsWindow(), nullptr);
    EXPECT_EQ(app.settingsWindow()->property("selectedTab").toString(), QStringLiteral("providers"));
    EXPECT_EQ(app.settingsWindow()->width(), 720);
    // Opened again after closing, it starts on General.
    app.settingsWindow()->close();
    h.settle();
    app.openSettingsWindow();
    EXPECT_EQ(app.settingsWindow()->property("selectedTab").toString(), QStringLiteral("general"));
    // Every tab shows its own page.
    for (const QVariant &row : app.settingsWindow()->property("tabRows").toList()) {
        const QString tab = row.toMap().value(QStringLiteral("tab")).toString();
        SCOPED_TRACE(tab.toStdString());
        app.openSettingsWindow(tab);
        h.settle();
        QQuickItem *pages = item(app.settingsWindow(), QStringLiteral("settingsPageLoader"));
        ASSERT_NE(pages, nullptr);
        auto *shown = qvariant_cast<QQuickItem *>(pages->property("item"));
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->property("source").toUrl().path().endsWith(QLatin1String("Screen.qml")))
            << shown->property("source").toUrl().toString().toStdString();
        ASSERT_NE(qvariant_cast<QQuickItem *>(shown->property("item")), nullptr);
        EXPECT_GT(shown->width(), 400);
    }

    const QImage shot = window->grabWindow();
    shot.save(QStringLiteral(VELMORA_BINARY_DIR "/test-shots/Shell-MainWindow-real.png"));
    EXPECT_FALSE(shot.isNull());
}

namespace {


void clickItem(QQuickWindow *window, QQuickItem *target)
{
    QTest::mouseClick(window, Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

bool spin(const std::function<bool()> &done, int ms = 5000)
{
    return QTest::qWaitFor(done, ms);
}

// A main window of app, active and settled; null if it could not be opened.
QQuickWindow *openActiveWindow(DesktopApp &app, QmlHarness &h)
{
    QQuickWindow *window = app.openMainWindow();
    if (!window)
        return nullptr;
    window->requestActivate();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    h.settle();
    return window;
}

} // namespace

// A new user's first minutes, on the real windows: the welcome sheet's
// Continue closes it, and the providers page opens; a chat is sent to a local server,
// deleted from the sidebar while open, and the next message still lands in a
// conversation of the sidebar, also for a store opened afresh (a restart).
// With a second window and the settings window open, the Translation entry
// then opens in both windows.
TEST_F(MainWindowTest, ANewProfileFindsItsProvidersAndKeepsWhatItSendsAfterADelete)
{
    ManagedObjectContext &context = defaultViewContext();
    // A new profile: no conversation, no message, no provider.
    for (const FetchRequest &all : {StoredMessage::fetchRequest(), StoredConversation::fetchRequest()})
        context.batchDelete(all);
    ASSERT_EQ(context.count(StoredProvider::fetchRequest()), 0);
    GlobalSheet::shared().dismiss();

    QmlHarness h;
    DesktopApp app(h.engine());
    QQuickWindow *window = openActiveWindow(app, h);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(GlobalSheet::shared().currentKind(), GlobalSheet::Welcome);
    QQuickItem *welcomeContinue = nullptr;
    ASSERT_TRUE(spin([&] { return (welcomeContinue = item(window, QStringLiteral("welcomeContinue"))) != nullptr; }));
    h.settle();
    clickItem(window, welcomeContinue);
    h.settle();
    EXPECT_EQ(GlobalSheet::shared().currentKind(), GlobalSheet::None) << "Continue closes the welcome sheet";
    // A window opened while nothing is configured shows the sheet again,
    // there and not in the first one.
    QQuickWindow *second = openActiveWindow(app, h);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GlobalSheet::shared().currentKind(), GlobalSheet::Welcome);
    ASSERT_TRUE(spin([&] { return item(second, QStringLiteral("welcomeContinue")) != nullptr; }));
    EXPECT_EQ(item(window, QStringLiteral("welcomeContinue")), nullptr);
    second->close();
    h.settle();
    GlobalSheet::shared().dismiss();
    // Then, as the chat screen's guide for a user without any model does.
    app.openSettingsWindow(QStringLiteral("providers"));
    h.settle();
    ASSERT_NE(app.settingsWindow(), nullptr);
    EXPECT_TRUE(app.settingsWindow()->isVisible());
    EXPECT_EQ(app.settingsWindow()->property("selectedTab").toString(), QStringLiteral("providers"));

    // The provider the user adds there: a local OpenAI-compatible server.
    ScriptedHttpServer server;
    const OpenAICompatibleSettings endpoint(QStringLiteral("Local"), LLMVendor::openaiCompatible,
                                            server.url("/v1").toString(), std::nullopt, QString(),
                                            QStringList{QStringLiteral("test-model")});
    insertProviderRow(endpoint, context);
    context.save();
    UserSettings::shared().setDefaultModel(QStringLiteral("test-model"));
    UserSettings::shared().setThirdPartyDataSharingConsented(true);

    auto *rootModel = window->property("rootModel").value<RootViewModel *>();
    auto *sidebarModel = window->property("sidebarModel").value<SidebarModel *>();
    ASSERT_TRUE(rootModel && sidebarModel);
    // A send: its reply, then the conversation's title.
    int requests = 0;
    const auto sendInWindow = [&](const QString &text) {
        server.enqueue(chatReplyOf(QStringLiteral("Answer to ") + text));
        server.enqueue(chatReplyOf(QStringLiteral("Title")));
        auto *state = qobject_cast<ConversationState *>(rootModel->chatState());
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(state->send(text));
        requests += 2;
        ASSERT_TRUE(server.waitForRequests(requests, std::chrono::seconds(10)));
        ASSERT_TRUE(spin([&] { return !state->isSending() && state->conversation() && state->conversation()->title(); },
                         10000));
    };
    sendInWindow(QStringLiteral("First message"));
    const QString deleted = rootModel->currentConversationId();
    ASSERT_FALSE(deleted.isEmpty());

    // Deleted from the sidebar while it is open: the window starts a new chat.
    sidebarModel->perform(QStringLiteral("delete"), deleted, false);
    ASSERT_TRUE(spin([&] { return rootModel->currentConversationId().isEmpty(); }));
    EXPECT_EQ(rootModel->sceneKind(), RootViewModel::NewChat);
    sendInWindow(QStringLiteral("After the delete"));
    const QString kept = rootModel->currentConversationId();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_NE(kept, deleted);

    // A second window and the settings window open; Translation in both.
    ASSERT_NE(app.openMainWindow(), nullptr); // File ▸ New Window
    h.settle();
    ASSERT_EQ(app.mainWindowCount(), 2);
    auto *secondRoot = app.mainWindows().last()->property("rootModel").value<RootViewModel *>();
    rootModel->selectFixed(RootViewModel::Translation);
    h.settle();
    secondRoot->selectFixed(RootViewModel::Translation);
    h.settle();
    rootModel->selectChat(kept, QStringLiteral("recent"));
    h.settle();
    EXPECT_EQ(rootModel->detailTitle(), QStringLiteral("Title"));

    // After a restart: a store opened afresh on the same file.
    PersistenceController restarted(PersistenceController::shared().path());
    FetchRequest sent = StoredMessage::fetchRequest();
    sent.predicate = Predicate::equal("content", QStringLiteral("After the delete"));
    const auto message = restarted.viewContext().fetchFirst<StoredMessage>(sent);
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(message->chatId());
    EXPECT_EQ(uuidText(*message->chatId()), kept);
    FetchRequest listed = StoredConversation::historyRequest(false, 200);
    bool inSidebar = false;
    for (const auto &row : restarted.viewContext().fetch<StoredConversation>(listed))
        inSidebar = inSidebar || row->id() == message->chatId();
    EXPECT_TRUE(inSidebar) << "listed under Recent chats";
    FetchRequest orphans = StoredMessage::fetchRequest();
    orphans.predicate = Predicate::equal("chatId", QUuid::fromString(deleted));
    EXPECT_EQ(restarted.viewContext().count(orphans), 0) << "nothing was written under the deleted chat";

    window->grabWindow().save(QStringLiteral(VELMORA_BINARY_DIR "/test-shots/Shell-MainWindow-after-delete.png"));
}

// The sequence of a crash report, under the sanitizer build too: a chat open
// in two windows, with the settings window open, is deleted from the first
// window's sidebar; both windows give way to a new chat, the first sends
// again, then the Translation entry opens in both windows.
TEST_F(MainWindowTest, AChatDeletedWhileTwoWindowsShowItGivesWayInBoth)
{
    ManagedObjectContext &context = defaultViewContext();
    ScriptedHttpServer server;
    insertProviderRow(OpenAICompatibleSettings(QStringLiteral("Local"), LLMVendor::openaiCompatible,
                                               server.url("/v1").toString(), std::nullopt, QString(),
                                               QStringList{QStringLiteral("test-model")}),
                      context);
    context.save();
    UserSettings::shared().setDefaultModel(QStringLiteral("test-model"));
    UserSettings::shared().setThirdPartyDataSharingConsented(true);
    for (int i = 0; i < 4; ++i)
        server.enqueue(chatReplyOf(QStringLiteral("Answer %1 with **some** Markdown and `code`.").arg(i)));

    QmlHarness h;
    DesktopApp app(h.engine());
    QQuickWindow *window = openActiveWindow(app, h);
    ASSERT_NE(window, nullptr);
    GlobalSheet::shared().dismiss();
    auto *rootModel = window->property("rootModel").value<RootViewModel *>();
    auto *sidebarModel = window->property("sidebarModel").value<SidebarModel *>();
    const auto sendInWindow = [&](const QString &text) {
        auto *state = qobject_cast<ConversationState *>(rootModel->chatState());
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(state->send(text));
        ASSERT_TRUE(spin([&] { return !state->isSending(); }, 10000));
        h.settle();
    };
    sendInWindow(QStringLiteral("First message"));
    const QString deleted = rootModel->currentConversationId();
    ASSERT_FALSE(deleted.isEmpty());

    QQuickWindow *second = app.openMainWindow();
    ASSERT_NE(second, nullptr);
    auto *secondRoot = second->property("rootModel").value<RootViewModel *>();
    app.openSettingsWindow(QStringLiteral("providers"));
    secondRoot->selectChat(deleted, QStringLiteral("recent"));
    h.settle();
    ASSERT_EQ(secondRoot->currentConversationId(), deleted);

    sidebarModel->perform(QStringLiteral("delete"), deleted, false);
    ASSERT_TRUE(spin([&] { return rootModel->currentConversationId().isEmpty(); }));
    EXPECT_TRUE(spin([&] { return secondRoot->currentConversationId().isEmpty(); })) << "the second window let go too";
    sendInWindow(QStringLiteral("After the delete"));
    EXPECT_NE(rootModel->currentConversationId(), deleted);

    for (RootViewModel *root : {rootModel, secondRoot, rootModel}) {
        root->selectFixed(RootViewModel::Translation);
        h.settle();
        EXPECT_EQ(root->sceneKind(), RootViewModel::Translation);
        root->selectFixed(RootViewModel::NewChat);
        h.settle();
    }
}

namespace {

// A Help menu item of a main window, chosen with the pointer as a user does:
// the menu opened from the bar, then the item clicked.
bool chooseFromMenu(QQuickWindow *window, QmlHarness &h, const QString &menuTitle, const QString &itemId)
{
    QObject *menu = menuTitled(window, menuTitle);
    if (!menu)
        return false;
    QMetaObject::invokeMethod(menu, "open");
    if (!spin([&] { h.settle(); return menu->property("opened").toBool(); }))
        return false;
    QQuickItem *entry = nullptr;
    if (!spin([&] { return (entry = item(window, QStringLiteral("menu:") + itemId)) != nullptr && entry->isVisible(); }))
        return false;
    // Its rows are laid out in the frame that shows it.
    if (!h.waitForFrame(window) || !h.waitForFrame(window))
        return false;
    clickItem(window, entry);
    h.settle();
    return true;
}

} // namespace

// Keys typed on the X server's keyboard, to whichever window has its input focus.
void typeKeys(const char *keys)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)});
    spin([&] { return xdotool.state() == QProcess::NotRunning; });
}

// Whether Ctrl+Q, typed on the X keyboard, reached the application's quit.
bool quitsOnCtrlQ(int &quits)
{
    const int before = quits;
    typeKeys("ctrl+q");
    return spin([&] { return quits == before + 1; }, 2000);
}

// Whether Ctrl+, opened the settings window (closed again, with the window
// active again afterwards).
bool opensSettingsOnCtrlComma(DesktopApp &app, QQuickWindow *window, QmlHarness &h)
{
    typeKeys("ctrl+comma");
    const bool opened = spin([&] { return app.settingsWindow() && app.settingsWindow()->isVisible(); }, 2000);
    if (app.settingsWindow())
        app.settingsWindow()->close();
    h.settle();
    window->requestActivate();
    return QTest::qWaitForWindowActive(window) && opened;
}

// A new user's window shows the tip that points to the model picker; while it
// is shown the window's key sequences work. They work at once after a menu
// command, and after the alert it shows is closed with OK: also after a
// command that changes the texts of the menus (Hide Sidebar), or which items
// are enabled (a check for updates that asks a server). Quit works in the
// settings window too.
TEST_F(MainWindowTest, TheKeySequencesWorkWithTheModelTipAndAfterMenuCommandsAndTheirAlerts)
{
    standardDefaults().remove(TipCenter::storeKey(QStringLiteral("ModelSelectionTip")));
    ScriptedHttpServer feed;
    feed.enqueue(HttpScript::json(200, R"({"version":"0.0.1"})"));
    standardDefaults().setValue(rawValue(StorageKey::softwareUpdateURL), feed.url("/latest.json").toString());
    const auto restore = qScopeGuard([] { standardDefaults().remove(rawValue(StorageKey::softwareUpdateURL)); });
    int quits = 0;
    QmlHarness h;
    DesktopApp app(h.engine(), {.quit = [&] { ++quits; }});
    QQuickWindow *window = openActiveWindow(app, h);
    ASSERT_NE(window, nullptr);
    GlobalSheet::shared().dismiss();
    QObject *tip = nullptr;
    ASSERT_TRUE(spin([&] {
        h.settle();
        tip = window->findChild<QObject *>(QStringLiteral("modelSelectionTip"));
        return tip && tip->property("opened").toBool();
    }));
    EXPECT_TRUE(quitsOnCtrlQ(quits)) << "with the tip";
    EXPECT_TRUE(opensSettingsOnCtrlComma(app, window, h)) << "with the tip";
    EXPECT_TRUE(tip->property("opened").toBool()) << "the tip stays until it is closed";
    // From the model button the Tab key goes into the tip it points from.
    QQuickItem *modelButton = item(window, QStringLiteral("modelMenuButton"));
    ASSERT_NE(modelButton, nullptr);
    modelButton->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Tab);
    h.settle();
    EXPECT_EQ(window->activeFocusItem(), tip->property("closeButton").value<QQuickItem *>());

    struct Command {
        const char *menu;
        const char *id;
        const char *ok; // the OK of the alert or sheet it shows
    };
    for (const Command &command : {Command{"&Help", "checkForUpdates", "alertButton0"},
                                   Command{"&Help", "about", "aboutOK"}, Command{"&View", "toggleSidebar", nullptr}}) {
        SCOPED_TRACE(command.id);
        ASSERT_TRUE(chooseFromMenu(window, h, QString::fromLatin1(command.menu), QString::fromLatin1(command.id)));
        if (command.ok) {
            QPointer<QQuickItem> ok;
            ASSERT_TRUE(spin([&] {
                h.settle();
                ok = item(window, QString::fromLatin1(command.ok));
                return ok && ok->isVisible();
            }));
            h.waitForFrame(window);
            clickItem(window, ok);
            ASSERT_TRUE(spin([&] { h.settle(); return !ok || !ok->isVisible(); }));
        }
        EXPECT_TRUE(quitsOnCtrlQ(quits));
        EXPECT_TRUE(opensSettingsOnCtrlComma(app, window, h));
    }

    app.openSettingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.settingsWindow()));
    h.settle();
    EXPECT_TRUE(quitsOnCtrlQ(quits)) << "from the settings window";
}

// While a check for updates waits for its answer, its menu item is off: a
// click, Return on it and the Press of a screen reader ask the server
// nothing more. The answer is said in an alert of its own words, with one
// OK; the item is on again after it.
TEST_F(MainWindowTest, CheckForUpdatesDoesNothingMoreWhileItsCheckRuns)
{
    ASSERT_TRUE(test::AtSpi::enable());
    ASSERT_TRUE(spin([] { return QAccessible::isActive(); }));
    ScriptedHttpServer feed;
    feed.enqueue(HttpScript().waitForGate("answer").head(200, {{"Content-Type", "application/json"}}).body(R"({"version":"99.1.0"})"));
    standardDefaults().setValue(rawValue(StorageKey::softwareUpdateURL), feed.url("/latest.json").toString());
    const auto restore = qScopeGuard([] { standardDefaults().remove(rawValue(StorageKey::softwareUpdateURL)); });
    QmlHarness h;
    DesktopApp app(h.engine());
    QQuickWindow *window = openActiveWindow(app, h);
    ASSERT_NE(window, nullptr);
    GlobalSheet::shared().dismiss();
    h.settle();

    ASSERT_TRUE(chooseFromMenu(window, h, QStringLiteral("&Help"), QStringLiteral("checkForUpdates")));
    ASSERT_TRUE(feed.waitForRequests(1));
    QObject *help = menuTitled(window, QStringLiteral("&Help"));
    ASSERT_NE(help, nullptr);
    QMetaObject::invokeMethod(help, "open");
    ASSERT_TRUE(spin([&] { h.settle(); return help->property("opened").toBool(); }));
    QPointer<QQuickItem> entry = item(window, QStringLiteral("menu:checkForUpdates"));
    ASSERT_TRUE(entry);
    ASSERT_TRUE(h.waitForFrame(window) && h.waitForFrame(window));
    EXPECT_EQ(entry->property("text").toString(), QStringLiteral("Check for Updates…"));
    EXPECT_FALSE(entry->isEnabled());

    clickItem(window, entry);
    h.settle();
    int index = -1;
    for (int i = 0; i < help->property("count").toInt(); ++i)
        if (QmlHarness::menuItemAt(help, i) == entry)
            index = i;
    ASSERT_GE(index, 0);
    if (!help->property("opened").toBool())
        QMetaObject::invokeMethod(help, "open");
    ASSERT_TRUE(spin([&] { h.settle(); return help->property("opened").toBool(); }));
    help->setProperty("currentIndex", index);
    QTest::keyClick(window, Qt::Key_Return);
    h.settle();
    EXPECT_TRUE(h.accessiblePress(entry));
    QTest::qWait(300);
    h.settle();
    EXPECT_EQ(feed.requestCount(), 1);
    EXPECT_EQ(item(window, QStringLiteral("updateAlert")), nullptr) << "no answer before the server's";
    EXPECT_EQ(GlobalSheet::shared().currentKind(), GlobalSheet::None);
    if (help->property("opened").toBool())
        QMetaObject::invokeMethod(help, "close");

    feed.openGate("answer");
    QObject *alert = nullptr;
    ASSERT_TRUE(spin([&] {
        h.settle();
        alert = window->findChild<QObject *>(QStringLiteral("updateAlert"));
        if (!alert)
            alert = item(window, QStringLiteral("updateAlert"));
        return alert && alert->property("opened").toBool();
    }));
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("Check for Updates"));
    EXPECT_EQ(alert->property("message").toString(),
              QStringLiteral("Velmora 99.1.0 is available; you have %1. Install it with your package manager.")
                  .arg(QCoreApplication::applicationVersion()));
    QQuickItem *ok = item(window, QStringLiteral("alertButton0"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->property("text").toString(), QStringLiteral("OK"));
    EXPECT_EQ(item(window, QStringLiteral("alertButton1")), nullptr) << "one button";
    h.waitForFrame(window);
    clickItem(window, ok);
    ASSERT_TRUE(spin([&] { h.settle(); return !alert->property("opened").toBool(); }));
    EXPECT_TRUE(entry && entry->isEnabled());
    EXPECT_EQ(feed.requestCount(), 1);
}

// The menu bar by the keyboard alone, as typed on the X keyboard: Alt and a
// menu's letter opens it, Down goes to its next row, Right to the next menu,
// Return runs the row and closes the menu, Escape closes it and gives the
// keyboard back. A menu first opened this way shows its rows too.
TEST_F(MainWindowTest, TheMenuBarWorksByTheKeyboard)
{
    QmlHarness h;
    DesktopApp app(h.engine());
    QQuickWindow *window = openActiveWindow(app, h);
    ASSERT_NE(window, nullptr);
    GlobalSheet::shared().dismiss();
    h.settle();
    QObject *view = menuTitled(window, QStringLiteral("&View"));
    QObject *help = menuTitled(window, QStringLiteral("&Help"));
    QObject *file = menuTitled(window, QStringLiteral("&File"));
    ASSERT_TRUE(view && help && file);
    // The row the keyboard is on, and whether it shows on screen.
    const auto current = [&](QObject *menu) -> QQuickItem * {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, row),
                                  Q_ARG(int, menu->property("currentIndex").toInt()));
        return row;
    };
    const auto showing = [&](QQuickItem *row) {
        return row && row->isVisible() && row->width() > 0 && row->height() > 0 && row->window() == window;
    };

    // Typed once the message field has the keyboard, as it has shortly after
    // the window shows.
    const auto fieldFocused = [&] {
        return window->activeFocusItem() && window->activeFocusItem()->objectName() == QStringLiteral("growingFieldText");
    };
    ASSERT_TRUE(spin([&] { h.settle(); return fieldFocused(); }));

    typeKeys("alt+v");
    ASSERT_TRUE(spin([&] { h.settle(); return view->property("opened").toBool(); }));
    typeKeys("Down");
    ASSERT_TRUE(spin([&] { h.settle(); return showing(current(view)); }));
    EXPECT_EQ(current(view)->objectName(), QStringLiteral("menu:toggleSidebar"));

    typeKeys("Right");
    ASSERT_TRUE(spin([&] { h.settle(); return help->property("opened").toBool() && !view->property("opened").toBool(); }));
    typeKeys("Down");
    ASSERT_TRUE(spin([&] { h.settle(); return showing(current(help)); }));
    EXPECT_EQ(current(help)->objectName(), QStringLiteral("menu:website"));
    typeKeys("Down");
    ASSERT_TRUE(spin([&] { h.settle(); return current(help) && current(help)->objectName() == QStringLiteral("menu:help"); }))
        << help->property("currentIndex").toInt();
    typeKeys("Escape");
    ASSERT_TRUE(spin([&] { h.settle(); return !help->property("opened").toBool(); }));
    EXPECT_TRUE(spin([&] { h.settle(); return fieldFocused(); })) << "the keyboard back in the field";

    // Return on the View menu's first row hides the sidebar.
    QQuickItem *sidebar = item(window, QStringLiteral("sidebarColumn"));
    ASSERT_TRUE(sidebar && sidebar->isVisible());
    typeKeys("alt+v");
    ASSERT_TRUE(spin([&] { h.settle(); return view->property("opened").toBool(); }));
    typeKeys("Down");
    ASSERT_TRUE(spin([&] { h.settle(); return showing(current(view)); }));
    typeKeys("Return");
    ASSERT_TRUE(spin([&] { h.settle(); return !view->property("opened").toBool(); }));
    EXPECT_TRUE(spin([&] { h.settle(); return !sidebar->isVisible(); }));
    EXPECT_FALSE(file->property("opened").toBool());
}

// The settings window's pages answer their keys, Ctrl+1 to Ctrl+8 in the
// order of its page list; the pages without one are reached by the list.
TEST_F(MainWindowTest, TheSettingsPagesAnswerTheirKeys)
{
    QmlHarness h;
    DesktopApp app(h.engine());
    app.openSettingsWindow();
    QQuickWindow *settings = app.settingsWindow();
    ASSERT_NE(settings, nullptr);
    settings->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    h.settle();
    const std::pair<Qt::Key, const char *> keys[] = {
        {Qt::Key_3, "providers"}, {Qt::Key_2, "mlx"},         {Qt::Key_4, "mcp"},          {Qt::Key_5, "voiceInput"},
        {Qt::Key_6, "quickAccess"}, {Qt::Key_7, "autoComplete"}, {Qt::Key_8, "menubar"}, {Qt::Key_1, "general"},
    };
    for (const auto &[key, tab] : keys) {
        SCOPED_TRACE(tab);
        QTest::keyClick(settings, key, Qt::ControlModifier);
        EXPECT_TRUE(spin([&] { h.settle(); return settings->property("selectedTab").toString() == QLatin1String(tab); }))
            << settings->property("selectedTab").toString().toStdString();
    }
    // A page button's click.
    QQuickItem *speech = item(settings, QStringLiteral("settingsTab:speech"));
    ASSERT_NE(speech, nullptr);
    h.waitForFrame(settings);
    clickItem(settings, speech);
    EXPECT_TRUE(spin([&] { h.settle(); return settings->property("selectedTab").toString() == QLatin1String("speech"); }));
    settings->close();
    h.settle();
}
