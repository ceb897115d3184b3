/*
 * Checks that menu bar items and their hot keys follow two shared settings, the pinned ids and the
 * key bindings, and that key combinations are read from and written to JSON as expected. The
 * fixture changes those settings through pin and bind, with no sync call afterwards, so the
 * controller has to notice the change itself. Clicks are sent as the item's signal and key presses
 * through the fake registry, and both end at the same popup per id.
 */
#include "MenuBarFakes.h"
#include "ShellFixture.h"

#include "Foundation/Json.h"
#include "Velmora/Shell/MenuBarController.h"

#include <gtest/gtest.h>

#include <QQuickWindow>

using namespace velmora;

namespace {

// Leaves the doubled flag at its default, which the StoredForm cases with "doubledModifiers":false
// compare against.
KeyCombo combo(const char *key, int modifiers)
{
    KeyCombo c;
    c.key = QString::fromLatin1(key);
    c.modifiers = modifiers;
    return c;
}

class MenuBarTest : public ::testing::Test {
protected:
    // Order matters here: menuBar is built from f and hotKeys and its popup callback writes to
    // popupsMade, so these come first and, destruction being in reverse, outlive it.
    test::ShellFixture f;
    test::FakeHotKeys hotKeys;
    QStringList popupsMade;
    MenuBarController menuBar{f.context(), f.shared, [] { return std::make_unique<test::FakeStatusItem>(); }, hotKeys,
                              [this](const QString &id, const QString &) {
                                  // Runs once for each popup that is made, so the list shows
                                  // whether a popup was reused or built again.
                                  popupsMade << id;
                                  auto *window = new QQuickWindow;
                                  window->resize(400, 500);
                                  return window;
                              }};

    void pin(const std::vector<QString> &ids)
    {
        SettingsBacked<std::vector<QString>>({}, QStringLiteral("menuBarConversations"), &f.shared).setValue(ids);
    }
    void bind(const std::vector<ConversationKeyBinding> &bindings)
    {
        SettingsBacked<std::vector<ConversationKeyBinding>>({}, QStringLiteral("menuBarKeyBindings"), &f.shared)
            .setValue(bindings);
    }
    // The unchecked cast holds because the factory given to menuBar makes nothing but
    // FakeStatusItem. The tests dereference the result, so the id must have an item.
    test::FakeStatusItem *itemOf(const QString &id) { return static_cast<test::FakeStatusItem *>(menuBar.item(id)); }
};

} // namespace

TEST_F(MenuBarTest, ItemsFollowThePinnedList)
{
    auto work = f.conversation(QStringLiteral("Work"), 1);
    work->setSystemIcon(QStringLiteral("briefcase"));
    f.context().save();
    auto plain = f.conversation(QStringLiteral("Plain"), 2);
    const QString workId = test::ShellFixture::idText(*work);
    const QString plainId = test::ShellFixture::idText(*plain);

    // Two conversations, the fixed translation id and a text that is no UUID. The last still gets
    // an item, with an empty description, so the count is four and not three.
    pin({workId, QStringLiteral("translation"), plainId, QStringLiteral("not-a-uuid")});
    EXPECT_EQ(menuBar.itemIds().size(), 4);
    EXPECT_EQ(itemOf(workId)->symbol, QStringLiteral("briefcase"));
    EXPECT_EQ(itemOf(workId)->description, QStringLiteral("Work"));
    EXPECT_EQ(itemOf(plainId)->symbol, QStringLiteral("bubble.left")); // no icon
    EXPECT_EQ(itemOf(QStringLiteral("translation"))->symbol, QStringLiteral("arrow.up.arrow.down.circle.fill"));
    EXPECT_EQ(itemOf(QStringLiteral("not-a-uuid"))->description, QString());

    // A second sync adds nothing; one translation item.
    auto *translation = menuBar.item(QStringLiteral("translation"));
    menuBar.syncMenuBarItems();
    EXPECT_EQ(menuBar.itemIds().size(), 4);
    // The same pointer shows that a sync keeps an existing item and does not rebuild it.
    EXPECT_EQ(menuBar.item(QStringLiteral("translation")), translation);

    // The chat screen changed an icon: the item follows at once; unknown ids create nothing.
    menuBar.updateMenuBarIcon(workId, QString(), QStringLiteral("Work"));
    // An empty symbol falls back to the bubble, the same as for a conversation that never had an
    // icon.
    EXPECT_EQ(itemOf(workId)->symbol, QStringLiteral("bubble.left"));
    menuBar.updateMenuBarIcon(QUuid::createUuid().toString(), QStringLiteral("star"), QStringLiteral("x"));
    EXPECT_EQ(menuBar.itemIds().size(), 4);

    // A click opens the popup (made on first use), a second click closes it.
    Q_EMIT menuBar.item(workId)->activated();
    // Stops the test here if no popup was made, since the next lines dereference it.
    ASSERT_NE(menuBar.popup(workId), nullptr);
    EXPECT_TRUE(menuBar.popup(workId)->isVisible());
    Q_EMIT menuBar.item(workId)->activated();
    EXPECT_FALSE(menuBar.popup(workId)->isVisible());
    // One entry after two clicks: the second click hid the window, and popup still returned it, so
    // nothing was made twice.
    EXPECT_EQ(popupsMade, QStringList{workId});

    pin({QStringLiteral("translation")});
    // The new list replaces the old one, so the three items that are no longer named go away.
    EXPECT_EQ(menuBar.itemIds(), QStringList{"translation"});
}

TEST_F(MenuBarTest, HotKeysFollowTheBindings)
{
    auto work = f.conversation(QStringLiteral("Work"), 1);
    const QString workId = test::ShellFixture::idText(*work);
    // Command is the modifier that portableText writes as Ctrl, and Option the one it writes as
    // Alt, hence the names.
    const KeyCombo ctrlAltK = combo("k", KeyCombo::Command | KeyCombo::Option);
    const KeyCombo ctrlAltJ = combo("j", KeyCombo::Command | KeyCombo::Option);

    // A binding of an id not in the menu bar holds no key.
    bind({{workId, ctrlAltK}, {QStringLiteral("translation"), std::nullopt}});
    EXPECT_FALSE(hotKeys.isRegistered(workId));

    pin({workId, QStringLiteral("translation")});
    // The binding was stored before the id was pinned, so pinning alone has to take the key. The
    // check is an ASSERT because pressing an unregistered id would throw.
    ASSERT_TRUE(hotKeys.isRegistered(workId));
    hotKeys.press(workId);
    EXPECT_TRUE(menuBar.popup(workId)->isVisible());
    hotKeys.press(workId);
    EXPECT_FALSE(menuBar.popup(workId)->isVisible());

    // A changed combination takes effect at once.
    bind({{workId, ctrlAltJ}});
    // The fake refuses a second registration of a held id, so J can stand here only if the
    // controller released K first.
    EXPECT_EQ(hotKeys.keys.value(workId).first, ctrlAltJ);
    EXPECT_EQ(menuBar.registeredCombo(workId), ctrlAltJ);

    // The translation item answers its own key; the announcement of a new binding registers it.
    menuBar.registerHotKey({QStringLiteral("translation"), ctrlAltK});
    // The last bind call listed no translation entry, so this key comes from the registerHotKey
    // call alone.
    hotKeys.press(QStringLiteral("translation"));
    EXPECT_TRUE(menuBar.popup(QStringLiteral("translation"))->isVisible());

    // Leaving the menu bar releases the key.
    pin({QStringLiteral("translation")});
    // The stored binding for this id is unchanged; being unpinned is enough to lose the key.
    EXPECT_FALSE(hotKeys.isRegistered(workId));
    // A cleared combination releases it too.
    menuBar.registerHotKey({QStringLiteral("translation"), std::nullopt});
    // The item is still pinned, so the missing combination alone releases the key.
    EXPECT_FALSE(hotKeys.isRegistered(QStringLiteral("translation")));
}

TEST(KeyCombo, StoredForm)
{
    struct Case {
        const char *json;
        std::optional<KeyCombo> combo;
    };
    // A key is stored by name or as a number under either code member: 40 reads as k, 18 as one,
    // 49 as space. With doubledModifiers true the key becomes a, even where the name is missing or
    // unknown. With it false, an unknown name or number such as 200 is refused. Both modifiers and
    // doubledModifiers must be present, and the modifier number is kept as stored.
    const Case cases[] = {
        {R"({"key":"k","modifiers":2304,"doubledModifiers":false})", combo("k", 2304)},
        {R"({"keyCode":40,"modifiers":256,"doubledModifiers":false})", combo("k", 256)},
        {R"({"QWERTYKeyCode":18,"modifiers":256,"doubledModifiers":false})", combo("one", 256)},
        {R"({"modifiers":256,"doubledModifiers":true})", KeyCombo{QStringLiteral("a"), 256, true}},
        {R"({"key":"k","modifiers":512,"doubledModifiers":false})", combo("k", 512)},
        {R"({"key":"k","modifiers":4096,"doubledModifiers":false})", combo("k", 4096)},
        {R"({"key":"k","modifiers":6912,"doubledModifiers":false})", combo("k", 6912)},
        {R"({"key":"f5","modifiers":8388608,"doubledModifiers":false})", combo("f5", KeyCombo::Function)},
        {R"({"key":"nope","modifiers":4096,"doubledModifiers":true})", KeyCombo{QStringLiteral("a"), 4096, true}},
        {R"({"keyCode":49,"modifiers":256,"doubledModifiers":false})", combo("space", 256)},
        {R"({"QWERTYKeyCode":122,"modifiers":8388608,"doubledModifiers":false})", combo("f1", KeyCombo::Function)},
        {R"({"key":"nope","modifiers":256,"doubledModifiers":false})", std::nullopt},
        {R"({"keyCode":200,"modifiers":256,"doubledModifiers":false})", std::nullopt},
        {R"({"key":"k","doubledModifiers":false})", std::nullopt},
        {R"({"key":"k","modifiers":256})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        // A decode that throws leaves this empty, which is what the nullopt cases expect.
        std::optional<KeyCombo> read;
        try {
            read = json::decode<KeyCombo>(json::parse(QByteArray(c.json)));
        } catch (const std::exception &) {
        }
        EXPECT_EQ(read, c.combo);
    }
    // Pins the size of the key name table, so adding or removing a name has to change this number
    // as well.
    EXPECT_EQ(KeyCombo::keyNames().size(), 109);
    EXPECT_EQ(combo("k", KeyCombo::Command | KeyCombo::Option | KeyCombo::Shift).portableText(),
              QStringLiteral("Ctrl+Alt+Shift+K"));
    // Function adds no prefix of its own, so f5 with that modifier is written as plain F5.
    EXPECT_EQ(combo("f5", KeyCombo::Function).portableText(), QStringLiteral("F5"));

    // A binding without a combination leaves the member out and reads back.
    const ConversationKeyBinding binding{QStringLiteral("translation"), std::nullopt};
    const QByteArray text = json::dump(Json(binding));
    // Looks at the text itself, because the comparison below sees only the decoded value and not
    // how the absence was written.
    EXPECT_FALSE(text.contains("keyCombo"));
    EXPECT_EQ(json::decode<ConversationKeyBinding>(json::parse(text)), binding);
}

// Closing the last window leaves the application running only when its
// menu-bar items can be seen: without a status area it quits.
TEST_F(MenuBarTest, TheApplicationStaysForItsItemsOnlyWhereTheyShow)
{
    bool tray = false;
    // The callback reads the local by reference. The flag flips later without another
    // setTrayAvailable call, so the controller has to ask each time and not keep the first answer.
    menuBar.setTrayAvailable([&tray] { return tray; });
    EXPECT_FALSE(menuBar.keepsApplicationRunning()) << "no items";
    pin({QStringLiteral("translation")});
    EXPECT_FALSE(menuBar.keepsApplicationRunning()) << "items, but no status area to show them";
    tray = true;
    EXPECT_TRUE(menuBar.keepsApplicationRunning());
    pin({});
    // The status area is still there; the empty list alone turns the answer back to false.
    EXPECT_FALSE(menuBar.keepsApplicationRunning());
}
