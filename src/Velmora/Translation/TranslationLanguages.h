#pragma once

// The language vocabulary for QML: names, initials, the enabled list and the
// pick rule of the language buttons, over the shared defaults suite.

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class SettingsStore;

class TranslationLanguages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The enabled list as stored now (re-read whenever it changes).
    Q_PROPERTY(QStringList enabledLanguages READ enabledLanguages NOTIFY enabledLanguagesChanged)

public:
    explicit TranslationLanguages(QObject *parent = nullptr);
    explicit TranslationLanguages(SettingsStore &shared, QObject *parent = nullptr);

    QStringList enabledLanguages() const;
    Q_INVOKABLE QString name(const QString &identifier) const;
    Q_INVOKABLE QString initial(const QString &identifier) const;
    // A pick on a side (true: source): stores it and returns the recent list after it.
    Q_INVOKABLE QStringList select(bool source, const QString &identifier, const QStringList &recent);

Q_SIGNALS:
    void enabledLanguagesChanged();

private:
    SettingsStore &m_shared;
};

} // namespace velmora
