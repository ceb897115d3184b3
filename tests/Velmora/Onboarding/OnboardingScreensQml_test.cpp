// Onboarding screens in their real QML: the welcome with an API key (the key
// typed, checked against a scripted vendor while a progress shows, kept only
// when it passes, an alert when it does not) and the completion test form.
#include "Velmora/Onboarding/ApiKeyWelcomeModel.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Sheets/GlobalSheet.h"

#include "../Preferences/PreferencesTestSupport.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/qml/QmlHarness.h"
#include "support/qml/QuickItems.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::HttpScript;

// Loads the welcome screen on a real model whose requests go to the scripted server. The harness
// is the last member and so is destroyed first, while the model that its QML refers to is still
// alive. The model in turn follows the suites, server and sheet it is built from.
class ApiKeyWelcomeScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        sheet.show(GlobalSheet::Welcome);
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Onboarding/ApiKeyWelcomeScreen.qml")),
                           {{QStringLiteral("model"), QVariant::fromValue<QObject *>(&model)}}, QSize(560, 640)))
            << h.errors().toStdString();
        // Wait for a rendered frame, so that the items have their places before a test clicks on
        // them.
        ASSERT_TRUE(h.waitForFrame());
    }
    QQuickItem *item(const char *name) const { return h.find<QQuickItem>(QString::fromUtf8(name)); }
    // The text field sits inside the input item, so it is looked up there. The click gives it the
    // focus, without which the typed text would go elsewhere.
    void typeKey(const QString &key)
    {
        h.click(test::findItem(item("apiKeyInput"), QStringLiteral("keyField")));
        h.typeText(key);
    }
    // A missing alert counts as closed, so this can be polled at any time.
    bool alertOpen() const
    {
        auto *alert = h.find<QObject>(QStringLiteral("apiKeyAlert"));
        return alert && alert->property("opened").toBool();
    }

    test::TestSuites suites;
    test::ScriptedHttpServer server;
    GlobalSheet sheet{nullptr};
    ApiKeyWelcomeModel model{*suites.credentials, sheet, QStringLiteral("http://127.0.0.1:%1").arg(server.port())};
    QmlHarness h;
};

TEST_F(ApiKeyWelcomeScreen, ATypedKeyThatPassesIsKeptAndTheWelcomeCloses)
{
    // The answer waits at the gate, which leaves time to look at the progress and press again
    // while the check is running.
    server.enqueue(HttpScript()
                       .waitForGate("answer")
                       .head(200, {{"Content-Type", "application/json"}})
                       .body(R"({"object":"list","data":[{"id":"gpt-4o","object":"model"}]})"));
    typeKey(QStringLiteral("sk-typed"));
    // The typed text reaches the model as it is entered, before the button is pressed.
    EXPECT_EQ(model.apiKey(), QStringLiteral("sk-typed"));
    EXPECT_FALSE(item("checkProgress")->isVisible());
    h.click(item("getStarted"));
    // Once the request is at the server the check is surely under way, so the progress can be
    // tested without a race.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests().at(0).header("Authorization"), QByteArray("Bearer sk-typed"));
    EXPECT_TRUE(item("checkProgress")->isVisible()) << "the check shows while it runs";
    h.click(item("getStarted"));
    server.openGate("answer");
    // Opening the gate just releases the answer. The event loop has to run until the model has
    // taken it in.
    ASSERT_TRUE(test::spinUntil([&] { return !model.validating(); }));
    EXPECT_EQ(server.requests().size(), 1) << "a second press waits for the first";
    EXPECT_FALSE(item("checkProgress")->isVisible());
    EXPECT_EQ(suites.secrets.read(rawValue(StorageKey::apiKey)), std::optional<QString>(QStringLiteral("sk-typed")));
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::None);
    EXPECT_FALSE(alertOpen());
}

TEST_F(ApiKeyWelcomeScreen, ARefusedKeyIsNotKeptAndTheAlertSaysWhy)
{
    server.enqueue(HttpScript::json(401, R"({"error":{"message":"Incorrect API key provided.","code":"invalid_api_key"}})"));
    typeKey(QStringLiteral("sk-wrong"));
    h.click(item("getStarted"));
    // The answer arrives through the event loop, so the alert is waited for.
    ASSERT_TRUE(test::spinUntil([&] { return alertOpen(); }));
    EXPECT_EQ(h.find<QObject>(QStringLiteral("apiKeyAlert"))->property("title").toString(), QStringLiteral("Incorrect API Key"));
    EXPECT_EQ(suites.secrets.read(rawValue(StorageKey::apiKey)), std::nullopt);
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::Welcome) << "the welcome stays";
    h.click(h.find<QQuickItem>(QStringLiteral("alertButton0")));
    // Closing the alert must also clear the model's error flag; otherwise the next error would
    // bring no change for the alert to follow.
    EXPECT_TRUE(test::spinUntil([&] { return !alertOpen() && !model.showError(); }));

    // An empty key asks nothing.
    h.click(test::findItem(item("apiKeyInput"), QStringLiteral("keyField")));
    // Select all and delete, as a user would. The ASSERT makes sure that the key is empty, since
    // the rest of the test means nothing otherwise.
    h.keyClick(Qt::Key_A, Qt::ControlModifier);
    h.keyClick(Qt::Key_Backspace);
    ASSERT_EQ(model.apiKey(), QString());
    h.click(item("getStarted"));
    EXPECT_TRUE(test::spinUntil([&] { return alertOpen(); }));
    // Still the one request of the refused key: the alert for an empty key comes without asking
    // the server.
    EXPECT_EQ(server.requests().size(), 1);
}

// Works through the controls of the form one by one and reads the result back from the properties
// of the QML root, which hold the form's state here.
TEST(TextEditScreen, TheFormHoldsWhatIsTypedAndChosen)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Onboarding/TextEditScreen.qml")), {}, QSize(560, 420)))
        << h.errors().toStdString();
    h.click(h.find<QQuickItem>(QStringLiteral("promptField")));
    h.typeText(QStringLiteral("Summarize"));
    EXPECT_EQ(h.root()->property("prompt").toString(), QStringLiteral("Summarize"));
    h.click(h.find<QQuickItem>(QStringLiteral("inputEditor")));
    h.typeText(QStringLiteral("a long text"));
    EXPECT_EQ(h.root()->property("input").toString(), QStringLiteral("a long text"));

    h.click(h.find<QQuickItem>(QStringLiteral("modelPicker")));
    auto *menu = h.find<QObject>(QStringLiteral("modelMenu"));
    ASSERT_TRUE(menu && menu->property("opened").toBool());
    // The menu is already open, but its rows need a frame to be laid out before one can be
    // clicked.
    h.waitForFrame();
    h.click(QmlHarness::menuItemAt(menu, 0));
    EXPECT_EQ(h.root()->property("model").toString(), QStringLiteral("gpt-3.5-turbo"));

    auto *slider = h.find<QQuickItem>(QStringLiteral("temperatureSlider"));
    // A click at a quarter of the width. The check allows a range, since the exact value depends
    // on pixels and on the size of the handle.
    h.click(slider, Qt::LeftButton, QPointF(slider->width() / 4, slider->height() / 2));
    const double temperature = h.root()->property("temperature").toDouble();
    EXPECT_GT(temperature, 0.1);
    EXPECT_LT(temperature, 0.4);
}

} // namespace
} // namespace velmora
