// A field that hides what is typed in it reads, for assistive technologies,
// with its name and as the screen shows it: bullets, never the secret.
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QQmlContext>
#include <QQmlProperty>

namespace {

QAccessibleInterface *accessibleOf(QmlHarness &h, const char *name)
{
    return QAccessible::queryAccessibleInterface(h.find<QQuickItem>(QString::fromLatin1(name)));
}

} // namespace

TEST(SecretFieldAccessible, ReadsItsNameAndBulletsNotTheSecret)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        Column {
            width: 300; height: 200
            Label { objectName: "label"; text: "API Key"; Accessible.role: Accessible.StaticText; Accessible.name: text }
            TextField {
                objectName: "key"
                echoMode: TextInput.Password
                passwordCharacter: "\u2022"
                text: "sk-secret"
                Accessible.name: "API Key"
                Accessible.description: "From your account page"
            }
            TextField {
                objectName: "shown"
                property bool holdsSecret: true
                text: "sk-shown"
                Accessible.name: "Key"
            }
            TextField { objectName: "plain"; text: "hello"; Accessible.name: "Plain" }
        }
    )")) << h.errors().toStdString();

    QAccessibleInterface *key = accessibleOf(h, "key");
    ASSERT_TRUE(key && key->isValid());
    EXPECT_EQ(key->role(), QAccessible::EditableText);
    EXPECT_EQ(key->text(QAccessible::Name), QStringLiteral("API Key"));
    EXPECT_EQ(key->text(QAccessible::Description), QStringLiteral("From your account page"));
    EXPECT_FALSE(key->state().passwordEdit) << "the bridge drops the name of a field with that state";
    EXPECT_TRUE(key->state().editable);
    ASSERT_TRUE(key->textInterface());
    EXPECT_EQ(key->textInterface()->text(0, -1), QString(9, QChar(0x2022)));
    EXPECT_EQ(key->textInterface()->characterCount(), 9);
    EXPECT_EQ(key->text(QAccessible::Value), QString(9, QChar(0x2022)));
    EXPECT_EQ(key->textInterface()->text(3, 5), QString(2, QChar(0x2022)));
    // Around it, the item that lists it.
    ASSERT_TRUE(key->parent());
    EXPECT_GE(key->parent()->indexOfChild(key), 0);
    // Where it is on the screen (a magnifier follows it, a screen reader outlines it): where Qt's
    // own object for the plain field below it says that field is, one row higher.
    QAccessibleInterface *plainField = accessibleOf(h, "plain");
    ASSERT_TRUE(plainField);
    const QRect at = key->rect(), plainAt = plainField->rect();
    EXPECT_FALSE(at.isEmpty());
    EXPECT_EQ(at.left(), plainAt.left());
    EXPECT_EQ(at.width(), plainAt.width());
    EXPECT_LT(at.top(), plainAt.top());

    // A secret shown on purpose reads as shown.
    QAccessibleInterface *shown = accessibleOf(h, "shown");
    ASSERT_TRUE(shown && shown->textInterface());
    EXPECT_EQ(shown->textInterface()->text(0, -1), QStringLiteral("sk-shown"));
    EXPECT_EQ(shown->text(QAccessible::Name), QStringLiteral("Key"));

    // Other fields keep Qt's own object.
    QAccessibleInterface *plain = accessibleOf(h, "plain");
    ASSERT_TRUE(plain && plain->textInterface());
    EXPECT_EQ(plain->textInterface()->text(0, -1), QStringLiteral("hello"));
}

TEST(SecretFieldAccessible, TheKitsKeyEntryReadsItsTitle)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"qml(
        import QtQuick
        import Velmora.Components
        Item {
            width: 400; height: 100
            ApiKeyInput { objectName: "input"; width: 300; title: "Key (optional)"; apiKey: "sk-abc" }
        }
    )qml")) << h.errors().toStdString();
    auto *field = h.find<QQuickItem>(QStringLiteral("keyField"));
    QAccessibleInterface *key = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(key && key->isValid());
    EXPECT_EQ(key->text(QAccessible::Name), QStringLiteral("Key (optional)"));
    // Qt empties the name of a hidden field when the accessibility bridge
    // starts after the field was made: its label still names it.
    QQmlProperty(field, QStringLiteral("Accessible.name"), qmlContext(field)).write(QString());
    EXPECT_EQ(key->text(QAccessible::Name), QStringLiteral("Key (optional)"));
    EXPECT_EQ(key->textInterface()->text(0, -1), QString(6, QChar(0x2022)));
    // Its placeholder is a mask of stars: nothing to read aloud.
    QQmlProperty(field, QStringLiteral("Accessible.description"), qmlContext(field)).write(field->property("placeholderText"));
    EXPECT_EQ(key->text(QAccessible::Description), QString());
}
