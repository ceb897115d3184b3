// The real main window over the application's store in this test program's
// own folders (a desktop test: the application reads its keyring): the
// sidebar's Add Prompt opens the prompt sheet to create a prompt, whose Save
// makes a prompt conversation and opens it, and whose Cancel makes nothing.
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Sheets/GlobalSheet.h"
#include "Velmora/Shell/DesktopApp.h"
#include "Velmora/Shell/RootViewModel.h"
#include "Velmora/Shell/SidebarModel.h"

#include "support/Await.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

using namespace velmora;

namespace {

class PromptSheetInTheMainWindow : public ::testing::Test {
protected:
    QmlHarness h;
    // Runs on the engine of h, so h must be declared first; members are destroyed in reverse,
    // which ends the application before its engine.
    DesktopApp app{h.engine()};
    QQuickWindow *window = nullptr;

    void SetUp() override
    {
        window = app.openMainWindow();
        ASSERT_TRUE(window);
        window->requestActivate();
        // An item has active focus only in an active window, and the test relies on that focus for
        // its typing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The welcome of a new profile, out of the way before anything is clicked.
        GlobalSheet::shared().dismiss();
        // Dismissing may take a few frames, so this waits until the container is hidden; one that
        // was never made counts as gone.
        ASSERT_TRUE(test::spinUntil([&] {
            QObject *welcome = window->findChild<QObject *>(QStringLiteral("globalSheetContainer"));
            return !welcome || !welcome->property("visible").toBool();
        }));
    }
    // The global sheet is shared by the whole program and outlives the fixture, so it is dismissed
    // here for the next test.
    void TearDown() override { GlobalSheet::shared().dismiss(); }

    void settle()
    {
        // The condition is never true, so this runs for the full 50 ms and lets pending events and
        // bindings catch up.
        test::spinUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    // Popups live on the window's overlay, beside the content.
    QQuickItem *item(const QString &name)
    {
        // Starts at the parent of the content item, where there is one, so a single search covers
        // both the page and the open popups.
        QQuickItem *content = window->contentItem();
        return QmlHarness::findIn(content->parentItem() ? content->parentItem() : content, name);
    }
    // The window can hold several popups; the prompt sheet is the one whose content has the save
    // button. The type is matched by its class name. Null when there is no such popup.
    QObject *sheet()
    {
        for (QObject *object : window->findChildren<QObject *>())
            if (object->inherits("QQuickPopup") && QmlHarness::findIn(object->property("contentItem").value<QQuickItem *>(),
                                                              QStringLiteral("promptSaveButton")))
                return object;
        return nullptr;
    }
    // Waits for the state asked for. A popup in its opening or closing transition is visible but
    // not yet, or no longer, opened, so it matches neither state and the wait goes on until the
    // transition ends. A missing sheet counts as closed.
    bool sheetOpen(bool open = true)
    {
        return test::spinUntil([&] {
            QObject *found = sheet();
            return found ? found->property("opened").toBool() == open && found->property("visible").toBool() == open
                         : !open;
        });
    }
    // Clicks the middle of the item in window coordinates. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void click(QQuickItem *target)
    {
        ASSERT_TRUE(target);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        settle();
    }
    // Sends each character as the text of an unknown key, so no key code is needed for it. The
    // text goes to whichever item has the focus.
    void type(const QString &text)
    {
        for (const QChar ch : text) {
            QTest::sendKeyEvent(QTest::Press, window, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, window, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        settle();
    }
    SidebarModel *sidebar() { return window->property("sidebarModel").value<SidebarModel *>(); }
    RootViewModel *rootModel() { return window->property("rootModel").value<RootViewModel *>(); }
    std::vector<std::shared_ptr<StoredConversation>> conversations()
    {
        return defaultViewContext().fetch<StoredConversation>(StoredConversation::fetchRequest());
    }
};

TEST_F(PromptSheetInTheMainWindow, AddPromptCreatesAPromptConversationAndCancelCreatesNothing)
{
    // Later counts are compared with this one, so conversations already in the store do no harm.
    const auto before = conversations().size();

    // Cancel after typing makes nothing.
    click(item(QStringLiteral("addPromptButton")));
    ASSERT_TRUE(sheetOpen());
    EXPECT_EQ(item(QStringLiteral("promptSheetTitle"))->property("text").toString(), QStringLiteral("Create prompt"));
    EXPECT_TRUE(item(QStringLiteral("promptTitleField"))->hasActiveFocus()) << "the name comes first";
    type(QStringLiteral("Draft"));
    click(item(QStringLiteral("promptCancel")));
    ASSERT_TRUE(sheetOpen(false));
    EXPECT_EQ(conversations().size(), before);

    // Opened again it starts empty; a name alone, blanks kept, is enough to save.
    click(item(QStringLiteral("addPromptButton")));
    ASSERT_TRUE(sheetOpen());
    QQuickItem *save = item(QStringLiteral("promptSaveButton"));
    EXPECT_EQ(item(QStringLiteral("promptTitleField"))->property("text").toString(), QString());
    EXPECT_FALSE(save->isEnabled());
    // Typed without a click, so it also shows that the name field takes the focus when the sheet
    // opens again.
    type(QStringLiteral(" Reviewer "));
    EXPECT_TRUE(save->isEnabled());
    click(item(QStringLiteral("promptTextField")));
    type(QStringLiteral("Review the text."));
    click(save);
    ASSERT_TRUE(sheetOpen(false));

    ASSERT_EQ(conversations().size(), before + 1);
    std::shared_ptr<StoredConversation> created;
    // The title is stored with its blanks, " Reviewer ", while the window's title and the
    // sidebar's row show it trimmed, as "Reviewer".
    for (const auto &conversation : conversations())
        if (conversation->title() == QStringLiteral(" Reviewer "))
            created = conversation;
    ASSERT_TRUE(created);
    EXPECT_EQ(created->systemPrompt(), QStringLiteral("Review the text."));
    EXPECT_EQ(rootModel()->sceneKind(), RootViewModel::Conversation) << "the new prompt opens";
    EXPECT_EQ(rootModel()->detailTitle(), QStringLiteral("Reviewer"));
    ASSERT_EQ(sidebar()->prompts()->rowCount(), 1) << "listed under Prompts";
    const QString row = QStringLiteral("promptRow:") + sidebar()->prompts()->index(0, 0).data(Qt::UserRole + 100).toString();
    // The model has the row before the list has made an item for it, so the item is waited for.
    EXPECT_TRUE(test::spinUntil([&] { return item(row) != nullptr; }));
    EXPECT_EQ(item(row)->property("title").toString(), QStringLiteral("Reviewer"));
}

} // namespace
