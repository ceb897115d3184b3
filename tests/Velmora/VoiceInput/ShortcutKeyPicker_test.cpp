// The shortcut chooser: the menu's entries, what each choice stores, and the recorder.
#include "Velmora/AppShell/KeyCombo.h"
#include "Velmora/AutoCompletion/ShortcutKey.h"
#include "Velmora/VoiceInput/ShortcutKeyPickerModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ShortcutKeyPicker, OffersDisableTheModifierKeysAndCustom)
{
    ShortcutKeyPickerModel picker;
    QStringList labels;
    for (const QVariant &option : picker.options())
        labels << option.toMap().value(QStringLiteral("label")).toString();
    // The keys as a PC keyboard labels them: the stored Command key is Ctrl, Control is Super.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Disable"), QStringLiteral("Right Ctrl"), QStringLiteral("Right Shift"),
                                   QStringLiteral("Right Alt"), QStringLiteral("Right Super"), QStringLiteral("Fn"),
                                   QStringLiteral("Custom")}));
    EXPECT_EQ(picker.selectedType(), QStringLiteral("none"));
    EXPECT_EQ(picker.selectedLabel(), QStringLiteral("Disable"));
}

TEST(ShortcutKeyPicker, StoresEachChoiceAndKeepsTheShortcutUntilACombinationIsRecorded)
{
    const KeyCombo combo = *KeyCombo::fromKeyPress(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    const QString custom = ShortcutKey::custom(combo).rawValue();
    ShortcutKeyPickerModel picker;
    QSignalSpy edited(&picker, &ShortcutKeyPickerModel::selectionEdited);
    picker.setSelection(custom);
    EXPECT_EQ(picker.selectedType(), QStringLiteral("custom"));
    EXPECT_EQ(picker.comboText(), combo.text());

    picker.choose(QStringLiteral("rightShift"));
    picker.choose(QStringLiteral("custom"));
    EXPECT_EQ(picker.selectedType(), QStringLiteral("custom"));
    EXPECT_EQ(picker.selection(), QStringLiteral("rightShift")); // "custom" alone stores nothing
    EXPECT_EQ(picker.comboText(), QString());
    picker.record(combo.text());
    picker.record(QString());
    EXPECT_EQ(picker.selectedType(), QStringLiteral("none"));
    QStringList stored;
    for (const QList<QVariant> &call : edited)
        stored << call.value(0).toString();
    EXPECT_EQ(stored, (QStringList{QStringLiteral("rightShift"), custom, QStringLiteral("none")}));

    // A shortcut changed elsewhere later does not move the menu.
    picker.setSelection(QStringLiteral("fn"));
    EXPECT_EQ(picker.selectedType(), QStringLiteral("none"));
}

} // namespace
} // namespace velmora
