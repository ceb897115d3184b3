#pragma once

// The voice-input settings, kept in the application group's suite under
// "voiceInput." keys: a missing key reads as its default, and defaults are
// never written back. changed() follows every change of any of them (the
// dictation shortcut is set up again on each).

#include "Velmora/AutoCompletion/ShortcutKey.h"
#include "Velmora/Preferences/SelectedProviderModel.h"

#include <QObject>
#include <QString>

namespace velmora {

class SettingsStore;

class VoiceInputSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(bool copyToClipboard READ copyToClipboard WRITE setCopyToClipboard NOTIFY changed)
    Q_PROPERTY(QString shortcutKeyRawValue READ shortcutKeyRawValue WRITE setShortcutKeyRawValue NOTIFY changed)

public:
    explicit VoiceInputSettings(SettingsStore &store, QObject *parent = nullptr);
    // Over the application group's suite; created on first use.
    static VoiceInputSettings &shared();

    QString language() const;
    void setLanguage(const QString &language);
    bool copyToClipboard() const;
    void setCopyToClipboard(bool copy);
    ShortcutKey shortcutKey() const;
    void setShortcutKey(const ShortcutKey &key);
    QString shortcutKeyRawValue() const { return shortcutKey().rawValue(); }
    void setShortcutKeyRawValue(const QString &rawValue);
    SelectedProviderModel model() const;
    void setModel(const SelectedProviderModel &model);

    // Declared with their keys and defaults; no feature reads them yet.
    QString translationShortcut() const;
    QString quickTranslateLanguage() const;
    QString typoCheckModel() const;
    bool showTranslation() const;
    SelectedProviderModel translationModel() const;
    bool useTranscriptionForTranslation() const;

    static constexpr char languageKey[] = "voiceInput.defaultLanguage";
    static constexpr char copyToClipboardKey[] = "voiceInput.copyToClipboard";
    static constexpr char shortcutKeyKey[] = "voiceInput.shortcutKey";
    static constexpr char translationShortcutKey[] = "voiceInput.translationShortcuts";
    static constexpr char quickTranslateLanguageKey[] = "voiceInput.quickTranslateLanguage";
    static constexpr char typoCheckModelKey[] = "voiceInput.typoCheckModel";
    static constexpr char showTranslationKey[] = "voiceInput.showTranslation";
    static constexpr char translationModelKey[] = "voiceInput.translationModel";
    static constexpr char modelKey[] = "voiceInput.model";
    static constexpr char useTranscriptionForTranslationKey[] = "voiceInput.useTranscriptionForTranslation";

Q_SIGNALS:
    void changed();

private:
    QString text(const char *key, const QString &fallback) const;
    bool flag(const char *key, bool fallback) const;
    SelectedProviderModel selection(const char *key, const SelectedProviderModel &fallback) const;

    SettingsStore &m_store;
};

} // namespace velmora
