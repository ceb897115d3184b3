// The input bar's real QML, offscreen: which button the trailing slot shows,
// Return and Shift+Return, Ctrl+L, the compact row of a narrow bar, the tool
// menu and the microphone's faces, and the popups made when first wanted.

#include "SpeechFakes.h"

#include "Velmora/ConversationState/ChatFixture.h"

#include "Velmora/ChatInputBar/BottomBarModel.h"
#include "Velmora/ChatInputBar/SceneStorage.h"

#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QQmlAbstractUrlInterceptor>
#include <QQuickItem>
#include <QSignalSpy>

#include <algorithm>
#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

const QUrl barUrl(QStringLiteral("qrc:/qt/qml/Velmora/ChatInputBar/BottomBar.qml"));

// The QML files the engine reads, in the order it asks for them.
class ReadFiles : public QQmlAbstractUrlInterceptor {
public:
    QStringList files;
    // Hands each URL back unchanged, so loading goes on as usual. Only QML files are noted, by
    // bare name without their path; scripts and qmldir files are passed over.
    QUrl intercept(const QUrl &url, DataType type) override
    {
        if (type == QmlFile)
            files.append(url.fileName());
        return url;
    }
};

// Holds a bar without a conversation, its model and reply state set by hand. The order of the
// members matters: the model keeps the addresses of the scene, the tool service and the fakes, and
// the QML uses the model. Members are destroyed from last to first, so the harness goes before the
// model and the model before its services.
class BottomBarViewTest : public ::testing::Test {
protected:
    ToolService::ToolListCache cache{std::nullopt, MemoryConfig{}};
    // Keeps the address of the cache, which therefore has to be declared first.
    ToolService tools{&cache};
    SceneStorage scene;
    FakeRecorder recorder;
    FakeRecognizer recognizer;
    FakeTranscription transcription;
    // With this method a stopped recording goes on to the transcribing face, which the trailing
    // slot test looks for.
    QString method = QStringLiteral("whisper");
    std::unique_ptr<BottomBarModel> model;
    QmlHarness h;

    BottomBarViewTest()
    {
        BottomBarModel::Services services;
        services.scene = &scene;
        services.toolService = &tools;
        // The capability asked for is ignored: the model "smart" has them all and any other name
        // has none. Switching to "plain" is thus enough to remove the thinking and search toggles.
        services.capabilities = [](const QString &, const QString &model, ModelCapabilityName) -> CapabilityAnswer {
            return model == QStringLiteral("smart");
        };
        services.mic.recorder = &recorder;
        services.mic.recognizer = &recognizer;
        services.mic.transcription = &transcription;
        // Reading and writing go to the fixture's own string, so the choice of method does not
        // depend on saved settings.
        services.mic.method = {[this] { return method; }, [this](const QString &raw) { method = raw; }};
        services.mic.language = [] { return QString(); };
        model = std::make_unique<BottomBarModel>(services);
        model->setStandaloneModel(QStringLiteral("openai"), QStringLiteral("smart"));
    }

    // Has to run before a test looks for items or types. The width is a parameter because the
    // compact layout depends on it. A failed ASSERT leaves only this function, not the calling
    // test.
    void load(int width)
    {
        ASSERT_TRUE(h.load(barUrl, {{QStringLiteral("model"), QVariant::fromValue(model.get())}}, QSize(width, 140)))
            << h.errors().toStdString();
        h.settle();
        // The field takes the focus shortly after the bar shows, without a click.
        ASSERT_TRUE(spinUntil([&] { return fieldText() && fieldText()->hasActiveFocus(); }));
    }

    // An item that was not made counts as hidden, just like one that is invisible itself or
    // through a parent, so a test can ask for a button that does not exist yet.
    bool shown(const char *name)
    {
        auto *item = h.find<QQuickItem>(QString::fromLatin1(name));
        return item && item->isVisible();
    }

    QQuickItem *fieldText() { return h.find<QQuickItem>(QStringLiteral("growingFieldText")); }
};

} // namespace

TEST_F(BottomBarViewTest, TrailingSlotFollowsTextReplyAndDictation)
{
    load(640);
    EXPECT_TRUE(shown("micStart"));
    EXPECT_FALSE(shown("sendStop"));

    // No click is needed first, since load has waited until the field holds the focus.
    h.typeText(QStringLiteral("Hi"));
    EXPECT_EQ(model->input(), QStringLiteral("Hi"));
    EXPECT_TRUE(shown("sendStop"));
    EXPECT_FALSE(shown("micStart"));

    // The text goes first, so that the button seen below is due to the running reply alone.
    model->setInput(QString());
    model->setStandaloneGenerationState(GenerationState::generating);
    h.settle();
    EXPECT_TRUE(shown("sendStop"));
    EXPECT_TRUE(model->showsStop());
    h.saveShot(QStringLiteral("BottomBar-generating"));

    model->setStandaloneGenerationState(GenerationState::ready);
    h.settle();
    h.click(h.find<QQuickItem>(QStringLiteral("micStart")));
    EXPECT_TRUE(shown("micRecording"));
    h.typeText(QStringLiteral("typed"));
    EXPECT_TRUE(shown("micRecording")) << "typing while recording keeps the microphone";
    h.click(h.find<QQuickItem>(QStringLiteral("micStop")));
    EXPECT_TRUE(shown("micTranscribing"));
    h.saveShot(QStringLiteral("BottomBar-transcribing"));
    h.click(h.find<QQuickItem>(QStringLiteral("micTranscribing")));
    EXPECT_TRUE(shown("sendStop")) << "cancelled: the typed text brings back send";
}

TEST_F(BottomBarViewTest, ReturnSubmitsAndShiftReturnBreaksTheLine)
{
    load(640);
    QSignalSpy submitted(model.get(), &BottomBarModel::submitted);
    // The spy is already listening, so a signal sent for the empty field would be counted.
    h.keyClick(Qt::Key_Return); // empty: nothing
    EXPECT_EQ(submitted.size(), 0);

    h.typeText(QStringLiteral("one"));
    h.keyClick(Qt::Key_Return, Qt::ShiftModifier);
    h.typeText(QStringLiteral("two"));
    EXPECT_EQ(model->input(), QStringLiteral("one\ntwo"));
    h.keyClick(Qt::Key_Return);
    // Ends the test here if nothing was sent, because the next line reads the first emission.
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted[0][0].toString(), QStringLiteral("one\ntwo"));
    // Read from the QML item, so the emptied input has to reach the field itself and not just the
    // model.
    EXPECT_EQ(fieldText()->property("text").toString(), QString()) << "the field is emptied at once";

    // While a reply is generated Return sends nothing and keeps the text.
    model->setStandaloneGenerationState(GenerationState::generating);
    h.typeText(QStringLiteral("later"));
    h.keyClick(Qt::Key_Return);
    EXPECT_EQ(submitted.size(), 1);
    EXPECT_EQ(model->input(), QStringLiteral("later"));
}

TEST_F(BottomBarViewTest, NarrowBarShowsSymbolsOnlyAndToolsKeepTheirTitle)
{
    load(700);
    QObject *bar = h.root();
    EXPECT_TRUE(shown("thinkingToggle"));
    EXPECT_TRUE(shown("searchToggle"));
    EXPECT_FALSE(bar->property("compact").toBool());
    h.saveShot(QStringLiteral("BottomBar-wide"));

    h.rootItem()->setWidth(330);
    h.settle();
    EXPECT_TRUE(bar->property("compact").toBool());
    EXPECT_FALSE(h.find<QObject>(QStringLiteral("toolButton"))->property("iconOnly").toBool());
    h.saveShot(QStringLiteral("BottomBar-narrow"));

    // A model that reasons and searches neither: both toggles are gone, and
    // the tools alone have room for their title.
    model->setStandaloneModel(QStringLiteral("openai"), QStringLiteral("plain"));
    h.settle();
    EXPECT_FALSE(shown("thinkingToggle"));
    EXPECT_FALSE(shown("searchToggle"));
    EXPECT_TRUE(shown("toolButton"));
    h.rootItem()->setWidth(250);
    h.settle();
    EXPECT_FALSE(bar->property("compact").toBool());
}

TEST_F(BottomBarViewTest, ToolMenuListsProvidersByGroup)
{
    load(640);
    h.click(h.find<QQuickItem>(QStringLiteral("toolButton")));
    // Looked up after the click, because the menu does not exist before it is first wanted.
    auto *menu = h.find<QObject>(QStringLiteral("toolMenu"));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->property("visible").toBool());
    // "No tools installed", the separator, help.
    EXPECT_EQ(menu->property("count").toInt(), 3);
}

// The bar comes with every chat: its menu, alerts and help sheet are made
// when first wanted, and each then opens and clears its flag as before.
TEST_F(BottomBarViewTest, MenusAlertsAndHelpAreMadeWhenFirstWanted)
{
    // Nor is the help sheet's QML (the tool list and its screens) read for
    // the bar: a sheet named as a type would be compiled with the bar.
    ReadFiles readFiles;
    h.engine().addUrlInterceptor(&readFiles);
    load(640);
    EXPECT_TRUE(readFiles.files.contains(QStringLiteral("ToolButton.qml"))) << readFiles.files.join(u' ').toStdString();
    // Nor the tool menu's, with its rows and separator, until it opens.
    for (const char *file : {"MCPListSheet.qml", "ToolMenu.qml", "KitMenuSeparator.qml"})
        EXPECT_FALSE(readFiles.files.contains(QString::fromLatin1(file))) << file;
    for (const char *name : {"toolMenu", "toolAlert", "toolHelpSheet", "imageAlert", "micErrorAlert", "micPermissionAlert"})
        EXPECT_EQ(h.find<QObject>(QString::fromLatin1(name)), nullptr) << name << " is built with the bar";

    ToolButtonModel *tools = model->tools();
    const auto opensAndClears = [&](const char *name, const std::function<bool()> &flag) {
        QObject *popup = h.find<QObject>(QString::fromLatin1(name));
        ASSERT_TRUE(popup) << name;
        EXPECT_TRUE(popup->property("opened").toBool() || spinUntil([&] { return popup->property("opened").toBool(); }))
            << name;
        QMetaObject::invokeMethod(popup, "close");
        h.settle();
        EXPECT_FALSE(flag()) << name << " closed keeps its flag";
    };
    tools->setShowHelp(true);
    h.settle();
    EXPECT_TRUE(readFiles.files.contains(QStringLiteral("MCPListSheet.qml")));
    opensAndClears("toolHelpSheet", [&] { return tools->showHelp(); });
    tools->setShowAlert(true);
    h.settle();
    opensAndClears("toolAlert", [&] { return tools->showAlert(); });

    model->attachImageFiles({QUrl::fromLocalFile(QStringLiteral("/nonexistent/picture.png"))});
    ASSERT_TRUE(spinUntil([&] { return model->showImageError(); }));
    h.settle();
    opensAndClears("imageAlert", [&] { return model->showImageError(); });

    MicButtonModel *mic = model->mic();
    recorder.permission = false;
    mic->start();
    ASSERT_TRUE(mic->showMicrophoneAlert());
    h.settle();
    opensAndClears("micPermissionAlert", [&] { return mic->showMicrophoneAlert(); });
    recorder.permission = true;
    recorder.startFailure = RecordingError::alreadyRecording();
    mic->start();
    ASSERT_TRUE(mic->showErrorAlert());
    h.settle();
    opensAndClears("micErrorAlert", [&] { return mic->showErrorAlert(); });
    h.engine().removeUrlInterceptor(&readFiles);
}

// The think and search toggles of a model that offers neither are not read
// with the bar; the model's next choice that offers them shows them.
TEST_F(BottomBarViewTest, TogglesAreReadWhenTheModelFirstOffersThem)
{
    ReadFiles readFiles;
    h.engine().addUrlInterceptor(&readFiles);
    model->setStandaloneModel(QStringLiteral("openai"), QStringLiteral("plain"));
    load(700);
    const std::pair<const char *, const char *> toggles[] = {{"thinkingToggle", "ThinkingEffortToggleButton.qml"},
                                                             {"searchToggle", "SearchModeButton.qml"}};
    for (const auto &[name, file] : toggles) {
        EXPECT_FALSE(shown(name)) << name;
        EXPECT_FALSE(readFiles.files.contains(QString::fromLatin1(file))) << file;
    }
    model->setStandaloneModel(QStringLiteral("openai"), QStringLiteral("smart"));
    h.settle();
    for (const auto &[name, file] : toggles)
        EXPECT_TRUE(shown(name)) << name;
    h.engine().removeUrlInterceptor(&readFiles);
}

// A button of the bar shows its tooltip while the pointer rests on it.
TEST_F(BottomBarViewTest, HoveringAButtonShowsItsTooltip)
{
    load(640);
    const auto tooltipShown = [&](const QString &text) {
        const std::function<bool(QQuickItem *)> shows = [&](QQuickItem *item) {
            if (item->isVisible() && item->property("text").toString() == text)
                return true;
            const auto children = item->childItems();
            return std::any_of(children.begin(), children.end(), shows);
        };
        return shows(h.window()->contentItem());
    };
    const QString text = model->thinking()->tooltip();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(tooltipShown(text));
    h.hover(h.find<QQuickItem>(QStringLiteral("thinkingToggle")));
    EXPECT_TRUE(spinUntil([&] { return tooltipShown(text); }));
}

TEST_F(BottomBarViewTest, CtrlLStartsANewTopic)
{
    ChatFixture chat;
    auto state = chat.chat(chat.conversation());
    // The reply is queued before the message goes out, so that the request finds its answer
    // waiting.
    chat.server.enqueue(textReply({QStringLiteral("Hi")}));
    ChatFixture::sendAndWait(*state, QStringLiteral("Hello"));
    load(640);
    // The property takes a plain object pointer; ownership stays with the local state.
    h.root()->setProperty("conversation", QVariant::fromValue<QObject *>(state.get()));
    h.settle();
    // True only with a conversation that has something to separate, so this also shows that the
    // property has reached the model.
    ASSERT_TRUE(model->newTopicEnabled());
    const auto count = state->messages().size();
    h.keyClick(Qt::Key_L, Qt::ControlModifier);
    // The separator is added after the key event has returned, so the test waits for one more
    // message than before.
    ASSERT_TRUE(spinUntil([&] { return state->messages().size() == count + 1; }));
    EXPECT_EQ(state->messages().back()->role().value_or(QString()), QStringLiteral("separator"));
}

// The chat a bar shows going away leaves the bar's model with no chat: it
// never falls back to the one the model had before the bar was given a chat
// (a chat the bar no longer shows, or one already gone: a reply sent there,
// or a crash reading it).
TEST_F(BottomBarViewTest, AChatGoneLeavesTheModelWithNoChat)
{
    ChatFixture chat;
    auto before = chat.chat(chat.conversation());
    auto shown = chat.chat(chat.conversation());
    model->setConversation(before.get());
    load(640);
    h.root()->setProperty("conversation", QVariant::fromValue<QObject *>(shown.get()));
    h.settle();
    ASSERT_EQ(model->conversation(), shown.get());
    shown.reset();
    h.settle();
    EXPECT_EQ(model->conversation(), nullptr);
}
