// The MCP screens as real QML offscreen, driven with clicks: the setup help's
// sample copied and imported from the clipboard, the servers list and its
// switches, and the tool provider list and detail.
#include "MCPSettingsFixture.h"

#include "Velmora/MCPSettings/MCPServerEditor.h"
#include "Velmora/MCPSettings/MCPSettingsViewModel.h"
#include "Velmora/MCPSettings/MCPSteps.h"
#include "Velmora/MCPSettings/ToolProvidersModel.h"
#include "Velmora/Tools/MCPToolProvider.h"

#include "ToolProviders/TimeToolProvider.h"
#include "support/Await.h"
#include "support/McpServers.h"
#include "support/ScriptedHttpServer.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QPointer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Drives the MCP settings screens offscreen with clicks and keys, then checks the items on screen,
// the view models and the stored rows against each other. Each test builds its own fixture and
// view model first and the QmlHarness last, so the scene is destroyed before the objects it shows.
// The small helpers here find items by object name and wait for popups and page transitions,
// because a click sent during an animation can miss its target. Switches of the fixture make the
// database or the keyring refuse, to show that a failure leaves the stored data as it was.
QQuickItem *findIn(QQuickItem *item, const QString &objectName)
{
    // The search goes depth first and tests each child before that child's own descendants; the
    // starting item is never a match. Searching below one row keeps names that repeat in every
    // row, such as serverSwitch, apart.
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == objectName)
            return child;
        if (QQuickItem *found = findIn(child, objectName))
            return found;
    }
    return nullptr;
}

bool shown(QmlHarness &h, const QString &objectName)
{
    auto *item = h.find<QQuickItem>(objectName);
    // An item can be visible and still be collapsed to no height, so both are checked. An item not
    // created yet counts as not shown, which lets callers poll for it.
    return item && item->isVisible() && item->height() > 0;
}

template<class Condition>
bool eventually(QmlHarness &h, Condition condition)
{
    // The scene is settled before each look at the condition, so the condition sees bindings and
    // layout that have caught up. It returns false when the wait runs out, and the caller must
    // assert on it.
    return spinUntil([&] {
        h.settle();
        return condition();
    });
}

bool popupOpen(QmlHarness &h, const QString &objectName)
{
    auto *popup = h.find<QObject>(objectName);
    // A popup's opened property is true once its opening transition has ended and turns false as
    // soon as it starts to close. Tests that need it fully gone wait for visible to be false
    // instead. A popup that is not found counts as closed.
    return popup && popup->property("opened").toBool();
}

// Pushes and pops animate; input waits until the stack is still.
bool settled(QmlHarness &h)
{
    // The stack is looked up once, before the wait. If there is none, the condition can never hold
    // and the call returns false after the full wait.
    auto *stack = h.find<QObject>(QStringLiteral("navigationStack"));
    return eventually(h, [&] { return stack && !stack->property("busy").toBool(); });
}

QString navigationTitle(QmlHarness &h)
{
    // The title item is used without a null check, so a screen with a navigation stack must be
    // loaded first.
    return h.find<QQuickItem>(QStringLiteral("navigationTitle"))->property("text").toString();
}

bool loadScreen(QmlHarness &h, MCPSettingsViewModel *viewModel, QSize size = QSize(560, 640))
{
    // The view model is handed over as a plain QObject pointer, and the caller keeps it; it must
    // live longer than the harness.
    return h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/MCPSettings/MCPSettingsScreen.qml")),
                  {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(viewModel)}}, size);
}

TEST(MCPSettingsScreensQml, TheHelpsSampleCopiedAndParsedBecomesAServerSwitchedOff)
{
    MCPSettingsFixture f;
    MCPSettingsEnvironment environment = f.environment();
    // Replaces the fixture's in-memory clipboard with the real one, so that the copy button and
    // the import button work on the same text.
    environment.pasteboard = &MCPSettingsEnvironment::generalPasteboardText;
    MCPSettingsViewModel viewModel(environment);
    // Other text goes in first, so the later comparison cannot pass on a sample left on the
    // clipboard by something else.
    QGuiApplication::clipboard()->setText(QStringLiteral("something the user had copied"));
    QmlHarness h;
    ASSERT_TRUE(loadScreen(h, &viewModel)) << h.errors().toStdString();

    h.click(h.find<QQuickItem>(QStringLiteral("helpButton")));
    ASSERT_TRUE(eventually(h, [&] { return shown(h, QStringLiteral("sampleCode")); }));
    h.saveShot(QStringLiteral("MCPSettings-help"));
    h.click(findIn(h.find<QQuickItem>(QStringLiteral("sampleCode")), QStringLiteral("copyButton")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), MCPSteps::sampleConfiguration());
    h.click(h.find<QQuickItem>(QStringLiteral("dismissibleOverlayButton")));
    // The flag turns first and the sheet disappears after its closing transition. Both are
    // awaited, since the next click has to reach the list beneath the sheet.
    ASSERT_TRUE(eventually(h, [&] { return !viewModel.showHelp(); }));
    ASSERT_TRUE(eventually(h, [&] { return !h.find<QObject>(QStringLiteral("mcpStepsSheet"))->property("visible").toBool(); }));

    h.click(h.find<QQuickItem>(QStringLiteral("clipboardButton")));
    ASSERT_TRUE(eventually(h, [&] { return shown(h, QStringLiteral("commandField")); }));
    // The editor opens on the new server: switched off, its command in view.
    EXPECT_EQ(navigationTitle(h), QStringLiteral("fetch"));
    EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("commandField"))->property("text").toString(), QStringLiteral("pipx"));
    // The editor shows one argument per line, while the row in the list joins the command and its
    // arguments with spaces.
    EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("argumentsEditor"))->property("text").toString(),
              QStringLiteral("run\nmcp-server-fetch"));
    EXPECT_FALSE(h.find<QQuickItem>(QStringLiteral("enableSwitch"))->property("checked").toBool());
    h.saveShot(QStringLiteral("MCPSettings-imported"));
    const auto rows = f.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0]->isEnabled());

    // Back on the list the row shows what it would run.
    ASSERT_TRUE(settled(h));
    h.click(h.find<QQuickItem>(QStringLiteral("navigationBack")));
    ASSERT_TRUE(eventually(h, [&] { return shown(h, QStringLiteral("serverRow:fetch")); }));
    auto *row = h.find<QQuickItem>(QStringLiteral("serverRow:fetch"));
    EXPECT_EQ(findIn(row, QStringLiteral("serverSummary"))->property("text").toString(),
              QStringLiteral("pipx run mcp-server-fetch"));
    EXPECT_FALSE(findIn(row, QStringLiteral("serverSwitch"))->property("checked").toBool());
    // The count covers the whole flow: importing, opening the editor and going back together
    // announce exactly one save.
    EXPECT_EQ(f.saves.count(), 1) << "leaving the editor saved the server";
}

// A paste of more servers than a handful asks first; No adds nothing, Yes adds
// them all and says how many.
TEST(MCPSettingsScreensQml, APasteOfManyServersAsksFirstAndSaysHowManyItAdded)
{
    MCPSettingsFixture f;
    QStringList servers;
    // Twelve entries named s1 to s12, joined with commas into one mcpServers object; the names
    // differ, so none can replace another.
    for (int i = 1; i <= 12; ++i)
        servers << QStringLiteral(R"("s%1": {"command": "npx", "args": ["server-%1"]})").arg(i);
    f.clipboard = QStringLiteral(R"({"mcpServers": {%1}})").arg(servers.join(u','));
    MCPSettingsViewModel viewModel(f.environment());
    QmlHarness h;
    ASSERT_TRUE(loadScreen(h, &viewModel)) << h.errors().toStdString();

    // Declining comes first, on the same screen, so the accepted round also shows that No left
    // neither rows nor a stuck dialog behind. Twelve rows at the end, not twenty-four, confirm it.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        h.click(h.find<QQuickItem>(QStringLiteral("clipboardButton")));
        ASSERT_TRUE(eventually(h, [&] { return popupOpen(h, QStringLiteral("importConfirmation")); }));
        EXPECT_TRUE(h.find<QObject>(QStringLiteral("importConfirmation"))->property("title").toString().contains(u"12"));
        EXPECT_TRUE(f.rows().empty()) << "nothing is added before the answer";
        if (!accept)
            h.saveShot(QStringLiteral("MCPSettings-paste-confirmation"));
        // alertButton0 is the cancelling button and alertButton1 the accepting one, in the order
        // in which the alert lists them.
        h.click(h.find<QQuickItem>(accept ? QStringLiteral("alertButton1") : QStringLiteral("alertButton0")));
        ASSERT_TRUE(eventually(h, [&] { return !popupOpen(h, QStringLiteral("importConfirmation")); }));
        EXPECT_EQ(f.rows().size(), accept ? 12u : 0u);
    }
    // The notice with the count is awaited after the confirmation has closed; it is a separate
    // alert.
    ASSERT_TRUE(eventually(h, [&] { return popupOpen(h, QStringLiteral("serversAlert")); }));
    EXPECT_EQ(h.find<QObject>(QStringLiteral("serversAlert"))->property("title").toString(),
              QStringLiteral("Added 12 servers from the clipboard."));
}

// Five servers are a handful and are added at once; the sixth makes the paste
// ask, in these words, and an alert closed with Escape adds none of them.
TEST(MCPSettingsScreensQml, APasteAsksFromTheSixthServerOn)
{
    const auto configuration = [](int count) {
        QStringList servers;
        for (int i = 1; i <= count; ++i)
            servers << QStringLiteral(R"("s%1": {"command": "npx", "args": ["server-%1"]})").arg(i);
        return QStringLiteral(R"({"mcpServers": {%1}})").arg(servers.join(u','));
    };
    const auto buttonsOf = [](QObject *alert) {
        QStringList texts;
        auto *content = alert->property("contentItem").value<QQuickItem *>();
        // Buttons are numbered from 0 without gaps, so the first number not found ends the list.
        // An alert without a content item yields an empty list.
        for (int i = 0; content; ++i) {
            QQuickItem *button = findIn(content, QStringLiteral("alertButton%1").arg(i));
            if (!button)
                break;
            texts << button->property("text").toString();
        }
        return texts;
    };
    {
        // The block gives the case of five its own fixture, view model and scene, all destroyed
        // before the case of six starts with an empty store.
        SCOPED_TRACE("five");
        MCPSettingsFixture f;
        f.clipboard = configuration(5);
        MCPSettingsViewModel viewModel(f.environment());
        QmlHarness h;
        ASSERT_TRUE(loadScreen(h, &viewModel)) << h.errors().toStdString();
        h.click(h.find<QQuickItem>(QStringLiteral("clipboardButton")));
        ASSERT_TRUE(eventually(h, [&] { return popupOpen(h, QStringLiteral("serversAlert")); }));
        EXPECT_EQ(h.find<QObject>(QStringLiteral("serversAlert"))->property("title").toString(),
                  QStringLiteral("Added 5 servers from the clipboard."));
        // At five the servers are stored at once: no question was opened and no import is left
        // pending.
        EXPECT_FALSE(popupOpen(h, QStringLiteral("importConfirmation")));
        EXPECT_EQ(viewModel.pendingImportCount(), 0);
        EXPECT_EQ(f.rows().size(), 5u);
    }
    SCOPED_TRACE("six");
    MCPSettingsFixture f;
    f.clipboard = configuration(6);
    MCPSettingsViewModel viewModel(f.environment());
    QmlHarness h;
    ASSERT_TRUE(loadScreen(h, &viewModel)) << h.errors().toStdString();
    h.click(h.find<QQuickItem>(QStringLiteral("clipboardButton")));
    ASSERT_TRUE(eventually(h, [&] { return popupOpen(h, QStringLiteral("importConfirmation")); }));
    QObject *alert = h.find<QObject>(QStringLiteral("importConfirmation"));
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("Add 6 MCP servers?"));
    EXPECT_EQ(alert->property("message").toString(),
              QStringLiteral("The configuration on the clipboard lists 6 servers. Each becomes a server of its own, "
                             "switched off until you turn it on."));
    EXPECT_EQ(buttonsOf(alert), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Add 6 Servers")}));
    EXPECT_TRUE(f.rows().empty());
    // Escape has to act like Cancel: it also clears the pending import, so nothing is left that a
    // later answer could add, and no notice of added servers follows.
    h.keyClick(Qt::Key_Escape);
    ASSERT_TRUE(eventually(h, [&] { return !popupOpen(h, QStringLiteral("importConfirmation")); }));
    EXPECT_EQ(viewModel.pendingImportCount(), 0);
    EXPECT_TRUE(f.rows().empty());
    EXPECT_FALSE(popupOpen(h, QStringLiteral("serversAlert")));
}

// A server's name is the user's (or a pasted configuration's) text: it is
// shown as it is, never as markup that would fetch an image from anywhere.
TEST(MCPSettingsScreensQml, AServerNameIsShownAsItIsAndFetchesNothing)
{
    // The server stands in for the image's host. Its address goes into the name, so rendering the
    // name as rich text would show up as a request here.
    ScriptedHttpServer peer;
    const QString name = QStringLiteral(R"(<img src="%1"><b>Tracker</b>)").arg(peer.url("/seen.png").toString());
    MCPSettingsFixture f;
    f.server(name, QStringLiteral("stdio"), QStringLiteral(R"({"command":"npx","arguments":[],"env":{}})"));
    MCPSettingsViewModel viewModel(f.environment());
    QmlHarness h;
    ASSERT_TRUE(loadScreen(h, &viewModel)) << h.errors().toStdString();
    // The row's object name contains the server name unchanged, markup included, so the same
    // string finds the row and is later compared with the title.
    ASSERT_TRUE(eventually(h, [&] { return shown(h, QStringLiteral("serverRow:") + name); }));
    h.click(h.find<QQuickItem>(QStringLiteral("serverRow:") + name));
    ASSERT_TRUE(eventually(h, [&] { return navigationTitle(h) == name; }));
    ASSERT_TRUE(settled(h));
    h.saveShot(QStringLiteral("MCPSettings-markup-name"));
    // An image would be fetched asynchronously, so a count of zero means something only after some
    // time has passed on both the list and the editor page.
    QTest::qWait(300);
    EXPECT_EQ(peer.requestCount(), 0) << "the name's image was fetched";
}

TEST(MCPSettingsScreensQml, TheListIsSortedAndItsSwitchesSaveOrSayWhyNot)
{
    MCPSettingsFixture f;
    // The fixture clears its save count after adding a row, so saves counted later come from the
    // screen alone.
    f.server(QStringLiteral("Alpha"), QStringLiteral("sse"), QStringLiteral(R"({"url":"https://h/sse"})"));
    const auto beta = f.server(QStringLiteral("Beta"), QStringLiteral("stdio"),
                               QStringLiteral(R"({"command":"npx","arguments":[],"env":{}})"));
    MCPSettingsViewModel viewModel(f.environment());
    QmlHarness h;
    ASSERT_TRUE(loadScreen(h, &viewModel)) << h.errors().toStdString();
    auto *alpha = h.find<QQuickItem>(QStringLiteral("serverRow:Alpha"));
    auto *betaRow = h.find<QQuickItem>(QStringLiteral("serverRow:Beta"));
    ASSERT_TRUE(alpha && betaRow);
    // A smaller y is higher on the screen, so Beta must stand above Alpha although it was added
    // second.
    EXPECT_LT(betaRow->mapToScene({}).y(), alpha->mapToScene({}).y()) << "names from Z to A";
    EXPECT_EQ(findIn(alpha, QStringLiteral("transportSymbol"))->property("name").toString(),
              QStringLiteral("wave.3.forward.circle"));

    auto *betaSwitch = findIn(betaRow, QStringLiteral("serverSwitch"));
    {
        // The guard makes the database abort inserts and updates of server rows until the end of
        // this block; after that the same switch is clicked again and must work.
        const auto refused = f.refuseSaves();
        h.click(betaSwitch);
        ASSERT_TRUE(eventually(h, [&] { return viewModel.showErrorAlert(); }));
        EXPECT_TRUE(viewModel.errorMessage().startsWith(QStringLiteral("Failed to save server: ")));
        // The click would have turned the switch off. After the failed save both the switch and
        // the row object must be back to on, or the screen would show a state that was never
        // stored.
        EXPECT_TRUE(betaSwitch->property("checked").toBool()) << "the switch shows what is stored";
        EXPECT_TRUE(beta->isEnabled());
        EXPECT_TRUE(eventually(h, [&] { return popupOpen(h, QStringLiteral("serversAlert")); }));
        h.keyClick(Qt::Key_Escape);
        // Waits until the alert is invisible, not merely closing, because the next click on the
        // switch must not land on it.
        ASSERT_TRUE(eventually(h, [&] { return !h.find<QObject>(QStringLiteral("serversAlert"))->property("visible").toBool(); }));
        EXPECT_FALSE(viewModel.showErrorAlert());
    }
    h.click(betaSwitch);
    EXPECT_FALSE(viewModel.showErrorAlert()) << viewModel.errorMessage().toStdString();
    EXPECT_FALSE(betaSwitch->property("checked").toBool());
    EXPECT_FALSE(beta->isEnabled());
    // Nothing may remain pending in the context, neither from the refused attempt nor from the
    // successful one.
    EXPECT_FALSE(f.context().hasChanges());
    // Announced, so the runtime drops the server from the chats at once.
    EXPECT_EQ(f.saves.count(), 1);

    // The context menu deletes the row it was opened on.
    h.click(alpha, Qt::RightButton);
    ASSERT_TRUE(eventually(h, [&] { return popupOpen(h, QStringLiteral("serverRowMenu")); }));
    QObject *menu = h.find<QObject>(QStringLiteral("serverRowMenu"));
    QQuickItem *deleteItem = nullptr;
    // The menu item is fetched by position, so deleting must stay the first entry of this menu.
    // The out value starts as null and is checked before the click.
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, deleteItem), Q_ARG(int, 0));
    ASSERT_TRUE(deleteItem);
    h.click(deleteItem);
    ASSERT_TRUE(eventually(h, [&] { return f.deletes.count() == 1; }));
    // The view keeps the row's item for reuse, out of sight: the list is what shows.
    EXPECT_TRUE(eventually(h, [&] { return h.find<QQuickItem>(QStringLiteral("serversList"))->property("count").toInt() == 1; }));
    ASSERT_EQ(f.rows().size(), 1u);
    EXPECT_EQ(f.rows()[0]->name(), QStringLiteral("Beta"));
}

TEST(MCPSettingsScreensQml, ClosingTheWindowLeavesTheEditorAndKeepsWhatWasTyped)
{
    MCPSettingsFixture f;
    MCPSettingsViewModel viewModel(f.environment());
    // The editor belongs to the application code, so the test holds it in a QPointer, which
    // becomes null if the editor is destroyed.
    QPointer<MCPServerEditor> editor;
    QObject::connect(&viewModel, &MCPSettingsViewModel::editorRequested, [&](MCPServerEditor *e) { editor = e; });
    QmlHarness h;
    ASSERT_TRUE(loadScreen(h, &viewModel)) << h.errors().toStdString();
    h.click(h.find<QQuickItem>(QStringLiteral("manualButton")));
    ASSERT_TRUE(eventually(h, [&] { return editor && shown(h, QStringLiteral("commandField")); }));
    EXPECT_EQ(navigationTitle(h), QStringLiteral("Create server"));
    // The values are set on the editor object itself and not saved by any click; hiding the window
    // must be enough to store them, once.
    editor->setName(QStringLiteral("typed"));
    editor->setCommand(QStringLiteral("npx"));
    h.window()->hide();
    ASSERT_TRUE(eventually(h, [&] { return f.saves.count() == 1; }));
    ASSERT_EQ(f.rows().size(), 1u);
    EXPECT_EQ(f.rows()[0]->name(), QStringLiteral("typed"));
    EXPECT_FALSE(f.context().hasChanges());
}

// A keyring that refuses the environment values keeps the editor open with
// them, saying why; once it takes them, Back saves and leaves. A window closed
// over a refusing keyring asks it once.
TEST(MCPSettingsScreensQml, AKeyringThatRefusesTheSecretsKeepsTheEditorOpen)
{
    MCPSettingsFixture f;
    f.server(QStringLiteral("gh"), QStringLiteral("stdio"), QStringLiteral(R"({"command":"npx","arguments":[],"env":{}})"));
    MCPSettingsViewModel viewModel(f.environment());
    QmlHarness h;
    ASSERT_TRUE(loadScreen(h, &viewModel)) << h.errors().toStdString();
    h.click(h.find<QQuickItem>(QStringLiteral("serverRow:gh")));
    ASSERT_TRUE(eventually(h, [&] { return navigationTitle(h) == QLatin1String("gh"); }));
    ASSERT_TRUE(settled(h));
    // The editor is reached through the page now on top of the navigation stack, so this works
    // only after the push has settled. A missing page gives a null editor and stops the test.
    auto *page = h.find<QObject>(QStringLiteral("mcpNavigation"))->property("currentPage").value<QObject *>();
    auto *editor = page ? page->property("editor").value<MCPServerEditor *>() : nullptr;
    ASSERT_TRUE(editor);
    editor->setEnvironment(QStringLiteral("TOKEN=secret"));

    f.secrets.refuseWrites = true;
    h.click(h.find<QQuickItem>(QStringLiteral("navigationBack")));
    ASSERT_TRUE(eventually(h, [&] { return popupOpen(h, QStringLiteral("editorAlert")); }));
    const QString reason = h.find<QObject>(QStringLiteral("editorAlert"))->property("title").toString();
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Failed to save server: "))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("The keyring is locked"))) << reason.toStdString();
    // The page must still be the editor once any transition has ended, with the typed value in
    // place, so that the user can try again without entering it anew.
    ASSERT_TRUE(settled(h));
    EXPECT_EQ(navigationTitle(h), QStringLiteral("gh"));
    EXPECT_TRUE(shown(h, QStringLiteral("commandField")));
    EXPECT_EQ(editor->environment(), QStringLiteral("TOKEN=secret"));
    EXPECT_EQ(f.saves.count(), 0);
    // One press of Back makes one attempt at the keyring. This number is the base for the count
    // after the window is closed.
    EXPECT_EQ(f.secrets.refusedWrites, 1);
    h.keyClick(Qt::Key_Escape);
    ASSERT_TRUE(eventually(h, [&] { return !popupOpen(h, QStringLiteral("editorAlert")); }));

    f.secrets.refuseWrites = false;
    h.click(h.find<QQuickItem>(QStringLiteral("navigationBack")));
    ASSERT_TRUE(eventually(h, [&] { return shown(h, QStringLiteral("serverRow:gh")); }));
    EXPECT_EQ(f.saves.count(), 1);
    EXPECT_FALSE(f.context().hasChanges());
    ASSERT_EQ(f.rows().size(), 1u);
    // Reading the settings back through the row includes the secret value, which shows that the
    // second attempt stored it.
    EXPECT_TRUE(f.rows()[0]->transportSettings().value_or(QString()).contains(QStringLiteral("secret")));

    ASSERT_TRUE(settled(h));
    h.click(h.find<QQuickItem>(QStringLiteral("serverRow:gh")));
    ASSERT_TRUE(eventually(h, [&] { return shown(h, QStringLiteral("commandField")); }));
    // Going back removed the earlier page, so the page and its editor have to be looked up again;
    // the old pointers must not be used.
    page = h.find<QObject>(QStringLiteral("mcpNavigation"))->property("currentPage").value<QObject *>();
    page->property("editor").value<MCPServerEditor *>()->setEnvironment(QStringLiteral("TOKEN=other"));
    f.secrets.refuseWrites = true;
    h.window()->hide();
    ASSERT_TRUE(eventually(h, [&] { return f.secrets.refusedWrites >= 2; }));
    // The wait above ends at the second refusal. This pause gives a repeated attempt time to
    // happen, so that the exact count of two, one for Back and one for closing, can catch it.
    QTest::qWait(100);
    h.settle();
    EXPECT_EQ(f.secrets.refusedWrites, 2);
    EXPECT_TRUE(f.context().hasChanges()) << "left for the next save";
}

// A provider whose second listing fails and third lists one tool more.
class ChangingProvider : public ToolProviderProtocol {
public:
    QUuid id() const override { return m_id; }
    QString name() const override { return QStringLiteral("Changing"); }
    std::optional<QString> descriptions() const override { return QStringLiteral("Lists differently each time."); }
    QCoro::Task<QList<ToolDefinition>> tools() override
    {
        // The counter advances on each listing, failed ones included: the first gives one tool,
        // the second throws, and from the third on there are two. The exception leaves through the
        // coroutine and reaches whoever awaits it.
        ++listed;
        if (listed == 2)
            throw Error(QStringLiteral("The server went away"));
        QList<ToolDefinition> tools{ToolDefinition(QStringLiteral("first"), QStringLiteral("One."), std::nullopt)};
        if (listed > 2)
            tools << ToolDefinition(QStringLiteral("second"), std::nullopt, std::nullopt);
        co_return tools;
    }
    QCoro::Task<QString> call(QString, std::optional<QString>) override { co_return QString(); }
    int listed = 0;

private:
    // Created once per object, so the provider keeps the same id through all its listings.
    QUuid m_id = QUuid::createUuid();
};

// A server's secrets go before its row: a keyring that refuses to remove them
// keeps the server, and the list says why.
TEST(MCPSettingsScreensQml, AServerWhoseSecretsTheKeyringKeepsStaysAndSaysWhy)
{
    MCPSettingsFixture f;
    f.server(QStringLiteral("gh"), QStringLiteral("stdio"),
             QStringLiteral(R"({"command":"npx","arguments":[],"env":{"TOKEN":"gh-Grüße 🔑"}})"));
    // One environment value makes one entry in the keyring; this is the entry that the deletion
    // has to remove first.
    ASSERT_EQ(f.secrets.accounts.size(), 1u);
    MCPSettingsViewModel viewModel(f.environment());
    f.secrets.refuseRemovals = true;
    // Calls the view model directly, without a scene, so the result can be checked as soon as the
    // call returns.
    viewModel.deleteRow(0);
    EXPECT_TRUE(viewModel.showErrorAlert());
    EXPECT_EQ(viewModel.errorMessage(), QStringLiteral("Failed to delete server: The keyring is locked"));
    EXPECT_EQ(f.rows().size(), 1u);
    EXPECT_EQ(f.secrets.accounts.size(), 1u);
    // A refused deletion must not be announced, since listeners would drop a server that is still
    // stored.
    EXPECT_EQ(f.deletes.count(), 0);
    EXPECT_FALSE(f.context().hasChanges());

    f.secrets.refuseRemovals = false;
    // The same view model is used again, which shows that the earlier failure did not leave it
    // with a wrong list of rows.
    viewModel.deleteRows({0});
    EXPECT_TRUE(f.rows().empty());
    EXPECT_TRUE(f.secrets.accounts.empty());

    // Several at once, the keyring refusing midway: what it let go is put
    // back, every server stays, and the list says why.
    f.server(QStringLiteral("gh"), QStringLiteral("stdio"),
             QStringLiteral(R"({"command":"npx","arguments":[],"env":{"TOKEN":"gh-Grüße 🔑"}})"));
    f.server(QStringLiteral("web"), QStringLiteral("http"),
             QStringLiteral(R"({"url":"https://mcp.example.com/","headers":{"Authorization":"Bearer ключ"}})"));
    // A copy taken before the deletion. Comparing it with the entries afterwards shows that the
    // restored ones have the same content and not just the same number; the non-ASCII values must
    // survive this too.
    const auto secrets = f.secrets.accounts;
    ASSERT_EQ(secrets.size(), 2u);
    MCPSettingsViewModel several(f.environment());
    // The first removal succeeds and the second is refused, so one secret is already gone when the
    // deletion fails and has to be put back.
    f.secrets.removalsBeforeRefusing = 1;
    several.deleteRows({0, 1});
    EXPECT_TRUE(several.showErrorAlert());
    EXPECT_EQ(several.errorMessage(), QStringLiteral("Failed to delete server: The keyring is locked"));
    EXPECT_EQ(f.rows().size(), 2u);
    EXPECT_EQ(f.secrets.accounts, secrets);
    EXPECT_FALSE(f.context().hasChanges());
}

TEST(MCPSettingsScreensQml, ProviderDetailListsBuiltInAndMCPToolsAndRefreshes)
{
    // The test needs a Node program and an MCP server to start; where either cannot be had, it is
    // skipped with the reason instead of failing.
    if (const QString reason = McpServers::unavailableReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    MCPServerConfiguration everything;
    everything.id = QUuid::createUuid();
    everything.name = QStringLiteral("everything");
    everything.configuration = StdioConfiguration{McpServers::nodeProgram(), {McpServers::everything(), QStringLiteral("stdio")}, {}};
    auto changing = std::make_shared<ChangingProvider>();
    // The order matters: the time provider comes first, and its display name is read below from
    // row 0 of the model.
    ToolProvidersModel providers({std::make_shared<TimeToolProvider>(),
                                  std::make_shared<MCPToolProvider>(everything), changing});
    QmlHarness h;
    // A small stack replaces the full settings screen. The list is pushed without animation as
    // soon as it is created, so the title can be checked right after loading.
    ASSERT_TRUE(h.loadData(R"(
import QtQuick
import QtQuick.Controls
import Velmora.ProviderSettings
import Velmora.MCPSettings
ProviderNavigationStack {
    id: stack
    required property ToolProvidersModel providers
    width: 440; height: 900
    Component.onCompleted: stack.push(list, { providers: providers }, StackView.Immediate)
    Component { id: list; MCPListScreen {} }
})", {{QStringLiteral("providers"), QVariant::fromValue<QObject *>(&providers)}}))
        << h.errors().toStdString();
    EXPECT_EQ(navigationTitle(h), QStringLiteral("MCP"));
    const QString timeName = providers.data(providers.index(0), ToolProvidersModel::NameRole).toString();

    const auto open = [&](const QString &name) {
        // Inside this lambda a failed assertion returns from the lambda, not from the test. The
        // stack has to be still first, or the click could hit a page that is moving away.
        ASSERT_TRUE(settled(h));
        h.click(h.find<QQuickItem>(QStringLiteral("providerRow:") + name));
        EXPECT_TRUE(eventually(h, [&] { return navigationTitle(h) == name; }));
        EXPECT_TRUE(eventually(h, [&] { return !shown(h, QStringLiteral("loadingRow")); }));
    };
    const auto back = [&] {
        h.click(h.find<QQuickItem>(QStringLiteral("navigationBack")));
        EXPECT_TRUE(eventually(h, [&] { return navigationTitle(h) == QStringLiteral("MCP"); }));
        EXPECT_TRUE(settled(h));
    };

    open(timeName);
    // Checks that the tool's row exists, not that it is visible, unlike the checks on the other
    // providers.
    EXPECT_TRUE(eventually(h, [&] { return h.find<QQuickItem>(QStringLiteral("tool:current_time")) != nullptr; }));
    back();

    open(QStringLiteral("everything"));
    EXPECT_TRUE(eventually(h, [&] { return shown(h, QStringLiteral("tool:echo")); }));
    EXPECT_FALSE(shown(h, QStringLiteral("descriptionSection")));
    h.saveShot(QStringLiteral("MCPSettings-provider-detail"));
    back();

    open(QStringLiteral("Changing"));
    EXPECT_TRUE(shown(h, QStringLiteral("descriptionSection")));
    EXPECT_TRUE(shown(h, QStringLiteral("tool:first")));
    h.click(h.find<QQuickItem>(QStringLiteral("refreshButton")));
    // This refresh is the provider's second listing, the one that throws; the error appears in an
    // alert over the page.
    EXPECT_TRUE(eventually(h, [&] { return popupOpen(h, QStringLiteral("detailAlert")); }));
    EXPECT_TRUE(shown(h, QStringLiteral("tool:first"))) << "a failed refresh keeps the tools shown";
    h.keyClick(Qt::Key_Escape);
    EXPECT_TRUE(eventually(h, [&] { return !popupOpen(h, QStringLiteral("detailAlert")); }));
    // The third listing adds the tool named second, which shows that a failed refresh does not
    // block the next one.
    h.click(h.find<QQuickItem>(QStringLiteral("refreshButton")));
    EXPECT_TRUE(eventually(h, [&] { return shown(h, QStringLiteral("tool:second")); }));
    // One listing for opening the page and one for each of the two refreshes; the list screen
    // itself must not ask for tools.
    EXPECT_EQ(changing->listed, 3);
}

// The tool list in its sheet (the input bar's MCP help): it opens at the
// list with Done, "What's MCP?" leads to the page on tools and back, Done
// closes the sheet, and the next opening starts at the list again.
TEST(MCPSettingsScreensQml, TheToolSheetOpensAtTheListAndDoneClosesIt)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
import QtQuick
import Velmora.MCPSettings
Item {
    width: 600; height: 700
    MCPListSheet { objectName: "sheet" }
})", {}, QSize(600, 700)))
        << h.errors().toStdString();
    QObject *sheet = h.find<QObject>(QStringLiteral("sheet"));
    ASSERT_TRUE(sheet);
    // The first round closes the sheet while its help page is on top; the second proves that
    // reopening starts at the list again and closes it with Done.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        sheet->setProperty("shown", true);
        // An open sheet can still contain a moving stack, so both conditions are needed before the
        // title is read and links are clicked.
        ASSERT_TRUE(eventually(h, [&] { return popupOpen(h, QStringLiteral("sheet")) && settled(h); }));
        EXPECT_EQ(navigationTitle(h), QStringLiteral("MCP")) << "at the list";
        ASSERT_TRUE(eventually(h, [&] { return shown(h, QStringLiteral("doneButton")); }));
        if (opening == 0) {
            h.click(h.find<QQuickItem>(QStringLiteral("whatsMcpLink")));
            EXPECT_TRUE(eventually(h, [&] { return navigationTitle(h) == QStringLiteral("What's MCP"); }));
            ASSERT_TRUE(settled(h));
            h.click(h.find<QQuickItem>(QStringLiteral("navigationBack")));
            EXPECT_TRUE(eventually(h, [&] { return navigationTitle(h) == QStringLiteral("MCP"); }));
            ASSERT_TRUE(settled(h));
            h.click(h.find<QQuickItem>(QStringLiteral("whatsMcpLink")));
            EXPECT_TRUE(eventually(h, [&] { return navigationTitle(h) == QStringLiteral("What's MCP"); }));
            ASSERT_TRUE(settled(h));
            // Closes the sheet by its property instead of the button, and without going back
            // first, so that the help page is what the next opening has to discard.
            sheet->setProperty("shown", false); // closed while on the help page
            ASSERT_TRUE(eventually(h, [&] { return !sheet->property("visible").toBool(); }));
        } else {
            h.click(h.find<QQuickItem>(QStringLiteral("doneButton")));
            // Waiting for visible to be false covers the closing transition as well, so the sheet
            // is gone before the test ends.
            ASSERT_TRUE(eventually(h, [&] { return !sheet->property("visible").toBool(); })) << "Done closes it";
        }
    }
}

} // namespace
