/*
 * Moves the one-value-per-vendor settings into provider rows and sets the old values aside. The
 * table of legacy items decides which settings count as old: an item is pending while its getter
 * returns a non-empty string. The prompt lists the pending items, asks the user, and either queues
 * the migration or backs the values up without creating rows. Migration handles one item at a
 * time: insert the row, save the context, then back up the old key. Backing up empties or removes
 * the old setting, so the item is no longer pending and the question stops coming back.
 */
#include "Velmora/Providers/ProvidersMigration.h"

#include "Foundation/Error.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/AlertPresenter.h"
#include "Velmora/Providers/AzureUserPreferences.h"
#include "Velmora/Providers/LLMProviderSettings.h"

#include <QTimer>

namespace velmora {

namespace {

// Ties one old setting to its vendor. The getter is a member pointer, so the value is read when it
// is needed and not when the table is built; the key names the entry that backupLegacyKey later
// moves.
struct LegacyItem {
    QString (UserSettings::*value)() const;
    StorageKey key;
    LLMVendor vendor;
};

// The order here is the order in which rows are created. Each vendor appears once, which lets
// itemOf stop at its first match. For the OpenAI-compatible and Ollama vendors the deciding value
// is an address and not an API key, so an API key alone does not make the compatible vendor
// pending.
const QList<LegacyItem> &legacyItems()
{
    static const QList<LegacyItem> items{
        {&UserSettings::apiKey, StorageKey::apiKey, LLMVendor::openai},
        {&UserSettings::azureApiKey, StorageKey::azureApiKey, LLMVendor::azure},
        {&UserSettings::claudeApikey, StorageKey::claudeApikey, LLMVendor::anthropic},
        {&UserSettings::geminiApiKey, StorageKey::geminiApiKey, LLMVendor::gemini},
        {&UserSettings::moonshotApiKey, StorageKey::moonshotApiKey, LLMVendor::moonshot},
        {&UserSettings::openRouterApiKey, StorageKey::openRouterApiKey, LLMVendor::openRouter},
        {&UserSettings::mistralApiKey, StorageKey::mistralApiKey, LLMVendor::mistral},
        {&UserSettings::openAICompatibleEndpoint, StorageKey::openAICompatibleEndpoint, LLMVendor::openaiCompatible},
        {&UserSettings::rekaApiKey, StorageKey::rekaApiKey, LLMVendor::reka},
        {&UserSettings::ollamaURL, StorageKey::ollamaURL, LLMVendor::ollama},
        {&UserSettings::groqApiKey, StorageKey::groqApiKey, LLMVendor::groq},
        {&UserSettings::deepSeekApiKey, StorageKey::deepSeekApiKey, LLMVendor::deepSeek},
        {&UserSettings::githubModelsApiKey, StorageKey::githubModelsApiKey, LLMVendor::githubModels},
        {&UserSettings::qwenApiKey, StorageKey::qwenApiKey, LLMVendor::qwen},
        {&UserSettings::yiApiKey, StorageKey::yiApiKey, LLMVendor::yi},
        {&UserSettings::xAIApiKey, StorageKey::xAIApiKey, LLMVendor::xAI},
        {&UserSettings::zhipuApiKey, StorageKey::zhipuApiKey, LLMVendor::zhipu},
    };
    return items;
}

// The pointer leads into the static list, so it stays valid after the call. Null means the vendor
// has no legacy setting.
const LegacyItem *itemOf(LLMVendor vendor)
{
    for (const LegacyItem &item : legacyItems()) {
        if (item.vendor == vendor)
            return &item;
    }
    return nullptr;
}

} // namespace

ProvidersMigration::ProvidersMigration(UserSettings &settings, Credentials &credentials, SettingsStore &sharedSuite,
                                       AlertPresenter &alerts, QObject *parent)
    : QObject(parent), m_settings(settings), m_credentials(credentials), m_shared(sharedSuite), m_alerts(alerts)
{
}

QList<UserSettingMigrationModel> ProvidersMigration::pendingMigrationModels() const
{
    QList<UserSettingMigrationModel> pending;
    for (const LegacyItem &item : legacyItems()) {
        // Calls the getter through its member pointer. An empty result covers both a value that
        // was never set and a credential that backupLegacyKey has overwritten with an empty
        // string.
        if (!(m_settings.*item.value)().isEmpty())
            pending.append({item.vendor, rawValue(item.key)});
    }
    return pending;
}

void ProvidersMigration::promptProvidersMigration(ManagedObjectContext &context)
{
    // Checked before anything else, so a launch with nothing to migrate neither queries the
    // database nor shows an alert.
    if (pendingMigrationModels().isEmpty())
        return;
    bool providersExist = false;
    try {
        providersExist = context.count(StoredProvider::fetchRequest()) > 0;
    } catch (const std::exception &) {
        // Counted as no providers: the question is asked without the warning.
    }

    AlertPresenter::Alert question;
    question.style = AlertPresenter::Style::informational;
    question.message = tr("Providers Migration");
    question.informativeText =
        tr("We've changed how providers are kept, so that you can now create as many providers as you want. Shall we "
           "migrate the old data to the new form?");
    if (providersExist)
        question.informativeText +=
            QStringLiteral("\n\n") + tr("If you have migrated on another device, please don't migrate again.");
    // The answer is an index into these buttons, so the order they are appended in matters. With
    // existing providers it is 0 migrate, 1 delete, 2 cancel; without them it is 0 migrate, 1
    // cancel.
    question.buttons.append({tr("Migrate Providers")});
    if (providersExist)
        question.buttons.append({tr("Delete legacy settings"), true});
    question.buttons.append({tr("Cancel")});

    const int choice = m_alerts.present(question);
    if (choice == 0) {
        // The zero timer lets this function return before migration begins. The timer is bound to
        // this object and is dropped if the object is destroyed first, but the context is captured
        // by reference and must still be alive on the next turn of the event loop.
        QTimer::singleShot(0, this, [this, &context] { migrateProviders(context); });
        return;
    }
    // Index 1 means deletion only when that button was shown; without existing providers the same
    // index is Cancel, hence the second test.
    if (choice != 1 || !providersExist)
        return;
    AlertPresenter::Alert confirmation;
    confirmation.style = AlertPresenter::Style::warning;
    confirmation.message = tr("Confirm deletion of the legacy configuration");
    confirmation.informativeText =
        tr("This action will remove all old API key configurations, are you sure you want to continue?");
    confirmation.buttons = {{tr("Delete"), true}, {tr("Cancel")}};
    // Only index 0, the Delete button, goes on; any other answer leaves the old values untouched.
    if (m_alerts.present(confirmation) == 0) {
        try {
            backupAllLegacyKeys();
        } catch (const std::exception &e) {
            m_alerts.present({AlertPresenter::Style::critical, tr("Migration Failed"), errorMessage(e), {{tr("OK")}}});
        }
    }
}

void ProvidersMigration::migrateProviders(ManagedObjectContext &context)
{
    try {
        // The list is a snapshot taken before the first row is made, so backing up a key inside
        // the loop does not disturb the iteration.
        for (const UserSettingMigrationModel &item : pendingMigrationModels()) {
            migrateProvider(item.vendor, context);
            // Saving comes before the backup. If the save throws, the old value is still in place
            // and the item is offered again at the next prompt; items finished earlier in the loop
            // keep their rows and are no longer pending.
            context.save();
            backupLegacyKey(item.originKey);
        }
    } catch (const std::exception &e) {
        m_alerts.present({AlertPresenter::Style::critical, tr("Migration Failed"), errorMessage(e), {{tr("OK")}}});
        return;
    }
    m_alerts.present({AlertPresenter::Style::informational, tr("Migration Succeed!"), QString(), {{tr("OK")}}});
}

QString ProvidersMigration::compatibleBaseURL(const QString &endpoint, const QString &path)
{
    static const QString completions = QStringLiteral("/chat/completions");
    QString joined = endpoint.trimmed() + path.trimmed();
    if (joined.endsWith(completions))
        return joined.remove(completions);
    // An endpoint that already names the version keeps it once.
    if (joined.endsWith(u"/v1"))
        return joined;
    return joined + QStringLiteral("/v1");
}

void ProvidersMigration::migrateProvider(LLMVendor vendor, ManagedObjectContext &context)
{
    const QString name = displayName(vendor);
    // The two vendors configured by an address get their own row type here; the others fall
    // through to the API key path below.
    switch (vendor) {
    case LLMVendor::openaiCompatible: {
        const OpenAICompatibleSettings settings(
            name, vendor, compatibleBaseURL(m_settings.openAICompatibleEndpoint(), m_settings.openAICompatiblePath()),
            m_settings.openAICompatibleHeader(), m_settings.openAICompatibleApiKey(),
            m_settings.openAICompatibleModels(), false);
        insertProviderRow(settings, context);
        return;
    }
    case LLMVendor::ollama:
        insertProviderRow(OpenAICompatibleSettings(name, vendor, m_settings.ollamaURL()), context);
        return;
    default:
        break;
    }
    const LegacyItem *item = itemOf(vendor);
    // Nothing is inserted for a vendor that has no table entry or does not use API key settings.
    if (!item || !usesAPIKeySettings(vendor))
        return;
    // Reads the key through the same getter that made the item pending, so migrateProvider must
    // run before backupLegacyKey clears it.
    APIKeyProviderSettings settings(name, vendor, std::nullopt, (m_settings.*item->value)());
    if (vendor == LLMVendor::openai) {
        settings.customDomain = m_settings.customApiDomain();
        // The old choice of sending the key to that domain goes with it.
        if (!settings.customDomain->isEmpty())
            settings.allowInsecureSendKey = m_settings.insecureSendKey();
    }
    else if (vendor == LLMVendor::anthropic)
        settings.customDomain = m_settings.claudeCustomDomain();
    else if (vendor == LLMVendor::azure) {
        // The Azure endpoint is stored in the custom domain field, and the model mapping comes
        // from the shared suite instead of the user settings.
        settings.customDomain = m_settings.endPoint();
        settings.modelMapping = AzureUserPreferences(m_shared).models();
    }
    insertProviderRow(settings, context);
}

// Only the entry named by the key is moved. Companion settings that migrateProvider also reads,
// such as a custom domain or the compatible path and header, stay where they are.
void ProvidersMigration::backupLegacyKey(const QString &key)
{
    const QString backup = QStringLiteral("backup_") + key;
    const std::optional<StorageKey> storageKey = storageKeyFromRawValue(key);
    if (storageKey && isCredential(*storageKey)) {
        const QString value = m_credentials.value(*storageKey);
        // The backup is written before the old value is cleared, so an exception from the write
        // leaves the credential intact.
        m_credentials.secrets().write(backup, value);
        m_credentials.setValue(*storageKey, QString());
        return;
    }
    // Reached for ordinary settings and for a key that matches no StorageKey. The stored object is
    // copied as it is, without conversion to a string, and removed only afterwards.
    m_shared.setValue(backup, m_shared.object(key));
    m_shared.remove(key);
}

void ProvidersMigration::backupAllLegacyKeys()
{
    for (const UserSettingMigrationModel &item : pendingMigrationModels())
        backupLegacyKey(item.originKey);
}

} // namespace velmora
