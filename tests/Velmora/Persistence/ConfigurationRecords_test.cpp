// Provider, MCP-server and team rows: the announcements around their saves and
// deletions, the team upsert, and the secrets that never reach the database.

#include "StoreFixture.h"

#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/Database.h"
#include "Velmora/Persistence/MCPServerManager.h"
#include "Velmora/Persistence/ProviderManager.h"
#include "Velmora/Persistence/SecretFields.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Persistence/StoredTeam.h"

#include "Foundation/Json.h"

#include <QSignalSpy>

#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

// Records every announcement and every save in one sequence.
class Journal {
public:
    // The lambdas hold a pointer to this journal and are connected without a receiver object, so
    // the connections last as long as the bus and the context. Neither may announce anything once
    // the journal is gone.
    Journal(NotificationBus &bus, ManagedObjectContext &context)
    {
        // Serves both kinds of row: qobject_cast gives null for the other type, so one branch at
        // most sets the name. Deleting provider A logs "pre:A"; a row without a name logs "pre:"
        // alone.
        auto record = [this](const char *what, ManagedObject *row) {
            QString name;
            if (auto *provider = qobject_cast<StoredProvider *>(row))
                name = provider->name().value_or(QString());
            if (auto *server = qobject_cast<StoredMCPServer *>(row))
                name = server->name().value_or(QString());
            events << QString::fromLatin1(what) + QLatin1Char(':') + name;
        };
        QObject::connect(&bus, &NotificationBus::providerPreDelete, [=](StoredProvider *p) { record("pre", p); });
        QObject::connect(&bus, &NotificationBus::providerPostDelete, [=](StoredProvider *p) { record("post", p); });
        QObject::connect(&bus, &NotificationBus::providerPostSave, [=](StoredProvider *p) { record("saved", p); });
        QObject::connect(&bus, &NotificationBus::mcpServerPreDelete, [=](StoredMCPServer *s) { record("pre", s); });
        QObject::connect(&bus, &NotificationBus::mcpServerPostDelete, [=](StoredMCPServer *s) { record("post", s); });
        QObject::connect(&bus, &NotificationBus::mcpServerPostSave, [=](StoredMCPServer *s) { record("saved", s); });
        // A save is logged without a name. Its place in the list shows which announcements came
        // before the write and which after it.
        QObject::connect(&context, &ManagedObjectContext::didSave, [this] { events << QStringLiteral("save"); });
    }
    QStringList events;
};

// Each TEST_P of this fixture runs once on the memory store and once on the file store. The
// managers are bound to the context that exists when the fixture is built, so after reopen() the
// tests go back to store.context(), and make new managers where they need them.
class ConfigurationTest : public testing::TestWithParam<StoreKind> {
protected:
    StoreFixture store{GetParam()};
    NotificationBus bus;
    ProviderManager providers{store.context(), bus};
    MCPServerManager servers{store.context(), bus};

    // The row is only inserted into the context; it reaches the database with the next save, which
    // is left to the caller.
    std::shared_ptr<StoredProvider> provider(const QString &name, const QString &data = QStringLiteral("{}"))
    {
        auto row = store.context().insertNew<StoredProvider>();
        row->setProviderId(QUuid::createUuid());
        row->setName(name);
        row->setVendor(QStringLiteral("openai"));
        row->setData(data);
        return row;
    }
    std::shared_ptr<StoredMCPServer> server(const QString &name)
    {
        auto row = store.context().insertNew<StoredMCPServer>();
        row->setId(QUuid::createUuid());
        row->setName(name);
        row->setTransport(QStringLiteral("stdio"));
        return row;
    }
    // The trigger makes SQLite abort the DELETE statement itself, so the save fails at its SQL
    // step and not earlier. Its name is fixed, and trigger names are unique in a database: a test
    // that also refuses deletes on a second table has to create that trigger under another name.
    void refuseDeletes(const char *table)
    {
        store.context().database().exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON \"%1\" BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(QLatin1String(table)),
            QStringLiteral("test"));
    }
};

} // namespace

TEST_P(ConfigurationTest, DeletingProvidersAnnouncesEachBeforeAndAfterTheSave)
{
    // The vector keeps the row objects alive through the deletion, so the raw pointers recorded by
    // the spies can still be compared with them afterwards.
    std::vector<std::shared_ptr<StoredProvider>> rows{provider("A"), provider("B"), provider("C")};
    // The rows must be stored first, so that there is something to delete. The journal is created
    // after this save and so does not list it.
    store.context().save();
    QSignalSpy pre(&bus, &NotificationBus::providerPreDelete);
    QSignalSpy post(&bus, &NotificationBus::providerPostDelete);
    Journal journal(bus, store.context());

    providers.deleteProviders(rows);
    ASSERT_EQ(pre.count(), 3);
    ASSERT_EQ(post.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pre.at(i).at(0).value<StoredProvider *>(), rows[size_t(i)].get());
        EXPECT_EQ(post.at(i).at(0).value<StoredProvider *>(), rows[size_t(i)].get());
    }
    // The whole batch shares one save: every "pre" comes before it and every "post" after it, both
    // in the order of the vector.
    EXPECT_EQ(journal.events, (QStringList{"pre:A", "pre:B", "pre:C", "save", "post:A", "post:B", "post:C"}));
    EXPECT_EQ(store.context().count(StoredProvider::fetchRequest()), 0);
}

TEST_P(ConfigurationTest, DeletingServersAnnouncesEachBeforeAndAfterTheSave)
{
    auto one = server("one");
    std::vector<std::shared_ptr<StoredMCPServer>> two{server("two"), server("three")};
    store.context().save();
    Journal journal(bus, store.context());
    // Two calls give two saves. The single row is announced, saved and announced again before the
    // batch of two starts, and the batch then has one save of its own.
    servers.deleteServer(*one);
    servers.deleteServers(two);
    EXPECT_EQ(journal.events,
              (QStringList{"pre:one", "save", "post:one", "pre:two", "pre:three", "save", "post:two", "post:three"}));
}

TEST_P(ConfigurationTest, SavingAnnouncesOnlyASuccessfulSave)
{
    Journal journal(bus, store.context());
    auto row = provider("P");
    providers.save(*row);
    auto mcp = server("S");
    servers.save(*mcp);
    // "saved" follows "save" for each row, so a listener hears of a row only after the context has
    // written it.
    EXPECT_EQ(journal.events, (QStringList{"save", "saved:P", "save", "saved:S"}));

    store.context().database().exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"Provider\" BEGIN SELECT RAISE(ABORT, 'refused'); END"),
        QStringLiteral("test"));
    // The row is already stored, so the new name leads to an UPDATE, the statement the trigger
    // refuses.
    row->setName(QStringLiteral("Q"));
    EXPECT_THROW(providers.save(*row), StoreError);
    // Four are the events of the two successful saves above; the failed one adds neither "save"
    // nor "saved".
    EXPECT_EQ(journal.events.size(), 4) << "a failed save posts nothing";
    // The edit is still pending in the context, so the new name is not lost with the failed save.
    EXPECT_TRUE(row->isUpdated());
}

TEST_P(ConfigurationTest, AnEmptyDeletionOnlySaves)
{
    // This row has nothing to do with the deletions. It shows that deleting an empty list still
    // saves the context, and with it whatever else is pending.
    auto pending = provider("pending");
    Journal journal(bus, store.context());
    providers.deleteProviders({});
    servers.deleteServers({});
    EXPECT_EQ(journal.events, QStringList{"save"}) << "the second save has nothing to write";
    EXPECT_FALSE(pending->hasChanges());
}

TEST_P(ConfigurationTest, AFailedDeletionHasNoPostAnnouncements)
{
    std::vector<std::shared_ptr<StoredProvider>> rows{provider("A"), provider("B")};
    std::vector<std::shared_ptr<StoredMCPServer>> mcp{server("S")};
    store.context().save();
    refuseDeletes("Provider");
    store.context().database().exec(
        QStringLiteral("CREATE TRIGGER refuseServers BEFORE DELETE ON \"MCPServer\" BEGIN SELECT RAISE(ABORT, 'no'); END"),
        QStringLiteral("test"));
    Journal journal(bus, store.context());
    EXPECT_THROW(providers.deleteProviders(rows), StoreError);
    EXPECT_THROW(servers.deleteServers(mcp), StoreError);
    // The "pre" announcements go out before the outcome is known, so a listener must not take one
    // as proof that the row is gone. Only "post" says so.
    EXPECT_EQ(journal.events, (QStringList{"pre:A", "pre:B", "pre:S"}));
    EXPECT_TRUE(rows[0]->isDeleted()) << "the rows stay marked deleted in the context";
    EXPECT_TRUE(mcp[0]->isDeleted());
    // The two providers are still pending when the server deletion is tried, so the context ends
    // with 2 + 1 = 3 deleted rows.
    EXPECT_EQ(store.context().deletedObjects().size(), 3u);
}

// The secrets of rows go before the rows: when the save that deletes them
// fails, the rows are still stored, and so are their secrets, as they were.
TEST_P(ConfigurationTest, ADeletionWhoseSaveFailsPutsTheSecretsBack)
{
    // The secrets hold letters outside ASCII and an emoji, so a value that went through a wrong
    // encoding on its way out and back would not compare equal.
    auto key = provider(QStringLiteral("A"),
                        QStringLiteral(R"({"name":"A","vendor":"openai","customDomain":"","key":"sk-Grüße 🔑"})"));
    auto local = server(QStringLiteral("S"));
    local->setTransportSettings(QStringLiteral(R"({"command":"npx","arguments":[],"env":{"TOKEN":"tok-ключ"}})"));
    store.context().save();
    // A copy, not a reference: it has to keep the state before the deletions while the store's own
    // map changes.
    const auto secrets = store.secrets().values;
    ASSERT_EQ(secrets.size(), 2u);
    refuseDeletes("Provider");
    store.context().database().exec(
        QStringLiteral("CREATE TRIGGER refuseServers BEFORE DELETE ON \"MCPServer\" BEGIN SELECT RAISE(ABORT, 'no'); END"),
        QStringLiteral("test"));

    EXPECT_THROW(providers.deleteProviders({key}), StoreError);
    EXPECT_THROW(servers.deleteServers({local}), StoreError);
    EXPECT_EQ(store.secrets().values, secrets);
    // The reopened store has a new context without the pending deletions, so the counts come from
    // what the file holds. With the memory store the comparison of the secrets is the whole check.
    if (store.isFile()) {
        store.reopen();
        EXPECT_EQ(store.context().count(StoredProvider::fetchRequest()), 1);
        EXPECT_EQ(store.context().count(StoredMCPServer::fetchRequest()), 1);
    }
}

// Rows loaded while the keyring refused to be read (its unlock prompt
// dismissed) show their secrets empty, though the keyring keeps them; the
// keyring is unlocked by the time they are saved. Nothing the user did not
// edit is lost: a save keeps the values the user left empty, and a save or a
// deletion that fails puts back what was there.
TEST(SecretsReadWhileRefused, AreKeptBySavesAndPutBackByFailedOnes)
{
    StoreFixture store(StoreKind::File);
    auto &context = store.context();
    // Two values in one row: the edits below change A and leave B empty as it was shown, so one
    // save has to write one and keep the other.
    const QString transport = QStringLiteral(R"({"command":"npx","arguments":[],"env":{"A":"a-ключ","B":"b-🔑"}})");
    auto server = context.insertNew<StoredMCPServer>();
    server->setId(QUuid::createUuid());
    server->setName(QStringLiteral("S"));
    server->setTransport(QStringLiteral("stdio"));
    server->setTransportSettings(transport);
    // No edit touches this row. It is read while the keyring refuses and then left alone or
    // deleted, and its secret must come through both.
    auto other = context.insertNew<StoredMCPServer>();
    other->setId(QUuid::createUuid());
    other->setName(QStringLiteral("T"));
    other->setTransport(QStringLiteral("stdio"));
    other->setTransportSettings(QStringLiteral(R"({"command":"npx","arguments":[],"env":{"T":"t-Grüße"}})"));
    auto provider = context.insertNew<StoredProvider>();
    provider->setProviderId(QUuid::createUuid());
    provider->setName(QStringLiteral("P"));
    provider->setVendor(QStringLiteral("openai"));
    provider->setData(QStringLiteral(R"({"name":"P","vendor":"openai","customDomain":"","key":"sk-old"})"));
    context.save();
    // One entry for each row, not for each value: S has two environment values, yet the three rows
    // give three entries.
    const auto stored = store.secrets().values;
    ASSERT_EQ(stored.size(), 3u);

    // The ways a save can fail. With answered false the keyring itself stops the save and no
    // trigger is needed; with sqlFails the keyring answers and the database refuses, so secrets
    // already changed have to be put back. The flag deleting chooses between editing and deleting
    // the rows.
    struct Case {
        const char *what;
        bool answered; // the save's own unlock prompt
        bool sqlFails;
        bool deleting;
    };
    for (const Case &c : {Case{"a save whose prompt is dismissed again", false, false, false},
                          Case{"a save whose SQL fails", true, true, false},
                          Case{"a deletion whose SQL fails", true, true, true}}) {
        SCOPED_TRACE(c.what);
        // Each round starts from a new context, so the changes left pending by the failed save of
        // the round before do not leak into it.
        store.reopen();
        // Set after reopen() and before the first use of the rows, because their secrets are read
        // at that first use.
        store.secrets().dismissing = true;
        auto servers = store.context().fetch<StoredMCPServer>(StoredMCPServer::fetchRequest());
        auto providers = store.context().fetch<StoredProvider>(StoredProvider::fetchRequest());
        ASSERT_EQ(servers.size(), 2u);
        ASSERT_EQ(providers.size(), 1u);
        // Shown while the keyring refuses: the rows' secrets are read then, and show empty.
        EXPECT_EQ(providers[0]->data(), QStringLiteral(R"({"name":"P","vendor":"openai","customDomain":"","key":""})"));
        // Every secret in these two rows contains a hyphen and the rest of their JSON has none, so
        // a missing hyphen means that all values show empty.
        for (const auto &row : servers)
            EXPECT_FALSE(row->transportSettings()->contains(QStringLiteral("-")));
        // Decides whether the save may reach the keyring; the rows have already been read as empty
        // by now.
        store.secrets().dismissing = !c.answered;
        if (c.sqlFails) {
            // One trigger for each table, named after it, on the statement this round's save will
            // run. The two-argument arg() fills %1 in both places and %2 in one pass:
            // refuseProvider BEFORE UPDATE ON "Provider", for example.
            for (const char *table : {"Provider", "MCPServer"})
                store.context().database().exec(
                    QStringLiteral("CREATE TRIGGER refuse%1 BEFORE %2 ON \"%1\" BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                        .arg(QLatin1String(table), QLatin1String(c.deleting ? "DELETE" : "UPDATE")),
                    QStringLiteral("test"));
        }
        if (c.deleting) {
            for (const auto &row : servers)
                store.context().deleteObject(*row);
            store.context().deleteObject(*providers[0]);
        } else {
            // The edit a user would make on what is shown: A gets a new value while B stays empty,
            // not because it was cleared but because it could not be read.
            for (const auto &row : servers)
                if (row->name() == QStringLiteral("S"))
                    row->setTransportSettings(QStringLiteral(R"({"command":"npx","arguments":[],"env":{"A":"a-neu","B":""}})"));
            providers[0]->setData(QStringLiteral(R"({"name":"P","vendor":"openai","customDomain":"","key":"sk-new"})"));
        }
        EXPECT_THROW(store.context().save(), StoreError);
        // Holds wherever the save stopped: neither the new values nor the empty ones may remain in
        // the keyring.
        EXPECT_EQ(store.secrets().values, stored);
        // The triggers are stored in the database file and outlive reopen(). Left in place, they
        // would make the next round's CREATE TRIGGER fail on the same name and refuse the
        // successful saves further down.
        if (c.sqlFails) {
            for (const char *table : {"Provider", "MCPServer"})
                store.context().database().exec(QStringLiteral("DROP TRIGGER refuse%1").arg(QLatin1String(table)),
                                                QStringLiteral("test"));
        }
    }

    // The save goes through: the value left empty keeps what the keyring held,
    // whether the read at load was refused or got no answer at all.
    struct Unread {
        const char *what;
        // Points to the switch of the secret store that this round turns on, so the same steps run
        // for a refused read and for an unanswered one.
        bool TestSecretStore::*flag;
        // Differs between the rounds: the second starts with a-neu already stored, so the same
        // value again would not show that its save wrote anything.
        QString edited;
    };
    for (const Unread &u : {Unread{"refused at load", &TestSecretStore::dismissing, QStringLiteral("a-neu")},
                            Unread{"unanswered at load", &TestSecretStore::unanswered, QStringLiteral("a-ещё")}}) {
        SCOPED_TRACE(u.what);
        store.reopen();
        store.secrets().*u.flag = true;
        auto servers = store.context().fetch<StoredMCPServer>(StoredMCPServer::fetchRequest());
        for (const auto &row : servers)
            row->transportSettings(); // shown, and so read, while the keyring does not give the secrets
        // Turned off before the edit, so the save can both look up the kept value and write the
        // new one.
        store.secrets().*u.flag = false;
        for (const auto &row : servers)
            if (row->name() == QStringLiteral("S"))
                row->setTransportSettings(
                    QStringLiteral(R"({"command":"npx","arguments":[],"env":{"A":"%1","B":""}})").arg(u.edited));
        store.context().save();
        store.reopen();
        // Read back from a new context: A has the edited value and B the one stored at the very
        // beginning, though B was empty in the row that was saved.
        for (const auto &row : store.context().fetch<StoredMCPServer>(StoredMCPServer::fetchRequest())) {
            if (row->name() == QStringLiteral("S")) {
                EXPECT_EQ(row->transportSettings(),
                          QStringLiteral(R"({"command":"npx","arguments":[],"env":{"A":"%1","B":"b-🔑"}})").arg(u.edited));
            }
        }
    }
}

TEST_P(ConfigurationTest, JoiningATeamKeepsOneRowPerDomain)
{
    auto &context = store.context();
    auto first = StoredTeam::upsert(QStringLiteral("team.example.com"), QStringLiteral("token-1"), context);
    // Copied out now, because the row belongs to the context that reopen() replaces.
    const auto id = first->id();
    const auto created = first->createdAt();
    EXPECT_TRUE(id.has_value());
    EXPECT_FALSE(first->name().has_value());
    if (store.isFile())
        store.reopen();
    auto again = StoredTeam::upsert(QStringLiteral("team.example.com"), QStringLiteral("token-2"), store.context());
    // Joining the same domain again updates the row found for it: id and creation time stay and
    // only the token changes.
    EXPECT_EQ(again->id(), id);
    EXPECT_EQ(again->createdAt(), created);
    EXPECT_EQ(again->token(), QStringLiteral("token-2"));
    // Domains are compared exactly. Another letter case is another team, and a quote in the domain
    // is plain data that matches nothing else. With the first domain that makes three rows; a
    // match on the quoted text read as SQL would have left fewer.
    StoredTeam::upsert(QStringLiteral("Team.Example.com"), QStringLiteral("t"), store.context());
    StoredTeam::upsert(QStringLiteral("x' OR '1'='1"), QStringLiteral("t"), store.context());
    EXPECT_EQ(store.context().count(StoredTeam::fetchRequest()), 3);
}

// A join whose save fails (the keyring refusing the token) leaves the teams
// as they were: a new team is listed nowhere, and no later save of another
// row stores it; a team joined before keeps the token it had.
TEST_P(ConfigurationTest, AJoinThatCannotBeSavedLeavesTheTeamsAsTheyWere)
{
    auto &context = store.context();
    auto joined = StoredTeam::upsert(QStringLiteral("team.example.com"), QStringLiteral("token-1"), context);
    store.secrets().failing = true;
    EXPECT_THROW(StoredTeam::upsert(QStringLiteral("new.example.com"), QStringLiteral("token-new"), context), StoreError);
    EXPECT_THROW(StoredTeam::upsert(QStringLiteral("team.example.com"), QStringLiteral("token-2"), context), StoreError);
    // The row object the caller already holds shows its old token again, not token-2, so the undo
    // covers the context as well as the database.
    EXPECT_EQ(joined->token(), QStringLiteral("token-1"));
    EXPECT_EQ(context.count(StoredTeam::fetchRequest()), 1);

    store.secrets().failing = false;
    // An unrelated row gives the context something to save. Had the refused joins left an
    // insertion or a changed token pending, this save would write them too, and the checks below
    // would find a second team or token-2.
    provider(QStringLiteral("Other"));
    context.save();
    if (store.isFile())
        store.reopen();
    const auto teams = store.context().fetch<StoredTeam>(StoredTeam::fetchRequest());
    ASSERT_EQ(teams.size(), 1u);
    EXPECT_EQ(teams[0]->domain(), QStringLiteral("team.example.com"));
    EXPECT_EQ(teams[0]->token(), QStringLiteral("token-1"));
}

TEST_P(ConfigurationTest, SecretsStayOutOfTheDatabase)
{
    // Four different plain ASCII values, one for each place a secret can be in. They would stand
    // in the file byte for byte, so a plain search finds them and the failure message tells which
    // one leaked.
    const QString key = QStringLiteral("sk-provider-SECRET-1");
    const QString header = QStringLiteral("Bearer HEADER-SECRET-2");
    const QString env = QStringLiteral("ENV-SECRET-3");
    const QString token = QStringLiteral("TEAM-SECRET-4");
    const QString data = QStringLiteral(R"({"name":"OpenAI","vendor":"openai","customDomain":"","key":"%1","useResponsesAPI":true})").arg(key);
    const QString transport = QStringLiteral(R"({"command":"npx","arguments":["-y","srv"],"env":{"API_KEY":"%1","EMPTY":""}})").arg(env);
    const QString remote = QStringLiteral(R"({"url":"https://mcp.example.com/","headers":{"Authorization":"%1"}})").arg(header);
    {
        providers.save(*provider(QStringLiteral("OpenAI"), data));
        ASSERT_EQ(store.secrets().values.size(), 1u);
        EXPECT_TRUE(store.secrets().values.begin()->first.startsWith(QStringLiteral("provider.")));
        // This row is never passed to save() itself. It is stored along with the other pending
        // rows of the context, and its secret has to be split off all the same.
        auto local = server(QStringLiteral("local"));
        local->setTransportSettings(transport);
        auto web = server(QStringLiteral("web"));
        web->setTransport(QStringLiteral("http"));
        web->setTransportSettings(remote);
        servers.save(*web);
        StoredTeam::upsert(QStringLiteral("team.example.com"), token, store.context());
    }
    // Only the file store has bytes to search. The memory store skips to the checks below, which
    // then run on the same context.
    if (store.isFile()) {
        const QByteArray bytes = store.fileBytes();
        ASSERT_FALSE(bytes.isEmpty());
        for (const QString &secret : {key, header, env, token})
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << secret.toStdString();
        EXPECT_TRUE(bytes.contains("\"key\":\"\"")) << "the stored JSON keeps its shape";
        store.reopen();
    }
    auto &context = store.context();
    auto stored = context.fetchFirst<StoredProvider>(StoredProvider::fetchRequest());
    // Compared as parsed JSON, so the order of members and the spacing do not matter here, only
    // that the secret is back in its place.
    EXPECT_EQ(json::parse(stored->data()->toUtf8()), json::parse(data.toUtf8()));
    // Two servers are stored, so the request has to select by name; the first row found could be
    // either.
    auto web = context.fetchFirst<StoredMCPServer>([] {
        FetchRequest r = StoredMCPServer::fetchRequest();
        r.predicate = Predicate::equal("name", QStringLiteral("web"));
        return r;
    }());
    EXPECT_EQ(json::parse(web->transportSettings()->toUtf8()), json::parse(remote.toUtf8()));
    auto local = context.fetchFirst<StoredMCPServer>([] {
        FetchRequest r = StoredMCPServer::fetchRequest();
        r.predicate = Predicate::equal("name", QStringLiteral("local"));
        return r;
    }());
    EXPECT_EQ(json::parse(local->transportSettings()->toUtf8()), json::parse(transport.toUtf8()));
    EXPECT_EQ(context.fetchFirst<StoredTeam>(StoredTeam::fetchRequest())->token(), token);

    // Deleting the rows removes their secrets.
    ProviderManager(context, bus).deleteProviders({stored});
    // New managers on the present context: those of the fixture were built before reopen().
    MCPServerManager(context, bus).deleteServers({web, local});
    // The team is deleted straight through the context, which does not save by itself as the
    // managers do, so the save below is needed before its token goes.
    context.deleteObject(*context.fetchFirst<StoredTeam>(StoredTeam::fetchRequest()));
    context.save();
    EXPECT_TRUE(store.secrets().values.empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, ConfigurationTest, testing::Values(StoreKind::Memory, StoreKind::File),
                         storeKindName);

TEST(ProviderSecrets, AreWrittenOnlyWhenChanged)
{
    // Declared before the controller, which keeps a pointer to it, so that it is destroyed after
    // it.
    TestSecretStore secrets;
    PersistenceController controller(QString(), &secrets);
    auto &context = controller.viewContext();
    auto row = context.insertNew<StoredProvider>();
    row->setData(QStringLiteral(R"({"key":"k1"})"));
    context.save();
    EXPECT_EQ(secrets.writes, 1);

    // Neither a change to another attribute nor a change to another member of the same JSON counts
    // as a change of the secret: the counter stays at 1 through both saves.
    row->setName(QStringLiteral("renamed"));
    context.save();
    row->setData(QStringLiteral(R"({"key":"k1","customModels":["m"]})"));
    context.save();
    EXPECT_EQ(secrets.writes, 1) << "an unchanged secret is not written again";
    row->setData(QStringLiteral(R"({"key":""})"));
    context.save();
    // Removing the stored secret counts as a write as well, so emptying the key takes the counter
    // from 1 to 2.
    EXPECT_EQ(secrets.writes, 2);
    EXPECT_TRUE(secrets.values.empty()) << "an emptied key leaves no secret behind";
}

TEST(ProviderSecrets, ReadingAheadAsksForWhatUsingTheRowsReads)
{
    StoreFixture store(StoreKind::File);
    // The third provider has an empty key, so there is a row for which no secret was stored.
    for (const char *data : {R"({"key":"k1"})", R"({"key":"k2"})", R"({"key":""})"}) {
        auto row = store.context().insertNew<StoredProvider>();
        row->setData(QString::fromLatin1(data));
    }
    StoredTeam::upsert(QStringLiteral("team.example.com"), QStringLiteral("t"), store.context());
    store.context().save();
    store.reopen();
    // Forgets the reads made while the rows were set up, so the list holds only what follows.
    store.secrets().reads.clear();

    auto &context = store.context();
    context.prefetchSecrets(StoredProvider::entityDescription());
    context.prefetchSecrets(StoredTeam::entityDescription());
    // Requests made ahead are listed in prefetched and reads that wait for a value in reads; only
    // the first list may have grown so far.
    EXPECT_TRUE(store.secrets().reads.isEmpty()) << "reading ahead does not wait for the answers";
    const auto rows = context.fetch<StoredProvider>(StoredProvider::fetchRequest());
    const auto teams = context.fetch<StoredTeam>(StoredTeam::fetchRequest());
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(teams.size(), 1u);
    for (const auto &row : rows)
        row->data();
    teams[0]->token();
    QStringList asked = store.secrets().prefetched;
    QStringList read = store.secrets().reads;
    // The order of the requests is left open, so both lists are sorted. Equal lists then mean that
    // nothing was asked for in vain and that no read was missed.
    asked.sort();
    read.sort();
    EXPECT_EQ(asked, read);
    // Two keys and one token are the least that must be asked for. Whether the row with the empty
    // key causes a request too is left open.
    EXPECT_GE(asked.size(), 3);
}

// A row's secrets are read when its secret attribute is first read, not when
// the row is loaded: the launch fetches provider rows for their names and
// models, and a keyring read there would open the keyring's session for
// nothing. Whatever is done first with an unread row, the secrets it sees or
// keeps are the stored ones.
TEST(RowSecrets, AreReadOnFirstUseAndKeptByWhatDoesNotReadThem)
{
    const QString data = QStringLiteral(R"({"name":"P","vendor":"openai","customDomain":"","key":"sk-🔑"})");
    const QString transport = QStringLiteral(R"({"command":"npx","arguments":[],"env":{"A":"a-ключ"}})");
    struct Case {
        const char *what;
        // What is done first with the rows while their secrets are still unread. The "read" case
        // does nothing here; its reading is done by the checks at the end.
        std::function<void(StoreFixture &, StoredProvider &, StoredMCPServer &, StoredTeam &)> act;
        bool removed; // the rows are gone, and so are their secrets
    };
    const Case cases[] = {
        {"read", [](StoreFixture &, StoredProvider &, StoredMCPServer &, StoredTeam &) {}, false},
        {"saved with other values changed",
         [](StoreFixture &store, StoredProvider &p, StoredMCPServer &s, StoredTeam &t) {
             p.setName(QStringLiteral("renamed"));
             s.setName(QStringLiteral("renamed"));
             t.setName(QStringLiteral("renamed"));
             store.context().save();
         },
         false},
        {"deleted",
         [](StoreFixture &store, StoredProvider &p, StoredMCPServer &s, StoredTeam &t) {
             NotificationBus bus;
             ProviderManager(store.context(), bus).deleteProviders({p.sharedAs<StoredProvider>()});
             MCPServerManager(store.context(), bus).deleteServers({s.sharedAs<StoredMCPServer>()});
             // The two managers have saved their own deletions by now; the team goes through the
             // context and needs the save that follows.
             store.context().deleteObject(t);
             store.context().save();
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture store(StoreKind::File);
        auto provider = store.context().insertNew<StoredProvider>();
        provider->setName(QStringLiteral("P"));
        provider->setData(data);
        auto server = store.context().insertNew<StoredMCPServer>();
        server->setName(QStringLiteral("S"));
        server->setTransportSettings(transport);
        StoredTeam::upsert(QStringLiteral("team.example.com"), QStringLiteral("t-Grüße"), store.context());
        store.context().save();
        const auto stored = store.secrets().values;
        ASSERT_EQ(stored.size(), 3u);
        store.reopen();
        // Setting up the rows may have read secrets; from here the list shows only what loading
        // and using them causes.
        store.secrets().reads.clear();

        auto &context = store.context();
        auto p = context.fetchFirst<StoredProvider>(StoredProvider::fetchRequest());
        auto s = context.fetchFirst<StoredMCPServer>(StoredMCPServer::fetchRequest());
        auto t = context.fetchFirst<StoredTeam>(StoredTeam::fetchRequest());
        ASSERT_TRUE(p && s && t);
        // Names and domain are ordinary attributes, and reading them must not reach the keyring,
        // as the empty list below confirms.
        EXPECT_EQ(p->name(), QStringLiteral("P"));
        EXPECT_EQ(s->name(), QStringLiteral("S"));
        EXPECT_EQ(t->domain(), QStringLiteral("team.example.com"));
        EXPECT_EQ(store.secrets().reads, QStringList()) << "nothing used the secrets yet";

        c.act(store, *p, *s, *t);
        // A row deleted unread must still take its secret with it, though its value was never
        // loaded. The rest of the loop needs the rows, so this case ends here.
        if (c.removed) {
            EXPECT_TRUE(store.secrets().values.empty());
            EXPECT_EQ(context.count(StoredProvider::fetchRequest()), 0);
            continue;
        }
        // Saving a renamed but unread row must not write its unread secret as an empty one.
        EXPECT_EQ(store.secrets().values, stored);
        store.reopen();
        EXPECT_EQ(store.context().fetchFirst<StoredProvider>(StoredProvider::fetchRequest())->data(), data);
        EXPECT_EQ(store.context().fetchFirst<StoredMCPServer>(StoredMCPServer::fetchRequest())->transportSettings(), transport);
        EXPECT_EQ(store.context().fetchFirst<StoredTeam>(StoredTeam::fetchRequest())->token(), QStringLiteral("t-Grüße"));
    }
}

// A key the user empties in a row loaded unread stays empty: the stored key
// is read before the edit, and not put back into the edited value.
TEST(RowSecrets, AKeyEmptiedInAnUnreadRowStaysEmpty)
{
    StoreFixture store(StoreKind::File);
    auto row = store.context().insertNew<StoredProvider>();
    row->setData(QStringLiteral(R"({"name":"P","key":"sk-old"})"));
    store.context().save();
    store.reopen();
    auto loaded = store.context().fetchFirst<StoredProvider>(StoredProvider::fetchRequest());
    const QString emptied = QStringLiteral(R"({"name":"P","key":""})");
    // The keyring answers here, so an empty key means that the user cleared it. In the test with
    // the refused reads the same empty value means that it was never seen, and there the stored
    // one is kept.
    loaded->setData(emptied);
    EXPECT_EQ(loaded->data(), emptied);
    store.context().save();
    // Checked before the save, after it and after a reopen, as the old key could come back at each
    // of these points.
    EXPECT_EQ(loaded->data(), emptied);
    EXPECT_TRUE(store.secrets().values.empty());
    store.reopen();
    EXPECT_EQ(store.context().fetchFirst<StoredProvider>(StoredProvider::fetchRequest())->data(), emptied);
}

TEST(ProviderSecrets, AFailingSecretStoreFailsTheSave)
{
    TestSecretStore secrets;
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("Velmora.sqlite"));
    PersistenceController controller(path, &secrets);
    auto &context = controller.viewContext();
    auto row = context.insertNew<StoredProvider>();
    row->setName(QStringLiteral("P"));
    row->setData(QStringLiteral(R"({"key":"sk-1"})"));
    secrets.failing = true;
    // Written out instead of using EXPECT_THROW, because the message has to be checked too: it
    // must pass on the reason given by the secret store.
    try {
        context.save();
        FAIL() << "a secret that cannot be stored must fail the save";
    } catch (const StoreError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("keyring is locked"))) << e.message().toStdString();
    }
    // The row is still waiting to be inserted, which is what lets the second save below succeed
    // without setting it again.
    EXPECT_TRUE(row->isInserted());
    {
        // A second controller on the same file sees only what was really written, not the pending
        // row of the first. The block closes it before the first controller saves again.
        PersistenceController other(path, &secrets);
        EXPECT_EQ(other.viewContext().count(StoredProvider::fetchRequest()), 0) << "nothing was written in clear instead";
    }
    secrets.failing = false;
    context.save();
    PersistenceController other(path, &secrets);
    EXPECT_EQ(other.viewContext().fetchFirst<StoredProvider>(StoredProvider::fetchRequest())->data(),
              QStringLiteral(R"({"key":"sk-1"})"));
}

// Each case is split and merged back. For {"key":"sk"} the stored text is {"key":""} and the
// secrets are {"key":"sk"}; merging must give the first text again, character for character. Text
// that is not an object with string secrets passes through unchanged, with no secrets.
TEST(SecretFieldsTest, SplitsAndMergesProviderSettings)
{
    struct Case {
        const char *name;
        const char *settings;
        const char *stored;
        const char *secrets; // nullptr: no secret
    };
    const Case cases[] = {
        {"key", R"({"name":"OpenAI","key":"sk","useResponsesAPI":true})", R"({"name":"OpenAI","key":"","useResponsesAPI":true})",
         R"({"key":"sk"})"},
        {"authorization value, not its header name", R"({"AuthorizationHeader":"X-Key","AuthorizationValue":"v"})",
         R"({"AuthorizationHeader":"X-Key","AuthorizationValue":""})", R"({"AuthorizationValue":"v"})"},
        {"token", R"({"domain":"d","token":"t"})", R"({"domain":"d","token":""})", R"({"token":"t"})"},
        {"empty key", R"({"key":""})", R"({"key":""})", nullptr},
        {"absent value stays absent", R"({"name":"Ollama","baseURL":"http://h"})", R"({"name":"Ollama","baseURL":"http://h"})", nullptr},
        {"not a string", R"({"key":5})", R"({"key":5})", nullptr},
        {"not an object", R"(["key","sk"])", R"(["key","sk"])", nullptr},
        {"not JSON", "key=sk", "key=sk", nullptr},
    };
    for (const Case &c : cases) {
        const auto split = SecretFields::splitProviderSettings(QString::fromUtf8(c.settings));
        EXPECT_EQ(split.stored, QString::fromUtf8(c.stored)) << c.name;
        // A case without secrets expects an empty string, not an empty JSON object.
        EXPECT_EQ(split.secrets, c.secrets ? QString::fromUtf8(c.secrets) : QString()) << c.name;
        EXPECT_EQ(SecretFields::mergeProviderSettings(split.stored, split.secrets), QString::fromUtf8(c.settings)) << c.name;
    }
    // A secret whose member is gone from the stored JSON is not added back.
    EXPECT_EQ(SecretFields::mergeProviderSettings(QStringLiteral(R"({"name":"x"})"), QStringLiteral(R"({"key":"sk"})")),
              QStringLiteral(R"({"name":"x"})"));
}

TEST(SecretFieldsTest, SplitsAndMergesTransportSettings)
{
    const QString settings = QStringLiteral(R"({"url":"https://h/","headers":{"Authorization":"Bearer t","Accept":""},"env":{"A":"1"}})");
    // Only values that are not empty are moved: Accept keeps its place in the stored text but does
    // not appear among the secrets. Names of headers and variables stay readable in the stored
    // text.
    const auto split = SecretFields::splitTransportSettings(settings);
    EXPECT_EQ(split.stored, QStringLiteral(R"({"url":"https://h/","headers":{"Authorization":"","Accept":""},"env":{"A":""}})"));
    // The order of members in the secrets is left open, so they are compared parsed; the merged
    // settings below must match as text.
    EXPECT_EQ(json::parse(split.secrets.toUtf8()), json::parse(R"({"headers":{"Authorization":"Bearer t"},"env":{"A":"1"}})"));
    EXPECT_EQ(SecretFields::mergeTransportSettings(split.stored, split.secrets), settings);
    const QString plain = QStringLiteral(R"({"command":"uvx","arguments":[],"env":{}})");
    EXPECT_EQ(SecretFields::splitTransportSettings(plain).stored, plain);
    EXPECT_TRUE(SecretFields::splitTransportSettings(plain).secrets.isEmpty());
}

TEST(NotificationBusTest, ManagersPostOnTheSharedBus)
{
    StoreFixture store;
    NotificationBus bus;
    NotificationBus::setShared(&bus);
    QSignalSpy saved(&bus, &NotificationBus::mcpServerPostSave);
    auto server = store.context().insertNew<StoredMCPServer>();
    // Made without a bus, so the manager has to post on the shared one.
    MCPServerManager(store.context()).save(*server);
    // The bus is a local object, so it must stop being the shared one before the test ends, or
    // later tests would reach a destroyed object.
    NotificationBus::setShared(nullptr);
    EXPECT_EQ(saved.count(), 1);
    // With nothing set, shared() still returns a bus, and it is no longer the local one.
    EXPECT_NE(&NotificationBus::shared(), &bus);
}
