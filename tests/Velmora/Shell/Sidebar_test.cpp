/*
 * Drives SidebarModel with conversations made through the shell fixture and compares the titles,
 * shortcut numbers, menus and flat rows that it then reports. The helpers turn a model into a list
 * of strings, so one comparison checks content and order together. Mirror builds a second copy of
 * the flat list from the model's signals alone; comparing it with a fresh read shows a change
 * announced at the wrong place or not at all. Conversations made before open() are found when the
 * sidebar is built, while later ones have to reach it as changes, so the place of open() in a test
 * matters.
 */
#include "ShellFixture.h"

#include "Foundation/UuidText.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Shell/ConversationRowsModel.h"
#include "Velmora/Shell/SidebarListModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;

namespace {

QStringList titles(const QAbstractItemModel *model)
{
    QStringList list;
    for (int row = 0; row < model->rowCount(); ++row)
        list << model->index(row, 0).data(ConversationRowsModel::TitleRole).toString();
    return list;
}

// Returns -1 when no row has the title, which differs from 0, the number of a row that is listed
// but has no shortcut. With duplicate titles the first row answers, so the tests look up titles
// that occur once in the list.
int numberOf(const QAbstractItemModel *model, const QString &title)
{
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data(ConversationRowsModel::TitleRole).toString() == title)
            return model->index(row, 0).data(ConversationRowsModel::ShortcutNumberRole).toInt();
    return -1;
}

// Flattens a menu to its action names with "-" for a separator, as in {"pin", "archive", "-",
// "delete"}. An item without a "separator" key yields an invalid QVariant, which reads as false,
// so it counts as an action.
QStringList actions(const QVariantList &menu)
{
    QStringList list;
    for (const QVariant &item : menu) {
        const QVariantMap map = item.toMap();
        list << (map.value(QStringLiteral("separator")).toBool() ? QStringLiteral("-") : map.value(QStringLiteral("action")).toString());
    }
    return list;
}

// The roles that describe() prints, and the only ones Mirror stores. A change to another role,
// such as IconRole, is invisible in a comparison of rows and has to be checked through the
// dataChanged signal itself.
constexpr int kDescribed[] = {SidebarListModel::KindRole, SidebarListModel::SectionRole, SidebarListModel::TitleRole,
                              SidebarListModel::NumberRole, SidebarListModel::ExpandedRole};
using Values = QMap<int, QVariant>;

// An empty role list reads all described roles, matching Qt's dataChanged, where an empty list
// means that all roles may have changed. Otherwise only the roles named come back, so a caller
// that merges the result keeps its old values for the rest.
Values read(const QModelIndex &row, const QList<int> &roles = {})
{
    Values values;
    for (int role : kDescribed)
        if (roles.isEmpty() || roles.contains(role))
            values[role] = row.data(role);
    return values;
}

// A flat row as text: "entry:New Chat#1", "header:recent+" (expanded) or
// "recent:Title#5".
QString describe(const Values &row)
{
    using R = SidebarListModel;
    const QString kind = row[R::KindRole].toString();
    if (kind == QLatin1String("header"))
        return QStringLiteral("header:") + row[R::SectionRole].toString() + (row[R::ExpandedRole].toBool() ? u'+' : u'-');
    const QString title = row[R::TitleRole].toString();
    const int number = row[R::NumberRole].toInt();
    // Entries get a fixed prefix and conversation rows get their section's name: section
    // "prompts", title "Gamma" and number 5 give "prompts:Gamma#5". Number 0 adds no suffix, so an
    // archived row reads "archived:Beta".
    return (kind == QLatin1String("entry") ? QStringLiteral("entry") : row[R::SectionRole].toString()) + u':' + title
        + (number ? u'#' + QString::number(number) : QString());
}

QStringList flat(const QAbstractItemModel *model)
{
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << describe(read(model->index(row, 0)));
    return rows;
}

// What a view holds: it reads a row only when told the row came, or the
// roles it was told changed, and otherwise follows the announced insertions,
// removals and moves. Reads at the wrong place or a change left unannounced
// make it differ from the model.
struct Mirror {
    // Not owned. The slots and reset() read rows from it, so it has to stay alive while the mirror
    // is in use.
    const QAbstractItemModel *model;
    QList<Values> values;

    explicit Mirror(const QAbstractItemModel *m) : model(m)
    {
        reset();
        QObject::connect(m, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
            // rowsInserted comes after the model has taken the rows in, so they can be read at
            // their new places. Going upwards puts each value at its final position, since those
            // before it are already there.
            for (int row = first; row <= last; ++row)
                values.insert(row, read(model->index(row, 0)));
        });
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int first, int last) {
            // Both ends of the announced range are included, hence the + 1: rows 7 to 9 are three
            // values.
            values.remove(first, last - first + 1);
        });
        QObject::connect(m, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                             // The moved values are carried over and not read again. If a move
                             // also changes a row's number, the model has to announce that with
                             // dataChanged, or the mirror keeps the old number and the comparison
                             // fails.
                             const QList<Values> moving = values.mid(first, last - first + 1);
                             values.remove(first, moving.size());
                             // Qt gives the target as it was before the move, and taking the block
                             // out shifts all later places up. Moving row 1 to 4 in A B C D E
                             // leaves A C D E, so the target becomes 3 and the result is A C D B
                             // E. A move upwards needs no correction.
                             if (to > first)
                                 to -= int(moving.size());
                             for (int i = 0; i < moving.size(); ++i)
                                 values.insert(to + i, moving[i]);
                         });
        QObject::connect(m, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                             // Merges only the announced roles into the stored row. A value that
                             // changed under a role left out of the signal stays old here and
                             // shows up as a difference from flat().
                             for (int row = from.row(); row <= to.row(); ++row)
                                 values[row].insert(read(model->index(row, 0), roles));
                         });
        QObject::connect(m, &QAbstractItemModel::modelReset, [this] { reset(); });
    }
    void reset()
    {
        values.clear();
        for (int row = 0; row < model->rowCount(); ++row)
            values << read(model->index(row, 0));
    }
    QStringList rows() const
    {
        QStringList list;
        for (const Values &row : values)
            list << describe(row);
        return list;
    }
};

class SidebarTest : public ::testing::Test {
protected:
    // The order of these members matters: the root is made from the fixture and the sidebar from
    // both, and destruction runs in reverse, so the sidebar goes first and the fixture last.
    test::ShellFixture f;
    std::unique_ptr<RootViewModel> root = f.makeRoot();
    std::unique_ptr<SidebarModel> sidebar;

    // Kept out of the set-up so that a test can fill the store, or run queries ahead, before the
    // sidebar exists.
    void open() { sidebar = f.makeSidebar(root.get()); }
};

} // namespace

// The sidebar's queries run ahead (the launch does so while the first
// window's files load): the sidebar made next lists what one made afresh
// lists, with what changed in between, and later changes reach it alike.
TEST_F(SidebarTest, QueriesRunAheadListWhatChangedInBetweenAndAfter)
{
    f.conversation(QStringLiteral("Older"), 30);
    const auto toArchive = f.conversation(QStringLiteral("Soon archived"), 20);
    SidebarModel::prefetchQueries(f.context());
    // These changes fall between the queries and the sidebar: two chats to add and one to move to
    // the archive. Lists taken unaltered from the early queries would show only "Older" and "Soon
    // archived" as recent.
    f.conversation(QStringLiteral("Newest"), 1);
    f.conversation(QStringLiteral("Prompt"), 10, false, false, QStringLiteral("Be brief."));
    toArchive->setArchived(true);
    f.context().save();
    open();
    const auto afresh = f.makeSidebar(root.get());
    for (const auto *made : {sidebar.get(), afresh.get()}) {
        EXPECT_EQ(titles(made->recent()), (QStringList{"Newest", "Prompt", "Older"}));
        EXPECT_EQ(titles(made->prompts()), QStringList{"Prompt"});
        EXPECT_EQ(titles(made->archived()), QStringList{"Soon archived"});
    }
    EXPECT_EQ(numberOf(sidebar->recent(), QStringLiteral("Older")), numberOf(afresh->recent(), QStringLiteral("Older")));
    EXPECT_EQ(numberOf(sidebar->prompts(), QStringLiteral("Prompt")), numberOf(afresh->prompts(), QStringLiteral("Prompt")));

    // The smaller the second argument, the higher a chat lists, so 0 puts "Later" ahead of
    // "Newest" with 1. Both sidebars are open by now and have to take it in as a change.
    f.conversation(QStringLiteral("Later"), 0);
    f.context().save();
    EXPECT_EQ(titles(sidebar->recent()), titles(afresh->recent()));
    EXPECT_EQ(titles(sidebar->recent()).first(), QStringLiteral("Later"));
}

TEST_F(SidebarTest, ListsAndShortcutNumbers)
{
    f.conversation(QStringLiteral("Older"), 30);
    f.conversation(QStringLiteral("Newest"), 1);
    // Listed first although 60 would place it behind "Older" with 30: pinned chats come before the
    // others, whatever their age.
    f.conversation(QStringLiteral("Pinned"), 60, true);
    f.conversation(QStringLiteral("Archived"), 2, false, true);
    f.conversation(QStringLiteral("Prompt"), 10, false, false, QStringLiteral("Be brief."));
    // A title of nothing but spaces is listed as "New Chat". With 40 it stands between "Older" at
    // 30 and the first filler at 100.
    f.conversation(QStringLiteral("   "), 40);
    for (int i = 0; i < 4; ++i)
        f.conversation(QStringLiteral("Filler %1").arg(i), 100 + i);
    open();

    EXPECT_EQ(titles(sidebar->recent()), (QStringList{"Pinned", "Newest", "Prompt", "Older", "New Chat", "Filler 0",
                                                     "Filler 1", "Filler 2", "Filler 3"}));
    EXPECT_EQ(titles(sidebar->archived()), QStringList{"Archived"});
    EXPECT_EQ(titles(sidebar->prompts()), QStringList{"Prompt"});

    // Four fixed entries take 1 to 4; recent rows follow; a prompt takes its
    // conversation's number in Recent chats.
    const QVariantList fixed = sidebar->sceneItems();
    ASSERT_EQ(fixed.size(), 4);
    EXPECT_EQ(fixed[0].toMap()[QStringLiteral("kind")].toInt(), int(RootViewModel::NewChat));
    EXPECT_EQ(fixed[3].toMap()[QStringLiteral("title")].toString(), QStringLiteral("Casual Chat"));
    EXPECT_EQ(numberOf(sidebar->recent(), QStringLiteral("Pinned")), 5);
    // "Prompt" is the third recent row after four entries, so 4 + 3 = 7. Its row under Prompts
    // shows the same number, although it is the first one there.
    EXPECT_EQ(numberOf(sidebar->recent(), QStringLiteral("Prompt")), 7);
    EXPECT_EQ(numberOf(sidebar->prompts(), QStringLiteral("Prompt")), 7);
    EXPECT_EQ(numberOf(sidebar->archived(), QStringLiteral("Archived")), 0);

    // Without the two optional entries: new chat 1, casual chat 2, the newest recent chat 3.
    f.shared.setValue(rawValue(StorageKey::showSidebarTranslation), false);
    f.shared.setValue(rawValue(StorageKey::showSidebarImageGeneration), false);
    EXPECT_EQ(sidebar->sceneItems().size(), 2);
    // "Pinned" is still the first recent row; with two entries gone its number falls from 5 to 3,
    // without the sidebar being made again.
    EXPECT_EQ(numberOf(sidebar->recent(), QStringLiteral("Pinned")), 3);

    // The title of the new-chat entry follows the announcement.
    Q_EMIT f.bus.newConversationTitleChanged(QStringLiteral("Draft about Lisbon"));
    EXPECT_EQ(sidebar->sceneItems()[0].toMap()[QStringLiteral("title")].toString(), QStringLiteral("Draft about Lisbon"));
}

TEST_F(SidebarTest, ContextMenusAndTheirEffects)
{
    auto chat = f.conversation(QStringLiteral("Chat"), 1);
    auto prompt = f.conversation(QStringLiteral("Prompt"), 2, false, false, QStringLiteral("Be brief."));
    open();
    const QString chatId = test::ShellFixture::idText(*chat);
    const QString promptId = test::ShellFixture::idText(*prompt);

    // The last argument tells which row the menu belongs to: true for the conversation's row under
    // Prompts, false for its row elsewhere. perform() takes the same flag, and for delete it
    // decides between emptying a prompt and removing it.
    EXPECT_EQ(actions(sidebar->contextMenu(promptId, true)), (QStringList{"pin", "archive", "-", "delete"}));
    EXPECT_EQ(actions(sidebar->contextMenu(chatId, false)), (QStringList{"archive", "-", "delete"}));

    // "Prompt" was made with 2 and "Chat" with 1, so it lists second until it is pinned. Its place
    // at the top afterwards can therefore only come from the pin.
    sidebar->perform(QStringLiteral("pin"), promptId, true);
    EXPECT_TRUE(prompt->isPinned());
    EXPECT_EQ(actions(sidebar->contextMenu(promptId, true)), (QStringList{"unpin", "archive", "-", "delete"}));
    EXPECT_EQ(titles(sidebar->recent()).first(), QStringLiteral("Prompt")); // pinned sorts first

    sidebar->perform(QStringLiteral("archive"), chatId, false);
    EXPECT_EQ(titles(sidebar->archived()), QStringList{"Chat"});
    EXPECT_EQ(actions(sidebar->contextMenu(chatId, false)), (QStringList{"unarchive", "-", "delete"}));
    sidebar->perform(QStringLiteral("unarchive"), chatId, false);
    EXPECT_TRUE(titles(sidebar->archived()).isEmpty());

    // Delete on a Recent row of a prompt only empties it: it leaves Recent chats, stays a prompt.
    root->selectChat(promptId);
    sidebar->perform(QStringLiteral("delete"), promptId, false);
    EXPECT_FALSE(titles(sidebar->recent()).contains(QStringLiteral("Prompt")));
    EXPECT_EQ(titles(sidebar->prompts()), QStringList{"Prompt"});
    EXPECT_TRUE(root->isCurrent(RootViewModel::Chat, promptId)); // the scene is left as it was
    // On its Prompts row it is deleted for good.
    sidebar->perform(QStringLiteral("delete"), promptId, true);
    EXPECT_TRUE(titles(sidebar->prompts()).isEmpty());
    sidebar->perform(QStringLiteral("delete"), chatId, false);
    EXPECT_TRUE(titles(sidebar->recent()).isEmpty());
    EXPECT_FALSE(sidebar->showError());
}

TEST_F(SidebarTest, PromptCreationOpensTheNewConversation)
{
    open();
    // Set after the sidebar was opened, so the 12 expected below shows that the default is looked
    // up when the prompt is created.
    f.settings.setDefaultContextMessages(12);
    const QString id = sidebar->createPrompt(QStringLiteral("Translator"), QStringLiteral("Translate to English."));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(root->sceneKind(), RootViewModel::Conversation);
    EXPECT_EQ(root->conversationId(), id);
    EXPECT_EQ(titles(sidebar->prompts()), QStringList{"Translator"});
    // A newly created prompt is listed in Recent chats too, unlike one whose messages were deleted
    // from its Recent row.
    EXPECT_EQ(titles(sidebar->recent()), QStringList{"Translator"});
    EXPECT_EQ(sidebar->promptRows().conversationAt(0)->trackCount(), 12);
}

TEST_F(SidebarTest, LinksOpenConversationsAndPlaceTheirMessage)
{
    auto older = f.conversation(QStringLiteral("Work"), 20);
    // Shares its title with the chat above. A link by title has to choose, and the first case
    // expects the pinned one, although the other is more recent (20 against 60).
    auto pinned = f.conversation(QStringLiteral("Work"), 60, true);
    auto other = f.conversation(QStringLiteral("Other"), 5);
    open();
    QSignalSpy handed(&f.bus, &NotificationBus::receiveUrlSchema);

    struct Case {
        QString url;
        QString opens;  // the conversation id shown afterwards, empty: unchanged
        QString error;  // the alert's title, empty: none
        bool message;   // a message is handed to the screen
    };
    const QString pinnedId = test::ShellFixture::idText(*pinned);
    const QString otherId = test::ShellFixture::idText(*other);
    // An id has to match in case: the same id in lower case finds nothing. An unmatched
    // conversation and a malformed link raise different alerts, the second quoting the whole link.
    // The team link needs both domain and token; with the two present it raises no alert and
    // leaves the scene alone.
    const Case cases[] = {
        {QStringLiteral("velmora://conversations/Work?message=Hi"), pinnedId, {}, true},
        {QStringLiteral("velmora://conversations/") + otherId + u'?', otherId, {}, false},
        {QStringLiteral("velmora://conversations/") + otherId.toLower() + u'?', {}, QStringLiteral("No conversation found."), false},
        {QStringLiteral("velmora://conversations/Nobody?message=x"), {}, QStringLiteral("No conversation found."), false},
        {QStringLiteral("velmora://settings?x=1"), {}, QStringLiteral("Invalidate url: velmora://settings?x=1"), false},
        {QStringLiteral("velmora://team/join?domain=d"), {}, QStringLiteral("Invalidate url: velmora://team/join?domain=d"), false},
        {QStringLiteral("velmora://team/join?domain=d&token=t"), {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // Each case starts from the same scene with no alert and an empty spy. Without this,
        // "unchanged" could not be told from what an earlier case opened, and an old alert or
        // message could pass for a new one.
        root->selectFixed(RootViewModel::Translation);
        sidebar->dismissError();
        handed.clear();
        sidebar->handleOpenURL(c.url);
        if (c.opens.isEmpty())
            EXPECT_EQ(root->sceneKind(), RootViewModel::Translation);
        else
            EXPECT_EQ(root->conversationId(), c.opens);
        EXPECT_EQ(sidebar->showError(), !c.error.isEmpty());
        EXPECT_EQ(sidebar->errorMessage(), c.error);
        if (c.message) {
            // wait() reports only a signal that arrives while it runs. The message therefore has
            // to be handed over from the event loop after handleOpenURL() has returned; one
            // emitted inside that call would make this time out.
            ASSERT_TRUE(handed.wait(1000));
            using Payload = QMap<QString, QString>;
            const auto payload = handed.first().first().value<Payload>();
            EXPECT_EQ(payload.value(QStringLiteral("message")), QStringLiteral("Hi"));
            EXPECT_EQ(payload.value(QStringLiteral("id")), c.opens);
        } else {
            // Gives a message that was queued a chance to arrive, so that the empty spy below
            // means something.
            QCoreApplication::processEvents();
            EXPECT_TRUE(handed.isEmpty());
        }
    }
    Q_UNUSED(older);

    // The casual chat's message goes to this window's casual chat only.
    handed.clear();
    sidebar->handleOpenURL(QStringLiteral("velmora://conversations?message=Hello"));
    EXPECT_EQ(root->sceneKind(), RootViewModel::CasualChat);
    ASSERT_TRUE(handed.wait(1000));
    using Payload = QMap<QString, QString>;
    EXPECT_EQ(handed.last().first().value<Payload>().value(QStringLiteral("id")),
              uuidText(root->casualState()->id()));
}

TEST_F(SidebarTest, SectionTogglesAreRemembered)
{
    open();
    EXPECT_TRUE(sidebar->togglePrompts());
    EXPECT_TRUE(sidebar->toggleHistory());
    EXPECT_FALSE(sidebar->toggleArchived());
    sidebar->setToggleHistory(false);
    sidebar->setToggleArchived(true);
    // Made after the changes, so it has to take its state from what was stored. Both values are
    // the opposite of the defaults checked above, so starting from the defaults would fail.
    auto second = f.makeSidebar(root.get()); // another window
    EXPECT_FALSE(second->toggleHistory());
    EXPECT_TRUE(second->toggleArchived());
}

TEST_F(SidebarTest, CloudUsageProgress)
{
    open();
    using Shares = SidebarModel::UsageShares;
    // The future is already finished and the test runs no event loop before reading progress(), so
    // updateProgress() has to apply a ready result at once. The shares 1 of 4 and 2 of 4 give 3 /
    // 8.
    sidebar->setUsageLoader([](const QString &) { return QtFuture::makeReadyFuture(Shares(QList<QPair<double, double>>{{1, 4}, {2, 4}})); });
    sidebar->updateProgress();
    EXPECT_DOUBLE_EQ(sidebar->progress(), 3.0 / 8.0);
    sidebar->setUsageLoader([](const QString &) { return QtFuture::makeReadyFuture(Shares()); }); // a failed query
    sidebar->updateProgress();
    EXPECT_DOUBLE_EQ(sidebar->progress(), 3.0 / 8.0);
    // An empty list is an answer, unlike the default-made Shares above. A failed query keeps the
    // last progress, while an answer without shares clears it to NaN, which compares unequal even
    // to itself and so needs isnan().
    sidebar->setUsageLoader([](const QString &) { return QtFuture::makeReadyFuture(Shares(QList<QPair<double, double>>{})); });
    sidebar->updateProgress();
    EXPECT_TRUE(std::isnan(sidebar->progress()));
}

TEST_F(SidebarTest, OneFlatListOfEntriesSectionsAndRows)
{
    f.conversation(QStringLiteral("Newest"), 1);
    f.conversation(QStringLiteral("Older"), 30);
    f.conversation(QStringLiteral("Archived"), 2, false, true);
    auto prompt = f.conversation(QStringLiteral("Prompt"), 10, false, false, QStringLiteral("Be brief."));
    open();
    QAbstractItemModel *rows = sidebar->rows();
    // Checks the model's own consistency as its signals arrive and aborts at the first breach. The
    // mirror adds what the tester can't know: whether the values shown are still the right ones.
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Mirror view(rows);

    // Archived chats start collapsed: its header stays, its rows do not.
    EXPECT_EQ(flat(rows), (QStringList{"entry:New Chat#1", "entry:Translation#2", "entry:Image Generation#3",
                                       "entry:Casual Chat#4", "header:prompts+", "prompts:Prompt#6", "header:recent+",
                                       "recent:Newest#5", "recent:Prompt#6", "recent:Older#7", "header:archived-"}));
    EXPECT_EQ(rows->index(7, 0).data(SidebarListModel::ConversationIdRole).toString().size(), 36);

    // Collapsing and expanding drop and bring back exactly the section's rows.
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    sidebar->toggleSection(QStringLiteral("recent"));
    EXPECT_FALSE(sidebar->toggleHistory());
    ASSERT_EQ(removed.size(), 1);
    // Rows 0 to 3 are the entries, 4 and 5 the Prompts header and its row, and 6 the Recent
    // header. Its three chats are thus rows 7 to 9, removed in one announcement while the header
    // stays.
    EXPECT_EQ(removed[0][1].toInt(), 7);
    EXPECT_EQ(removed[0][2].toInt(), 9);
    sidebar->toggleSection(QStringLiteral("archived"));
    sidebar->toggleSection(QStringLiteral("prompts"));
    EXPECT_EQ(flat(rows).mid(4), (QStringList{"header:prompts-", "header:recent-", "header:archived+", "archived:Archived"}));
    EXPECT_EQ(view.rows(), flat(rows));

    // Another window flips a toggle: this one follows.
    auto other = f.makeSidebar(root.get());
    other->setToggleHistory(true);
    EXPECT_EQ(flat(rows).mid(5, 4), (QStringList{"header:recent+", "recent:Newest#5", "recent:Prompt#6", "recent:Older#7"}));
    // One insertion from opening Archived and one from the other window's toggle. A section's rows
    // come back in a single announcement, not one for each row.
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(view.rows(), flat(rows));

    // Fixed entries that leave or come back are removed and inserted in place.
    f.shared.setValue(rawValue(StorageKey::showSidebarTranslation), false);
    // With Translation gone the later numbers move up by one, so "Newest" goes from 5 to 4. The
    // view has to be told of these new numbers as well as of the removed row.
    EXPECT_EQ(flat(rows).mid(0, 6), (QStringList{"entry:New Chat#1", "entry:Image Generation#2", "entry:Casual Chat#3",
                                                 "header:prompts-", "header:recent+", "recent:Newest#4"}));
    f.shared.setValue(rawValue(StorageKey::showSidebarTranslation), true);
    Q_EMIT f.bus.newConversationTitleChanged(QStringLiteral("Draft"));
    EXPECT_EQ(flat(rows).mid(0, 2), (QStringList{"entry:Draft#1", "entry:Translation#2"}));
    EXPECT_EQ(view.rows(), flat(rows));
    Q_UNUSED(prompt);
}

TEST_F(SidebarTest, TheFlatListFollowsTheStoreRowByRow)
{
    auto a = f.conversation(QStringLiteral("Alpha"), 2);
    auto b = f.conversation(QStringLiteral("Beta"), 3);
    auto c = f.conversation(QStringLiteral("Gamma"), 4, false, false, QStringLiteral("Be brief."));
    open();
    sidebar->setToggleArchived(true);
    QAbstractItemModel *rows = sidebar->rows();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Mirror view(rows);
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);

    // Compares the view with the model after a step and names the step on failure. It doesn't say
    // what the list should hold; the expectations between the calls do that.
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(view.rows(), flat(rows));
    };
    f.conversation(QStringLiteral("Delta"), 1); // a new chat comes in on top of Recent chats
    check("insert");
    EXPECT_EQ(flat(rows).mid(6, 2), (QStringList{"header:recent+", "recent:Delta#5"}));
    sidebar->perform(QStringLiteral("archive"), test::ShellFixture::idText(*b), false);
    check("archive");
    // Before this, Recent chats has Delta 5, Alpha 6 and Gamma 7; after it, Gamma 5, Delta 6 and
    // Alpha 7. One pin thus changes three numbers there, and also the one on Gamma's row under
    // Prompts.
    sidebar->perform(QStringLiteral("pin"), test::ShellFixture::idText(*c), true); // moves to the top
    check("pin");
    EXPECT_EQ(flat(rows).mid(4, 4), (QStringList{"header:prompts+", "prompts:Gamma#5", "header:recent+", "recent:Gamma#5"}));
    a->setTitle(QStringLiteral("Alpha renamed")); // a generated title, saved elsewhere
    f.context().save();
    check("rename");
    EXPECT_TRUE(flat(rows).contains(QStringLiteral("recent:Alpha renamed#7")));
    // Changes in a closed section must not be announced as rows of the flat list, yet must be
    // there when it opens: "Hidden" then takes 5 and pushes Delta to 6, while the deleted Gamma
    // stays away.
    sidebar->setToggleHistory(false);
    f.conversation(QStringLiteral("Hidden"), 0); // arrives while its section is closed
    sidebar->perform(QStringLiteral("delete"), test::ShellFixture::idText(*c), true);
    check("collapsed changes");
    sidebar->setToggleHistory(true);
    check("expand");
    EXPECT_EQ(flat(rows).mid(4), (QStringList{"header:prompts+", "header:recent+", "recent:Hidden#5", "recent:Delta#6",
                                              "recent:Alpha renamed#7", "header:archived+", "archived:Beta"}));
    EXPECT_TRUE(resets.isEmpty()); // a view keeps its place and animates row by row
}

// Twenty windows show the same chats: a save re-reads in each only the values
// it changed. The stamp of a reply's end (its id, preview and time) moves the
// row and is shown by no row or title; a new title or icon is the row's only
// value read anew.
TEST_F(SidebarTest, ASaveReReadsOnlyTheValuesItChanged)
{
    auto a = f.conversation(QStringLiteral("Alpha"), 2);
    f.conversation(QStringLiteral("Beta"), 1);
    open();
    // Selects Alpha, because the window's title can only follow an edit of the chat it shows. The
    // currentChanged spy then tells a new title or icon from a mere change of time.
    root->selectChat(test::ShellFixture::idText(*a));
    QAbstractItemModel *rows = sidebar->rows();
    Mirror view(rows);
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy current(root.get(), &RootViewModel::currentChanged);
    struct Case {
        const char *step;
        std::function<void()> edit;
        QList<int> roles; // of the rows read anew
        bool titleBar;    // the window's title read anew
    };
    const Case cases[] = {
        {"reply's end",
         [&] {
             a->setLastMessageId(QUuid::createUuid());
             a->setLastMessagePreview(QStringLiteral("The answer"));
             // The present time lifts Alpha above Beta. Alpha goes from 6 to 5 and Beta from 5 to
             // 6, and a single dataChanged has to cover both. The cases build on each other: Alpha
             // stays on top for the next two.
             a->setUpdatedAt(QDateTime::currentSecsSinceEpoch());
         },
         {SidebarListModel::NumberRole}, false}, // the rows it passed are numbered anew
        {"title", [&] { a->setTitle(QStringLiteral("Alpha renamed")); }, {SidebarListModel::TitleRole}, true},
        {"icon", [&] { a->setSystemIcon(QStringLiteral("star")); }, {SidebarListModel::IconRole}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        changed.clear();
        current.clear();
        c.edit();
        f.context().save();
        ASSERT_EQ(changed.size(), 1);
        // The role list has to match exactly. An empty one, which tells a view to read all roles
        // again, would fail here although the rows shown would be right.
        EXPECT_EQ(changed[0][2].value<QList<int>>(), c.roles);
        EXPECT_EQ(!current.isEmpty(), c.titleBar);
        EXPECT_EQ(view.rows(), flat(rows));
    }
    EXPECT_TRUE(flat(rows).contains(QStringLiteral("recent:Alpha renamed#5")));
}

TEST_F(SidebarTest, CtrlNumbersSelectTheRowsInView)
{
    auto newest = f.conversation(QStringLiteral("Newest"), 1);
    auto older = f.conversation(QStringLiteral("Older"), 5);
    f.conversation(QStringLiteral("Archived"), 2, false, true);
    auto prompt = f.conversation(QStringLiteral("Prompt"), 3, false, false, QStringLiteral("Be brief."));
    open();
    sidebar->setToggleArchived(true);
    // Emptied, the prompt leaves Recent chats; its number falls back to the first after the entries.
    sidebar->perform(QStringLiteral("delete"), test::ShellFixture::idText(*prompt), false);

    struct Case {
        int number;
        bool history, prompts;
        // NewChat can stand for "nothing selected" because the loop returns to that scene before
        // each case and no case expects to select it.
        RootViewModel::SceneKind scene; // NewChat: nothing selected
        QString chat;
    };
    const QString newestId = test::ShellFixture::idText(*newest);
    const QString olderId = test::ShellFixture::idText(*older);
    const QString promptId = test::ShellFixture::idText(*prompt);
    // Recent chats holds Newest 5 and Older 6, and the emptied prompt also falls back to 5. So 5
    // opens Newest while Recent chats is open, the prompt when only Prompts is open, and nothing
    // when both are closed. The 0 must not match the archived row, although rows without a
    // shortcut report that number.
    const Case cases[] = {
        {2, true, true, RootViewModel::Translation, {}},
        {4, false, false, RootViewModel::CasualChat, {}},
        {5, true, true, RootViewModel::Chat, newestId}, // the Recent row wins over the prompt's fallback
        {6, true, true, RootViewModel::Chat, olderId},
        {5, false, true, RootViewModel::Chat, promptId},
        {6, false, true, RootViewModel::NewChat, {}}, // Recent chats closed: its rows carry no shortcut
        {5, false, false, RootViewModel::NewChat, {}},
        {7, true, true, RootViewModel::NewChat, {}}, // Archived rows never have a number
        {0, true, true, RootViewModel::NewChat, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        root->selectFixed(RootViewModel::NewChat);
        sidebar->setToggleHistory(c.history);
        sidebar->setTogglePrompts(c.prompts);
        EXPECT_EQ(sidebar->selectNumber(c.number), c.scene != RootViewModel::NewChat);
        EXPECT_EQ(root->sceneKind(), c.scene);
        if (!c.chat.isEmpty()) {
            EXPECT_TRUE(root->isCurrent(RootViewModel::Chat, c.chat));
        }
    }
}
