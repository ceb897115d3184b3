/*
 * Drives the welcome model for an API key without any QML, against a scripted HTTP server on the
 * local machine. A press of the button sends the key to the server; the answer decides whether the
 * key reaches the secret store and the sheet closes, or an error is shown and the sheet stays.
 * Each test builds a fresh set of suites, server, sheet and model, so no key or request carries
 * over.
 */
#include "Velmora/Onboarding/ApiKeyWelcomeModel.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Sheets/GlobalSheet.h"

#include "../Preferences/PreferencesTestSupport.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

using namespace velmora;
using velmora::test::ScriptedHttpServer;
using velmora::test::HttpScript;

namespace {

// The order of the members matters: the model is built from the credentials, the sheet and the
// server's port, so those three have to exist before it.
struct Screen {
    test::TestSuites suites;
    ScriptedHttpServer server;
    GlobalSheet sheet{nullptr};
    ApiKeyWelcomeModel model{*suites.credentials, sheet,
                             QStringLiteral("http://127.0.0.1:%1").arg(server.port())};
    // The welcome has to be up first, otherwise a sheet closed by a passing key would look the
    // same as one never shown.
    Screen() { sheet.show(GlobalSheet::Welcome); }

    // Returns once the check is over. A key refused at once never starts validating, so the wait
    // ends immediately.
    void press()
    {
        model.getStarted();
        test::spinUntil([&] { return !model.validating(); });
    }
    // Whether any file of the settings suites holds the text.
    bool filesHold(const QByteArray &text) const
    {
        // Searches subfolders too. A file that cannot be opened counts as not holding the text.
        QDirIterator files(suites.dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                return true;
        }
        return false;
    }
};

} // namespace

TEST(ApiKeyWelcome, AKeyIsKeptInTheKeyringOnlyAfterItPasses)
{
    struct Case {
        const char *name;
        HttpScript answer;
        const char *message; // "" for a pass
    };
    const Case cases[] = {
        {"a model list", HttpScript::json(200, R"({"object":"list","data":[{"id":"gpt-4o","object":"model"}]})"), ""},
        {"401 with an error record",
         HttpScript::json(401, R"({"error":{"message":"Incorrect API key provided: sk-a.","type":"invalid_request_error",)"
                               R"("code":"invalid_api_key"}})"),
         "Incorrect API Key"},
        {"401 with text", HttpScript::text(401, "no"), "Incorrect API Key"},
        {"another error record", HttpScript::json(429, R"({"error":{"message":"slow down"}})"), "Unknown OpenAI error"},
        {"a server failure", HttpScript::text(500, "down"), "Invalid http code 500"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        s.server.enqueue(c.answer);
        // The spaces and the newline around a pasted key are dropped on setting, so the header
        // below carries the bare key.
        s.model.setApiKey(QStringLiteral("  sk-a \n"));
        EXPECT_EQ(s.model.apiKey(), QStringLiteral("sk-a"));
        s.press();
        ASSERT_EQ(s.server.requests().size(), 1);
        EXPECT_EQ(s.server.requests().at(0).path, "/v1/models");
        EXPECT_EQ(s.server.requests().at(0).header("Authorization"), QByteArray("Bearer sk-a"));
        const bool passes = QByteArray(c.message).isEmpty();
        // Read straight from the secret store, not through the model: a refused key must have left
        // no entry there.
        EXPECT_EQ(s.suites.secrets.read(rawValue(StorageKey::apiKey)),
                  passes ? std::optional<QString>(QStringLiteral("sk-a")) : std::nullopt);
        EXPECT_FALSE(s.filesHold("sk-a"));
        EXPECT_EQ(s.sheet.currentKind(), passes ? GlobalSheet::None : GlobalSheet::Welcome);
        EXPECT_EQ(s.model.showError(), !passes);
        if (!passes) {
            EXPECT_EQ(s.model.errorMessage(), QString::fromUtf8(c.message));
        }
    }
}

TEST(ApiKeyWelcome, AnEmptyKeyIsRefusedAndASecondPressWaitsForTheFirst)
{
    Screen s;
    // White space alone trims to an empty key, which is refused before any request goes out.
    s.model.setApiKey(QStringLiteral(" \n"));
    s.model.getStarted();
    EXPECT_TRUE(s.model.showError());
    EXPECT_FALSE(s.model.validating());
    EXPECT_TRUE(s.server.requests().isEmpty());

    // The gate holds back the first answer, which keeps the check running for as long as the test
    // needs. The second answer would pass, so a second request would not fail for lack of a
    // script; the request count below has to rule it out.
    s.server.enqueue(HttpScript().waitForGate("answer").head(401).body("no"));
    s.server.enqueue(HttpScript::json(200, R"({"object":"list","data":[]})"));
    s.model.setShowError(false);
    s.model.setApiKey(QStringLiteral("sk-b"));
    s.model.getStarted();
    ASSERT_TRUE(s.model.validating());
    // The first request must have arrived before the second press, so that the press really falls
    // into a running check.
    test::spinUntil([&] { return !s.server.requests().isEmpty(); });
    s.model.getStarted(); // nothing: the first check is still running
    s.server.openGate("answer");
    test::spinUntil([&] { return !s.model.validating(); });
    EXPECT_EQ(s.server.requests().size(), 1);
    EXPECT_EQ(s.model.errorMessage(), QStringLiteral("Incorrect API Key"));
    EXPECT_EQ(s.sheet.currentKind(), GlobalSheet::Welcome);
}
