#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Shell/MenuCommands.h"

#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUrlQuery>

using namespace velmora;

namespace {

// "Menu/Item" -> shortcut, in menu order.
QList<QPair<QString, QString>> flatten(const QVariantList &menus)
{
    QList<QPair<QString, QString>> rows;
    for (const QVariant &menu : menus) {
        const QString title = menu.toMap()[QStringLiteral("title")].toString().remove(u'&');
        for (const QVariant &item : menu.toMap()[QStringLiteral("items")].toList()) {
            const QVariantMap map = item.toMap();
            if (!map[QStringLiteral("separator")].toBool())
                rows.append({title + u'/' + map[QStringLiteral("text")].toString(), map[QStringLiteral("shortcut")].toString()});
        }
    }
    return rows;
}

} // namespace

TEST(MenuCommands, TextsAndLinuxShortcuts)
{
    test::TempDir dir;
    SettingsStore shared(dir.filePath(QStringLiteral("shared.sqlite")));
    QList<QUrl> opened;
    MenuCommands commands(shared, [&](const QUrl &url) { opened << url; }, [] { return QStringList{"OpenAI"}; });

    const QList<QPair<QString, QString>> expected = {
        {"File/New Window", "Ctrl+Shift+N"},   {"File/New Chat", "Ctrl+N"},
        {"File/Settings...", "Ctrl+,"},        {"File/Quit", "Ctrl+Q"},
        {"View/Hide Sidebar", "Ctrl+Alt+S"},   {"View/Hide Translation", ""},
        {"View/Hide Image Generation", ""},    {"Help/Velmora Website", ""},
        {"Help/Velmora Help", ""},             {"Help/Contact Us", ""},
        {"Help/Acknowledgements", ""},
    };
    EXPECT_EQ(flatten(commands.menus()), expected);

    // A toggle reads Show while its entry is hidden, and flips the shared setting.
    QSignalSpy changed(&commands, &MenuCommands::menusChanged);
    shared.setValue(rawValue(StorageKey::showSidebarTranslation), false);
    EXPECT_TRUE(flatten(commands.menus()).contains({"View/Show Translation", ""}));
    commands.trigger(QStringLiteral("toggleTranslation"));
    EXPECT_EQ(shared.boolValue(rawValue(StorageKey::showSidebarTranslation)), true);
    EXPECT_TRUE(flatten(commands.menus()).contains({"View/Hide Translation", ""}));
    commands.trigger(QStringLiteral("toggleImageGeneration"));
    EXPECT_TRUE(flatten(commands.menus()).contains({"View/Show Image Generation", ""}));
    commands.trigger(QStringLiteral("toggleSidebar"));
    EXPECT_FALSE(commands.sidebarVisible());
    EXPECT_TRUE(flatten(commands.menus()).contains({"View/Show Sidebar", "Ctrl+Alt+S"}));
    EXPECT_GE(changed.size(), 3);

    // Window-level items are signalled; links are opened.
    QSignalSpy newWindow(&commands, &MenuCommands::newWindowRequested);
    QSignalSpy settings(&commands, &MenuCommands::settingsRequested);
    QSignalSpy acknowledgements(&commands, &MenuCommands::acknowledgementsRequested);
    commands.trigger(QStringLiteral("newWindow"));
    commands.trigger(QStringLiteral("settings"));
    commands.trigger(QStringLiteral("acknowledgements"));
    EXPECT_EQ(newWindow.size(), 1);
    EXPECT_EQ(settings.size(), 1);
    EXPECT_EQ(acknowledgements.size(), 1);
    commands.trigger(QStringLiteral("website"));
    commands.trigger(QStringLiteral("contact"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(opened[1].scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(QUrlQuery(opened[1]).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).contains(QStringLiteral("OpenAI")));
}
