// A new user's first provider, end to end under the virtual X server with a
// real keyring: a fresh profile, the settings window's providers page, an
// OpenAI-compatible endpoint on this machine entered, checked, its models
// fetched and one chosen, the window closed, and a message typed in the main
// window answered by that endpoint as a streamed reply. The key ends up in the
// keyring and in no file.
#include "Velmora/AppShell/AppServiceManager.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Services/LLMService.h"
#include "Velmora/Sheets/GlobalSheet.h"
#include "Velmora/Shell/DesktopApp.h"
#include "Velmora/Tools/ToolService.h"

#include "support/FileSearch.h"
#include "support/ScriptedHttpServer.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

using namespace velmora;
using velmora::test::filesContaining;
using velmora::test::HttpScript;
using velmora::test::RecordedRequest;
using velmora::test::ScriptedHttpServer;

namespace {

QQuickItem *findShown(QQuickItem *parent, const QString &name)
{
    for (QQuickItem *child : parent->childItems()) {
        if (child->objectName() == name && child->isVisible() && child->height() > 0)
            return child;
        if (QQuickItem *found = findShown(child, name))
            return found;
    }
    return nullptr;
}

// Popups live beside the content item, so a search starts at the root item.
QQuickItem *rootOf(QQuickWindow *window)
{
    return window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
}

QQuickItem *waitForItem(QQuickWindow *window, const QString &name)
{
    QQuickItem *root = rootOf(window);
    for (int i = 0; i < 1000; ++i) {
        if (QQuickItem *found = findShown(root, name))
            return found;
        QTest::qWait(10);
    }
    return nullptr;
}

template<class Condition>
bool eventually(Condition condition)
{
    for (int i = 0; i < 1500 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

void click(QQuickWindow *window, QQuickItem *item)
{
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    QTest::qWait(20);
}

void clickNamed(QQuickWindow *window, const QString &name)
{
    QQuickItem *item = waitForItem(window, name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    click(window, item);
}

void type(QQuickWindow *window, const QString &field, const QString &text)
{
    QQuickItem *item = waitForItem(window, field);
    ASSERT_NE(item, nullptr) << field.toStdString();
    click(window, item);
    if (!item->hasActiveFocus())
        item->forceActiveFocus();
    ASSERT_TRUE(item->hasActiveFocus()) << field.toStdString();
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, window, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, window, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

QByteArray replyChunk(const char *text)
{
    return QByteArray(R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"qwen2.5-7b","choices":[{"index":0,"delta":{"content":")")
         + text + R"("},"finish_reason":null}]})";
}

bool showsText(QQuickItem *item, const QString &text)
{
    if (item->isVisible() && item->property("text").toString().contains(text))
        return true;
    for (QQuickItem *child : item->childItems())
        if (showsText(child, text))
            return true;
    return false;
}

// The consent alert: its title is on screen.
bool consentShown(QQuickItem *overlay)
{
    QQuickItem *title = findShown(overlay, QStringLiteral("alertTitle"));
    return title && title->property("text").toString() == QStringLiteral("AI Features & Privacy");
}

void shoot(QQuickWindow *window, const char *name)
{
    window->grabWindow().save(QStringLiteral(VELMORA_BINARY_DIR "/test-shots/") + QLatin1String(name)
                              + QStringLiteral(".png"));
}

} // namespace

TEST(AddingAProvider, FromANewProfileToAStreamedReply)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under Xvfb";
    // A new profile: the application's folders, emptied. They are in this test
    // program's own throw-away home (tests/support/main.cpp), not in Qt's test
    // locations, which every test program running at the same time shares.
    const QList<QStandardPaths::StandardLocation> locations{QStandardPaths::AppDataLocation,
                                                            QStandardPaths::GenericConfigLocation,
                                                            QStandardPaths::AppConfigLocation,
                                                            QStandardPaths::CacheLocation};
    for (const auto location : locations)
        QDir(QStandardPaths::writableLocation(location)).removeRecursively();
    QDir(settingsFolder()).removeRecursively();
    const QString key = QStringLiteral("sk-local-") + QUuid::createUuid().toString(QUuid::Id128);

    ScriptedHttpServer server;
    server.setHandler([key](const RecordedRequest &request) -> std::optional<HttpScript> {
        if (request.header("Authorization").value_or(QByteArray()) != "Bearer " + key.toUtf8())
            return HttpScript::json(401, R"({"error":{"message":"Incorrect API key provided."}})");
        if (request.path.endsWith("/models"))
            return HttpScript::json(200, R"({"object":"list","data":[{"id":"llama-3.1-8b"},{"id":"qwen2.5-7b"}]})");
        // Titles and icons the app asks for on its own get a short answer.
        if (!request.body.contains("Hi there"))
            return HttpScript::sse({replyChunk("Greeting"), "[DONE]"});
        return HttpScript::sse({replyChunk("Hello "), replyChunk("from "), replyChunk("your "), replyChunk("server"),
                                "[DONE]"},
                               20);
    });

    QmlHarness h;
    DesktopApp::Hooks hooks;
    hooks.firstWindowAppeared = [] {
        AppServiceManager::shared().registerService(
            std::make_shared<LLMService>(defaultViewContext(), ModelService::shared(), ToolService::shared()));
    };
    DesktopApp app(h.engine(), hooks);
    QQuickWindow *main = app.openMainWindow();
    ASSERT_NE(main, nullptr);
    main->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    h.settle();
    GlobalSheet::shared().dismiss(); // the welcome sheet of a new profile

    // Settings, Providers, "OpenAI Compatible".
    app.openSettingsWindow(QStringLiteral("providers"));
    QQuickWindow *settings = app.settingsWindow();
    ASSERT_NE(settings, nullptr);
    settings->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    clickNamed(settings, QStringLiteral("vendorRow:openaiCompatible"));
    QQuickItem *stack = waitForItem(settings, QStringLiteral("navigationStack"));
    ASSERT_NE(stack, nullptr);
    ASSERT_TRUE(eventually([&] { return !stack->property("busy").toBool() && stack->property("depth").toInt() >= 2; }));

    // The address and the key, then Validate, answered with OK.
    type(settings, QStringLiteral("baseURLField"), server.url("/v1").toString());
    type(settings, QStringLiteral("keyField"), key);
    clickNamed(settings, QStringLiteral("validateButton"));
    QQuickItem *alert = waitForItem(settings, QStringLiteral("alertTitle"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->property("text").toString(), QStringLiteral("Validate Success"));
    shoot(settings, "AddProvider-validated");
    clickNamed(settings, QStringLiteral("alertButton0"));
    ASSERT_TRUE(eventually([&] { return !alert->isVisible(); }));

    // Browse, switch one model on, Close: it is a custom model of the provider.
    clickNamed(settings, QStringLiteral("browseModelsButton"));
    QQuickItem *model = waitForItem(settings, QStringLiteral("remoteModel:qwen2.5-7b"));
    ASSERT_NE(model, nullptr) << "the sheet lists the server's models";
    shoot(settings, "AddProvider-models");
    click(settings, model->findChild<QQuickItem *>(QStringLiteral("modelSwitch")));
    clickNamed(settings, QStringLiteral("closeModelSheet"));
    ASSERT_NE(waitForItem(settings, QStringLiteral("customModel:qwen2.5-7b")), nullptr);

    clickNamed(settings, QStringLiteral("saveButton"));
    auto rows = defaultViewContext().fetch<StoredProvider>(StoredProvider::sortedFetchRequest());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->name(), QStringLiteral("OpenAI Compatible"));
    settings->close();

    // Back in the main window, with the chosen model: type, send, watch the reply stream in.
    UserSettings::shared().setDefaultModel(QStringLiteral("qwen2.5-7b"));
    main->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    type(main, QStringLiteral("growingFieldText"), QStringLiteral("Hi there"));
    QTest::keyClick(main, Qt::Key_Return);
    // A first message to a third party asks for the user's consent; the user agrees.
    QQuickItem *reply = nullptr;
    const auto replyShown = [&](const QString &text) {
        return eventually([&] {
            QQuickItem *overlay = rootOf(main);
            if (consentShown(overlay))
                if (QQuickItem *agree = findShown(overlay, QStringLiteral("alertButton1")))
                    click(main, agree);
            QQuickItem *list = findShown(main->contentItem(), QStringLiteral("messageList"));
            reply = list;
            const auto *model = list ? qvariant_cast<QAbstractItemModel *>(list->property("model")) : nullptr;
            if (!model || model->rowCount() < 2)
                return false;
            const QModelIndex last = model->index(model->rowCount() - 1, 0);
            for (int role : model->roleNames().keys())
                if (model->roleNames().value(role) == "content" && model->data(last, role).toString().contains(text))
                    return true;
            return false;
        });
    };
    ASSERT_TRUE(replyShown(QStringLiteral("Hello"))) << "requests " << server.requestCount();
    ASSERT_TRUE(replyShown(QStringLiteral("Hello from your server")));
    ASSERT_NE(reply, nullptr);
    // And the reply is drawn, not only stored.
    EXPECT_TRUE(eventually([&] { return showsText(reply, QStringLiteral("Hello from your server")); }));
    h.settle();
    shoot(main, "AddProvider-reply");

    // The key: read back from the keyring by a store opened afresh, and in no file.
    {
        PersistenceController fresh(PersistenceController::defaultStorePath());
        const auto stored = fresh.viewContext().fetch<StoredProvider>(StoredProvider::sortedFetchRequest());
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_TRUE(stored[0]->data().value_or(QString()).contains(key)) << "the row's record is filled from the keyring";
    }
    for (const auto location : locations) {
        const QString folder = QStandardPaths::writableLocation(location);
        EXPECT_EQ(filesContaining(folder, key.toUtf8()), QStringList()) << folder.toStdString();
    }
    EXPECT_EQ(filesContaining(settingsFolder(), key.toUtf8()), QStringList());
}
