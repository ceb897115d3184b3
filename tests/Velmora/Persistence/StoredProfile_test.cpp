// A profile as an earlier build left it on disk (data/profile: the store and
// the two settings suites, with a provider, a conversation with its messages,
// an MCP server and a few settings): today's code opens it, finds every row
// and value as written, and leaves the files as they were. The types that
// read it have been renamed since; the tables, columns and keys they read
// must not have been.

#include "StoreFixture.h"

#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/StorageKey.h"

#include "Foundation/Json.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace velmora;
using namespace velmora::test;

namespace {

// The store, in the data folder, and the standard and shared settings suites
// with their change counters, in the config folder.
const QStringList kFiles{QStringLiteral("data/Velmora.sqlite"), QStringLiteral("config/defaults.sqlite"),
                         QStringLiteral("config/defaults.sqlite-changes"),
                         QStringLiteral("config/group.app.velmora.sqlite"),
                         QStringLiteral("config/group.app.velmora.sqlite-changes")};

// The schema, the schema version and every row of every table of one SQLite
// file, as text, read over a connection of its own.
QStringList dump(const QString &path)
{
    // A file that cannot be opened yields one line with the error text instead of a throw, so it
    // shows up as a difference wherever two dumps are compared.
    QStringList lines;
    {
        // The connection has its own name, so it does not replace the default one. The enclosing
        // block exists for lifetime: the database handle and the query must be destroyed before
        // the name is removed, or Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("profile-dump"));
        db.setDatabaseName(path);
        if (!db.open())
            return {QStringLiteral("cannot open: ") + db.lastError().text()};
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA user_version"));
        if (query.next())
            lines << QStringLiteral("user_version ") + query.value(0).toString();
        QStringList tables;
        // Sorting by type and name makes the order independent of how the schema was created, so
        // two dumps can be compared line by line. Indexes, triggers and views are listed here as
        // well as tables.
        query.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
        while (query.next()) {
            lines << QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                                 query.value(3).toString()}
                         .join(QLatin1Char('|'));
            // Names are collected first because the loop below reuses the same query object, and a
            // new exec would discard the listing being read. SQLite's own tables, whose names
            // start with sqlite_, keep their schema line but their rows are not dumped.
            if (query.value(0).toString() == u"table" && !query.value(1).toString().startsWith(u"sqlite_"))
                tables << query.value(1).toString();
        }
        for (const QString &table : tables) {
            // The quotes let a table name be a reserved word. Ordering by the first column keeps
            // the dump from depending on the order in which SQLite happens to scan the table.
            query.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(table));
            while (query.next()) {
                QStringList values;
                for (int i = 0; i < query.record().count(); ++i) {
                    const QVariant v = query.value(i);
                    // Null is spelled out so that it differs from an empty text, which prints as
                    // nothing between the bars. Blobs become hex because arbitrary bytes would not
                    // survive conversion to text: the bytes 01 FF print as 01ff.
                    values << (v.isNull() ? QStringLiteral("NULL")
                               : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                     : v.toString());
                }
                lines << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
            }
        }
    }
    // This has to follow the block above, once no handle or query uses the connection; the name is
    // then free for the next call.
    QSqlDatabase::removeDatabase(QStringLiteral("profile-dump"));
    return lines;
}

// A file that cannot be opened reads as an empty array, just as an empty file does.
QByteArray bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test a private copy of the stored profile and remembers its contents, so a test may
// open the files with code that can write without touching the originals.
class StoredProfile : public testing::Test {
protected:
    void SetUp() override
    {
        for (const QString &name : kFiles) {
            const QString target = dir.filePath(name);
            // QFile::copy does not create missing folders, so the data or config folder has to
            // exist first.
            QDir().mkpath(QFileInfo(target).path());
            ASSERT_TRUE(QFile::copy(QStringLiteral(STORED_PROFILE_DIR "/") + name, target)) << name.toStdString();
            // The copy takes over the permissions of its source, which may be read-only in a
            // source tree; the stores need a file they can write.
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // The bytes are taken before dump opens the file, so the reference predates any SQLite
            // connection to the copy.
            written[name] = bytes(target);
            // The change counters end in .sqlite-changes and fail this test, so they are compared
            // as bytes only.
            if (name.endsWith(u".sqlite")) {
                before[name] = dump(target);
                // Guards against comparing two useless dumps: a failed open gives one line and an
                // empty database only its version line, while a real one has its version, schema
                // and rows.
                ASSERT_GT(before[name].size(), 2) << name.toStdString();
            }
        }
    }
    // Every file still holds what it held, byte for byte.
    void expectUnchanged()
    {
        for (const QString &name : kFiles) {
            const QString path = dir.filePath(name);
            if (name.endsWith(u".sqlite")) {
                // The dump comes first because it names the differing row or schema entry, where
                // the byte comparison only shows that something differs. Reading the bytes
                // afterwards also covers the dump's own connection.
                EXPECT_EQ(dump(path), before[name]) << name.toStdString();
            }
            EXPECT_EQ(bytes(path), written[name]) << name.toStdString();
        }
    }

    TempDir dir;
    // Keyed by the names in kFiles; only the .sqlite files have an entry here, while the byte map
    // below holds all of them.
    std::map<QString, QStringList> before;
    std::map<QString, QByteArray> written;
};

} // namespace

TEST_F(StoredProfile, OpensWithEveryRowAsWrittenAndChangesNothing)
{
    {
        // Declared before the store, so it is destroyed after it and the pointer handed over stays
        // valid for the store's whole life.
        TestSecretStore secrets;
        PersistenceController store(dir.filePath(QStringLiteral("data/Velmora.sqlite")), &secrets);
        ManagedObjectContext &context = store.viewContext();

        const auto providers = context.fetch<StoredProvider>(StoredProvider::fetchRequest());
        // A fatal check, because calling front on an empty result would be undefined behaviour.
        ASSERT_EQ(providers.size(), 1u);
        const StoredProvider &provider = *providers.front();
        EXPECT_EQ(provider.providerId(), QUuid(QStringLiteral("{6f1c2a6e-0b8e-4c55-9a43-2f8d7d0c1a01}")));
        EXPECT_EQ(provider.name(), QStringLiteral("Mon OpenAI ☕"));
        EXPECT_EQ(provider.vendor(), QStringLiteral("openai"));
        const Json data = json::parse(provider.data().value_or(QString()).toUtf8());
        // The fallbacks differ from the expected values, so a missing entry fails the check
        // instead of passing unnoticed.
        EXPECT_EQ(data.value("customDomain", std::string()), "https://api.example.org/v1");
        EXPECT_EQ(data.value("customModels", Json::array()), Json::array({"gpt-4o-mini"}));
        // The question mark as fallback tells a missing entry apart from one that is stored.
        EXPECT_EQ(data.value("key", std::string("?")), ""); // the key lived in the keyring

        const auto conversations = context.fetch<StoredConversation>(StoredConversation::fetchRequest());
        ASSERT_EQ(conversations.size(), 1u);
        const StoredConversation &chat = *conversations.front();
        EXPECT_EQ(chat.id(), QUuid(QStringLiteral("{2b0e7c55-4e1f-4f4a-8d2b-9b5f7c3e2a02}")));
        EXPECT_EQ(chat.title(), QStringLiteral("Grüße aus Köln 🌧"));
        EXPECT_EQ(chat.systemPrompt(), QStringLiteral("Answer briefly."));
        EXPECT_EQ(chat.model(), QStringLiteral("gpt-4o-mini"));
        // The link between the rows is checked as well: the conversation must point to the
        // provider fetched above.
        EXPECT_EQ(chat.providerID(), provider.providerId());

        FetchRequest byTime = StoredMessage::fetchRequest();
        // The checks below address messages by index, so the order must be fixed: the question at
        // 0, the reply at 1.
        byTime.sortDescriptors = {{"createdAt", true}};
        const auto messages = context.fetch<StoredMessage>(byTime);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0]->role(), QStringLiteral("user"));
        EXPECT_EQ(messages[0]->content(), QStringLiteral("Wie spät ist es in 東京?"));
        EXPECT_EQ(messages[0]->chatId(), chat.id());
        EXPECT_EQ(messages[1]->role(), QStringLiteral("assistant"));
        EXPECT_EQ(messages[1]->content(), QStringLiteral("In **Tokyo** it is 09:00 (UTC+9)."));
        // The reply's thread is identified by the id of the question it answers.
        EXPECT_EQ(messages[1]->threadId(), messages[0]->id());
        EXPECT_EQ(messages[1]->model(), QStringLiteral("gpt-4o-mini"));
        EXPECT_EQ(messages[1]->reasoningContent(), QStringLiteral("Tokyo is UTC+9."));
        EXPECT_EQ(messages[1]->stopReason(), QStringLiteral("stop"));

        const auto servers = context.fetch<StoredMCPServer>(StoredMCPServer::fetchRequest());
        ASSERT_EQ(servers.size(), 1u);
        const StoredMCPServer &server = *servers.front();
        EXPECT_EQ(server.name(), QStringLiteral("files"));
        EXPECT_EQ(server.transport(), QStringLiteral("stdio"));
        EXPECT_TRUE(server.isEnabled());
        const Json transport = json::parse(server.transportSettings().value_or(QString()).toUtf8());
        EXPECT_EQ(transport.value("command", std::string()), "npx");
        EXPECT_EQ(transport.value("arguments", Json::array()),
                  Json::array({"-y", "@modelcontextprotocol/server-filesystem", "/tmp"}));
    }
    {
        // The settings are opened only after the block above has closed the store.
        SettingsStore standard(dir.filePath(QStringLiteral("config/defaults.sqlite")));
        EXPECT_EQ(standard.integerValue(rawValue(StorageKey::fontSize)), 17);
        EXPECT_EQ(standard.boolValue(rawValue(StorageKey::renderMarkdown)), false);
        // Compared exactly, without a tolerance: the stored number must read back as the very
        // double that the literal denotes.
        EXPECT_EQ(standard.doubleValue(rawValue(StorageKey::temperature)), 0.4);
        const QByteArray downloads = standard.dataValue(rawValue(StorageKey::MLXDownloadStates)) // stored/external
                                         .value_or(QByteArray());
        // The raw bytes are searched without parsing, so the spacing counts too: there is no blank
        // after the colon.
        EXPECT_TRUE(downloads.contains(R"("modelId":"mlx-community/Qwen3-0.6B-4bit")")) << downloads.toStdString();

        SettingsStore shared(dir.filePath(QStringLiteral("config/group.app.velmora.sqlite")));
        EXPECT_EQ(shared.stringValue(rawValue(StorageKey::defaultModel)), QStringLiteral("gpt-4o-mini"));
        // The same id as the provider row's, but compared as text, so the capitals and the absence
        // of braces must be preserved.
        EXPECT_EQ(shared.stringValue(rawValue(StorageKey::defaultProviderID)),
                  QStringLiteral("6F1C2A6E-0B8E-4C55-9A43-2F8D7D0C1A01"));
        EXPECT_EQ(shared.stringValue(rawValue(StorageKey::defaultTranscribingMethod)), QStringLiteral("siri"));
    }
    // Both blocks have ended by now, so anything the store or the suites write while closing is
    // included in the comparison.
    expectUnchanged();
}
