// The MCP server editor as real QML offscreen, opened from the servers list
// and typed into: the server type decides which fields show, environment
// values and headers read as dots until their editor has the focus, the run
// confirmation is picked from its menu, and what the fields hold reaches the
// stored row, its secrets in the keyring and the database's copy without them.
// And the compact servers page with its own navigation stack: its rows, the
// editor they open, the servers a paste adds, a row's Delete and the help.
#include "MCPSettingsFixture.h"

#include "Velmora/MCPSettings/MCPServerEditor.h"
#include "Velmora/MCPSettings/MCPSettingsViewModel.h"

#include "Foundation/Json.h"
#include "support/Await.h"
#include "support/qml/QmlHarness.h"
#include "support/qml/RowMenus.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>
#include <QSqlQuery>

using namespace velmora;
using namespace velmora::test;

namespace {

// Drives the real servers screen with clicks and keys, and checks the result at three depths: what
// the QML items show, what the editor object holds, and what is stored. A test first puts a server
// into the fixture, then calls open(), which loads the screen and sets editor; the other helpers
// need that loaded screen. Members are destroyed in reverse order, so the QML goes before the view
// model it is bound to, and the view model before the fixture's storage.
class MCPServerEditorQml : public ::testing::Test {
protected:
    MCPSettingsFixture f;
    std::unique_ptr<MCPSettingsViewModel> viewModel;
    // The editor belongs to the screen, not to the test. QPointer turns null if the screen
    // destroys it.
    QPointer<MCPServerEditor> editor;
    QmlHarness h;

    // Opens the editor of the stored server of that name by clicking its row.
    void open(const QString &name)
    {
        // Built here and not in the fixture's setup, so that the server stored by the test is
        // there when the screen loads.
        viewModel = std::make_unique<MCPSettingsViewModel>(f.environment());
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/MCPSettings/MCPSettingsScreen.qml")),
                           {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(viewModel.get())}},
                           QSize(560, 1100)))
            << h.errors().toStdString();
        h.click(h.find<QQuickItem>(QStringLiteral("serverRow:") + name));
        // Waits for the page to be visible and the stack's transition to be over, so that later
        // clicks do not aim at fields still moving.
        ASSERT_TRUE(eventually([&] { return shown(QStringLiteral("nameField")) && !stackBusy(); }));
        // The editor is read from the page that holds the form, so the tests look at the same
        // object the fields are bound to. An ASSERT in here leaves only open(), not the calling
        // test.
        editor = h.find<QQuickItem>(QStringLiteral("serverForm"))->parentItem()->property("editor").value<MCPServerEditor *>();
        ASSERT_TRUE(editor);
    }
    template<class Condition>
    bool eventually(Condition condition)
    {
        // Lets the harness settle before each look, so that pending QML work is done when the
        // condition is read. The condition may return a pointer, which bool() turns into found or
        // not found.
        return spinUntil([&] {
            h.settle();
            return bool(condition());
        });
    }
    bool stackBusy() { return h.find<QObject>(QStringLiteral("navigationStack"))->property("busy").toBool(); }
    bool shown(const QString &name)
    {
        // Walks up through the parents, because a field inside a hidden section counts as hidden
        // too.
        for (const QQuickItem *it = h.find<QQuickItem>(name); it; it = it->parentItem())
            if (!it->isVisible())
                return false;
        // Tells the two ways out of the loop apart: with no such item the loop never ran, and the
        // answer is false.
        return h.find<QQuickItem>(name) != nullptr;
    }
    // Replaces what a field or editor holds with text, typed.
    void retype(const QString &name, const QStringList &lines)
    {
        QQuickItem *field = h.find<QQuickItem>(name);
        ASSERT_TRUE(field) << name.toStdString();
        h.click(field);
        // Select all and Delete empty the field first, so the typed text replaces the old instead
        // of joining it.
        h.keyClick(Qt::Key_A, Qt::ControlModifier);
        h.keyClick(Qt::Key_Delete);
        // Return is pressed between lines only: two lines take one Return, and a single-line field
        // gets none.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                h.keyClick(Qt::Key_Return);
            h.typeText(lines.at(i));
        }
    }
    QQuickItem *maskOf(const QString &editorName)
    {
        // Searched for inside the given editor, because the environment and the header editors
        // each have a mask of this name.
        return h.find<QQuickItem>(editorName)->findChild<QQuickItem *>(QStringLiteral("maskedText"));
    }
    // A click beside the form's fields.
    void clickAway() { h.click(h.find<QQuickItem>(QStringLiteral("serverForm")), Qt::LeftButton, QPointF(4, 4)); }
};

TEST_F(MCPServerEditorQml, TheTypeDecidesTheFieldsAndEveryTypeKeepsItsOwn)
{
    f.server(QStringLiteral("gh"), QStringLiteral("stdio"),
             QStringLiteral(R"({"arguments":["-y","gh"],"command":"npx","env":{"TOKEN":"old"}})"));
    open(QStringLiteral("gh"));

    // The order of visits matters. http and sse start with an empty address, stdio hides the
    // address field (null: nothing to compare), and the second visit to sse must show what was
    // typed on the first.
    const struct {
        const char *type;
        bool remote;
        const char *url;
    } types[] = {{"http", true, ""}, {"sse", true, ""}, {"stdio", false, nullptr}, {"sse", true, "https://h/sse"}};
    // The sse address typed on the second visit is there on the fourth.
    bool typedSse = false;
    for (const auto &t : types) {
        SCOPED_TRACE(t.type);
        h.click(h.find<QQuickItem>(QStringLiteral("type:") + QLatin1String(t.type)));
        ASSERT_TRUE(eventually([&] { return editor->type() == QLatin1String(t.type); }));
        for (const char *local : {"commandField", "argumentsEditor", "environmentEditor"})
            EXPECT_EQ(shown(QString::fromLatin1(local)), !t.remote) << local;
        for (const char *remote : {"urlField", "headerEditor"})
            EXPECT_EQ(shown(QString::fromLatin1(remote)), t.remote) << remote;
        // Exactly one of the three buttons may be checked. The comparison by ending works because
        // no type's name ends with another's.
        for (const char *other : {"type:stdio", "type:sse", "type:http"})
            EXPECT_EQ(h.find<QQuickItem>(QString::fromLatin1(other))->property("checked").toBool(),
                      QLatin1String(other).endsWith(QLatin1String(t.type)));
        if (t.url) {
            EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("urlField"))->property("text").toString(), QLatin1String(t.url));
        }
        // Typed once only, after the check that the address was empty. Typing it again on the
        // fourth step would hide a lost value.
        if (t.type == QLatin1String("sse") && !typedSse) {
            retype(QStringLiteral("urlField"), {QStringLiteral("https://h/sse")});
            typedSse = true;
        }
    }
    // The command was never retyped, so "npx" can only be the stored value kept through the visits
    // to http and sse.
    EXPECT_EQ(editor->command(), QStringLiteral("npx")) << "a visit to another type keeps the command";
}

TEST_F(MCPServerEditorQml, SecretsAreDottedAndReachTheKeyringNotTheDatabase)
{
    f.server(QStringLiteral("gh"), QStringLiteral("stdio"),
             QStringLiteral(R"({"arguments":["-y","gh"],"command":"npx","env":{"TOKEN":"old"}})"));
    open(QStringLiteral("gh"));

    // The run confirmation, from its menu; the menu closes on the pick.
    auto *picker = h.find<QQuickItem>(QStringLiteral("confirmationPicker"));
    // The menu is recognised by the class name Qt gives it at run time, so the test needs no
    // private Qt header.
    QObject *menu = nullptr;
    for (QObject *child : picker->findChildren<QObject *>())
        if (child->inherits("QQuickMenu"))
            menu = child;
    ASSERT_TRUE(menu);
    h.click(picker);
    ASSERT_TRUE(eventually([&] { return menu->property("opened").toBool(); }));
    // Reads the rows until menuItemAt() finds no more and puts a star behind a checked one, so
    // that texts, order and check marks are compared in one go.
    const auto checkedRows = [&] {
        QStringList rows;
        for (int i = 0; QQuickItem *row = QmlHarness::menuItemAt(menu, i); ++i)
            rows << row->property("text").toString() + (row->property("checked").toBool() ? QStringLiteral("*") : QString());
        return rows;
    };
    // The server was stored without a confirmation, so the second row starts checked.
    EXPECT_EQ(checkedRows(), (QStringList{QStringLiteral("confirm every time"), QStringLiteral("No confirmation*")}));
    h.click(QmlHarness::menuItemAt(menu, 0));
    // Waits until the menu is gone, so that the next click on the picker opens it again instead of
    // meeting a closing popup.
    EXPECT_TRUE(eventually([&] { return !menu->property("visible").toBool(); }));
    EXPECT_EQ(editor->needConfirm(), QStringLiteral("every_time"));
    // The picker's closed face must show the new choice as well as the editor holding it.
    EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("confirmationPicker"))->property("contentItem").value<QQuickItem *>()->property("text").toString(),
              QStringLiteral("confirm every time"));
    // Opened a second time to see that the check mark moved to the picked row. Escape then closes
    // the menu without picking.
    h.click(picker);
    ASSERT_TRUE(eventually([&] { return menu->property("opened").toBool(); }));
    EXPECT_EQ(checkedRows(), (QStringList{QStringLiteral("confirm every time*"), QStringLiteral("No confirmation")}));
    h.keyClick(Qt::Key_Escape);
    EXPECT_TRUE(eventually([&] { return !menu->property("visible").toBool(); }));

    // The environment: dotted while another field has the focus.
    QQuickItem *envMask = maskOf(QStringLiteral("environmentEditor"));
    ASSERT_TRUE(envMask);
    EXPECT_TRUE(envMask->isVisible());
    // The expected dots come from the editor's own masked(), so the next check is needed too: if
    // masked() returned its input unchanged, this comparison alone would still pass.
    EXPECT_EQ(envMask->property("text").toString(), editor->masked(QStringLiteral("TOKEN=old")));
    EXPECT_FALSE(envMask->property("text").toString().contains(QStringLiteral("old")));
    // Two lines are typed, and the editor joins them with a newline, as the check of environment()
    // below shows.
    retype(QStringLiteral("environmentEditor"), {QStringLiteral("TOKEN=env-secret-1"), QStringLiteral("MODE=fast")});
    EXPECT_FALSE(envMask->isVisible()) << "shown as typed while it is being edited";
    // Takes the focus away from the editor, which brings the dots back.
    clickAway();
    EXPECT_TRUE(eventually([&] { return envMask->isVisible(); }));
    EXPECT_EQ(editor->environment(), QStringLiteral("TOKEN=env-secret-1\nMODE=fast"));

    // Over http: the address and a header, dotted the same way.
    h.click(h.find<QQuickItem>(QStringLiteral("type:http")));
    // The address field is part of the remote types only, so typing has to wait until the switch
    // to http has shown it.
    ASSERT_TRUE(eventually([&] { return shown(QStringLiteral("urlField")); }));
    retype(QStringLiteral("urlField"), {QStringLiteral("https://mcp.example.com/mcp")});
    retype(QStringLiteral("headerEditor"), {QStringLiteral("Authorization=Bearer hdr-secret-2")});
    clickAway();
    QQuickItem *headerMask = maskOf(QStringLiteral("headerEditor"));
    ASSERT_TRUE(eventually([&] { return headerMask->isVisible(); }));
    // The header's name stays readable up to the equals sign and only its value is dotted:
    // "Authorization=" is visible, "hdr-secret" is not.
    EXPECT_EQ(headerMask->property("text").toString(), editor->masked(editor->httpHeader()));
    EXPECT_TRUE(headerMask->property("text").toString().startsWith(QStringLiteral("Authorization=")));
    EXPECT_FALSE(headerMask->property("text").toString().contains(QStringLiteral("hdr-secret")));

    // Leaving the editor saves what the current type holds.
    h.click(h.find<QQuickItem>(QStringLiteral("navigationBack")));
    // Going back is what saves. The stored row is read only after the save was announced, since
    // before that it would still hold the old settings.
    ASSERT_TRUE(eventually([&] { return f.saves.count() == 1; }));
    const auto row = f.rows().front();
    EXPECT_EQ(row->transport(), QStringLiteral("http"));
    EXPECT_EQ(row->confirmation(), QStringLiteral("every_time"));
    // Compared as parsed JSON, so that key order and spacing do not matter. Read through the row,
    // the header still has its real value.
    EXPECT_EQ(json::parse(row->transportSettings()->toUtf8()),
              json::parse(R"({"headers":{"Authorization":"Bearer hdr-secret-2"},"url":"https://mcp.example.com/mcp"})"));

    // Asks the table directly, because the row object gives the settings with their secrets filled
    // in. The column itself keeps the header's name with an empty value.
    QSqlQuery stored(f.context().database().connection());
    ASSERT_TRUE(stored.exec(QStringLiteral(R"(SELECT "secretRef", "transportSettings" FROM "MCPServer")")));
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(json::parse(stored.value(1).toString().toUtf8()),
              json::parse(R"({"headers":{"Authorization":""},"url":"https://mcp.example.com/mcp"})"));
    // The table and the keyring are tied together by the row's secretRef: the keyring entry is
    // named "mcpServer." followed by that value.
    const auto secret = f.secrets.read(QStringLiteral("mcpServer.") + stored.value(0).toString());
    ASSERT_TRUE(secret);
    EXPECT_TRUE(secret->contains(QStringLiteral("Bearer hdr-secret-2")));
    EXPECT_FALSE(secret->contains(QStringLiteral("env-secret-1"))) << "the environment of a type not chosen is not kept";
}

TEST(MCPToolStackQml, RowsOpenTheEditorAPasteAddsAndARowsMenuDeletes)
{
    MCPSettingsFixture f;
    f.server(QStringLiteral("Alpha"), QStringLiteral("stdio"), QStringLiteral(R"({"command":"npx","arguments":[],"env":{}})"));
    // The last argument stores Beta switched off, which is why its row must show no dot below.
    f.server(QStringLiteral("Beta"), QStringLiteral("sse"), QStringLiteral(R"({"url":"https://h/sse"})"), false);
    MCPSettingsViewModel viewModel(f.environment());
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/MCPSettings/ToolSettingsStack.qml")),
                       {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(&viewModel)}}, QSize(480, 700)))
        << h.errors().toStdString();
    // Looks the row up anew at each call, so that no pointer is kept across changes of the list. A
    // deleted row simply comes back as null.
    const auto row = [&](const char *name) { return h.find<QQuickItem>(QStringLiteral("stackRow:") + QLatin1String(name)); };
    const auto eventually = [&](auto condition) {
        return spinUntil([&] {
            h.settle();
            return bool(condition());
        });
    };
    // True once the stack's transition has ended. Clicks and title checks after a page change wait
    // for it.
    const auto still = [&] {
        return eventually([&] { return !h.find<QObject>(QStringLiteral("navigationStack"))->property("busy").toBool(); });
    };
    ASSERT_TRUE(row("Alpha") && row("Beta"));
    EXPECT_TRUE(QmlHarness::findIn(row("Alpha"), QStringLiteral("enabledDot"))->isVisible()) << "a dot while on";
    EXPECT_FALSE(QmlHarness::findIn(row("Beta"), QStringLiteral("enabledDot"))->isVisible());

    // A row opens its server's editor; Back leaves it.
    h.click(row("Alpha"));
    ASSERT_TRUE(still());
    ASSERT_TRUE(eventually([&] { return h.find<QQuickItem>(QStringLiteral("nameField")) != nullptr; }));
    EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("nameField"))->property("text").toString(), QStringLiteral("Alpha"));
    h.click(h.find<QQuickItem>(QStringLiteral("navigationBack")));
    ASSERT_TRUE(still());
    // The title of the first page shows that Back really left the editor.
    EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("navigationTitle"))->property("text").toString(), QStringLiteral("MCP Tools"));

    // A paste adds its servers to the list, switched off, without opening one.
    f.clipboard = QStringLiteral(R"({"mcpServers":{"fetch":{"command":"uvx","args":["mcp-server-fetch"]},"time":{"command":"uvx","args":["mcp-server-time"]}}})");
    // The clipboard text is set before the click, because the button's handler reads it.
    h.click(h.find<QQuickItem>(QStringLiteral("parseClipboardButton")));
    ASSERT_TRUE(eventually([&] { return row("fetch") && row("time"); }));
    EXPECT_FALSE(QmlHarness::findIn(row("fetch"), QStringLiteral("enabledDot"))->isVisible());
    // Still the list's title: the paste opened no editor for what it added.
    EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("navigationTitle"))->property("text").toString(), QStringLiteral("MCP Tools"));
    // Two servers stored at the start and two pasted make four.
    EXPECT_EQ(f.rows().size(), 4u);
    // The alert also carries good news: the same flag and message report how many servers were
    // added.
    EXPECT_TRUE(viewModel.showErrorAlert());
    EXPECT_EQ(viewModel.errorMessage(), QStringLiteral("Added 2 servers from the clipboard."));
    h.keyClick(Qt::Key_Escape);
    // Waits for both the model's flag and the popup itself, since a note still on screen would get
    // in the way of the right-click that follows.
    ASSERT_TRUE(eventually([&] { return !viewModel.showErrorAlert() && !h.popupOpen(); })) << "the note goes with Escape";

    // A row's menu deletes that row, and goes with it.
    QObject *menu = h.openContextMenu(row("Beta"));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(h.popupOpen());
    // Delete is the first entry of the row's menu.
    h.click(QmlHarness::menuItemAt(menu, 0));
    // Both ends are awaited: the deletion has been announced, and the row has left the list.
    ASSERT_TRUE(eventually([&] { return f.deletes.count() == 1 && !row("Beta"); }));
    // Only Beta went: 4 - 1 = 3.
    EXPECT_EQ(f.rows().size(), 3u);
    EXPECT_TRUE(eventually([&] { return !h.popupOpen(); })) << "no menu is left open";

    // The help comes as a sheet and goes with Escape.
    h.click(h.find<QQuickItem>(QStringLiteral("stackHelpButton")));
    ASSERT_TRUE(eventually([&] { return h.find<QObject>(QStringLiteral("mcpStepsSheet"))->property("opened").toBool(); }));
    h.keyClick(Qt::Key_Escape);
    // Closing the sheet by key must also reset the view model's flag, or the help would count as
    // open after it has gone.
    EXPECT_TRUE(eventually([&] { return !viewModel.showHelp(); }));
}

// A right-click on a server's row opens the row's menu and leaves the page
// where it is: the row's button takes no part in it, not even pressed while
// the button is held.
TEST(MCPServerRowsQml, TheRightButtonOpensTheRowsMenuNotItsEditor)
{
    // The same server is listed by two pages, which name their rows and titles differently. Each
    // entry gives the page to load, the row to click and the title that must still be there
    // afterwards.
    const struct {
        const char *page;
        const char *row;
        const char *title;
    } pages[] = {{"MCPSettingsScreen", "serverRow:Alpha", "MCP Servers"}, {"ToolSettingsStack", "stackRow:Alpha", "MCP Tools"}};
    for (const auto &p : pages) {
        SCOPED_TRACE(p.page);
        // Everything is built anew for each page, so a menu left open on the first cannot affect
        // the second.
        MCPSettingsFixture f;
        f.server(QStringLiteral("Alpha"), QStringLiteral("stdio"), QStringLiteral(R"({"command":"npx","arguments":[],"env":{}})"));
        MCPSettingsViewModel viewModel(f.environment());
        QmlHarness h;
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/MCPSettings/%1.qml").arg(QLatin1String(p.page))),
                           {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(&viewModel)}}, QSize(480, 700)))
            << h.errors().toStdString();
        EXPECT_FALSE(rightClickRow(h, h.find<QQuickItem>(QString::fromLatin1(p.row))).rowPressed);
        // Waiting for the menu first gives a wrongly opened editor time to appear before the title
        // and the name field are checked.
        EXPECT_TRUE(spinUntil([&] {
            h.settle();
            return h.popupOpen();
        }));
        EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("navigationTitle"))->property("text").toString(), QLatin1String(p.title));
        EXPECT_FALSE(h.find<QQuickItem>(QStringLiteral("nameField"))) << "no editor opened";
    }
}

} // namespace
