#pragma once

// The user's settings: one observable object whose every property is bound to
// a key, a default and a store. It holds no values of its own: every read goes
// to the store (served from the store's cache) and every assignment writes at
// once, so a value written elsewhere, in this process or another, is seen at
// the next read. A read never writes the default.
//
// Reading a value that is missing or cannot be read as the property's type
// gives the default (a text under a Boolean key, a raw value that names no
// case, a text that is not a selection record or not a JSON list of strings).
// Credentials are read from and written to the keyring (see Credentials);
// assigning one throws SecretStoreError when the keyring cannot be reached.
//
// Each property's NOTIFY signal is emitted when its stored value changes in
// this process: through this object or through any other writer of the same
// store object.

#include "Velmora/Preferences/DefaultNewChat.h"
#include "Velmora/Preferences/SelectedProviderModel.h"
#include "Velmora/Preferences/StorageKey.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora {

class Credentials;
class SettingsStore;

// The one table of user settings: property, setter, type, stored form, key and
// default, in declaration order. The key is a StorageKey case (SK) whose table
// entry fixes the store, except "showDollar", a plain key of the standard suite.
#define VELMORA_USER_SETTINGS(X) \
    X(fontSize, setFontSize, int, Integer, SK(fontSize), StorageDefaultValue::fontSize) \
    X(whisperLanguage, setWhisperLanguage, QString, Text, SK(whisperLanguage), QString()) \
    X(appIcon, setAppIcon, QString, Text, SK(appIcon), QStringLiteral("default")) \
    X(defaultModel, setDefaultModel, QString, ModelId, SK(defaultModel), m_defaultModelID) \
    X(defaultProviderID, setDefaultProviderID, QString, Text, SK(defaultProviderID), QString()) \
    X(keyboardModel, setKeyboardModel, QString, ModelId, SK(keyboardModel), m_keyboardModelID) \
    X(keyboardProviderID, setKeyboardProviderID, QString, Text, SK(keyboardProviderID), QString()) \
    X(defaultSpeechVoice, setDefaultSpeechVoice, QString, Text, SK(defaultSpeechVoice), QString()) \
    X(defaultTranscribingMethod, setDefaultTranscribingMethod, QString, Text, SK(defaultTranscribingMethod), QString()) \
    X(defaultSTTModel, setDefaultSTTModel, velmora::SelectedProviderModel, Selection, SK(defaultSTTModel), SelectedProviderModel::defaultSTTModel()) \
    X(defaultTTSModel, setDefaultTTSModel, velmora::SelectedProviderModel, Selection, SK(defaultTTSModel), SelectedProviderModel::defaultTTSModel()) \
    X(defaultContextMessages, setDefaultContextMessages, int, Integer, SK(defaultContextMessages), StorageDefaultValue::defaultContextMessages) \
    X(defaultNewChat, setDefaultNewChat, velmora::DefaultNewChat, NewChat, SK(defaultNewChat), DefaultNewChat::newChat) \
    X(renderMarkdown, setRenderMarkdown, bool, Boolean, SK(renderMarkdown), true) \
    X(conversationAutoFocus, setConversationAutoFocus, bool, Boolean, SK(conversationAutoFocus), true) \
    X(useDoH, setUseDoH, bool, Boolean, SK(useDoH), true) \
    X(hapticFeedback, setHapticFeedback, bool, Boolean, SK(hapticFeedback), true) \
    X(dohServer, setDohServer, QString, Text, SK(dohServer), QStringLiteral("aliyun")) \
    X(httpsProxy, setHttpsProxy, QString, ProxyUrl, SK(httpsProxyUrl), QString()) \
    X(defaultTemperature, setDefaultTemperature, double, Real, SK(temperature), 1.0) \
    X(showDollar, setShowDollar, bool, Boolean, SHOW_DOLLAR_KEY, true) \
    X(apiKey, setApiKey, QString, Text, SK(apiKey), QString()) \
    X(cloudToken, setCloudToken, QString, Text, SK(cloudToken), QString()) \
    X(customApiDomain, setCustomApiDomain, QString, Text, SK(customApiDomain), QString()) \
    X(insecureSendKey, setInsecureSendKey, bool, Boolean, SK(customApiDomainSendKey), false) \
    X(aiGateway, setAiGateway, QString, Text, SK(aiGateway), QString()) \
    X(endPoint, setEndPoint, QString, Text, SK(azureEndPoint), QString()) \
    X(azureApiKey, setAzureApiKey, QString, Text, SK(azureApiKey), QString()) \
    X(claudeApikey, setClaudeApikey, QString, Text, SK(claudeApikey), QString()) \
    X(claudeCustomDomain, setClaudeCustomDomain, QString, Text, SK(claudeCustomDomain), QString()) \
    X(geminiApiKey, setGeminiApiKey, QString, Text, SK(geminiApiKey), QString()) \
    X(groqApiKey, setGroqApiKey, QString, Text, SK(groqApiKey), QString()) \
    X(autoSwitchKeyboard, setAutoSwitchKeyboard, bool, Boolean, SK(keyboardAutoSwitch), true) \
    X(keyboardSaveMessage, setKeyboardSaveMessage, bool, Boolean, SK(keyboardSaveMessage), true) \
    X(keyboardReplaceInputPrompt, setKeyboardReplaceInputPrompt, bool, Boolean, SK(keyboardReplaceInputPrompt), false) \
    X(keyboardClearPasteboard, setKeyboardClearPasteboard, bool, Boolean, SK(keyboardClearPasteboard), false) \
    X(shortcutKey, setShortcutKey, QString, Text, SK(autoCompleteShortcutKey), QStringLiteral("shiftEnter")) \
    X(isAutoCompleteServiceEnabled, setAutoCompleteServiceEnabled, bool, Boolean, SK(autoCompleteServiceEnabled), false) \
    X(saveMessagesInConversation, setSaveMessagesInConversation, bool, Boolean, SK(saveMessagesInConversation), false) \
    X(hideDockIconAfterLastScreen, setHideDockIconAfterLastScreen, bool, Boolean, SK(hideDockIconAfterLastScreen), false) \
    X(ollamaURL, setOllamaURL, QString, Text, SK(ollamaURL), QString()) \
    X(moonshotApiKey, setMoonshotApiKey, QString, Text, SK(moonshotApiKey), QString()) \
    X(yiApiKey, setYiApiKey, QString, Text, SK(yiApiKey), QString()) \
    X(xAIApiKey, setXAIApiKey, QString, Text, SK(xAIApiKey), QString()) \
    X(zhipuApiKey, setZhipuApiKey, QString, Text, SK(zhipuApiKey), QString()) \
    X(githubModelsApiKey, setGithubModelsApiKey, QString, Text, SK(githubModelsApiKey), QString()) \
    X(qwenApiKey, setQwenApiKey, QString, Text, SK(qwenApiKey), QString()) \
    X(deepSeekApiKey, setDeepSeekApiKey, QString, Text, SK(deepSeekApiKey), QString()) \
    X(openRouterApiKey, setOpenRouterApiKey, QString, Text, SK(openRouterApiKey), QString()) \
    X(mistralApiKey, setMistralApiKey, QString, Text, SK(mistralApiKey), QString()) \
    X(openAICompatibleEndpoint, setOpenAICompatibleEndpoint, QString, Text, SK(openAICompatibleEndpoint), QString()) \
    X(openAICompatiblePath, setOpenAICompatiblePath, QString, Text, SK(openAICompatiblePath), QString()) \
    X(openAICompatibleHeader, setOpenAICompatibleHeader, QString, Text, SK(openAICompatibleHeader), QString()) \
    X(openAICompatibleApiKey, setOpenAICompatibleApiKey, QString, Text, SK(openAICompatibleApiKey), QString()) \
    X(openAICompatibleModels, setOpenAICompatibleModels, QStringList, StringList, SK(openAICompatibleModels), QStringList()) \
    X(rekaApiKey, setRekaApiKey, QString, Text, SK(rekaApiKey), QString()) \
    X(isOpenAiValid, setIsOpenAiValid, bool, Boolean, SK(isOpenAiValid), false) \
    X(isAzureValid, setIsAzureValid, bool, Boolean, SK(isAzureValid), false) \
    X(isClaudeValid, setIsClaudeValid, bool, Boolean, SK(isClaudeValid), false) \
    X(isGeminiValid, setIsGeminiValid, bool, Boolean, SK(isGeminiValid), false) \
    X(isGroqValid, setIsGroqValid, bool, Boolean, SK(isGroqValid), false) \
    X(isAzureTTSValid, setIsAzureTTSValid, bool, Boolean, SK(isAzureTTSValid), false) \
    X(isOllamaValid, setIsOllamaValid, bool, Boolean, SK(isOllamaValid), false) \
    X(isMoonshotValid, setIsMoonshotValid, bool, Boolean, SK(isMoonshotValid), false) \
    X(isDeepSeekValid, setIsDeepSeekValid, bool, Boolean, SK(isDeepSeekValid), false) \
    X(isOpenRouterValid, setIsOpenRouterValid, bool, Boolean, SK(isOpenRouterValid), false) \
    X(isMistralValid, setIsMistralValid, bool, Boolean, SK(isMistralValid), false) \
    X(isOpenAICompatibleValid, setIsOpenAICompatibleValid, bool, Boolean, SK(isOpenAICompatibleValid), false) \
    X(isRekaValid, setIsRekaValid, bool, Boolean, SK(isRekaValid), false) \
    X(isGitHubModelsValid, setIsGitHubModelsValid, bool, Boolean, SK(isGitHubModelsValid), false) \
    X(isQwenValid, setIsQwenValid, bool, Boolean, SK(isQwenValid), false) \
    X(isYiValid, setIsYiValid, bool, Boolean, SK(isYiValid), false) \
    X(isXAIValid, setIsXAIValid, bool, Boolean, SK(isXAIValid), false) \
    X(isZhipuValid, setIsZhipuValid, bool, Boolean, SK(isZhipuValid), false) \
    X(thirdPartyDataSharingConsented, setThirdPartyDataSharingConsented, bool, Boolean, SK(thirdPartyDataSharingConsented), false)

class UserSettings : public QObject {
    Q_OBJECT

#define VELMORA_USER_SETTING_PROPERTY(name, setter, Type, form, key, defaultValue) \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed)
    VELMORA_USER_SETTINGS(VELMORA_USER_SETTING_PROPERTY)
#undef VELMORA_USER_SETTING_PROPERTY
    Q_PROPERTY(bool hasLegacyApiKey READ hasLegacyApiKey)

public:
    // defaultModelID gives the default of defaultModel and keyboardModel; it is
    // asked once for each while the object is made.
    UserSettings(SettingsStore &standard, SettingsStore &shared, Credentials &credentials,
                 const std::function<QString()> &defaultModelID, QObject *parent = nullptr);
    ~UserSettings() override;

    // The one instance, over the application's suites and the shared
    // credentials, made on first use.
    static UserSettings &shared();
    // Where shared() takes the default chat model from; set by the launch
    // sequence before the first use.
    static void setDefaultModelIDProvider(std::function<QString()> provider);

#define VELMORA_USER_SETTING_ACCESSORS(name, setter, Type, form, key, defaultValue) \
    Type name() const;                                                           \
    void setter(const Type &value);
    VELMORA_USER_SETTINGS(VELMORA_USER_SETTING_ACCESSORS)
#undef VELMORA_USER_SETTING_ACCESSORS

    // True when one of the single-provider-era credentials (and the compatible
    // endpoint) is not empty; Groq's key and the Ollama address do not count.
    bool hasLegacyApiKey() const;

Q_SIGNALS:
#define VELMORA_USER_SETTING_SIGNAL(name, setter, Type, form, key, defaultValue) void name##Changed();
    VELMORA_USER_SETTINGS(VELMORA_USER_SETTING_SIGNAL)
#undef VELMORA_USER_SETTING_SIGNAL

private:
    void storeChanged(StorageLocation location, const QString &key);

    SettingsStore &m_standard;
    SettingsStore &m_shared;
    Credentials &m_credentials;
    QString m_defaultModelID;
    QString m_keyboardModelID;
};

} // namespace velmora
