// What the settings pages say about a global action's shortcut in each kind
// of session.
#include "Velmora/AutoCompletion/DesktopShortcutStatus.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct Case {
    const char *name;
    QVariantMap preview;
    bool shown;
    bool showsCommand;
    const char *textHas; // a part of the text
    const char *howToHas; // a part of the instructions; empty: none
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
    if (*c.howToHas)
        EXPECT_TRUE(status.howTo().contains(QString::fromUtf8(c.howToHas))) << status.howTo().toStdString();
    else
        EXPECT_TRUE(status.howTo().isEmpty()) << status.howTo().toStdString();
    EXPECT_EQ(status.command(), QStringLiteral("velmora shortcut dictation"));
}

const QString session = QStringLiteral("session");
const QString state = QStringLiteral("state");
const QString trigger = QStringLiteral("trigger");
const QString desktop = QStringLiteral("desktop");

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

} // namespace
} // namespace velmora
