/*
 * Checks the launch facts kept in a SettingsStore and the two layers over it. InternalStorage maps
 * typed properties to prefixed keys and emits one signal per property, both for its own
 * assignments and for writes made directly on the store. Installation is built once per launch: it
 * reads the earlier facts through InternalStorage and then writes those of the current launch, so
 * the tests compare the object with the store after construction. The last test covers the version
 * and sandbox queries, which read process-wide state.
 */
#include "PreferencesTestSupport.h"
#include "Velmora/Preferences/ApplicationFacts.h"
#include "Velmora/Preferences/Installation.h"
#include "Velmora/Preferences/InternalStorage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <thread>

using namespace velmora;
using Property = InternalStorage::Property;

namespace {

class InternalStorageTest : public ::testing::Test {
protected:
    // Declared before the store because the store's file is created inside it, and destroyed after
    // it. Each test gets its own fixture and so starts with an empty store.
    test::TempDir dir;
    SettingsStore defaults{dir.filePath(QStringLiteral("standard.sqlite"))};
    // Fixed UTC times instead of the current time keep date comparisons exact after a trip through
    // the store. The second is derived from the first, so their order matters.
    const QDateTime firstLaunch = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const QDateTime secondLaunch = firstLaunch.addDays(30);
};

} // namespace

TEST_F(InternalStorageTest, FirstLaunchRecordsItsFacts)
{
    InternalStorage storage(&defaults);
    // The constructor does the recording. The object keeps the answers for this launch, while the
    // store already holds what the next launch will read: isFirstOpen is true here and false in
    // the store.
    const Installation installation(storage, QStringLiteral("1.0"), firstLaunch);
    EXPECT_TRUE(installation.isFirstOpen());
    EXPECT_EQ(installation.firstSeenVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(installation.firstSeenDate(), firstLaunch);
    // The last-seen values describe the previous launch, so a first launch has none, although the
    // current version and date have been written by now.
    EXPECT_FALSE(installation.lastSeenVersion());
    EXPECT_FALSE(installation.lastSeenDate());

    EXPECT_EQ(defaults.boolValue(QStringLiteral("isFirstOpen")), false);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("firstSeenVersion")), QStringLiteral("1.0"));
    EXPECT_EQ(defaults.dateValue(QStringLiteral("firstSeenDate")), firstLaunch);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("lastSeenVersion")), QStringLiteral("1.0"));
    EXPECT_EQ(defaults.dateValue(QStringLiteral("lastSeenDate")), firstLaunch);
}

TEST_F(InternalStorageTest, LaterLaunchAfterAnUpgrade)
{
    {
        InternalStorage storage(&defaults);
        // A temporary is enough to simulate the first launch, since its constructor does the
        // writes. The block also ends the first InternalStorage, so the second launch can only
        // learn from the store.
        Installation(storage, QStringLiteral("1.0"), firstLaunch);
    }
    InternalStorage storage(&defaults);
    const Installation installation(storage, QStringLiteral("1.1"), secondLaunch);
    EXPECT_FALSE(installation.isFirstOpen());
    EXPECT_EQ(installation.firstSeenVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(installation.lastSeenVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(installation.lastSeenDate(), firstLaunch);
    // The store has moved on to 1.1 while the object still reports 1.0 as last seen; the
    // first-seen version stays as the first launch wrote it.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("lastSeenVersion")), QStringLiteral("1.1"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("firstSeenVersion")), QStringLiteral("1.0"));
}

TEST_F(InternalStorageTest, MissingVersionIsUnknown)
{
    InternalStorage storage(&defaults);
    const Installation installation(storage, std::nullopt, firstLaunch);
    EXPECT_EQ(installation.firstSeenVersion(), QStringLiteral("unknown"));
    // The placeholder text is stored too, so a later launch would read it as an ordinary version.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("lastSeenVersion")), QStringLiteral("unknown"));
}

TEST_F(InternalStorageTest, RemovedFirstSeenVersionReportsTheCurrentOneWithoutWritingIt)
{
    // Only the flag is present, as if the first-seen keys had been removed after an earlier
    // launch.
    defaults.setValue(QStringLiteral("isFirstOpen"), false);
    InternalStorage storage(&defaults);
    const Installation installation(storage, QStringLiteral("2.0"), secondLaunch);
    EXPECT_EQ(installation.firstSeenVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(installation.firstSeenDate(), secondLaunch);
    // The current version and date stand in for the answer only. Writing them would turn a guess
    // into a recorded first launch.
    EXPECT_FALSE(defaults.contains(QStringLiteral("firstSeenVersion")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("firstSeenDate")));
}

TEST_F(InternalStorageTest, MistypedValuesReadAsDefaults)
{
    // Values are not converted between types: the text "false" is not a bool, so isFirstOpen falls
    // back to true, and the number 3 is not read as a version string.
    defaults.setValue(QStringLiteral("isFirstOpen"), QStringLiteral("false"));
    defaults.setValue(QStringLiteral("firstSeenVersion"), 3);
    defaults.setValue(QStringLiteral("lastSeenDate"), QStringLiteral("yesterday"));
    InternalStorage storage(&defaults);
    EXPECT_TRUE(storage.isFirstOpen());
    EXPECT_FALSE(storage.firstSeenVersion());
    EXPECT_FALSE(storage.lastSeenDate());
}

TEST_F(InternalStorageTest, AssigningTheCurrentValueWritesAndTellsNothing)
{
    InternalStorage storage(&defaults);
    QSignalSpy suite(&defaults, &SettingsStore::valueChanged);
    QSignalSpy first(&storage, &InternalStorage::isFirstOpenChanged);
    // True and nullopt are what an empty store already reads as. The assignments are therefore
    // dropped before the store is touched, and no key appears.
    storage.setIsFirstOpen(true);
    storage.setLastSeenVersion(std::nullopt);
    EXPECT_EQ(suite.count(), 0);
    EXPECT_EQ(first.count(), 0);
    EXPECT_TRUE(defaults.keys().isEmpty());
}

TEST_F(InternalStorageTest, AssignmentsTellObserversOnceBeforeReturning)
{
    InternalStorage storage(&defaults);
    std::optional<QString> seenInSignal;
    // Reads the property from inside the signal, which proves that the new value is in place
    // before observers are told. No events are processed in this test, so the signal must come
    // during the setter.
    QObject::connect(&storage, &InternalStorage::lastSeenVersionChanged,
                     [&] { seenInSignal = storage.lastSeenVersion(); });
    QSignalSpy spy(&storage, &InternalStorage::lastSeenVersionChanged);
    storage.setLastSeenVersion(QStringLiteral("3.0"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(seenInSignal, QStringLiteral("3.0"));
    // Assigning nullopt removes the key instead of storing an empty value, and counts as a change.
    storage.setLastSeenVersion(std::nullopt);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(defaults.contains(QStringLiteral("lastSeenVersion")));
}

TEST_F(InternalStorageTest, ChangesByOtherCodeAreReportedPerProperty)
{
    InternalStorage storage(&defaults);
    QSignalSpy lastDate(&storage, &InternalStorage::lastSeenDateChanged);
    QSignalSpy first(&storage, &InternalStorage::isFirstOpenChanged);
    // Written straight to the store, past InternalStorage. Only the property whose key changed may
    // signal, and an unknown key signals nothing.
    defaults.setValue(QStringLiteral("lastSeenDate"), secondLaunch);
    defaults.setValue(QStringLiteral("unrelated"), 1);
    EXPECT_EQ(lastDate.count(), 1);
    EXPECT_EQ(first.count(), 0);
    EXPECT_EQ(storage.lastSeenDate(), secondLaunch);
}

TEST_F(InternalStorageTest, ChangesFromAnotherThreadArriveOnTheObjectsThread)
{
    InternalStorage storage(&defaults);
    QSignalSpy lastVersion(&storage, &InternalStorage::lastSeenVersionChanged);
    // Joining makes sure the write is over before the count is read. The count is still 0 because
    // the notification waits in the event queue of this thread until processEvents delivers it.
    std::thread([&] { defaults.setValue(QStringLiteral("lastSeenVersion"), QStringLiteral("9")); }).join();
    EXPECT_EQ(lastVersion.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(lastVersion.count(), 1);
}

TEST_F(InternalStorageTest, IgnoredPropertiesAndDisabledObservation)
{
    // The first object ignores outside changes to one property through its last argument; the
    // second, with true as its second argument, observes no outside changes. Each is then tested
    // with a key it should miss.
    InternalStorage ignoring(&defaults, false, {}, {Property::firstSeenVersion});
    InternalStorage blind(&defaults, true);
    QSignalSpy ignoredOutside(&ignoring, &InternalStorage::firstSeenVersionChanged);
    QSignalSpy blindOutside(&blind, &InternalStorage::lastSeenVersionChanged);

    defaults.setValue(QStringLiteral("firstSeenVersion"), QStringLiteral("x"));
    defaults.setValue(QStringLiteral("lastSeenVersion"), QStringLiteral("y"));
    EXPECT_EQ(ignoredOutside.count(), 0);
    EXPECT_EQ(blindOutside.count(), 0);

    ignoring.setFirstSeenVersion(QStringLiteral("z"));
    blind.setLastSeenVersion(QStringLiteral("w"));
    // A count of exactly one shows that an object's own assignments still signal, and that the
    // outside write above was not merely delayed.
    EXPECT_EQ(ignoredOutside.count(), 1);
    EXPECT_EQ(blindOutside.count(), 1);
}

TEST_F(InternalStorageTest, PrefixFormsTheKeys)
{
    InternalStorage storage(&defaults, false, QStringLiteral("test."));
    storage.setFirstSeenVersion(QStringLiteral("1"));
    // The prefix is put before the property name as given, with no separator added: "test." and
    // "firstSeenVersion" make "test.firstSeenVersion".
    EXPECT_EQ(defaults.keys(), QStringList{QStringLiteral("test.firstSeenVersion")});
    EXPECT_EQ(storage.key(Property::lastSeenDate), QStringLiteral("test.lastSeenDate"));
}

TEST(ApplicationFacts, VersionsAndSandbox)
{
    // The application version belongs to the whole process, so it is saved here and put back for
    // the tests that run later.
    const QString savedVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("4.2"));
    EXPECT_EQ(Bundle::shortVersionString(), QStringLiteral("4.2"));
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_FALSE(Bundle::shortVersionString());
    QCoreApplication::setApplicationVersion(savedVersion);

    EXPECT_FALSE(Bundle::buildVersion());
    qApp->setProperty("buildVersion", QStringLiteral("117"));
    EXPECT_EQ(Bundle::buildVersion(), QStringLiteral("117"));
    // Setting an invalid QVariant removes the dynamic property, which restores the state checked
    // at the start.
    qApp->setProperty("buildVersion", QVariant());

    {
        test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", "");
        EXPECT_TRUE(isSandboxed());
    }
    // The override has ended with its block. The negative check is made only where the run itself
    // is not inside Flatpak.
    if (!qEnvironmentVariableIsSet("FLATPAK_ID")) {
        EXPECT_FALSE(isSandboxed());
    }
}
