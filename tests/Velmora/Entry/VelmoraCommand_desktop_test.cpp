// The `velmora` program end to end: a provider stored through the store's
// managers with its key in the real keyring, a local server speaking the
// chat-completions stream, and the program run as a separate process.
#include "Foundation/Json.h"
#include "Velmora/Entry/ChatIntent.h"
#include "Velmora/Persistence/CDConversation.h"
#include "Velmora/Persistence/CDProvider.h"
#include "Velmora/Persistence/CDProviderManager.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/KeyringSecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

using namespace velmora;
using velmora::test::HttpScript;
using velmora::test::ScriptedHttpServer;

namespace {

const QString apiKey = QStringLiteral("sk-e2e-9f8a7b6c");

QByteArray delta(const char *content, const char *finish = nullptr)
{
    Json chunk{{"id", "c1"}, {"object", "chat.completion.chunk"}, {"created", 1}, {"model", "test-model"}};
    Json choice{{"index", 0}, {"delta", Json::object()}};
    if (content)
        choice["delta"]["content"] = content;
    if (finish)
        choice["finish_reason"] = finish;
    chunk["choices"] = Json::array({choice});
    return json::dump(chunk);
}

HttpScript helloReply()
{
    return HttpScript::sse({delta("Hel"), delta("lo!"), delta(nullptr, "stop"), "[DONE]"});
}

class VelmoraCommand : public ::testing::Test {
protected:
    test::TempDir home;
    ScriptedHttpServer server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QUuid conversationId;

    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a D-Bus session with a keyring";
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        // What the program will find: a provider whose key lives in the keyring,
        // the default model, and one conversation to open by link.
        KeyringSecretStore keyring;
        PersistenceController store(env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/velmora/Velmora.sqlite"),
                                    &keyring);
        auto &context = store.viewContext();
        OpenAICompatibleSettings settings(QStringLiteral("Local"), LLMVendor::openaiCompatible,
                                          server.url("/v1").toString(), QStringLiteral("Authorization"), apiKey,
                                          QStringList{QStringLiteral("test-model")});
        auto row = insertProviderRow(settings, context);
        CDProviderManager(context).save(*row);
        auto conversation = ConversationManager(context).create(QUuid::createUuid(), QStringLiteral("Work"));
        conversationId = *conversation->id();

        SettingsStore shared(env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/velmora/group.app.velmora.sqlite"));
        shared.setValue(rawValue(StorageKey::defaultModel), QStringLiteral("test-model"));
    }

    struct Run {
        int exitCode = -1;
        QByteArray out, err;
        QStringList arguments;
    };

    Run run(QStringList args, const QByteArray &input = {})
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELMORA_EXECUTABLE), args);
        EXPECT_TRUE(p.waitForStarted());
        if (!input.isEmpty())
            p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(20000));
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError(), p.arguments()};
    }
};

} // namespace

TEST_F(VelmoraCommand, ChatPrintsTheStreamedReplyAndNothingElse)
{
    server.enqueue(helloReply());
    const Run r = run({QStringLiteral("chat")}, "hi\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("Hello!\n"));
    EXPECT_FALSE(r.out.contains(apiKey.toUtf8()));
    EXPECT_FALSE(r.err.contains(apiKey.toUtf8()));
    EXPECT_FALSE(r.arguments.join(u' ').contains(QLatin1String("hi")));

    ASSERT_EQ(server.requestCount(), 1);
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer ") + apiKey.toUtf8()); // read from the keyring
    const Json body = json::parse(request.body);
    EXPECT_EQ(body["messages"].back()["content"], "hi");

    // The exchange is remembered for the next question.
    SettingsStore shared(env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/velmora/group.app.velmora.sqlite"));
    const auto history = ChatIntent::decodeHistory(shared.dataValue(ChatIntent::historyKey(std::nullopt)).value_or(QByteArray()));
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[1].content, QStringLiteral("Hello!"));
}

TEST_F(VelmoraCommand, AFailingProviderExitsWithTheErrorText)
{
    server.enqueue(HttpScript::json(401, R"({"error":{"message":"Invalid API key provided","type":"invalid_request_error"}})"));
    const Run r = run({QStringLiteral("chat"), QStringLiteral("--prompt"), QStringLiteral("Be brief")}, "hi");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("Error: ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Invalid API key provided")) << r.err.toStdString();
}

TEST_F(VelmoraCommand, WithoutAServingProviderItIsNoServiceFound)
{
    SettingsStore shared(env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/velmora/group.app.velmora.sqlite"));
    shared.setValue(rawValue(StorageKey::defaultModel), QStringLiteral("model-nobody-serves"));
    const Run r = run({QStringLiteral("chat")}, "hi");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), QByteArray("No service found"));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(VelmoraCommand, TheRunningInstanceAnswersTheBusAndTakesLinks)
{
    QProcess instance;
    instance.setProcessEnvironment(env);
    instance.start(QStringLiteral(VELMORA_EXECUTABLE), {});
    ASSERT_TRUE(instance.waitForStarted());
    auto *bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(velmora::test::spinUntil([&] { return bus->isServiceRegistered(QStringLiteral("app.velmora.Velmora")).value(); }));

    server.enqueue(helloReply());
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"), {"call", "--session", "--dest", "app.velmora.Velmora", "--object-path",
                                         "/app/velmora/Velmora", "--method", "app.velmora.Velmora.Chat", "hi", ""});
    ASSERT_TRUE(gdbus.waitForFinished(20000));
    EXPECT_EQ(gdbus.readAllStandardOutput().trimmed(), QByteArray("('Hello!',)")) << gdbus.readAllStandardError().toStdString();

    const QString link = QStringLiteral("velmora://conversations/%1?message=secret%20words").arg(conversationId.toString(QUuid::WithoutBraces));
    const Run second = run({link});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    const Run foreign = run({QStringLiteral("https://team/join?token=t&domain=d")});
    EXPECT_EQ(foreign.exitCode, 2);
    EXPECT_TRUE(foreign.err.contains("Only velmora links can be opened."));

    QByteArray instanceErr;
    EXPECT_TRUE(velmora::test::spinUntil([&] {
        instanceErr += instance.readAllStandardError();
        return instanceErr.contains(conversationId.toString(QUuid::WithoutBraces).toUtf8());
    }));
    EXPECT_FALSE(instanceErr.contains("secret words")); // the linked text waits; it is neither sent nor printed
    EXPECT_EQ(server.requestCount(), 1);
    instance.terminate();
    instance.waitForFinished(5000);
}
