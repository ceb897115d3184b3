// The editors' checks and model lists against a local server that speaks the
// real wire format: a good key, a refused key, nobody listening, a server that
// never answers (cancelled), and model lists that fill the model-fetch sheet.
#include "ProviderSettingsFixture.h"

#include "Velmora/ProviderSettings/CompatibleProviderEditor.h"
#include "Velmora/ProviderSettings/FetchModelSheetModel.h"
#include "Velmora/ProviderSettings/KeyBasedProviderEditor.h"

#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>

#include "support/QtPrinters.h"

using namespace velmora;
using velmora::test::HttpScript;
using velmora::test::ProviderSettingsFixture;
using velmora::test::RecordedRequest;
using velmora::test::ScriptedHttpServer;

namespace {

// Splices the text into the content of one streamed chat-completion delta. It goes in raw, without
// JSON escaping, so a quote or backslash in it would break the chunk; the one caller passes the
// plain word Hi.
QByteArray chunk(const char *text)
{
    return QByteArray(R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"content":")")
         + text + R"("},"finish_reason":null}]})";
}

// The shortest stream that counts as an answer here: one delta with text, then the [DONE] marker
// that ends an OpenAI-style event stream.
HttpScript goodReply()
{
    return HttpScript::sse({chunk("Hi"), "[DONE]"});
}

// Both parts of this reply matter. A refused validation is recognised by the message in the body,
// and a refused model fetch by the status 401, which the body itself does not contain.
HttpScript refusedKey()
{
    return HttpScript::json(
        401, R"({"error":{"message":"Incorrect API key provided: sk-bad.","type":"invalid_request_error","code":"invalid_api_key"}})");
}

// Fills in the page of a new OpenAI-compatible provider, leaving the custom models unset so that a
// test can choose them. The fixture is passed by reference and is declared before the editor in
// each test, so the editor is destroyed first.
std::unique_ptr<CompatibleProviderEditor> endpointEditor(ProviderSettingsFixture &f, const QString &baseURL,
                                                         const QString &key = QStringLiteral("sk-good"))
{
    auto editor = std::make_unique<CompatibleProviderEditor>(
        ProviderEditor::Arguments{LLMVendor::openaiCompatible, std::nullopt, std::nullopt, false}, std::nullopt,
        f.environment());
    editor->appear();
    editor->setBaseURL(baseURL);
    editor->setKey(key);
    return editor;
}

// Validates and waits for the outcome.
bool validated(ProviderEditor &editor)
{
    // The spy is connected before validate() runs, so an outcome cannot slip past it.
    QSignalSpy finished(&editor, &ProviderEditor::validationFinished);
    editor.validate();
    // These two checks run straight after validate() and so need an outcome that arrives later
    // through the event loop. An editor that refuses at once would already have finished here,
    // which is why the plain-http test has its own check.
    EXPECT_TRUE(editor.isValidating());
    EXPECT_FALSE(editor.canValidate()) << "one validation at a time";
    // Waiting runs the event loop, without which no reply could be handled. A timeout returns
    // false just as a failed validation does, so the callers that expect false look at the error
    // message as well.
    if (!finished.wait(10000))
        return false;
    EXPECT_FALSE(editor.isValidating());
    // The alert opens for a pass as well as for a failure; only errorMessage() and the signal's
    // argument tell them apart.
    EXPECT_TRUE(editor.showError());
    return finished.at(0).at(0).toBool();
}

// Lets the system choose a free port, then closes the listener so that connections to it are
// refused. The number has to be read before close(), because serverPort() returns 0 once the
// server no longer listens.
QString closedPortAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/v1").arg(port);
}

} // namespace

TEST(ProviderChecks, OutcomesOfAValidation)
{
    ProviderSettingsFixture f;
    ScriptedHttpServer server;
    // The Authorization header alone decides the reply, so one server plays both the good and the
    // refused key. A missing header is compared as an empty value and refused.
    server.setHandler([](const RecordedRequest &request) -> std::optional<HttpScript> {
        const auto auth = request.header("Authorization").value_or(QByteArray());
        return auth == "Bearer sk-good" ? goodReply() : refusedKey();
    });
    // Typed without the scheme's case and with a trailing slash: the check
    // goes to the normalised address.
    const QString typed = server.url("/v1/").toString().replace(QStringLiteral("http://"), QStringLiteral("HTTP://"));

    auto good = endpointEditor(f, typed);
    EXPECT_TRUE(validated(*good));
    EXPECT_EQ(good->errorMessage(), QStringLiteral("Validate Success"));
    EXPECT_EQ(good->baseURL(), typed) << "the field keeps the text as typed";
    // This has to stop the test on failure, because the next line takes the first request out of
    // the list.
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest sent = server.requests().at(0);
    // The typed /v1/ became /v1/chat/completions. Joined without dropping the slash it would have
    // been /v1//chat/completions.
    EXPECT_EQ(sent.path, QByteArray("/v1/chat/completions"));
    EXPECT_TRUE(sent.body.contains("\"gpt-4o-mini\"")) << "no custom model: the fallback is tested";
    EXPECT_TRUE(f.rows().empty()) << "validation stores nothing";
    // The whole list is compared, so a check that passes reports one event and no other.
    EXPECT_EQ(f.sink->events, QStringList{QStringLiteral("provider_validated")});

    // This editor shares the fixture and the server with the first one, so the counts go on: its
    // request has index 1 and its event is the last in the list.
    auto bad = endpointEditor(f, server.url("/v1").toString(), QStringLiteral("sk-bad"));
    bad->setCustomModels({QStringLiteral("served-model")});
    EXPECT_FALSE(validated(*bad));
    EXPECT_TRUE(bad->errorMessage().contains(QStringLiteral("Incorrect API key provided"))) << bad->errorMessage().toStdString();
    EXPECT_TRUE(server.requests().at(1).body.contains("\"served-model\""));
    EXPECT_EQ(f.sink->events.last(), QStringLiteral("llm_error"));

    auto nobody = endpointEditor(f, closedPortAddress());
    EXPECT_FALSE(validated(*nobody));
    // The wording of a connection failure is left open. It only has to be there and differ from
    // the text of a pass.
    EXPECT_FALSE(nobody->errorMessage().isEmpty());
    EXPECT_NE(nobody->errorMessage(), QStringLiteral("Validate Success"));
}

TEST(ProviderChecks, ASlowProviderCanBeCancelledAndHearsOfIt)
{
    ProviderSettingsFixture f;
    ScriptedHttpServer server;
    // The request is taken but left without a reply, which keeps the validation in flight until
    // the test cancels it.
    server.setHandler([](const RecordedRequest &) { return std::optional(HttpScript().stall()); });
    auto editor = endpointEditor(f, server.url("/v1").toString());
    QSignalSpy finished(editor.get(), &ProviderEditor::validationFinished);
    editor->validate();
    // The request must have reached the server before the cancel. Otherwise there might be no
    // connection whose closing could be observed below.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(editor->isValidating());

    editor->cancelValidation();
    // The flags are read without running the event loop in between, so cancelValidation() itself
    // has to reset them.
    EXPECT_FALSE(editor->isValidating());
    EXPECT_TRUE(editor->canValidate());
    EXPECT_TRUE(server.waitForClientClose(server.requests().at(0).connection).has_value())
        << "the request to the provider is stopped, not left waiting";
    // A late outcome could only be delivered while the event loop runs. Without this pause the
    // count of 0 would prove nothing.
    velmora::test::spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(editor->showError()) << "a cancelled check shows no outcome";

    // A cancelled check does not block the next one.
    server.setHandler([](const RecordedRequest &) { return std::optional(goodReply()); });
    EXPECT_TRUE(validated(*editor));
}

TEST(ProviderChecks, RemoteModelsFillTheSheetAndItsSwitchesWriteTheCustomList)
{
    ProviderSettingsFixture f;
    ScriptedHttpServer server;
    // The path picks the reply: /v1 lists four ids, /empty lists none, and any other address, such
    // as /refused/models, gets the 401.
    server.setHandler([](const RecordedRequest &request) -> std::optional<HttpScript> {
        if (request.path == "/v1/models")
            return HttpScript::json(
                200, R"({"object":"list","data":[{"id":"gpt-4o"},{"id":"my-GPT-model"},{"id":"llama-3"},{"id":"two  spaces"}]})");
        if (request.path == "/empty/models")
            return HttpScript::json(200, R"({"object":"list","data":[]})");
        return refusedKey();
    });
    auto editor = endpointEditor(f, server.url("/v1").toString());
    // The list is chosen for the switches further down: mine is not among the server's ids, and
    // llama-3 stands in it twice.
    editor->setCustomModels({QStringLiteral("mine"), QStringLiteral("llama-3"), QStringLiteral("llama-3")});
    QSignalSpy fetched(editor.get(), &ProviderEditor::modelsFetchFinished);
    editor->fetchModels();
    EXPECT_TRUE(editor->isFetchingModels());
    editor->fetchModels(); // a second click while fetching does nothing
    ASSERT_TRUE(fetched.wait(10000));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_FALSE(editor->isFetchingModels());
    EXPECT_TRUE(editor->showFetchModelSheet());

    FetchModelSheetModel *sheet = editor->fetchSheet();
    // The rows keep the order of the server's reply; they are not sorted.
    EXPECT_EQ(sheet->shownModels(),
              (QStringList{QStringLiteral("gpt-4o"), QStringLiteral("my-GPT-model"), QStringLiteral("llama-3"),
                           QStringLiteral("two  spaces")}));
    // Row 2 is llama-3, which shows as selected because the custom list already holds it.
    EXPECT_TRUE(sheet->data(sheet->index(2), FetchModelSheetModel::SelectedRole).toBool());
    // The search ignores case: GPT matches gpt-4o as well as my-GPT-model.
    sheet->setKeyword(QStringLiteral("GPT"));
    EXPECT_EQ(sheet->shownModels(), (QStringList{QStringLiteral("gpt-4o"), QStringLiteral("my-GPT-model")}));
    // Two spaces match only the id that has two spaces in a row. Trimmed, the keyword would be
    // empty and could not single out that row.
    sheet->setKeyword(QStringLiteral("  "));
    EXPECT_EQ(sheet->shownModels(), QStringList{QStringLiteral("two  spaces")}) << "the search is not trimmed";
    sheet->setKeyword(QStringLiteral("nothing"));
    EXPECT_EQ(sheet->rowCount(), 0);
    // Resetting drops the keyword, so all four ids are back.
    sheet->reset();
    EXPECT_EQ(sheet->rowCount(), 4);

    // The list starts as mine, llama-3, llama-3. The first call appends gpt-4o, the second finds
    // it there and changes nothing, and the third removes both copies of llama-3.
    sheet->setSelected(QStringLiteral("gpt-4o"), true);
    sheet->setSelected(QStringLiteral("gpt-4o"), true);
    sheet->setSelected(QStringLiteral("llama-3"), false);
    EXPECT_EQ(editor->customModels(), (QStringList{QStringLiteral("mine"), QStringLiteral("gpt-4o")}))
        << "switched on once, every copy switched off, ids the server did not list kept";

    // An empty list and a refused one are said in the alert; no sheet.
    editor->setShowFetchModelSheet(false);
    // The fetch reads the address from the open page, so the change works without a save and the
    // request goes to /empty/models.
    editor->setBaseURL(server.url("/empty").toString());
    editor->fetchModels();
    ASSERT_TRUE(fetched.wait(10000));
    EXPECT_EQ(editor->errorMessage(), QStringLiteral("No available models"));
    EXPECT_FALSE(editor->showFetchModelSheet());
    // A successful but empty reply replaces the four ids fetched before.
    EXPECT_TRUE(editor->availableModels().isEmpty());

    editor->setShowError(false);
    editor->setBaseURL(server.url("/refused").toString());
    editor->fetchModels();
    ASSERT_TRUE(fetched.wait(10000));
    EXPECT_TRUE(editor->errorMessage().contains(QStringLiteral("401"))) << editor->errorMessage().toStdString();
    // The last list was the empty one from the fetch before, so keeping it shows as empty here.
    EXPECT_TRUE(editor->availableModels().isEmpty()) << "a failure keeps the last list";
}

TEST(ProviderChecks, VendorsThatListNoModelsSaySo)
{
    ProviderSettingsFixture f;
    auto editor = std::make_unique<KeyBasedProviderEditor>(
        ProviderEditor::Arguments{LLMVendor::deepSeek, std::nullopt, std::nullopt, false}, std::nullopt, f.environment());
    editor->appear();
    editor->setKey(QStringLiteral("k"));
    QSignalSpy fetched(editor.get(), &ProviderEditor::modelsFetchFinished);
    editor->fetchModels();
    // The signal may be sent from within fetchModels(), before wait() begins, and wait() would
    // then time out. The count is therefore looked at first.
    ASSERT_TRUE(fetched.count() == 1 || fetched.wait(5000)) << editor->errorMessage().toStdString();
    EXPECT_EQ(editor->errorMessage(), QStringLiteral("DeepSeek doesn't support remote model fetching"));
}

TEST(ProviderChecks, ValidatingAnAzureResourceLoadsItsDeployments)
{
    ProviderSettingsFixture f;
    ScriptedHttpServer server;
    // The two raw strings join into one JSON text. Each entry gives a deployment's name as id and
    // the model behind it as model, which become key and value of the mapping.
    const QByteArray listing =
        R"({"object":"list","data":[{"id":"chat-main","model":"gpt-4o","object":"deployment"},)"
        R"({"id":"mini","model":"gpt-4o-mini","object":"deployment"}]})";
    // The key is expected in the api-key header, not in Authorization as with the compatible
    // endpoints above. The listing is captured by reference and lives as long as the test.
    server.setHandler([&](const RecordedRequest &request) -> std::optional<HttpScript> {
        if (request.header("api-key").value_or(QByteArray()) != "az-key")
            return HttpScript::json(401, R"({"error":{"code":"401","message":"Access denied due to invalid subscription key."}})");
        return HttpScript::json(200, listing);
    });
    auto editor = std::make_unique<KeyBasedProviderEditor>(
        ProviderEditor::Arguments{LLMVendor::azure, std::nullopt, std::nullopt, false}, std::nullopt, f.environment());
    editor->appear();
    editor->setCustomDomain(server.url("/").toString());
    editor->setKey(QStringLiteral("az-key"));
    // This pair is there to be lost: it is missing from the mapping expected after the validation.
    editor->addModelMapping(QStringLiteral("typed-by-hand"), QStringLiteral("gpt-35-turbo"));

    // The listing replaces the whole mapping, stored under the deployments' names.
    ASSERT_TRUE(validated(*editor)) << editor->errorMessage().toStdString();
    EXPECT_EQ(editor->errorMessage(), QStringLiteral("Validate Success"));
    EXPECT_EQ(editor->settings()->modelMapping,
              (QMap<QString, QString>{{QStringLiteral("chat-main"), QStringLiteral("gpt-4o")},
                                      {QStringLiteral("mini"), QStringLiteral("gpt-4o-mini")}}));
    // Loading the deployments is the last step of the validation, so its request is the last one
    // recorded.
    const RecordedRequest last = server.requests().back();
    EXPECT_EQ(last.path, QByteArray("/openai/deployments"));
    EXPECT_EQ(last.query, QByteArray("api-version=2022-12-01"));

    // The check passes but the listing fails: the validation fails and the mapping stays.
    editor->setShowError(false);
    // The first request of this validation is the check and gets 200. Every later one gets 500, so
    // the listing is what fails.
    int calls = 0;
    server.setHandler([&](const RecordedRequest &) -> std::optional<HttpScript> {
        if (++calls == 1)
            return HttpScript::json(200, listing);
        return HttpScript::json(500, R"({"error":{"code":"InternalServerError","message":"The resource is busy."}})");
    });
    EXPECT_FALSE(validated(*editor));
    EXPECT_TRUE(editor->errorMessage().contains(QStringLiteral("The resource is busy."))) << editor->errorMessage().toStdString();
    // The two pairs are those loaded by the validation before.
    EXPECT_EQ(editor->settings()->modelMapping->size(), 2);
}

// A keyed server elsewhere on the network without https: the key goes there
// only once the user has turned the switch on. The address below reaches this
// machine's own server through its IPv4-mapped form, which is not one of the
// loopback names the refusal lets through.
TEST(ProviderChecks, TheKeyGoesOverPlainHttpOnlyOnceTheUserAllowsIt)
{
    // Each vendor gets a fresh fixture and server, so the request count starts at 0 and the store
    // is empty for both.
    for (LLMVendor vendor : {LLMVendor::openaiCompatible, LLMVendor::claudeCompatible}) {
        SCOPED_TRACE(int(vendor));
        ProviderSettingsFixture f;
        ScriptedHttpServer server;
        // The reply is a refusal because the test is about what is sent, not about whether the key
        // is good.
        server.setHandler([](const RecordedRequest &) -> std::optional<HttpScript> { return refusedKey(); });
        auto editor = std::make_unique<CompatibleProviderEditor>(
            ProviderEditor::Arguments{vendor, std::nullopt, std::nullopt, false}, std::nullopt, f.environment());
        editor->appear();
        editor->setBaseURL(QStringLiteral("http://[::ffff:127.0.0.1]:%1/v1").arg(server.url().port()));
        editor->setKey(QStringLiteral("sk-secret"));
        // Both vendors are made to send the key in the same header, so one assertion below can
        // find it.
        editor->setAuthorizationHeader(QStringLiteral("Authorization"));
        ASSERT_TRUE(editor->showInsecureKeyToggle());
        EXPECT_FALSE(editor->allowInsecureSendKey()) << "off by default";

        // Refused before anything is sent, so the outcome may come at once.
        const auto check = [&editor] {
            // Unlike validated(), this makes no claim about isValidating(), because the validation
            // may be over by the time validate() returns.
            QSignalSpy finished(editor.get(), &ProviderEditor::validationFinished);
            editor->validate();
            EXPECT_TRUE(finished.count() == 1 || finished.wait(10000));
            return !finished.isEmpty() && finished.at(0).at(0).toBool();
        };
        EXPECT_FALSE(check());
        EXPECT_TRUE(editor->errorMessage().contains(QStringLiteral("over plain http"))) << editor->errorMessage().toStdString();
        EXPECT_EQ(server.requestCount(), 0) << "nothing was sent";

        editor->setAllowInsecureSendKey(true);
        editor->setShowError(false);
        // The result is dropped, since the server refuses the key anyway. What counts is that the
        // request now arrives.
        check();
        ASSERT_EQ(server.requestCount(), 1) << editor->errorMessage().toStdString();
        EXPECT_TRUE(server.requests().at(0).header("Authorization").value_or(QByteArray()).contains("sk-secret"));
        editor->save();
        ASSERT_EQ(f.rows().size(), 1u);
        // The settings of both vendors are read as OpenAICompatibleSettings, so one cast serves
        // the whole loop.
        EXPECT_EQ(LLMProviderSettings::fromProvider(*f.rows().front())->as<OpenAICompatibleSettings>()->allowInsecureSendKey,
                  std::optional(true));
    }
    ProviderSettingsFixture f;
    auto ollama = std::make_unique<CompatibleProviderEditor>(
        ProviderEditor::Arguments{LLMVendor::ollama, std::nullopt, std::nullopt, false}, std::nullopt, f.environment());
    EXPECT_FALSE(ollama->showInsecureKeyToggle()) << "no key, no switch";
}
