// A field that hides what is typed in it reads, for assistive technologies,
// with its name and as the screen shows it: bullets, never the secret.
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QQmlContext>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <string_view>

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

// A screen reader sets the key as it sets any other field's text, through
// the field's editable text: every change reaches the key the page keeps in
// one edit, and the field never reads the key back. (That no event of the
// bus carries it either is checked over the real bus, in the application's
// walks.)
TEST(SecretFieldAccessible, ItsEditableTextSetsTheKeyWhichNeverReadsBack)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"qml(
        import QtQuick
        import Velmora.Components
        Item {
            width: 400; height: 100
            ApiKeyInput { objectName: "input"; width: 300; title: "Key" }
        }
    )qml")) << h.errors().toStdString();
    auto *input = h.find<QQuickItem>(QStringLiteral("input"));
    auto *field = h.find<QQuickItem>(QStringLiteral("keyField"));
    ASSERT_TRUE(input && field);
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(access && access->isValid());
    QAccessibleEditableTextInterface *editable = access->editableTextInterface();
    ASSERT_TRUE(editable) << "a screen reader can set the key";
    QSignalSpy edits(input, SIGNAL(apiKeyChanged()));

    struct Step {
        const char *what;
        std::function<void()> edit;
        QString key;
    };
    const QList<Step> steps = {
        {"the whole text set, as SetTextContents does", [&] { editable->replaceText(0, access->textInterface()->characterCount(), QStringLiteral("sk-abcdef")); },
         QStringLiteral("sk-abcdef")},
        {"text inserted mid-key", [&] { editable->insertText(3, QStringLiteral("XY")); }, QStringLiteral("sk-XYabcdef")},
        {"text inserted at the end", [&] { editable->insertText(11, QStringLiteral("9")); }, QStringLiteral("sk-XYabcdef9")},
        {"a range deleted", [&] { editable->deleteText(3, 5); }, QStringLiteral("sk-abcdef9")},
        {"a range replaced", [&] { editable->replaceText(5, 9, QStringLiteral("é€")); }, QStringLiteral("sk-abé€9")},
        {"a range past the end clamped", [&] { editable->deleteText(7, 40); }, QStringLiteral("sk-abé€")},
        {"the whole text emptied", [&] { editable->deleteText(0, access->textInterface()->characterCount()); }, QString()},
        {"text inserted into the empty field", [&] { editable->insertText(0, QStringLiteral("sk-\U0001F511z")); },
         QStringLiteral("sk-\U0001F511z")},
    };
    for (const Step &step : steps) {
        edits.clear();
        step.edit();
        EXPECT_EQ(input->property("apiKey").toString(), step.key) << step.what;
        EXPECT_EQ(edits.size(), 1) << step.what;
        EXPECT_EQ(access->textInterface()->text(0, -1), QString(step.key.size(), QChar(0x2022))) << step.what;
    }
    // Typed, as before: the caret stands after the text the reader put in.
    field->forceActiveFocus();
    editable->insertText(2, QStringLiteral("Q"));
    for (const char c : std::string_view("typed"))
        QTest::keyClick(h.window(), c);
    EXPECT_EQ(input->property("apiKey").toString(), QStringLiteral("sk-\U0001F511z").insert(2, QStringLiteral("Qtyped")));
    EXPECT_EQ(access->textInterface()->text(0, -1), QString(input->property("apiKey").toString().size(), QChar(0x2022)));

    // A key shown on purpose reads as shown, and is set the same way.
    input->setProperty("isSecured", false);
    editable->replaceText(0, access->textInterface()->characterCount(), QStringLiteral("sk-shown"));
    EXPECT_EQ(input->property("apiKey").toString(), QStringLiteral("sk-shown"));
    EXPECT_EQ(access->textInterface()->text(0, -1), QStringLiteral("sk-shown"));

    // A disabled field is not changed through it either.
    input->setProperty("enabled", false);
    editable->insertText(0, QStringLiteral("x"));
    editable->deleteText(0, 3);
    EXPECT_EQ(input->property("apiKey").toString(), QStringLiteral("sk-shown"));
}
