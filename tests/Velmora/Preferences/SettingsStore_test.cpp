/*
 * Exercises the settings store against real SQLite files in a temporary folder, from typed round
 * trips to file modes, threads and stores that cannot be written. Most tests share one fixture
 * that owns the folder, the path and an open store, and reopen that store when a result has to
 * come from the file and not from memory. Writes report success as a bool, and successful changes
 * are announced by a signal that some tests count or record. A few tests go around the store, with
 * a raw SQL connection, chmod or a byte scan of the files, so they close it first where they need
 * the file to themselves.
 */
#include "PreferencesTestSupport.h"
#include "support/FilePermissions.h"
#include "Velmora/Preferences/SettingsStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSize>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <thread>

#include <sys/stat.h>

using namespace velmora;
using velmora::test::TempDir;

namespace {

// Member order matters: path is built from dir and store from path, and destruction runs the other
// way, so the store is gone before its folder is.
class SettingsStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    QString path = dir.filePath(QStringLiteral("suite.sqlite"));
    std::unique_ptr<SettingsStore> store = std::make_unique<SettingsStore>(path);

    void reopen()
    {
        // Without the reset, make_unique would build the new store while the old one still had the
        // file open, and the assignment would destroy the old one only afterwards.
        store.reset();
        store = std::make_unique<SettingsStore>(path);
    }
};

} // namespace

// The written and read columns differ where a value comes back in another form: an int 42 returns
// as qlonglong 42, and a QStringList returns as a QVariantList of strings.
TEST_F(SettingsStoreTest, ValuesKeepTheirTypeAcrossReopening)
{
    // The trailing 123 milliseconds make a store that keeps whole seconds fail the comparison.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    const QVariantMap nested{{QStringLiteral("count"), qlonglong(3)},
                             {QStringLiteral("names"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
                             {QStringLiteral("when"), date}};
    struct Case {
        const char *key;
        QVariant written;
        QVariant read;
    };
    const Case cases[] = {
        {"bool", true, true},
        {"int", 42, qlonglong(42)},
        {"negative", qlonglong(-7), qlonglong(-7)},
        {"double", 0.25, 0.25},
        {"string", QStringLiteral("héllo"), QStringLiteral("héllo")},
        {"emptyString", QString(), QString()},
        {"data", QByteArray("\x00\x01\xff", 3), QByteArray("\x00\x01\xff", 3)},
        {"date", date, date},
        {"url", QUrl(QStringLiteral("https://example.org/a?b=c")), QUrl(QStringLiteral("https://example.org/a?b=c"))},
        {"stringList", QStringList{QStringLiteral("x"), QStringLiteral("y")},
         QVariantList{QStringLiteral("x"), QStringLiteral("y")}},
        {"dict", nested, nested},
        {"dataArray", QVariantList{QByteArray("one"), QByteArray("two")},
         QVariantList{QByteArray("one"), QByteArray("two")}},
    };
    for (const Case &c : cases)
        ASSERT_TRUE(store->setValue(QString::fromLatin1(c.key), c.written)) << c.key;
    // From here on the values must come from the file; the object that took the writes no longer
    // exists.
    reopen();
    for (const Case &c : cases) {
        const QVariant value = store->object(QString::fromLatin1(c.key));
        // The type is compared on its own because QVariant equality converts between numeric
        // types: int 42 and qlonglong 42 compare equal, so the next check alone would miss a
        // changed type.
        EXPECT_EQ(value.typeId(), c.read.typeId()) << c.key;
        EXPECT_EQ(value, c.read) << c.key;
    }
}

// A refused write returns false and leaves no key behind. The type of the outer value is not
// enough to pass: a list is refused for one element inside it, and a date of the right type is
// refused because it is invalid.
TEST_F(SettingsStoreTest, RefusesValuesThatAreNotSettings)
{
    EXPECT_FALSE(store->setValue(QStringLiteral("size"), QSize(1, 2)));
    EXPECT_FALSE(store->setValue(QStringLiteral("list"), QVariantList{QVariant(QSize(1, 2))}));
    EXPECT_FALSE(store->setValue(QStringLiteral("date"), QDateTime()));
    EXPECT_TRUE(store->keys().isEmpty());
}

// A value of another type reads as no value, just like a missing key, so text "12" is not an
// integer and the number 12 is not text.
TEST_F(SettingsStoreTest, StrictReadsTakeOnlyTheirOwnType)
{
    store->setValue(QStringLiteral("text"), QStringLiteral("12"));
    store->setValue(QStringLiteral("number"), 12);
    store->setValue(QStringLiteral("flag"), true);

    EXPECT_FALSE(store->boolValue(QStringLiteral("text")));
    EXPECT_FALSE(store->integerValue(QStringLiteral("text")));
    EXPECT_FALSE(store->stringValue(QStringLiteral("number")));
    EXPECT_FALSE(store->integerValue(QStringLiteral("flag")));
    EXPECT_FALSE(store->boolValue(QStringLiteral("number")));
    // The one crossing between types accepted here: a stored integer can be read as a double.
    EXPECT_EQ(store->doubleValue(QStringLiteral("number")), 12.0);
    EXPECT_EQ(store->boolValue(QStringLiteral("flag")), true);
    EXPECT_FALSE(store->stringValue(QStringLiteral("missing")));
}

// Text is read from its numeric prefix: "  -7 apples" skips the spaces, gives -7 and ignores the
// rest. The integer read stops at the "e" of "1e3" and gives 1, while the double read takes the
// exponent and gives 1000. Text too large for qint64 stops at its maximum, and doubles are cut
// toward zero, so -3.9 becomes -3.
TEST_F(SettingsStoreTest, LenientReadsConvertLikeTheDefaultsSystem)
{
    struct Case {
        const char *name;
        QVariant stored;
        std::optional<qint64> integer;
        std::optional<double> real;
        // Not derived from the integer column: "YES" and "true" give true although their integer
        // reading is 0, while "000" and "abc" give false.
        std::optional<bool> boolean;
    };
    const Case cases[] = {
        {"missing", QVariant(), std::nullopt, std::nullopt, std::nullopt},
        {"text 12", QStringLiteral("12"), 12, 12.0, true},
        {"padded text", QStringLiteral("  -7 apples"), -7, -7.0, true},
        {"fraction text", QStringLiteral("2.75"), 2, 2.75, true},
        {"exponent text", QStringLiteral("1e3"), 1, 1000.0, true},
        {"words", QStringLiteral("abc"), 0, 0.0, false},
        {"YES", QStringLiteral("YES"), 0, 0.0, true},
        {"true", QStringLiteral("true"), 0, 0.0, true},
        {"zero text", QStringLiteral("000"), 0, 0.0, false},
        {"empty text", QString(), 0, 0.0, false},
        {"huge text", QStringLiteral("99999999999999999999"), std::numeric_limits<qint64>::max(), 1e20, true},
        {"double", 3.9, 3, 3.9, true},
        {"negative double", -3.9, -3, -3.9, true},
        {"bool", true, 1, 1.0, true},
        {"integer zero", 0, 0, 0.0, false},
        {"data", QByteArray("12"), 0, 0.0, false},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(c.name);
        // The first row passes an invalid QVariant, and its reads must give no value at all. That
        // differs from "abc" or a byte array, which are present but hold no number and so read as
        // 0.
        store->setValue(key, c.stored);
        EXPECT_EQ(store->integerConverted(key), c.integer) << c.name;
        EXPECT_EQ(store->doubleConverted(key), c.real) << c.name;
        EXPECT_EQ(store->boolConverted(key), c.boolean) << c.name;
    }
}

TEST_F(SettingsStoreTest, StorageKeyAccessorsRemoveEmptyValues)
{
    const QString key = rawValue(StorageKey::whisperLanguage);
    EXPECT_TRUE(store->set(QStringLiteral("en"), StorageKey::whisperLanguage));
    EXPECT_EQ(store->string(StorageKey::whisperLanguage), QStringLiteral("en"));

    // An empty string counts as no value here and takes the key out, whereas setValue in the
    // round-trip test keeps an empty string as a stored value.
    EXPECT_TRUE(store->set(QString(), StorageKey::whisperLanguage));
    EXPECT_FALSE(store->contains(key));

    // A single space is not empty: it is stored as given, without trimming.
    store->set(QStringLiteral(" "), StorageKey::whisperLanguage);
    EXPECT_EQ(store->string(StorageKey::whisperLanguage), QStringLiteral(" "));
    store->set(QVariant(), StorageKey::whisperLanguage);
    EXPECT_FALSE(store->contains(key));

    // False is a real value and stays stored; only null and empty values remove a key. The typed
    // string read does not turn it into text either.
    store->set(false, StorageKey::useDoH);
    EXPECT_EQ(store->boolValue(rawValue(StorageKey::useDoH)), false);
    EXPECT_FALSE(store->string(StorageKey::useDoH));
}

TEST_F(SettingsStoreTest, CredentialKeysAreNeverStoredInASuite)
{
    EXPECT_FALSE(store->set(QStringLiteral("sk-secret"), StorageKey::apiKey));
    EXPECT_FALSE(store->contains(rawValue(StorageKey::apiKey)));

    // Taking a clear copy out is allowed.
    store->setValue(rawValue(StorageKey::apiKey), QStringLiteral("sk-old"));
    // A null value passes for a credential key because it removes instead of storing. If it were
    // refused as the text above was, set() could not clear an old copy.
    EXPECT_TRUE(store->set(QVariant(), StorageKey::apiKey));
    EXPECT_FALSE(store->contains(rawValue(StorageKey::apiKey)));
}

// The slot reads the store from inside the signal, so the new value must already be visible when
// the signal is sent, and a read during a write must not block.
TEST_F(SettingsStoreTest, AnnouncesEachChangeOnceDuringTheWrite)
{
    const QString key = QStringLiteral("value");
    QStringList seenDuringSignal;
    QObject::connect(store.get(), &SettingsStore::valueChanged, store.get(), [&](const QString &changed) {
        seenDuringSignal.append(changed + QLatin1Char('=') + store->stringValue(changed).value_or(QStringLiteral("-")));
    });

    store->setValue(key, QStringLiteral("a"));
    store->setValue(key, QStringLiteral("a")); // unchanged: no announcement
    store->setValue(key, QStringLiteral("b"));
    store->remove(key);
    store->remove(key); // nothing to remove
    store->setValue(key, true);
    store->setValue(key, qlonglong(1)); // same number, other type: a change

    // Seven calls give five entries. The last three are all "-" for different reasons: the first
    // follows the removal, the other two follow a bool and an integer, which stringValue does not
    // return as text.
    EXPECT_EQ(seenDuringSignal, (QStringList{QStringLiteral("value=a"), QStringLiteral("value=b"),
                                             QStringLiteral("value=-"), QStringLiteral("value=-"),
                                             QStringLiteral("value=-")}));
}

TEST_F(SettingsStoreTest, FilesArePrivateToTheUser)
{
    store->setValue(QStringLiteral("k"), QStringLiteral("v"));
    auto mode = [](const QString &file) {
        struct stat info {};
        ::stat(QFile::encodeName(file).constData(), &info);
        // The mask drops the file type bits from st_mode and keeps the permissions with the
        // setuid, setgid and sticky bits.
        return info.st_mode & 07777;
    };
    // The store is still open, so any side files SQLite keeps beside the database at this point
    // are listed and checked as well.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_TRUE(files.contains(QStringLiteral("suite.sqlite")));
    for (const QString &file : files)
        EXPECT_EQ(mode(dir.filePath(file)), 0600u) << file.toStdString();
    EXPECT_EQ(mode(dir.path()), 0700u);
}

// Every folder the store makes is the user's alone (a missing
// $XDG_CONFIG_HOME above the settings folder too); folders that were there
// keep their modes.
TEST_F(SettingsStoreTest, CreatesItsFoldersPrivateToTheUser)
{
    auto mode = [](const QString &path) {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    };
    const QString existing = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(existing));
    ::chmod(QFile::encodeName(existing).constData(), 0755);
    // With this umask a folder made with default permissions would get 0777 & ~022 = 0755, so the
    // 0700 expected below cannot come from a strict umask in the environment. The umask belongs to
    // the whole process and is put back after the block.
    const mode_t umaskBefore = ::umask(022);
    // Two levels are missing, config and velmora, so the modes of intermediate folders are tested
    // along with the last one.
    const QString nested = existing + QStringLiteral("/config/velmora/suite.sqlite");
    {
        SettingsStore inner(nested);
        EXPECT_TRUE(inner.setValue(QStringLiteral("k"), 1));
    }
    ::umask(umaskBefore);
    EXPECT_TRUE(QFileInfo::exists(nested));
    EXPECT_EQ(mode(existing + QStringLiteral("/config")), 0700u);
    EXPECT_EQ(mode(existing + QStringLiteral("/config/velmora")), 0700u);
    EXPECT_EQ(mode(existing), 0755u);
}

TEST_F(SettingsStoreTest, AFileThatIsNotASuiteFailsToOpen)
{
    const QString bogus = dir.filePath(QStringLiteral("bogus.sqlite"));
    QFile file(bogus);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    // The plain constructor throws for such a file; openOrStandIn, tested further down with the
    // same content, returns a store kept in memory instead.
    EXPECT_THROW(SettingsStore{bogus}, SettingsStoreError);
}

// A damaged or hostile suite file: a list whose stream announces billions of
// elements, or names a type no setting has, reads as absent instead of
// allocating what it asks (and failing the program) or building that type.
TEST_F(SettingsStoreTest, ListsAndDictionariesThatAreNoStoredFormReadAsAbsent)
{
    // This valid list is the control: it must still read correctly beside the two bad rows.
    // Opening the store has also created the settings table that the raw inserts need.
    store->setValue(QStringLiteral("good"), QVariantList{qlonglong(1), QStringLiteral("a")});
    store.reset();
    // A list of 2^31 - 1 elements (QDataStream reserves them all at once), and a list holding a size.
    const QByteArray huge = QByteArray::fromHex("0000000900" "7fffffff") + "abc";
    const QByteArray foreign = QByteArray::fromHex("0000000900" "00000001" "0000001500" "0000000100000002");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw-suite"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const auto &[key, bytes] : {std::pair(QStringLiteral("huge"), huge), std::pair(QStringLiteral("foreign"), foreign)}) {
            // The type column says 'array', so the store takes these bytes for a stored list and
            // has to reject them while decoding.
            ASSERT_TRUE(query.prepare(QStringLiteral("INSERT INTO settings (key, type, value) VALUES (?, 'array', ?)")));
            query.addBindValue(key);
            query.addBindValue(bytes);
            ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        }
        query.finish();
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery object left on a connection when it is removed, which
    // is why both live in the inner block that has just ended.
    QSqlDatabase::removeDatabase(QStringLiteral("raw-suite"));
    reopen();
    EXPECT_EQ(store->arrayValue(QStringLiteral("good")), (QVariantList{qlonglong(1), QStringLiteral("a")}));
    EXPECT_FALSE(store->arrayValue(QStringLiteral("huge")).has_value());
    EXPECT_FALSE(store->arrayValue(QStringLiteral("foreign")).has_value());
}

TEST_F(SettingsStoreTest, AnotherObjectOverTheSameFileSeesWritesAtItsNextRead)
{
    SettingsStore other(path);
    EXPECT_FALSE(other.stringValue(QStringLiteral("model"))); // now cached as absent
    store->setValue(QStringLiteral("model"), QStringLiteral("gpt"));
    // The absence remembered by the earlier read must give way to the write made through the first
    // object. The removal that follows checks the same in the other direction.
    EXPECT_EQ(other.stringValue(QStringLiteral("model")), QStringLiteral("gpt"));
    other.remove(QStringLiteral("model"));
    EXPECT_FALSE(store->contains(QStringLiteral("model")));
}

TEST_F(SettingsStoreTest, WorksFromOtherThreads)
{
    std::atomic<int> announced{0};
    // A direct connection runs the slot in the thread that writes, hence the atomic counter. With
    // the default connection type the worker's signal would be queued for the store's thread, and
    // no event loop runs here to deliver it.
    QObject::connect(store.get(), &SettingsStore::valueChanged, store.get(), [&] { ++announced; }, Qt::DirectConnection);
    std::optional<QString> readThere;
    std::thread worker([&] {
        store->setValue(QStringLiteral("fromWorker"), QStringLiteral("w"));
        // Whether this finds a value depends on which thread is faster, so the result is not
        // checked.
        readThere = store->stringValue(QStringLiteral("fromMain"));
    });
    store->setValue(QStringLiteral("fromMain"), QStringLiteral("m"));
    worker.join();
    EXPECT_EQ(store->stringValue(QStringLiteral("fromWorker")), QStringLiteral("w"));
    // Two new keys, one written by each thread, make exactly two announcements.
    EXPECT_EQ(announced.load(), 2);
    reopen();
    EXPECT_EQ(store->stringValue(QStringLiteral("fromWorker")), QStringLiteral("w"));
    EXPECT_EQ(store->stringValue(QStringLiteral("fromMain")), QStringLiteral("m"));
}

TEST_F(SettingsStoreTest, RemovedValuesLeaveNoTraceInTheFiles)
{
    const QByteArray secret = "sk-live-4f9a1c0e7b2d";
    store->setValue(QStringLiteral("apiKey"), QString::fromLatin1(secret));
    store->setValue(QStringLiteral("other"), QStringLiteral("kept"));
    store->remove(QStringLiteral("apiKey"));
    // Removing a row does not by itself guarantee that its bytes leave the file, since SQLite can
    // keep them in free space. This separate step has to follow the removal before the scan below
    // can expect them gone.
    store->eraseRemovedData();
    for (const QString &file : QDir(dir.path()).entryList(QDir::Files)) {
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains(secret)) << file.toStdString();
    }
    // Erasing must not touch live data.
    EXPECT_EQ(store->stringValue(QStringLiteral("other")), QStringLiteral("kept"));
}

// A folder or a file the user may not write (made read-only, a read-only
// disk), or a file that is no suite: the suite is kept in memory from what
// the file holds, says where and why, and leaves everything on disk as it was.
TEST_F(SettingsStoreTest, ASuiteThatCannotBeWrittenIsKeptInMemoryAndLeftAsItIs)
{
    EXPECT_TRUE(store->setValue(QStringLiteral("kept"), QStringLiteral("from before")));
    store.reset();
    const QString folder = dir.path();
    const QString fresh = dir.filePath(QStringLiteral("fresh.sqlite"));
    const QString bogus = dir.filePath(QStringLiteral("bogus.sqlite"));
    {
        QFile file(bogus);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    struct Case {
        const char *name;
        QString path;
        // Both modes used for the folder keep read and search permission, so its files can still
        // be listed and opened for reading.
        unsigned folderMode;
        // Zero means that there is no file yet, and both the chmod and the later mode check are
        // skipped.
        unsigned fileMode;
        const char *reason; // in the reason given
        const char *readBack; // the value of "kept" read from the file, if any
    };
    const Case cases[] = {
        {"read-only file", path, 0755, 0444, "cannot be written", "from before"},
        {"read-only folder and file", path, 0555, 0444, "cannot be written", "from before"},
        {"read-only folder, no file yet", fresh, 0555, 0, "folder", nullptr},
        {"no suite in the file", bogus, 0755, 0644, "cannot be opened", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(QFile::encodeName(folder).constData(), c.folderMode);
        if (c.fileMode)
            ::chmod(QFile::encodeName(c.path).constData(), c.fileMode);
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        {
            const test::EnforcedFileModes modes;
            const auto standIn = SettingsStore::openOrStandIn(c.path);
            ASSERT_TRUE(standIn->notSaved());
            EXPECT_EQ(standIn->notSaved()->path, QFileInfo(c.path).absoluteFilePath());
            EXPECT_TRUE(standIn->notSaved()->reason.contains(QLatin1String(c.reason)))
                << standIn->notSaved()->reason.toStdString();
            if (c.readBack)
                EXPECT_EQ(standIn->stringValue(QStringLiteral("kept")), QString::fromUtf8(c.readBack));
            // A store kept in memory must still behave like an ordinary one: writes succeed, read
            // back and are announced.
            int announced = 0;
            QObject::connect(standIn.get(), &SettingsStore::valueChanged, standIn.get(), [&] { ++announced; });
            EXPECT_TRUE(standIn->setValue(QStringLiteral("new"), qlonglong(7)));
            EXPECT_EQ(standIn->integerValue(QStringLiteral("new")), 7);
            EXPECT_EQ(announced, 1);
            // In the last two rows there is no "kept" to remove, and remove still returns true.
            EXPECT_TRUE(standIn->remove(QStringLiteral("kept")));
            EXPECT_FALSE(standIn->contains(QStringLiteral("kept")));
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
        // Compared before the folder goes back to 0755 at the end of the pass, which lets the next
        // row start from a writable folder.
        EXPECT_EQ(test::fileMode(folder), c.folderMode);
        if (c.fileMode)
            EXPECT_EQ(test::fileMode(c.path), c.fileMode);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
    // Nothing of it reached the file.
    ::chmod(QFile::encodeName(path).constData(), 0600);
    reopen();
    EXPECT_FALSE(store->notSaved());
    EXPECT_EQ(store->stringValue(QStringLiteral("kept")), QStringLiteral("from before"));
    EXPECT_FALSE(store->contains(QStringLiteral("new")));
}
