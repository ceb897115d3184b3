// The quick-access panel in a real X session: the shortcut injected with
// XTest (xdotool) opens it centred, on every workspace, with an empty field
// that has the keyboard; typed text and Return ask two models at once over a
// scripted server; the grammar tab shows its cards; Escape hides it, also
// from another application; the desktop portal's activation opens it too.

#include "Velmora/ConversationState/ChatFixture.h"

#include "support/qml/QuickItems.h"

#include "support/FakeShortcutsPortal.h"
#include "support/TextTargets.h"
#include "support/qml/QmlHarness.h"

#include "DesktopIntegration/GlobalShortcutsPortal.h"
#include "DesktopIntegration/WorkspacePlacement.h"
#include "Velmora/QuickAccess/QuickAccessService.h"
#include "Velmora/QuickAccess/QuickAccessSettings.h"
#include "Velmora/QuickAccess/QuickAccessWindowController.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QScreen>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace test;

void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(5000);
}

QString modelOf(const RecordedRequest &request)
{
    return QString::fromStdString(requestJson(request).value("model", std::string()));
}

const QByteArray kGrammar =
    R"({"issues":[{"type":"spelling","original":"Teh","correction":"The","explanation":"typo"},)"
    R"({"type":"grammar","original":"is","correction":"are","explanation":"agreement"}],"correctedText":"The cats are"})";

// With accessibility on, Qt's accessibility bridge holds each key event the
// window system sends to a window until the accessibility registry says that
// no listener took it, then delivers a copy to the window; a copy still held
// when the window goes is never freed. This counts the key events sent to a
// window and those that reached it, so that a test can end once all did.
class KeyDelivery {
public:
    // Installed on the application after the bridge's own filter, so that it
    // sees each key event before the bridge holds it.
    explicit KeyDelivery(QWindow *window) : m_sent(window, m_sentCount, true), m_arrived(window, m_arrivedCount, false)
    {
        qApp->installEventFilter(&m_sent);
        window->installEventFilter(&m_arrived);
    }
    bool allArrived() const { return m_arrivedCount == m_sentCount; }

private:
    class Counter : public QObject {
    public:
        Counter(QWindow *window, int &count, bool sentByTheSystem)
            : m_window(window), m_count(count), m_sentByTheSystem(sentByTheSystem)
        {
        }
        bool eventFilter(QObject *target, QEvent *event) override
        {
            if (target == m_window && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
                && (!m_sentByTheSystem || event->spontaneous()))
                ++m_count;
            return false;
        }

    private:
        QPointer<QWindow> m_window;
        int &m_count;
        bool m_sentByTheSystem;
    };
    int m_sentCount = 0;
    int m_arrivedCount = 0;
    Counter m_sent;
    Counter m_arrived;
};

class PanelTest : public testing::Test {
protected:
    ScriptedHttpServer server;
    StoreFixture store{StoreKind::Memory};
    TestSuites suites;
    TempDir modelsFolder;
    QmlHarness h;
    QUuid providerId;
    std::unique_ptr<QuickAccessSettings> settings;
    std::unique_ptr<QuickAccessWindowController> controller;

    PanelTest()
    {
        const OpenAICompatibleSettings endpoint(QStringLiteral("Scripted"), LLMVendor::openaiCompatible,
                                                server.url("/v1").toString(), std::nullopt, QStringLiteral("key"),
                                                QStringList{"alpha", "beta"});
        providerId = *insertProviderRow(endpoint, store.context())->providerId();
        store.context().save();
        // Ten pieces 30 ms apart: the two answers overlap.
        server.setHandler([](const RecordedRequest &request) -> std::optional<HttpScript> {
            const QString model = modelOf(request);
            QList<QByteArray> events;
            if (requestJson(request)["messages"][0]["content"].get<std::string>().find("proofreader") != std::string::npos) {
                events.append(sseChunk(textDelta(QString::fromUtf8(kGrammar))));
            } else {
                for (int i = 0; i < 10; ++i)
                    events.append(sseChunk(textDelta(model + QStringLiteral(" %1").arg(i)), nullptr, model.toUtf8()));
            }
            events.append(sseChunk("", "stop"));
            events.append("[DONE]");
            return HttpScript::sse(events, 30);
        });
        settings = std::make_unique<QuickAccessSettings>(*suites.shared);
        suites.standard->setValue(QStringLiteral("quickAccessSelectedTab"), QStringLiteral("ask"));
        for (const char *tab : {"ask", "grammarCheck"}) {
            IdentifiedProviderModel alpha;
            alpha.providerId = providerId;
            alpha.model = QStringLiteral("alpha");
            suites.standard->setValue(QStringLiteral("quickAccess.%1.primaryModel").arg(QLatin1String(tab)), alpha.rawValue());
        }
        IdentifiedProviderModel beta;
        beta.providerId = providerId;
        beta.model = QStringLiteral("beta");
        suites.standard->setValue(QStringLiteral("quickAccess.ask.extraModels"),
                                  QByteArray("[") + QByteArray(beta.rawValue().toUtf8()) + "]");

        QuickAccessWindowController::Environment env;
        env.sessions.standard = suites.standard.get();
        env.sessions.loadRouter = [this] { return storeRouter(store.context(), modelsFolder.path()); };
        env.settings = settings.get();
        env.loadRouter = env.sessions.loadRouter;
        controller = std::make_unique<QuickAccessWindowController>(h.engine(), env);
    }
    ~PanelTest() override { controller.reset(); }

    QQuickItem *item(const char *name) const
    {
        return controller->window() ? findItem(controller->window()->contentItem(), QString::fromLatin1(name), true) : nullptr;
    }
    QQuickItem *field() const { return item("growingFieldText"); }
    bool shown() const { return controller->isVisible(); }
    bool fieldHasKeys() const
    {
        return shown() && QGuiApplication::focusWindow() == controller->window() && field() && field()->hasActiveFocus();
    }
};

TEST_F(PanelTest, TheShortcutOpensItCentredAndTypingAsksTwoModelsAtOnce)
{
    QuickAccessService service(*settings, [this] { controller->show(); });
    service.start();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
    ASSERT_TRUE(spinUntil([&] { return fieldHasKeys(); }, std::chrono::seconds(10)));
    QQuickWindow *window = controller->window();

    // Centred on the screen (450 by 400 the first time), its top edge kept
    // while its height follows the content.
    const QRect available = window->screen()->availableGeometry();
    EXPECT_EQ(window->x(), available.x() + (available.width() - 450) / 2);
    EXPECT_EQ(window->y(), available.y() + available.height() / 2 - 200);
    EXPECT_EQ(window->width(), 450);
    ASSERT_TRUE(spinUntil([&] { return std::abs(window->height() - window->property("contentHeight").toReal()) <= 1; }));
    EXPECT_LT(window->height(), 400);
    EXPECT_TRUE(WorkspacePlacement::isOnAllWorkspaces(*window));
    EXPECT_EQ(field()->property("text").toString(), QString());
    EXPECT_EQ(controller->state()->selectedTab(), QuickAccessTab::ask);

    xdotool({QStringLiteral("type"), QStringLiteral("hello there")});
    ASSERT_TRUE(spinUntil([&] { return controller->state()->sourceText() == QStringLiteral("hello there"); }));
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    // Both models are asked at once, each on a connection of its own.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 2; }));
    QuickAccessTabSessionBase *session = controller->state()->currentSession();
    EXPECT_TRUE(session->isRunning());
    QStringList models{modelOf(server.requests().at(0)), modelOf(server.requests().at(1))};
    models.sort();
    EXPECT_EQ(models, (QStringList{"alpha", "beta"}));
    EXPECT_EQ(server.connectionCount(), 2);
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem *text = item("answerText");
        return text && shownText(text).startsWith(QLatin1String("alpha 0"));
    }));
    ASSERT_TRUE(spinUntil([&] { return !session->isRunning(); }));
    for (const IdentifiedProviderModel &model : session->allModels())
        EXPECT_TRUE(session->response(model.id)->completion()->toString().endsWith(model.model + QStringLiteral(" 9")));
    EXPECT_EQ(shownText(item("answerText")),
              QStringLiteral("alpha 0alpha 1alpha 2alpha 3alpha 4alpha 5alpha 6alpha 7alpha 8alpha 9"));
    // The panel grew at its bottom.
    EXPECT_EQ(window->y(), available.y() + available.height() / 2 - 200);
    ASSERT_TRUE(spinUntil([&] { return std::abs(window->height() - window->property("contentHeight").toReal()) <= 1; }));

    // Ctrl+4 is the grammar tab; the field keeps its text and the keyboard.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+4")});
    ASSERT_TRUE(spinUntil([&] { return controller->state()->selectedTab() == QuickAccessTab::grammarCheck; }));
    ASSERT_TRUE(spinUntil([&] { return fieldHasKeys(); }));
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(spinUntil([&] { return item("issueCount") != nullptr; }));
    EXPECT_EQ(item("issueCount")->property("text").toString(), QStringLiteral("Found 2 issues"));
    EXPECT_EQ(item("correctedText")->property("text").toString(), QStringLiteral("The cats are"));
    h.waitForFrame();
}

TEST_F(PanelTest, EscapeHidesItHereAndInAnotherApplicationAndTheShortcutOpensItAfresh)
{
    ASSERT_TRUE(enableAccessibilityBus());
    QuickAccessService service(*settings, [this] { controller->show(); });
    service.start();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
    ASSERT_TRUE(spinUntil([&] { return fieldHasKeys(); }, std::chrono::seconds(10)));
    xdotool({QStringLiteral("type"), QStringLiteral("draft")});
    ASSERT_TRUE(spinUntil([&] { return controller->state()->sourceText() == QStringLiteral("draft"); }));

    // Pressed again while shown: afresh, with an empty field.
    QuickAccessState *before = controller->state();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
    ASSERT_TRUE(spinUntil([&] { return controller->state() != before && fieldHasKeys(); }));
    EXPECT_EQ(field()->property("text").toString(), QString());

    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(spinUntil([&] { return !shown(); }));

    // Shown again over another application, which then has the keyboard.
    TextTarget target(TextTarget::Toolkit::Qt);
    ASSERT_TRUE(target.start());
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
    ASSERT_TRUE(spinUntil([&] { return shown(); }));
    ASSERT_TRUE(target.focus(QStringLiteral("line")));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(spinUntil([&] { return !shown(); }));
    // The other application kept the keyboard: what follows lands there.
    xdotool({QStringLiteral("type"), QStringLiteral("ok")});
    EXPECT_TRUE(target.waitForText(QStringLiteral("line"), [](const QString &text) { return text == QLatin1String("ok"); }));

    // Escape while hidden does nothing; the panel opens again as before.
    const KeyDelivery keys(controller->window());
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
    ASSERT_TRUE(spinUntil([&] { return fieldHasKeys(); }, std::chrono::seconds(10)));
    // Ctrl+Escape hides it as Escape does.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Escape")});
    ASSERT_TRUE(spinUntil([&] { return !shown(); }));
    // The test ends once its keys reached the window, none left held for it:
    // those the X server has sent are read first.
    QGuiApplication::sync();
    EXPECT_TRUE(spinUntil([&] { return keys.allArrived(); }));
}

TEST_F(PanelTest, TheWindowGrowsToHoldAnOpenMenuAndShowsOnlyThePanelAndTheMenu)
{
    controller->show();
    ASSERT_TRUE(spinUntil([&] { return fieldHasKeys(); }, std::chrono::seconds(10)));
    QQuickWindow *window = controller->window();
    ASSERT_TRUE(spinUntil([&] { return std::abs(window->height() - window->property("contentHeight").toReal()) <= 1; }));
    const int panelHeight = window->height();
    QQuickItem *button = item("modelButton");
    ASSERT_NE(button, nullptr);
    const QPoint at = button->mapToGlobal(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("1")});
    ASSERT_TRUE(spinUntil([&] { return !controller->openMenus().isEmpty(); }));
    // The model list lies below the panel's plate, whole inside the window.
    ASSERT_TRUE(spinUntil([&] { return window->height() > panelHeight; }));
    const QRect menu = controller->openMenus().boundingRect();
    EXPECT_GE(window->height(), menu.bottom() + 1);
    // It drops below its button, not over the field.
    EXPECT_GT(menu.top(), button->mapToScene(QPointF(0, button->height())).y());
    EXPECT_TRUE(window->mask().contains(menu));
    EXPECT_FALSE(window->mask().contains(QRect(0, window->height() - 1, 1, 1))); // beside the menu: cut away

    // A press beside the menu closes it; the keyboard is back in the field.
    const QPoint beside = window->mapToGlobal(QPoint(8, 6));
    xdotool({QStringLiteral("mousemove"), QString::number(beside.x()), QString::number(beside.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(spinUntil([&] { return controller->openMenus().isEmpty(); }));
    ASSERT_TRUE(spinUntil([&] { return fieldHasKeys(); }));
    ASSERT_TRUE(spinUntil([&] { return window->height() == panelHeight; }));

    // A language picked on the translate tab, the keyboard is back in the field.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+2")});
    ASSERT_TRUE(spinUntil([&] { return controller->state()->selectedTab() == QuickAccessTab::translate; }));
    QQuickItem *capsule = item("tab-translate");
    ASSERT_NE(capsule, nullptr);
    ASSERT_TRUE(spinUntil([&] { return capsule->width() > 26; })); // drawn as the selected capsule
    const QPoint badge = capsule->mapToGlobal(QPointF(capsule->width() / 2, capsule->height() / 2)).toPoint();
    xdotool({QStringLiteral("mousemove"), QString::number(badge.x()), QString::number(badge.y()), QStringLiteral("click"),
             QStringLiteral("1")});
    ASSERT_TRUE(spinUntil([&] { return !controller->openMenus().isEmpty(); }));
    // The list of languages, taller than the panel, drops below the capsule
    // too, whole inside the window.
    const int capsuleBottom = int(capsule->mapToScene(QPointF(0, capsule->height())).y());
    ASSERT_TRUE(spinUntil([&] {
        const QRect languages = controller->openMenus().boundingRect();
        return languages.top() > capsuleBottom && window->height() >= languages.bottom() + 1;
    })) << controller->openMenus().boundingRect().top() << " " << capsuleBottom;
    ASSERT_TRUE(h.waitForFrame(window)); // a user points at what is drawn
    const QPoint row = window->mapToGlobal(controller->openMenus().boundingRect().topLeft() + QPoint(40, 18));
    xdotool({QStringLiteral("mousemove"), QString::number(row.x()), QString::number(row.y()), QStringLiteral("click"),
             QStringLiteral("1")});
    ASSERT_TRUE(spinUntil([&] { return controller->openMenus().isEmpty(); }));
    EXPECT_EQ(controller->state()->translateSession()->targetLanguage(), QStringLiteral("en")); // the first enabled
    ASSERT_TRUE(spinUntil([&] { return fieldHasKeys(); }));
    xdotool({QStringLiteral("type"), QStringLiteral("next")});
    ASSERT_TRUE(spinUntil([&] { return controller->state()->sourceText() == QStringLiteral("next"); }));

    // Open again and hidden, its menus close; shown again, it fits its plate.
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("1")});
    ASSERT_TRUE(spinUntil([&] { return !controller->openMenus().isEmpty(); }));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(spinUntil([&] { return !shown(); }));
    controller->show();
    ASSERT_TRUE(spinUntil([&] { return fieldHasKeys(); }));
    EXPECT_TRUE(controller->openMenus().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return std::abs(window->height() - window->property("contentHeight").toReal()) <= 1; }));
}

TEST_F(PanelTest, DraggingItsFreeSpaceMovesItByThePointersMovement)
{
    controller->show();
    ASSERT_TRUE(spinUntil([&] { return fieldHasKeys(); }, std::chrono::seconds(10)));
    QQuickWindow *window = controller->window();
    const QPoint before = window->position();
    const QPoint from = window->mapToGlobal(QPoint(8, 6)); // the padding above the field
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()), QStringLiteral("mousedown"),
             QStringLiteral("1"), QStringLiteral("mousemove"), QString::number(from.x() + 60),
             QString::number(from.y() + 30), QStringLiteral("mousemove"), QString::number(from.x() + 120),
             QString::number(from.y() + 45), QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(spinUntil([&] { return window->position() == before + QPoint(120, 45); }))
        << window->x() << "," << window->y();
}

TEST_F(PanelTest, ASettingsChangeRebindsTheShortcutAtOnce)
{
    QuickAccessService service(*settings, [this] { controller->show(); });
    service.start();
    settings->setShortcutKey(ShortcutKey::rightCtrl); // the right Super key
    spinFor(std::chrono::milliseconds(50));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
    spinFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(shown());
    xdotool({QStringLiteral("key"), QStringLiteral("Super_R")});
    ASSERT_TRUE(spinUntil([&] { return shown(); }));
    controller->hide();

    settings->setShortcutKey(ShortcutKey::none);
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(service.shortcutListener(), nullptr);
    xdotool({QStringLiteral("key"), QStringLiteral("Super_R")});
    spinFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(shown());
}

TEST_F(PanelTest, TheDesktopPortalsActivationOpensIt)
{
    FakeShortcutsPortal portal;
    ASSERT_TRUE(portal.isRegistered());
    GlobalShortcutsPortal::shared().reset();
    {
        QuickAccessService service(*settings, [this] { controller->show(); }, true);
        service.start();
        ASSERT_TRUE(spinUntil([&] { return GlobalShortcutsPortal::shared().state() == GlobalShortcutsPortal::State::bound; }));
        EXPECT_EQ(portal.bound().value(QStringLiteral("quick-access")), QStringLiteral("CTRL+ALT+space"));
        portal.press(QStringLiteral("quick-access"));
        portal.release(QStringLiteral("quick-access"));
        ASSERT_TRUE(spinUntil([&] { return fieldHasKeys(); }, std::chrono::seconds(10)));
        EXPECT_EQ(field()->property("text").toString(), QString());
    }
    GlobalShortcutsPortal::shared().reset();
}

} // namespace
} // namespace velmora
