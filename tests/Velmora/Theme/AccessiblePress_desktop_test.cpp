// The Press of assistive technologies (AT-SPI's "Press", which a screen
// reader or a switch device sends) on the buttons of Qt Quick Controls, in
// this process as the accessibility bridge sends it: a button that is on
// clicks once, as a click of the pointer does, and a checkable one toggles
// first; one that is off or hidden does nothing, whether it is clicked,
// pressed with Space or pressed through the bridge. Under the virtual X
// server: only a platform with an accessibility bridge makes the buttons
// accessible.
#include "support/AtSpi.h"
#include "support/Await.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

using namespace velmora;

namespace {

const QByteArray kButtons = R"(
import QtQuick
import QtQuick.Controls
Column {
    width: 300
    property int clicks: 0
    property int toggles: 0
    property int offClicks: 0
    property int hiddenClicks: 0
    property int switchClicks: 0
    Button { objectName: "on"; text: "On"; onClicked: parent.clicks++ }
    Button { objectName: "off"; text: "Off"; enabled: false; onClicked: parent.offClicks++ }
    Button { objectName: "hidden"; text: "Hidden"; visible: false; onClicked: parent.hiddenClicks++ }
    Switch { objectName: "switch"; text: "Switch"; onToggled: parent.toggles++; onClicked: parent.switchClicks++ }
    Switch { objectName: "offSwitch"; text: "Off switch"; enabled: false; onToggled: parent.toggles++ }
}
)";

class AccessiblePress : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // As when a screen reader runs: the bridge follows the bus's switch.
        ASSERT_TRUE(test::AtSpi::enable());
        ASSERT_TRUE(test::spinUntil([] { return QAccessible::isActive(); }));
    }
};

} // namespace

TEST_F(AccessiblePress, ClicksAButtonThatIsOnOnceAndNothingElse)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(kButtons)) << h.errors().toStdString();
    h.settle();
    QObject *root = h.root();
    auto count = [&](const char *name) { return root->property(name).toInt(); };

    auto *on = h.find<QQuickItem>(QStringLiteral("on"));
    ASSERT_TRUE(h.accessiblePress(on));
    EXPECT_EQ(count("clicks"), 1) << "one click, not two";
    // Still one when the button gained an item since.
    auto *later = new QQuickItem;
    later->setParent(on);
    later->setParentItem(on);
    h.settle();
    ASSERT_TRUE(h.accessiblePress(on));
    EXPECT_EQ(count("clicks"), 2);
    ASSERT_TRUE(h.accessiblePress(on));
    EXPECT_EQ(count("clicks"), 3);

    auto *toggle = h.find<QQuickItem>(QStringLiteral("switch"));
    ASSERT_TRUE(h.accessiblePress(toggle));
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_EQ(count("toggles"), 1);
    EXPECT_EQ(count("switchClicks"), 1);
    // Toggle, the first action a check box offers, is the same press.
    ASSERT_TRUE(h.accessiblePress(toggle, QStringLiteral("Toggle")));
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_EQ(count("toggles"), 2);
    EXPECT_EQ(count("switchClicks"), 2);

    // Off: neither the pointer, nor Space with the focus on it, nor the Press.
    for (const char *name : {"off", "offSwitch"}) {
        SCOPED_TRACE(name);
        auto *off = h.find<QQuickItem>(QString::fromLatin1(name));
        h.click(off);
        EXPECT_FALSE(off->property("checked").toBool()) << "clicked";
        off->forceActiveFocus();
        h.keyClick(Qt::Key_Space);
        EXPECT_FALSE(off->property("checked").toBool()) << "Space";
        h.accessiblePress(off);
        EXPECT_FALSE(off->property("checked").toBool()) << "Press";
        h.accessiblePress(off, QStringLiteral("Toggle"));
        EXPECT_FALSE(off->property("checked").toBool()) << "Toggle";
    }
    h.accessiblePress(h.find<QQuickItem>(QStringLiteral("hidden")));
    EXPECT_EQ(count("offClicks"), 0);
    EXPECT_EQ(count("hiddenClicks"), 0);
    EXPECT_EQ(count("toggles"), 2);
    EXPECT_EQ(count("clicks"), 3);
}
