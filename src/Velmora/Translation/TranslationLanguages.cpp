/*
 * Gives QML the language functions of TranslationUtils, bound to one settings store. It keeps no
 * copy of the enabled list: each read goes to the store, and the store's change signal tells QML
 * when to read again. The store is held by reference and must outlive this object.
 */
#include "Velmora/Translation/TranslationLanguages.h"

#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Translation/TranslationUtils.h"

namespace velmora {

TranslationLanguages::TranslationLanguages(QObject *parent) : TranslationLanguages(sharedDefaults(), parent) {}

TranslationLanguages::TranslationLanguages(SettingsStore &shared, QObject *parent) : QObject(parent), m_shared(shared)
{
    connect(&m_shared, &SettingsStore::valueChanged, this, [this](const QString &key) {
        // Without this test, a change to another setting would also make QML read the list again.
        if (key == rawValue(StorageKey::translationEnabledLanguages))
            Q_EMIT enabledLanguagesChanged();
    });
}

QStringList TranslationLanguages::enabledLanguages() const
{
    return TranslationUtils::enabledLanguages(m_shared);
}

QString TranslationLanguages::name(const QString &identifier) const
{
    return TranslationUtils::languageName(identifier);
}

QString TranslationLanguages::initial(const QString &identifier) const
{
    return TranslationUtils::languageInitial(identifier);
}

QStringList TranslationLanguages::select(bool source, const QString &identifier, const QStringList &recent)
{
    // The recent list is not kept here, so the caller has to carry the returned one into its next
    // call.
    return TranslationUtils::recordChosenLanguage(m_shared, source ? LanguageType::source : LanguageType::target,
                                                  identifier, recent);
}

} // namespace velmora
