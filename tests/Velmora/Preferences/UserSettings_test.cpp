#include "PreferencesTestSupport.h"
#include "Velmora/Preferences/UserSettings.h"

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace velmora;

namespace {

class UserSettingsTest : public ::testing::Test {
protected:
    test::TestSuites suites;
    int modelAsked = 0;
    UserSettings settings{*suites.standard, *suites.shared, *suites.credentials, [this] {
                              ++modelAsked;
                              return QStringLiteral("gpt-5-chat-latest");
                          }};
};

} // namespace

TEST_F(UserSettingsTest, EmptyStoresReadTheDefaultsAndNothingIsWritten)
{
    EXPECT_EQ(settings.fontSize(), 14);
    EXPECT_EQ(settings.defaultContextMessages(), 20);
    EXPECT_EQ(settings.defaultTemperature(), 1.0);
    for (bool value : {settings.renderMarkdown(), settings.useDoH(), settings.conversationAutoFocus(),
                       settings.hapticFeedback(), settings.showDollar(), settings.autoSwitchKeyboard(),
                       settings.keyboardSaveMessage()})
        EXPECT_TRUE(value);
    for (bool value : {settings.insecureSendKey(), settings.keyboardReplaceInputPrompt(),
                       settings.keyboardClearPasteboard(), settings.isAutoCompleteServiceEnabled(),
                       settings.saveMessagesInConversation(), settings.hideDockIconAfterLastScreen(),
                       settings.isOpenAiValid(), settings.isZhipuValid(), settings.thirdPartyDataSharingConsented()})
        EXPECT_FALSE(value);
    EXPECT_EQ(settings.dohServer(), QStringLiteral("aliyun"));
    EXPECT_EQ(settings.appIcon(), QStringLiteral("default"));
    EXPECT_EQ(settings.shortcutKey(), QStringLiteral("shiftEnter"));
    EXPECT_EQ(settings.defaultNewChat(), DefaultNewChat::newChat);
    EXPECT_EQ(settings.defaultTTSModel(), SelectedProviderModel::withoutProvider(QStringLiteral("siri")));
    EXPECT_EQ(settings.defaultSTTModel(), SelectedProviderModel::withoutProvider(QStringLiteral("gpt-4o-transcribe")));
    EXPECT_EQ(settings.defaultModel(), QStringLiteral("gpt-5-chat-latest"));
    EXPECT_EQ(settings.keyboardModel(), QStringLiteral("gpt-5-chat-latest"));
    EXPECT_EQ(settings.whisperLanguage(), QString());
    EXPECT_EQ(settings.httpsProxy(), QString());
    EXPECT_EQ(settings.apiKey(), QString());
    EXPECT_TRUE(settings.openAICompatibleModels().isEmpty());
    EXPECT_FALSE(settings.hasLegacyApiKey());

    EXPECT_TRUE(suites.standard->keys().isEmpty());
    EXPECT_TRUE(suites.shared->keys().isEmpty());
    EXPECT_EQ(modelAsked, 2) << "asked once for each of the two model defaults, at creation";
}

TEST_F(UserSettingsTest, EachPropertyWritesItsKeyInItsStore)
{
    settings.setDefaultTemperature(0.4);
    EXPECT_EQ(suites.standard->doubleValue(QStringLiteral("temperature")), 0.4);
    EXPECT_FALSE(suites.shared->contains(QStringLiteral("temperature")));

    settings.setWhisperLanguage(QStringLiteral("de"));
    EXPECT_EQ(suites.shared->stringValue(QStringLiteral("whisperLanguage")), QStringLiteral("de"));
    EXPECT_FALSE(suites.standard->contains(QStringLiteral("whisperLanguage")));

    struct Case {
        std::function<void()> assign;
        SettingsStore *store;
        const char *key;
        QVariant stored;
    };
    const Case cases[] = {
        {[&] { settings.setShowDollar(false); }, suites.standard.get(), "showDollar", false},
        {[&] { settings.setInsecureSendKey(true); }, suites.shared.get(), "customApiDomainSendKey", true},
        {[&] { settings.setEndPoint(QStringLiteral("https://a.azure")); }, suites.shared.get(), "azureEndPoint",
         QStringLiteral("https://a.azure")},
        {[&] { settings.setAutoSwitchKeyboard(false); }, suites.shared.get(), "keyboardAutoSwitch", false},
        {[&] { settings.setShortcutKey(QStringLiteral("enter")); }, suites.shared.get(), "autoCompleteShortcutKey",
         QStringLiteral("enter")},
        {[&] { settings.setAutoCompleteServiceEnabled(true); }, suites.shared.get(), "autoCompleteServiceEnabled",
         true},
        {[&] { settings.setFontSize(18); }, suites.standard.get(), "fontSize", qlonglong(18)},
        {[&] { settings.setDefaultNewChat(DefaultNewChat::casualChat); }, suites.standard.get(), "defaultNewChat",
         QStringLiteral("casualChat")},
        {[&] { settings.setDefaultSTTModel(SelectedProviderModel::withoutProvider(QStringLiteral("whisper-1"))); },
         suites.shared.get(), "defaultSTTModel", QStringLiteral(R"({"model":"whisper-1"})")},
        {[&] { settings.setOpenAICompatibleModels({QStringLiteral("a"), QStringLiteral("b")}); }, suites.shared.get(),
         "openAICompatibleModels", QStringLiteral(R"(["a","b"])")},
        {[&] { settings.setIsOpenAiValid(true); }, suites.shared.get(), "isOpenAiValid", true},
        {[&] { settings.setHttpsProxy(QStringLiteral("http://proxy:3128")); }, suites.shared.get(), "httpsProxyUrl",
         QStringLiteral("http://proxy:3128")},
        {[&] { settings.setThirdPartyDataSharingConsented(true); }, suites.standard.get(),
         "thirdPartyDataSharingConsented", true},
    };
    for (const Case &c : cases) {
        c.assign();
        EXPECT_EQ(c.store->object(QString::fromLatin1(c.key)), c.stored) << c.key;
    }
}

TEST_F(UserSettingsTest, UnreadableValuesReadAsTheDefault)
{
    struct Case {
        SettingsStore *store;
        const char *key;
        QVariant stored;
    };
    const Case cases[] = {
        {suites.standard.get(), "renderMarkdown", QStringLiteral("false")},
        {suites.standard.get(), "fontSize", QStringLiteral("12")},
        {suites.standard.get(), "fontSize", qlonglong(1) << 40},
        {suites.standard.get(), "temperature", QStringLiteral("0.5")},
        {suites.standard.get(), "defaultNewChat", QStringLiteral("CasualChat")},
        {suites.shared.get(), "defaultTTSModel", QStringLiteral("{}")},
        {suites.shared.get(), "defaultTTSModel", QStringLiteral(R"({"providerId":"x","model":"tts-1"})")},
        {suites.shared.get(), "openAICompatibleModels", QStringLiteral(R"(["a",1])")},
        {suites.shared.get(), "openAICompatibleModels", QStringLiteral(R"({"a":1})")},
        {suites.shared.get(), "whisperLanguage", 5},
    };
    for (const Case &c : cases)
        c.store->setValue(QString::fromLatin1(c.key), c.stored);
    EXPECT_TRUE(settings.renderMarkdown());
    EXPECT_EQ(settings.fontSize(), 14);
    EXPECT_EQ(settings.defaultTemperature(), 1.0);
    EXPECT_EQ(settings.defaultNewChat(), DefaultNewChat::newChat);
    EXPECT_EQ(settings.defaultTTSModel(), SelectedProviderModel::defaultTTSModel());
    EXPECT_TRUE(settings.openAICompatibleModels().isEmpty());
    EXPECT_EQ(settings.whisperLanguage(), QString());

    suites.standard->setValue(QStringLiteral("temperature"), qlonglong(2));
    EXPECT_EQ(settings.defaultTemperature(), 2.0) << "a whole number is a number";
}

// A model setting that holds no model id (bytes that are no text, control
// characters, a page of text) reads as its default instead of being shown
// as the model's name; a model id of any language is one.
TEST_F(UserSettingsTest, AModelSettingThatHoldsNoModelIdReadsAsItsDefault)
{
    const QString path = suites.dir.filePath(QStringLiteral("shared.sqlite"));
    const auto writeRaw = [&](const QVariant &value) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw-model"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.prepare(QStringLiteral("INSERT OR REPLACE INTO settings (key, type, value) "
                                                     "VALUES ('defaultModel', 'string', ?)")));
            query.addBindValue(value);
            ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw-model"));
    };
    const struct {
        const char *name;
        QVariant stored;
        const char *read;
    } cases[] = {
        {"bytes that are no text", QByteArray::fromHex("89504e470d0a1a0a0001fffe") + "garbage", "gpt-5-chat-latest"},
        {"control characters", QStringLiteral("gpt\u0001\u0002"), "gpt-5-chat-latest"},
        {"a page of text", QString(2000, QLatin1Char('x')), "gpt-5-chat-latest"},
        {"text stored as bytes", QByteArray("qwen3:8b"), "qwen3:8b"},
        {"a model of another script", QStringLiteral("深度求索-v3"), "深度求索-v3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(c.stored);
        SettingsStore shared(path); // reads the file afresh
        Credentials credentials(&suites.secrets, shared, *suites.standard);
        UserSettings fresh(*suites.standard, shared, credentials, [] { return QStringLiteral("gpt-5-chat-latest"); });
        EXPECT_EQ(fresh.defaultModel(), QString::fromUtf8(c.read));
    }
}

TEST_F(UserSettingsTest, CredentialsLiveInTheKeyring)
{
    settings.setApiKey(QStringLiteral("sk-1"));
    settings.setCloudToken(QStringLiteral("tok"));
    EXPECT_EQ(suites.secrets.read(QStringLiteral("apiKey")), QStringLiteral("sk-1"));
    EXPECT_EQ(suites.secrets.read(QStringLiteral("cloudToken")), QStringLiteral("tok"));
    EXPECT_TRUE(suites.shared->keys().isEmpty());
    EXPECT_TRUE(suites.standard->keys().isEmpty());
    EXPECT_EQ(settings.apiKey(), QStringLiteral("sk-1"));
    settings.setApiKey(QString());
    EXPECT_FALSE(suites.secrets.read(QStringLiteral("apiKey")));
}

TEST_F(UserSettingsTest, AssigningACredentialFailsLoudlyWhenTheKeyringIsDown)
{
    test::UnreachableSecretStore down;
    Credentials credentials(&down, *suites.shared, *suites.standard);
    UserSettings broken(*suites.standard, *suites.shared, credentials, {});
    EXPECT_THROW(broken.setGeminiApiKey(QStringLiteral("g-1")), SecretStoreError);
    EXPECT_TRUE(suites.shared->keys().isEmpty());
    EXPECT_EQ(broken.geminiApiKey(), QString()) << "reading never fails";
}

TEST_F(UserSettingsTest, HasLegacyApiKey)
{
    settings.setGroqApiKey(QStringLiteral("groq"));
    settings.setOllamaURL(QStringLiteral("http://localhost:11434"));
    EXPECT_FALSE(settings.hasLegacyApiKey());
    settings.setOpenAICompatibleEndpoint(QStringLiteral("https://llm.example"));
    EXPECT_TRUE(settings.hasLegacyApiKey());
    settings.setOpenAICompatibleEndpoint(QString());
    settings.setZhipuApiKey(QStringLiteral("z"));
    EXPECT_TRUE(settings.hasLegacyApiKey());
}

TEST_F(UserSettingsTest, ObserversHearEachChangeOnce)
{
    QSignalSpy font(&settings, &UserSettings::fontSizeChanged);
    QSignalSpy temperature(&settings, &UserSettings::defaultTemperatureChanged);
    QSignalSpy key(&settings, &UserSettings::claudeApikeyChanged);
    QSignalSpy dollar(&settings, &UserSettings::showDollarChanged);

    settings.setFontSize(16);
    settings.setFontSize(16);
    suites.standard->setValue(QStringLiteral("fontSize"), qlonglong(20)); // other code, same suite object
    suites.shared->setValue(QStringLiteral("fontSize"), qlonglong(30));   // same name, other suite
    suites.standard->setValue(QStringLiteral("temperature"), 0.1);
    settings.setClaudeApikey(QStringLiteral("c-1"));
    settings.setClaudeApikey(QStringLiteral("c-1"));
    settings.setShowDollar(false);

    EXPECT_EQ(font.count(), 2);
    EXPECT_EQ(temperature.count(), 1);
    EXPECT_EQ(key.count(), 1);
    EXPECT_EQ(dollar.count(), 1);
}

TEST_F(UserSettingsTest, ProxyPasswordIsKeptInTheKeyring)
{
    QSignalSpy proxy(&settings, &UserSettings::httpsProxyChanged);
    settings.setHttpsProxy(QStringLiteral("http://alice:s3cr%40t@proxy.example:3128"));
    EXPECT_EQ(settings.httpsProxy(), QStringLiteral("http://alice:s3cr%40t@proxy.example:3128"));
    EXPECT_EQ(suites.shared->stringValue(QStringLiteral("httpsProxyUrl")),
              QStringLiteral("http://alice@proxy.example:3128"));
    EXPECT_EQ(suites.secrets.read(Credentials::proxyPasswordAccount()), QStringLiteral("s3cr@t"));

    settings.setHttpsProxy(QStringLiteral("http://alice:other@proxy.example:3128")); // only the password changes
    settings.setHttpsProxy(QStringLiteral("http://proxy.example:3128"));
    EXPECT_FALSE(suites.secrets.read(Credentials::proxyPasswordAccount()));
    EXPECT_EQ(proxy.count(), 3);
}

TEST(UserSettingsTable, EveryPropertyIsObservable)
{
    const QMetaObject &meta = UserSettings::staticMetaObject;
    int settingProperties = 0;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (QLatin1String(property.name()) == QLatin1String("hasLegacyApiKey"))
            continue;
        ++settingProperties;
        EXPECT_TRUE(property.isWritable()) << property.name();
        EXPECT_TRUE(property.hasNotifySignal()) << property.name();
    }
    EXPECT_EQ(settingProperties, 75);
    EXPECT_EQ(QLatin1String(meta.property(meta.propertyOffset()).name()), QLatin1String("fontSize"));
    EXPECT_EQ(QLatin1String(meta.property(meta.propertyCount() - 2).name()),
              QLatin1String("thirdPartyDataSharingConsented"));
}
