// The voice-input settings: their keys, their defaults, and the notice of a change.
#include "support/TempDir.h"

#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/VoiceInput/VoiceInputSettings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Runs the settings over a fresh store in a temporary folder for each test, so neither test sees
// the other's values. One only reads and shows that an empty store is enough and stays empty. The
// other writes through the setters, looks up the raw entries by key, and then puts unreadable text
// straight into the store.
TEST(VoiceInputSettings, MissingKeysReadAsTheirDefaultsWhichAreNotWritten)
{
    test::TempDir home;
    SettingsStore store(home.filePath(QStringLiteral("group.sqlite")));
    VoiceInputSettings settings(store);
    EXPECT_EQ(settings.language(), QString());
    EXPECT_TRUE(settings.copyToClipboard());
    EXPECT_EQ(settings.shortcutKey(), ShortcutKey::none);
    EXPECT_EQ(settings.model(), SelectedProviderModel::withoutProvider(QStringLiteral("gpt-4o-transcribe")));
    EXPECT_EQ(settings.translationShortcut(), QString());
    EXPECT_EQ(settings.quickTranslateLanguage(), QStringLiteral("en"));
    EXPECT_EQ(settings.typoCheckModel(), QString());
    EXPECT_TRUE(settings.showTranslation());
    EXPECT_EQ(settings.translationModel(), SelectedProviderModel::withoutProvider(QStringLiteral("gpt-4o")));
    EXPECT_FALSE(settings.useTranscriptionForTranslation());
    // Once written, a default could not be told from a value the user chose.
    EXPECT_TRUE(store.keys().isEmpty());
}

TEST(VoiceInputSettings, WritesTheirOwnKeysAndTellsOfEveryChange)
{
    test::TempDir home;
    SettingsStore store(home.filePath(QStringLiteral("group.sqlite")));
    VoiceInputSettings settings(store);
    // Attached before the first setter, or its notice would be missed.
    QSignalSpy changed(&settings, &VoiceInputSettings::changed);

    settings.setShortcutKey(ShortcutKey::rightOption);
    settings.setCopyToClipboard(false);
    settings.setLanguage(QStringLiteral("de"));
    const SelectedProviderModel siri = SelectedProviderModel::withoutProvider(QStringLiteral("siri"));
    settings.setModel(siri);
    settings.setCopyToClipboard(false); // unchanged: no notice
    store.setValue(QStringLiteral("other"), 1);
    // Shortcut, clipboard, language and model make four; the repeated value and the foreign key
    // add none.
    EXPECT_EQ(changed.count(), 4);

    EXPECT_EQ(store.stringValue(QStringLiteral("voiceInput.shortcutKey")), QStringLiteral("rightOption"));
    EXPECT_EQ(store.boolValue(QStringLiteral("voiceInput.copyToClipboard")), false);
    EXPECT_EQ(store.stringValue(QStringLiteral("voiceInput.defaultLanguage")), QStringLiteral("de"));
    // A model without a provider is stored as JSON with no provider entry at all.
    EXPECT_EQ(store.stringValue(QStringLiteral("voiceInput.model")), QStringLiteral(R"({"model":"siri"})"));
    EXPECT_EQ(settings.model(), siri);

    // A stored value that does not read as its type gives the default.
    store.setValue(QStringLiteral("voiceInput.shortcutKey"), QStringLiteral("custom"));
    // Bare text is not the JSON object that a model is stored as.
    store.setValue(QStringLiteral("voiceInput.model"), QStringLiteral("gpt"));
    EXPECT_EQ(settings.shortcutKey(), ShortcutKey::none);
    EXPECT_EQ(settings.model(), SelectedProviderModel::defaultSTTModel());
}

} // namespace
} // namespace velmora
