// The team set-up page and its sheet's Back, the dashboard's member sheet and
// the sheets that hand over a token, the used-up quota sheet, the cloud usage
// and recent charges pages, as real QML offscreen against the scripted team
// server: what each shows when the server refuses, cannot be reached or is
// asked over plain HTTP, and what reaches the server, the store and the clipboard.

#include "AccountsFixture.h"

#include "support/Await.h"
#include "support/qml/QmlHarness.h"

#include "Velmora/Accounts/AddTeamViewModel.h"
#include "Velmora/Accounts/TeamDashboardModel.h"
#include "Velmora/Entry/URLScheme.h"
#include "Velmora/Sheets/GlobalSheet.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>

namespace velmora {
namespace {

using namespace test;

// Drives the account pages and sheets through clicks and keys, then compares what the screen says
// with the view models, the requests the server counted, the stored teams and the clipboard. SetUp
// installs the test's environment before a screen is loaded, because the pages take their store
// and server from it. Steps are asynchronous, so the helpers turn the event loop until an item or
// popup has reached its state, and a test awaits that before it acts again. TearDown fails the
// test on a QML warning and then takes the environment away.
class AccountsSheets : public testing::Test {
protected:
    // Declared before the harness and so destroyed after it: the screens go while the store and
    // server they work on still exist.
    AccountsFixture f;
    QmlHarness h;
    QStringList warnings;

    void SetUp() override
    {
        // Captures the fixture, so TearDown must replace it before the members are destroyed.
        AccountsEnvironment::setApplication([this] { return f.environment(); });
        QObject::connect(&h.engine(), &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const QQmlError &error : list)
                warnings << error.toString();
        });
        // The clipboard belongs to the whole process; text left by an earlier test could make a
        // copy button that does nothing look as if it worked.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // Checked here so that the rule covers the tests that never mention it, including those
        // that ended early at a failed assertion.
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
        AccountsEnvironment::setApplication([] { return AccountsEnvironment(); });
        GlobalSheet::shared().dismiss();
    }

    // May be called several times in one test, each time for a freshly made screen. It reports the
    // engine's errors itself and returns the result, so that the caller can stop there.
    bool load(const char *screen, const QVariantMap &properties = {}, QSize size = QSize(600, 800))
    {
        const bool loaded = h.load(
            QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Accounts/%1.qml").arg(QLatin1String(screen))), properties, size);
        EXPECT_TRUE(loaded) << h.errors().toStdString();
        return loaded;
    }
    // Gives null for a name not found, which some tests use to show that a page did not create a
    // part at all.
    QQuickItem *item(const QString &name) { return h.find<QQuickItem>(name); }
    bool shown(const QString &name)
    {
        // The size is part of the condition because an item can count as visible before it has
        // been laid out, with nothing yet to click.
        return spinUntil([&] {
            h.settle();
            QQuickItem *found = item(name);
            return found && found->isVisible() && found->width() > 0 && found->height() > 0;
        });
    }
    // Looks once and does not wait, so it belongs after a wait for something that appears in the
    // same change. An item that was not created counts as hidden too.
    bool hidden(const QString &name)
    {
        QQuickItem *found = item(name);
        return !found || !found->isVisible();
    }
    QObject *popup(const QString &name) { return h.find<QObject>(name); }
    bool opened(const QString &name, bool open = true)
    {
        // "opened" turns false as soon as the exit transition starts, while "visible" lasts until
        // it ends. Closing therefore waits for both, so that a popup still fading does not take
        // the next click.
        return spinUntil([&] {
            h.settle();
            QObject *found = popup(name);
            return found && found->property("opened").toBool() == open
                && (open || !found->property("visible").toBool());
        });
    }
    // Several alerts of a page have buttons of the same names: the one of that popup.
    QQuickItem *inPopup(const QString &popupName, const QString &name)
    {
        // The search starts at the popup's content, so a button of the same name in another alert
        // is not found by mistake.
        QObject *found = popup(popupName);
        return found ? QmlHarness::findIn(found->property("contentItem").value<QQuickItem *>(), name) : nullptr;
    }
    void clickInPopup(const QString &popupName, const QString &name)
    {
        // The button is checked before it is clicked, and the assertion needs a void function; it
        // ends this helper, not the test.
        QQuickItem *button = inPopup(popupName, name);
        ASSERT_TRUE(button) << popupName.toStdString() << " " << name.toStdString();
        h.click(button);
    }
    QString textOf(const QString &name)
    {
        // A missing item reads as an empty text, so a comparison with real words fails with a
        // message instead of reading through null.
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    QString popupTitle(const QString &popupName)
    {
        QQuickItem *title = inPopup(popupName, QStringLiteral("alertTitle"));
        return title ? title->property("text").toString() : QString();
    }
    void type(const QString &field, const QString &text)
    {
        // Adds to what the field holds. A test that wants to replace the text empties the field
        // first.
        QQuickItem *found = item(field);
        ASSERT_TRUE(found) << field.toStdString();
        h.click(found);
        h.typeText(text);
    }
};

// What a rich text edit shows, without its markup.
QString plainText(QQuickItem *edit)
{
    // The text property would give the markup, so the edit's own getText is called over its whole
    // length, from 0 to "length".
    QString text;
    QMetaObject::invokeMethod(edit, "getText", Q_RETURN_ARG(QString, text), Q_ARG(int, 0),
                              Q_ARG(int, edit->property("length").toInt()));
    return text;
}

// A loopback port where nothing listens.
quint16 closedPort()
{
    // Listening without a port lets the system choose a free one. The number has to be read before
    // closing, since a closed server reports 0.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// One page is kept through a change of protocol, an unreachable server, a refused token and at
// last a valid one, so the test also shows that no failure leaves the page stuck.
TEST_F(AccountsSheets, TheSetUpPageSaysWhyAServerCannotBeSetUp)
{
    ASSERT_TRUE(load("AddTeamScreen"));
    auto *page = h.rootItem()->property("viewModel").value<AddTeamViewModel *>();
    ASSERT_TRUE(page);
    // The signal is declared in QML and has no C++ member to point to, so the spy names it as
    // text.
    QSignalSpy succeeded(h.rootItem(), SIGNAL(succeeded(QString)));

    // Plain HTTP: the command loses its TLS domain and a warning says why that matters.
    ASSERT_TRUE(shown(QStringLiteral("tlsDomainField")));
    EXPECT_FALSE(item(QStringLiteral("copyCommandButton"))->isEnabled()) << "nothing to copy without a domain";
    EXPECT_TRUE(hidden(QStringLiteral("plainHttpNote")));
    // From here the choice is plain HTTP; the field for the domain goes and the note comes in the
    // same change, which is why the field can be checked without another wait.
    h.click(item(QStringLiteral("segment:http")));
    ASSERT_TRUE(shown(QStringLiteral("plainHttpNote")));
    EXPECT_TRUE(hidden(QStringLiteral("tlsDomainField")));
    const QString plain = QStringLiteral("docker run -d --name velmorad -p 80:80 -v /srv/data:/opt/db velmora/velmorad");
    // Compared as plain text because the command is displayed with markup, while the copy made
    // below must carry none.
    EXPECT_EQ(plainText(item(QStringLiteral("commandText"))), plain);
    h.click(item(QStringLiteral("copyCommandButton")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), plain);
    h.saveShot(QStringLiteral("Accounts-AddTeamPlainHttp"));
    // Going back must undo both changes, the field and the note.
    h.click(item(QStringLiteral("segment:https")));
    ASSERT_TRUE(shown(QStringLiteral("tlsDomainField")));
    EXPECT_TRUE(hidden(QStringLiteral("plainHttpNote")));

    // Nothing listens: the reason, and the page can connect again.
    type(QStringLiteral("domainField"), QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    // The point (4, 4) lies in the form's corner, beside its fields, and the click takes the focus
    // away from the address.
    h.click(item(QStringLiteral("addTeamForm")), Qt::LeftButton, QPointF(4, 4));
    EXPECT_FALSE(item(QStringLiteral("domainField"))->hasActiveFocus()) << "a click beside the fields ends the typing";
    h.click(item(QStringLiteral("connectButton")));
    ASSERT_TRUE(opened(QStringLiteral("addTeamAlert")));
    // The words depend on how the system reports a refused connection, so the test asks just that
    // there are some.
    EXPECT_FALSE(popupTitle(QStringLiteral("addTeamAlert")).isEmpty());
    clickInPopup(QStringLiteral("addTeamAlert"), QStringLiteral("alertButton0"));
    ASSERT_TRUE(opened(QStringLiteral("addTeamAlert"), false));
    // Closing the popup also has to reset the flag in the view model, or the page and its model
    // would disagree about the alert.
    EXPECT_FALSE(page->alert()->showAlert());
    EXPECT_TRUE(item(QStringLiteral("connectButton"))->isEnabled());

    // The server has its administrator: the page asks for the root token.
    f.server.createRoot();
    // Emptied first, because typing would append the new address to the old one.
    item(QStringLiteral("domainField"))->setProperty("text", QString());
    type(QStringLiteral("domainField"), f.server.address());
    // The page cannot know yet that the server has an administrator, so it asks for no token
    // before the first attempt.
    EXPECT_TRUE(hidden(QStringLiteral("rootTokenField")));
    h.click(item(QStringLiteral("connectButton")));
    ASSERT_TRUE(opened(QStringLiteral("addTeamAlert")));
    EXPECT_EQ(popupTitle(QStringLiteral("addTeamAlert")), QStringLiteral("root user existed, please input root token"));
    // Escape has to do what the alert's button does: close it and leave the page usable.
    h.keyClick(Qt::Key_Escape);
    ASSERT_TRUE(opened(QStringLiteral("addTeamAlert"), false));
    ASSERT_TRUE(shown(QStringLiteral("rootTokenField")));
    // The same button now joins an existing team, and its text says so.
    EXPECT_EQ(item(QStringLiteral("connectButton"))->property("text").toString(), QStringLiteral("Join Team"));

    // Enter in the token field connects, as the button does.
    type(QStringLiteral("rootTokenField"), QStringLiteral("not-a-token"));
    // The focus is still in the token field after the typing, so Return goes there.
    h.keyClick(Qt::Key_Return);
    ASSERT_TRUE(opened(QStringLiteral("addTeamAlert")));
    EXPECT_EQ(popupTitle(QStringLiteral("addTeamAlert")), QStringLiteral("invalid token (http error: 401)"));
    clickInPopup(QStringLiteral("addTeamAlert"), QStringLiteral("alertButton0"));
    ASSERT_TRUE(opened(QStringLiteral("addTeamAlert"), false));
    // A token the server refused must reach neither the store nor the owner of the page, who would
    // take the signal as success.
    EXPECT_TRUE(f.teams().empty());
    EXPECT_TRUE(succeeded.isEmpty());

    item(QStringLiteral("rootTokenField"))->setProperty("text", QString());
    type(QStringLiteral("rootTokenField"), f.server.rootToken());
    h.click(item(QStringLiteral("connectButton")));
    // The signal comes after the storing, so the team can be read without another wait.
    ASSERT_TRUE(spinUntil([&] { return !succeeded.isEmpty(); }));
    ASSERT_EQ(f.teams().size(), 1u);
    EXPECT_EQ(f.teams().front()->token(), f.server.rootToken());
    // The signal carries the id of the stored team, written without braces, which is the form the
    // dashboard page takes as its teamId.
    EXPECT_EQ(succeeded.at(0).at(0).toString(), AccountsFixture::idOf(f.teams().front()));
}

// Back leads from the set-up page to the introduction, and from there out of the sheet.
TEST_F(AccountsSheets, TheSetUpStacksBackLeadsToTheIntroductionThenOut)
{
    ASSERT_TRUE(load("TeamStackScreen"));
    // The stack only asks to be closed; whoever shows it does the closing. That is why the test
    // counts requests instead of looking for a vanished page.
    QSignalSpy closeRequested(h.rootItem(), SIGNAL(closeRequested()));
    const auto still = [&] {
        return spinUntil([&] {
            h.settle();
            return !item(QStringLiteral("teamStack"))->property("busy").toBool();
        });
    };
    ASSERT_TRUE(shown(QStringLiteral("continueButton")));
    h.click(item(QStringLiteral("continueButton")));
    // A second click during the push could be lost or reach the wrong page, so the stack has to
    // come to rest first.
    ASSERT_TRUE(still());
    ASSERT_TRUE(shown(QStringLiteral("domainField")));
    h.click(item(QStringLiteral("teamStackBack")));
    ASSERT_TRUE(still());
    // The page popped goes once its transition ended, which a loaded machine
    // can put a few turns of the loop after the stack stopped being busy.
    EXPECT_TRUE(spinUntil([&] {
        h.settle();
        return !item(QStringLiteral("domainField"));
    }));
    // The first Back had a page to pop, so it must not ask to close as well.
    EXPECT_TRUE(closeRequested.isEmpty());
    // Only the introduction is left, so this Back has nothing to pop and turns into the request to
    // close.
    h.click(item(QStringLiteral("teamStackBack")));
    EXPECT_EQ(closeRequested.size(), 1);
    // The introduction is still there after the request, since nobody in this test acts on it.
    EXPECT_TRUE(shown(QStringLiteral("continueButton")));
}

// What the page does with a plain-http address of another machine. The
// address is this machine's, written as an IPv6-mapped IPv4 address: the page
// takes it for another host while nothing leaves the loopback interface.
TEST_F(AccountsSheets, PlainHttpToAnotherHostIsSentOnlyOnceTheUserAgreed)
{
    f.server.createRoot();
    ASSERT_TRUE(load("AddTeamScreen"));
    const QString address = QStringLiteral("http://[::ffff:127.0.0.1]:%1").arg(f.server.port());
    // Typed with a slash at the end. The question and the stored team are expected without it, so
    // the page has to tidy the address first.
    type(QStringLiteral("domainField"), address + u'/');

    // Cancel, and Escape, send nothing.
    for (const bool escape : {false, true}) {
        // The second round also proves that a refusal is not remembered as consent: the same click
        // brings up the same question.
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        h.click(item(QStringLiteral("connectButton")));
        ASSERT_TRUE(opened(QStringLiteral("insecureServerAlert")));
        EXPECT_EQ(popupTitle(QStringLiteral("insecureServerAlert")), QStringLiteral("Connect without encryption?"));
        EXPECT_TRUE(popup(QStringLiteral("insecureServerAlert"))->property("message").toString().startsWith(address + u' '));
        if (escape)
            h.keyClick(Qt::Key_Escape);
        else
            clickInPopup(QStringLiteral("insecureServerAlert"), QStringLiteral("alertButton0"));
        ASSERT_TRUE(opened(QStringLiteral("insecureServerAlert"), false));
        // Checked after the popup has closed, so a request sent on the way out would be noticed
        // too.
        EXPECT_TRUE(f.server.http().requests().isEmpty());
        // The address waiting for consent is dropped with the question; left in place, it would
        // still be pending when the page next connects.
        EXPECT_TRUE(h.rootItem()->property("viewModel").value<AddTeamViewModel *>()->insecureAddress().isEmpty());
    }

    // Connect Anyway: the server is asked, and the root token then goes to it
    // without a second question.
    h.click(item(QStringLiteral("connectButton")));
    ASSERT_TRUE(opened(QStringLiteral("insecureServerAlert")));
    clickInPopup(QStringLiteral("insecureServerAlert"), QStringLiteral("alertButton1"));
    ASSERT_TRUE(opened(QStringLiteral("addTeamAlert")));
    // One request to create the administrator got through. The server already has one, so the
    // alert that opened asks for the root token.
    EXPECT_EQ(f.server.count("POST", "/1/users/init"), 1);
    clickInPopup(QStringLiteral("addTeamAlert"), QStringLiteral("alertButton0"));
    ASSERT_TRUE(opened(QStringLiteral("addTeamAlert"), false));
    type(QStringLiteral("rootTokenField"), f.server.rootToken());
    h.click(item(QStringLiteral("connectButton")));
    // Waits on the store, because this screen is loaded by itself and nothing closes it after
    // success.
    ASSERT_TRUE(spinUntil([&] { return f.teams().size() == 1; }));
    EXPECT_EQ(f.teams().front()->domain(), address);
    // The consent given before still covers this address, so sending the token raised no second
    // question.
    EXPECT_FALSE(popup(QStringLiteral("insecureServerAlert"))->property("visible").toBool());
}

// The one copy of a new administrator's token, kept by no store: shown until
// the user took it.
TEST_F(AccountsSheets, ARootTokenTheKeyringRefusedIsHandedOverOnce)
{
    ASSERT_TRUE(load("AddTeamScreen"));
    // Set before connecting: the server has no administrator yet, creates one and gives out its
    // token, and then the store cannot keep it.
    f.secrets.refuseWrites = true;
    type(QStringLiteral("domainField"), f.server.address());
    h.click(item(QStringLiteral("connectButton")));
    ASSERT_TRUE(opened(QStringLiteral("unsavedTokenSheet")));
    EXPECT_EQ(textOf(QStringLiteral("tokenSheetTitle")), QStringLiteral("The team could not be stored"));
    // The sheet must show the token the server really holds, since no one could sign in as root
    // with another.
    EXPECT_EQ(textOf(QStringLiteral("tokenSheetText")), f.server.rootToken());
    h.saveShot(QStringLiteral("Accounts-UnsavedRootToken"));
    h.click(item(QStringLiteral("tokenSheetCopy")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), f.server.rootToken());
    h.click(item(QStringLiteral("tokenSheetDone")));
    ASSERT_TRUE(opened(QStringLiteral("unsavedTokenSheet"), false));
    // Done drops the token from the view model too, so the secret does not outlast the sheet that
    // showed it.
    EXPECT_TRUE(h.rootItem()->property("viewModel").value<AddTeamViewModel *>()->unsavedToken().isEmpty());
    EXPECT_TRUE(f.teams().empty()) << "a team the page says is not stored is listed nowhere";
}

// Follows a member from a refused first try to a valid link, then resets tokens for the member and
// for root. The order matters: the keyring starts refusing at the end, after the resets that have
// to be stored.
TEST_F(AccountsSheets, AMemberAddedOnTheDashboardGetsTheirInvitationLink)
{
    f.server.createRoot();
    const auto team = f.storedTeam(f.server.rootToken());
    ASSERT_TRUE(load("TeamScreen", {{QStringLiteral("teamId"), AccountsFixture::idOf(team)}}));
    // Taken from the page for the checks a sheet cannot answer once it is closed, such as whether
    // a link is still held.
    auto *dashboard = h.rootItem()->property("viewModel").value<TeamDashboardModel *>();
    // The list has to be loaded before the sheet is opened over it.
    ASSERT_TRUE(shown(QStringLiteral("userRow:root")));

    // The server refuses the first try: the sheet stays with the name typed.
    h.click(item(QStringLiteral("addUserButton")));
    ASSERT_TRUE(opened(QStringLiteral("addUserSheet")));
    EXPECT_FALSE(item(QStringLiteral("saveUserButton"))->isEnabled()) << "no name yet";
    type(QStringLiteral("userNameField"), QStringLiteral("Ana"));
    // The status is 200 and the refusal stands in the body, so this covers a server that reports
    // an error inside a successful reply.
    f.server.failNext("POST", "/1/users", HttpScript::json(200, R"({"error":"quota of members reached"})"));
    h.click(item(QStringLiteral("saveUserButton")));
    ASSERT_TRUE(opened(QStringLiteral("addUserAlert")));
    EXPECT_EQ(popupTitle(QStringLiteral("addUserAlert")), QStringLiteral("quota of members reached"));
    clickInPopup(QStringLiteral("addUserAlert"), QStringLiteral("alertButton0"));
    ASSERT_TRUE(opened(QStringLiteral("addUserAlert"), false));
    // Closing the alert must not take the sheet below it along, or the name would have to be typed
    // again.
    EXPECT_TRUE(popup(QStringLiteral("addUserSheet"))->property("opened").toBool());
    EXPECT_EQ(textOf(QStringLiteral("userNameField")), QStringLiteral("Ana"));

    // Made: the sheet gives way to the link that joins Ana, and the list shows her.
    h.click(item(QStringLiteral("saveUserButton")));
    ASSERT_TRUE(opened(QStringLiteral("invitationSheet")));
    // Both sheets change at once, so the old one is waited for instead of being looked at a single
    // time.
    EXPECT_TRUE(opened(QStringLiteral("addUserSheet"), false));
    // The administrator is the first member and Ana the second, which is why she is read at index
    // 1.
    ASSERT_EQ(f.server.members().size(), 2);
    // Held by value, so the first token is still here to compare with after the reset has replaced
    // it on the server.
    const auto ana = f.server.members().at(1);
    EXPECT_EQ(ana.name, QStringLiteral("Ana"));
    const QString link = URLScheme::teamInvitation(f.server.address(), ana.token);
    // The sheets that hand over a token use the same item names, so the search stays inside this
    // one. The pointer is used again after the reset, when the sheet has closed and reopened.
    QQuickItem *sheet = popup(QStringLiteral("invitationSheet"))->property("contentItem").value<QQuickItem *>();
    EXPECT_EQ(QmlHarness::findIn(sheet, QStringLiteral("tokenSheetTitle"))->property("text").toString(), QStringLiteral("Invite Ana"));
    EXPECT_EQ(QmlHarness::findIn(sheet, QStringLiteral("tokenSheetText"))->property("text").toString(), link);
    h.saveShot(QStringLiteral("Accounts-Invitation"));
    h.click(QmlHarness::findIn(sheet, QStringLiteral("tokenSheetCopy")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
    h.click(QmlHarness::findIn(sheet, QStringLiteral("tokenSheetDone")));
    ASSERT_TRUE(opened(QStringLiteral("invitationSheet"), false));
    // An empty link is what keeps the sheet closed; it also lets the next invitation count as a
    // change.
    EXPECT_TRUE(dashboard->inviteLink().isEmpty());
    ASSERT_TRUE(shown(QStringLiteral("userRow:Ana")));

    // A new token for Ana: the old link no longer joins, the sheet shows the new one.
    h.click(item(QStringLiteral("rowMenu:Ana")));
    // Members and the administrator have different menus, so the name shows that the right one
    // opened.
    ASSERT_TRUE(opened(QStringLiteral("memberMenu")));
    h.click(item(QStringLiteral("resetTokenItem")));
    ASSERT_TRUE(opened(QStringLiteral("invitationSheet")));
    const QString newToken = f.server.members().at(1).token;
    EXPECT_NE(newToken, ana.token);
    // The reopened sheet must have taken up the new link; the old token in it would no longer let
    // Ana in.
    EXPECT_EQ(QmlHarness::findIn(sheet, QStringLiteral("tokenSheetText"))->property("text").toString(),
              URLScheme::teamInvitation(f.server.address(), newToken));
    // Escape is the other way out of the sheet and has to clear the link just as Done does.
    h.keyClick(Qt::Key_Escape);
    ASSERT_TRUE(opened(QStringLiteral("invitationSheet"), false));
    EXPECT_TRUE(dashboard->inviteLink().isEmpty());

    // A new root token is stored and said so; one the keyring refuses is shown instead.
    h.click(item(QStringLiteral("rowMenu:root")));
    ASSERT_TRUE(opened(QStringLiteral("rootMenu")));
    h.click(item(QStringLiteral("resetRootTokenItem")));
    ASSERT_TRUE(shown(QStringLiteral("teamNotice")));
    EXPECT_EQ(dashboard->notice(), QStringLiteral("Root token updated"));
    // Server and store must agree, or the next request of this dashboard would be refused.
    EXPECT_EQ(f.teams().front()->token(), f.server.rootToken());
    // Kept to tell the next reset apart from this one.
    const QString stored = f.server.rootToken();

    // From here on the server can change the token while the store cannot follow.
    f.secrets.refuseWrites = true;
    h.click(item(QStringLiteral("rowMenu:root")));
    ASSERT_TRUE(opened(QStringLiteral("rootMenu")));
    h.click(item(QStringLiteral("resetRootTokenItem")));
    ASSERT_TRUE(opened(QStringLiteral("unsavedTokenSheet")));
    QQuickItem *unsaved = popup(QStringLiteral("unsavedTokenSheet"))->property("contentItem").value<QQuickItem *>();
    // The reset did happen on the server, so the stored token is worthless now and the one in the
    // sheet is the one that works.
    EXPECT_NE(f.server.rootToken(), stored);
    EXPECT_EQ(QmlHarness::findIn(unsaved, QStringLiteral("tokenSheetText"))->property("text").toString(), f.server.rootToken());
    h.click(QmlHarness::findIn(unsaved, QStringLiteral("tokenSheetCopy")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), f.server.rootToken());
    h.click(QmlHarness::findIn(unsaved, QStringLiteral("tokenSheetDone")));
    ASSERT_TRUE(opened(QStringLiteral("unsavedTokenSheet"), false));
    // Once taken, the token is cleared from the model as well.
    EXPECT_TRUE(dashboard->unsavedToken().isEmpty());
}

TEST_F(AccountsSheets, TheQuotaSheetSaysWhyTheCloudCouldNotBeAskedAndCloses)
{
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.Sheets
        Rectangle {
            width: 720; height: 640
            GlobalSheetContainer { objectName: "container" }
        }
    )")) << h.errors().toStdString();
    // Queued before the sheet is shown, since the sheet asks the cloud as soon as it is built.
    f.server.failNext("GET", "/1.1/me/usage", HttpScript::text(500, "<html>down</html>"));
    GlobalSheet::shared().show(GlobalSheet::InsufficientQuota);
    // The sheet is built once and asks once: its answer is the one shown.
    ASSERT_TRUE(opened(QStringLiteral("quotaAlert")));
    EXPECT_EQ(f.server.count("GET", "/1.1/me/usage"), 1);
    EXPECT_EQ(popupTitle(QStringLiteral("quotaAlert")), QStringLiteral("HTTP 500"));
    // With no figures received the total stays at 0 instead of being left empty.
    EXPECT_TRUE(textOf(QStringLiteral("quotaTotal")).startsWith(QStringLiteral("0 ")));
    clickInPopup(QStringLiteral("quotaAlert"), QStringLiteral("alertButton0"));
    ASSERT_TRUE(opened(QStringLiteral("quotaAlert"), false));
    EXPECT_EQ(GlobalSheet::shared().currentKind(), GlobalSheet::InsufficientQuota) << "OK closes only the alert";

    // The alert is out of the way by now, so the click reaches the sheet's own button.
    h.click(item(QStringLiteral("dismissGlobalSheetButton")));
    EXPECT_TRUE(spinUntil([&] { return GlobalSheet::shared().currentKind() == GlobalSheet::None; }));
}

// Loads the same page three times, each under other conditions; a fresh screen is needed because
// the page asks for its data when it is made.
TEST_F(AccountsSheets, TheUsagePageWithoutAnAccountWithProductsAndWhenTheCloudFails)
{
    f.cloudToken.clear();
    ASSERT_TRUE(load("CloudUsageScreen", {}, QSize(600, 700)));
    ASSERT_TRUE(shown(QStringLiteral("notSignedIn")));
    // Not created at all, as opposed to hidden: without an account there is no total to show.
    EXPECT_FALSE(item(QStringLiteral("usageTotal")));
    // Without a token the page has to settle this by itself and leave the cloud alone.
    EXPECT_TRUE(f.server.http().requests().isEmpty());
    h.click(item(QStringLiteral("contactUsLink")));
    // The environment records the address instead of opening it, so no mail program starts during
    // the test.
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened.at(0).scheme(), QStringLiteral("mailto"));

    // Signed in: a section per product, each with the kinds it used.
    f.cloudToken = QStringLiteral("cloud-token");
    // Two products with different kinds in use: the first has chat and image, the second speech
    // alone.
    f.server.setCloudBodies(
        R"({"data":[{"id":"1","product":"velmora.cloud.pro","limit":10,"usage":{"chat":0.0246913,"transcription":0,"speech":0,"image":0.002,"embedding":0,"tool":0}},)"
        R"({"id":"3","product":"velmora.cloud.package","limit":4,"usage":{"chat":0,"transcription":0,"speech":2,"image":0,"embedding":0,"tool":0}}]})");
    ASSERT_TRUE(load("CloudUsageScreen", {}, QSize(600, 700)));
    // A package is headed by its id, here 3, while the other product is headed Subscription.
    // Waiting for the package also means that the list has been filled.
    ASSERT_TRUE(shown(QStringLiteral("usageHeader:Package #3")));
    EXPECT_TRUE(hidden(QStringLiteral("notSignedIn")));
    QQuickItem *subscription = item(QStringLiteral("usageHeader:Subscription"));
    ASSERT_TRUE(subscription);
    QStringList rows;
    // The rows come out in the order of this loop, not in that of the page, so the comparison
    // below says which kinds are present and nothing about their places.
    for (const char *kind : {"Chat", "Transcription", "Speech", "Image", "Embedding", "Tool"})
        if (item(QStringLiteral("usageRow:") + QLatin1String(kind)))
            rows << QLatin1String(kind);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Chat"), QStringLiteral("Speech"), QStringLiteral("Image")}))
        << "only the kinds that were used";
    h.saveShot(QStringLiteral("Accounts-CloudUsageProducts"));

    // A failed load says why and keeps nothing from before.
    f.server.failNext("GET", "/1.1/me/usage", HttpScript::text(500, "<html>down</html>"));
    ASSERT_TRUE(load("CloudUsageScreen", {}, QSize(600, 700)));
    ASSERT_TRUE(opened(QStringLiteral("cloudUsageAlert")));
    EXPECT_EQ(popupTitle(QStringLiteral("cloudUsageAlert")), QStringLiteral("HTTP 500"));
    // The account is there and just the request failed, so the page must not claim that nobody is
    // signed in.
    EXPECT_TRUE(hidden(QStringLiteral("notSignedIn")));
    // The figures of the load before must not reappear as if they were current.
    EXPECT_FALSE(item(QStringLiteral("usageTotal")));
    h.keyClick(Qt::Key_Escape);
    EXPECT_TRUE(opened(QStringLiteral("cloudUsageAlert"), false));
}

// The recent charges: a failed load says why, and Try Again shows the list.
TEST_F(AccountsSheets, TheChargesPageTriesAgainAfterAFailedLoad)
{
    f.server.setCloudBodies("{}", "[]", R"([{"id":7,"model":"gpt-4o","totalCost":0.05,"createdAt":1700000000,"details":[{"type":"input","units":10}]}])");
    // One failure is queued, so the first request gets it and the retry receives the list set
    // above.
    f.server.failNext("GET", "/1.1/charges", HttpScript::text(502, "<html>bad gateway</html>"));
    ASSERT_TRUE(load("CloudRecentChargesScreen", {}, QSize(600, 500)));
    ASSERT_TRUE(opened(QStringLiteral("recordsAlert")));
    EXPECT_EQ(popupTitle(QStringLiteral("recordsAlert")), QStringLiteral("HTTP 502"));
    clickInPopup(QStringLiteral("recordsAlert"), QStringLiteral("alertButton0"));
    ASSERT_TRUE(opened(QStringLiteral("recordsAlert"), false));
    // The button waits behind the alert, so it is looked for after the alert has fully closed.
    ASSERT_TRUE(shown(QStringLiteral("recordsRetry")));
    EXPECT_TRUE(hidden(QStringLiteral("recordRows")));
    h.click(item(QStringLiteral("recordsRetry")));
    ASSERT_TRUE(shown(QStringLiteral("recordRows")));
    EXPECT_TRUE(hidden(QStringLiteral("recordsRetry")));
    // The list holds the one charge of the scripted body, with nothing doubled by the second load.
    EXPECT_EQ(item(QStringLiteral("recordRows"))->property("count").toInt(), 1);
    // One request failed and one was made by the button; a third would mean that the page had
    // retried by itself.
    EXPECT_EQ(f.server.count("GET", "/1.1/charges"), 2);
}

} // namespace
} // namespace velmora
