// The single-provider settings of earlier versions become provider rows.
#include "Velmora/Persistence/StoreFixture.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Preferences/PreferencesTestSupport.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/AlertPresenter.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/ProvidersMigration.h"

#include "support/Await.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

using namespace velmora;

namespace {

// Answers each alert with the next scripted button and keeps what it was shown.
class ScriptedAlerts : public AlertPresenter {
public:
    // Returns the index of the chosen button. Once the script runs out, the last button is taken,
    // which is Cancel in the migration questions: with two buttons the result is 1. A test that
    // scripts nothing therefore cancels.
    int present(const Alert &alert) override
    {
        shown.append(alert);
        return answers.isEmpty() ? int(alert.buttons.size()) - 1 : answers.takeFirst();
    }
    QList<int> answers;
    QList<Alert> shown;
};

// Puts title and role into one string, so a single comparison covers the texts, the order and
// which buttons are destructive.
QStringList titles(const AlertPresenter::Alert &alert)
{
    QStringList list;
    for (const auto &button : alert.buttons)
        list.append(button.title + (button.destructive ? QStringLiteral(" (destructive)") : QString()));
    return list;
}

const QString kQuestion = QStringLiteral(
    "We've changed how providers are kept, so that you can now create as many providers as you want. Shall we "
    "migrate the old data to the new form?");

class Migration : public testing::Test {
protected:
    std::vector<std::shared_ptr<StoredProvider>> rows()
    {
        return store.context().fetch<StoredProvider>(StoredProvider::fetchRequest());
    }
    // Gives nullopt if there is not exactly one row, so a test that expects one provider also
    // fails when a second was created.
    std::optional<LLMProviderSettings> onlyProvider()
    {
        auto all = rows();
        if (all.size() != 1)
            return std::nullopt;
        return LLMProviderSettings::fromProvider(*all.front());
    }

    // Declaration order matters: settings and migration are built from the suites and the alerts
    // above them. There are two secret stores: suites.secrets holds the old keys and their
    // backups, while store.secrets() belongs to the provider rows.
    test::TestSuites suites;
    UserSettings settings{*suites.standard, *suites.shared, *suites.credentials, [] { return QStringLiteral("gpt-5"); }};
    test::StoreFixture store;
    ScriptedAlerts alerts;
    ProvidersMigration migration{settings, *suites.credentials, *suites.shared, alerts};
};

TEST_F(Migration, NothingToMigrateShowsNothing)
{
    migration.promptProvidersMigration(store.context());
    EXPECT_TRUE(alerts.shown.isEmpty());
    // Without old values the context must stay untouched, so that merely asking causes no save.
    EXPECT_FALSE(store.context().hasChanges());
    EXPECT_TRUE(rows().empty());
}

TEST_F(Migration, OneOpenAIKeyBecomesOneProvider)
{
    settings.setApiKey(QStringLiteral("sk-old"));
    settings.setCustomApiDomain(QStringLiteral("proxy.example"));
    settings.setInsecureSendKey(true);
    // Key, domain and the insecure choice all belong to OpenAI and make one pending item, listed
    // under the name of the key setting.
    ASSERT_EQ(migration.pendingMigrationModels(),
              (QList<UserSettingMigrationModel>{{LLMVendor::openai, QStringLiteral("apiKey")}}));

    // Index 0 is "Migrate Providers", the first button.
    alerts.answers = {0};
    migration.promptProvidersMigration(store.context());
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].style, AlertPresenter::Style::informational);
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Providers Migration"));
    EXPECT_EQ(alerts.shown[0].informativeText, kQuestion);
    EXPECT_EQ(titles(alerts.shown[0]), (QStringList{"Migrate Providers", "Cancel"}));
    EXPECT_TRUE(rows().empty()) << "migration starts on the next turn";

    // Runs the event loop until the deferred migration reports its result. Checking the rows
    // earlier would find none.
    ASSERT_TRUE(test::spinUntil([&] { return alerts.shown.size() == 2; }));
    EXPECT_EQ(alerts.shown[1].message, QStringLiteral("Migration Succeed!"));
    EXPECT_TRUE(alerts.shown[1].informativeText.isEmpty());

    const auto provider = onlyProvider();
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->kind(), LLMVendor::openai);
    APIKeyProviderSettings expected(QStringLiteral("OpenAI"), LLMVendor::openai, QStringLiteral("proxy.example"),
                                    QStringLiteral("sk-old"));
    expected.allowInsecureSendKey = true; // the old choice for that domain goes with it
    EXPECT_EQ(*provider->as<APIKeyProviderSettings>(), expected);
    // No pending changes means that the migration has saved the new row itself.
    EXPECT_FALSE(store.context().hasChanges());
    EXPECT_EQ(settings.apiKey(), QString());
    // The old key is moved, not thrown away: the setting now reads as empty and the value remains
    // under its name with the prefix "backup_".
    EXPECT_EQ(suites.secrets.read(QStringLiteral("backup_apiKey")), QStringLiteral("sk-old"));
    EXPECT_TRUE(migration.pendingMigrationModels().isEmpty());
}

TEST_F(Migration, EveryKindOfOldValue)
{
    settings.setAzureApiKey(QStringLiteral("az"));
    settings.setEndPoint(QStringLiteral("https://res.openai.azure.com"));
    // Written directly into the shared suite, as a map from deployment to model. It must arrive as
    // the modelMapping of the Azure provider.
    suites.shared->setValue(QStringLiteral("azureModels"), QVariantMap{{QStringLiteral("dep"), QStringLiteral("gpt-4o")}});
    settings.setOpenAICompatibleEndpoint(QStringLiteral(" https://h.example "));
    settings.setOpenAICompatiblePath(QStringLiteral("/v1/chat/completions"));
    settings.setOpenAICompatibleHeader(QStringLiteral("X-Key"));
    settings.setOpenAICompatibleApiKey(QStringLiteral("ck"));
    settings.setOpenAICompatibleModels({QStringLiteral("m1")});
    settings.setOllamaURL(QStringLiteral(" http://127.0.0.1:11434 "));
    settings.setYiApiKey(QStringLiteral("   "));
    // Four items, one per vendor: azure, openaiCompatible, ollama and yi. The five compatible
    // values count as one item, and so do the three for Azure.
    EXPECT_EQ(migration.pendingMigrationModels().size(), 4) << "a value of blanks counts";

    // Called directly, without the question, and it works synchronously: the result alert is there
    // as soon as the call returns.
    migration.migrateProviders(store.context());
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Migration Succeed!"));
    // Keyed by vendor, so the checks do not depend on the order in which the rows are fetched.
    std::map<QString, LLMProviderSettings> byVendor;
    for (const auto &row : rows())
        byVendor.emplace(*row->vendor(), *LLMProviderSettings::fromProvider(*row));
    ASSERT_EQ(byVendor.size(), 4);
    EXPECT_EQ(*byVendor.at(QStringLiteral("azure")).as<APIKeyProviderSettings>(),
              APIKeyProviderSettings(QStringLiteral("Azure"), LLMVendor::azure, QStringLiteral("https://res.openai.azure.com"),
                                     QStringLiteral("az"), std::nullopt,
                                     QMap<QString, QString>{{QStringLiteral("dep"), QStringLiteral("gpt-4o")}}));
    EXPECT_EQ(*byVendor.at(QStringLiteral("openaiCompatible")).as<OpenAICompatibleSettings>(),
              OpenAICompatibleSettings(QStringLiteral("OpenAI Compatible"), LLMVendor::openaiCompatible,
                                       QStringLiteral("https://h.example/v1"), QStringLiteral("X-Key"), QStringLiteral("ck"),
                                       QStringList{QStringLiteral("m1")}));
    // In contrast to the compatible endpoint, the Ollama address is taken over with its blanks,
    // and so is the Yi key below.
    EXPECT_EQ(byVendor.at(QStringLiteral("ollama")).as<OpenAICompatibleSettings>()->baseURL,
              QStringLiteral(" http://127.0.0.1:11434 "));
    EXPECT_EQ(byVendor.at(QStringLiteral("yi")).as<APIKeyProviderSettings>()->key, QStringLiteral("   "));

    // Each backup stays in the kind of storage its value came from, plain values in the shared
    // suite and keys in the secret store, and it holds the raw text with its blanks.
    EXPECT_EQ(suites.shared->stringValue(QStringLiteral("backup_openAICompatibleEndpoint")), QStringLiteral(" https://h.example "));
    EXPECT_FALSE(suites.shared->contains(QStringLiteral("openAICompatibleEndpoint")));
    EXPECT_EQ(suites.shared->stringValue(QStringLiteral("backup_ollamaURL")), QStringLiteral(" http://127.0.0.1:11434 "));
    EXPECT_EQ(suites.secrets.read(QStringLiteral("backup_azureApiKey")), QStringLiteral("az"));
    EXPECT_EQ(suites.secrets.read(QStringLiteral("azureApiKey")), std::nullopt);
}

TEST_F(Migration, AFailureStopsAtThatItem)
{
    settings.setApiKey(QStringLiteral("k1"));
    settings.setAzureApiKey(QStringLiteral("k2"));
    settings.setClaudeApikey(QStringLiteral("k3"));
    settings.setGeminiApiKey(QStringLiteral("k4"));
    int saves = 0;
    // Saves happen provider by provider. After the second one the secret store starts to fail, so
    // OpenAI and Azure are complete and the third item, Anthropic, cannot store its key.
    QObject::connect(&store.context(), &ManagedObjectContext::didSave, &store.context(), [&] {
        if (++saves == 2)
            store.secrets().failing = true; // the keyring goes away before the third provider's key
    });
    migration.migrateProviders(store.context());
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].style, AlertPresenter::Style::critical);
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Migration Failed"));
    EXPECT_FALSE(alerts.shown[0].informativeText.isEmpty());

    store.secrets().failing = false;
    // The failed third save does not emit didSave, so the counter stays at 2.
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(suites.secrets.read(QStringLiteral("backup_apiKey")), QStringLiteral("k1"));
    EXPECT_EQ(suites.secrets.read(QStringLiteral("backup_azureApiKey")), QStringLiteral("k2"));
    // The failed item keeps its old value, and Gemini after it was not tried. Both remain pending,
    // so a later run can go on from there without repeating the first two.
    EXPECT_EQ(migration.pendingMigrationModels(),
              (QList<UserSettingMigrationModel>{{LLMVendor::anthropic, QStringLiteral("claudeApikey")},
                                                {LLMVendor::gemini, QStringLiteral("geminiApiKey")}}));
}

TEST_F(Migration, WithProvidersPresentTheOldValuesCanBeSetAside)
{
    insertProviderRow(APIKeyProviderSettings(QStringLiteral("Groq"), LLMVendor::groq), store.context());
    store.context().save();
    settings.setApiKey(QStringLiteral("k1"));
    settings.setOllamaURL(QStringLiteral("http://o"));

    // With a provider present the question has three buttons: 1 picks the deletion of the old
    // settings, then 0 confirms it in the second alert.
    alerts.answers = {1, 0};
    migration.promptProvidersMigration(store.context());
    // Unlike the migration, the confirmation comes within the same call, so no event loop is
    // needed here.
    ASSERT_EQ(alerts.shown.size(), 2);
    EXPECT_EQ(alerts.shown[0].informativeText,
              kQuestion + QStringLiteral("\n\nIf you have migrated on another device, please don't migrate again."));
    EXPECT_EQ(titles(alerts.shown[0]), (QStringList{"Migrate Providers", "Delete legacy settings (destructive)", "Cancel"}));
    EXPECT_EQ(alerts.shown[1].style, AlertPresenter::Style::warning);
    EXPECT_EQ(alerts.shown[1].message, QStringLiteral("Confirm deletion of the legacy configuration"));
    EXPECT_EQ(alerts.shown[1].informativeText,
              QStringLiteral("This action will remove all old API key configurations, are you sure you want to continue?"));
    EXPECT_EQ(titles(alerts.shown[1]), (QStringList{"Delete (destructive)", "Cancel"}));

    EXPECT_EQ(rows().size(), 1u) << "no provider is created";
    // Deletion empties the old settings but keeps their values under the backup names, just as a
    // migration does.
    EXPECT_TRUE(migration.pendingMigrationModels().isEmpty());
    EXPECT_EQ(suites.secrets.read(QStringLiteral("backup_apiKey")), QStringLiteral("k1"));
    EXPECT_EQ(suites.shared->stringValue(QStringLiteral("backup_ollamaURL")), QStringLiteral("http://o"));
    // Gives a deferred migration time to show itself. The count of alerts must still be 2
    // afterwards.
    test::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(alerts.shown.size(), 2);
}

TEST_F(Migration, CancelKeepsEverything)
{
    settings.setApiKey(QStringLiteral("k1"));
    // No answer is scripted, so the last button, Cancel, is taken.
    migration.promptProvidersMigration(store.context());
    test::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(alerts.shown.size(), 1);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(migration.pendingMigrationModels().size(), 1);
}

TEST(MigrationURLs, CompatibleBaseURL)
{
    struct Case {
        const char *endpoint;
        const char *path;
        const char *expected;
    };
    const Case cases[] = {
        {"https://h.example", "/v1/chat/completions", "https://h.example/v1"},
        {"  https://h.example \n", "", "https://h.example/v1"},
        {"https://h.example/v1/chat/completions", "", "https://h.example/v1"},
        {"https://h.example/v1", "", "https://h.example/v1"},
        {"https://h.example", "/api", "https://h.example/api/v1"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ProvidersMigration::compatibleBaseURL(QString::fromUtf8(c.endpoint), QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.expected))
            << c.endpoint << " + " << c.path;
    }
}

} // namespace
