// The cloud and team screens as real QML offscreen, against the scripted
// team server: an invitation link's sheet joins the team, the used-up quota
// sheet shows its figures, and the providers page sets up a team, opens its
// dashboard, adds and deletes a key after the question, and leaves the team.

#include "AccountsFixture.h"

#include "support/Await.h"
#include "support/qml/QmlHarness.h"

#include "Velmora/Entry/LinkActions.h"
#include "Velmora/Entry/URLScheme.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/ProviderSettings/ProvidersListViewModel.h"
#include "Velmora/Sheets/GlobalSheet.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

namespace velmora {
namespace {

using namespace test;

// The providers page of the settings window over the test's store.
struct ProvidersPage {
    // Members are built in this order and destroyed in reverse. The list comes last because its
    // environment holds the addresses of the three before it.
    NotificationBus bus;
    SettingsStore shared;
    Credentials credentials;
    ProvidersListViewModel list;

    // The language flag decides whether the page offers to set up a team: with true the tests
    // click that entry, with false they expect it hidden.
    ProvidersPage(AccountsFixture &f, bool chinese)
        : shared(f.dir.filePath(QStringLiteral("shared.sqlite"))),
          credentials(&f.secrets, shared, f.standard),
          list(environment(f, chinese))
    {
    }
    // Runs inside the constructor's initializer list, so it may use just the members declared
    // before the list.
    ProviderSettingsEnvironment environment(AccountsFixture &f, bool chinese)
    {
        ProviderSettingsEnvironment env;
        env.context = &f.context();
        env.bus = &bus;
        env.sharedSuite = &shared;
        env.credentials = &credentials;
        env.prefersChineseLanguage = [chinese] { return chinese; };
        env.reloadModels = []() -> QCoro::Task<> { co_return; };
        return env;
    }
    // Hands the list to the screen as a required property. The QML keeps pointing at it, so a test
    // declares its page before the harness, which then goes first.
    bool load(QmlHarness &h)
    {
        return h.loadData(R"(
            import QtQuick
            import Velmora.ProviderSettings
            Item {
                required property ProvidersListViewModel list
                ProvidersListSettingsScreen { anchors.fill: parent; viewModel: list }
            }
        )", {{QStringLiteral("list"), QVariant::fromValue(&list)}}, QSize(700, 1500));
    }
};

// Screens made by QML (as the application makes them) work on the test's
// store and server while it lives; afterwards on nothing at all.
class AccountsScreens : public testing::Test {
protected:
    // Outlives the harness, which is a local of the test body, so a screen being torn down still
    // finds its store and server.
    AccountsFixture f;
    QStringList warnings;

    void SetUp() override
    {
        // Installs a function, not a finished environment: each call builds a new one from the
        // fixture, whose token is read through a callback when it is asked for.
        AccountsEnvironment::setApplication([this] { return f.environment(); });
    }
    void TearDown() override
    {
        // The installed function captured this fixture, so it has to be replaced before the
        // fixture is destroyed. The sheet is shared by the whole process and would otherwise still
        // be up when the next test starts.
        AccountsEnvironment::setApplication([] { return AccountsEnvironment(); });
        GlobalSheet::shared().dismiss();
    }
    // Every warning of the engine (a binding that read null, say) fails the test.
    void watch(QmlHarness &h)
    {
        // Only collects; a test has to check the list at its end. The harness is gone before the
        // list is, so the captured pointer stays valid while the engine can emit.
        QObject::connect(&h.engine(), &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const QQmlError &error : list)
                warnings << error.toString();
        });
    }
    bool shown(QmlHarness &h, const char *name)
    {
        // Looks the item up again on every turn, as QML may create it late. A size is awaited too,
        // because an item can be visible before layout has given it an area to click.
        return spinUntil([&] {
            h.settle();
            auto *item = h.find<QQuickItem>(QString::fromLatin1(name));
            return item && item->isVisible() && item->width() > 0 && item->height() > 0;
        });
    }
    // A stack's pages stand still (no push or pop under way).
    bool settledStack(QmlHarness &h, const char *name = "teamStack")
    {
        // A stack that does not exist yet counts as moving, so the wait goes on until it is there.
        return spinUntil([&] {
            h.settle();
            QQuickItem *stack = item(h, name);
            return stack && !stack->property("busy").toBool();
        });
    }
    // A popup (an alert, a sheet) is open.
    bool opened(QmlHarness &h, const char *name)
    {
        // Looked up as a QObject because a popup is not an item. Its "opened" turns true once the
        // enter transition has ended, so a click that follows meets a popup standing still.
        return spinUntil([&] {
            h.settle();
            QObject *popup = h.find<QObject>(QString::fromLatin1(name));
            return popup && popup->property("opened").toBool();
        });
    }
    QQuickItem *item(QmlHarness &h, const char *name) { return h.find<QQuickItem>(QString::fromLatin1(name)); }
    void type(QmlHarness &h, const char *name, const QString &text)
    {
        // ASSERT_TRUE leaves just this helper, which must therefore return void. The click gives
        // the field the focus that the typed keys go to.
        QQuickItem *field = item(h, name);
        ASSERT_TRUE(field) << name;
        h.click(field);
        h.typeText(text);
    }
};

// Follows an invitation from link to stored team, then reuses the same container for the quota
// sheet.
TEST_F(AccountsScreens, AnInvitationLinkJoinsThroughTheAppWideSheet)
{
    QmlHarness h;
    watch(h);
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.Sheets
        Rectangle {
            width: 720; height: 640
            GlobalSheetContainer { objectName: "container" }
        }
    )")) << h.errors().toStdString();

    // What the main window does with an accepted invitation.
    const QString link = URLScheme::teamInvitation(f.server.address(), QStringLiteral("member-token"));
    // The link is made and parsed again, instead of passing address and token on directly, so that
    // the round trip through the scheme is covered as well.
    const auto action = URLScheme().parse(link);
    // Checked before std::get, which throws when the variant holds another kind of action.
    ASSERT_TRUE(action && std::holds_alternative<URLScheme::JoinTeam>(*action));
    const auto &team = std::get<URLScheme::JoinTeam>(*action);
    GlobalSheet::shared().showTeam(LinkActions::teamServerAddress(team.domain).toString(), team.token);

    ASSERT_TRUE(shown(h, "joinButton"));
    EXPECT_EQ(item(h, "joinServer")->property("text").toString(), f.server.address());
    h.saveShot(QStringLiteral("Accounts-JoinSheet"));
    h.click(item(h, "joinButton"));
    // The sheet going away marks the end of the join, so the store is read after this wait.
    ASSERT_TRUE(spinUntil([&] { return GlobalSheet::shared().currentKind() == GlobalSheet::None; }));
    ASSERT_EQ(f.teams().size(), 1u);
    EXPECT_EQ(f.teams().front()->token(), QStringLiteral("member-token"));
    EXPECT_TRUE(f.server.http().requests().isEmpty()) << "joining asks the server nothing";

    // The used-up quota: the sheet asks the cloud and shows the figures.
    f.server.setCloudBodies(R"({"data":[{"id":"1","product":"p","limit":1,"usage":{"chat":0.002,"transcription":0,"speech":0,"image":0.001,"embedding":0,"tool":0}}]})");
    GlobalSheet::shared().show(GlobalSheet::InsufficientQuota);
    ASSERT_TRUE(shown(h, "quotaTotal"));
    // The text may be there before the answer is, hence the wait on its content: chat 0.002 is
    // 1,000 tokens and image 0.001 is 500, together 1,500.
    ASSERT_TRUE(spinUntil([&] {
        return item(h, "quotaTotal")->property("text").toString().startsWith(QStringLiteral("1,500 "));
    }));
    EXPECT_EQ(item(h, "figure:Images")->property("text").toString(), QStringLiteral("500"));
    EXPECT_TRUE(item(h, "dismissGlobalSheetButton"));
    h.saveShot(QStringLiteral("Accounts-QuotaSheet"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// Walks the whole life of a team in one window. Each step leans on the state the one before left,
// so the waits are assertions that end the test.
TEST_F(AccountsScreens, SetUpATeamFromTheProvidersPageThenLeaveIt)
{
    ProvidersPage page(f, /*chinese=*/true);
    QmlHarness h;
    watch(h);
    ASSERT_TRUE(page.load(h)) << h.errors().toStdString();

    ASSERT_TRUE(shown(h, "addTeamButton"));
    h.click(item(h, "addTeamButton"));
    ASSERT_TRUE(shown(h, "continueButton"));
    h.saveShot(QStringLiteral("Accounts-TeamIntro"));
    h.click(item(h, "continueButton"));
    // The pushed page has to stand still before its field is clicked, or the click could land
    // where the field no longer is.
    ASSERT_TRUE(settledStack(h));
    ASSERT_TRUE(shown(h, "domainField"));
    type(h, "domainField", f.server.address());
    h.saveShot(QStringLiteral("Accounts-AddTeam"));
    // The button depends on the address typed, and the binding may need a few turns of the loop.
    ASSERT_TRUE(spinUntil([&] { return item(h, "connectButton")->isEnabled(); }));
    h.click(item(h, "connectButton"));

    // Stored, the sheet closes and the new team's dashboard opens.
    ASSERT_TRUE(shown(h, "addKeyButton"));
    // Another stack than the one in the sheet: this one belongs to the providers page, and it
    // pushes the dashboard.
    ASSERT_TRUE(settledStack(h, "navigationStack"));
    ASSERT_EQ(f.teams().size(), 1u);
    // No administrator was created beforehand, so the token stored is the one the server gave out
    // during this connection.
    EXPECT_EQ(f.teams().front()->token(), f.server.rootToken());
    // The sheet still exists as an object after closing, so it is its visibility that is checked,
    // not its absence.
    EXPECT_FALSE(h.find<QObject>(QStringLiteral("addTeamSheet"))->property("visible").toBool());
    EXPECT_TRUE(shown(h, "userRow:root"));

    h.click(item(h, "addKeyButton"));
    ASSERT_TRUE(shown(h, "keyValueField"));
    type(h, "keyNameField", QStringLiteral("Team key"));
    type(h, "keyValueField", QStringLiteral("sk-team-key-0123456789"));
    h.saveShot(QStringLiteral("Accounts-AddKey"));
    h.click(item(h, "saveKeyButton"));
    ASSERT_TRUE(spinUntil([&] { return f.server.keys().size() == 1; }));
    // The server chose the id, so the row's name is built from what the server now holds.
    const QByteArray keyRow = "keyRow:" + QByteArray::number(f.server.keys().at(0).id);
    ASSERT_TRUE(shown(h, keyRow.constData())) << "the dashboard loads again when the sheet closes";
    h.saveShot(QStringLiteral("Accounts-Dashboard"));

    // Delete, after the question.
    h.click(item(h, "rowMenu:Team key"));
    // The row's menu makes its entries reachable only once it is open.
    ASSERT_TRUE(shown(h, "deleteKeyItem"));
    h.click(item(h, "deleteKeyItem"));
    ASSERT_TRUE(opened(h, "confirmAlert"));
    h.saveShot(QStringLiteral("Accounts-ConfirmDelete"));
    // The second button agrees. The wait is on the server's own list, which shows that the
    // deletion reached it and was not just drawn on the page.
    h.click(item(h, "alertButton1"));
    ASSERT_TRUE(spinUntil([&] { return f.server.keys().isEmpty(); }));
    ASSERT_TRUE(shown(h, "exitTeamButton"));

    h.click(item(h, "exitTeamButton"));
    ASSERT_TRUE(opened(h, "confirmAlert"));
    h.click(item(h, "alertButton1"));
    // Leaving is judged by the store, which has to be empty before the page is looked at.
    ASSERT_TRUE(spinUntil([&] { return f.teams().empty(); }));
    ASSERT_TRUE(shown(h, "addTeamButton")) << "the page of a team left goes away";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// A team joined in any language opens again from the providers page (the
// set-up entry stays with the Chinese interface), and a dashboard whose
// first call fails says why and tries again instead of showing a member's page.
TEST_F(AccountsScreens, AStoredTeamOpensInEveryLanguageAndItsFailedLoadRetries)
{
    // The token exists once the administrator has been created, so this comes before the team is
    // stored with it.
    f.server.createRoot();
    f.storedTeam(f.server.rootToken());
    ProvidersPage page(f, /*chinese=*/false);
    QmlHarness h;
    watch(h);
    ASSERT_TRUE(page.load(h)) << h.errors().toStdString();

    const QByteArray teamRow = "teamRow:" + f.server.address().toUtf8();
    ASSERT_TRUE(shown(h, teamRow.constData()));
    // Read without waiting: the team's row is already shown, so the page has been laid out.
    EXPECT_FALSE(item(h, "addTeamButton")->isVisible());

    // Queued before the click, because opening the dashboard sends this request at once. It spoils
    // one answer, and the retry below gets the regular one.
    f.server.failNext("GET", "/1/me", HttpScript::text(502, "<html>Bad Gateway</html>"));
    h.click(item(h, teamRow.constData()));
    ASSERT_TRUE(shown(h, "retryLoadButton"));
    ASSERT_TRUE(settledStack(h, "navigationStack"));
    EXPECT_TRUE(item(h, "teamLoadErrorText")->property("text").toString().contains(u"http error: 502"));
    // The reason stands on the page itself, so the alert must not open as well and say it twice.
    EXPECT_FALSE(h.find<QObject>(QStringLiteral("teamAlert"))->property("opened").toBool());
    h.saveShot(QStringLiteral("Accounts-DashboardLoadError"));
    h.click(item(h, "retryLoadButton"));
    ASSERT_TRUE(shown(h, "addKeyButton"));
    // The error text goes away with the successful load instead of staying above the dashboard.
    EXPECT_FALSE(item(h, "teamLoadError")->isVisible());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// The dashboard of a server that does not say whose the token is says why, in
// these words; its Try Again is off while its call runs (a click and Space
// then ask nothing more), and on again once that call has failed too.
TEST_F(AccountsScreens, TryAgainIsOffWhileItsCallRuns)
{
    f.server.createRoot();
    f.storedTeam(f.server.rootToken());
    ProvidersPage page(f, /*chinese=*/false);
    QmlHarness h;
    watch(h);
    ASSERT_TRUE(page.load(h)) << h.errors().toStdString();
    const QByteArray teamRow = "teamRow:" + f.server.address().toUtf8();
    ASSERT_TRUE(shown(h, teamRow.constData()));
    f.server.failNext("GET", "/1/me", HttpScript::text(502, "<html>Bad Gateway</html>"));
    h.click(item(h, teamRow.constData()));
    ASSERT_TRUE(shown(h, "retryLoadButton"));
    ASSERT_TRUE(settledStack(h, "navigationStack"));
    const QString said = QStringLiteral("Velmora could not ask the team server who you are: http error: 502");
    EXPECT_EQ(item(h, "teamLoadErrorText")->property("text").toString(), said);
    // The pointer is kept through the failure and the second call, so the button has to remain the
    // same item while it is off and on again.
    QQuickItem *retry = item(h, "retryLoadButton");
    EXPECT_EQ(retry->property("text").toString(), QStringLiteral("Try Again"));
    EXPECT_TRUE(retry->isEnabled());
    // The baseline for the counts that follow: opening the dashboard asked once.
    EXPECT_EQ(f.server.count("GET", "/1/me"), 1);

    // The answer is held back until the gate opens, which keeps the call running for as long as
    // the test needs to try the button.
    f.server.failNext("GET", "/1/me",
                      HttpScript().waitForGate("me").head(502, {{"Content-Type", "text/html"}}).body("<html>Bad Gateway</html>"));
    h.click(retry);
    // First the request has to arrive, then the button is seen to be off; checked the other way
    // round, a button switched off without asking would pass unnoticed for a while.
    ASSERT_TRUE(spinUntil([&] { h.settle(); return f.server.count("GET", "/1/me") == 2; }));
    ASSERT_TRUE(spinUntil([&] { h.settle(); return !retry->isEnabled(); }));
    h.click(retry);
    // The keyboard is a second way to press the button, so it is tried apart from the click.
    retry->forceActiveFocus();
    h.keyClick(Qt::Key_Space);
    // A request that must not come cannot be awaited, so a fixed time is given in which it would
    // have arrived.
    QTest::qWait(200);
    h.settle();
    EXPECT_EQ(f.server.count("GET", "/1/me"), 2) << "asked again while its call ran";
    f.server.http().openGate("me");
    ASSERT_TRUE(spinUntil([&] { h.settle(); return retry->isEnabled(); }));
    EXPECT_EQ(item(h, "teamLoadErrorText")->property("text").toString(), said);
    // No failure is queued any more, so this third call succeeds and brings up the dashboard.
    h.click(retry);
    ASSERT_TRUE(shown(h, "addKeyButton"));
    EXPECT_EQ(f.server.count("GET", "/1/me"), 3);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_F(AccountsScreens, SettingsPagesOfTheCloudAccount)
{
    // The first body answers the usage page and the third the recent charges, so both pages of the
    // loop are served by one setting.
    f.server.setCloudBodies(
        R"({"data":[{"id":"1","product":"p","limit":10,"usage":{"chat":0.0246913,"transcription":0,"speech":0,"image":0,"embedding":0,"tool":0}}]})",
        "[]", R"([{"id":7,"model":"gpt-4o","totalCost":0.05,"createdAt":1700000000,"details":[{"type":"input","units":10}]}])");
    // Each page gets an engine of its own, so nothing found by name can be left over from the page
    // before.
    for (const char *screen : {"CloudUsageScreen", "CloudRecentChargesScreen"}) {
        SCOPED_TRACE(screen);
        QmlHarness h;
        watch(h);
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Accounts/%1.qml").arg(QLatin1String(screen))), {},
                           QSize(600, 500)))
            << h.errors().toStdString();
        ASSERT_TRUE(shown(h, QByteArray(screen) == "CloudUsageScreen" ? "usageTotal" : "recordRows"));
        h.saveShot(QStringLiteral("Accounts-") + QLatin1String(screen));
    }
    // The environment reads the token through a callback, so clearing it here is enough for the
    // next page to find no account.
    f.cloudToken.clear();
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Accounts/CloudRecentChargesScreen.qml")), {},
                       QSize(600, 500)));
    EXPECT_TRUE(shown(h, "recordsNotSignedIn")) << "no endless spinner without an account";
    EXPECT_FALSE(item(h, "recordsLoading")->isVisible());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

} // namespace
} // namespace velmora
