// The team pages' models against the scripted team server: setting up a
// team (create root, store it once, the root token asked when root exists),
// the key and member sheets and their drafts, the dashboard (keys, members,
// spending, confirmed deletes, token resets, invitations, leaving), and
// joining from an invitation.

#include "AccountsFixture.h"

#include "support/Await.h"

#include "Velmora/Accounts/AddKeySheetModel.h"
#include "Velmora/Accounts/AddTeamViewModel.h"
#include "Velmora/Accounts/AddUserSheetModel.h"
#include "Velmora/Accounts/JoinTeamViewModel.h"
#include "Velmora/Accounts/TeamDashboardModel.h"
#include "Velmora/Accounts/TeamDashboardRows.h"
#include "Velmora/Entry/URLScheme.h"
#include "Velmora/Persistence/Database.h"
#include "Velmora/Sheets/ConfirmProvider.h"
#include "Velmora/Sheets/ErrorAlert.h"

#include "Foundation/Json.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace velmora {
namespace {

using namespace test;

// Only says that the page stopped loading, not that it succeeded, so tests also look at the
// succeeded spy or the alert. The result belongs in ASSERT_TRUE: without it a test would go on to
// check a page that is still busy.
bool settled(const AddTeamViewModel &model)
{
    return spinUntil([&] { return !model.loading(); });
}

// The rows as "kind:name:detail", for comparing a whole dashboard at once.
QStringList shownRows(const TeamDashboardRows &rows)
{
    QStringList shown;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QModelIndex at = rows.index(i);
        QString line = at.data(TeamDashboardRows::KindRole).toString();
        const QString name = at.data(TeamDashboardRows::NameRole).toString();
        const QString detail = at.data(TeamDashboardRows::DetailRole).toString();
        // A row with neither name nor detail stays a bare kind, such as "keysHeader". As soon as
        // one of them is set both colons are written, so a member without a spending badge reads
        // "user:bob:" and an empty detail still shows up in the comparison.
        if (!name.isEmpty() || !detail.isEmpty())
            line += u':' + name + u':' + detail;
        shown << line;
    }
    return shown;
}

// Walks one page through four connects against the same server: the first creates root, the second
// finds root there, the third sends a wrong token and the fourth the right one. Each relies on the
// server state left by the one before.
TEST(TeamSetup, CreatesTheAdministratorThenAsksForItsToken)
{
    AccountsFixture f;
    AddTeamViewModel page(f.environment());
    QSignalSpy succeeded(&page, &AddTeamViewModel::succeeded);
    // With no address typed there is nothing to connect to.
    EXPECT_FALSE(page.canConnect());
    EXPECT_EQ(page.actionTitle(), QStringLiteral("Create Team"));

    // Typed with blanks and a trailing slash: stored as the server was reached.
    page.setDomain(QStringLiteral("  ") + f.server.address() + QStringLiteral("/ "));
    page.connect();
    // Read before any event loop turn: connect() has only started its request, so the page must
    // already refuse a second one.
    EXPECT_FALSE(page.canConnect()) << "one connect at a time";
    ASSERT_TRUE(settled(page));
    ASSERT_EQ(succeeded.size(), 1);
    ASSERT_EQ(f.teams().size(), 1u);
    const auto team = f.teams().front();
    // The blanks and the slash typed above must not reach the store, because a team is found again
    // by its exact address and a variant would become a second team.
    EXPECT_EQ(team->domain(), f.server.address());
    EXPECT_EQ(team->token(), f.server.rootToken());
    EXPECT_FALSE(team->name());
    EXPECT_EQ(succeeded.at(0).at(0).toString(), AccountsFixture::idOf(team));
    // The list of teams is reloaded once for the one team stored.
    EXPECT_EQ(f.reloads, 1);

    // The server has its administrator now: its token is asked for.
    page.connect();
    // The page is no longer loading, but this connect did not succeed: it ends by showing the
    // token field and changing the button's title.
    ASSERT_TRUE(settled(page));
    EXPECT_TRUE(page.showRootToken());
    EXPECT_EQ(page.actionTitle(), QStringLiteral("Join Team"));
    EXPECT_EQ(page.alert()->errorMessage(), QStringLiteral("root user existed, please input root token"));

    page.setRootToken(QStringLiteral("not-a-token"));
    page.connect();
    ASSERT_TRUE(settled(page));
    EXPECT_EQ(page.alert()->errorMessage(), QStringLiteral("invalid token (http error: 401)"));
    // Still the signal from the first connect: neither the request for a token nor the refused
    // token may announce success.
    EXPECT_EQ(succeeded.size(), 1);

    page.setRootToken(f.server.rootToken());
    page.connect();
    ASSERT_TRUE(settled(page));
    EXPECT_EQ(succeeded.size(), 2);
    EXPECT_EQ(f.teams().size(), 1u) << "the same address is the same team";

    // The drafts come back; the root token does not.
    AddTeamViewModel again(f.environment());
    // A second model over the same environment reads what the first one kept. The root token is
    // left out of the drafts, and the page again starts without the field for it.
    EXPECT_EQ(again.domain(), page.domain());
    EXPECT_TRUE(again.rootToken().isEmpty());
    EXPECT_FALSE(again.showRootToken());
}

// The command has an HTTPS and an HTTP form, and the TLS domain feeds both the command and the
// server address. The steps check which of these values follow each other and which stay as the
// user left them.
TEST(TeamSetup, CommandsFollowTheSchemeAndTheTlsDomain)
{
    AccountsFixture f;
    AddTeamViewModel page(f.environment());
    EXPECT_EQ(page.scheme(), QStringLiteral("https"));
    EXPECT_EQ(page.shownCommand(), QStringLiteral("docker run -d --name velmorad -e TLS_DOMAIN= -p 443:443 -p 80:80 "
                                                  "-v /srv/data:/opt/db -v /srv/certs:/opt/certs velmora/velmorad"));
    // Under HTTPS the command above ends its variable at "TLS_DOMAIN=", so there is nothing useful
    // to copy until a domain is set.
    EXPECT_FALSE(page.canCopy());

    page.setTlsDomain(QStringLiteral("https://https://team.example.org"));
    EXPECT_EQ(page.tlsDomain(), QStringLiteral("team.example.org"));
    EXPECT_EQ(page.domain(), QStringLiteral("https://team.example.org"));
    EXPECT_EQ(page.commandDomain(), QStringLiteral("team.example.org"));
    // The copied command lists port 80 before 443, while the shown one has them the other way
    // round, so each text is written out in full instead of being derived from the other.
    EXPECT_EQ(page.copyText(), QStringLiteral("docker run -d --name velmorad -e TLS_DOMAIN=team.example.org -p 80:80 "
                                              "-p 443:443 -v /srv/data:/opt/db -v /srv/certs:/opt/certs velmora/velmorad"));
    EXPECT_TRUE(page.canCopy());

    // From here the address is the user's own. Changing the scheme may rewrite the command but
    // must not overwrite this edit.
    page.setDomain(QStringLiteral("https://edited.example.org"));
    page.setScheme(QStringLiteral("http"));
    // Without TLS the variable, port 443 and the certificate volume all drop out. No domain is
    // needed any more, so shown and copied text are the same and copying is allowed.
    const QString plain = QStringLiteral("docker run -d --name velmorad -p 80:80 -v /srv/data:/opt/db velmora/velmorad");
    EXPECT_EQ(page.shownCommand(), plain);
    EXPECT_EQ(page.copyText(), plain);
    EXPECT_TRUE(page.canCopy());

    // Back to HTTPS: the TLS domain returns, the address stays as edited.
    page.setScheme(QStringLiteral("https"));
    EXPECT_EQ(page.commandDomain(), QStringLiteral("team.example.org"));
    EXPECT_EQ(page.domain(), QStringLiteral("https://edited.example.org"));
    // The temporary model reads the TLS domain back from the environment, so it is kept as a
    // draft.
    EXPECT_EQ(AddTeamViewModel(f.environment()).tlsDomain(), QStringLiteral("team.example.org"));
}

TEST(TeamSetup, PlainHttpToAnotherMachineIsAskedFirst)
{
    AccountsFixture f;
    AddTeamViewModel page(f.environment());
    page.setDomain(QStringLiteral("http://10.0.0.2:8080/"));
    page.connect();
    // A filled insecureAddress is the question to the user, and it names the address without its
    // trailing slash. connect() returns with nothing under way until that question is answered.
    EXPECT_EQ(page.insecureAddress(), QStringLiteral("http://10.0.0.2:8080"));
    EXPECT_FALSE(page.loading());
    page.cancelInsecure();
    EXPECT_TRUE(page.insecureAddress().isEmpty());
    EXPECT_TRUE(f.server.http().requests().isEmpty()) << "nothing is sent before the user agrees";

    // This machine's own server needs no question.
    page.setDomain(f.server.address());
    // Also plain http, yet connect() goes straight on: the question depends on the host, not on
    // the scheme alone.
    page.connect();
    EXPECT_TRUE(page.insecureAddress().isEmpty());
    ASSERT_TRUE(settled(page));
    EXPECT_EQ(f.teams().size(), 1u);
}

TEST(TeamSetup, ATokenThatCannotBeStoredIsShown)
{
    AccountsFixture f;
    AddTeamViewModel page(f.environment());
    QSignalSpy succeeded(&page, &AddTeamViewModel::succeeded);
    // Set before connect(), so that the server creates its administrator but the keyring then
    // refuses the token. At that point the server's side is done and cannot simply be repeated.
    f.secrets.refuseWrites = true;
    page.setDomain(f.server.address());
    page.connect();
    ASSERT_TRUE(settled(page));
    // Success means that the team is stored with its token, so nothing is announced here and the
    // page stays open to show the token.
    EXPECT_TRUE(succeeded.isEmpty());
    EXPECT_EQ(page.unsavedToken(), f.server.rootToken()) << "the only copy of the administrator's token";
    EXPECT_FALSE(page.unsavedReason().isEmpty());
    // Dismissing clears the token from the model, so it has to come after the user has copied it.
    page.dismissUnsavedToken();
    EXPECT_TRUE(page.unsavedToken().isEmpty());
}

// The key draft is kept per team and the name draft is shared by all teams. One sheet writes them,
// a second looks at them from another team, and a third comes back to the first team and sends the
// key.
TEST(TeamSheets, KeyDraftsBelongToTheirTeam)
{
    AccountsFixture f;
    // The administrator has to exist before its token can be stored with the team.
    f.server.createRoot();
    const QString first = AccountsFixture::idOf(f.storedTeam(f.server.rootToken()));
    // This team only needs an id of its own. No request goes to its address, so any address and
    // token will do.
    const QString second = AccountsFixture::idOf(StoredTeam::upsert(QStringLiteral("https://other.example"), QStringLiteral("t"), f.context()));
    {
        AddKeySheetModel sheet(f.environment());
        sheet.setTeamId(first);
        sheet.setName(QStringLiteral("Shared"));
        sheet.setKey(QStringLiteral("  sk-a b\n"));
        EXPECT_EQ(sheet.key(), QStringLiteral("sk-a b")) << "trimmed at the ends only";
    } // closed: the draft is kept
    AddKeySheetModel other(f.environment());
    other.setTeamId(second);
    EXPECT_TRUE(other.key().isEmpty()) << "a key typed for one team is never offered to another";
    EXPECT_EQ(other.name(), QStringLiteral("Shared"));
    // The name came along but the key did not, and a key is what the sheet needs before it can
    // add.
    EXPECT_FALSE(other.canAdd());

    AddKeySheetModel sheet(f.environment());
    QSignalSpy added(&sheet, &AddKeySheetModel::added);
    sheet.setTeamId(first);
    EXPECT_EQ(sheet.key(), QStringLiteral("sk-a b"));
    sheet.setName(QString());
    EXPECT_TRUE(sheet.canAdd()) << "an empty name is sent as it is";
    sheet.add();
    // The request is still under way, so a second press cannot add the key twice.
    EXPECT_FALSE(sheet.canAdd());
    ASSERT_TRUE(spinUntil([&] { return !added.isEmpty(); }));
    ASSERT_EQ(f.server.keys().size(), 1);
    EXPECT_EQ(f.server.keys().at(0).key, QStringLiteral("sk-a b"));
    EXPECT_EQ(f.server.keys().at(0).name, QString());
    // The signal carries the new key as a map, so the receiver has its values without asking the
    // server again.
    EXPECT_EQ(added.at(0).at(0).toMap().value(QStringLiteral("key")).toString(), QStringLiteral("sk-a b"));
    EXPECT_TRUE(sheet.key().isEmpty());
    // Key drafts are kept in the keyring, under an account name made from the team's id. Clearing
    // only the field would leave the key behind there.
    EXPECT_FALSE(f.secrets.read(AddKeySheetModel::draftAccount(first))) << "the draft is gone";

    // A team that is not stored has no address: nothing is sent.
    AddKeySheetModel lost(f.environment());
    // No team id was set, so the sheet has no stored team to take an address from.
    lost.setKey(QStringLiteral("sk-x"));
    lost.add();
    ASSERT_TRUE(spinUntil([&] { return lost.alert()->showAlert(); }));
    EXPECT_EQ(lost.alert()->errorMessage(), QStringLiteral("Invalidate domain"));
    // A failed add keeps the typed key, so the user can try again without finding it once more.
    EXPECT_EQ(lost.key(), QStringLiteral("sk-x"));
}

TEST(TeamSheets, MembersAreMadeFromANameAndHandedOn)
{
    AccountsFixture f;
    f.server.createRoot();
    const QString team = AccountsFixture::idOf(f.storedTeam(f.server.rootToken()));
    AddUserSheetModel sheet(f.environment());
    QSignalSpy added(&sheet, &AddUserSheetModel::added);
    sheet.setTeamId(team);
    EXPECT_FALSE(sheet.canAdd());
    sheet.setName(QStringLiteral("  "));
    EXPECT_TRUE(sheet.canAdd()) << "blanks count as a name";

    // The server's own words, as in the key sheet.
    f.server.failNext("POST", "/1/users", HttpScript::json(200, R"({"error":"name taken"})"));
    // The scripted reply has status 200 with an error in its body. The sheet must read the body to
    // notice the failure; going by the status alone would report a member who was never made.
    sheet.add();
    ASSERT_TRUE(spinUntil([&] { return sheet.alert()->showAlert(); }));
    EXPECT_EQ(sheet.alert()->errorMessage(), QStringLiteral("name taken"));
    EXPECT_EQ(AddUserSheetModel(f.environment()).name(), QStringLiteral("  ")) << "the draft stays";

    sheet.setName(QStringLiteral("alice"));
    sheet.add();
    ASSERT_TRUE(spinUntil([&] { return !added.isEmpty(); }));
    ASSERT_EQ(added.size(), 1);
    const QVariantMap user = added.at(0).at(0).toMap();
    EXPECT_EQ(user.value(QStringLiteral("name")).toString(), QStringLiteral("alice"));
    // The token is made by the server, and the new member is the last in its list. The signal
    // passes the token on, since the receiver needs it to invite the member.
    EXPECT_EQ(user.value(QStringLiteral("token")).toString(), f.server.members().last().token);
    // Success clears the draft, so the next sheet does not offer the same name again.
    EXPECT_TRUE(AddUserSheetModel(f.environment()).name().isEmpty());
}

// Gives each test a server with root, alice, bob and two keys, and a dashboard that has not loaded
// yet. The member order matters: the dashboard is declared after the fixture and the confirm
// provider, so it is destroyed before the objects it points to.
class TeamDashboardTest : public testing::Test {
protected:
    AccountsFixture f;
    ConfirmProvider confirm;
    std::unique_ptr<TeamDashboardModel> dashboard;
    std::shared_ptr<StoredTeam> team;
    FakeTeamServer::Member alice, bob;

    void SetUp() override
    {
        // Root comes first and so has id 1, which the spending below and the root token reset use.
        // bob is added last, so members().last() means bob in the tests.
        f.server.createRoot();
        f.server.addKey(QStringLiteral("OpenAI"), QStringLiteral("sk-proj-0123456789abcdef"));
        // No name and only five characters: this key covers the "Unnamed" label and the short form
        // of the mask.
        f.server.addKey(std::nullopt, QStringLiteral("short"));
        // alice and bob are copies taken now. After a reset, bob.token is still the old token,
        // which lets a test see that the server's token has changed.
        alice = f.server.addMember(QStringLiteral("alice"));
        bob = f.server.addMember(QStringLiteral("bob"));
        // Nine decimals, one more than the badge shows: "0.123456789" is cut to "$0.12345678" and
        // not rounded up to "$0.12345679".
        f.server.setSpending(alice.id, QStringLiteral("0.123456789"));
        f.server.setSpending(1, QStringLiteral("2"));
        team = f.storedTeam(f.server.rootToken());
        dashboard = std::make_unique<TeamDashboardModel>(f.environment());
        dashboard->setTeamId(AccountsFixture::idOf(team));
        dashboard->setConfirmProvider(&confirm);
    }

    bool confirmShown() { return spinUntil([&] { return confirm.showing(); }); }
    // Waits for both conditions: an open question means that the action has not been decided, and
    // a running call means that its result is not in the rows yet.
    bool quiet() { return spinUntil([&] { return !dashboard->loading() && confirm.count() == 0; }); }
};

TEST_F(TeamDashboardTest, ShowsKeysMembersAndSpending)
{
    // Checked before the first load: the title comes from what is stored here, not from an answer
    // of the server.
    EXPECT_EQ(dashboard->title(), f.server.address());
    await(dashboard->loadNow());
    EXPECT_TRUE(dashboard->administrator());
    // The long key keeps its first six and last four characters, "sk-pro*****cdef". "short" keeps
    // one at each end, "s*****t", since six and four would give all of it away. bob has no
    // spending and therefore an empty badge.
    EXPECT_EQ(shownRows(*dashboard->rows()),
              (QStringList{QStringLiteral("keysHeader"), QStringLiteral("key:OpenAI:sk-pro*****cdef"),
                           QStringLiteral("key:Unnamed:s*****t"), QStringLiteral("usersHeader"),
                           QStringLiteral("user:root:$2"), QStringLiteral("user:alice:$0.12345678"),
                           QStringLiteral("user:bob:"), QStringLiteral("usersFooter")}));
    // The load ends with the spending request, which runs from the first of the month to the first
    // of the next.
    EXPECT_EQ(f.server.http().requests().last().query, "from=2024-03-01&to=2024-04-01");

    // Spending that fails to load costs no message, and the last badges stay.
    f.server.failNext("GET", "/1/usages", HttpScript::text(500, "down"));
    await(dashboard->loadNow());
    // Row 5 is alice: the keys header, two keys, the members header and root come before her.
    EXPECT_EQ(shownRows(*dashboard->rows()).at(5), QStringLiteral("user:alice:$0.12345678"));
    EXPECT_FALSE(dashboard->alert()->showAlert());
}

TEST_F(TeamDashboardTest, DeletesOnlyWhatIsConfirmed)
{
    await(dashboard->loadNow());
    // The id is taken from the server's list, where the nameless key was added second.
    const qint64 shortKey = f.server.keys().at(1).id;
    dashboard->deleteKey(shortKey);
    ASSERT_TRUE(confirmShown());
    EXPECT_EQ(confirm.shownMessage(), QStringLiteral("Are you sure?"));
    EXPECT_EQ(confirm.shownConfirmLabel(), QStringLiteral("Confirm"));
    // Cancelling must leave both keys on the server, and the same delete can be asked for again
    // afterwards.
    confirm.cancelShown();
    EXPECT_EQ(f.server.keys().size(), 2);

    dashboard->deleteKey(shortKey);
    ASSERT_TRUE(confirmShown());
    confirm.acceptShown();
    ASSERT_TRUE(quiet());
    EXPECT_EQ(f.server.keys().size(), 1);
    // keyRow and userRow answer -1 when no row has that id.
    EXPECT_EQ(dashboard->rows()->keyRow(shortKey), -1);

    dashboard->deleteUser(bob.id);
    ASSERT_TRUE(confirmShown());
    confirm.acceptShown();
    ASSERT_TRUE(quiet());
    EXPECT_EQ(dashboard->rows()->userRow(bob.id), -1);
    // Root and alice are left of the three members.
    EXPECT_EQ(f.server.members().size(), 2);

    // The last key goes: "No Keys" takes its row.
    dashboard->deleteKey(f.server.keys().at(0).id);
    ASSERT_TRUE(confirmShown());
    confirm.acceptShown();
    ASSERT_TRUE(quiet());
    EXPECT_EQ(shownRows(*dashboard->rows()).mid(0, 3),
              (QStringList{QStringLiteral("keysHeader"), QStringLiteral("noKeys"), QStringLiteral("usersHeader")}));
}

TEST_F(TeamDashboardTest, AnOverlappingLoadNeverBringsBackADeletedMember)
{
    await(dashboard->loadNow());
    // A load whose member list was read before the delete answers after it.
    Json stale = Json::array();
    for (const auto &m : f.server.members())
        stale.push_back(Json{{"id", m.id}, {"name", m.name}, {"token", m.token}});
    // Despite its name, failNext here scripts a good reply: the status line goes out at once and
    // the body waits for the gate "users". That holds the load halfway, with a list that still
    // contains bob.
    f.server.failNext("GET", "/1/users", HttpScript().head(200).waitForGate("users").body(json::dump(stale)));
    dashboard->load();
    // loadNow made the first request for the members, so a count of two means that the overlapping
    // load has sent its own. Deleting earlier could let the list be read after the delete, and
    // nothing would overlap.
    ASSERT_TRUE(spinUntil([&] { return f.server.count("GET", "/1/users") == 2; }));
    await(dashboard->deleteUserNow(bob.id));
    EXPECT_TRUE(dashboard->loading()) << "the load is still under way";
    // Only now does the old list arrive, after bob's delete has finished. Taking it as it is would
    // put his row back.
    f.server.http().openGate("users");
    ASSERT_TRUE(quiet());
    EXPECT_EQ(dashboard->rows()->userRow(bob.id), -1);
    EXPECT_FALSE(dashboard->alert()->showAlert());
}

TEST_F(TeamDashboardTest, NewTokensAndInvitations)
{
    await(dashboard->loadNow());
    await(dashboard->resetTokenNow(bob.id));
    // The server's current token for bob, to compare with the copy made in SetUp.
    const QString bobToken = f.server.members().last().token;
    ASSERT_NE(bobToken, bob.token);
    EXPECT_EQ(dashboard->inviteName(), QStringLiteral("bob"));
    // The link is parsed back instead of being compared as text, which proves that the scheme
    // handler on the receiving side gets the same address and the new token.
    EXPECT_EQ(URLScheme().parse(dashboard->inviteLink()),
              std::optional<URLScheme::Action>(URLScheme::JoinTeam{f.server.address(), bobToken}));
    dashboard->dismissInvitation();
    // An invitation for an existing member uses the token she has; no reset is needed.
    dashboard->invite(alice.id);
    EXPECT_EQ(dashboard->inviteName(), QStringLiteral("alice"));

    // Root's new token replaces the stored one; the success is no error.
    await(dashboard->resetTokenNow(1));
    // Root's token is the one this dashboard signs in with. If the stored copy were not replaced,
    // the next load would be refused.
    EXPECT_EQ(f.teams().front()->token(), f.server.rootToken());
    EXPECT_EQ(dashboard->notice(), QStringLiteral("Root token updated"));
    EXPECT_FALSE(dashboard->alert()->showAlert());
    await(dashboard->loadNow());
    EXPECT_TRUE(dashboard->administrator()) << "the next load uses the new token";

    // A new token the keyring refuses is shown, so that it is not lost.
    f.secrets.refuseWrites = true;
    await(dashboard->resetTokenNow(1));
    // The server has already switched to the new token when the keyring refuses it, so the stored
    // one no longer works and showing the new one is the only way to keep access.
    EXPECT_EQ(dashboard->unsavedToken(), f.server.rootToken());
}

TEST_F(TeamDashboardTest, LeavingForgetsTheTeamHereOnly)
{
    await(dashboard->loadNow());
    QSignalSpy closed(dashboard.get(), &TeamDashboardModel::closed);
    // Counted after the load, so that the comparison at the end sees only requests made by
    // leaving.
    const auto sent = f.server.http().requests().size();
    dashboard->exitTeam();
    ASSERT_TRUE(confirmShown());
    confirm.cancelShown();
    EXPECT_EQ(f.teams().size(), 1u);

    dashboard->exitTeam();
    ASSERT_TRUE(confirmShown());
    confirm.acceptShown();
    ASSERT_TRUE(spinUntil([&] { return !closed.isEmpty(); }));
    EXPECT_TRUE(f.teams().empty());
    EXPECT_FALSE(f.context().hasChanges()) << "gone from the store, not only from the list";
    EXPECT_TRUE(f.secrets.accounts.empty()) << "its token with it";
    EXPECT_EQ(f.server.http().requests().size(), sent) << "the server is not told";
    EXPECT_EQ(f.server.members().size(), 3);
}

// The team's token goes before its row: a keyring that refuses to remove it
// keeps the team, and the page says why.
TEST_F(TeamDashboardTest, LeavingWhileTheKeyringRefusesKeepsTheTeam)
{
    await(dashboard->loadNow());
    QSignalSpy closed(dashboard.get(), &TeamDashboardModel::closed);
    // A copy of the whole keyring, to compare with after the failed attempt. It must not be empty,
    // or the comparison would also pass if no token had been stored at all.
    const auto tokens = f.secrets.accounts;
    ASSERT_FALSE(tokens.empty());
    f.secrets.refuseRemovals = true;
    dashboard->exitTeam();
    ASSERT_TRUE(confirmShown());
    confirm.acceptShown();
    // Waits for the alert, because closed is not expected in this case and waiting for it would
    // only time out.
    ASSERT_TRUE(spinUntil([&] { return dashboard->alert()->showAlert(); }));
    EXPECT_TRUE(dashboard->alert()->errorMessage().contains(QStringLiteral("The keyring is locked")))
        << dashboard->alert()->errorMessage().toStdString();
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_EQ(f.teams().size(), 1u);
    EXPECT_EQ(f.secrets.accounts, tokens);
    // No delete may stay pending in the context: a later, unrelated save would carry it out and
    // remove the team after all.
    EXPECT_FALSE(f.context().hasChanges());
}

// The token goes first; when the save that deletes the team then fails, the
// team is still stored, and so is its token.
TEST_F(TeamDashboardTest, LeavingWhenTheSaveFailsKeepsTheTeamsToken)
{
    await(dashboard->loadNow());
    QSignalSpy closed(dashboard.get(), &TeamDashboardModel::closed);
    const auto tokens = f.secrets.accounts;
    ASSERT_FALSE(tokens.empty());
    // The trigger makes SQLite itself abort the delete, so the save fails for real and its message
    // reaches the alert. It is installed after the load, when the team's row is already stored.
    f.context().database().exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON \"Team\" BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
        QStringLiteral("test"));
    dashboard->exitTeam();
    ASSERT_TRUE(confirmShown());
    confirm.acceptShown();
    ASSERT_TRUE(spinUntil([&] { return dashboard->alert()->showAlert(); }));
    EXPECT_TRUE(dashboard->alert()->errorMessage().contains(QStringLiteral("disk full")))
        << dashboard->alert()->errorMessage().toStdString();
    EXPECT_TRUE(closed.isEmpty());
    // Removing the token came before the save, so equal accounts mean that it was put back. A team
    // without its token could not sign in again.
    EXPECT_EQ(f.secrets.accounts, tokens);
}

TEST_F(TeamDashboardTest, AMemberSeesOnlyTheWayOut)
{
    // Signing in with alice's token turns the same page into a member's page.
    team->setToken(alice.token);
    f.context().save();
    await(dashboard->loadNow());
    EXPECT_FALSE(dashboard->administrator());
    EXPECT_EQ(dashboard->userName(), QStringLiteral("alice"));
    EXPECT_EQ(dashboard->rows()->rowCount(), 0);
    // The three calls meant for administrators are not even tried, rather than sent and refused.
    EXPECT_EQ(f.server.count("GET", "/1/keys") + f.server.count("GET", "/1/users") + f.server.count("GET", "/1/usages"),
              0);

    // Without an address every call fails before anything is sent.
    team->setDomain(std::nullopt);
    f.context().save();
    TeamDashboardModel lost(f.environment());
    lost.setTeamId(AccountsFixture::idOf(team));
    // With neither a name nor an address there is nothing to use as the title.
    EXPECT_EQ(lost.title(), QStringLiteral("unknown"));
    await(lost.loadNow());
    EXPECT_EQ(lost.loadError(), QStringLiteral("Invalidate domain"));
}

// While nobody knows whose the token is (the first call failed), the page
// says why and offers to try again instead of passing for a member's page;
// a retry that gets through shows the administrator's page.
TEST_F(TeamDashboardTest, AFailedFirstCallShowsTheErrorAndARetry)
{
    // Answers a single call with the error; the load after this one reaches the real handler again
    // without any reset.
    f.server.failNext("GET", "/1/me", HttpScript::text(502, "<html>Bad Gateway</html>"));
    await(dashboard->loadNow());
    EXPECT_FALSE(dashboard->administrator());
    EXPECT_EQ(dashboard->loadError(), QStringLiteral("http error: 502"));
    EXPECT_FALSE(dashboard->alert()->showAlert()) << "said on the page, not in an alert too";

    await(dashboard->loadNow());
    EXPECT_TRUE(dashboard->administrator());
    EXPECT_TRUE(dashboard->loadError().isEmpty());
    // Two headers, two keys, three members and the footer make eight rows.
    EXPECT_EQ(dashboard->rows()->rowCount(), 8);

    // Once known, a later failure keeps the page and says so in the alert.
    f.server.failNext("GET", "/1/me", HttpScript::text(502, "<html>Bad Gateway</html>"));
    await(dashboard->loadNow());
    EXPECT_TRUE(dashboard->administrator());
    EXPECT_TRUE(dashboard->loadError().isEmpty());
    EXPECT_EQ(dashboard->alert()->errorMessage(), QStringLiteral("http error: 502"));
}

TEST(JoinTeam, StoresOrUpdatesTheTeamOfThatExactAddress)
{
    AccountsFixture f;
    JoinTeamViewModel page(f.environment());
    QSignalSpy joined(&page, &JoinTeamViewModel::joined);
    page.setDomain(QStringLiteral("https://team.example.org"));
    page.setToken(QStringLiteral("t1"));
    // The default port is written out, so the user sees exactly which server will be contacted.
    EXPECT_EQ(page.serverText(), QStringLiteral("https://team.example.org:443"));
    page.join();
    // No waiting here: join() stores the team and emits joined before it returns.
    ASSERT_EQ(joined.size(), 1);
    const auto first = f.teams().front();
    // The id is copied now, to show later that joining again updates this team in place. A new id
    // would make it a different team to everything that refers to it.
    const QUuid id = *first->id();

    page.setToken(QStringLiteral("t2"));
    page.join();
    ASSERT_EQ(f.teams().size(), 1u);
    EXPECT_EQ(f.teams().front()->token(), QStringLiteral("t2"));
    EXPECT_EQ(f.teams().front()->id(), id);

    page.setDomain(QStringLiteral("https://Team.example.org"));
    page.join();
    EXPECT_EQ(f.teams().size(), 2u) << "addresses match exactly";
    // One reload for each join that worked: "t1", "t2" and the address with the capital T.
    EXPECT_EQ(f.reloads, 3);

    // A failed join says so, and the page stays.
    f.secrets.refuseWrites = true;
    page.setDomain(QStringLiteral("https://third.example.org"));
    page.join();
    // Still the three joins from before; the refused one emits nothing.
    EXPECT_EQ(joined.size(), 3);
    EXPECT_TRUE(page.alert()->showAlert());
    EXPECT_TRUE(page.alert()->errorMessage().contains(QStringLiteral("could not be joined")));
    f.secrets.refuseWrites = false;

    // Plain http elsewhere is refused; this machine is not elsewhere.
    page.setDomain(QStringLiteral("http://team.example.org"));
    // The refusal is known as soon as the address is set, so the page can explain it before the
    // user tries to join.
    EXPECT_FALSE(page.canJoin());
    EXPECT_FALSE(page.refusal().isEmpty());
    page.setDomain(f.server.address());
    EXPECT_TRUE(page.canJoin());
}

} // namespace
} // namespace velmora
