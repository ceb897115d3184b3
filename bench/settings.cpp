// Settings reads served from the process cache, writes, and the reload after
// a write by another process (modelled by a second store over the same file).
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/UserSettings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

using namespace velmora;

namespace {

// Each benchmark makes a Suites of its own, so none sees values another one wrote. Member order
// matters: dir comes first and is therefore destroyed last, after both stores on its files, and
// credentials and settings are built from the members above them.
struct Suites {
    QTemporaryDir dir;
    SettingsStore standard{dir.filePath(QStringLiteral("standard.sqlite"))};
    SettingsStore shared{dir.filePath(QStringLiteral("shared.sqlite"))};
    InMemorySecretStore secrets;
    Credentials credentials{&secrets, shared, standard};
    UserSettings settings{standard, shared, credentials, [] { return QStringLiteral("gpt-5-chat-latest"); }};

    Suites()
    {
        // Gives the shared suite some bulk, so that a reload has more to read than the few keys
        // the benchmarks use.
        for (int i = 0; i < 60; ++i)
            shared.setValue(QStringLiteral("filler%1").arg(i), QStringLiteral("value %1").arg(i));
        settings.setWhisperLanguage(QStringLiteral("en"));
        settings.setKeyboardSaveMessage(false);
        settings.setApiKey(QStringLiteral("sk-bench"));
    }
};

} // namespace

static void BM_CachedReadStoreBool(benchmark::State &state)
{
    Suites suites;
    // Built before the loop, so making the key string is not part of the timing.
    const QString key = rawValue(StorageKey::keyboardSaveMessage);
    for (auto _ : state)
        benchmark::DoNotOptimize(suites.shared.boolValue(key));
}
BENCHMARK(BM_CachedReadStoreBool);

// Beside BM_CachedReadStoreBool, which hands the store a key directly, this shows what the typed
// getter costs.
static void BM_CachedReadUserSettingsBool(benchmark::State &state)
{
    Suites suites;
    for (auto _ : state)
        benchmark::DoNotOptimize(suites.settings.keyboardSaveMessage());
}
BENCHMARK(BM_CachedReadUserSettingsBool);

static void BM_CachedReadUserSettingsString(benchmark::State &state)
{
    Suites suites;
    for (auto _ : state)
        benchmark::DoNotOptimize(suites.settings.whisperLanguage());
}
BENCHMARK(BM_CachedReadUserSettingsString);

// A credential read: the secret store's cache (here in memory), no suite access.
static void BM_CachedReadUserSettingsCredential(benchmark::State &state)
{
    Suites suites;
    for (auto _ : state)
        benchmark::DoNotOptimize(suites.settings.apiKey());
}
BENCHMARK(BM_CachedReadUserSettingsCredential);

static void BM_WriteStore(benchmark::State &state)
{
    Suites suites;
    const QString key = rawValue(StorageKey::defaultModel);
    // The index ++i & 1 runs 1, 0, 1, 0, so the values alternate from "glm-5" and no write repeats
    // the value before it.
    const QString values[] = {QStringLiteral("gpt-4o"), QStringLiteral("glm-5")};
    int i = 0;
    for (auto _ : state)
        suites.shared.setValue(key, values[++i & 1]);
}
BENCHMARK(BM_WriteStore)->Unit(benchmark::kMicrosecond);

static void BM_WriteUserSettings(benchmark::State &state)
{
    Suites suites;
    int i = 0;
    // Alternates 13, 12, 13, so each write changes the size.
    for (auto _ : state)
        suites.settings.setFontSize(12 + (++i & 1));
}
BENCHMARK(BM_WriteUserSettings)->Unit(benchmark::kMicrosecond);

// Another writer of the same file changes a value; the next read reloads the suite.
static void BM_ReadAfterForeignWrite(benchmark::State &state)
{
    Suites suites;
    // Declared after suites, so this second store is gone before the directory is removed.
    SettingsStore other(suites.shared.filePath());
    const QString key = rawValue(StorageKey::defaultModel);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Kept out of the timing. The counter makes each value new, so the timed read has a real
        // change to pick up.
        other.setValue(key, QString::number(++i));
        state.ResumeTiming();
        benchmark::DoNotOptimize(suites.shared.stringValue(key));
    }
}
BENCHMARK(BM_ReadAfterForeignWrite)->Unit(benchmark::kMicrosecond);

// Written out instead of BENCHMARK_MAIN so that a Qt application object exists while the
// benchmarks run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
