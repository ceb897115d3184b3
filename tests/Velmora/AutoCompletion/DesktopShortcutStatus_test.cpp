// What the settings pages say about a global action's shortcut in each kind
// of session, and what the desktop lists for each action.
#include "Velmora/AutoCompletion/DesktopShortcutStatus.h"
#include "Velmora/AutoCompletion/DesktopShortcuts.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A preview of the session and what the status must say about it. An empty textHas matches any
// text, so the "X11" row leaves the text unchecked, whereas an empty howToHas demands that there
// are no instructions.
struct Case {
    const char *name;
    QVariantMap preview;
    bool shown;
    bool showsCommand;
    const char *textHas; // a part of the text
    const char *howToHas; // a part of the instructions; empty: none
    // GoogleTest finds this by argument-dependent lookup and prints the name of a failing case
    // instead of the bytes of the struct.
    friend void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }
};

class Status : public ::testing::TestWithParam<Case> {};

TEST_P(Status, SaysWhatTheDesktopMadeOfTheShortcut)
{
    const Case &c = GetParam();
    DesktopShortcutStatus status;
    status.setAction(QStringLiteral("dictation"));
    status.setPreview(c.preview);
    EXPECT_EQ(status.shown(), c.shown);
    EXPECT_EQ(status.showsCommand(), c.showsCommand);
    EXPECT_TRUE(status.text().contains(QString::fromUtf8(c.textHas))) << status.text().toStdString();
    // Looks at the first character, so "" takes the other branch. The pointer itself must not be
    // null.
    if (*c.howToHas)
        EXPECT_TRUE(status.howTo().contains(QString::fromUtf8(c.howToHas))) << status.howTo().toStdString();
    else
        EXPECT_TRUE(status.howTo().isEmpty()) << status.howTo().toStdString();
    // The command is available in each case, even where showsCommand is false and the page does
    // not display it.
    EXPECT_EQ(status.command(), QStringLiteral("velmora shortcut dictation"));
}

// Keys of the preview map. Some rows leave a key out on purpose, because an absent key and an
// empty value mean different things.
const QString session = QStringLiteral("session");
const QString state = QStringLiteral("state");
const QString trigger = QStringLiteral("trigger");
const QString desktop = QStringLiteral("desktop");

// "BoundToNoKey" and "LeftOut" differ only in the trigger: present but empty, the action is bound
// and waits for a key; absent, the desktop did not bind it and the user gets the command to set up
// by hand. While the answer is still pending, as in "Asking", no command is offered.
INSTANTIATE_TEST_SUITE_P(
    Sessions, Status,
    ::testing::Values(
        Case{"X11", {{session, "x11"}}, false, false, "", ""},
        Case{"Gnome", {{session, "none"}, {desktop, "GNOME"}}, true, true, "binds no global shortcuts",
             "Settings ▸ Keyboard ▸ View and Customize Shortcuts ▸ Custom Shortcuts"},
        Case{"OtherDesktopWithoutPortal", {{session, "none"}, {desktop, "sway"}}, true, true, "binds no global shortcuts",
             "custom shortcut in the desktop's keyboard settings"},
        Case{"Bound", {{session, "portal"}, {state, "bound"}, {trigger, "Ctrl+Alt+D"}}, true, false, "with Ctrl+Alt+D", ""},
        Case{"BoundToNoKey", {{session, "portal"}, {state, "bound"}, {trigger, ""}}, true, false, "to no key yet", ""},
        Case{"LeftOut", {{session, "portal"}, {state, "bound"}}, true, true, "did not bind", "custom shortcut"},
        Case{"Refused", {{session, "portal"}, {state, "failed"}}, true, true, "did not bind", "custom shortcut"},
        Case{"Asking", {{session, "portal"}, {state, "binding"}}, true, false, "Asking the desktop", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Each action as the desktop lists it and as a keyboard shortcut of the
// desktop runs it: its id, the words in the desktop's list, and the command.
TEST(DesktopShortcuts, EachActionHasItsIdWordsAndCommand)
{
    using Action = DesktopShortcuts::Action;
    struct Row {
        Action action;
        const char *id;
        const char *description;
    };
    // Written by hand, so an action added to the enum is not tested until it has a row here.
    const Row rows[] = {
        {Action::dictation, "dictation", "Dictation"},
        {Action::quickAccess, "quick-access", "Open the quick-access panel"},
        {Action::resultWindow, "result-window", "Open the autocompletion window"},
        {Action::suggestions, "suggestions", "Open the suggestion window"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(DesktopShortcuts::id(row.action), QString::fromLatin1(row.id));
        // Together with the check before it, this proves that an id leads back to the action it
        // came from.
        EXPECT_EQ(DesktopShortcuts::fromId(QString::fromLatin1(row.id)), row.action);
        EXPECT_EQ(DesktopShortcuts::description(row.action), QString::fromUtf8(row.description));
        // The id is part of the command a desktop shortcut runs, so changing an id also breaks
        // shortcuts that users have already set up with it.
        EXPECT_EQ(DesktopShortcuts::command(row.action), QStringLiteral("velmora shortcut ") + QString::fromLatin1(row.id));
    }
    // Ids are compared with their letter case, and an unknown or empty one gives no action instead
    // of a default.
    EXPECT_EQ(DesktopShortcuts::fromId(QStringLiteral("Dictation")), std::nullopt);
    EXPECT_EQ(DesktopShortcuts::fromId(QString()), std::nullopt);
}

} // namespace
} // namespace velmora
