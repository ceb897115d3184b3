/*
 * Checks that a list model built on a fetch request follows its context: inserts, reorderings,
 * edits and deletions must show up as row changes once they are committed. Each test saves its
 * first rows before building the model, so the signal counts cover later changes alone. A fatal
 * model tester stays attached, so an inconsistent row signal aborts the run at once.
 */
#include "StoreFixture.h"

#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/FetchedResultsModel.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMessage.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace velmora;
using namespace velmora::test;

namespace {
QStringList rowsOf(const FetchedResultsModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.objectAt<StoredConversation>(row)->shortcut().value_or(QString());
    return out;
}
} // namespace

TEST(FetchedResultsModelTest, FollowsEverySave)
{
    StoreFixture store;
    auto &context = store.context();
    // Leaves the row pending so that the caller decides when to save; updatedAt is the sort key,
    // newest first.
    auto add = [&](const char *label, qint64 updatedAt) {
        auto row = context.insertNew<StoredConversation>();
        row->setId(QUuid::createUuid());
        row->setShortcut(QString::fromLatin1(label));
        row->setUpdatedAt(updatedAt);
        return row;
    };
    auto a = add("a", 10);
    auto b = add("b", 20);
    context.save();
    FetchedResultsModel model(context, StoredConversation::historyRequest());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(rowsOf(model), (QStringList{"b", "a"}));

    auto c = add("c", 15);
    EXPECT_EQ(rowsOf(model), (QStringList{"b", "a"})) << "pending changes wait for the save";
    context.save();
    EXPECT_EQ(rowsOf(model), (QStringList{"b", "c", "a"}));

    // Raising a from 10 to 30 takes it past b (20) and c (15), from row 2 to row 0, and must count
    // as one move.
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    a->setUpdatedAt(30);
    context.save();
    EXPECT_EQ(rowsOf(model), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(moved.count(), 1);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // This spy lives to the end of the test, so the final zero also covers the clear and the
    // delete.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    c->setTitle(QStringLiteral("renamed"));
    context.save();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 2);

    ConversationManager conversations(context);
    conversations.clearMessages(b.get()); // updatedAt 0: leaves the history
    EXPECT_EQ(rowsOf(model), (QStringList{"a", "c"}));
    conversations.deleteConversation(*a);
    EXPECT_EQ(rowsOf(model), QStringList{"c"});
    EXPECT_EQ(reset.count(), 0);
}

TEST(FetchedResultsModelTest, LosesRowsOfABatchDelete)
{
    StoreFixture store;
    auto &context = store.context();
    const QUuid chat = QUuid::createUuid();
    for (int i = 0; i < 3; ++i) {
        auto message = context.insertNew<StoredMessage>();
        message->setChatId(chat);
        message->setCreatedAt(i);
    }
    context.save();
    FetchRequest request = StoredMessage::fetchRequest();
    request.predicate = Predicate::equal("chatId", chat);
    request.sortDescriptors = {{"createdAt", true}};
    FetchedResultsModel model(context, request);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 3);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // No save follows, so the batch delete must reach the model by itself. Rows 0 to 2 are
    // adjacent and go in one range.
    context.batchDelete(request);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(removed.count(), 1) << "one contiguous removal";
}
