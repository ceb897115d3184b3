#pragma once

// The logic of the shortcut chooser (ShortcutKeyPicker.qml) of the settings
// pages: a menu of "Disable", the five single modifier keys and "Custom",
// with a combination recorder while "Custom" is chosen. The chosen entry is
// seeded from the shortcut once; choosing "Custom" stores nothing until a
// combination is recorded, and clearing the recorder stores "none".
// `selection` is the shortcut's raw value; each change the user makes is
// announced with selectionEdited (the page stores it).

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class ShortcutKeyPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedType READ selectedType NOTIFY selectedTypeChanged)
    Q_PROPERTY(QString selectedLabel READ selectedLabel NOTIFY selectedTypeChanged)
    // [{value, label}] in menu order.
    Q_PROPERTY(QVariantList options READ options CONSTANT)
    // The recorder's combination (its text form): the shortcut's when it is a custom one.
    Q_PROPERTY(QString comboText READ comboText NOTIFY selectionChanged)

public:
    explicit ShortcutKeyPickerModel(QObject *parent = nullptr);

    QString selection() const { return m_selection; }
    void setSelection(const QString &rawValue);
    QString selectedType() const { return m_selectedType.isEmpty() ? QStringLiteral("none") : m_selectedType; }
    QString selectedLabel() const;
    QVariantList options() const;
    QString comboText() const;

    Q_INVOKABLE void choose(const QString &type);
    // A combination recorded (its text form), or cleared (empty).
    Q_INVOKABLE void record(const QString &comboText);

Q_SIGNALS:
    void selectionChanged();
    void selectedTypeChanged();
    void selectionEdited(const QString &rawValue);

private:
    void edit(const QString &rawValue);
    void setSelectedType(const QString &type);

    QString m_selection = QStringLiteral("none");
    QString m_selectedType;
};

} // namespace velmora
