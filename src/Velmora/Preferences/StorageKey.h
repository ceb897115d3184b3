#pragma once

// Every setting the application keeps is addressed by one StorageKey. The key
// string is the case name itself, letter for letter (several are spelled
// irregularly on purpose: stored data and the other processes of the
// application group use them).
//
// The order of the cases is part of the contract: the translation language
// picker computes a key from the position of translationSourceLanguage and
// recentSourceLanguages plus its side, so each of those pairs stays adjacent.

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace velmora {

// Where the value of a key lives.
enum class StorageLocation {
    standard,   // the application's own defaults suite
    shared,     // sharedDefaults(), the suite of the application group
    credential, // the keyring (SecretStore), under the key name
    sceneState, // per-window restorable state, never in a defaults suite
};

// The one table of keys: name and location. Everything else is generated from it.
#define VELMORA_STORAGE_KEYS(X) \
    X(cloudToken, credential) \
    X(apiKey, credential) \
    X(fontSize, standard) \
    X(whisperLanguage, shared) \
    X(defaultModel, shared) \
    X(defaultProviderID, shared) \
    X(keyboardModel, shared) \
    X(keyboardProviderID, shared) \
    X(defaultContextMessages, standard) \
    X(defaultNewChat, standard) \
    X(temperature, standard) \
    X(openCount, standard) \
    X(customApiDomain, shared) \
    X(customApiDomainSendKey, shared) \
    X(aiGateway, shared) \
    X(renderMarkdown, standard) \
    X(translationModels, shared) \
    X(translationModelAndProviders, shared) \
    X(translationSourceLanguage, shared) \
    X(translationTargetLanguage, shared) \
    X(translationEnabledLanguages, shared) \
    X(recentSourceLanguages, shared) \
    X(recentTargetLanguages, shared) \
    X(translationInputText, sceneState) \
    X(translationTranslatedResults, sceneState) \
    X(appIcon, standard) \
    X(showSidebarTranslation, shared) \
    X(showSidebarImageGeneration, shared) \
    X(hapticFeedback, standard) \
    X(conversationAutoFocus, standard) \
    X(useDoH, standard) \
    X(dohServer, standard) \
    X(unlockedGlobalVersion, shared) \
    X(keyboardAutoSwitch, shared) \
    X(keyboardSaveMessage, shared) \
    X(keyboardReplaceInputPrompt, shared) \
    X(keyboardClearPasteboard, shared) \
    X(defaultSpeechVoice, shared) \
    X(defaultTranscribingMethod, shared) \
    X(defaultSTTModel, shared) \
    X(defaultTTSModel, shared) \
    X(teamDomain, shared) \
    X(teamToken, credential) \
    X(teamID, shared) \
    X(azureSpeechRegion, shared) \
    X(azureSpeechToken, credential) \
    X(azureSpeechVoice, shared) \
    X(azureSpeechVoices, shared) \
    X(azureEndPoint, shared) \
    X(azureApiKey, credential) \
    X(azureModels, shared) \
    X(claudeApikey, credential) \
    X(claudeCustomDomain, shared) \
    X(geminiApiKey, credential) \
    X(groqApiKey, credential) \
    X(openAICompatibleEndpoint, shared) \
    X(openAICompatiblePath, shared) \
    X(openAICompatibleApiKey, credential) \
    X(openAICompatibleHeader, credential) \
    X(openAICompatibleModels, shared) \
    X(rekaApiKey, credential) \
    X(isOpenAiValid, shared) \
    X(isAzureValid, shared) \
    X(isClaudeValid, shared) \
    X(isGeminiValid, shared) \
    X(isGroqValid, shared) \
    X(isAzureTTSValid, shared) \
    X(isOllamaValid, shared) \
    X(isMoonshotValid, shared) \
    X(isYiValid, shared) \
    X(isQwenValid, shared) \
    X(isGitHubModelsValid, shared) \
    X(isDeepSeekValid, shared) \
    X(isOpenRouterValid, shared) \
    X(isMistralValid, shared) \
    X(isOpenAICompatibleValid, shared) \
    X(isRekaValid, shared) \
    X(isXAIValid, shared) \
    X(isZhipuValid, shared) \
    X(httpsProxyUrl, shared) \
    X(autoCompleteShortcutKey, shared) \
    X(autoCompleteServiceEnabled, shared) \
    X(saveMessagesInConversation, shared) \
    X(hideDockIconAfterLastScreen, shared) \
    X(quickAccessShortcutKey, shared) \
    X(quickAccessDisabledTabs, shared) \
    X(quickAccessTabOrder, shared) \
    X(ollamaURL, shared) \
    X(moonshotApiKey, credential) \
    X(yiApiKey, credential) \
    X(githubModelsApiKey, credential) \
    X(qwenApiKey, credential) \
    X(deepSeekApiKey, credential) \
    X(openRouterApiKey, credential) \
    X(mistralApiKey, credential) \
    X(xAIApiKey, credential) \
    X(zhipuApiKey, credential) \
    X(thirdPartyDataSharingConsented, standard) \
    X(modelHubURL, standard) \
    X(MLXDownloadStates, standard) /* stored/external: the settings key, kept */ \
    X(autoCompleteFloatWindowShortcut, shared) \
    X(softwareUpdateURL, standard)

enum class StorageKey {
#define VELMORA_STORAGE_KEY_CASE(name, location) name,
    VELMORA_STORAGE_KEYS(VELMORA_STORAGE_KEY_CASE)
#undef VELMORA_STORAGE_KEY_CASE
};

inline constexpr std::size_t storageKeyCount = 0
#define VELMORA_STORAGE_KEY_COUNT(name, location) +1
    VELMORA_STORAGE_KEYS(VELMORA_STORAGE_KEY_COUNT)
#undef VELMORA_STORAGE_KEY_COUNT
    ;

// Every case in declaration order.
inline constexpr std::array<StorageKey, storageKeyCount> allStorageKeys = {
#define VELMORA_STORAGE_KEY_ITEM(name, location) StorageKey::name,
    VELMORA_STORAGE_KEYS(VELMORA_STORAGE_KEY_ITEM)
#undef VELMORA_STORAGE_KEY_ITEM
};

// The key string (the case name).
const QString &rawValue(StorageKey key);
// The case whose name equals text exactly (case-sensitive, no trimming).
std::optional<StorageKey> storageKeyFromRawValue(QStringView text);
// The case at a position of the declaration order, none outside it.
std::optional<StorageKey> storageKeyAt(std::size_t index);
inline std::size_t indexOf(StorageKey key) { return static_cast<std::size_t>(key); }

StorageLocation storageLocation(StorageKey key);
inline bool isCredential(StorageKey key) { return storageLocation(key) == StorageLocation::credential; }

// Shared default values of settings read in several places.
namespace StorageDefaultValue {
inline constexpr int fontSize = 14;
inline constexpr int defaultContextMessages = 20;
} // namespace StorageDefaultValue

} // namespace velmora
