#pragma once

// The translation language page: the enabled languages in the user's order,
// which can be reordered, shortened (never below one) and extended from the
// supported languages not enabled yet. Every change is stored at once.

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class SettingsStore;

class TranslationLanguageSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{code, name}] in list order.
    Q_PROPERTY(QVariantList enabled READ enabled NOTIFY changed)
    // [{code, name}] in the supported order.
    Q_PROPERTY(QVariantList available READ available NOTIFY changed)
    Q_PROPERTY(bool canRemove READ canRemove NOTIFY changed)

public:
    explicit TranslationLanguageSettings(QObject *parent = nullptr);
    explicit TranslationLanguageSettings(SettingsStore &shared, QObject *parent = nullptr);

    const QStringList &enabledLanguages() const { return m_enabled; }
    QStringList availableLanguages() const;
    QVariantList enabled() const;
    QVariantList available() const;
    bool canRemove() const { return m_enabled.size() >= 2; }

    Q_INVOKABLE void add(const QString &code);
    // Removes every entry of the code.
    Q_INVOKABLE void remove(const QString &code);
    // Moves the entry at from to stand before the entry now at to (to may be the list's length).
    Q_INVOKABLE void move(int from, int to);

Q_SIGNALS:
    void changed();

private:
    void store();

    SettingsStore &m_shared;
    QStringList m_enabled;
};

} // namespace velmora
