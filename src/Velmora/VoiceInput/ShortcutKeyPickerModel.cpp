/*
 * Keeps the menu entry shown apart from the shortcut's raw value, since the two can differ while a
 * combination is still to be recorded. Values from outside enter through setSelection() and are
 * not announced as edits. The user's actions go through choose() and record(), which hand whatever
 * is to be stored to edit().
 */
#include "Velmora/VoiceInput/ShortcutKeyPickerModel.h"

#include "Velmora/AppShell/KeyCombo.h"
#include "Velmora/AutoCompletion/ShortcutKey.h"

#include <QVariantMap>

namespace velmora {

namespace {

// A raw value that does not parse counts as "none", and every custom combination folds into the
// one entry "custom".
QString typeOf(const QString &rawValue)
{
    const auto key = ShortcutKey::fromRawValue(rawValue);
    if (!key)
        return QStringLiteral("none");
    return key->kind() == ShortcutKey::Kind::custom ? QStringLiteral("custom") : key->rawValue();
}

} // namespace

ShortcutKeyPickerModel::ShortcutKeyPickerModel(QObject *parent) : QObject(parent) {}

void ShortcutKeyPickerModel::setSelection(const QString &rawValue)
{
    // The menu's entry is seeded from the first shortcut it is given, not followed.
    if (m_selectedType.isEmpty())
        setSelectedType(typeOf(rawValue));
    // Seeding comes before this check because m_selection starts as "none": a first value of
    // "none" returns here, yet must still fix the menu entry.
    if (m_selection == rawValue)
        return;
    m_selection = rawValue;
    Q_EMIT selectionChanged();
}

QString ShortcutKeyPickerModel::selectedLabel() const
{
    const QString type = selectedType();
    if (type == QLatin1String("custom"))
        return tr("Custom");
    if (const auto key = ShortcutKey::fromRawValue(type); key && key->isModifierKey())
        return key->title();
    return tr("Disable");
}

QVariantList ShortcutKeyPickerModel::options() const
{
    QVariantList list{QVariantMap{{QStringLiteral("value"), QStringLiteral("none")},
                                  {QStringLiteral("label"), tr("Disable")}}};
    for (const ShortcutKey &key : ShortcutKey::modifierKeys())
        list.append(QVariantMap{{QStringLiteral("value"), key.rawValue()}, {QStringLiteral("label"), key.title()}});
    list.append(QVariantMap{{QStringLiteral("value"), QStringLiteral("custom")}, {QStringLiteral("label"), tr("Custom")}});
    return list;
}

QString ShortcutKeyPickerModel::comboText() const
{
    const auto key = ShortcutKey::fromRawValue(m_selection);
    if (key && key->combo())
        return key->combo()->text();
    return {};
}

void ShortcutKeyPickerModel::choose(const QString &type)
{
    setSelectedType(type);
    // "custom" alone is no shortcut: the stored one stays until a combination is recorded.
    if (const auto key = ShortcutKey::fromRawValue(type))
        edit(key->rawValue());
}

void ShortcutKeyPickerModel::record(const QString &text)
{
    const auto combo = KeyCombo::fromText(text);
    if (!combo) {
        setSelectedType(QStringLiteral("none"));
        edit(ShortcutKey::none.rawValue());
        return;
    }
    edit(ShortcutKey::custom(*combo).rawValue());
}

// selectionEdited goes out even when the value is unchanged, and only after m_selection holds it,
// so a handler that writes it back through setSelection() stops at the equality check there.
void ShortcutKeyPickerModel::edit(const QString &rawValue)
{
    if (rawValue != m_selection) {
        m_selection = rawValue;
        Q_EMIT selectionChanged();
    }
    Q_EMIT selectionEdited(rawValue);
}

void ShortcutKeyPickerModel::setSelectedType(const QString &type)
{
    // The field is empty until seeded, though selectedType() reads that as "none", so a first
    // "none" still passes and signals.
    if (m_selectedType == type)
        return;
    m_selectedType = type;
    Q_EMIT selectedTypeChanged();
}

} // namespace velmora
