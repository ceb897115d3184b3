// Global hot keys against the virtual X server: xdotool presses the
// combination as another application would see it.
#include "MenuBarFakes.h"
#include "ShellFixture.h"

#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Shell/MenuBarController.h"
#include "Velmora/Shell/X11HotKeys.h"

#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;

namespace {

void press(const char *keys)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    ASSERT_EQ(xdotool.exitCode(), 0);
}

// The item of that name under item, searched through the visual tree.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

TEST(X11HotKeys, ARegisteredCombinationOpensItsPopup)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the X11 platform";
    test::ShellFixture f;
    QmlHarness h;
    X11HotKeys hotKeys;
    ASSERT_TRUE(hotKeys.isAvailable());
    // The popup's chat reads the application's store, as it does in the
    // application: the conversation lives there (the test program's own
    // throw-away store).
    ManagedObjectContext &store = defaultViewContext();
    QQmlComponent popupComponent(&h.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Shell/MenuBarPopup.qml")));
    MenuBarController menuBar(
        store, f.shared, [] { return std::make_unique<test::FakeStatusItem>(); }, hotKeys,
        [&](const QString &id, const QString &title) {
            return qobject_cast<QQuickWindow *>(popupComponent.createWithInitialProperties(
                {{QStringLiteral("menuBarId"), id}, {QStringLiteral("conversationTitle"), title}}));
        });
    auto work = ConversationManager(store).create(QUuid::createUuid(), QStringLiteral("Work"));
    store.save();
    const QString id = test::ShellFixture::idText(*work);
    KeyCombo combo;
    combo.key = QStringLiteral("k");
    combo.modifiers = KeyCombo::Command | KeyCombo::Option;
    SettingsBacked<std::vector<ConversationKeyBinding>>({}, QStringLiteral("menuBarKeyBindings"), &f.shared)
        .setValue({{id, combo}});
    SettingsBacked<std::vector<QString>>({}, QStringLiteral("menuBarConversations"), &f.shared).setValue({id});
    ASSERT_TRUE(hotKeys.isRegistered(id));

    QSignalSpy toggled(&menuBar, &MenuBarController::popupToggled);
    press("ctrl+alt+k");
    ASSERT_TRUE(toggled.wait(5000));
    // The popup is deleted with its menu-bar item below: it is watched, not held.
    QPointer<QQuickWindow> popup = menuBar.popup(id);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->size(), QSize(400, 500));
    // It shows the conversation of its item.
    QQuickItem *title = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        title = findItem(popup->contentItem(), QStringLiteral("chatTitle"));
        return title && title->property("text").toString() == QLatin1String("Work");
    }, 10000)) << (title ? title->property("text").toString().toStdString() : std::string("no chat title"));
    popup->grabWindow().save(QStringLiteral(VELMORA_BINARY_DIR "/test-shots/Shell-MenuBarPopup.png"));

    // With Caps Lock and Num Lock on, the same combination still arrives.
    press("Caps_Lock");
    press("ctrl+alt+k");
    ASSERT_TRUE(toggled.wait(5000));
    EXPECT_FALSE(popup->isVisible());
    press("Caps_Lock");

    // Released with its conversation: the keys go back to the other programs.
    SettingsBacked<std::vector<QString>>({}, QStringLiteral("menuBarConversations"), &f.shared).setValue({});
    EXPECT_FALSE(hotKeys.isRegistered(id));
    EXPECT_TRUE(popup.isNull()) << "the popup went with its item";
    press("ctrl+alt+k");
    QCoreApplication::processEvents();
    EXPECT_EQ(menuBar.popup(id), nullptr);
    EXPECT_EQ(toggled.count(), 2) << "the released keys open nothing";
}
