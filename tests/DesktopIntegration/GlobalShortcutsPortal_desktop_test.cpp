// Binding through a portal that checks the D-Bus types the real one checks and
// binds as KDE's does: what was bound is read back, a change binds the whole
// set again, and a desktop that binds nothing is seen to have bound nothing.
#include "support/Await.h"
#include "support/FakeShortcutsPortal.h"

#include "DesktopIntegration/GlobalShortcutsPortal.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::spinUntil;

class PortalBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.isRegistered());
        portal.reset();
        ASSERT_TRUE(portal.isAvailable());
    }
    void TearDown() override
    {
        for (const GlobalShortcutsPortal::Shortcut &shortcut : portal.requested())
            portal.removeShortcut(shortcut.id);
        spinUntil([&] { return portal.state() == GlobalShortcutsPortal::State::idle; });
        portal.reset();
    }

    // Waits for the binding that follows the last change.
    bool bindingDone(int bindingsBefore)
    {
        return spinUntil([&] {
            return fake.bindings() > bindingsBefore && portal.state() == GlobalShortcutsPortal::State::bound;
        });
    }

    test::FakeShortcutsPortal fake;
    GlobalShortcutsPortal &portal = GlobalShortcutsPortal::shared();
};

TEST_F(PortalBinding, TheDesktopBindsTheWholeSetAndSaysWhatItBound)
{
    portal.setShortcut({QStringLiteral("dictation"), QStringLiteral("Dictation"), QStringLiteral("CTRL+ALT+d")});
    portal.setShortcut({QStringLiteral("quick-access"), QStringLiteral("Quick access"), QStringLiteral("CTRL+ALT+space")});
    ASSERT_TRUE(bindingDone(0));
    EXPECT_TRUE(fake.refusals().isEmpty()) << fake.refusals().join(u'\n').toStdString();
    EXPECT_EQ(fake.bound(), (QMap<QString, QString>{{QStringLiteral("dictation"), QStringLiteral("CTRL+ALT+d")},
                                                    {QStringLiteral("quick-access"), QStringLiteral("CTRL+ALT+space")}}));
    ASSERT_TRUE(portal.bound(QStringLiteral("dictation")));
    EXPECT_EQ(portal.bound(QStringLiteral("dictation"))->trigger, QStringLiteral("CTRL+ALT+d"));
    EXPECT_EQ(portal.bound(QStringLiteral("dictation"))->description, QStringLiteral("Dictation"));

    // A change binds the set again, in a session whose activations are heard.
    const int before = fake.bindings();
    portal.removeShortcut(QStringLiteral("dictation"));
    ASSERT_TRUE(bindingDone(before));
    EXPECT_EQ(fake.bound().keys(), QStringList{QStringLiteral("quick-access")});
    EXPECT_EQ(portal.boundIds(), QStringList{QStringLiteral("quick-access")});
    QStringList heard;
    QObject::connect(&portal, &GlobalShortcutsPortal::activated, &portal, [&](const QString &id) { heard << id; });
    QObject::connect(&portal, &GlobalShortcutsPortal::deactivated, &portal, [&](const QString &id) { heard << u'-' + id; });
    fake.press(QStringLiteral("quick-access"));
    fake.release(QStringLiteral("quick-access"));
    ASSERT_TRUE(spinUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (QStringList{QStringLiteral("quick-access"), QStringLiteral("-quick-access")}));

    // The last one removed: the desktop binds nothing of Velmora's any more.
    portal.removeShortcut(QStringLiteral("quick-access"));
    ASSERT_TRUE(spinUntil([&] { return portal.state() == GlobalShortcutsPortal::State::idle; }));
    EXPECT_TRUE(portal.boundIds().isEmpty()) << portal.boundIds().join(u' ').toStdString();
    EXPECT_FALSE(portal.bound(QStringLiteral("quick-access")));
}

TEST_F(PortalBinding, ADesktopThatBindsNothingIsSeenToHaveBoundNothing)
{
    fake.setBindsNothing(true);
    portal.setShortcut({QStringLiteral("suggestions"), QStringLiteral("Suggestions"), QStringLiteral("CTRL+ALT+g")});
    ASSERT_TRUE(bindingDone(0));
    EXPECT_TRUE(portal.boundShortcuts().isEmpty());
    EXPECT_FALSE(portal.bound(QStringLiteral("suggestions")));
    EXPECT_EQ(portal.requested().size(), 1);
}

} // namespace
} // namespace velmora
