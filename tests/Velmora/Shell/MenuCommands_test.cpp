/*
 * Checks the application menu's texts and shortcuts, what a triggered item id leads to, and the
 * answers of the update check. An id flips a visibility state, sends a signal, opens a link or
 * starts a check, and the tests observe each through settings, signal spies or a recording
 * callback. The update test talks to a scripted HTTP server and runs the event loop until the
 * answer signal arrives.
 */
#include "Velmora/AppShell/SoftwareUpdater.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Shell/MenuCommands.h"

#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUrlQuery>

using namespace velmora;

namespace {

// "Menu/Item" -> shortcut, in menu order, with the items' texts of now.
QList<QPair<QString, QString>> flatten(const MenuCommands &commands)
{
    // Joins two sources by item id: menus() gives order and shortcut, items() the current text. An
    // id unknown to items() would yield a row with an empty text, such as "File/", and fail the
    // comparison.
    QList<QPair<QString, QString>> rows;
    const QVariantMap states = commands.items();
    for (const QVariant &menu : commands.menus()) {
        // Drops the mnemonic mark from the menu title only; a mark in an item's text would stay
        // visible in the row.
        const QString title = menu.toMap()[QStringLiteral("title")].toString().remove(u'&');
        for (const QVariant &item : menu.toMap()[QStringLiteral("items")].toList()) {
            const QVariantMap map = item.toMap();
            if (map[QStringLiteral("separator")].toBool())
                continue;
            const QString text = states[map[QStringLiteral("id")].toString()].toMap()[QStringLiteral("text")].toString();
            rows.append({title + u'/' + text, map[QStringLiteral("shortcut")].toString()});
        }
    }
    return rows;
}

} // namespace

TEST(MenuCommands, TextsAndLinuxShortcuts)
{
    test::TempDir dir;
    // Locals are destroyed in reverse order, so the commands go first, then the updater, then both
    // stores, and the directory holding their files last.
    SettingsStore shared(dir.filePath(QStringLiteral("shared.sqlite")));
    SettingsStore standard(dir.filePath(QStringLiteral("standard.sqlite")));
    SoftwareUpdater updater(standard, QStringLiteral("1.2.0"));
    QList<QUrl> opened;
    MenuCommands commands(shared, [&](const QUrl &url) { opened << url; }, [] { return QStringList{"OpenAI"}; },
                          updater);

    // Nothing is set in the new stores, so the three Hide texts also show that the sidebar and
    // both entries start out visible. The comparison is exact, down to three dots in one text and
    // a single ellipsis character in another.
    const QList<QPair<QString, QString>> expected = {
        {"File/New Window", "Ctrl+Shift+N"},   {"File/New Chat", "Ctrl+N"},
        {"File/Settings...", "Ctrl+,"},        {"File/Quit", "Ctrl+Q"},
        {"View/Hide Sidebar", "Ctrl+Alt+S"},   {"View/Hide Translation", ""},
        {"View/Hide Image Generation", ""},    {"Help/Velmora Website", ""},
        {"Help/Velmora Help", ""},             {"Help/Contact Us", ""},
        {"Help/Acknowledgements", ""},         {"Help/About Velmora", ""},
        {"Help/Check for Updates…", ""},
    };
    EXPECT_EQ(flatten(commands), expected);

    // A toggle reads Show while its entry is hidden, and flips the shared setting.
    QSignalSpy changed(&commands, &MenuCommands::itemsChanged);
    // Written straight to the store and not through the commands, so the text has to follow
    // changes made elsewhere.
    shared.setValue(rawValue(StorageKey::showSidebarTranslation), false);
    EXPECT_TRUE(flatten(commands).contains({"View/Show Translation", ""}));
    commands.trigger(QStringLiteral("toggleTranslation"));
    EXPECT_EQ(shared.boolValue(rawValue(StorageKey::showSidebarTranslation)), true);
    EXPECT_TRUE(flatten(commands).contains({"View/Hide Translation", ""}));
    commands.trigger(QStringLiteral("toggleImageGeneration"));
    // This setting was never written, so it counts as shown and the first trigger hides it.
    EXPECT_TRUE(flatten(commands).contains({"View/Show Image Generation", ""}));
    commands.trigger(QStringLiteral("toggleSidebar"));
    EXPECT_FALSE(commands.sidebarVisible());
    EXPECT_TRUE(flatten(commands).contains({"View/Show Sidebar", "Ctrl+Alt+S"}));
    // A lower bound, since the test does not fix how many signals one change may send.
    EXPECT_GE(changed.size(), 3);

    // Window-level items are signalled; links are opened.
    QSignalSpy newWindow(&commands, &MenuCommands::newWindowRequested);
    QSignalSpy settings(&commands, &MenuCommands::settingsRequested);
    QSignalSpy acknowledgements(&commands, &MenuCommands::acknowledgementsRequested);
    QSignalSpy help(&commands, &MenuCommands::helpRequested);
    QSignalSpy about(&commands, &MenuCommands::aboutRequested);
    commands.trigger(QStringLiteral("newWindow"));
    commands.trigger(QStringLiteral("settings"));
    commands.trigger(QStringLiteral("acknowledgements"));
    commands.trigger(QStringLiteral("help"));
    commands.trigger(QStringLiteral("about"));
    EXPECT_EQ(newWindow.size(), 1);
    EXPECT_EQ(settings.size(), 1);
    EXPECT_EQ(acknowledgements.size(), 1);
    EXPECT_EQ(help.size(), 1);
    EXPECT_EQ(about.size(), 1);
    commands.trigger(QStringLiteral("website"));
    commands.trigger(QStringLiteral("contact"));
    // An ASSERT, because the next lines index both entries.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(opened[1].scheme(), QStringLiteral("mailto"));
    // The provider names come from the callback passed to the constructor. The body is
    // percent-encoded inside the mailto address, so it is decoded before the search.
    EXPECT_TRUE(QUrlQuery(opened[1]).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).contains(QStringLiteral("OpenAI")));
}

// Check for Updates… reads the newest version from the configured address and
// only says what it found; without an address it points to the package
// manager. Only the window that asked shows the answer.
TEST(MenuCommands, CheckForUpdatesComparesWithTheConfiguredAddress)
{
    test::TempDir dir;
    SettingsStore shared(dir.filePath(QStringLiteral("shared.sqlite")));
    SettingsStore standard(dir.filePath(QStringLiteral("standard.sqlite")));
    SoftwareUpdater updater(standard, QStringLiteral("1.2.0"));
    const auto noLinks = [](const QUrl &) {};
    const auto noProviders = [] { return QStringList(); };
    // Two command objects share one updater, as two windows would, to show that an answer reaches
    // only the one that asked.
    MenuCommands asking(shared, noLinks, noProviders, updater);
    MenuCommands other(shared, noLinks, noProviders, updater);
    QSignalSpy answers(&asking, &MenuCommands::updateCheckFinished);
    QSignalSpy otherAnswers(&other, &MenuCommands::updateCheckFinished);

    asking.trigger(QStringLiteral("checkForUpdates"));
    // Without an address there is nothing to wait for: the answer has arrived by the time trigger
    // returns, with no event loop run.
    ASSERT_EQ(answers.size(), 1);
    EXPECT_TRUE(answers.at(0).at(1).toString().contains(QLatin1String("package manager")));

    struct Case {
        const char *name;
        test::HttpScript answer;
        const char *says;
    };
    // Versions compare number by number: 1.10.0 is newer than 1.2.0 because 10 is greater than 2,
    // although as text it would sort first. The answer may be JSON with a version member or plain
    // text, where the trailing newline is ignored. For an older release the message names the
    // running version, not the one found.
    const Case cases[] = {
        {"a newer release", test::HttpScript::json(200, R"({"version":"1.10.0"})"), "1.10.0 is available"},
        {"the same release", test::HttpScript::text(200, "1.2.0\n"), "1.2.0 is the newest"},
        {"an older release", test::HttpScript::json(200, R"({"version":"1.1.9"})"), "1.2.0 is the newest"},
        {"no version", test::HttpScript::json(200, R"({"name":"x"})"), "did not name a version"},
        {"a failure", test::HttpScript::text(404, "gone"), "Could not check for updates"},
    };
    test::ScriptedHttpServer server;
    // Set after the updater was built and has already answered once, so the address must be read
    // at each check.
    standard.setValue(rawValue(StorageKey::softwareUpdateURL), server.url("/latest.json").toString());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that a size of one below means this case's answer and at(0) is
        // not an earlier one.
        answers.clear();
        // Queued before the trigger, so the reply is ready when the request comes in.
        server.enqueue(c.answer);
        asking.trigger(QStringLiteral("checkForUpdates"));
        // No events have been processed since the trigger, so the reply cannot have been handled
        // yet.
        EXPECT_FALSE(updater.canCheckForUpdates()) << "disabled while the check runs";
        ASSERT_TRUE(test::spinUntil([&] { return answers.size() == 1; }));
        // Holds for the failed and versionless answers too: every outcome has to allow the next
        // check.
        EXPECT_TRUE(updater.canCheckForUpdates());
        EXPECT_TRUE(answers.at(0).at(1).toString().contains(QLatin1String(c.says)))
            << answers.at(0).at(1).toString().toStdString();
    }
    // Covers all the checks above, including the first one made without an address.
    EXPECT_TRUE(otherAnswers.isEmpty());
    for (const auto &request : server.requests())
        EXPECT_EQ(request.method, "GET");
}
