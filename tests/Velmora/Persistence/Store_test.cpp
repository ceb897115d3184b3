// The store's unit of work: identity, pending changes, saving, fetching with
// pending changes, batch deletes, relationships and the database file itself.

#include "StoreFixture.h"
#include "Foundation/HeapRelease.h"
#include "support/FilePermissions.h"

#include "Velmora/Persistence/Database.h"
#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredFile.h"
#include "Velmora/Persistence/StoredImage.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Persistence/StoredMessage.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <set>
#include <tuple>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Runs every TEST_P below once per StoreKind. googletest builds a new object for each run, so each
// test starts from an empty store and no rows or secrets pass from one test to the next. The
// helpers work on the context of the moment; they leave saving to the test, since many tests are
// about the time before a save.
class StoreTest : public testing::TestWithParam<StoreKind> {
protected:
    // Opened while the test object is built, so the body of a test finds the store ready. For the
    // File kind it lies in a temporary folder of its own.
    StoreFixture store{GetParam()};
    // Asked for anew at each call: StoreFixture::reopen() replaces the controller the context
    // comes from, so a reference kept across it would dangle.
    ManagedObjectContext &context() { return store.context(); }

    // Inserts a row and leaves it pending; the test decides when to save. The label goes into the
    // shortcut, which leaves the title free for the tests to change. The default time of 1 matters
    // too: historyRequest() leaves out a row whose updatedAt is 0, as FetchesIncludePendingChanges
    // shows.
    std::shared_ptr<StoredConversation> conversation(const QString &label, qint64 updatedAt = 1)
    {
        auto row = context().insertNew<StoredConversation>();
        row->setId(QUuid::createUuid());
        row->setShortcut(label);
        row->setUpdatedAt(updatedAt);
        return row;
    }

    // The shortcut labels of the rows a request returns, in order.
    QStringList labels(const FetchRequest &request)
    {
        // A row without a shortcut is listed as "-", so an unexpected row shows up in the
        // comparison instead of passing for an empty label.
        QStringList out;
        for (const auto &row : context().fetch<StoredConversation>(request))
            out << row->shortcut().value_or(QStringLiteral("-"));
        return out;
    }
};

// Runs SQL on the store's file through a connection of its own.
void execOnFile(const QString &path, const QString &sql)
{
    // A name of its own keeps this connection apart from the one the store uses and from Qt's
    // default connection.
    const QString name = QStringLiteral("store-test-raw");
    {
        // The inner scope ends the query and the handle before removeDatabase(): Qt warns, and the
        // leftover query stops working, when a connection is removed while something still refers
        // to it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // ASSERT_ leaves the enclosing function with a plain return, so it can be used here only
        // because the helper returns void. It ends the helper, not the test that called it.
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

TEST_P(StoreTest, RowsAreTheSameObjectWhileHeld)
{
    auto first = conversation(QStringLiteral("a"));
    context().save();
    auto fetched = context().fetch<StoredConversation>(StoredConversation::fetchRequest());
    ASSERT_EQ(fetched.size(), 1u);
    // Compares the pointers, not the values: a second object with the same contents would fail
    // here. It holds because first keeps the row alive over the save and both fetches.
    EXPECT_EQ(fetched.front(), first);
    EXPECT_EQ(context().fetchFirst<StoredConversation>(StoredConversation::fetchRequest()), first);
}

TEST_P(StoreTest, ValuesSurviveTheDatabase)
{
    const QUuid id = QUuid::createUuid();
    // The odd 123 milliseconds are deliberate: a date stored in whole seconds would come back as
    // 1'700'000'000'000 and fail the comparison below.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    {
        auto row = context().insertNew<StoredConversation>();
        row->setId(id);
        // Set as an empty text, while the system prompt below is set to no value at all. The two
        // must stay apart in the database, as '' and NULL.
        row->setTitle(QStringLiteral(""));
        row->setSystemPrompt(std::nullopt);
        row->setTemperature(0.7);
        row->setTrackCount(-1);
        row->setPinned(true);
        auto message = context().insertNew<StoredMessage>();
        // The space in the file name would show a URL that is encoded twice, or not decoded, on
        // its way through the database.
        message->setImageURLs({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.jpeg"))});
        // A default-constructed QByteArray is null in Qt's terms, yet it is given here as a value
        // and must not come back as a missing one.
        message->setQuotesData(QByteArray());
        message->setContent(QStringLiteral("héllo 😀"));
        auto image = context().insertNew<StoredImage>();
        auto file = context().insertNew<StoredFile>();
        // Neither object has been stored yet, so there is no key to refer to. The save has to
        // store the image and put its new key into the file's row, whatever the order of the
        // inserts here.
        file->setImage(image);
        file->setDate(date);
        file->setIndex(3);
        context().save();
    }
    // Nobody holds the rows now: they come back from the database.
    if (store.isFile())
        store.reopen();
    // A store in memory would lose its rows if it were reopened, so there the end of the block
    // above is what makes this fetch build a new object. The file store also gets a new connection
    // and context.
    auto row = context().fetchFirst<StoredConversation>(StoredConversation::fetchRequest());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id(), id);
    // An optional without a value is unequal to every QString, while Qt counts a null and an empty
    // QString as equal. This accepts either form of empty text but not a missing value.
    EXPECT_EQ(row->title(), QString()) << "an empty text is a value";
    EXPECT_TRUE(row->title().has_value());
    EXPECT_FALSE(row->systemPrompt().has_value());
    EXPECT_DOUBLE_EQ(row->temperature(), 0.7);
    EXPECT_EQ(row->trackCount(), -1);
    EXPECT_TRUE(row->isPinned());
    // Never set above, so this reads the default of a new row.
    EXPECT_FALSE(row->isArchived());
    auto message = context().fetchFirst<StoredMessage>(StoredMessage::fetchRequest());
    EXPECT_EQ(message->imageURLs(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.jpeg"))});
    EXPECT_EQ(message->quotesData(), QByteArray()) << "empty bytes are a value";
    EXPECT_TRUE(message->quotesData().has_value());
    EXPECT_EQ(message->content(), QStringLiteral("héllo 😀"));
    auto file = context().fetchFirst<StoredFile>(StoredFile::fetchRequest());
    EXPECT_EQ(file->date(), date);
    EXPECT_EQ(file->index(), 3);
    ASSERT_TRUE(file->image());
    // Reached over the relationship and by a fetch of its own, the image must be one and the same
    // object; the pointers are compared.
    EXPECT_EQ(file->image(), context().fetchFirst<StoredImage>(StoredImage::fetchRequest()));
}

TEST_P(StoreTest, NothingIsStoredBeforeSave)
{
    auto row = conversation(QStringLiteral("a"));
    EXPECT_TRUE(row->isInserted());
    EXPECT_TRUE(context().hasChanges());
    // 0 stands for "no row yet": the key is given by the save, and the check after it expects
    // something else.
    EXPECT_EQ(row->storeId(), 0);
    if (store.isFile()) {
        // A second controller on the same file sees only what has been committed. This works for a
        // file alone, as a store in memory cannot be opened from elsewhere. The same controller is
        // asked again after the save, so its count has to come from the file and not from an
        // earlier answer.
        PersistenceController other(store.path(), &store.secrets());
        EXPECT_EQ(other.viewContext().count(StoredConversation::fetchRequest()), 0);
        context().save();
        EXPECT_EQ(other.viewContext().count(StoredConversation::fetchRequest()), 1);
    } else {
        context().save();
    }
    EXPECT_FALSE(row->hasChanges());
    EXPECT_NE(row->storeId(), 0);
    EXPECT_FALSE(context().hasChanges());
}

TEST_P(StoreTest, SaveReportsWhatChanged)
{
    auto kept = conversation(QStringLiteral("kept"));
    auto gone = conversation(QStringLiteral("gone"));
    // Saved first so that both rows exist in the store: deleting a row that was never saved leaves
    // nothing to report, as DeletingAnUnsavedObjectForgetsIt shows.
    context().save();
    std::vector<ContextChanges> saves;
    // Connected after the first save, so the inserts of kept and gone are not among the recorded
    // changes.
    QObject::connect(&context(), &ManagedObjectContext::didSave,
                     [&](const ContextChanges &changes) { saves.push_back(changes); });
    auto added = conversation(QStringLiteral("added"));
    kept->setTitle(QStringLiteral("T"));
    context().deleteObject(*gone);
    EXPECT_TRUE(gone->isDeleted());
    context().save();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].inserted, std::vector<std::shared_ptr<ManagedObject>>{added});
    EXPECT_EQ(saves[0].updated, std::vector<std::shared_ptr<ManagedObject>>{kept});
    // One mask for each object in updated, at the same position, with bit n set when attribute n
    // changed. Only the title of kept was set, so only the Title bit may be there; the attributes
    // stored by the earlier save must not linger in the mask.
    EXPECT_EQ(saves[0].updatedAttributes, std::vector<quint64>{quint64(1) << StoredConversation::Title});
    EXPECT_EQ(saves[0].deleted, std::vector<std::shared_ptr<ManagedObject>>{gone});
    // The object outlives its row, and whoever still holds it can go on telling that it is gone.
    EXPECT_TRUE(gone->isDeleted());
    EXPECT_EQ(labels(StoredConversation::fetchRequest()), (QStringList{QStringLiteral("kept"), QStringLiteral("added")}));

    context().save(); // nothing pending: no save, nothing told
    EXPECT_EQ(saves.size(), 1u);
}

TEST_P(StoreTest, DeletingAnUnsavedObjectForgetsIt)
{
    auto row = conversation(QStringLiteral("a"));
    // The insert and the delete cancel out: the object is marked deleted, yet nothing stays
    // pending, and a save would have no work to do.
    context().deleteObject(*row);
    EXPECT_TRUE(row->isDeleted());
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(context().count(StoredConversation::fetchRequest()), 0);
}

// A failure injected below the context (a trigger that aborts inserts) stands
// for any failing save: everything stays pending and a later save stores it once.
TEST_P(StoreTest, FailedSaveKeepsPendingChanges)
{
    auto changed = conversation(QStringLiteral("changed"));
    auto removed = conversation(QStringLiteral("removed"));
    context().save();
    // The trigger is made on the store's own connection and fires for inserts only, so the update
    // and the delete of the same save could well succeed before it. RAISE(ABORT) undoes the
    // failing statement and leaves the transaction open; undoing the rest is up to the save.
    context().database().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"Conversation\" "
                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                              QStringLiteral("test"));
    // One change of each kind, an update, a delete and an insert, so that the failed save has
    // something to lose in each of the three lists.
    changed->setTitle(QStringLiteral("new title"));
    context().deleteObject(*removed);
    auto added = conversation(QStringLiteral("added"));
    int told = 0;
    QObject::connect(&context(), &ManagedObjectContext::didSave, [&] { ++told; });

    // Written out instead of EXPECT_THROW because the message is wanted: the trigger's own text
    // has to come through in the StoreError.
    try {
        context().save();
        FAIL() << "the save should fail";
    } catch (const StoreError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("refused"))) << e.message().toStdString();
    }
    // didSave is for changes that are stored; listeners must not hear of an attempt that was
    // rolled back.
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(added->isInserted());
    // A key handed out during the failed attempt would belong to no row, so the object must still
    // be without one.
    EXPECT_EQ(added->storeId(), 0);
    EXPECT_TRUE(changed->isUpdated());
    EXPECT_EQ(changed->title(), QStringLiteral("new title"));
    EXPECT_TRUE(removed->isDeleted());
    EXPECT_EQ(context().insertedObjects().size(), 1u);
    EXPECT_EQ(context().updatedObjects().size(), 1u);
    EXPECT_EQ(context().deletedObjects().size(), 1u);

    context().database().exec(QStringLiteral("DROP TRIGGER refuse"), QStringLiteral("test"));
    // The objects were not touched since the failure. That this save stores all three changes
    // shows that they were kept whole, and told ends at 1, not 2.
    context().save();
    EXPECT_EQ(told, 1);
    if (store.isFile())
        store.reopen();
    QStringList rows;
    for (const auto &row : context().fetch<StoredConversation>(StoredConversation::fetchRequest()))
        rows << row->shortcut().value_or(QString()) + QLatin1Char('=') + row->title().value_or(QString());
    // The removed row is missing, the changed one has its new title, and "added=" appears once: a
    // row without a title prints nothing after the sign. A leftover of the first attempt would
    // show as a second "added=".
    EXPECT_EQ(rows, (QStringList{QStringLiteral("changed=new title"), QStringLiteral("added=")}));
}

// Fetches see unsaved changes, matched and ordered by their in-memory values.
TEST_P(StoreTest, FetchesIncludePendingChanges)
{
    auto a = conversation(QStringLiteral("a"), 10);
    auto b = conversation(QStringLiteral("b"), 20);
    auto c = conversation(QStringLiteral("c"), 30);
    auto d = conversation(QStringLiteral("d"), 40);
    context().save();
    // At most three rows, latest updatedAt first: of 40, 30, 20 and 10 it takes d, c and b.
    const FetchRequest newest = StoredConversation::historyRequest(std::nullopt, 3);
    EXPECT_EQ(labels(newest), (QStringList{"d", "c", "b"}));

    a->setUpdatedAt(50);                            // moves to the front
    context().deleteObject(*d);                     // leaves
    c->setUpdatedAt(0);                             // no longer matches
    auto e = conversation(QStringLiteral("e"), 25); // new, in between
    b->setTitle(QStringLiteral("only a title"));    // irrelevant change
    // By now a has 50, e 25, b 20, c 0, and d is deleted, which gives a, e, b. The limit has to be
    // applied after the pending changes are merged in: the first three rows in the database are
    // still d, c and b, and of these only b remains, so a would be missed.
    EXPECT_EQ(labels(newest), (QStringList{"a", "e", "b"}));
    EXPECT_EQ(context().count(newest), 3);
    // Without a limit the count is 3 as well, since c, at 0, and the deleted d drop out of the
    // five rows.
    EXPECT_EQ(context().count(StoredConversation::historyRequest()), 3);

    FetchRequest skipping = StoredConversation::historyRequest();
    // The offset counts merged rows too: from a, e, b it skips a and the limit takes e. Skipped in
    // SQL, it would pass over d, which is already deleted here.
    skipping.fetchOffset = 1;
    skipping.fetchLimit = 1;
    EXPECT_EQ(labels(skipping), QStringList{"e"});

    context().save();
    // Nothing is pending any more, so the database alone has to give the answers that the merge
    // gave before.
    EXPECT_EQ(labels(newest), (QStringList{"a", "e", "b"}));
    EXPECT_EQ(labels(skipping), QStringList{"e"});
}

// Every predicate gives the same rows whether SQL or the in-memory evaluation
// answers it, including the comparisons with rows that have no value.
TEST_P(StoreTest, PredicatesAgreeInSqlAndInMemory)
{
    const QUuid provider = QUuid::createUuid();
    struct Row {
        const char *label;
        std::optional<QString> title;
        qint64 updatedAt;
        bool pinned;
        std::optional<QUuid> providerID;
    };
    // Chosen so that the cases split them: a missing title beside an empty one, a missing provider
    // beside two different ones, and an updatedAt of exactly 10, which lessOrEqual and
    // greaterOrEqual take and less does not.
    const Row rows[] = {
        {"none", std::nullopt, 0, false, std::nullopt},
        {"empty", QStringLiteral(""), 5, true, provider},
        {"a", QStringLiteral("a"), 10, false, std::nullopt},
        {"b", QStringLiteral("b"), 15, true, QUuid::createUuid()},
    };
    struct Case {
        const char *name;
        Predicate predicate;
    };
    // The order counts: the checks at the end of the test pick the cases at positions 3 and 5, so
    // a new case belongs after those or the positions must follow. Missing values are the hard
    // part. In SQL a comparison with NULL is neither true nor false, and NOT leaves it so; a plain
    // title <> 'a' would skip the row "none", which notEqual has to return.
    const Case cases[] = {
        {"equal", Predicate::equal("title", QStringLiteral("a"))},
        {"isNull", Predicate::isNull("title")},
        {"isNotNull", Predicate::isNotNull("title")},
        {"notEqual counts no value as different", Predicate::notEqual("title", QStringLiteral("a"))},
        {"greater skips no value", Predicate::greater("title", QStringLiteral(""))},
        {"not greater takes no value", !Predicate::greater("title", QStringLiteral(""))},
        {"not equal takes no value", !Predicate::equal("title", QStringLiteral("a"))},
        {"less", Predicate::less("updatedAt", qlonglong(10))},
        {"lessOrEqual", Predicate::lessOrEqual("updatedAt", qlonglong(10))},
        {"greaterOrEqual", Predicate::greaterOrEqual("updatedAt", qlonglong(10))},
        {"boolean", Predicate::equal("isPinned", true)},
        {"uuid", Predicate::equal("providerID", provider)},
        {"uuid text in any case", Predicate::equal("providerID", provider.toString().toLower())},
        {"or", Predicate::equal("isPinned", false) || Predicate::isNull("providerID")},
        {"and", Predicate::isNotNull("title") && !Predicate::equal("isPinned", true)},
        {"not of or", !(Predicate::equal("title", QStringLiteral("b")) || Predicate::less("updatedAt", qlonglong(5)))},
        {"everything", Predicate()},
    };
    // The pointers are let go of after each turn, so the rows live on only as pending objects of
    // the context until the save.
    auto insertAll = [&] {
        for (const Row &row : rows) {
            auto object = conversation(QString::fromLatin1(row.label), row.updatedAt);
            object->setTitle(row.title);
            object->setPinned(row.pinned);
            object->setProviderID(row.providerID);
        }
    };
    // Sorted by label, because only the set of rows is compared here; SQL and the in-memory
    // evaluation may return them in different orders.
    auto answer = [&](const Predicate &predicate) {
        FetchRequest request = StoredConversation::fetchRequest();
        request.predicate = predicate;
        QStringList found = labels(request);
        found.sort();
        return found;
    };

    insertAll(); // pending: the context answers in memory
    std::vector<QStringList> inMemory;
    for (const Case &c : cases)
        inMemory.push_back(answer(c.predicate));
    context().save(); // stored: SQL answers
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(answer(cases[i].predicate), inMemory[i]) << cases[i].name;

    // Agreement alone would also hold if both sides were wrong in the same way, so two answers
    // with missing values are spelled out. "Not a" gives b, empty and none; "not greater than the
    // empty text" gives the empty title and the missing one.
    EXPECT_EQ(inMemory[3], (QStringList{"b", "empty", "none"}));
    EXPECT_EQ(inMemory[5], (QStringList{"empty", "none"}));
}

TEST_P(StoreTest, SortingAgreesInSqlAndInMemory)
{
    // Code-point order: U+FFFD sorts before U+1F600, although its UTF-16 unit is larger.
    const QStringList titles{QStringLiteral("😀"), QStringLiteral("\uFFFD"), QStringLiteral("é"), QStringLiteral("Z"),
                             QStringLiteral("a")};
    // The title doubles as the label, so the labels show the order of the titles directly. They
    // are inserted in neither ascending nor descending order, which a fetch without sorting would
    // give away.
    for (const QString &title : titles)
        conversation(title)->setTitle(title);
    // Has no title, and so has to come first when ascending and last when descending.
    conversation(QStringLiteral("none"));
    FetchRequest request = StoredConversation::fetchRequest();
    request.sortDescriptors = {{"title", true}};
    // Ordered by code point, without regard to language: Z (0x5A) comes before a (0x61), and é
    // (0xE9) after both. QString's own comparison goes by UTF-16 units and would put the emoji,
    // which begins with 0xD83D, before 0xFFFD, so the in-memory sort cannot rely on it.
    const QStringList expected{"none", "Z", "a", "é", "\uFFFD", "😀"};
    EXPECT_EQ(labels(request), expected);
    context().save();
    EXPECT_EQ(labels(request), expected);
    // Turning the list round gives the descending order only because no two titles are equal; ties
    // would leave the order of the tied rows open.
    request.sortDescriptors = {{"title", false}};
    QStringList reversed = expected;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(labels(request), reversed);
}

TEST_P(StoreTest, RejectsUnknownAttributesAndMismatchedValues)
{
    // The store is empty throughout, so the errors have to come from checking the request itself
    // and not from evaluating it on some row.
    FetchRequest request = StoredConversation::fetchRequest();
    request.predicate = Predicate::equal("nope", 1);
    EXPECT_THROW(context().fetchObjects(request), StoreError);
    // Text is accepted for a UUID attribute if it can be read as one, as the case "uuid text in
    // any case" shows; this cannot, and must raise an error and not merely match nothing.
    request.predicate = Predicate::equal("providerID", QStringLiteral("not a uuid"));
    EXPECT_THROW(context().fetchObjects(request), StoreError);
    // Back to matching everything, so that the sort descriptor alone can be the cause of the next
    // error.
    request.predicate = Predicate();
    request.sortDescriptors = {{"nope", true}};
    EXPECT_THROW(context().fetchObjects(request), StoreError);
    // The request is valid, but it asks for conversations while the caller expects messages.
    // Without this check the objects would be handed out as the wrong type.
    EXPECT_THROW(context().fetch<StoredMessage>(StoredConversation::fetchRequest()), StoreError);
}

TEST_P(StoreTest, BatchDeleteRemovesLoadedObjects)
{
    const QUuid chat = QUuid::createUuid();
    std::vector<std::shared_ptr<StoredMessage>> messages;
    for (int i = 0; i < 3; ++i) {
        auto message = context().insertNew<StoredMessage>();
        // The first two messages belong to the chat and the third to none, so the batch must leave
        // the third alone.
        message->setChatId(i < 2 ? std::optional<QUuid>(chat) : std::nullopt);
        messages.push_back(message);
    }
    context().save();
    // Leaves a pending update on a row that is about to go. If it survived the batch, the next
    // save would try to update a row that is no longer there.
    messages[0]->setContent(QStringLiteral("pending edit"));
    auto unsaved = context().insertNew<StoredMessage>();
    unsaved->setChatId(chat);
    std::vector<std::shared_ptr<ManagedObject>> told;
    // Each didSave overwrites the list, so it has to be checked before the save further down. No
    // save() comes between here and that check: batchDelete() itself has to tell of the rows it
    // removed.
    QObject::connect(&context(), &ManagedObjectContext::didSave,
                     [&](const ContextChanges &changes) { told = changes.deleted; });

    FetchRequest request = StoredMessage::fetchRequest();
    request.predicate = Predicate::equal("chatId", chat);
    // Counts stored rows only: three objects match the chat, but the third of them is the unsaved
    // one.
    EXPECT_EQ(context().batchDelete(request), 2);
    EXPECT_TRUE(messages[0]->isDeleted());
    EXPECT_TRUE(messages[1]->isDeleted());
    EXPECT_FALSE(messages[2]->isDeleted());
    EXPECT_EQ(told.size(), 2u);
    EXPECT_TRUE(unsaved->isInserted()) << "pending inserts are not the store's rows";
    EXPECT_EQ(context().updatedObjects().size(), 0u) << "the edit of a deleted row is dropped";
    context().save();
    // What remains is the message without a chat and the one inserted before the batch, stored
    // only now.
    EXPECT_EQ(context().count(StoredMessage::fetchRequest()), 2);
}

TEST_P(StoreTest, DeletingAnImageDeletesItsFiles)
{
    auto image = context().insertNew<StoredImage>();
    // The files are not kept in variables, so after the save the image's relationship has to find
    // them in the database.
    for (qint16 i = 0; i < 3; ++i) {
        auto file = context().insertNew<StoredFile>();
        file->setIndex(i);
        file->setImage(image);
    }
    auto other = context().insertNew<StoredImage>();
    context().insertNew<StoredFile>()->setImage(other);
    context().save();
    EXPECT_EQ(image->images().size(), 3u);

    // Holds one of the three stored files, so the delete has to reach an object in memory as well
    // as rows that nobody has loaded.
    auto loaded = image->images().front();
    auto unsaved = context().insertNew<StoredFile>();
    unsaved->setImage(image);
    // Three stored files and the pending one: the relationship takes unsaved changes into account
    // just as fetches do.
    EXPECT_EQ(image->images().size(), 4u);
    context().deleteObject(*image);
    EXPECT_TRUE(loaded->isDeleted());
    EXPECT_TRUE(unsaved->isDeleted());
    context().save();
    // Of five files the image had four, three stored and one pending. The one that remains belongs
    // to the other image.
    EXPECT_EQ(context().count(StoredFile::fetchRequest()), 1) << "files nobody loaded go through the foreign key";
    EXPECT_EQ(other->images().size(), 1u);
}

// A saved text stays bound to none of the store's statements, inserted or
// updated: the database engine keeps its own copy of a value bound to a
// statement until the statement runs again, a long reply's for as long as the
// application runs.
TEST_P(StoreTest, SavedTextsStayBoundToNoStatement)
{
    // Begins both texts below, so a single search finds either of them, whichever statement it was
    // bound to.
    const QString marker = QStringLiteral("A long reply: ");
    auto message = context().insertNew<StoredMessage>();
    message->setContent(marker + QString(100'000, u'é'));
    context().save();
    // The first save went through the insert statement; this one goes through an update, which has
    // bindings of its own to let go of.
    message->setContent(marker + QStringLiteral(", grown") + QString(200'000, u'z'));
    context().save();

    const QVariant handle = context().database().connection().driver()->handle();
    // The cast below is valid only if the handle really holds this pointer type, so the test stops
    // here if the driver hands out something else.
    ASSERT_STREQ(handle.typeName(), "sqlite3*");
    // The variant holds the pointer itself, so its data is the address of a pointer and is read
    // through once. The connection still belongs to Qt: it must not be closed here.
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    int statements = 0;
    // Walks all statements prepared on this connection, starting from nullptr, so no list of the
    // store's statements has to be kept here.
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
        ++statements;
        // Returns the SQL with the bound values written in, where a cleared parameter shows as
        // NULL. The text is allocated by SQLite and must be given back with sqlite3_free(), which
        // is why it is copied into a QString first.
        char *expanded = sqlite3_expanded_sql(s);
        ASSERT_NE(expanded, nullptr);
        const QString sql = QString::fromUtf8(expanded);
        sqlite3_free(expanded);
        // On a failure only the first 200 characters are printed, as the whole text could run to
        // 200,000.
        EXPECT_FALSE(sql.contains(marker)) << sql.left(200).toStdString();
    }
    // Without this the loop would pass just as well over no statements at all.
    EXPECT_GT(statements, 0) << "the store keeps its statements prepared";
}

// storeKindName makes the last part of each test's name, for instance
// Stores/StoreTest.SaveReportsWhatChanged/File, so a failure tells which kind of store it
// concerns.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, testing::Values(StoreKind::Memory, StoreKind::File), storeKindName);

TEST(StoreFile, IsPrivateWalAndEnforcesForeignKeys)
{
    TempDir dir;
    // Neither of the two folder levels exists yet. The controller has to make both, and both are
    // checked for their modes further down.
    const QString folder = dir.filePath(QStringLiteral("data/velmora"));
    const QString path = folder + QStringLiteral("/Velmora.sqlite");
    InMemorySecretStore secrets;
    PersistenceController controller(path, &secrets);
    // The mask 0777 drops the file type bits of st_mode, so the result can be compared with a
    // plain mode such as 0600.
    auto mode = [](const QString &file) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0) << file.toStdString();
        return info.st_mode & 0777;
    };
    // A row is written before looking at the modes, so that the journal beside the database exists
    // too.
    controller.viewContext().insertNew<StoredConversation>();
    controller.viewContext().save();
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(path + QStringLiteral("-wal")), 0600u);
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(dir.filePath(QStringLiteral("data"))), 0700u);

    // Asked on the store's own connection because SQLite enforces foreign keys for each connection
    // separately; a second connection would say nothing about this one.
    QSqlQuery query(controller.viewContext().database().connection());
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("wal"));
    // Ends the first statement, so that its open read does not stand in the way of the insert that
    // follows.
    query.finish();
    // There are no images in this store, so 4242 refers to nothing and the insert must be refused.
    EXPECT_FALSE(query.exec(QStringLiteral("INSERT INTO \"File\" (\"image\") VALUES (4242)")))
        << "a file cannot point at a missing image";
}

// A long reply saved leaves its pages in the database engine's cache, one
// allocation each among the heap's; when the heap is trimmed (a chat closed, a
// reply ended) the cache lets go of them, which would otherwise keep the freed
// memory around them from going back to the system.
TEST(StoreFile, ItsPageCacheIsLetGoOfWhenTheHeapIsTrimmed)
{
    TempDir dir;
    InMemorySecretStore secrets;
    PersistenceController controller(dir.filePath(QStringLiteral("Velmora.sqlite")), &secrets);
    auto message = controller.viewContext().insertNew<StoredMessage>();
    // One-byte characters in UTF-8, so the text takes 1 MiB in the database, far above both limits
    // checked below.
    message->setContent(QString(1024 * 1024, u'r'));
    controller.viewContext().save();
    const QVariant handle = controller.viewContext().database().connection().driver()->handle();
    ASSERT_STREQ(handle.typeName(), "sqlite3*");
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    // The bytes that this connection's page cache holds at the moment. The final 0 leaves SQLite's
    // record of the highest value as it is.
    const auto cached = [db] {
        int current = 0, highest = 0;
        sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0);
        return current;
    };
    // Has to hold before the trim: if the cache were small already, the wait below would end at
    // once and prove nothing.
    ASSERT_GT(cached(), 512 * 1024) << "the reply's pages are in the cache";
    heaprelease::soon();
    // The release does not have to have happened when soon() returns, so the test keeps the event
    // loop running for up to 30 seconds. The limit is 64 KiB and not zero, which leaves room for a
    // few pages.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cached() < 64 * 1024; }, 30000)) << cached() << " bytes stay cached";
    QSqlQuery query(controller.viewContext().database().connection());
    // Emptying the cache must cost no data. For text, length() counts characters, so the whole
    // reply gives 1024 * 1024.
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT length(\"content\") FROM \"Message\"")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 1024 * 1024) << "the reply is read again from the file";
}

// A store that already exists with loose modes (made by hand or by an older
// version) is tightened when it opens, WAL file included.
TEST(StoreFile, AnExistingStoreWithLooseModesIsTightened)
{
    TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("velmora"));
    const QString path = folder + QStringLiteral("/Velmora.sqlite");
    auto mode = [](const QString &file) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0) << file.toStdString();
        return info.st_mode & 0777;
    };
    {
        // Lets the store make its own folder and file and then closes it at the end of the block,
        // so the modes are loosened on a finished store that nobody has open.
        InMemorySecretStore secrets;
        PersistenceController first(path, &secrets);
        first.viewContext().insertNew<StoredConversation>();
        first.viewContext().save();
    }
    // 0755 and 0644 let other users of the machine read the folder and the files, and opening has
    // to take that away.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    QFile wal(path + QStringLiteral("-wal"));
    if (!wal.exists()) { // closed cleanly: a leftover WAL as a crash would leave it
        ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
        wal.close();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(wal.fileName()).constData(), 0644), 0);

    InMemorySecretStore secrets;
    PersistenceController reopened(path, &secrets);
    // Writing a row makes sure that both journal files are in use when their modes are read.
    reopened.viewContext().insertNew<StoredConversation>();
    reopened.viewContext().save();
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(path + QStringLiteral("-wal")), 0600u);
    // This file was not loosened above. SQLite gives the journal files it creates the mode of the
    // database file, so the database has to be tightened before they are made.
    EXPECT_EQ(mode(path + QStringLiteral("-shm")), 0600u);
}

// Whatever lies where the store should be and is no store of ours (a store
// cut short, random bytes, text, a folder) is refused and left exactly as it
// was: its bytes, its mode, no journal beside it. The application goes on
// over an empty store in memory and says why; nothing of that run reaches
// the file.
TEST(StoreFile, WhatIsNoStoreIsLeftAsItIsAndAStoreInMemoryStandsIn)
{
    // make puts something in the store's place at the given path. The reason is compared as a
    // whole, so a change to the wording of these messages has to be made here too.
    struct Case {
        const char *name;
        std::function<void(const QString &path)> make;
        const char *reason; // what the window says of it
    };
    const auto writeFile = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const Case cases[] = {
        {"a store cut short",
         [&](const QString &path) {
             {
                 InMemorySecretStore secrets;
                 PersistenceController full(path, &secrets);
                 // 200 titles of 200 characters, some 40,000 bytes, spread the store over many
                 // pages, so that cutting the file in half really takes some away.
                 for (int i = 0; i < 200; ++i) {
                     auto row = full.viewContext().insertNew<StoredConversation>();
                     row->setTitle(QString(200, QLatin1Char('t')));
                 }
                 full.viewContext().save();
             }
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // The header at the start of the file survives the cut. This is therefore still
             // recognised as a database, but a malformed one, and gets a different reason from the
             // cases that follow.
             ASSERT_TRUE(file.resize(file.size() / 2));
         },
         "The store could not be opened: database disk image is malformed"},
        {"random bytes",
         [&](const QString &path) {
             // Filled by a formula and not at random, so every run tests the same bytes. They
             // begin with 13, 151 and 38, which is not how an SQLite file begins.
             QByteArray bytes(8192, Qt::Uninitialized);
             for (qsizetype i = 0; i < bytes.size(); ++i)
                 bytes[i] = char((i * 7919 + 13) % 251);
             writeFile(path, bytes);
         },
         "The store is not a database."},
        {"text", [&](const QString &path) { writeFile(path, "These are my notes, not a database.\n"); },
         "The store is not a database."},
        // One byte short of the header SQLite writes first.
        {"the header's first words", [&](const QString &path) { writeFile(path, "SQLite format 3"); },
         "The store is not a database."},
        {"a folder",
         [&](const QString &path) {
             ASSERT_TRUE(QDir().mkpath(path));
             writeFile(path + QStringLiteral("/inside.txt"), "kept");
         },
         "The store is not a file: something else is in its place."},
    };
    // What must stay the same. The time of the last change, down to nanoseconds, also gives away a
    // file rewritten with equal bytes. For a folder the names of its entries stand in for the
    // bytes.
    const auto snapshot = [](const QString &path) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        QByteArray bytes;
        QFile file(path);
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        else
            bytes = QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(u',').toUtf8();
        return std::make_tuple(bytes, info.st_mode, info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("Velmora.sqlite"));
        c.make(path);
        // Journals left over from making the case are cleared away, so one found at the end can
        // only come from the attempts to open it.
        for (const char *suffix : {"-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        // Looser than the modes a store gets when it opens, 0700 and 0600, so tightening something
        // that is then refused would show in the snapshot.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644), 0);
        const auto before = snapshot(path);

        // The constructor refuses by throwing; openOrStandIn() below answers the same path with a
        // store in memory. Both attempts lie between the two snapshots, so neither may leave a
        // trace.
        EXPECT_THROW(PersistenceController(path, nullptr), StoreError);
        {
            InMemorySecretStore secrets;
            const auto controller = PersistenceController::openOrStandIn(path, &secrets);
            ASSERT_TRUE(controller->unreadableStore());
            EXPECT_EQ(controller->unreadableStore()->path, path);
            EXPECT_EQ(controller->unreadableStore()->reason, QString::fromUtf8(c.reason));
            EXPECT_TRUE(controller->path().isEmpty()) << "the stand-in lives in memory";
            auto row = controller->viewContext().insertNew<StoredConversation>();
            row->setTitle(QStringLiteral("said in this run"));
            controller->viewContext().save();
        }
        EXPECT_EQ(snapshot(path), before);
        // The single entry in the folder is the thing that was there before: no journal, no copy
        // and no renamed file beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{QStringLiteral("Velmora.sqlite")});
    }

    // A store that opens needs no stand-in.
    TempDir dir;
    InMemorySecretStore secrets;
    const auto fine = PersistenceController::openOrStandIn(dir.filePath(QStringLiteral("Velmora.sqlite")), &secrets);
    // No reason is given and the path is filled in, so the caller has the file itself and not a
    // store in memory.
    EXPECT_FALSE(fine->unreadableStore());
    EXPECT_FALSE(fine->path().isEmpty());
}

// A link in the store's place that leads nowhere is not followed: no file is
// made where it points, and the link stays. An empty file is a store not yet
// written, and opens as a new one.
TEST(StoreFile, ALinkThatLeadsNowhereIsRefusedAndAnEmptyFileIsANewStore)
{
    TempDir dir;
    InMemorySecretStore secrets;
    const QString path = dir.filePath(QStringLiteral("Velmora.sqlite"));
    const QString target = dir.filePath(QStringLiteral("elsewhere.sqlite"));
    // Makes a link at path that points to target, which is never created. Opened in the ordinary
    // way, such a link would have SQLite create a database at the far end.
    ASSERT_TRUE(QFile::link(target, path));
    const auto refused = PersistenceController::openOrStandIn(path, &secrets);
    ASSERT_TRUE(refused->unreadableStore());
    EXPECT_EQ(refused->unreadableStore()->reason, QStringLiteral("The store is not a file: something else is in its place."));
    EXPECT_FALSE(QFileInfo::exists(target));
    // The refusal must not replace the link with a file or point it elsewhere.
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), target);

    const QString empty = dir.filePath(QStringLiteral("empty.sqlite"));
    {
        // Opening for writing creates the file, and it is closed with no bytes in it when the
        // block ends.
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        const auto opened = PersistenceController::openOrStandIn(empty, &secrets);
        EXPECT_FALSE(opened->unreadableStore());
        opened->viewContext().insertNew<StoredConversation>()->setTitle(QStringLiteral("kept"));
        opened->viewContext().save();
    }
    PersistenceController again(empty, &secrets);
    EXPECT_EQ(again.viewContext().count(StoredConversation::fetchRequest()), 1);
}

// A store the user may not write (the file, its folder or the disk made
// read-only) is not opened for writing: SQLite would open it read-only
// without a word, every save would fail, and it would make its journal
// files beside it. A copy in memory stands in, holding what the file holds
// and its providers' keys from the keyring; the run's changes, secrets
// included, stay in memory, and the file, its folder and their modes are
// left exactly as they were. Secrets the keyring refused when the copy read
// them (its unlock prompt dismissed) are read again by a save that changes
// them, as with a store on disk.
TEST(StoreFile, AStoreThatCannotBeWrittenIsCopiedIntoMemoryAndLeftAsItIs)
{
    // withStore tells whether a store is written first, and a fileMode of 0 means there is no file
    // whose mode to set. The reason is only a part of the message that has to occur in it.
    struct Case {
        const char *name;
        bool withStore;
        unsigned folderMode;
        unsigned fileMode;
        const char *reason;
    };
    // 0500 lets the folder be read and entered but nothing be created in it, so SQLite could not
    // put its journals beside even a writable file. When file and folder are both read-only, the
    // message is about the file.
    const Case cases[] = {
        {"a read-only file", true, 0700, 0444, "cannot be written"},
        {"a read-only folder", true, 0500, 0600, "folder"},
        {"a read-only folder and file", true, 0500, 0400, "cannot be written"},
        {"a read-only folder and no store yet", false, 0500, 0, "folder"},
    };
    // Lists each entry with its name, octal mode, time of change and a hash of its bytes, so a new
    // file, a changed one and one with another mode all show up. The folder's own mode is not in
    // the list and is checked separately.
    const auto snapshot = [](const QString &folder) {
        QStringList entries;
        for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden)) {
            QFile file(entry.filePath());
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            entries << QStringLiteral("%1 %2 %3 %4")
                           .arg(entry.fileName())
                           .arg(fileMode(entry.filePath()), 0, 8)
                           .arg(entry.lastModified().toMSecsSinceEpoch())
                           .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
        }
        return entries;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString folder = dir.filePath(QStringLiteral("velmora"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Velmora.sqlite");
        TestSecretStore keyring;
        if (c.withStore) {
            // Lives only inside this block, so the store is closed and its contents are complete
            // before the modes are taken away.
            PersistenceController writer(path, &keyring);
            auto conversation = writer.viewContext().insertNew<StoredConversation>();
            conversation->setTitle(QStringLiteral("Written before"));
            auto provider = writer.viewContext().insertNew<StoredProvider>();
            provider->setName(QStringLiteral("Local"));
            provider->setData(QStringLiteral(R"({"key":"sk-kept"})"));
            auto server = writer.viewContext().insertNew<StoredMCPServer>();
            server->setName(QStringLiteral("S"));
            server->setTransportSettings(QStringLiteral(R"({"command":"npx","arguments":[],"env":{"A":"a","B":"b-🔑"}})"));
            writer.viewContext().save();
        }
        const auto secretsBefore = keyring.values;
        // The provider's key and the server's two environment values make two entries, not three.
        // This also makes sure that there are secrets for the run to leave alone.
        ASSERT_EQ(secretsBefore.size(), c.withStore ? 2u : 0u);
        if (c.fileMode)
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.fileMode), 0);
        // Set back to 0700 at the end of each turn, since nothing can be removed from a folder
        // without write permission and the temporary folder has to be cleared.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        const QStringList before = snapshot(folder);
        {
            const EnforcedFileModes modes;
            const auto controller = PersistenceController::openOrStandIn(path, &keyring);
            // The file can be read, so this is not the case of the tests above: the store in
            // memory starts with the file's contents and not empty.
            EXPECT_FALSE(controller->unreadableStore());
            ASSERT_TRUE(controller->unwritableStore());
            EXPECT_EQ(controller->unwritableStore()->path, path);
            EXPECT_TRUE(controller->unwritableStore()->reason.contains(QLatin1String(c.reason)))
                << controller->unwritableStore()->reason.toStdString();
            EXPECT_TRUE(controller->path().isEmpty()) << "the copy lives in memory";
            auto &context = controller->viewContext();
            if (c.withStore) {
                auto conversation = context.fetchFirst<StoredConversation>(StoredConversation::fetchRequest());
                ASSERT_TRUE(conversation);
                EXPECT_EQ(conversation->title(), QStringLiteral("Written before"));
                auto provider = context.fetchFirst<StoredProvider>(StoredProvider::fetchRequest());
                ASSERT_TRUE(provider);
                // The key is looked up in the parsed JSON, so the check does not depend on how the
                // text is laid out. The copy got it from the keyring.
                EXPECT_EQ(json::parse(provider->data()->toUtf8()).at("key"), "sk-kept");
                provider->setData(QStringLiteral(R"({"key":"sk-of-this-run"})"));
            }
            // From here reads find nothing and the refusal is remembered for the account.
            // Switching this off again is not enough: TestSecretStore goes on refusing that
            // account until readAgain() is called for it.
            keyring.dismissing = true;
            auto server = context.fetchFirst<StoredMCPServer>(StoredMCPServer::fetchRequest());
            if (server)
                server->transportSettings(); // shown, and so read, while the keyring refuses
            keyring.dismissing = false;
            // The store has a server exactly when one was written above, so the branches on server
            // below are not skipped unnoticed.
            ASSERT_EQ(server != nullptr, c.withStore);
            // Builds the settings text in the form used above, so the results can be compared as
            // whole strings.
            const auto env = [](const QString &a, const QString &b) {
                return QStringLiteral(R"({"command":"npx","arguments":[],"env":{"A":"%1","B":"%2"}})").arg(a, b);
            };
            if (server)
                server->setTransportSettings(env(QStringLiteral("a-neu"), QString()));
            auto said = context.insertNew<StoredConversation>();
            said->setTitle(QStringLiteral("Said in this run"));
            auto added = context.insertNew<StoredProvider>();
            added->setData(QStringLiteral(R"({"key":"sk-added"})"));
            // The server now has a new A and a blank B, set after a read that was refused. The
            // save has to ask the keyring again for what B was; it must neither fail nor take the
            // blank for the new value.
            EXPECT_NO_THROW(context.save());
            // With a store, the conversation copied from the file and the one added in this run;
            // without one, only the latter.
            EXPECT_EQ(context.count(StoredConversation::fetchRequest()), c.withStore ? 2 : 1);
            if (server) {
                // A has its new value, and B is back to what the keyring holds in spite of the
                // blank it was set to.
                EXPECT_EQ(server->transportSettings(), env(QStringLiteral("a-neu"), QStringLiteral("b-🔑")));
                server->setTransportSettings(env(QStringLiteral("a-again"), QStringLiteral("b-🔑")));
                EXPECT_NO_THROW(context.save()) << "secrets written in this run are known";
            }
        }
        // Taken after the controller is gone, so the two saves and the closing are all covered.
        EXPECT_EQ(snapshot(folder), before);
        EXPECT_EQ(fileMode(folder), c.folderMode);
        // The new provider key, the changed one and the changed environment value were all saved
        // in the run, yet the keyring still has its old entries and no others.
        EXPECT_EQ(keyring.values, secretsBefore) << "the run's secrets stayed in memory";
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
}

TEST(StoreFile, SchemaHasEveryAttribute)
{
    StoreFixture store(StoreKind::File);
    for (const EntityDescription *entity : allEntities()) {
        QSqlQuery query(store.context().database().connection());
        // Gives one row for each column, with the name at position 1. A table that does not exist
        // gives no rows, so it fails the comparison below instead of passing.
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(entity->tableName())));
        std::set<std::string> columns;
        while (query.next())
            columns.insert(query.value(1).toString().toStdString());
        // The key column is in every table without being an attribute, and secretRef only in those
        // whose entity has secrets.
        std::set<std::string> expected{"pk"};
        if (entity->secrets)
            expected.insert("secretRef");
        for (const auto &attribute : entity->attributes)
            expected.insert(attribute.name);
        // The sets have to be equal, so a column that no attribute describes is reported just like
        // a missing one.
        EXPECT_EQ(columns, expected) << entity->name;
    }
}

TEST(StoreFile, RefusesAStoreOfANewerVersion)
{
    StoreFixture store(StoreKind::File);
    // Closed first, so that the version is changed by the only connection to the file and is read
    // anew on opening.
    store.close();
    // user_version is a number SQLite keeps in the file for the application to use. 99 stands for
    // a schema later than the one this code knows.
    execOnFile(store.path(), QStringLiteral("PRAGMA user_version = 99"));
    try {
        // The constructor throws inside reopen(), which leaves the fixture without a controller;
        // context() must not be used after this.
        store.reopen();
        FAIL() << "a newer schema must not be opened";
    } catch (const StoreError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("newer version"))) << e.message().toStdString();
    }
}

// The store's file is full (SQLite's own limit on the file stands for the
// disk): the save fails and keeps the changes for a later one.
TEST(StoreFile, SaveToAFullStoreFailsAndKeepsChanges)
{
    StoreFixture store(StoreKind::File);
    {
        auto row = store.context().insertNew<StoredConversation>();
        row->setTitle(QStringLiteral("stored"));
        store.context().save();
    }
    store.close();
    // Starts again on the written file, so the page count is that of a finished store. The limit
    // set below belongs to the connection and so has to come after this.
    store.reopen();
    QSqlQuery pages(store.context().database().connection());
    ASSERT_TRUE(pages.exec(QStringLiteral("PRAGMA page_count")) && pages.next());
    const qlonglong full = pages.value(0).toLongLong();
    pages.finish();
    // The limit equals the present size: existing pages can still be rewritten, but not one can be
    // added.
    store.context().database().exec(QStringLiteral("PRAGMA max_page_count = %1").arg(full), QStringLiteral("test"));
    auto row = store.context().fetchFirst<StoredConversation>(StoredConversation::fetchRequest());
    ASSERT_TRUE(row);
    row->setTitle(QStringLiteral("changed"));
    auto added = store.context().insertNew<StoredMessage>();
    // 20,000 bytes do not fit into the pages there are; at 4096 bytes a page they need about five
    // more. The short title alone might fit, so the save can fail after part of its work is done.
    added->setContent(QString(20000, QLatin1Char('n')));

    EXPECT_THROW(store.context().save(), StoreError);
    EXPECT_TRUE(row->isUpdated());
    EXPECT_EQ(row->title(), QStringLiteral("changed"));
    EXPECT_TRUE(added->isInserted());
    EXPECT_EQ(store.context().count(StoredMessage::fetchRequest()), 1) << "the pending insert is still seen";
    // The first failure must not leave a transaction open or drop changes, or this attempt would
    // end differently.
    EXPECT_THROW(store.context().save(), StoreError) << "and a second attempt fails the same way";
    EXPECT_TRUE(store.context().hasChanges());

    // Closing gives up the pending changes and, with the connection, the page limit. What is read
    // next is only what the file holds.
    store.close();
    store.reopen();
    // Neither change has reached the file, not even the title, which might have fitted: a save is
    // stored as a whole or not at all.
    EXPECT_EQ(store.context().fetchFirst<StoredConversation>(StoredConversation::fetchRequest())->title(),
              QStringLiteral("stored"));
    EXPECT_EQ(store.context().count(StoredMessage::fetchRequest()), 0);
}
