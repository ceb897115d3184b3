// Every control of the application's screens, as the gallery shows them, can
// be used through assistive technologies: whatever can be clicked or typed
// into has a role and a name, and a clickable item that is no button of Qt
// Quick Controls handles the Press action itself (the buttons' Press comes
// from the application, see AccessiblePress.h). On the virtual X server: only
// a platform with an accessibility bridge makes the controls accessible.
#include "GalleryPages.h"
#include "Velmora/PreviewSupport/PreviewScope.h"

#include "support/AtSpi.h"
#include "support/Await.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>

#include <algorithm>

using namespace velmora;

namespace {

// The studies, playgrounds and assets are no screens of the application.
const char *const kNotScreens[] = {"Tour", "Mockups", "Menus", "Playgrounds", "Assets"};

std::vector<std::string> screenPages()
{
    return test::galleryPages([](const char *section) {
        return std::none_of(std::begin(kNotScreens), std::end(kNotScreens), [&](const char *s) { return qstrcmp(section, s) == 0; });
    });
}

bool shown(const QQuickItem *item)
{
    for (const QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0.01)
            return false;
    return item->width() > 0 && item->height() > 0;
}

bool isEditableText(const QQuickItem *item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        && !item->property("readOnly").toBool() && item->isEnabled();
}

// The item's type and name, and those of the items around it.
QString describe(const QQuickItem *item)
{
    QStringList path;
    for (const QQuickItem *p = item; p && path.size() < 4; p = p->parentItem()) {
        QString text = QString::fromLatin1(p->metaObject()->className()).section(u'_', 0, 0);
        if (!p->objectName().isEmpty())
            text += u'(' + p->objectName() + u')';
        if (!text.startsWith(QLatin1String("QQuick")) || p == item)
            path << text;
    }
    return path.join(QStringLiteral(" in "));
}

// Roles that say the item acts when pressed.
bool isPressable(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

// What is wrong with the accessibility of one control, if anything: a
// button of Qt Quick Controls, a text field, or an item that says with its
// role that it can be pressed.
QString faultOf(QQuickItem *item)
{
    const bool button = item->inherits("QQuickAbstractButton");
    const bool field = isEditableText(item);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    if (!iface || !iface->isValid())
        return button || field ? QStringLiteral("no accessible object") : QString();
    const QAccessible::Role role = iface->role();
    if (!button && !field && !isPressable(role))
        return QString();
    if (role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Pane)
        return QStringLiteral("no role");
    // Qt gives a password field no name at all, whatever the QML says.
    if (iface->text(QAccessible::Name).trimmed().isEmpty() && !iface->state().passwordEdit)
        return QStringLiteral("no name");
    if (!button && !field) {
        // Qt lists Press (or Toggle) once for the role and once more when the
        // item handles Accessible's pressAction (toggleAction).
        const QStringList actions = iface->actionInterface() ? iface->actionInterface()->actionNames() : QStringList();
        if (actions.count(QAccessibleActionInterface::pressAction()) < 2
            && actions.count(QAccessibleActionInterface::toggleAction()) < 2)
            return QStringLiteral("Press does nothing");
    }
    return QString();
}

void audit(QQuickItem *item, QStringList &faults)
{
    if (!item->isVisible() || !item->isEnabled())
        return;
    if (shown(item))
        if (const QString fault = faultOf(item); !fault.isEmpty())
            faults << describe(item) + QStringLiteral(": ") + fault;
    if (item->inherits("QQuickAbstractButton"))
        return; // what a button holds is its label
    for (QQuickItem *child : item->childItems())
        audit(child, faults);
}

class ScreenAccessibility : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite()
    {
        scope = new preview::PreviewScope;
        // As when a screen reader runs: the bridge follows the bus's switch.
        ASSERT_TRUE(test::AtSpi::enable());
        ASSERT_TRUE(test::spinUntil([] { return QAccessible::isActive(); }));
    }
    static void TearDownTestSuite()
    {
        delete scope;
        scope = nullptr;
    }
    static preview::PreviewScope *scope;
};

preview::PreviewScope *ScreenAccessibility::scope = nullptr;

} // namespace

TEST_P(ScreenAccessibility, EveryControlHasARoleANameAndAPress)
{
    const gallery::PageEntry *entry = test::galleryPage(GetParam());
    ASSERT_NE(entry, nullptr);
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl(QString::fromUtf8(entry->url)))) << h.errors().toStdString();
    h.settle();
    QStringList faults;
    QQuickItem *root = h.window()->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    audit(root, faults);
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Gallery, ScreenAccessibility, ::testing::ValuesIn(screenPages()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return test::testNameOf(info.param); });
