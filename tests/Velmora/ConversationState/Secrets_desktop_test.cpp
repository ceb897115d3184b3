// Every kind of secret under a real Secret Service (gnome-keyring, started by
// scripts/with-keyring.sh), saved the way the application saves it: provider
// keys and a team token through their rows (the store splits the secret off),
// MCP environment values and headers through the server row, the credential
// settings through UserSettings, and a key left in clear by an earlier
// version moved at launch. None of them is found in the config, data, cache
// or state folders, WAL files included, while a reply that uses a key streams
// and after it.
#include "ChatFixture.h"

#include "support/FileSearch.h"

#include "Velmora/Persistence/MCPServerManager.h"
#include "Velmora/Persistence/ProviderManager.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Preferences/KeyringSecretStore.h"
#include "Velmora/Preferences/SettingsMigration.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Providers/APIKeyProviderSettings.h"

#include <QDirIterator>

using namespace velmora;
using namespace velmora::test;

namespace {

// The random part is 32 hexadecimal digits without braces or dashes, so a match in a file can only
// stem from this run and the prefix tells which kind of secret it was.
QString unique(const char *prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

// Members are built in the order of their declaration and destroyed in reverse. The two stores
// must therefore stay above the credentials, and the credentials above the user settings, because
// each later member is handed the earlier ones. The paths are asked for at construction, so the
// environment has to be redirected before.
struct Settings {
    SettingsStore shared{settingsFolder() + QStringLiteral("/shared.sqlite")};
    SettingsStore standard{settingsFolder() + QStringLiteral("/defaults.sqlite")};
    Credentials credentials;
    UserSettings user;

    explicit Settings(SecretStore &keyring)
        : credentials(&keyring, shared, standard), user(standard, shared, credentials, [] { return QStringLiteral("test-model"); })
    {
    }
};

} // namespace

TEST(SecretsUnderTheKeyring, NoSecretReachesAFileWhileAReplyStreamsOrAfter)
{
    TempDir home;
    const char *folders[] = {"config", "data", "cache", "state"};
    // The four folders are redirected before a store is opened, so that code which finds its
    // folders through these variables writes below the temporary home. The same four names are
    // what the scan walks through.
    ScopedEnvironment config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    ScopedEnvironment data("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    ScopedEnvironment cache("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    ScopedEnvironment state("XDG_STATE_HOME", QFile::encodeName(home.filePath(QStringLiteral("state"))));

    const QString compatibleKey = unique("sk-compatible-");
    const QString vendorKey = unique("sk-vendor-");
    const QString teamToken = unique("team-");
    const QString mcpEnv = unique("mcp-env-");
    const QString mcpHeader = QStringLiteral("Bearer ") + unique("mcp-header-");
    const QString cloudToken = unique("cloud-");
    const QString legacyKey = unique("sk-legacy-");
    const QString proxyPassword = unique("proxy-");

    ScriptedHttpServer server;
    // The reply stops after "Hel" until the gate is opened, which holds the stream open while the
    // folders are searched. The queued script answers the first request, and later ones, such as
    // the one for a title, fall to the handler.
    server.enqueue(HttpScript()
                       .head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
                       .body("data: " + sseChunk(textDelta(QStringLiteral("Hel"))) + "\n\n")
                       .waitForGate("rest")
                       .body("data: " + sseChunk(textDelta(QStringLiteral("lo")), "stop") + "\n\ndata: [DONE]\n\n"));
    server.setHandler([](const RecordedRequest &) {
        return HttpScript::sse({sseChunk(textDelta(QStringLiteral("A title")), "stop"), "[DONE]"});
    });

    KeyringSecretStore keyring(QStringLiteral("velmora"));
    PersistenceController store(home.filePath(QStringLiteral("data/velmora/Velmora.sqlite")), &keyring);
    ManagedObjectContext &context = store.viewContext();
    Settings settings(keyring);

    // A credential left in clear by an earlier version, moved at launch.
    settings.shared.setValue(rawValue(StorageKey::apiKey), legacyKey);
    const SettingsMigrationReport report = moveSettingsAtLaunch(settings.credentials);
    ASSERT_TRUE(report.failed.isEmpty()) << report.error.toStdString();
    settings.user.setThirdPartyDataSharingConsented(true);
    settings.user.setCloudToken(cloudToken);
    // Here the secret is one part of a longer value. The password alone is searched for, so
    // storing the address with the password still inside would be found.
    settings.user.setHttpsProxy(QStringLiteral("http://alice:%1@proxy.example:3128").arg(proxyPassword));

    // Rows saved as the settings screens save them.
    auto compatible = insertProviderRow(OpenAICompatibleSettings(QStringLiteral("Local"), LLMVendor::openaiCompatible,
                                                                 server.url("/v1").toString(), QStringLiteral("Authorization"),
                                                                 compatibleKey, QStringList{QStringLiteral("test-model")}),
                                        context);
    ProviderManager(context).save(*compatible);
    auto vendor = insertProviderRow(APIKeyProviderSettings(QStringLiteral("DeepSeek"), LLMVendor::deepSeek, std::nullopt,
                                                           vendorKey),
                                    context);
    ProviderManager(context).save(*vendor);
    auto team = StoredTeam::upsert(QStringLiteral("team.example"), teamToken, context);
    context.save();
    auto mcp = context.insertNew<StoredMCPServer>();
    mcp->setId(QUuid::createUuid());
    mcp->setName(QStringLiteral("Tools"));
    mcp->setTransport(QStringLiteral("stdio"));
    // Both secrets sit inside one JSON text, one as an environment value and one as a header, and
    // must be split off from it when the row is saved.
    mcp->setTransportSettings(QStringLiteral(R"({"command":"npx","arguments":["-y","srv"],"env":{"API_KEY":"%1"},"headers":{"Authorization":"%2"}})")
                                  .arg(mcpEnv, mcpHeader));
    NotificationBus bus;
    MCPServerManager(context, bus).save(*mcp);

    const QStringList secrets{compatibleKey, vendorKey, teamToken, mcpEnv, mcpHeader, cloudToken, legacyKey, proxyPassword};
    // Searches the four folders for the bytes of each secret. A hit does not stop the loop, so one
    // run reports each secret that leaked, with the moment and the files it was found in.
    const auto expectNowhere = [&](const char *when) {
        for (const QString &secret : secrets) {
            for (const char *folder : folders) {
                const QStringList found = filesContaining(home.filePath(QString::fromLatin1(folder)), secret.toUtf8());
                EXPECT_TRUE(found.isEmpty()) << when << ": " << found.join(u' ').toStdString();
            }
        }
    };
    expectNowhere("after saving");

    // A reply that sends the key the store reads back from the keyring.
    ToolService::ToolListCache toolCache{std::nullopt, MemoryConfig{}};
    ToolService tools{&toolCache};
    ConversationServices services;
    services.userSettings = &settings.user;
    services.toolService = &tools;
    services.bus = &bus;
    // The router is loaded from the provider rows in the context when it is asked for, so the key
    // of the request comes from what was saved and not from the settings object built above.
    services.loadRouter = [&context] {
        LLMRouterSources sources;
        sources.context = &context;
        sources.cloudToken = [] { return QString(); };
        sources.systemModelAvailable = [] { return false; };
        return LLMRouter::load(sources);
    };
    auto conversation = ConversationManager(context).create(QUuid::createUuid(), std::nullopt, std::nullopt,
                                                            QStringLiteral("test-model"), compatible->providerId(),
                                                            std::nullopt, std::nullopt, 20);
    auto chat = std::make_unique<ConversationState>(conversation, context, true, false, services);
    ASSERT_TRUE(chat->send(QStringLiteral("hi")));
    ASSERT_TRUE(spinUntil([&] {
        return chat->messages().size() == 2 && chat->messages().back()->content() == QStringLiteral("Hel");
    }));
    // The scan is worth more once the partial reply has been written, since the database and its
    // WAL have then been touched in the middle of the stream.
    ASSERT_TRUE(spinUntil([&] { return !chat->messages().back()->hasChanges(); })) << "the partial reply is stored";
    expectNowhere("while the reply streams");
    // Shows that the key was really in use during the scan: it was read back for the request and
    // sent in the header, and still reached no file.
    EXPECT_EQ(server.requests().at(0).header("Authorization"), QByteArray("Bearer ") + compatibleKey.toUtf8());

    server.openGate("rest");
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));
    EXPECT_EQ(chat->messages().back()->content(), QStringLiteral("Hello"));
    expectNowhere("after the reply");
    EXPECT_FALSE(filesContaining(home.filePath(QStringLiteral("data")), "Hello").isEmpty())
        << "the scan must see the store's files";

    // Nothing is left in the keyring either.
    chat.reset();
    // The chat is released first, as it works with the conversation and the provider whose rows
    // are deleted here. These items were saved under the service name "velmora", not under one
    // made for the test, so the test has to take them away again.
    ProviderManager(context).deleteProviders({compatible, vendor});
    context.deleteObject(*team);
    MCPServerManager(context, bus).deleteServer(*mcp);
    context.save();
    // The API key was not set through the user settings in this test; it got into the credentials
    // through the move at launch and has to be cleared with the others.
    settings.user.setApiKey(QString());
    settings.user.setCloudToken(QString());
    settings.user.setHttpsProxy(QString());
}

TEST(SecretsUnderTheKeyring, ReadsAskedAheadAnswerAsPlainReads)
{
    // A service of its own, so that the user's "velmora" items are never touched.
    const QString service = unique("velmora-test-");
    const QString stored = unique("sk-");
    KeyringSecretStore writer(service);
    writer.write(QStringLiteral("apiKey"), stored);
    writer.write(QStringLiteral("cloudToken"), QStringLiteral("before"));

    KeyringSecretStore launch(service); // nothing cached, as at launch
    // The third name was never written, so its answer has to be "no value", which must come out of
    // read() as nullopt and not as an empty string or an error.
    launch.prefetch({QStringLiteral("apiKey"), QStringLiteral("cloudToken"), QStringLiteral("claudeApikey")});
    // The prefetch may still be under way and would bring "before". Its answer must not replace
    // the newer value, whether it arrives ahead of this write or after it.
    launch.write(QStringLiteral("cloudToken"), QStringLiteral("after"));
    EXPECT_EQ(launch.read(QStringLiteral("apiKey")), stored);
    EXPECT_EQ(launch.read(QStringLiteral("cloudToken")), QStringLiteral("after")) << "the write after the prefetch wins";
    EXPECT_EQ(launch.read(QStringLiteral("claudeApikey")), std::nullopt);

    // A third store has nothing cached, so reading "after" here proves that the write went to the
    // keyring and did not stop at the cache of the store that made it.
    KeyringSecretStore later(service);
    EXPECT_EQ(later.read(QStringLiteral("cloudToken")), QStringLiteral("after"));
    writer.remove(QStringLiteral("apiKey"));
    writer.remove(QStringLiteral("cloudToken"));
}
