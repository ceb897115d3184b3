/*
 * Checks that key combinations and conversation bindings survive their stored JSON form, and that
 * the settings page for the menu bar drives the menu bar itself. The page and the controller work
 * over one store, f.shared, and are also joined by the two AppEvents signals that the fixture
 * connects; the fake hot keys record which combinations end up held. The fixture tests act on the
 * page, then read both ends: the stored values, and the controller's items or the fake's keys. A
 * test that wants pins in place from the start writes them before open(). The last test takes the
 * same path through the real QML.
 */
#include "MenuBarFakes.h"
#include "ShellFixture.h"

#include "Foundation/Json.h"
#include "Velmora/AppShell/AppEvents.h"
#include "Velmora/AppShell/MenuBarKeyBindings.h"
#include "Velmora/SettingsScreens/MenubarSettingsModel.h"
#include "Velmora/Shell/MenuBarController.h"

#include <gtest/gtest.h>

#include <QQuickWindow>

#include "support/qml/QmlHarness.h"
#include "support/qml/QuickItems.h"

using namespace velmora;

namespace {

// The modifiers are KeyCombo flags or'ed together, or a raw number as it stands in stored JSON,
// such as 2304.
KeyCombo combo(const QString &key, int modifiers, bool doubled = false)
{
    return KeyCombo{key, modifiers, doubled};
}

// The page and the menu bar over one store, wired as the application wires them.
class MenubarPageTest : public ::testing::Test {
protected:
    test::ShellFixture f;
    test::FakeHotKeys hotKeys;
    AppEvents events;
    // Declared after the store and the hot keys it is given, so it is built after them and
    // destroyed before them. The two factories hand it a new fake status item and a bare window,
    // so neither a real tray nor the popup's QML is needed.
    MenuBarController menuBar{f.context(), f.shared, [] { return std::make_unique<test::FakeStatusItem>(); }, hotKeys,
                              [](const QString &, const QString &) { return new QQuickWindow; }};
    // Null until open() is called, which leaves a test room to seed the store first.
    std::unique_ptr<MenubarSettingsModel> page;

    void SetUp() override
    {
        // Both objects live in one thread, so the lambda runs inside the emit and a registration
        // can be checked as soon as the page's call returns. The menu bar is the context object,
        // which ends the connection when it is destroyed.
        QObject::connect(&events, &AppEvents::shouldRegisterKeybinding, &menuBar,
                         [this](const ConversationKeyBinding &binding) { menuBar.registerHotKey(binding); });
        QObject::connect(&events, &AppEvents::shouldUnregisterHotKey, &menuBar,
                         [this](const QString &id) { menuBar.unregisterHotKey(id); });
    }
    void open() { page = std::make_unique<MenubarSettingsModel>(f.context(), f.shared, events); }
    // Dereferences the stored value unchecked, so a binding must have been written before this is
    // called. The list has to stay stored even when its last binding is gone.
    QByteArray storedBindings() { return *f.shared.dataValue(QStringLiteral("menuBarKeyBindings")); }
    // Reads through a fresh SettingsBacked with an empty default, so it shows what the store holds
    // and not what the page believes.
    std::vector<QString> storedIds()
    {
        return SettingsBacked<std::vector<QString>>({}, QStringLiteral("menuBarConversations"), &f.shared).value();
    }
};

} // namespace

// Every one of the 109 key names goes into the stored form and back.
TEST(KeyBindings, EveryKeyNameRoundTrips)
{
    // Stops the loop from passing over a shortened list; a key name added or taken away has to
    // change this number too.
    ASSERT_EQ(KeyCombo::keyNames().size(), 109);
    for (const QString &name : KeyCombo::keyNames()) {
        SCOPED_TRACE(name.toStdString());
        const KeyCombo written = combo(name, KeyCombo::Command | KeyCombo::Shift);
        const Json json(written);
        // The written name is checked apart from the round trip: a wrong name written and read
        // back the same way would pass the next check alone.
        EXPECT_EQ(QString::fromStdString(json.at("key").get<std::string>()), name);
        EXPECT_EQ(json::decode<KeyCombo>(json), written);
    }
}

// One unreadable binding hides no other and survives the next write; a
// binding stored twice is one.
TEST(KeyBindings, AListWithOneUnreadableEntryKeepsTheOthers)
{
    // Four entries give two bindings and one unreadable: the second has no modifiers, the third
    // repeats the first, and the fourth names its key by keyCode 40, which must read as "k".
    const QByteArray stored = R"([{"conversationID":"casual","keyCombo":{"key":"k","modifiers":2304,"doubledModifiers":false}},
        {"conversationID":"translation","keyCombo":{"key":"k","doubledModifiers":false}},
        {"conversationID":"casual","keyCombo":{"key":"k","modifiers":2304,"doubledModifiers":false}},
        {"conversationID":"A1B2","keyCombo":{"keyCode":40,"modifiers":256,"doubledModifiers":false}}])";
    MenuBarKeyBindings list = MenuBarKeyBindings::fromJson(stored);
    ASSERT_EQ(list.bindings.size(), 2u);
    EXPECT_EQ(list.bindings[0], (ConversationKeyBinding{"casual", combo("k", 2304)}));
    EXPECT_EQ(list.bindings[1], (ConversationKeyBinding{"A1B2", combo("k", 256)}));
    ASSERT_EQ(list.unreadable.size(), 1);

    // The id is already listed, so the binding at index 0 changes from "k" with 2304 to "j" with
    // 256 and no third one is added.
    list.put({QStringLiteral("casual"), combo("j", 256)});
    const MenuBarKeyBindings again = MenuBarKeyBindings::fromJson(list.toJson());
    EXPECT_EQ(again.bindings.at(0).keyCombo, combo("j", 256));
    EXPECT_EQ(again.unreadable, list.unreadable);
}

TEST_F(MenubarPageTest, SwitchesPinIdsAndDropThoseThatCannotBePinned)
{
    auto work = f.conversation(QStringLiteral("Work"), 1, false, false, QStringLiteral("You help with work."));
    auto plain = f.conversation(QStringLiteral("Plain"), 2);
    const QString workId = test::ShellFixture::idText(*work);
    // GONE-ID matches no conversation and casual stands twice, so the first switch has both a dead
    // id and a repeat to drop.
    SettingsBacked<std::vector<QString>>({}, QStringLiteral("menuBarConversations"), &f.shared)
        .setValue({QStringLiteral("GONE-ID"), QStringLiteral("casual"), QStringLiteral("casual")});
    open();

    const QVariantList rows = page->conversationRows();
    ASSERT_EQ(rows.size(), 2) << "casual chat and the one conversation with a prompt";
    EXPECT_EQ(rows[1].toMap()[QStringLiteral("title")].toString(), QStringLiteral("Work"));
    EXPECT_TRUE(page->isOn(QStringLiteral("casual")));

    page->setInMenuBar(workId, true);
    // One switch turns GONE-ID, casual, casual into casual, workId: the list is cleaned and the
    // new id goes to its end.
    EXPECT_EQ(storedIds(), (std::vector<QString>{"casual", workId}));
    QStringList items = menuBar.itemIds();
    // The order of the items is not under test. The sort goes by character code, so the expected
    // list relies on an id text that comes before a small c.
    items.sort();
    EXPECT_EQ(items, (QStringList{workId, "casual"}));
    page->setInMenuBar(QStringLiteral("casual"), false);
    EXPECT_FALSE(page->isOn(QStringLiteral("casual"))) << "an id stored twice leaves with one switch";
    // An empty id cannot be pinned, so the list must stay as the switch before left it.
    page->setInMenuBar(QString(), true);
    EXPECT_EQ(storedIds(), std::vector<QString>{workId});
}

// A combination recorded on the page holds its key at once; another one
// replaces it in place; switching the row off or clearing releases it.
TEST_F(MenubarPageTest, ARecordedCombinationTakesTheHotKeyAtOnce)
{
    open();
    page->setInMenuBar(QStringLiteral("translation"), true);
    page->setInMenuBar(QStringLiteral("casual"), true);
    const KeyCombo ctrlAltT = combo("t", KeyCombo::Command | KeyCombo::Option);
    const KeyCombo ctrlAltY = combo("y", KeyCombo::Command | KeyCombo::Option);

    // Casual was pinned second but is recorded first, so its binding stands at index 0 and
    // translation's at index 1, the place checked after the replacement below.
    page->setKeyCombo(QStringLiteral("casual"), combo("c", KeyCombo::Command | KeyCombo::Option).text());
    page->setKeyCombo(QStringLiteral("translation"), ctrlAltT.text());
    ASSERT_TRUE(hotKeys.isRegistered(QStringLiteral("translation")));
    EXPECT_EQ(hotKeys.keys.value(QStringLiteral("translation")).first, ctrlAltT);
    hotKeys.press(QStringLiteral("translation"));
    EXPECT_TRUE(menuBar.popup(QStringLiteral("translation"))->isVisible());

    page->setKeyCombo(QStringLiteral("translation"), ctrlAltY.text());
    EXPECT_EQ(hotKeys.keys.value(QStringLiteral("translation")).first, ctrlAltY);
    const MenuBarKeyBindings stored = MenuBarKeyBindings::fromJson(storedBindings());
    ASSERT_EQ(stored.bindings.size(), 2u);
    EXPECT_EQ(stored.bindings[1], (ConversationKeyBinding{"translation", ctrlAltY})) << "replaced where it stood";
    EXPECT_EQ(page->translationCombo(), ctrlAltY.text());

    // An empty text clears the combination; switching a row off, as done with casual next, is the
    // other way to release a key.
    page->setKeyCombo(QStringLiteral("translation"), QString());
    EXPECT_FALSE(hotKeys.isRegistered(QStringLiteral("translation")));
    page->setInMenuBar(QStringLiteral("casual"), false);
    EXPECT_FALSE(hotKeys.isRegistered(QStringLiteral("casual")));
    // Switching off removes the stored binding as well as the held key, or the old combination
    // would return when the row is switched on again.
    EXPECT_TRUE(MenuBarKeyBindings::fromJson(storedBindings()).bindings.empty());
    page->setInMenuBar(QStringLiteral("casual"), true);
    EXPECT_EQ(page->comboText(QStringLiteral("casual")), QString()) << "back on with an empty recorder";
}

// The page in its real QML: a row's switch pins it to the menu bar and shows
// its recorder, whose recorded combination takes the hot key; clearing the
// recorder lets the key go, switching off takes the item away.
TEST_F(MenubarPageTest, ThePagesSwitchAndRecorderReachTheMenuBar)
{
    auto work = f.conversation(QStringLiteral("Work"), 1, false, false, QStringLiteral("You help with work."));
    const QString workId = test::ShellFixture::idText(*work);
    open();
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/SettingsScreens/MenubarSettingsScreen.qml")),
                       {{QStringLiteral("model"), QVariant::fromValue<QObject *>(page.get())}}, QSize(600, 480)))
        << h.errors().toStdString();
    ASSERT_TRUE(h.waitForFrame());
    auto item = [&](const QString &name) { return h.find<QQuickItem>(name); };
    ASSERT_NE(item(QStringLiteral("menubarRow:") + workId), nullptr) << "a conversation with a prompt has a row";
    EXPECT_FALSE(item(QStringLiteral("recorder:") + workId)->isVisible()) << "a row that is off records nothing";

    h.click(item(QStringLiteral("switch:") + workId));
    EXPECT_EQ(storedIds(), std::vector<QString>{workId});
    EXPECT_TRUE(menuBar.itemIds().contains(workId));
    QQuickItem *recorder = item(QStringLiteral("recorder:") + workId);
    ASSERT_TRUE(recorder->isVisible());
    h.click(recorder);
    // The recorder was clicked first so that it receives the keys. Qt's Control and Alt must
    // arrive as KeyCombo's Command and Option.
    h.keyClick(Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(hotKeys.isRegistered(workId));
    EXPECT_EQ(hotKeys.keys.value(workId).first, combo("w", KeyCombo::Command | KeyCombo::Option));
    hotKeys.press(workId);
    EXPECT_TRUE(menuBar.popup(workId)->isVisible());

    // The rows are made again with each change: the recorder is found anew.
    recorder = item(QStringLiteral("recorder:") + workId);
    EXPECT_EQ(test::findItem(recorder, QStringLiteral("comboText"))->property("text").toString(),
              combo("w", KeyCombo::Command | KeyCombo::Option).text());
    // Looked up inside this recorder because the button's name, unlike the row's, carries no
    // conversation id.
    h.click(test::findItem(recorder, QStringLiteral("clearButton")));
    EXPECT_FALSE(hotKeys.isRegistered(workId));
    h.click(item(QStringLiteral("switch:") + workId));
    EXPECT_TRUE(storedIds().empty());
    EXPECT_FALSE(menuBar.itemIds().contains(workId));
    EXPECT_FALSE(item(QStringLiteral("recorder:") + workId)->isVisible());
}
