// The real main window QML over the application's models, offscreen. The
// store and settings live in Qt's test-mode folders, wiped first.
#include "Velmora/Persistence/CDConversation.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Sheets/GlobalSheet.h"
#include "Velmora/Shell/DesktopApp.h"
#include "Velmora/Shell/RootViewModel.h"
#include "Velmora/Shell/SidebarModel.h"

#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace velmora;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QStandardPaths::setTestModeEnabled(true);
        QDir(settingsFolder()).removeRecursively();
        QFileInfo store(PersistenceController::defaultStorePath());
        for (const QString &file : store.dir().entryList({store.fileName() + u'*'}))
            QFile::remove(store.dir().filePath(file));
    }
};

QQuickItem *item(QQuickWindow *window, const QString &name)
{
    std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *parent) -> QQuickItem * {
        for (QQuickItem *child : parent->childItems()) {
            if (child->objectName() == name)
                return child;
            if (auto *found = search(child))
                return found;
        }
        return nullptr;
    };
    return search(window->contentItem());
}

} // namespace

TEST_F(MainWindowTest, WindowsMenusAndTheSidebar)
{
    auto &context = defaultViewContext();
    ConversationManager manager(context);
    for (const char *title : {"First", "Second", "Third"})
        manager.create(QUuid::createUuid(), QString::fromLatin1(title));

    QmlHarness h;
    DesktopApp app(h.engine());
    QQuickWindow *window = app.openMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width(), 960);
    EXPECT_EQ(window->height(), 800);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window)); // shortcuts go to the active window
    h.settle();
    EXPECT_EQ(GlobalSheet::shared().currentKind(), GlobalSheet::Welcome); // nothing configured yet
    GlobalSheet::shared().dismiss();

    // The sidebar lists the conversations; Ctrl+5 is the newest.
    auto *rootModel = window->property("rootModel").value<RootViewModel *>();
    ASSERT_NE(rootModel, nullptr);
    EXPECT_EQ(rootModel->sceneKind(), RootViewModel::NewChat);
    QTest::keyClick(window, Qt::Key_5, Qt::ControlModifier);
    h.settle();
    EXPECT_EQ(rootModel->sceneKind(), RootViewModel::Chat);
    EXPECT_EQ(rootModel->detailTitle(), QStringLiteral("Third"));
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(rootModel->sceneKind(), RootViewModel::Translation);

    // A click on a row opens its chat.
    QQuickItem *row = nullptr;
    for (int i = 0; i < 200 && !row; ++i) {
        const auto recent = window->property("sidebarModel").value<SidebarModel *>()->recent();
        const QString id = recent->index(2, 0).data(Qt::UserRole + 100).toString();
        row = item(window, QStringLiteral("recentRow:") + id);
    }
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    EXPECT_EQ(rootModel->detailTitle(), QStringLiteral("First"));

    // New Window opens a second main window; each has its own scene.
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    h.settle();
    ASSERT_EQ(app.mainWindowCount(), 2);
    auto *second = app.mainWindows().last()->property("rootModel").value<RootViewModel *>();
    EXPECT_EQ(second->sceneKind(), RootViewModel::NewChat);
    EXPECT_EQ(rootModel->detailTitle(), QStringLiteral("First"));

    // Add Prompt opens the prompt sheet, built the first time; Save adds the prompt.
    auto *sidebarModel = window->property("sidebarModel").value<SidebarModel *>();
    const int prompts = sidebarModel->prompts()->rowCount();
    QQuickItem *addPrompt = item(window, QStringLiteral("addPromptButton"));
    ASSERT_NE(addPrompt, nullptr);
    QMetaObject::invokeMethod(addPrompt, "clicked");
    h.settle();
    QQuickItem *titleField = item(window, QStringLiteral("promptTitleField"));
    QQuickItem *textField = item(window, QStringLiteral("promptTextField"));
    QQuickItem *save = item(window, QStringLiteral("promptSaveButton"));
    ASSERT_TRUE(titleField && textField && save);
    titleField->setProperty("text", QStringLiteral("Reviewer"));
    textField->setProperty("text", QStringLiteral("Review the text."));
    QMetaObject::invokeMethod(save, "clicked");
    h.settle();
    EXPECT_EQ(sidebarModel->prompts()->rowCount(), prompts + 1);

    // The File menu opened from the menu bar lists its commands, which act.
    QObject *fileMenu = nullptr;
    for (QObject *object : window->findChildren<QObject *>())
        if (object->inherits("QQuickMenu") && object->property("title").toString() == QStringLiteral("&File"))
            fileMenu = object;
    ASSERT_NE(fileMenu, nullptr);
    QMetaObject::invokeMethod(fileMenu, "open");
    h.settle();
    EXPECT_EQ(fileMenu->property("count").toInt(), 6); // four commands, two separators
    QObject *newChat = fileMenu->findChild<QObject *>(QStringLiteral("menu:newChat"));
    if (!newChat) // the items may belong to the window rather than to their menu
        newChat = window->findChild<QObject *>(QStringLiteral("menu:newChat"));
    ASSERT_NE(newChat, nullptr);
    QMetaObject::invokeMethod(newChat, "triggered");
    EXPECT_EQ(rootModel->sceneKind(), RootViewModel::NewChat);
    QMetaObject::invokeMethod(fileMenu, "close");

    // Settings: one window, opened at a page.
    app.openSettingsWindow(QStringLiteral("providers"));
    app.openSettingsWindow();
    ASSERT_NE(app.settingsWindow(), nullptr);
    EXPECT_EQ(app.settingsWindow()->property("selectedTab").toString(), QStringLiteral("providers"));
    EXPECT_EQ(app.settingsWindow()->width(), 720);

    const QImage shot = window->grabWindow();
    shot.save(QStringLiteral(VELMORA_BINARY_DIR "/test-shots/Shell-MainWindow-real.png"));
    EXPECT_FALSE(shot.isNull());
}
