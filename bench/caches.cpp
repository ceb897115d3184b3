// Object cache hits: from memory, and from disk for a 50 KB entry.
#include "Velmora/Caches/ObjectCache.h"
#include "Velmora/Caches/ObjectCacheHelper.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace velmora;

namespace {

// A rendered text as the cache stores it: UTF-8 bytes.
struct Rendered {
    QString text;
    // UTF-16 text becomes UTF-8 here and fromCacheData() reverses it, so a disk read also pays for
    // decoding.
    QByteArray cacheData() const { return text.toUtf8(); }
    static Rendered fromCacheData(QByteArrayView bytes) { return Rendered{QString::fromUtf8(bytes)}; }
};

DiskConfig diskIn(const QTemporaryDir &dir)
{
    // Only the directory differs from the standard disk settings, so entries land in the caller's
    // temporary directory, which must outlive the cache.
    DiskConfig config = ObjectCacheConfig::standardDisk(QStringLiteral("bench"));
    config.directory = dir.path();
    return config;
}

} // namespace

static void BM_MemoryHit(benchmark::State &state)
{
    // Declared before the cache, so it is destroyed after it; its destructor removes the
    // directory.
    QTemporaryDir dir;
    TransformerObjectCache<Rendered> cache(diskIn(dir), ObjectCacheConfig::standardMemory());
    // Hashed once outside the loop, which keeps the hashing out of the measured time.
    const QString key = ObjectCacheHelper::sha256Hex(QStringLiteral("a reply_14_dark"));
    cache.store(Rendered{QString(1000, u'x')}, key);
    for (auto _ : state) {
        Rendered r = cache.object(key, false, [] { return Rendered{}; });
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_MemoryHit);

static void BM_DiskHit50KB(benchmark::State &state)
{
    QTemporaryDir dir;
    // Room for one object in memory: alternating two keys makes every read come from disk.
    TransformerObjectCache<Rendered> cache(diskIn(dir), MemoryConfig{std::nullopt, 1});
    const QString keys[2] = {ObjectCacheHelper::sha256Hex(QStringLiteral("one")),
                             ObjectCacheHelper::sha256Hex(QStringLiteral("two"))};
    for (const QString &k : keys)
        cache.store(Rendered{QString(50 * 1024, u'y')}, k);
    int i = 0;
    for (auto _ : state) {
        // The low bit of i picks the key: 0, 1, 0, 1. "two" was stored last, so the first read
        // asks for "one".
        Rendered r = cache.object(keys[i++ & 1], false, [] { return Rendered{}; });
        benchmark::DoNotOptimize(r);
    }
    // Each 'y' is one byte in UTF-8, so an iteration counts 51,200 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * 50 * 1024);
}
BENCHMARK(BM_DiskHit50KB);

int main(int argc, char **argv)
{
    // Keeps a reference to argc, and lives until the benchmarks have run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
