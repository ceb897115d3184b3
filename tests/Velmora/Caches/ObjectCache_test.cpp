/*
 * Exercises a cache that keeps values in memory and in files on disk, from the hash that names a
 * file and the byte layout of an entry up to a second process reading what the first one wrote.
 * Tests that store entries on disk make their own temporary folder and point the disk settings at
 * it, so they share no state. To show that a value reached the disk, a test builds a second cache
 * over the same folder: its memory starts empty, so what it returns has come from a file. Damaged
 * entries are made by overwriting the path that the cache itself reports.
 */
#include "Velmora/Caches/AppCache.h"
#include "Velmora/Caches/JsonCacheCodec.h"
#include "Velmora/Caches/ObjectCache.h"
#include "Velmora/Caches/ObjectCacheHelper.h"
#include "Velmora/Caches/SharedCaches.h"

#include "support/Await.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// A value that converts itself; bytes without the "T:" prefix are not one.
struct Tagged {
    QString text;
    // The prefix lets fromCacheData tell a stored value from other bytes: the text "a" becomes
    // "T:a".
    QByteArray cacheData() const { return "T:" + text.toUtf8(); }
    static Tagged fromCacheData(QByteArrayView bytes)
    {
        if (!bytes.startsWith("T:"))
            throw Error(QStringLiteral("not a tagged value"));
        // Drops the two prefix bytes, which the check above has shown to be there; "T:" alone
        // gives an empty text.
        return Tagged{QString::fromUtf8(bytes.sliced(2))};
    }
};

using TextCache = JsonObjectCache<QString>;

// Starts from the standard settings for the name and changes just the folder and the cap. Two
// calls with the same dir and name lead to the same files, which every test that reopens a cache
// depends on.
DiskConfig diskIn(const test::TempDir &dir, const QString &name = QStringLiteral("texts"), qint64 maxSize = 0)
{
    DiskConfig config = ObjectCacheConfig::standardDisk(name);
    // Entries end up one level below, in a subfolder named after the cache, such as "texts", so
    // caches of different names can share one directory.
    config.directory = dir.path();
    config.maxSize = maxSize;
    return config;
}

// Gives an empty array both for an empty file and for one that cannot be opened.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE can only be used in a function returning void, and it leaves just this helper: after
// a failed open the calling test is marked as failed but runs on.
void overwrite(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // The old content has to go completely. The "truncated" case writes one byte less than the
    // file holds, and a leftover last byte would make the entry whole again.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes may sit in a buffer until f is destroyed at the end of the function, which flushes
    // them before the caller opens the path again.
    f.write(bytes);
}

} // namespace

// Entry files are named after this digest of the key, so a change in its output would leave stored
// files unfound under their old names.
TEST(ObjectCacheHelper, Sha256Hex)
{
    EXPECT_EQ(ObjectCacheHelper::sha256Hex(QString()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(ObjectCacheHelper::sha256Hex(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // For a character outside ASCII only the length is checked: 32 digest bytes written as 64 hex
    // digits.
    EXPECT_EQ(ObjectCacheHelper::sha256Hex(QStringLiteral("ü")).size(), 64);
}

TEST(ObjectCache, SynchronousGetOrCompute)
{
    test::TempDir dir;
    TextCache cache(diskIn(dir), ObjectCacheConfig::standardMemory());
    int computes = 0;
    // The counter is part of the value, so a result such as "value 2" tells which run produced it.
    auto compute = [&] {
        ++computes;
        return QStringLiteral("value %1").arg(computes);
    };
    EXPECT_EQ(cache.object(QStringLiteral("k"), false, compute), QStringLiteral("value 1"));
    EXPECT_EQ(cache.object(QStringLiteral("k"), false, compute), QStringLiteral("value 1"));
    EXPECT_EQ(computes, 1);

    // The flag true passes over the cached value and computes again; the new result replaces the
    // old entry, as the read below confirms.
    EXPECT_EQ(cache.object(QStringLiteral("k"), true, compute), QStringLiteral("value 2"));
    EXPECT_EQ(cache.cachedObject(QStringLiteral("k")), QStringLiteral("value 2"));

    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    auto failing = []() -> QString { throw Error(QStringLiteral("render failed")); };
    EXPECT_THROW(cache.object(QStringLiteral("other"), false, failing), Error);
    // A failed refresh must leave the earlier entry in place. If the cache dropped it before
    // computing, the next read of this key would find nothing.
    EXPECT_THROW(cache.object(QStringLiteral("k"), true, failing), Error);
    EXPECT_EQ(cache.cachedObject(QStringLiteral("k")), QStringLiteral("value 2"));
    EXPECT_FALSE(cache.cachedObject(QStringLiteral("other")).has_value());

    // A second cache over the same folder sees the stored entry (disk, not memory).
    TextCache again(diskIn(dir), ObjectCacheConfig::standardMemory());
    // If the disk entry were not found, compute would run a third time and give "value 3".
    EXPECT_EQ(again.object(QStringLiteral("k"), false, compute), QStringLiteral("value 2"));
    EXPECT_EQ(computes, 2);
}

TEST(ObjectCache, AsynchronousGetOrCompute)
{
    test::TempDir dir;
    TextCache cache(diskIn(dir), ObjectCacheConfig::standardMemory());
    int computes = 0;
    // The captures live in the lambda object and not in the task, so the lambda must outlive its
    // tasks; here each one is awaited to its end while compute is in scope.
    auto compute = [&]() -> QCoro::Task<QString> {
        ++computes;
        co_return QStringLiteral("tools %1").arg(computes);
    };
    EXPECT_EQ(test::await(cache.object(QStringLiteral("k"), false, compute)), QStringLiteral("tools 1"));
    EXPECT_EQ(test::await(cache.object(QStringLiteral("k"), false, compute)), QStringLiteral("tools 1"));
    EXPECT_EQ(test::await(cache.object(QStringLiteral("k"), true, compute)), QStringLiteral("tools 2"));
    EXPECT_EQ(computes, 2);
    // Without a compute function there is nothing to fall back on, so a miss is an error.
    EXPECT_THROW(test::await(cache.object(QStringLiteral("absent"))), CacheError);

    TextCache fresh(diskIn(dir), ObjectCacheConfig::standardMemory());
    EXPECT_EQ(test::await(fresh.object(QStringLiteral("k"))), QStringLiteral("tools 2"));

    auto failing = []() -> QCoro::Task<QString> {
        // The co_return below is never reached, but it makes the lambda a coroutine: the exception
        // then travels in the task and comes out when that is awaited.
        throw Error(QStringLiteral("server gone"));
        co_return QString();
    };
    EXPECT_THROW(test::await(cache.object(QStringLiteral("x"), false, failing)), Error);
    EXPECT_THROW(test::await(cache.object(QStringLiteral("x"))), CacheError);
}

TEST(ObjectCache, BrokenOrForeignDiskEntriesAreRecomputed)
{
    test::TempDir dir;
    TransformerObjectCache<Tagged> writer(diskIn(dir), ObjectCacheConfig::standardMemory());
    writer.store(Tagged{QStringLiteral("a")}, QStringLiteral("k"));
    const QString path = writer.disk()->filePath(QStringLiteral("k"));
    EXPECT_EQ(QFileInfo(path).fileName(), ObjectCacheHelper::sha256Hex(QStringLiteral("k")));
    // Taken from the real writer, so the first two cases differ from a valid entry by a single
    // byte, one missing and one too many.
    const QByteArray good = fileBytes(path);

    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // The first three cases break the layout. The other three are well formed but unusable: one
    // names another key, one holds "junk", on which Tagged::fromCacheData throws, and one expired
    // a second ago.
    const Case cases[] = {
        {"truncated", good.left(good.size() - 1)},
        {"extra bytes", good + "x"},
        {"empty", {}},
        {"another key's entry", DiskCache::encodeEntry(QStringLiteral("other"), "T:b", std::nullopt)},
        {"value the type rejects", DiskCache::encodeEntry(QStringLiteral("k"), "junk", std::nullopt)},
        {"expired", DiskCache::encodeEntry(QStringLiteral("k"), "T:old", QDateTime::currentDateTimeUtc().addSecs(-1))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reader of the round before has stored its recomputed value under the same key, so
        // each round puts its own bytes in the file first.
        overwrite(path, c.bytes);
        // A new reader has nothing in memory. The writer still holds the good value there and
        // could answer without opening the file.
        TransformerObjectCache<Tagged> reader(diskIn(dir), ObjectCacheConfig::standardMemory());
        int computes = 0;
        const Tagged got = reader.object(QStringLiteral("k"), false, [&] {
            ++computes;
            return Tagged{QStringLiteral("recomputed")};
        });
        EXPECT_EQ(got.text, QStringLiteral("recomputed"));
        EXPECT_EQ(computes, 1);
    }
}

// Changes single bytes of a valid entry or cuts it short. The decoder has to give no value for any
// of them instead of following a length past the end of the buffer.
TEST(DiskCache, EntryLayoutIsBoundsChecked)
{
    const QByteArray entry = DiskCache::encodeEntry(QStringLiteral("key"), "value", std::nullopt);
    auto decoded = DiskCache::decodeEntry(entry);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->key, QStringLiteral("key"));
    EXPECT_EQ(decoded->value, "value");
    EXPECT_FALSE(decoded->expiresAt);

    QByteArray hugeKey = entry;
    hugeKey[12] = char(0x7f); // key length far beyond the file
    QByteArray hugeValue = entry;
    // The entry ends with the 5 bytes of "value", and the 8 bytes before them hold their length,
    // so this index is the first byte of that length.
    hugeValue[entry.size() - 5 - 8] = char(0x7f); // value length far beyond the file
    QByteArray wrongMagic = entry;
    wrongMagic[0] = 'X';
    // The cut at 10 bytes ends before the key length at offset 12, and the bare "VCE1" ends after
    // 4, so both run out inside the header.
    for (const QByteArray &bad : {hugeKey, hugeValue, wrongMagic, entry.left(10), QByteArray("VCE1")})
        EXPECT_FALSE(DiskCache::decodeEntry(bad).has_value());
}

TEST(DiskCache, PrivateFolderExpiryAndSizeCap)
{
    test::TempDir dir;
    {
        DiskCache disk(diskIn(dir));
        const auto perms = QFileInfo(disk.folder()).permissions();
        EXPECT_TRUE(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // Masking keeps just the bits for group and others, so an empty result means that the
        // owner alone has access.
        EXPECT_EQ(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                           | QFileDevice::WriteOther | QFileDevice::ExeOther),
                  QFileDevice::Permissions());
        // A lifetime of 0s is over by the time of the read, which must then find neither a value
        // nor, below, a file.
        disk.write(QStringLiteral("short-lived"), "x", 0s);
        EXPECT_FALSE(disk.read(QStringLiteral("short-lived")).has_value());
        EXPECT_FALSE(QFile::exists(disk.filePath(QStringLiteral("short-lived"))));

        // Ten values of 1000 bytes come to over 10000 bytes on disk, nearly twice the cap of 5500
        // used further down.
        const QByteArray kilobyte(1000, 'a');
        for (int i = 0; i < 10; ++i) {
            disk.write(QStringLiteral("entry %1").arg(i), kilobyte);
            QFile entry(disk.filePath(QStringLiteral("entry %1").arg(i)));
            // Setting a file time needs an open file, and ReadWrite opens it without emptying it.
            ASSERT_TRUE(entry.open(QIODevice::ReadWrite));
            // Writes this close together could share a timestamp, so the ages are set by hand:
            // entry 0 is 100 seconds old and entry 9 is 91, which leaves one clear order for
            // pruning.
            entry.setFileTime(QDateTime::currentDateTimeUtc().addSecs(i - 100), QFileDevice::FileModificationTime);
        }
        overwrite(disk.folder() + QStringLiteral("/notes.txt"), "not an entry"); // left alone
    }
    // At start-up the folder is pruned to the cap, oldest entries first, by a
    // cache dropped as soon as it is made as well.
    { DiskCache dropped(diskIn(dir, QStringLiteral("texts"), 5500)); }
    // Looks at the file system directly, because opening another cache here could do the pruning
    // itself and hide that the dropped one had not.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/texts/")
                               + ObjectCacheHelper::sha256Hex(QStringLiteral("entry 0"))));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/texts/")
                              + ObjectCacheHelper::sha256Hex(QStringLiteral("entry 9"))));
    DiskCache capped(diskIn(dir, QStringLiteral("texts"), 5500));
    // Each entry takes more than 1000 bytes, so at most five of the ten can remain.
    EXPECT_LE(capped.totalSize(), 5500);
    EXPECT_FALSE(capped.read(QStringLiteral("entry 0")).has_value());
    EXPECT_TRUE(capped.read(QStringLiteral("entry 9")).has_value());
    EXPECT_TRUE(QFile::exists(capped.folder() + QStringLiteral("/notes.txt")));

    // Writes past the cap prune as well.
    for (int i = 10; i < 20; ++i)
        capped.write(QStringLiteral("entry %1").arg(i), QByteArray(1000, 'b'));
    // The newest entry must outlive the pruning that the writes themselves bring about.
    EXPECT_LE(capped.totalSize(), 5500);
    EXPECT_TRUE(capped.read(QStringLiteral("entry 19")).has_value());
}

TEST(ObjectCache, MemoryOnlyCachesTouchNoDiskAndKeepTheirCountLimit)
{
    // Passing std::nullopt for the disk settings leaves memory only, and the 2 is the number of
    // objects it may hold.
    TextCache cache(std::nullopt, MemoryConfig{std::nullopt, 2});
    EXPECT_FALSE(cache.hasDisk());
    cache.store(QStringLiteral("1"), QStringLiteral("a"));
    cache.store(QStringLiteral("2"), QStringLiteral("b"));
    cache.store(QStringLiteral("3"), QStringLiteral("c"));
    int held = 0;
    for (const char *k : {"a", "b", "c"})
        held += cache.cachedObject(QString::fromLatin1(k)).has_value();
    // Which of the three was dropped is left open; only the number held is fixed.
    EXPECT_EQ(held, 2);
    EXPECT_THROW(test::await(cache.object(QStringLiteral("zzz"))), CacheError);
}

TEST(ObjectCache, AnUncreatableFolderFailsOrFallsBackToMemory)
{
    test::TempDir dir;
    // A plain file stands where the directory should be, so no folder can be created beneath it,
    // whatever rights the user has.
    overwrite(dir.filePath(QStringLiteral("file")), "x");
    DiskConfig config = ObjectCacheConfig::standardDisk(QStringLiteral("sizes"));
    config.directory = dir.filePath(QStringLiteral("file"));
    EXPECT_THROW(TextCache(config, ObjectCacheConfig::standardMemory()), CacheError);
    // A name that would lead out of the cache directory is refused with the same error.
    EXPECT_THROW(TextCache(ObjectCacheConfig::standardDisk(QStringLiteral("../escape")), ObjectCacheConfig::standardMemory()),
                 CacheError);
}

TEST(AppCache, StoresUnderItsKeys)
{
    test::TempDir dir;
    AppCache cache(diskIn(dir, QStringLiteral("app")), ObjectCacheConfig::standardMemory());
    // A missing key throws, so a caller can tell "nothing stored" from a stored empty list.
    EXPECT_THROW(cache.object<QStringList>(CacheKey::providerModels), CacheError);
    cache.set(QStringList{QStringLiteral("gpt-4o")}, CacheKey::providerModels);
    EXPECT_EQ(cache.object<QStringList>(CacheKey::providerModels), QStringList{QStringLiteral("gpt-4o")});
    cache.set(QStringList{QStringLiteral("soon gone")}, CacheKey::toolServices, 0s);
    // The entry was set a moment ago in a cache with both layers, so neither memory nor disk may
    // hand out an expired value.
    EXPECT_THROW(cache.object<QStringList>(CacheKey::toolServices), CacheError);
    EXPECT_EQ(rawValue(CacheKey::toolServices), QStringLiteral("toolServices"));
}

// The writing half runs here; the reading half in a second process started
// from this same test program.
TEST(ObjectCache, AnEntryWrittenByOneProcessIsReadByAnother)
{
    test::TempDir dir;
    {
        // The block ends the writer's life before the child starts, so the child depends on
        // nothing but the files.
        SizeCache writer(diskIn(dir, QStringLiteral("NSAttributedStringCGSize")), ObjectCacheConfig::standardMemory());
        writer.store(QSizeF(320.5, 48), ObjectCacheHelper::sha256Hex(QStringLiteral("code block")));
    }
    QProcess child;
    // The child's environment is replaced as a whole, so it starts from a copy of this one and
    // gains a single variable.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_CACHE_READER_DIR"), dir.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ObjectCacheReader.ReadsTheOtherProcessEntry")});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 is not enough: a filter that matches nothing or a skipped reader can also
    // end with 0, but then the summary does not report one passed test.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(ObjectCacheReader, ReadsTheOtherProcessEntry)
{
    const QString dirPath = qEnvironmentVariable("VELMORA_CACHE_READER_DIR");
    if (dirPath.isEmpty())
        GTEST_SKIP() << "runs only as the second process of AnEntryWrittenByOneProcessIsReadByAnother";
    // Cache name and key must match the writer's exactly, since they decide the folder and the
    // file name.
    DiskConfig config = ObjectCacheConfig::standardDisk(QStringLiteral("NSAttributedStringCGSize"));
    config.directory = dirPath;
    SizeCache reader(config, ObjectCacheConfig::standardMemory());
    // This call has no compute function, so a value can only come from the other process's file.
    const auto size = reader.cachedObject(ObjectCacheHelper::sha256Hex(QStringLiteral("code block")));
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(*size, QSizeF(320.5, 48));
}

TEST(SharedCaches, ToolListsSurviveOnDisk)
{
    test::TempDir dir;
    // The second tool leaves its optional fields unset, so the round trip covers absent values as
    // well as filled ones.
    const QList<ToolDefinition> tools{
        ToolDefinition(QStringLiteral("echo"), QStringLiteral("Echoes"), QStringLiteral(R"({"type":"object"})")),
        ToolDefinition(QStringLiteral("now"), std::nullopt, std::nullopt)};
    {
        ToolDefinitionsCache writer(diskIn(dir, QStringLiteral("mcpTools")), ObjectCacheConfig::standardMemory());
        writer.store(tools, QStringLiteral("server-1"));
    }
    ToolDefinitionsCache reader(diskIn(dir, QStringLiteral("mcpTools")), ObjectCacheConfig::standardMemory());
    EXPECT_EQ(reader.cachedObject(QStringLiteral("server-1")), tools);
}
