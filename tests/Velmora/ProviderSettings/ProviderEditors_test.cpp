// The provider editors without a window: what each vendor's page shows, how
// fields are stored, saving new and edited providers (the automatic save, a
// keyring that refuses the key), names of new rows, custom models, the
// model-fetch sheet's rows and the deployments.
#include "ProviderSettingsFixture.h"

#include "Velmora/ProviderSettings/CompatibleProviderEditor.h"
#include "Velmora/ProviderSettings/EndpointAddress.h"
#include "Velmora/ProviderSettings/KeyBasedProviderEditor.h"
#include "Velmora/ProviderSettings/ProviderNaming.h"
#include "Velmora/ProviderSettings/ProviderRows.h"

#include "support/Await.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

#include "support/QtPrinters.h"

using namespace velmora;
using velmora::test::ProviderSettingsFixture;

namespace {

// Opens the page of a provider that is not stored yet: the arguments name a vendor and nothing
// else. The fixture has no row for it until the page is saved.
std::unique_ptr<KeyBasedProviderEditor> newKeyBased(ProviderSettingsFixture &f, LLMVendor vendor)
{
    auto editor = std::make_unique<KeyBasedProviderEditor>(ProviderEditor::Arguments{vendor, std::nullopt, std::nullopt, false},
                                                           std::nullopt, f.environment());
    editor->appear();
    return editor;
}

// The counterpart for vendors reached through a typed address, here Ollama and the OpenAI- and
// Claude-compatible ones.
std::unique_ptr<CompatibleProviderEditor> newCompatible(ProviderSettingsFixture &f, LLMVendor vendor)
{
    auto editor = std::make_unique<CompatibleProviderEditor>(
        ProviderEditor::Arguments{vendor, std::nullopt, std::nullopt, false}, std::nullopt, f.environment());
    editor->appear();
    return editor;
}

// Opens a stored row through makeEditor(), which returns the editor as a general type. If it is
// not the class asked for, the cast gives null and the returned pointer is empty, so a test should
// check it before use. The returned pointer owns the editor.
template<class Editor>
std::unique_ptr<Editor> editorOf(ProviderSettingsFixture &f, const std::shared_ptr<StoredProvider> &row)
{
    return std::unique_ptr<Editor>(qobject_cast<Editor *>(makeEditor(row, f.environment(), nullptr)));
}

} // namespace

// The new name is the vendor's display name followed by one more than the largest suffix in use. A
// row of the vendor without a usable suffix counts as 1, so a single such row already leads to -2,
// and only a vendor without rows gets the bare name.
TEST(ProviderNaming, NewRowsCountOnFromTheLargestSuffixOfTheirVendor)
{
    using Rows = std::vector<StoredProviderName>;
    const auto openai = [](const char *name) { return StoredProviderName{QStringLiteral("openai"), QString::fromUtf8(name)}; };
    // Only the piece after the last dash is read, whatever stands before it: x-+9 gives 9 and so
    // OpenAI-10. The pieces 3a and " 4" are not numbers, and a number too large for 64 bits is
    // treated the same way. The last case adds 1 to the largest signed 64-bit value, so the result
    // must not be computed in that type, where it would overflow.
    struct Case {
        const char *what;
        Rows rows;
        const char *expected;
    } cases[] = {
        {"no row of the vendor", {{QStringLiteral("groq"), QStringLiteral("OpenAI-7")}}, "OpenAI"},
        {"the display name and -3", {openai("OpenAI"), openai("OpenAI-3")}, "OpenAI-4"},
        {"no numeric last piece", {openai("OpenAI"), openai("Work"), openai("a-b")}, "OpenAI-2"},
        {"a signed piece counts", {openai("x-+9"), openai("OpenAI-2")}, "OpenAI-10"},
        {"not digits only", {openai("OpenAI-3a"), openai("OpenAI- 4")}, "OpenAI-2"},
        {"beyond 64 bits is no number", {openai("x-99999999999999999999"), openai("OpenAI-5")}, "OpenAI-6"},
        {"a row without a vendor never matches", {{std::nullopt, QStringLiteral("OpenAI-9")}}, "OpenAI"},
        {"a row without a name still counts", {{QStringLiteral("openai"), std::nullopt}}, "OpenAI-2"},
        {"the largest 64-bit suffix", {openai("x-9223372036854775807")}, "OpenAI-9223372036854775808"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(uniqueProviderName(LLMVendor::openai, c.rows), QString::fromUtf8(c.expected)) << c.what;
}

TEST(EndpointAddress, TypedAddressesTakeOneForm)
{
    struct Case {
        const char *typed;
        const char *expected;
    } endpoints[] = {
        {"", ""},
        {"   ", ""},
        {"api.example.org/v1/", "https://api.example.org/v1"},
        {" HTTPS://Proxy.example.org// ", "https://Proxy.example.org"},
        {"http://10.0.0.2:8080/v1", "http://10.0.0.2:8080/v1"},
        {"localhost:11434", "http://localhost:11434"},
        {"127.0.0.1:8000/v1", "http://127.0.0.1:8000/v1"},
        {"[::1]:8000", "http://[::1]:8000"},
        {"https://host/v1/v1/", "https://host/v1"},
        {"https://host/v1/chat/completions", "https://host/v1"},
        {"https://host/openai/v1", "https://host/openai/v1"},
    };
    for (const auto &c : endpoints)
        EXPECT_EQ(normalizedEndpointAddress(QString::fromUtf8(c.typed)), QString::fromUtf8(c.expected)) << c.typed;

    struct Domain {
        const char *typed;
        bool stripVersion;
        const char *expected;
    } domains[] = {
        {"https://proxy.example.org/", false, "proxy.example.org"},
        {"https://proxy.example.org/api//", false, "proxy.example.org/api"},
        {"http://proxy.example.org/", false, "http://proxy.example.org/"},
        {"proxy.example.org/", false, "proxy.example.org/"},
        {"https://proxy.example.org/v1/", true, "proxy.example.org"},
        {"https://proxy.example.org/v1/", false, "proxy.example.org/v1"},
        {"HTTPS://proxy.example.org/", false, "HTTPS://proxy.example.org/"},
    };
    for (const auto &c : domains)
        EXPECT_EQ(normalizedCustomDomain(QString::fromUtf8(c.typed), c.stripVersion), QString::fromUtf8(c.expected))
            << c.typed;
}

TEST(KeyBasedEditor, EachVendorShowsItsOwnRowsAndSections)
{
    ProviderSettingsFixture f;
    // The flags stand in the order in which they are compared below. They sit in the table by
    // position, so a new flag has to be added at the same place in each row.
    struct Case {
        LLMVendor vendor;
        bool customDomain, responses, deployments, mapping, customModels, browse;
    } cases[] = {
        {LLMVendor::openai, true, true, false, false, true, true},
        {LLMVendor::anthropic, true, false, false, false, true, true},
        {LLMVendor::gemini, false, false, false, false, true, true},
        {LLMVendor::azure, true, false, true, true, false, false},
        {LLMVendor::volcano, false, false, true, false, false, false},
        {LLMVendor::openRouter, false, false, false, false, true, true},
        {LLMVendor::volcanoBots, false, false, false, false, true, false},
        {LLMVendor::siliconflow, false, false, false, false, true, false},
        {LLMVendor::minimax, false, false, false, false, true, false},
        {LLMVendor::deepSeek, false, false, false, false, false, false},
        {LLMVendor::mistral, false, false, false, false, false, false},
        {LLMVendor::nvidia, false, false, false, false, false, false},
        {LLMVendor::elevenLabs, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        auto editor = newKeyBased(f, c.vendor);
        const QString name = rawValue(c.vendor);
        // The checks after this one depend on the page having settings, so a vendor without them
        // ends the test here.
        ASSERT_TRUE(editor->hasSettings()) << name.toStdString();
        EXPECT_EQ(editor->name(), displayName(c.vendor)) << name.toStdString();
        EXPECT_EQ(editor->showCustomDomain(), c.customDomain) << name.toStdString();
        EXPECT_EQ(editor->showResponsesToggle(), c.responses) << name.toStdString();
        EXPECT_EQ(editor->showDeployments(), c.deployments) << name.toStdString();
        // This is about whether a mapping exists, not whether the vendor can have one. Volcano
        // shows deployments but starts without a mapping, while Azure starts with one.
        EXPECT_EQ(editor->hasModelMapping(), c.mapping) << name.toStdString();
        EXPECT_EQ(editor->showCustomModels(), c.customModels) << name.toStdString();
        EXPECT_EQ(editor->showBrowse(), c.browse) << name.toStdString();
        // No key has been typed yet, which keeps both Save and the check closed for each vendor in
        // the table.
        EXPECT_FALSE(editor->canSave()) << name.toStdString();
        EXPECT_FALSE(editor->canValidate()) << name.toStdString();
    }
    // OpenAI's Responses switch starts on; openRouter and volcanoBots start
    // with an empty custom list, OpenAI without one.
    EXPECT_TRUE(newKeyBased(f, LLMVendor::openai)->useResponsesAPI());
    // An empty list and no list at all are different values here, and the two comparisons tell
    // them apart.
    EXPECT_EQ(newKeyBased(f, LLMVendor::openRouter)->settings()->customModels, QStringList());
    EXPECT_EQ(newKeyBased(f, LLMVendor::openai)->settings()->customModels, std::nullopt);
}

TEST(CompatibleEditor, EachVendorShowsItsOwnRows)
{
    ProviderSettingsFixture f;
    auto ollama = newCompatible(f, LLMVendor::ollama);
    // Ollama takes no key, so the key, the header name that would carry it and the other optional
    // rows stay hidden.
    EXPECT_FALSE(ollama->showKey());
    EXPECT_FALSE(ollama->showHeader());
    EXPECT_FALSE(ollama->showResponsesToggle());
    EXPECT_FALSE(ollama->showCustomModels());
    EXPECT_EQ(ollama->name(), QStringLiteral("Ollama"));

    auto claude = newCompatible(f, LLMVendor::claudeCompatible);
    EXPECT_TRUE(claude->showKey());
    EXPECT_TRUE(claude->showHeader());
    EXPECT_FALSE(claude->showResponsesToggle());
    EXPECT_TRUE(claude->showCustomModels());
    EXPECT_TRUE(claude->showBrowse());

    auto compatible = newCompatible(f, LLMVendor::openaiCompatible);
    EXPECT_TRUE(compatible->showResponsesToggle());
    // The switch starts off here, the opposite of OpenAI's own page.
    EXPECT_FALSE(compatible->useResponsesAPI());
    EXPECT_FALSE(compatible->canSave());
    compatible->setBaseURL(QStringLiteral("  \t"));
    EXPECT_FALSE(compatible->canSave()) << "white space is no address";
    EXPECT_FALSE(compatible->canValidate());
    // Called although canSave() is false: save() has to keep the rule itself and not rely on a
    // disabled button.
    compatible->save();
    EXPECT_TRUE(f.rows().empty()) << "a blank address is never stored";

    compatible->setBaseURL(QStringLiteral("llm.example.org/v1/"));
    EXPECT_TRUE(compatible->canSave());
    // The address shown for the request is built from the normalised form: https is added and the
    // last slash dropped before /chat/completions is appended.
    EXPECT_EQ(compatible->requestURL(), QStringLiteral("https://llm.example.org/v1/chat/completions"));
    compatible->save();
    EXPECT_EQ(compatible->baseURL(), QStringLiteral("llm.example.org/v1/")) << "the field keeps the text as typed";
    ASSERT_EQ(f.rows().size(), 1u);
    EXPECT_EQ(LLMProviderSettings::fromProvider(*f.rows().front())->as<OpenAICompatibleSettings>()->baseURL,
              QStringLiteral("https://llm.example.org/v1"));
}

TEST(KeyBasedEditor, FieldsAreStoredTheWayTheyAreUsed)
{
    ProviderSettingsFixture f;
    auto editor = newKeyBased(f, LLMVendor::openai);
    // The spaces and tabs at both ends go, and the space inside the key stays.
    editor->setKey(QStringLiteral(" \tsk-a b\t "));
    EXPECT_EQ(editor->key(), QStringLiteral("sk-a b"));
    // A key of nothing but spaces ends up empty, which closes Save and the check again. Qt treats
    // a null and an empty string as equal, so the comparison accepts either.
    editor->setKey(QStringLiteral("   "));
    EXPECT_EQ(editor->key(), QString());
    EXPECT_FALSE(editor->canSave());
    EXPECT_FALSE(editor->canValidate());
    editor->setKey(QStringLiteral("k"));
    EXPECT_TRUE(editor->canSave());

    editor->setCustomDomain(QStringLiteral("https://proxy.example.org/v1/"));
    EXPECT_EQ(editor->customDomain(), QStringLiteral("https://proxy.example.org/v1/")) << "kept as typed";
    // The typed /v1 is not doubled. The domain is reduced to proxy.example.org, and the request
    // address then adds https, /v1 and the path of the API in use.
    EXPECT_EQ(editor->requestURL(), QStringLiteral("https://proxy.example.org/v1/responses"));
    editor->save();
    ASSERT_EQ(f.rows().size(), 1u);
    // What is stored is the short form, without scheme, version or slash, while the page still
    // shows the typed text.
    EXPECT_EQ(LLMProviderSettings::fromProvider(*f.rows().front())->as<APIKeyProviderSettings>()->customDomain,
              QStringLiteral("proxy.example.org"));
    // The switch changes only the end of the path, from /responses to /chat/completions; the
    // domain part stays.
    editor->setUseResponsesAPI(false);
    EXPECT_EQ(editor->requestURL(), QStringLiteral("https://proxy.example.org/v1/chat/completions"));
    editor->setCustomDomain(QStringLiteral("http://10.1.1.1:8000/"));
    EXPECT_EQ(editor->customDomain(), QStringLiteral("http://10.1.1.1:8000/"));
    editor->setCustomDomain(QString());
    EXPECT_TRUE(editor->showCustomDomain()) << "an emptied domain keeps its row";
    // Without a domain there is no request address to show.
    EXPECT_EQ(editor->requestURL(), QString());

    // Azure's page uses the same fixture, so the store now holds the OpenAI row as well.
    auto azure = newKeyBased(f, LLMVendor::azure);
    azure->setKey(QStringLiteral("k"));
    azure->setCustomDomain(QStringLiteral("https://res.openai.azure.com/"));
    azure->save();
    // The row is found by its vendor, so the test does not depend on the order of the rows.
    for (const auto &row : f.rows()) {
        if (row->vendor() == QStringLiteral("azure")) {
            EXPECT_EQ(LLMProviderSettings::fromProvider(*row)->as<APIKeyProviderSettings>()->customDomain,
                      QStringLiteral("res.openai.azure.com"));
        }
    }
}

// The automatic save stores an address in its one form but never writes that
// form back into the field: the field reads the editor again after every
// change, and the user's next keystroke lands at the end of what it shows.
TEST(ProviderEditor, TheAutomaticSaveNeverRewritesTheAddressBeingTyped)
{
    ProviderSettingsFixture f;
    // The defaults are copied and completed with a base address, so the row is valid from the
    // start and a change to it can trigger the automatic save. The keyed provider below gets its
    // key for the same reason.
    OpenAICompatibleSettings endpoint = *defaultSettings(LLMVendor::openaiCompatible).as<OpenAICompatibleSettings>();
    endpoint.baseURL = QStringLiteral("https://api.example.com/v1");
    const auto endpointRow =
        f.storedProvider(LLMProviderSettings::compatible(LLMVendor::openaiCompatible, endpoint), QStringLiteral("Mine"));
    APIKeyProviderSettings keyed = *defaultSettings(LLMVendor::anthropic).as<APIKeyProviderSettings>();
    keyed.key = QStringLiteral("sk-ant");
    const auto keyedRow = f.storedProvider(LLMProviderSettings(LLMVendor::anthropic, keyed), QStringLiteral("Proxy"));

    auto compatible = editorOf<CompatibleProviderEditor>(f, endpointRow);
    auto keyBased = editorOf<KeyBasedProviderEditor>(f, keyedRow);
    ASSERT_TRUE(compatible && keyBased);
    // The two pages have no common way to reach their address, so each entry supplies functions to
    // read it, type it and look up what is stored. They capture by reference and must not outlive
    // the editors and rows above. The stored value is read from the row, not from the editor, so
    // it shows only what a save has written.
    struct Field {
        ProviderEditor *editor;
        std::function<QString()> text;
        std::function<void(const QString &)> type;
        std::function<std::optional<QString>()> stored;
    } fields[] = {
        {compatible.get(), [&] { return compatible->baseURL(); }, [&](const QString &t) { compatible->setBaseURL(t); },
         [&]() -> std::optional<QString> {
             return LLMProviderSettings::fromProvider(*endpointRow)->as<OpenAICompatibleSettings>()->baseURL;
         }},
        {keyBased.get(), [&] { return keyBased->customDomain(); }, [&](const QString &t) { keyBased->setCustomDomain(t); },
         [&] { return LLMProviderSettings::fromProvider(*keyedRow)->as<APIKeyProviderSettings>()->customDomain; }},
    };
    // The same typed text is stored in two forms: the base address keeps its https, the custom
    // domain loses it.
    const QString expected[] = {QStringLiteral("https://api.example.com/v2"), QStringLiteral("api.example.com/v2")};
    for (int i = 0; i < 2; ++i) {
        Field &field = fields[i];
        // A spy for each page, connected before the first keystroke, since its automatic save is
        // the event to wait for. Nothing in this test calls save().
        QSignalSpy saved(field.editor, &ProviderEditor::saved);
        // "v1" deleted back to the slash; the save runs while the user pauses.
        field.type(QStringLiteral("https://api.example.com/"));
        ASSERT_TRUE(saved.wait(2000)) << i;
        EXPECT_EQ(field.text(), QStringLiteral("https://api.example.com/")) << i;
        field.type(field.text() + QStringLiteral("v2"));
        ASSERT_TRUE(saved.wait(2000)) << i;
        EXPECT_EQ(field.text(), QStringLiteral("https://api.example.com/v2")) << i;
        EXPECT_EQ(field.stored(), expected[i]) << i;
    }
}

TEST(ProviderEditor, AddingStoresNewRowsNamedAfterTheVendor)
{
    ProviderSettingsFixture f;
    // A row of another vendor with a high suffix. If it were counted, the first OpenAI row would
    // be called OpenAI-10.
    f.storedProvider(defaultSettings(LLMVendor::groq), QStringLiteral("Groq-9"));
    QSignalSpy saved(&f.bus, &NotificationBus::providerPostSave);
    QSignalSpy deselect(&f.bus, &NotificationBus::deselectSettingsProvider);
    // Keeps the order of the fixture's rows. The checks on rows[0] below rely on the newer row
    // coming first.
    auto openaiRows = [&f] {
        QList<std::shared_ptr<StoredProvider>> rows;
        for (const auto &row : f.rows())
            if (row->vendor() == QStringLiteral("openai"))
                rows << row;
        return rows;
    };
    // Reads the key through fromProvider(), which puts the settings back together with the stored
    // secret. Settings that cannot be read give an empty key, so a comparison fails instead of the
    // test crashing.
    auto keyOf = [](const std::shared_ptr<StoredProvider> &row) {
        const auto settings = LLMProviderSettings::fromProvider(*row);
        return settings ? settings->as<APIKeyProviderSettings>()->key : QString();
    };

    auto editor = newKeyBased(f, LLMVendor::openai);
    editor->setKey(QStringLiteral("sk-one"));
    // A name set on a page that adds a provider is not used for the row, which gets a generated
    // one.
    editor->setName(QStringLiteral("Ignored"));
    editor->save();
    // A second Save on the same page (a corrected key, or a second click)
    // updates the provider the first one stored.
    editor->setKey(QStringLiteral("sk-two"));
    editor->save();
    EXPECT_FALSE(editor->showError()) << editor->errorMessage().toStdString();
    EXPECT_EQ(saved.count(), 2);
    EXPECT_EQ(deselect.count(), 2);
    // The event is reported for each Save on an adding page, also for the second one, which only
    // updates the row.
    EXPECT_EQ(f.sink->events.count(QStringLiteral("provider_added")), 2);
    auto rows = openaiRows();
    ASSERT_EQ(rows.size(), 1) << "one provider, not two";
    EXPECT_EQ(rows.front()->name(), QStringLiteral("OpenAI")) << "the stored row keeps its name";
    // The key lives in the secret store, not in the database.
    EXPECT_EQ(keyOf(rows.front()), QStringLiteral("sk-two"));
    EXPECT_EQ(editor->name(), QStringLiteral("Ignored")) << "the page's own record keeps its name";

    // Another page adds another provider, with the next suffix; a provider
    // removed under a page that added it is stored again by its next Save.
    auto second = newKeyBased(f, LLMVendor::openai);
    second->setKey(QStringLiteral("sk-three"));
    second->save();
    rows = openaiRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->name(), QStringLiteral("OpenAI-2"));
    EXPECT_EQ(keyOf(rows[0]), QStringLiteral("sk-three"));
    // The row is removed directly in the store, without telling the page that added it.
    f.context().deleteObject(*rows[0]);
    f.context().save();
    second->save();
    rows = openaiRows();
    ASSERT_EQ(rows.size(), 2);
    // With OpenAI-2 gone, only OpenAI is left and counts as 1, so the next free suffix is 2 again.
    EXPECT_EQ(rows[0]->name(), QStringLiteral("OpenAI-2"));
}

TEST(ProviderEditor, AKeyringThatRefusesTheKeyKeepsTheFormAndLeavesNothingBehind)
{
    ProviderSettingsFixture f;
    auto editor = newCompatible(f, LLMVendor::openaiCompatible);
    editor->setBaseURL(QStringLiteral("https://llm.example.org/v1"));
    editor->setKey(QStringLiteral("sk-secret"));
    f.secrets.refuseWrites = true;
    editor->save();
    EXPECT_TRUE(editor->showError());
    EXPECT_TRUE(editor->errorMessage().contains(QStringLiteral("The keyring is locked"))) << editor->errorMessage().toStdString();
    EXPECT_TRUE(f.rows().empty());
    EXPECT_FALSE(f.context().hasChanges()) << "no half-made row waits for the next save";
    EXPECT_EQ(editor->key(), QStringLiteral("sk-secret"));
    EXPECT_TRUE(editor->canSave());
    EXPECT_EQ(f.sink->events.count(QStringLiteral("provider_added")), 0);

    f.secrets.refuseWrites = false;
    editor->save();
    ASSERT_EQ(f.rows().size(), 1u) << "one row, not two";
    EXPECT_EQ(f.rows().front()->name(), QStringLiteral("OpenAI Compatible"));

    // Editing: a refused change puts the row back as stored.
    auto edit = editorOf<CompatibleProviderEditor>(f, f.rows().front());
    ASSERT_TRUE(edit);
    f.secrets.refuseWrites = true;
    edit->setKey(QStringLiteral("sk-new"));
    edit->save();
    EXPECT_TRUE(edit->showError());
    EXPECT_EQ(edit->key(), QStringLiteral("sk-new"));
    const auto stored = LLMProviderSettings::fromProvider(*f.rows().front());
    EXPECT_EQ(stored->as<OpenAICompatibleSettings>()->AuthorizationValue, QStringLiteral("sk-secret"));

    // Removing the key (the keyring refuses that too): the page says so, and
    // the row and the keyring keep the key.
    edit->setShowError(false);
    edit->setKey(QString());
    edit->save();
    EXPECT_TRUE(edit->showError());
    EXPECT_TRUE(edit->errorMessage().contains(QStringLiteral("The keyring is locked"))) << edit->errorMessage().toStdString();
    EXPECT_EQ(LLMProviderSettings::fromProvider(*f.rows().front())->as<OpenAICompatibleSettings>()->AuthorizationValue,
              QStringLiteral("sk-secret"));
}

TEST(ProviderEditor, EditingSavesOnceAfterABurstOfValidChanges)
{
    ProviderSettingsFixture f;
    // The default settings have no base address, so the row exists but its page starts out
    // invalid.
    const auto row = f.storedProvider(defaultSettings(LLMVendor::openaiCompatible), QStringLiteral("Mine"));
    auto edit = editorOf<CompatibleProviderEditor>(f, row);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->title(), QStringLiteral("Mine"));
    EXPECT_EQ(edit->screenName(), QStringLiteral("MineSettingsScreen"));
    QSignalSpy saved(edit.get(), &ProviderEditor::saved);

    // Invalid (no base URL yet): nothing is scheduled.
    edit->setName(QStringLiteral("Renamed"));
    EXPECT_FALSE(edit->autoSavePending());
    // Three changes in quick succession, each leaving the page valid, have to end in one save. A
    // save for each would make the count below 3.
    for (const char *typed : {"h", "ht", "http://localhost:8080"})
        edit->setBaseURL(QString::fromLatin1(typed));
    EXPECT_TRUE(edit->autoSavePending());
    ASSERT_TRUE(saved.wait(2000));
    // Runs the event loop a little longer, so that a second save that is close behind would still
    // be counted.
    velmora::test::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(saved.count(), 1);
    // The name was set while the page was invalid. It was kept in the record and went out with the
    // save that the address triggered.
    EXPECT_EQ(row->name(), QStringLiteral("Renamed"));

    // Emptying the name schedules nothing and the stored name stays; a save
    // scheduled before still runs with the state of its moment.
    edit->setBaseURL(QStringLiteral("http://localhost:9090"));
    EXPECT_TRUE(edit->autoSavePending());
    // The save started by the address is still waiting. An empty name does not cancel it, although
    // it would not have started one.
    edit->setName(QString());
    ASSERT_TRUE(saved.wait(2000));
    EXPECT_EQ(row->name(), QString()) << "the pending save read the record when it ran";
    // A valid name makes changes count again, so this one schedules its own save.
    edit->setName(QStringLiteral("Back"));
    ASSERT_TRUE(saved.wait(2000));
    EXPECT_EQ(row->name(), QStringLiteral("Back"));
}

TEST(ProviderEditor, AnEditorOfADeletedProviderNeverStoresItAgain)
{
    ProviderSettingsFixture f;
    const auto row = f.storedProvider(defaultSettings(LLMVendor::openaiCompatible), QStringLiteral("Gone"));
    auto edit = editorOf<CompatibleProviderEditor>(f, row);
    // Starts an automatic save, which is still waiting when the row is deleted below.
    edit->setBaseURL(QStringLiteral("https://h/v1"));
    f.context().deleteObject(*row);
    f.context().save();
    edit->leave(); // runs the pending save now
    EXPECT_TRUE(f.rows().empty());
    // The pending save finds the row gone and marks the page. After that even a valid address
    // schedules nothing.
    EXPECT_TRUE(edit->providerDeleted());
    edit->setBaseURL(QStringLiteral("https://other/v1"));
    EXPECT_FALSE(edit->autoSavePending());
}

TEST(CustomModels, TypedNamesAreTrimmedAppendedAndRemovedOneAtATime)
{
    ProviderSettingsFixture f;
    auto editor = newKeyBased(f, LLMVendor::openai);
    EXPECT_TRUE(editor->customModels().isEmpty());
    // With no delay the focus comes as soon as the event loop runs, but still not within the click
    // itself, so the test has to wait for it.
    editor->setFocusDelay(0);

    // The add button shows the field and focuses it; Return adds the name.
    editor->addModelButtonClicked();
    EXPECT_TRUE(editor->showModelNameTextField());
    ASSERT_TRUE(velmora::test::spinUntil([&] { return editor->isModelNameFocused(); }));
    editor->setNewModelName(QStringLiteral("  gpt-x\t"));
    editor->submitNewModelName();
    EXPECT_EQ(editor->customModels(), QStringList{QStringLiteral("gpt-x")});
    // Submitting adds the trimmed name, hides the field and clears its text, ready for the next
    // name.
    EXPECT_FALSE(editor->showModelNameTextField());
    EXPECT_EQ(editor->newModelName(), QString());

    // With the field focused the button adds and keeps the field.
    editor->addModelButtonClicked();
    ASSERT_TRUE(velmora::test::spinUntil([&] { return editor->isModelNameFocused(); }));
    // The name is in the list already. Typed names are not checked for duplicates, so it is added
    // a second time.
    editor->setNewModelName(QStringLiteral("gpt-x"));
    // What the button does depends on the focus: without it the click opens the field, with it the
    // click adds the typed name.
    editor->addModelButtonClicked();
    EXPECT_TRUE(editor->showModelNameTextField());
    editor->setNewModelName(QStringLiteral(" \t "));
    // Losing the focus closes the field. The text is only white space, so nothing is added and the
    // list keeps its two entries.
    editor->setModelNameFocused(false);
    EXPECT_EQ(editor->customModels(), (QStringList{QStringLiteral("gpt-x"), QStringLiteral("gpt-x")}));
    EXPECT_FALSE(editor->showModelNameTextField());

    // Removes one copy only. The switch in the model-fetch sheet, by contrast, takes out every
    // copy of an id.
    editor->removeCustomModel(QStringLiteral("gpt-x"));
    EXPECT_EQ(editor->customModels(), QStringList{QStringLiteral("gpt-x")});

    // Saving commits a name still being typed.
    editor->setKey(QStringLiteral("k"));
    editor->addModelButtonClicked();
    editor->setNewModelName(QStringLiteral("typed"));
    // The name was not submitted by Return, by the button or by leaving the field, so save()
    // itself has to take it into the list before it writes the row.
    editor->save();
    const auto stored = LLMProviderSettings::fromProvider(*f.rows().front());
    EXPECT_EQ(stored->as<APIKeyProviderSettings>()->customModels,
              (QStringList{QStringLiteral("gpt-x"), QStringLiteral("typed")}));
}

TEST(Deployments, PairsAreTrimmedReplacedAndRemoved)
{
    ProviderSettingsFixture f;
    auto volcano = newKeyBased(f, LLMVendor::volcano);
    // Volcano starts with no mapping at all, which is not the same as an empty one.
    EXPECT_FALSE(volcano->hasModelMapping());
    volcano->setNewModelMappingKey(QStringLiteral(" ep-1 "));
    volcano->setNewModelMappingValue(QStringLiteral(" doubao "));
    ASSERT_TRUE(volcano->canAddModelMapping());
    volcano->addModelMappingFromFields();
    EXPECT_TRUE(volcano->hasModelMapping());
    // Both halves lose their outer spaces before they are stored, so " ep-1 " becomes the key
    // ep-1.
    EXPECT_EQ(volcano->settings()->modelMapping, (QMap<QString, QString>{{QStringLiteral("ep-1"), QStringLiteral("doubao")}}));
    EXPECT_EQ(volcano->newModelMappingKey(), QString());
    EXPECT_EQ(volcano->newModelMappingValue(), QString());

    // The key is the deployment's name and can stand in the mapping once. Adding it again replaces
    // the model and leaves the size at 1.
    volcano->addModelMapping(QStringLiteral("ep-1"), QStringLiteral("other"));
    EXPECT_EQ(volcano->modelMapping().size(), 1);
    EXPECT_EQ(volcano->settings()->modelMapping->value(QStringLiteral("ep-1")), QStringLiteral("other"));

    volcano->setNewModelMappingKey(QStringLiteral("   "));
    volcano->setNewModelMappingValue(QStringLiteral("m"));
    // The button looks at the raw text, while trimming happens only when the pair is added. The
    // key of three spaces therefore opens the button but is dropped as empty afterwards.
    EXPECT_TRUE(volcano->canAddModelMapping()) << "spaces count as filled";
    volcano->addModelMappingFromFields();
    EXPECT_EQ(volcano->modelMapping().size(), 1) << "but add nothing";
    // The fields are cleared even when nothing was added.
    EXPECT_EQ(volcano->newModelMappingKey(), QString());

    volcano->removeModelMapping(QStringLiteral("ep-1"));
    // Removing the last pair leaves an empty mapping, not a missing one, so hasModelMapping()
    // stays true.
    EXPECT_TRUE(volcano->hasModelMapping()) << "the heading row stays";
    EXPECT_TRUE(volcano->modelMapping().isEmpty());
}
