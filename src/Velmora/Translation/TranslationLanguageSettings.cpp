/*
 * Edits an ordered copy of the enabled language codes, read from the store once at construction.
 * add(), remove() and move() change m_enabled first and then call store(), which writes the whole
 * list back and signals the change, so that the lists for QML are built again from the copy.
 */
#include "Velmora/Translation/TranslationLanguageSettings.h"

#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Translation/TranslationUtils.h"

namespace velmora {

namespace {

QVariantList rows(const QStringList &codes)
{
    QVariantList list;
    for (const QString &code : codes)
        list.append(QVariantMap{{QStringLiteral("code"), code},
                                {QStringLiteral("name"), TranslationUtils::languageName(code)}});
    return list;
}

} // namespace

TranslationLanguageSettings::TranslationLanguageSettings(QObject *parent)
    : TranslationLanguageSettings(sharedDefaults(), parent)
{
}

TranslationLanguageSettings::TranslationLanguageSettings(SettingsStore &shared, QObject *parent)
    : QObject(parent), m_shared(shared), m_enabled(TranslationUtils::enabledLanguages(shared))
{
}

QStringList TranslationLanguageSettings::availableLanguages() const
{
    QStringList available;
    // Walking the supported list, not the order of removal, puts a removed language back in its
    // usual place.
    for (const QString &code : TranslationUtils::supportedLanguages()) {
        if (!m_enabled.contains(code))
            available.append(code);
    }
    return available;
}

QVariantList TranslationLanguageSettings::enabled() const
{
    return rows(m_enabled);
}

QVariantList TranslationLanguageSettings::available() const
{
    return rows(availableLanguages());
}

void TranslationLanguageSettings::add(const QString &code)
{
    m_enabled.append(code);
    store();
}

void TranslationLanguageSettings::remove(const QString &code)
{
    // A code that is not in the list writes nothing and signals nothing.
    if (m_enabled.removeAll(code) > 0)
        store();
}

void TranslationLanguageSettings::move(int from, int to)
{
    // Both to == from and to == from + 1 would leave the entry where it is, so neither causes a
    // write.
    if (from < 0 || from >= m_enabled.size() || to < 0 || to > m_enabled.size() || to == from || to == from + 1)
        return;
    const QString code = m_enabled.takeAt(from);
    // Taking the entry out shifts the later ones down by one. In [a, b, c, d], move(0, 3) leaves
    // [b, c, d] and inserts at 2, giving [b, c, a, d]; move(3, 1) inserts at 1, giving [a, d, b,
    // c].
    m_enabled.insert(to > from ? to - 1 : to, code);
    store();
}

void TranslationLanguageSettings::store()
{
    TranslationUtils::setEnabledLanguages(m_shared, m_enabled);
    Q_EMIT changed();
}

} // namespace velmora
