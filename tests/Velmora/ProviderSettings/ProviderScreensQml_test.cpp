// The provider screens as real QML offscreen, driven with clicks and typing:
// which rows each vendor's page shows, adding an endpoint (key hidden, check,
// remote models, Save), a refused key and a slow provider, custom models and
// deployments, and the providers list opening its editors.
#include "ProviderSettingsFixture.h"

#include "Velmora/ProviderSettings/CompatibleProviderEditor.h"
#include "Velmora/ProviderSettings/KeyBasedProviderEditor.h"
#include "Velmora/ProviderSettings/ProviderRows.h"
#include "Velmora/ProviderSettings/ProviderSectionViewModel.h"
#include "Velmora/ProviderSettings/ProvidersListViewModel.h"

#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/qml/QmlHarness.h"
#include "support/qml/RowMenus.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace velmora;
using velmora::test::HttpScript;
using velmora::test::ProviderSettingsFixture;
using velmora::test::RecordedRequest;
using velmora::test::ScriptedHttpServer;

namespace {

// An editor's page on its navigation stack, tall enough that no row scrolls away.
const QByteArray kEditorScreen = R"(
import QtQuick
import Velmora.ProviderSettings
Item {
    id: root
    required property ProviderEditor editor
    width: 650; height: 1000
    ProviderNavigationStack {
        id: stack
        anchors.fill: parent
        Component.onCompleted: root.editor.kind === "keyBased"
            ? stack.push(keyBased, { keyEditor: root.editor })
            : stack.push(compatible, { endpointEditor: root.editor })
    }
    Component { id: keyBased; KeyBasedSettingsScreen {} }
    Component { id: compatible; CompatibleSettingsScreen {} }
})";

// A missing item, a hidden one and one of zero height all give false, so a negative check passes
// whether the page never built the row or merely hides it. isVisible is the effective visibility,
// so an item inside a hidden parent counts as hidden too.
bool shown(QmlHarness &h, const char *objectName)
{
    auto *item = h.find<QQuickItem>(QString::fromLatin1(objectName));
    return item && item->isVisible() && item->height() > 0;
}

// Waits, spinning the event loop, until the condition holds.
template<class Condition>
bool eventually(QmlHarness &h, Condition condition)
{
    // The condition is tried before the first wait, then after each 10 ms step, so 500 rounds give
    // a slow page at least five seconds.
    for (int i = 0; i < 500 && !condition(); ++i) {
        QTest::qWait(10);
        h.settle();
    }
    // The condition runs once more here even after it has just held, so one with side effects must
    // still hold when asked twice in a row.
    return condition();
}

// The text goes through a real click and the keyboard focus, not through the field's property, so
// the field's own handlers take part. The ASSERTs need a void function and leave only this helper:
// a failure is recorded, but the calling test carries on.
void typeInto(QmlHarness &h, const char *objectName, const QString &text)
{
    auto *field = h.find<QQuickItem>(QString::fromLatin1(objectName));
    ASSERT_TRUE(field) << objectName;
    h.click(field);
    ASSERT_TRUE(field->hasActiveFocus()) << objectName;
    h.typeText(text);
}

// One streamed chat chunk as JSON, with the text pasted between the two halves: "Hi" ends up as
// "delta":{"content":"Hi"}. Nothing is escaped, so a text with a quote or a backslash would break
// the JSON.
QByteArray screenChunk(const char *text)
{
    return QByteArray(R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"content":")")
         + text + R"("},"finish_reason":null}]})";
}

// Makes an editor for a provider that isn't stored yet. It has no parent, so the unique_ptr alone
// owns it. Callers declare it before their QmlHarness: locals are destroyed in reverse order, so
// the page bound to the editor goes first.
std::unique_ptr<ProviderEditor> newEditor(ProviderSettingsFixture &f, LLMVendor vendor)
{
    std::unique_ptr<ProviderEditor> editor(makeEditor(vendor, f.environment(), nullptr));
    // Set before any page is loaded, so the tests don't have to sit out a focus delay.
    editor->setFocusDelay(0);
    return editor;
}

// The editor fills the root's required property, and its kind then decides which of the two
// screens is pushed. The value is passed as a ProviderEditor pointer, the type that property
// declares, even when the object is of a derived class.
bool loadEditor(QmlHarness &h, ProviderEditor *editor)
{
    return h.loadData(kEditorScreen, {{QStringLiteral("editor"), QVariant::fromValue(editor)}}, QSize(650, 1000));
}

} // namespace

TEST(ProviderScreensQml, EachVendorsPageShowsItsOwnRows)
{
    ProviderSettingsFixture f;
    const struct {
        LLMVendor vendor;
        // Each flag stands for one row and is compared in this order in the loop below, so a new
        // column needs its own check there and a value in every case.
        bool domain, responses, deployments, customModels, browse, key, header;
    } cases[] = {
        {LLMVendor::openai, true, true, false, true, true, true, false},
        {LLMVendor::gemini, false, false, false, true, true, true, false},
        {LLMVendor::deepSeek, false, false, false, false, false, true, false},
        {LLMVendor::azure, true, false, true, false, false, true, false},
        {LLMVendor::volcano, false, false, true, false, false, true, false},
        {LLMVendor::minimax, false, false, false, true, false, true, false},
        {LLMVendor::openaiCompatible, false, true, false, true, true, true, true},
        {LLMVendor::claudeCompatible, false, false, false, true, true, true, true},
        {LLMVendor::ollama, false, false, false, false, false, false, false},
    };
    // Each vendor gets a fresh editor and a fresh harness, so no row can linger from the page
    // before. A page that fails to load ends the whole loop, while a wrong row is only recorded
    // and the remaining vendors are still checked.
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.vendor).toStdString());
        auto editor = newEditor(f, c.vendor);
        QmlHarness h;
        ASSERT_TRUE(loadEditor(h, editor.get())) << h.errors().toStdString();
        EXPECT_EQ(shown(h, "customDomainField"), c.domain);
        EXPECT_EQ(shown(h, "responsesSwitch"), c.responses);
        EXPECT_EQ(shown(h, "addDeploymentButton"), c.deployments);
        EXPECT_EQ(shown(h, "addCustomModelButton"), c.customModels);
        EXPECT_EQ(shown(h, "browseModelsButton"), c.browse);
        EXPECT_EQ(shown(h, "keyInput"), c.key);
        EXPECT_EQ(shown(h, "headerField"), c.header);
        EXPECT_FALSE(shown(h, "providerNameField")) << "the name row is for stored providers";
        EXPECT_TRUE(shown(h, "saveButton"));
        EXPECT_FALSE(h.find<QQuickItem>("saveButton")->isEnabled()) << "nothing to save yet";
        EXPECT_FALSE(h.find<QQuickItem>("validateButton")->isEnabled());
        EXPECT_EQ(h.find<QQuickItem>("navigationTitle")->property("text").toString(), displayName(c.vendor));
    }
}

// Follows a new endpoint from the typed address to the stored provider: address, key, check,
// custom model, Save. The steps build on each other, since the check needs the address and the
// key, and the saved data must contain the model added just before.
TEST(ProviderScreensQml, AddingAnEndpointCheckingItChoosingModelsAndSaving)
{
    ProviderSettingsFixture f;
    ScriptedHttpServer server;
    // The key is tested before the path, so both the model list and the chat answer need exactly
    // "Bearer sk-local". A request without the header compares as empty and gets the 401 as well.
    // As the key is typed with spaces around it, a successful check also shows that the trimmed
    // key is what was sent.
    server.setHandler([](const RecordedRequest &request) -> std::optional<HttpScript> {
        if (request.header("Authorization").value_or(QByteArray()) != "Bearer sk-local")
            return HttpScript::json(401, R"({"error":{"message":"Incorrect API key provided.","code":"invalid_api_key"}})");
        if (request.path.endsWith("/models"))
            return HttpScript::json(200, R"({"object":"list","data":[{"id":"llama-3.1-8b","object":"model"},{"id":"qwen2.5-7b","object":"model"}]})");
        return HttpScript::sse({screenChunk("Hi"), "[DONE]"});
    });
    auto editor = newEditor(f, LLMVendor::openaiCompatible);
    QmlHarness h;
    // The cast relies on the vendor chosen above, for which the editor is a
    // CompatibleProviderEditor; the key is read through that type.
    auto *endpoint = static_cast<CompatibleProviderEditor *>(editor.get());
    ASSERT_TRUE(loadEditor(h, editor.get())) << h.errors().toStdString();

    // The address as typed, without a scheme: it is a local one, so plain http.
    typeInto(h, "baseURLField", QStringLiteral("127.0.0.1:%1/v1/").arg(server.port()));
    // The address alone is enough to enable Save: no key has been typed at this point.
    EXPECT_TRUE(h.find<QQuickItem>("saveButton")->isEnabled());
    // The typed address ends in a slash, and the preview must still join it to the path with a
    // single one: "/v1/" becomes "/v1/chat/completions".
    EXPECT_EQ(h.find<QQuickItem>("requestURL")->property("text").toString(),
              QStringLiteral("Requests go to http://127.0.0.1:%1/v1/chat/completions").arg(server.port()));

    // The key field hides what is typed.
    auto *keyField = h.find<QQuickItem>("keyField");
    ASSERT_TRUE(keyField);
    EXPECT_EQ(keyField->property("echoMode").toInt(), 2 /* TextInput.Password */);
    typeInto(h, "keyField", QStringLiteral(" sk-local "));
    EXPECT_EQ(endpoint->key(), QStringLiteral("sk-local"));

    h.click(h.find<QQuickItem>("validateButton"));
    // showError stands for any outcome, not just a failure: a successful check raises the same
    // alert, and its title tells the two apart.
    ASSERT_TRUE(eventually(h, [&] { return editor->showError(); }));
    EXPECT_EQ(h.find<QQuickItem>("alertTitle")->property("text").toString(), QStringLiteral("Validate Success"));
    EXPECT_EQ(h.find<QQuickItem>("baseURLField")->property("text").toString(), QStringLiteral("127.0.0.1:%1/v1/").arg(server.port()))
        << "the field keeps the text as typed";
    // Escape has to reach the editor's state and not just close the popup, which is why the flag
    // is read straight afterwards.
    h.keyClick(Qt::Key_Escape);
    EXPECT_FALSE(editor->showError());

    // The models are chosen in the sheet (covered with the editor's checks); here by name.
    h.click(h.find<QQuickItem>("addCustomModelButton"));
    // Typed text goes to whatever holds the focus, so typing before the new field has taken it
    // would lose the name or put it elsewhere.
    ASSERT_TRUE(eventually(h, [&] { return h.find<QQuickItem>("newModelNameField")->hasActiveFocus(); }));
    h.typeText(QStringLiteral("qwen2.5-7b"));
    h.keyClick(Qt::Key_Return);
    EXPECT_TRUE(shown(h, "customModel:qwen2.5-7b"));

    h.click(h.find<QQuickItem>("saveButton"));
    // Read from the fixture's store rather than from the editor, so this proves that Save wrote a
    // provider. No name was typed, so the row carries the vendor's default one.
    const auto rows = f.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->name(), QStringLiteral("OpenAI Compatible"));
    // The custom model has to be in the serialized settings. A row without data counts as an empty
    // string and fails here instead of throwing.
    EXPECT_TRUE(rows[0]->data().value_or(QString()).contains(QStringLiteral("qwen2.5-7b")));
}

// A stored endpoint's page: what is typed into its name and its header field
// is what the provider keeps.
TEST(ProviderScreensQml, AStoredEndpointKeepsTheNameAndHeaderTypedIntoItsPage)
{
    ProviderSettingsFixture f;
    // A copy of the vendor's defaults, so the address is the only setting that differs before the
    // page is used.
    OpenAICompatibleSettings endpoint = *defaultSettings(LLMVendor::openaiCompatible).as<OpenAICompatibleSettings>();
    endpoint.baseURL = QStringLiteral("https://api.example.com/v1");
    const auto row = f.storedProvider(LLMProviderSettings::compatible(LLMVendor::openaiCompatible, endpoint),
                                      QStringLiteral("Mine"));
    // This makeEditor takes the stored row instead of a vendor, so newEditor doesn't fit and the
    // focus delay is set to zero by hand below.
    std::unique_ptr<ProviderEditor> editor(makeEditor(row, f.environment(), nullptr));
    ASSERT_TRUE(editor);
    editor->setFocusDelay(0);
    QmlHarness h;
    ASSERT_TRUE(loadEditor(h, editor.get())) << h.errors().toStdString();
    ASSERT_TRUE(eventually(h, [&] { return shown(h, "providerNameField") && shown(h, "headerField"); }));

    // The starting name is read from the field, and the expected name is built from it, so the
    // check depends only on what gets appended.
    const QString shownName = h.find<QQuickItem>("providerNameField")->property("text").toString();
    ASSERT_FALSE(shownName.isEmpty());
    // An empty text types nothing: the call is there for its click and its focus check. End then
    // moves the caret behind the existing name, so " Ω" is appended wherever the click had put it.
    typeInto(h, "providerNameField", QString());
    h.keyClick(Qt::Key_End);
    h.typeText(QStringLiteral(" Ω"));
    typeInto(h, "headerField", QStringLiteral("X-Api-Key"));
    // Decodes the row again on each call, so the wait below sees what is stored now and not a copy
    // taken before the typing.
    const auto stored = [&] { return *LLMProviderSettings::fromProvider(*row)->as<OpenAICompatibleSettings>(); };
    // Nothing here clicks Save. Both edits must reach the row by themselves, perhaps a little
    // later, so name and header are awaited together.
    EXPECT_TRUE(eventually(h, [&] {
        return row->name() == shownName + QStringLiteral(" Ω") && stored().AuthorizationHeader == QStringLiteral("X-Api-Key");
    })) << row->name().value_or(QString()).toStdString() << " / " << stored().AuthorizationHeader.value_or(QString()).toStdString();
    // Writing the header must leave the rest of the settings alone; the address serves as the
    // witness.
    EXPECT_EQ(stored().baseURL, std::optional(QStringLiteral("https://api.example.com/v1")));
}

// Two checks on one page: the first is refused and must show the provider's own message, the
// second gets no finished answer and is cancelled. The handler is swapped between them, and the
// first alert must be gone before the button is clicked again.
TEST(ProviderScreensQml, ARefusedKeySaysWhyAndASlowProviderCanBeCancelled)
{
    ProviderSettingsFixture f;
    ScriptedHttpServer server;
    // Refuses every request, whatever its path. The explicit std::optional gives the lambda the
    // return type that the handler expects.
    server.setHandler([](const RecordedRequest &) {
        return std::optional(HttpScript::json(401, R"({"error":{"message":"Incorrect API key provided: sk-bad.","code":"invalid_api_key"}})"));
    });
    auto editor = newEditor(f, LLMVendor::openaiCompatible);
    QmlHarness h;
    ASSERT_TRUE(loadEditor(h, editor.get())) << h.errors().toStdString();
    typeInto(h, "baseURLField", server.url("/v1").toString());
    h.click(h.find<QQuickItem>("validateButton"));
    ASSERT_TRUE(eventually(h, [&] { return editor->showError(); }));
    EXPECT_TRUE(h.find<QQuickItem>("alertTitle")->property("text").toString().contains(
        QStringLiteral("Incorrect API key provided")));
    // The alert is closed through the editor here, not by a button, and settle lets the page
    // follow before the next click.
    editor->setShowError(false);
    h.settle();

    server.setHandler([](const RecordedRequest &) { return std::optional(HttpScript().stall()); });
    h.click(h.find<QQuickItem>("validateButton"));
    // The count includes the refused request, so two means that the second check has reached the
    // server. Cancelling earlier might stop it before a connection exists, and the wait for the
    // close below would have nothing to look at.
    ASSERT_TRUE(server.waitForRequests(2));
    h.settle();
    EXPECT_TRUE(shown(h, "validateProgress"));
    EXPECT_FALSE(shown(h, "validateButton"));
    h.click(h.find<QQuickItem>("cancelValidationButton"));
    // Read without waiting: the cancel must take effect within the click itself.
    EXPECT_FALSE(editor->isValidating());
    EXPECT_TRUE(shown(h, "validateButton"));
    // Index 1 is the stalled request. Its connection has to be closed from the client's side, so a
    // cancel that only resets the page and leaves the request running fails here.
    EXPECT_TRUE(server.waitForClientClose(server.requests().at(1).connection).has_value());
    EXPECT_FALSE(editor->showError()) << "a cancelled check shows no outcome";
}

// Each half has its own block, so the first page and its editor are destroyed before the second
// vendor's page is loaded. The fixture is shared, but neither half saves a provider.
TEST(ProviderScreensQml, CustomModelsAndDeploymentsAreEditedInPlace)
{
    ProviderSettingsFixture f;
    {
        auto editor = newEditor(f, LLMVendor::openai);
        QmlHarness h;
        ASSERT_TRUE(loadEditor(h, editor.get())) << h.errors().toStdString();
        EXPECT_FALSE(shown(h, "newModelNameField"));
        h.click(h.find<QQuickItem>("addCustomModelButton"));
        ASSERT_TRUE(eventually(h, [&] { return shown(h, "newModelNameField"); }));
        ASSERT_TRUE(eventually(h, [&] { return h.find<QQuickItem>("newModelNameField")->hasActiveFocus(); }));
        h.typeText(QStringLiteral("  gpt-4.1-mini  "));
        h.keyClick(Qt::Key_Return);
        // The spaces typed around the name are trimmed, and the row below is looked up by the
        // trimmed name as well.
        EXPECT_EQ(editor->customModels(), QStringList{QStringLiteral("gpt-4.1-mini")});
        EXPECT_FALSE(shown(h, "newModelNameField"));
        ASSERT_TRUE(shown(h, "customModel:gpt-4.1-mini"));
        // The new row is laid out on a later polish and the rows around it may
        // still be moving: click the button once it has stayed in one place.
        auto *remove = h.find<QQuickItem>("customModel:gpt-4.1-mini")->findChild<QQuickItem *>("removeCustomModel");
        ASSERT_TRUE(remove);
        // A starting place that no laid-out button should have, so the first sample doesn't match.
        // With the button at (600, 400), the first round stores that point and fails, and the next
        // one matches if it hasn't moved. The extra call that eventually makes at the end compares
        // the same point again.
        QPointF lastPlace(-1, -1);
        ASSERT_TRUE(eventually(h, [&] {
            const QPointF place = remove->mapToScene(QPointF(0, 0));
            const bool still = place == lastPlace;
            lastPlace = place;
            return still && remove->width() > 0 && remove->isVisible();
        }));
        // The click removes the model from the editor's list and takes its row off the page; both
        // are checked at once, without waiting.
        h.click(remove);
        EXPECT_TRUE(editor->customModels().isEmpty());
        EXPECT_FALSE(shown(h, "customModel:gpt-4.1-mini"));

        // A click beside the fields ends the typing, which keeps the name too.
        h.click(h.find<QQuickItem>("addCustomModelButton"));
        ASSERT_TRUE(eventually(h, [&] { return h.find<QQuickItem>("newModelNameField")->hasActiveFocus(); }));
        h.typeText(QStringLiteral("o3"));
        h.click(h.find<QQuickItem>("editorForm"), Qt::LeftButton, QPointF(4, 4));
        // No Return was pressed, so losing the focus is what committed the name. The list is
        // checked at once, while the input row may take a moment to close.
        EXPECT_EQ(editor->customModels(), QStringList{QStringLiteral("o3")});
        EXPECT_TRUE(eventually(h, [&] { return !shown(h, "newModelNameField"); }));

        // The row's own menu deletes it, and goes with it.
        QObject *menu = h.openContextMenu(h.find<QQuickItem>("customModel:o3"));
        ASSERT_TRUE(menu);
        EXPECT_TRUE(h.popupOpen());
        h.click(QmlHarness::menuItemAt(menu, 0));
        EXPECT_TRUE(editor->customModels().isEmpty());
        EXPECT_TRUE(eventually(h, [&] { return !h.popupOpen(); })) << "no menu is left open";
    }
    {
        auto editor = newEditor(f, LLMVendor::volcano);
        QmlHarness h;
        // The deployments are read back through modelMapping, which is reached through the
        // key-based type; volcano is such a vendor.
        auto *keyBased = static_cast<KeyBasedProviderEditor *>(editor.get());
        ASSERT_TRUE(loadEditor(h, editor.get())) << h.errors().toStdString();
        // Adding stays disabled while both fields are empty, and becomes possible once the key and
        // the model have been typed.
        EXPECT_FALSE(h.find<QQuickItem>("addDeploymentButton")->isEnabled());
        typeInto(h, "deploymentKeyField", QStringLiteral(" ep-2024-a "));
        typeInto(h, "deploymentModelField", QStringLiteral(" doubao-pro "));
        ASSERT_TRUE(h.find<QQuickItem>("addDeploymentButton")->isEnabled());
        h.click(h.find<QQuickItem>("addDeploymentButton"));
        EXPECT_TRUE(shown(h, "deployment:ep-2024-a"));
        const QVariantList mapping = keyBased->modelMapping();
        ASSERT_EQ(mapping.size(), 1);
        // Both parts lose their spaces: the key shows it in the row's name,
        // "deployment:ep-2024-a", the model in the entry's "value".
        EXPECT_EQ(mapping[0].toMap()[QStringLiteral("value")].toString(), QStringLiteral("doubao-pro"));
        // Adding also clears the form, which disables the button again, so a second click can't
        // add the same pair twice.
        EXPECT_TRUE(h.find<QQuickItem>("deploymentKeyField")->property("text").toString().isEmpty());
        EXPECT_FALSE(h.find<QQuickItem>("addDeploymentButton")->isEnabled());

        QObject *menu = h.openContextMenu(h.find<QQuickItem>("deployment:ep-2024-a"));
        ASSERT_TRUE(menu);
        h.click(QmlHarness::menuItemAt(menu, 0));
        EXPECT_TRUE(keyBased->modelMapping().isEmpty());
        EXPECT_TRUE(eventually(h, [&] { return !h.popupOpen(); })) << "the menu goes with its row";
    }
}

// Walks the list in one window: a stored provider's page and back, deletion refused and then
// confirmed, and last a new vendor's page. The order matters, as the provider opened first is the
// one deleted later.
TEST(ProviderScreensQml, TheProvidersListOpensEditorsAndGoesBack)
{
    ProviderSettingsFixture f;
    // The provider's type is named "Groq" but the row is stored as "Fast one", so the lookups and
    // the title check below prove that the stored name is what shows.
    f.storedProvider(LLMProviderSettings(LLMVendor::groq, APIKeyProviderSettings(QStringLiteral("Groq"),
                                                                                 LLMVendor::groq, std::nullopt,
                                                                                 QStringLiteral("gsk-1"))),
                     QStringLiteral("Fast one"));
    ProvidersListViewModel list(f.environment());
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.ProviderSettings
        ProvidersListSettingsScreen { width: 650; height: 1400 })",
                           {{QStringLiteral("viewModel"), QVariant::fromValue(&list)}}))
        << h.errors().toStdString();
    EXPECT_EQ(h.find<QQuickItem>("navigationTitle")->property("text").toString(), QStringLiteral("Providers"));
    EXPECT_FALSE(shown(h, "navigationBack"));
    ASSERT_TRUE(shown(h, "providerRow:Fast one"));
    EXPECT_TRUE(shown(h, "vendorRow:openai"));
    EXPECT_TRUE(shown(h, "vendorRow:elevenLabs"));
    EXPECT_FALSE(shown(h, "vendorRow:team"));

    h.click(h.find<QQuickItem>("providerRow:Fast one"));
    ASSERT_TRUE(eventually(h, [&] { return shown(h, "providerNameField"); }));
    EXPECT_EQ(h.find<QQuickItem>("navigationTitle")->property("text").toString(), QStringLiteral("Fast one"));
    EXPECT_FALSE(shown(h, "saveButton")) << "a stored provider saves itself";
    h.click(h.find<QQuickItem>("navigationBack"));
    ASSERT_TRUE(eventually(h, [&] { return shown(h, "vendorRow:ollama"); }));
    // The list can already be visible while the stack is still moving, so the test also waits
    // until it is no longer busy before opening a menu on a row.
    ASSERT_TRUE(eventually(h, [&] { return !h.find<QQuickItem>("navigationStack")->property("busy").toBool(); }));

    // A row's Delete asks first; Cancel keeps the provider, Delete removes it.
    const auto deleteFromMenu = [&] {
        // The row is looked up anew each time, since the list may have replaced its item between
        // the two calls.
        QObject *menu = h.openContextMenu(h.find<QQuickItem>("providerRow:Fast one"));
        ASSERT_TRUE(menu);
        EXPECT_EQ(h.find<QQuickItem>("navigationTitle")->property("text").toString(), QStringLiteral("Providers"))
            << "the right button opens the menu, not the provider";
        h.click(QmlHarness::menuItemAt(menu, 0));
        // Waits until the question is fully open, so that the answer's click finds its button in
        // place.
        ASSERT_TRUE(eventually(h, [&] { return h.find<QObject>("deleteConfirmation")->property("opened").toBool(); }));
    };
    // Searches only the content of this alert, because object names such as "alertButton0" are
    // shared with other alerts. It then waits until the alert is invisible, so the next menu isn't
    // opened beneath a popup that is still closing.
    const auto answer = [&](const char *button) {
        QObject *alert = h.find<QObject>("deleteConfirmation");
        h.click(QmlHarness::findIn(alert->property("contentItem").value<QQuickItem *>(), QString::fromLatin1(button)));
        EXPECT_TRUE(eventually(h, [&] { return !alert->property("visible").toBool(); }));
    };
    deleteFromMenu();
    answer("alertButton0");
    // Counted in the store, not in the list: button 0 is Cancel and leaves one provider, button 1
    // is Delete and leaves none.
    EXPECT_EQ(f.context().count(StoredProvider::fetchRequest()), 1);
    EXPECT_TRUE(shown(h, "providerRow:Fast one"));
    deleteFromMenu();
    answer("alertButton1");
    EXPECT_EQ(f.context().count(StoredProvider::fetchRequest()), 0);
    // The view keeps the row's item for reuse, out of sight: the list is what shows.
    EXPECT_TRUE(eventually(h, [&] { return h.find<QQuickItem>("providersList")->property("count").toInt() == 0; }));
    EXPECT_FALSE(h.popupOpen());

    h.click(h.find<QQuickItem>("vendorRow:ollama"));
    ASSERT_TRUE(eventually(h, [&] { return shown(h, "baseURLField"); }));
    EXPECT_EQ(h.find<QQuickItem>("navigationTitle")->property("text").toString(), QStringLiteral("Ollama"));
    h.saveShot(QStringLiteral("ProvidersList-ollama"));
}

// The providers tab of the tabbed settings window: a vendor row opens a new
// provider's editor beside the list, a stored provider's row its own editor,
// and Delete in a row's menu (the right button's alone: the row's button takes
// no part in it) removes the provider at once, with its editor.
TEST(ProviderScreensQml, TheTabbedProvidersViewEditsBesideItsListAndDeletesFromTheMenu)
{
    ProviderSettingsFixture f;
    f.storedProvider(LLMProviderSettings(LLMVendor::groq, APIKeyProviderSettings(QStringLiteral("Groq"),
                                                                                 LLMVendor::groq, std::nullopt,
                                                                                 QStringLiteral("gsk-1"))),
                     QStringLiteral("Fast one"));
    ProviderSectionViewModel section(f.environment());
    QmlHarness h;
    // A page left bound to an editor that is gone reads null in its bindings.
    QStringList warnings;
    // Connected before the view is loaded, so warnings raised while it loads are collected too.
    // The list is judged only at the very end, after the editor has been swapped and deleted.
    QObject::connect(&h.engine(), &QQmlEngine::warnings, [&](const QList<QQmlError> &list) {
        for (const QQmlError &error : list)
            warnings << error.toString();
    });
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.ProviderSettings
        SettingsProviderView { width: 760; height: 900 })",
                           {{QStringLiteral("viewModel"), QVariant::fromValue(&section)}}, QSize(760, 900)))
        << h.errors().toStdString();
    EXPECT_FALSE(shown(h, "sectionEditor")) << "nothing chosen yet";

    ASSERT_TRUE(eventually(h, [&] { return shown(h, "sectionVendor:openaiCompatible"); }));
    h.click(h.find<QQuickItem>("sectionVendor:openaiCompatible"));
    ASSERT_TRUE(eventually(h, [&] { return shown(h, "sectionEditor") && shown(h, "baseURLField"); }));
    EXPECT_EQ(section.selectionKind(), QStringLiteral("newVendor"));

    h.click(h.find<QQuickItem>("sectionProvider:Fast one"));
    // The new endpoint's page may still be up for a moment, so the title alone isn't enough: the
    // key row must be there and the address field gone. The title is tested for null because there
    // may be none while the pages change.
    ASSERT_TRUE(eventually(h, [&] {
        auto *title = h.find<QQuickItem>("navigationTitle");
        return title && title->property("text").toString() == QStringLiteral("Fast one") && shown(h, "keyInput")
            && !shown(h, "baseURLField");
    })) << "the stored provider's own editor replaces the new one";
    h.saveShot(QStringLiteral("ProvidersTab-stored"));

    const test::RightClick right = test::rightClickRow(h, h.find<QQuickItem>("sectionProvider:Fast one"));
    EXPECT_FALSE(right.rowPressed) << "the row's button took the right button";
    QQuickItem *deleteEntry = nullptr;
    // A std::function, since the lambda has to call itself by name. It walks the whole tree
    // without stopping at a hit, so the last visible entry labelled "Delete" wins. inherits also
    // accepts menu items of classes derived from QQuickMenuItem.
    std::function<void(QQuickItem *)> search = [&](QQuickItem *item) {
        if (item->inherits("QQuickMenuItem") && item->isVisible()
            && item->property("text").toString() == QLatin1String("Delete"))
            deleteEntry = item;
        for (QQuickItem *child : item->childItems())
            search(child);
    };
    ASSERT_TRUE(eventually(h, [&] {
        QQuickItem *content = h.window()->contentItem();
        // Starts one level above the content item if there is one, so that items placed beside the
        // content are searched as well. The search is repeated until the menu has built its entry.
        search(content->parentItem() ? content->parentItem() : content);
        return deleteEntry != nullptr;
    }));
    h.click(deleteEntry);
    // The store must be empty right after the click; only the view, which has to drop both the
    // editor and the row, is given time below.
    EXPECT_TRUE(f.rows().empty()) << "deleted at once, without a question";
    EXPECT_TRUE(eventually(h, [&] { return !shown(h, "sectionEditor") && !h.find<QQuickItem>("sectionProvider:Fast one"); }));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(ProviderScreensQml, BrowsingShowsTheRemoteModelsWhoseSwitchesWriteTheCustomModels)
{
    ProviderSettingsFixture f;
    ScriptedHttpServer server;
    // Unlike the handler in the endpoint test this one asks for no key, so the address is all that
    // has to be typed.
    server.setHandler([](const RecordedRequest &request) -> std::optional<HttpScript> {
        if (request.path.endsWith("/models"))
            return HttpScript::json(200, R"({"object":"list","data":[{"id":"llama-3.1-8b"},{"id":"qwen2.5-7b"}]})");
        return HttpScript::sse({screenChunk("Hi"), "[DONE]"});
    });
    auto editor = newEditor(f, LLMVendor::openaiCompatible);
    QmlHarness h;
    ASSERT_TRUE(loadEditor(h, editor.get())) << h.errors().toStdString();
    typeInto(h, "baseURLField", server.url("/v1").toString());

    // First the check, its alert answered with OK, as a user goes.
    h.click(h.find<QQuickItem>("validateButton"));
    ASSERT_TRUE(eventually(h, [&] { return shown(h, "alertButton0"); }));
    h.click(h.find<QQuickItem>("alertButton0"));

    // The first round changes the switches and leaves a search text behind; the second opens the
    // same sheet again to see what is kept and what is reset.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        h.click(h.find<QQuickItem>("browseModelsButton"));
        ASSERT_TRUE(eventually(h, [&] { return shown(h, "remoteModel:qwen2.5-7b"); })) << "the sheet lists the models";
        EXPECT_TRUE(shown(h, "remoteModel:llama-3.1-8b"));
        EXPECT_FALSE(shown(h, "noModelsText"));
        if (round == 0) {
            h.saveShot(QStringLiteral("FetchModelSheet-rows"));
            // The switch writes to the editor as soon as it is clicked, with no step to confirm
            // the sheet.
            h.click(h.find<QQuickItem>("remoteModel:qwen2.5-7b")->findChild<QQuickItem *>("modelSwitch"));
            EXPECT_EQ(editor->customModels(), QStringList{QStringLiteral("qwen2.5-7b")});
            // A screen reader switches a row as it reads it, a check box: by Toggle, and by Press.
            QQuickItem *llama = h.find<QQuickItem>("remoteModel:llama-3.1-8b");
            // Toggle adds the model and the default press takes it out again, so the list ends as
            // it was, with qwen2.5-7b alone. The second round relies on that.
            ASSERT_TRUE(h.accessiblePress(llama, QStringLiteral("Toggle")));
            EXPECT_TRUE(editor->customModels().contains(QStringLiteral("llama-3.1-8b")));
            ASSERT_TRUE(h.accessiblePress(llama));
            EXPECT_EQ(editor->customModels(), QStringList{QStringLiteral("qwen2.5-7b")});
            // The search ignores case: "LLAMA" keeps llama-3.1-8b and hides the other row.
            typeInto(h, "modelSearchField", QStringLiteral("LLAMA"));
            EXPECT_FALSE(shown(h, "remoteModel:qwen2.5-7b"));
            EXPECT_TRUE(shown(h, "remoteModel:llama-3.1-8b"));
        } else {
            EXPECT_TRUE(h.find<QQuickItem>("remoteModel:qwen2.5-7b")->findChild<QQuickItem *>("modelSwitch")->property("checked").toBool())
                << "a new presentation starts with an empty search and shows the switches as they are";
        }
        h.click(h.find<QQuickItem>("closeModelSheet"));
        EXPECT_FALSE(editor->showFetchModelSheet());
        EXPECT_TRUE(shown(h, "customModel:qwen2.5-7b"));
        // Without this wait the second round could find the rows of the sheet that is still
        // closing and pass without a new one.
        ASSERT_TRUE(eventually(h, [&] { return !shown(h, "remoteModelList"); }));
    }
}

// Browsing an endpoint with an empty model list raises the alert, and both rounds bring the very
// same outcome. The second therefore shows that the alert opens again even though its text hasn't
// changed.
TEST(ProviderScreensQml, TheAlertsOKButtonDismissesItAndTheNextOutcomeOpensItAgain)
{
    ProviderSettingsFixture f;
    ScriptedHttpServer server;
    server.setHandler([](const RecordedRequest &) {
        // A successful answer with no models in it, so what is shown is the editor's own message
        // and not an error from the server.
        return std::optional(HttpScript::json(200, R"({"object":"list","data":[]})"));
    });
    auto editor = newEditor(f, LLMVendor::openaiCompatible);
    QmlHarness h;
    ASSERT_TRUE(loadEditor(h, editor.get())) << h.errors().toStdString();
    typeInto(h, "baseURLField", server.url("/v1").toString());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        h.click(h.find<QQuickItem>("browseModelsButton"));
        ASSERT_TRUE(eventually(h, [&] { return shown(h, "alertTitle"); }));
        EXPECT_EQ(h.find<QQuickItem>("alertTitle")->property("text").toString(), QStringLiteral("No available models"));
        if (round == 0)
            h.saveShot(QStringLiteral("EditorAlert"));
        auto *ok = h.find<QQuickItem>("alertButton0");
        ASSERT_TRUE(ok && ok->isVisible());
        EXPECT_EQ(ok->property("text").toString(), QStringLiteral("OK"));
        h.click(ok);
        // OK has to clear the editor's flag at once: if it only closed the popup, the flag would
        // stay set and the next outcome would bring no change to react to.
        EXPECT_FALSE(editor->showError());
        // The title may stay visible while the alert closes. If the next round began now, its
        // first wait could be met by the old alert.
        ASSERT_TRUE(eventually(h, [&] { return !shown(h, "alertTitle"); }));
    }
}
