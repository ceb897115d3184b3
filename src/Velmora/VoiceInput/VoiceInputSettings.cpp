/*
 * Turns the values of a settings store into typed dictation settings and back. Getters read the
 * store on each call and put in a default, so nothing is cached here. Setters only write: the
 * store's valueChanged comes back through the constructor's connection and goes out as changed(),
 * so a change made through the store directly is announced in the same way.
 */
#include "Velmora/VoiceInput/VoiceInputSettings.h"

#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"

namespace velmora {

VoiceInputSettings::VoiceInputSettings(SettingsStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    connect(&m_store, &SettingsStore::valueChanged, this, [this](const QString &key) {
        // The store may hold other settings too: "voiceInput.model" passes, a key without the
        // prefix doesn't.
        if (key.startsWith(QLatin1String("voiceInput.")))
            Q_EMIT changed();
    });
}

VoiceInputSettings &VoiceInputSettings::shared()
{
    // Never deleted, so code that runs while the program exits can still use the reference.
    static VoiceInputSettings *settings = new VoiceInputSettings(sharedDefaults());
    return *settings;
}

QString VoiceInputSettings::text(const char *key, const QString &fallback) const
{
    return m_store.stringValue(QLatin1String(key)).value_or(fallback);
}

bool VoiceInputSettings::flag(const char *key, bool fallback) const
{
    return m_store.boolConverted(QLatin1String(key)).value_or(fallback);
}

SelectedProviderModel VoiceInputSettings::selection(const char *key, const SelectedProviderModel &fallback) const
{
    // Stored text that can't be parsed reads like a missing key; it stays in the store untouched.
    if (const auto raw = m_store.stringValue(QLatin1String(key)))
        if (auto stored = SelectedProviderModel::fromRawValue(*raw))
            return *stored;
    return fallback;
}

QString VoiceInputSettings::language() const { return text(languageKey, QString()); }
void VoiceInputSettings::setLanguage(const QString &language) { m_store.setValue(QLatin1String(languageKey), language); }

bool VoiceInputSettings::copyToClipboard() const { return flag(copyToClipboardKey, true); }
void VoiceInputSettings::setCopyToClipboard(bool copy) { m_store.setValue(QLatin1String(copyToClipboardKey), copy); }

ShortcutKey VoiceInputSettings::shortcutKey() const
{
    // Missing or unreadable text means no shortcut, so dictation has no key until one is chosen.
    if (const auto raw = m_store.stringValue(QLatin1String(shortcutKeyKey)))
        if (auto key = ShortcutKey::fromRawValue(*raw))
            return *key;
    return ShortcutKey::none;
}

void VoiceInputSettings::setShortcutKey(const ShortcutKey &key)
{
    m_store.setValue(QLatin1String(shortcutKeyKey), key.rawValue());
}

void VoiceInputSettings::setShortcutKeyRawValue(const QString &rawValue)
{
    // Text that names no key is dropped: the shortcut in use stays and no changed() follows.
    if (const auto key = ShortcutKey::fromRawValue(rawValue))
        setShortcutKey(*key);
}

SelectedProviderModel VoiceInputSettings::model() const
{
    return selection(modelKey, SelectedProviderModel::defaultSTTModel());
}

void VoiceInputSettings::setModel(const SelectedProviderModel &model)
{
    m_store.setValue(QLatin1String(modelKey), model.rawValue());
}

QString VoiceInputSettings::translationShortcut() const { return text(translationShortcutKey, QString()); }
QString VoiceInputSettings::quickTranslateLanguage() const { return text(quickTranslateLanguageKey, QStringLiteral("en")); }
QString VoiceInputSettings::typoCheckModel() const { return text(typoCheckModelKey, QString()); }
bool VoiceInputSettings::showTranslation() const { return flag(showTranslationKey, true); }
SelectedProviderModel VoiceInputSettings::translationModel() const
{
    return selection(translationModelKey, SelectedProviderModel::defaultChatModel());
}
bool VoiceInputSettings::useTranscriptionForTranslation() const { return flag(useTranscriptionForTranslationKey, false); }

} // namespace velmora
