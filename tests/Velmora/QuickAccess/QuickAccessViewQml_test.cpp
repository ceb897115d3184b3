// The panel's real QML offscreen: the tab bar's shortcuts and language badge,
// sending with Return, the send button while answers stream, and the grammar
// tab's cards, with a model played in process.

#include "Velmora/ConversationState/ChatFixture.h"

#include "support/qml/QmlHarness.h"
#include "support/qml/QuickItems.h"

#include "Velmora/ConversationState/StreamingSpeech.h"
#include "Velmora/QuickAccess/QuickAccessSettings.h"
#include "Velmora/QuickAccess/QuickAccessState.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QQuickItem>

namespace velmora {
namespace {

using namespace test;

// Runs the quick-access QML offscreen against real state and settings objects, with PlayedClient
// standing in for the model. In the panel tests load() wires the fixture's state to a router whose
// one provider returns that client; a prompt then goes from the field through the state to
// stream(), which records it and plays the reply. Tests press keys or click items found by object
// name, and spin the event loop for whatever arrives later. The scene refers to C++ objects it
// does not own, so it must go before they do. The last two tests load the settings screen with a
// harness of their own.
const QUuid kProvider = QUuid::fromString(QStringLiteral("{0b6c51a2-2c2f-4a57-8d6e-5d8c9a1f7e21}"));

// Answers every prompt with reply; with hold set, the answer stays open after it.
class PlayedClient : public LLMClient {
public:
    QString name() const override { return QStringLiteral("Played"); }
    // Accepting any name lets load() give the tabs a model without the provider having to list it.
    bool supportsModel(const QString &) const override { return true; }
    QCoro::Task<EventChannel<StreamEvent>> stream(ChatCompletionsRequest request) override
    {
        // Only the first message is kept, so tests can compare it with the text in the field. A
        // request without messages would break first().
        prompts.append(request.messages.first().text());
        // The reply goes in as one delta before the caller has the channel, so the channel has to
        // keep events until somebody reads them.
        auto [channel, producer] = EventChannel<StreamEvent>::create();
        producer.yield(StreamEvent{StreamChunk(request.model, std::nullopt, SharedText(reply)),
                                   StreamingEventType{StreamingEventType::TextDelta{}}});
        // A producer stored in open keeps the answer unfinished after its text has arrived.
        // Clearing the list drops the producers, and that ends the answers.
        if (hold)
            open.append(producer);
        else
            producer.finish();
        // A structured binding is not moved implicitly on return, so the move has to be written
        // out.
        co_return std::move(channel);
    }
    QString reply = QStringLiteral("An answer.");
    bool hold = false;
    QStringList prompts;
    QList<ChannelProducer<StreamEvent>> open;
};

// Member order matters, because members are destroyed in reverse. The harness is last and goes
// first, while the state and settings its scene points to still exist; the suites are first
// because the settings use the shared store until their own end.
class QuickAccessViewTest : public testing::Test {
protected:
    TestSuites suites;
    std::shared_ptr<PlayedClient> client = std::make_shared<PlayedClient>();
    QuickAccessSettings settings{*suites.shared};
    std::unique_ptr<QuickAccessState> state;
    QmlHarness h;

    // Each call builds a new router, but they all hand out the same client, so prompts and held
    // answers collect in one place whichever router served them. The lambda copies the shared
    // pointer and so keeps the client alive by itself.
    LLMRouter router()
    {
        LLMRouterServices services;
        services.makeClient = [c = client](const LLMProviderSettings &) { return c; };
        return LLMRouter(QList<LLMProvider>{LLMProvider{kProvider, LLMProviderSettings::mlx()}}, services);
    }

    // Can be called more than once in a test: the old scene is emptied first because it points at
    // the state that is about to be replaced. The asserts in here leave only this function, so a
    // test goes on after a failed load.
    void load(QuickAccessTab tab)
    {
        h.loadData("import QtQuick\nItem {}");
        QuickAccessSessionEnvironment env;
        env.standard = suites.standard.get();
        env.loadRouter = [this] { return router(); };
        state = std::make_unique<QuickAccessState>(env);
        state->setSelectedTab(tab);
        state->setRouter(router());
        // Every tab gets a model of the played provider, so a test can run whichever tab it loads,
        // or switch to another.
        for (QuickAccessTab t : QuickAccessTabs::allCases()) {
            IdentifiedProviderModel model;
            model.providerId = kProvider;
            model.model = QStringLiteral("gpt-4o-mini");
            state->session(t)->setPrimaryModel(model);
        }
        // The scene receives plain pointers; the fixture keeps ownership of both objects.
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/QuickAccess/QuickAccessWindow.qml")),
                           {{QStringLiteral("quickAccessState"), QVariant::fromValue<QObject *>(state.get())},
                            {QStringLiteral("settings"), QVariant::fromValue<QObject *>(&settings)}},
                           QSize(450, 500)))
            << h.errors().toStdString();
        ASSERT_TRUE(h.waitForFrame());
    }
    ~QuickAccessViewTest() override { h.loadData("import QtQuick\nItem {}"); }

    // Gives null when the scene has no such item. Tests that wait for an item rely on this and
    // look it up again on each turn, since it may be created late.
    QQuickItem *item(const QString &name) { return h.find<QQuickItem>(name); }
    QQuickItem *field() { return item(QStringLiteral("growingFieldText")); }
};

TEST_F(QuickAccessViewTest, EveryOtherTabAnswersCtrlAndItsDigit)
{
    load(QuickAccessTab::polish);
    struct Press {
        Qt::Key key;
        QuickAccessTab selected;
    };
    // From polish (third): Ctrl+3 is its own and bound to nothing.
    for (const Press &press : {Press{Qt::Key_3, QuickAccessTab::polish}, Press{Qt::Key_1, QuickAccessTab::ask},
                               Press{Qt::Key_4, QuickAccessTab::grammarCheck}, Press{Qt::Key_2, QuickAccessTab::translate},
                               Press{Qt::Key_2, QuickAccessTab::translate}}) {
        // The last two presses are both Ctrl+2: the first selects translate, the second is then
        // the tab's own digit and must leave it selected.
        h.keyClick(press.key, Qt::ControlModifier);
        EXPECT_EQ(state->selectedTab(), press.selected) << "after Ctrl+" << char('0' + press.key - Qt::Key_0);
    }
    // The digits follow the order of the visible tabs.
    settings.setTabOrder({QuickAccessTab::grammarCheck});
    // With ask off and grammarCheck the only tab in the stored order, the visible tabs are
    // translate, polish, grammarCheck.
    settings.setTab(QuickAccessTab::ask, false);
    // The tab bar has to take up the new settings before the next key is pressed, or the digits
    // would still follow the old tabs.
    h.settle();
    h.keyClick(Qt::Key_3, Qt::ControlModifier); // translate, polish, grammar check
    EXPECT_EQ(state->selectedTab(), QuickAccessTab::grammarCheck);
    // Only three tabs are left, so the fourth digit has nothing to select.
    h.keyClick(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(state->selectedTab(), QuickAccessTab::grammarCheck);
    // Switching tabs gives the field the keyboard back.
    EXPECT_TRUE(test::spinUntil([&] { return field()->hasActiveFocus(); }));
}

TEST_F(QuickAccessViewTest, DisablingTheSelectedTabSelectsTheFirstVisibleOne)
{
    load(QuickAccessTab::translate);
    settings.setTab(QuickAccessTab::translate, false);
    h.settle();
    EXPECT_EQ(state->selectedTab(), QuickAccessTab::ask);
    // Each tab switched off moves the selection on, until none is left: then it stays.
    for (QuickAccessTab tab : QuickAccessTabs::allCases())
        settings.setTab(tab, false);
    // Nothing settles inside the loop, so the selection has to move as each tab is switched off.
    // If it waited until here no tab would be visible any more, and ask would still be selected
    // instead of grammarCheck.
    h.settle();
    EXPECT_EQ(state->selectedTab(), QuickAccessTab::grammarCheck);
    // A disabled tab's button is gone from the scene, not merely hidden.
    EXPECT_EQ(item(QStringLiteral("tab-ask")), nullptr);
}

TEST_F(QuickAccessViewTest, TheTranslateCapsuleShowsTheTargetLanguage)
{
    struct Case {
        const char *stored;
        QString badge;
    };
    // The badge takes the initial of the language's English name, not of its code: de gives G for
    // German and nl gives D for Dutch.
    for (const Case &c : {Case{"", QStringLiteral("Auto")}, Case{"de", QStringLiteral("G")},
                          // Not among the enabled languages: still its initial.
                          Case{"nl", QStringLiteral("D")}}) {
        // Stored before load(), which builds a new state and a new scene for each case.
        suites.standard->setValue(QStringLiteral("quickAccessTargetLanguage"), QString::fromLatin1(c.stored));
        load(QuickAccessTab::translate);
        QQuickItem *badge = item(QStringLiteral("languageBadge"));
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->property("text").toString(), c.badge) << c.stored;
    }
}

TEST_F(QuickAccessViewTest, ReturnSendsShiftReturnBreaksTheLineAndTheAnswerShows)
{
    // The answer must stay open, or the run could finish before the test looks at the disabled
    // send button.
    client->hold = true;
    load(QuickAccessTab::ask);
    EXPECT_EQ(item(QStringLiteral("answers"))->isVisible(), false);
    field()->forceActiveFocus();
    h.typeText(QStringLiteral("first line"));
    h.keyClick(Qt::Key_Return, Qt::ShiftModifier);
    h.typeText(QStringLiteral("second"));
    EXPECT_EQ(state->sourceText(), QStringLiteral("first line\nsecond"));
    // Shift+Return only broke the line; nothing has reached the model yet.
    EXPECT_TRUE(client->prompts.isEmpty());

    h.keyClick(Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return client->prompts.size() == 1; }));
    EXPECT_EQ(client->prompts.first(), QStringLiteral("first line\nsecond"));
    QQuickItem *send = item(QStringLiteral("sendButton"));
    EXPECT_FALSE(send->isEnabled()); // streaming
    // The answer's text must show while the run is still open, since the producer is held. The
    // item may not exist on the first turns, hence the null check.
    ASSERT_TRUE(test::spinUntil([&] {
        QQuickItem *text = item(QStringLiteral("answerText"));
        return text && shownText(text) == QStringLiteral("An answer.");
    }));
    EXPECT_TRUE(item(QStringLiteral("answers"))->isVisible());
    // Return while it streams sends again, replacing the run.
    h.keyClick(Qt::Key_Return);
    // The send button is disabled at this point, so a second prompt proves that Return does not
    // depend on it.
    ASSERT_TRUE(test::spinUntil([&] { return client->prompts.size() == 2; }));
    client->open.clear(); // both answers end
    ASSERT_TRUE(test::spinUntil([&] { return send->isEnabled(); }));

    // A blank field stops and clears the tab's answers.
    state->setSourceText(QStringLiteral("  "));
    h.keyClick(Qt::Key_Return);
    h.settle();
    EXPECT_FALSE(item(QStringLiteral("answers"))->isVisible());
    h.saveShot(QStringLiteral("QuickAccessView-cleared"));
}

// Out of the box a tab's model may be one no provider serves: the card says
// which, and the tab's model menu opens to choose another; the stored choice
// stays as it is until the user picks one.
TEST_F(QuickAccessViewTest, AModelNobodyServesIsNamedAndItsMenuOpens)
{
    load(QuickAccessTab::ask);
    state->setRouter(LLMRouter(QList<LLMProvider>{}));
    // Read after load(), which sets the tab's model, and before sending, so the comparison at the
    // end covers just what the failed run does.
    const QString stored = suites.standard->stringValue(QStringLiteral("quickAccess.ask.primaryModel")).value_or(QString());
    field()->forceActiveFocus();
    h.typeText(QStringLiteral("hello"));
    h.keyClick(Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] {
        h.settle();
        QQuickItem *row = item(QStringLiteral("errorRow"));
        return row && row->isVisible();
    }));
    // The name is the one load() gave the ask tab; the router without providers cannot serve it.
    const QString said = state->currentSession()->primaryAnswer()->lastError();
    EXPECT_TRUE(said.contains(QLatin1String("gpt-4o-mini"))) << said.toStdString();
    // Nothing clicks the menu: the failed run itself has to open it.
    ASSERT_TRUE(test::spinUntil([&] {
        h.settle();
        QObject *menu = h.find<QObject>(QStringLiteral("primaryModelMenu"));
        return menu && menu->property("opened").toBool();
    }));
    h.saveShot(QStringLiteral("QuickAccessView-missing-model"));
    // The client would have recorded any prompt that reached it, so the run failed before a model
    // was asked.
    EXPECT_TRUE(client->prompts.isEmpty());
    EXPECT_EQ(suites.standard->stringValue(QStringLiteral("quickAccess.ask.primaryModel")).value_or(QString()), stored);
}

TEST_F(QuickAccessViewTest, TheGrammarTabShowsACardPerIssue)
{
    // The grammar tab reads the answer as JSON, with a list of issues and the corrected text. The
    // reply must be set before sending, because stream() takes it when it is called.
    client->reply = QStringLiteral(
        R"({"issues":[{"type":"spelling","original":"Teh","correction":"The","explanation":"typo"},)"
        R"({"type":"style","original":"very big","correction":"huge","explanation":"shorter"}],"correctedText":"The huge cat"})");
    load(QuickAccessTab::grammarCheck);
    state->setSourceText(QStringLiteral("Teh very big cat"));
    h.click(item(QStringLiteral("sendButton")));
    ASSERT_TRUE(test::spinUntil([&] {
        QQuickItem *count = item(QStringLiteral("issueCount"));
        return count && count->isVisible();
    }));
    EXPECT_EQ(item(QStringLiteral("issueCount"))->property("text").toString(), QStringLiteral("Found 2 issues"));
    EXPECT_EQ(item(QStringLiteral("correctedText"))->property("text").toString(), QStringLiteral("The huge cat"));
    // The container may hold children that are not cards, a Repeater for instance, so cards are
    // counted by object name and not by the number of children.
    int cards = 0;
    for (QQuickItem *child : item(QStringLiteral("issues"))->childItems())
        cards += child->objectName() == QLatin1String("grammarIssueCard") ? 1 : 0;
    EXPECT_EQ(cards, 2);
    h.saveShot(QStringLiteral("QuickAccessView-grammar"));
}

// The panel's cards have no model menu; a card with one offers another model
// for the same entry, and Remove.
TEST_F(QuickAccessViewTest, ACardsModelMenuKeepsItsEntryAndOffersRemove)
{
    load(QuickAccessTab::ask);
    state->setSourceText(QStringLiteral("hi"));
    state->runSelectedTab();
    ASSERT_TRUE(test::spinUntil([&] { return item(QStringLiteral("answerText")) != nullptr; }));
    EXPECT_FALSE(item(QStringLiteral("modelMenuButton"))->isVisible());

    // This replaces the panel with a single card, so later item() calls search the card's scene
    // and no longer the panel.
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.QuickAccess
        QuickAccessResultView {
            width: 400
            showModelPicker: true
            modelId: "2F0B6A52-6C59-4B55-9D0E-8A4D3B2C1E0F"
            modelName: "gpt-4o-mini"
        }
    )", {}, QSize(400, 300))) << h.errors().toStdString();
    // The signals are declared in QML and have no C++ member to point to, so the spies need the
    // string form.
    QSignalSpy chosen(h.root(), SIGNAL(modelChosen(QString, QString, QString)));
    QSignalSpy removed(h.root(), SIGNAL(removeChosen()));
    QQuickItem *button = item(QStringLiteral("modelMenuButton"));
    ASSERT_TRUE(button && button->isVisible());
    QObject *picker = h.find<QObject>(QStringLiteral("modelPicker"))->property("picker").value<QObject *>();
    ASSERT_NE(picker, nullptr);
    // Emits the picker's own signal in place of a user's choice. The card answers within the call,
    // so the result can be checked without spinning.
    QMetaObject::invokeMethod(picker, "selected", Q_ARG(QString, QStringLiteral("P-1")), Q_ARG(QString, QStringLiteral("gpt-5")));
    ASSERT_EQ(chosen.size(), 1);
    // The card's modelId comes first, unchanged, so the receiver knows which entry to alter; the
    // chosen provider and model follow.
    EXPECT_EQ(chosen.first(), (QVariantList{QStringLiteral("2F0B6A52-6C59-4B55-9D0E-8A4D3B2C1E0F"), QStringLiteral("P-1"),
                                            QStringLiteral("gpt-5")}));
    h.click(button);
    QObject *menu = h.find<QObject>(QStringLiteral("modelMenu"));
    ASSERT_TRUE(test::spinUntil([&] { return menu->property("opened").toBool(); }));
    EXPECT_EQ(QmlHarness::menuShape(menu), (QStringList{"Model", "-", "Remove"}));
    h.click(item(QStringLiteral("removeModel")));
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(h.rootItem()->property("modelName").toString(), QStringLiteral("gpt-4o-mini")); // the caller changes it
}

// Records what the card asks of the engine that reads aloud.
class RecordingSpeech : public StreamingSpeech {
public:
    explicit RecordingSpeech(QStringList &calls) : m_calls(calls) {}
    void configure(const QString &voice, const QString &model) override
    {
        m_calls << QStringLiteral("configure %1 %2").arg(voice, model);
    }
    void clearBuffer() override { m_calls << QStringLiteral("clear"); }
    void append(const QString &wholeText) override { m_calls << QStringLiteral("append ") + wholeText; }
    void stop() override { m_calls << QStringLiteral("stop"); }

private:
    // A reference to the test's list, which must therefore outlive the engine.
    QStringList &m_calls;
};

TEST_F(QuickAccessViewTest, CopyAndSpeechTakeTheWholeAnswer)
{
    QStringList calls;
    int engines = 0;
    // The factory is set for the whole class and its lambda refers to locals of this test, so it
    // is taken back before they go out of scope.
    StreamingSpeech::setFactory([&]() -> std::unique_ptr<StreamingSpeech> {
        ++engines;
        return std::make_unique<RecordingSpeech>(calls);
    });
    load(QuickAccessTab::polish);
    state->setSourceText(QStringLiteral("fix me"));
    state->runSelectedTab();
    // Waits for the run to end as well as for the button, so that copying and reading aloud get
    // the finished answer.
    ASSERT_TRUE(test::spinUntil([&] {
        QQuickItem *copy = item(QStringLiteral("copyButton"));
        return copy && copy->isEnabled() && !state->currentSession()->isRunning();
    }));
    h.click(item(QStringLiteral("copyButton")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("An answer."));
    h.click(item(QStringLiteral("speechButton")));
    h.click(item(QStringLiteral("speechButton")));
    StreamingSpeech::setFactory({});
    // The user's voice (none chosen) and speech model, the whole text each time, one engine for the card.
    const QString configure = QStringLiteral("configure  ") + UserSettings::shared().defaultTTSModel().model;
    // Each click clears the buffer, configures and then appends the full text, so the second
    // reading does not add to the first. With no voice chosen the first placeholder is empty,
    // which leaves two spaces after configure.
    EXPECT_EQ(calls, (QStringList{"clear", configure, "append An answer.", "clear", configure, "append An answer."}));
    // Two clicks but one engine, so the card keeps the one it made.
    EXPECT_EQ(engines, 1);
    // The fixture's destructor empties the scene too, but runs only after the locals of this body
    // are gone.
    h.loadData("import QtQuick\nItem {}"); // the card and its engine go before the calls do
}

TEST(QuickAccessSettingsScreen, SwitchesFollowTheDisabledTabsInTheirNaturalOrder)
{
    TestSuites suites;
    QuickAccessSettings settings(*suites.shared);
    settings.setTabOrder({QuickAccessTab::grammarCheck, QuickAccessTab::ask});
    suites.shared->set(QStringLiteral(R"(["polish","translate","polish"])"), StorageKey::quickAccessDisabledTabs);
    // Declared after the settings so that it is destroyed before them, along with the scene that
    // points to them.
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/QuickAccess/QuickAccessSettingsScreen.qml")),
                       {{QStringLiteral("settings"), QVariant::fromValue<QObject *>(&settings)}}))
        << h.errors().toStdString();
    ASSERT_TRUE(h.waitForFrame());
    // The switch and shortcut names repeat in each row, so the row is found first and the item
    // looked up inside it. A missing row gives null.
    auto rowItem = [&](const char *tab, const char *name) {
        QQuickItem *row = h.find<QQuickItem>(QStringLiteral("tabRow-") + QLatin1String(tab));
        return row ? row->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    };
    int position = 1;
    for (const char *tab : {"ask", "translate", "polish", "grammarCheck"}) {
        ASSERT_NE(rowItem(tab, "tabShortcut"), nullptr) << tab;
        // The digits here count the rows: ask shows Ctrl+1 and grammarCheck Ctrl+4, although the
        // stored order puts ask last and two tabs are off.
        EXPECT_EQ(rowItem(tab, "tabShortcut")->property("text").toString(), QStringLiteral("Ctrl+%1").arg(position++));
    }
    EXPECT_TRUE(rowItem("ask", "tabSwitch")->property("checked").toBool());
    EXPECT_FALSE(rowItem("polish", "tabSwitch")->property("checked").toBool());

    // One click switches polish on, though it was stored twice; off again, it goes last.
    h.click(rowItem("polish", "tabSwitch"));
    EXPECT_EQ(settings.disabledTabs(), QList<QuickAccessTab>{QuickAccessTab::translate});
    h.click(rowItem("polish", "tabSwitch"));
    // Switched off again, polish is appended after translate as a single entry.
    EXPECT_EQ(settings.disabledTabs(), (QList<QuickAccessTab>{QuickAccessTab::translate, QuickAccessTab::polish}));
    // Every tab can be off.
    for (const char *tab : {"ask", "grammarCheck"})
        h.click(rowItem(tab, "tabSwitch"));
    EXPECT_TRUE(settings.visibleTabs().isEmpty());
    for (const char *tab : {"ask", "translate", "polish", "grammarCheck"})
        EXPECT_FALSE(rowItem(tab, "tabSwitch")->property("checked").toBool()) << tab;
    // The switches write only the disabled list; the stored order stays for when the tabs come
    // back.
    EXPECT_EQ(settings.tabOrder(), (QList<QuickAccessTab>{QuickAccessTab::grammarCheck, QuickAccessTab::ask}));
    test::spinFor(std::chrono::milliseconds(300)); // the switches' slides
    h.saveShot(QStringLiteral("QuickAccessSettingsScreen-allOff"));
}

// The shortcut row: the picker stores what is chosen (a recorded combination
// too); where the session hears no keys the note under it gives the command
// to bind, and on X11 it says nothing.
TEST(QuickAccessSettingsScreen, TheShortcutPickerStoresTheChoiceAndTheNoteFollowsTheSession)
{
    TestSuites suites;
    QuickAccessSettings settings(*suites.shared);
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/QuickAccess/QuickAccessSettingsScreen.qml")),
                       {{QStringLiteral("settings"), QVariant::fromValue<QObject *>(&settings)}}))
        << h.errors().toStdString();
    ASSERT_TRUE(h.waitForFrame());
    // Picks a menu row by its position, so the numbers passed in depend on the order of the menu's
    // entries. An assert that fails in here leaves only the lambda.
    auto choose = [&](int row) {
        h.click(h.find<QQuickItem>(QStringLiteral("shortcutMenuButton")));
        auto *menu = h.find<QObject>(QStringLiteral("shortcutMenu"));
        ASSERT_TRUE(menu && menu->property("opened").toBool());
        // The opened menu needs a frame to lay out its items before one of them can be clicked.
        h.waitForFrame();
        h.click(QmlHarness::menuItemAt(menu, row));
    };
    // True only if the item exists and neither it nor an ancestor is hidden. For a missing item
    // the loop does not run and the last line gives false.
    auto shows = [&](const char *name) {
        h.settle();
        auto *item = h.find<QQuickItem>(QString::fromLatin1(name));
        for (QQuickItem *it = item; it; it = it->parentItem())
            if (!it->isVisible())
                return false;
        return item != nullptr;
    };
    auto *status = h.rootItem()->property("desktopShortcutStatus").value<QObject *>();
    ASSERT_TRUE(status);
    // The preview tells the screen which session to assume, so the test does not depend on the
    // desktop it runs on.
    status->setProperty("preview", QVariantMap{{QStringLiteral("session"), QStringLiteral("none")}});
    choose(4);
    EXPECT_EQ(settings.shortcutKey(), ShortcutKey::rightCtrl);
    EXPECT_TRUE(shows("desktopShortcutCommand")) << "a desktop that binds nothing gets the command";
    status->setProperty("preview", QVariantMap{{QStringLiteral("session"), QStringLiteral("x11")}});
    EXPECT_FALSE(shows("desktopShortcutNote"));

    choose(6); // Custom, then the combination
    EXPECT_EQ(settings.shortcutKey(), ShortcutKey::rightCtrl) << "Custom alone stores nothing";
    h.click(h.find<QQuickItem>(QStringLiteral("comboRecorder")));
    // The recorder was clicked just before, so this press is taken as the new shortcut.
    h.keyClick(Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(settings.shortcutKey().chord());
    // The keysym is the lower-case letter even with Shift held; Shift is kept in the modifiers
    // alone.
    EXPECT_EQ(settings.shortcutKey().chord()->keysym, std::uint32_t('j'));
    EXPECT_EQ(settings.shortcutKey().chord()->modifiers, KeyModifier::Control | KeyModifier::Shift);

    choose(0); // Disable
    EXPECT_EQ(settings.shortcutKey(), ShortcutKey::none);
}

} // namespace
} // namespace velmora
