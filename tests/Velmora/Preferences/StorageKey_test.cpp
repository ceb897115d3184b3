#include "Velmora/Preferences/StorageKey.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace velmora;

namespace {

// The stored names in their declared order. Stored data and the other
// processes of the application group use these exact strings, and the
// translation picker relies on the order.
const char *const expectedKeys[] = {
    "cloudToken", "apiKey", "fontSize", "whisperLanguage", "defaultModel", "defaultProviderID", "keyboardModel",
    "keyboardProviderID", "defaultContextMessages", "defaultNewChat", "temperature", "openCount",
    "customApiDomain", "customApiDomainSendKey", "aiGateway", "renderMarkdown", "translationModels",
    "translationModelAndProviders", "translationSourceLanguage", "translationTargetLanguage",
    "translationEnabledLanguages", "recentSourceLanguages", "recentTargetLanguages", "translationInputText",
    "translationTranslatedResults", "appIcon", "showSidebarTranslation", "showSidebarImageGeneration",
    "hapticFeedback", "conversationAutoFocus", "useDoH", "dohServer", "unlockedGlobalVersion",
    "keyboardAutoSwitch", "keyboardSaveMessage", "keyboardReplaceInputPrompt", "keyboardClearPasteboard",
    "defaultSpeechVoice", "defaultTranscribingMethod", "defaultSTTModel", "defaultTTSModel", "teamDomain",
    "teamToken", "teamID", "azureSpeechRegion", "azureSpeechToken", "azureSpeechVoice", "azureSpeechVoices",
    "azureEndPoint", "azureApiKey", "azureModels", "claudeApikey", "claudeCustomDomain", "geminiApiKey",
    "groqApiKey", "openAICompatibleEndpoint", "openAICompatiblePath", "openAICompatibleApiKey",
    "openAICompatibleHeader", "openAICompatibleModels", "rekaApiKey", "isOpenAiValid", "isAzureValid",
    "isClaudeValid", "isGeminiValid", "isGroqValid", "isAzureTTSValid", "isOllamaValid", "isMoonshotValid",
    "isYiValid", "isQwenValid", "isGitHubModelsValid", "isDeepSeekValid", "isOpenRouterValid", "isMistralValid",
    "isOpenAICompatibleValid", "isRekaValid", "isXAIValid", "isZhipuValid", "httpsProxyUrl",
    "autoCompleteShortcutKey", "autoCompleteServiceEnabled", "saveMessagesInConversation",
    "hideDockIconAfterLastScreen", "quickAccessShortcutKey", "quickAccessDisabledTabs", "quickAccessTabOrder",
    "ollamaURL", "moonshotApiKey", "yiApiKey", "githubModelsApiKey", "qwenApiKey", "deepSeekApiKey",
    "openRouterApiKey", "mistralApiKey", "xAIApiKey", "zhipuApiKey", "thirdPartyDataSharingConsented",
    "modelHubURL", "MLXDownloadStates", "autoCompleteFloatWindowShortcut", "softwareUpdateURL", // stored/external keys, kept
};

} // namespace

TEST(StorageKey, CasesAreTheStoredNamesInTheirOrder)
{
    ASSERT_EQ(storageKeyCount, std::size(expectedKeys));
    QSet<QString> seen;
    for (std::size_t i = 0; i < storageKeyCount; ++i) {
        const StorageKey key = allStorageKeys[i];
        EXPECT_EQ(rawValue(key), QString::fromLatin1(expectedKeys[i])) << "position " << i;
        EXPECT_EQ(indexOf(key), i);
        EXPECT_EQ(storageKeyFromRawValue(rawValue(key)), key);
        seen.insert(rawValue(key));
    }
    EXPECT_EQ(seen.size(), qsizetype(storageKeyCount));
}

TEST(StorageKey, ConstructionFromTextIsExact)
{
    EXPECT_EQ(storageKeyFromRawValue(u"claudeApikey"), StorageKey::claudeApikey);
    EXPECT_FALSE(storageKeyFromRawValue(u"claudeApiKey"));
    EXPECT_FALSE(storageKeyFromRawValue(u"httpsProxyURL"));
    EXPECT_FALSE(storageKeyFromRawValue(u" apiKey"));
    EXPECT_FALSE(storageKeyFromRawValue(u""));
    EXPECT_FALSE(storageKeyFromRawValue(u"showDollar"));
}

TEST(StorageKey, TranslationPairsStayAdjacent)
{
    EXPECT_EQ(storageKeyAt(indexOf(StorageKey::translationSourceLanguage) + 1), StorageKey::translationTargetLanguage);
    EXPECT_EQ(storageKeyAt(indexOf(StorageKey::recentSourceLanguages) + 1), StorageKey::recentTargetLanguages);
    EXPECT_FALSE(storageKeyAt(storageKeyCount));
}

TEST(StorageKey, CredentialsAreExactlyTheSecretKeys)
{
    const QSet<QString> expected = {
    "cloudToken", "teamToken", "azureSpeechToken", "apiKey", "azureApiKey", "claudeApikey", "geminiApiKey",
    "groqApiKey", "openAICompatibleApiKey", "rekaApiKey", "moonshotApiKey", "yiApiKey", "githubModelsApiKey",
    "qwenApiKey", "deepSeekApiKey", "openRouterApiKey", "mistralApiKey", "xAIApiKey", "zhipuApiKey",
    "openAICompatibleHeader"};
    QSet<QString> credentials;
    for (StorageKey key : allStorageKeys)
        if (isCredential(key))
            credentials.insert(rawValue(key));
    EXPECT_EQ(credentials, expected);
}

TEST(StorageKey, LocationsOfKeysWhoseStoreIsNotShared)
{
    struct Case {
        StorageKey key;
        StorageLocation location;
    };
    const Case cases[] = {
        {StorageKey::fontSize, StorageLocation::standard},
        {StorageKey::temperature, StorageLocation::standard},
        {StorageKey::openCount, StorageLocation::standard},
        {StorageKey::thirdPartyDataSharingConsented, StorageLocation::standard},
        {StorageKey::whisperLanguage, StorageLocation::shared},
        {StorageKey::httpsProxyUrl, StorageLocation::shared},
        {StorageKey::translationInputText, StorageLocation::sceneState},
    };
    for (const Case &c : cases)
        EXPECT_EQ(storageLocation(c.key), c.location) << rawValue(c.key).toStdString();
}

TEST(StorageKey, SharedDefaultValues)
{
    EXPECT_EQ(StorageDefaultValue::fontSize, 14);
    EXPECT_EQ(StorageDefaultValue::defaultContextMessages, 20);
}
