// Wall time of one `velmora chat` against a local server that answers at
// once: process start, store and settings open, router, request, reply.
// Run inside a D-Bus session with a keyring for the figure users see:
//   dbus-run-session -- scripts/with-keyring.sh build/bench/bench_velmora_chat
#include "Foundation/Json.h"
#include "Velmora/Persistence/CDProvider.h"
#include "Velmora/Persistence/CDProviderManager.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "support/ScriptedHttpServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

using namespace velmora;

static void BM_VelmoraChat(benchmark::State &state)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));

    test::ScriptedHttpServer server;
    server.setHandler([](const test::RecordedRequest &) {
        return test::HttpScript::sse(
            {R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"content":"Hello!"},"finish_reason":"stop"}]})",
             "[DONE]"});
    });
    {
        InMemorySecretStore secrets; // the provider needs no key
        PersistenceController store(env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/velmora/Velmora.sqlite"),
                                    &secrets);
        OpenAICompatibleSettings settings(QStringLiteral("Local"), LLMVendor::openaiCompatible,
                                          server.url("/v1").toString(), std::nullopt, std::nullopt,
                                          QStringList{QStringLiteral("m")});
        auto row = insertProviderRow(settings, store.viewContext());
        CDProviderManager(store.viewContext()).save(*row);
        SettingsStore shared(env.value(QStringLiteral("XDG_CONFIG_HOME"))
                             + QStringLiteral("/velmora/group.app.velmora.sqlite"));
        shared.setValue(rawValue(StorageKey::defaultModel), QStringLiteral("m"));
    }

    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELMORA_EXECUTABLE), {QStringLiteral("chat"), QStringLiteral("hi")});
        p.waitForFinished(30000);
        if (p.exitCode() != 0 || p.readAllStandardOutput() != "Hello!\n") {
            state.SkipWithError(("velmora chat failed: " + p.readAllStandardError()).constData());
            break;
        }
    }
}
BENCHMARK(BM_VelmoraChat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
