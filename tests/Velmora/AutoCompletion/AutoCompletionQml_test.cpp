// The autocompletion's QML driven as a user would: the settings window's
// "Keyboard" page over a running service, the result window over a scripted
// chat-completions peer (its actions, their buttons while one runs, Insert,
// Copy, the preview and Close), the loading window's stop button, and the
// suggestion list's rows.
#include "CompletionPeer.h"

#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/qml/QmlHarness.h"
#include "support/qml/QuickItems.h"

#include "Velmora/AutoCompletion/AutoCompleteSettingScreenModel.h"
#include "Velmora/AutoCompletion/AutoCompletionFloatWindow.h"
#include "Velmora/AutoCompletion/DesktopShortcutStatus.h"
#include "Velmora/AutoCompletion/QmlAutoCompletionWindows.h"
#include "Velmora/AutoCompletion/SuggestionListModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::delta;

// The window is dereferenced at once, so it must not be null. The item found may be, and clickIn
// checks for that.
QQuickItem *itemIn(QQuickWindow *window, const QString &name)
{
    return test::findItem(window->contentItem(), name);
}

// A click as the user makes it: on a drawn window, at the middle of the item.
void clickIn(QmlHarness &h, QQuickWindow *window, QQuickItem *target)
{
    // A failed ASSERT leaves this helper but not the test that called it: the failure is recorded
    // and the caller runs on.
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return window->isExposed(); }));
    ASSERT_TRUE(h.waitForFrame(window));
    // The event takes window coordinates, so the item's middle is mapped to the scene: a 100 by 30
    // item at (20, 10) is clicked at (70, 25).
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    QCoreApplication::processEvents();
}

// Puts the page on screen over a live service, so a click travels from the QML through the page
// model and the settings to the service, and can be checked at both ends.
class KeyboardPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/AutoCompletion/AutoCompleteSettingScreen.qml")),
                           {{QStringLiteral("model"), QVariant::fromValue<QObject *>(&page)}}, QSize(600, 700)))
            << h.errors().toStdString();
        // The permission as a preview sets it: the accessibility bus is the desktop tests' own.
        permission = h.root()->property("permissionStatus").value<QObject *>();
        permission->setProperty("live", false);
        permission->setProperty("granted", true);
        ASSERT_TRUE(h.waitForFrame());
    }
    QQuickItem *item(const char *name) const { return h.find<QQuickItem>(QString::fromUtf8(name)); }
    // A key that was never stored counts as off.
    bool stored(StorageKey key) const { return peer.settings.boolValue(rawValue(key)).value_or(false); }

    // Members are destroyed in reverse order, and this order relies on it: the QML goes before the
    // page model it is bound to, and the service and page go before the bus and settings they were
    // given.
    test::CompletionPeer peer;
    NotificationBus bus;
    AutoCompletionService service{peer.environment(bus, nullptr)};
    AutoCompleteSettingScreenModel page{peer.settings, bus};
    QmlHarness h;
    // Borrowed from the loaded root item's property, so it is not deleted here and is valid only
    // while the page is loaded.
    QObject *permission = nullptr;
};

TEST_F(KeyboardPage, TheSwitchRunsTheServiceAndTheOptionsFollowIt)
{
    EXPECT_FALSE(item("triggerPicker")->isEnabled()) << "options wait for the switch";
    EXPECT_FALSE(item("saveSwitch")->isEnabled());
    h.click(item("enableSwitch"));
    EXPECT_TRUE(service.isEnabled());
    EXPECT_TRUE(stored(StorageKey::autoCompleteServiceEnabled));
    EXPECT_TRUE(item("triggerPicker")->isEnabled());

    // The trigger: the menu's two keys, the stored one checked, the help naming it.
    auto *menu = h.find<QObject>(QStringLiteral("triggerMenu"));
    // Lists the menu's labels in order and marks a checked one with a star, so a single comparison
    // covers the texts, their order and which key is chosen.
    auto checkedKeys = [&] {
        QStringList keys;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem *row = QmlHarness::menuItemAt(menu, i);
            keys << row->property("text").toString() + (row->property("checked").toBool() ? QStringLiteral("*") : QString());
        }
        return keys;
    };
    EXPECT_EQ(checkedKeys(), (QStringList{"Enter", "Shift + Enter*"}));
    EXPECT_TRUE(item("triggerHelp")->property("markedText").toString().contains(QStringLiteral("**Shift + Enter**")));
    h.click(item("triggerPicker"));
    ASSERT_TRUE(menu->property("opened").toBool());
    h.waitForFrame();
    // Row 0 is Enter. Choosing it must store "enter", move the check mark and change the key named
    // in the help.
    h.click(QmlHarness::menuItemAt(menu, 0));
    EXPECT_EQ(peer.settings.string(StorageKey::autoCompleteShortcutKey), QStringLiteral("enter"));
    EXPECT_EQ(checkedKeys(), (QStringList{"Enter*", "Shift + Enter"}));
    EXPECT_TRUE(item("triggerHelp")->property("markedText").toString().contains(QStringLiteral("**Enter**")));
    // The menu has to be gone before the next click, since a popup that is still closing could
    // take the click meant for the save switch.
    EXPECT_TRUE(test::spinUntil([&] { return !menu->property("visible").toBool(); }));

    h.click(item("saveSwitch"));
    EXPECT_TRUE(stored(StorageKey::saveMessagesInConversation));

    h.click(item("enableSwitch"));
    EXPECT_FALSE(service.isEnabled());
    EXPECT_FALSE(stored(StorageKey::autoCompleteServiceEnabled));
    EXPECT_FALSE(item("triggerPicker")->isEnabled());
}

TEST_F(KeyboardPage, WithoutThePermissionNothingCanBeSwitched)
{
    permission->setProperty("granted", false);
    EXPECT_TRUE(item("accessibilityRequest")->isVisible());
    EXPECT_FALSE(item("accessibilityGranted")->isVisible());
    EXPECT_FALSE(item("optionsSection")->isEnabled());
    // The click is still made, to show that without the permission it changes neither the service
    // nor the stored setting.
    h.click(item("enableSwitch"));
    EXPECT_FALSE(service.isEnabled());
    EXPECT_FALSE(stored(StorageKey::autoCompleteServiceEnabled));

    // Only a session that cannot hear the trigger says so.
    for (const bool available : {true, false}) {
        page.setInlineTriggerAvailable(available);
        EXPECT_EQ(item("sessionNote")->isVisible(), !available);
    }
}

// Holds the real result window and its model over a scripted server, and gathers the QML engine's
// warnings, so a binding that reads a deleted object fails the test even when all the visible
// results are right.
class ResultWindowQml : public ::testing::Test {
protected:
    ResultWindowQml()
    {
        // Connected in the constructor, before any window is opened, so warnings from the loading
        // of the first one are caught too.
        QObject::connect(&h.engine(), &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const QQmlError &error : list)
                warnings << error.toString();
        });
    }
    // By member order alone the model would be destroyed before the windows object; closing here
    // keeps the window from outliving its model.
    ~ResultWindowQml() override { closeWindow(); }
    void TearDown() override
    {
        // Closes before looking at the list, so that warnings raised by the closing itself count.
        closeWindow();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    }

    // As the service lets them go: the window closed, then its model.
    void closeWindow()
    {
        windows.closeFloatWindow();
        model.reset();
    }
    AutoCompletionFloatWindow &open(const std::optional<QString> &appName = QStringLiteral("Editor"))
    {
        // A test may open a second window; the earlier one and its model are let go first, in the
        // order that closing needs.
        closeWindow();
        AutoCompletionFloatWindow::Environment env = peer.floatWindowEnvironment();
        model = std::make_unique<AutoCompletionFloatWindow>(
            QStringLiteral("teh text"), appName, appName ? std::optional<QString>(QStringLiteral("editor")) : std::nullopt, env);
        model->setOnUpdateOriginApp([this](const QString &piece) { written << piece; });
        // Closes the window and leaves the model alive, as the call comes from the model itself;
        // closeWindow() or the next open() deletes it.
        model->setOnClose([this] { windows.closeFloatWindow(); });
        // Shown last, once both callbacks are set, so no click can reach a model that lacks them.
        windows.showFloatWindow(*model);
        return *model;
    }
    QQuickWindow *window() const { return windows.floatWindow(); }
    QQuickItem *item(const char *name) const { return itemIn(window(), QString::fromUtf8(name)); }
    // The main button of a split button (translate, prompt).
    QQuickItem *main(const char *button) const { return test::findItem(item(button), QStringLiteral("mainButton")); }
    void click(QQuickItem *target) { clickIn(h, window(), target); }
    void click(const char *name) { click(item(name)); }
    // Opens the menu from the arrow part of a split button and clicks the row at the given index,
    // counted from 0. The wait matters because a menu is not ready for a click until it reports
    // itself opened.
    void pick(const char *menuName, const char *button, int row)
    {
        click(test::findItem(item(button), QStringLiteral("menuButton")));
        auto *menu = window()->findChild<QObject *>(QString::fromUtf8(menuName));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(test::spinUntil([&] { return menu->property("opened").toBool(); }));
        click(QmlHarness::menuItemAt(menu, row));
    }
    // A reply that streams its first piece, then waits for the gate.
    void replyHeldAfter(const char *first)
    {
        // The blank line after each data line ends one server-sent event, so the first piece is
        // complete and can be shown while the gate holds back the rest.
        peer.server.enqueue(test::HttpScript()
                                .head(200, {{"Content-Type", "text/event-stream"}})
                                .body("data: " + delta(first) + "\n\n")
                                .waitForGate("rest")
                                .body("data: " + delta(nullptr, "stop") + "\n\ndata: [DONE]\n\n"));
    }

    test::CompletionPeer peer;
    QmlHarness h;
    // Built on the harness's engine, so it must stay declared after the harness and be destroyed
    // before it.
    QmlAutoCompletionWindows windows{h.engine()};
    std::unique_ptr<AutoCompletionFloatWindow> model;
    QStringList written;
    QStringList warnings;
};

TEST_F(ResultWindowQml, RewriteSendsTheEditedInputAndItsButtonStopsItWhileTheOthersWait)
{
    open();
    ASSERT_NE(window(), nullptr);
    // The button toggles, so it is clicked only when the preview is off; a click with it already
    // on would hide the section this test needs.
    if (!model->enablePreview())
        click("previewButton");
    ASSERT_TRUE(model->enablePreview());
    EXPECT_TRUE(item("previewSection")->isVisible());
    EXPECT_EQ(peer.settings.boolValue(QStringLiteral("enablePreview")), true) << "kept for later windows";

    // The user changes the input before asking.
    auto *editor = test::findItem(item("contentEditor"), QStringLiteral("editor"));
    ASSERT_EQ(editor->property("text").toString(), QStringLiteral("teh text"));
    click(editor);
    // Moves the caret to the end, wherever the click put it, so the typing turns "teh text" into
    // "teh text too".
    QTest::keyClick(window(), Qt::Key_End, Qt::ControlModifier);
    // Each character is sent as the event's text with no key code, so the result does not depend
    // on a keyboard layout.
    for (const QChar ch : QStringLiteral(" too")) {
        QTest::sendKeyEvent(QTest::Press, window(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, window(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    EXPECT_EQ(model->content(), QStringLiteral("teh text too"));

    replyHeldAfter("The text");
    click("rewriteButton");
    ASSERT_TRUE(test::spinUntil([&] { return model->previewResult() == QStringLiteral("The text"); }));
    // The instruction comes first and the user's text last, so the last message shows whether the
    // edited input was sent.
    EXPECT_TRUE(peer.sent(0).last().endsWith(QStringLiteral("teh text too"))) << peer.sent(0).join(u'|').toStdString();
    EXPECT_EQ(item("rewriteButton")->property("symbol").toString(), QStringLiteral("stop.circle"));
    EXPECT_FALSE(main("translateButton")->isEnabled());
    EXPECT_FALSE(main("promptButton")->isEnabled());
    EXPECT_EQ(test::findItem(item("previewSection"), QStringLiteral("editor"))->property("text").toString(),
              QStringLiteral("The text"));

    // The reply is still held at the gate, so this second click lands while the answer runs and
    // must stop it, not start another.
    click("rewriteButton"); // now Stop
    ASSERT_TRUE(test::spinUntil([&] { return !model->generating(); }));
    peer.server.openGate("rest");
    // The gate is open by now, yet the preview keeps exactly what had arrived before the stop.
    EXPECT_EQ(model->previewResult(), QStringLiteral("The text"));
    EXPECT_EQ(item("rewriteButton")->property("symbol").toString(), QString());
    EXPECT_TRUE(main("translateButton")->isEnabled());
    EXPECT_TRUE(written.isEmpty()) << "the preview holds the answer";
    EXPECT_FALSE(item("errorMessage")->isVisible());
}

TEST_F(ResultWindowQml, TranslateAndAConversationsPromptTakeWhatTheirMenusChose)
{
    // Stored before the window opens, with an instruction, so that the prompt menu has a row to
    // offer.
    peer.conversation(QStringLiteral("Fixer"), std::nullopt, QStringLiteral("Fix it."));
    open();
    model->setEnablePreview(true);
    // The language menu stores the choice and names it on the button.
    const QVariantList languages = model->languages();
    // The menu's rows follow the order of this list, so the index of "fr" is also the row to
    // click. If the code is not listed, -1 remains and the check below ends the test.
    int french = -1;
    for (int i = 0; i < languages.size(); ++i)
        if (languages.at(i).toMap().value(QStringLiteral("code")) == QStringLiteral("fr"))
            french = i;
    ASSERT_GE(french, 0);
    pick("languageMenu", "translateButton", french);
    EXPECT_EQ(model->selectedLanguage(), QStringLiteral("fr"));
    EXPECT_EQ(peer.settings.string(StorageKey::translationTargetLanguage), QStringLiteral("fr"));
    EXPECT_EQ(item("translateButton")->property("menuLabel").toString(), model->selectedLanguageInitial());
    EXPECT_EQ(peer.server.requestCount(), 0) << "a choice alone asks nothing";

    peer.replyWith({delta("Le texte"), delta(nullptr, "stop"), "[DONE]"});
    click(main("translateButton"));
    // Waits for both the end and the full text: "not generating" alone would also be true before
    // the request has started.
    ASSERT_TRUE(test::spinUntil([&] { return !model->generating() && model->previewResult() == QStringLiteral("Le texte"); }));
    EXPECT_TRUE(peer.sent(0).first().contains(QStringLiteral("translate to fr"))) << peer.sent(0).first().toStdString();

    // The prompt menu lists the conversations with an instruction; the chosen one's is sent.
    auto *conversations = window()->findChild<QObject *>(QStringLiteral("conversationMenu"));
    ASSERT_NE(conversations, nullptr);
    EXPECT_EQ(QmlHarness::menuShape(conversations), QStringList{QStringLiteral("Fixer")});
    pick("conversationMenu", "promptButton", 0);
    EXPECT_EQ(item("promptButton")->property("text").toString(), QStringLiteral("Fixer"));
    peer.replyWith({delta("fixed"), "[DONE]"});
    click(main("promptButton"));
    // The count of 2 shows that the second request has arrived; without it, the idle state left by
    // the translation could end the wait early.
    ASSERT_TRUE(test::spinUntil([&] { return peer.server.requestCount() == 2 && !model->generating(); }));
    // The user message is still the original input, not the translation that the preview showed a
    // moment before.
    EXPECT_EQ(peer.sent(1), (QStringList{QStringLiteral("system:Fix it."), QStringLiteral("user:teh text")}));
}

TEST_F(ResultWindowQml, InsertCopyAFailureAndClose)
{
    open();
    model->setEnablePreview(true);
    // Set directly, so Insert and Copy are tried without a request and the 401 below is the first
    // reply that the server gives.
    model->setPreviewResult(QStringLiteral("answer"));
    EXPECT_EQ(item("insertButton")->property("text").toString(), QStringLiteral("Insert into Editor"));
    click("insertButton");
    EXPECT_EQ(written, QStringList{QStringLiteral("answer")});
    // Emptied first, so the text found afterwards can only come from the click on Copy.
    QGuiApplication::clipboard()->clear();
    click("copyButton");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("answer"));

    peer.server.enqueue(test::HttpScript::json(401, R"({"error":{"message":"bad key"}})"));
    click("rewriteButton");
    ASSERT_TRUE(test::spinUntil([&] { return item("errorMessage")->isVisible(); }));
    EXPECT_EQ(item("errorMessage")->property("text").toString(), model->errorMessage());

    // A QPointer turns null when its object is deleted. The window is hidden at once, but its
    // deletion may take some turns of the event loop, hence the wait.
    QPointer<QQuickWindow> shown(window());
    click("closeButton");
    EXPECT_FALSE(windows.isFloatWindowVisible());
    EXPECT_TRUE(test::spinUntil([&] { return shown.isNull(); }));

    // Without an application the answer can only be read: no Insert.
    open(std::nullopt);
    EXPECT_TRUE(item("previewSection")->isVisible());
    EXPECT_FALSE(item("insertButton")->isVisible());
}

// The service's own result windows: a new one replaces the open one, the
// shortcut closes it, and none of their bindings reads a model that is gone.
TEST_F(ResultWindowQml, TheServiceReplacesAndClosesItsWindowCleanly)
{
    // Declared outside the block so that it outlives the service, whose destruction at the end of
    // the block is part of what is tested.
    NotificationBus bus;
    {
        AutoCompletionService service(peer.environment(bus, &windows));
        service.showFloatWindow(QStringLiteral("first"), QStringLiteral("Editor"), QStringLiteral("editor"), std::nullopt);
        ASSERT_TRUE(windows.isFloatWindowVisible());
        // No close in between: the second call itself must replace the first window, and the
        // editor then shows "second".
        service.showFloatWindow(QStringLiteral("second"), QStringLiteral("Editor"), QStringLiteral("editor"), std::nullopt);
        ASSERT_TRUE(windows.isFloatWindowVisible());
        EXPECT_EQ(test::findItem(item("contentEditor"), QStringLiteral("editor"))->property("text").toString(),
                  QStringLiteral("second"));
        // Gives deferred deletions and late bindings time to run, so that a warning about a
        // deleted model would be raised before the list is read.
        test::spinFor(std::chrono::milliseconds(20));
        service.toggleFloatWindow();
        EXPECT_FALSE(windows.isFloatWindowVisible());
        test::spinFor(std::chrono::milliseconds(20));
    }
    test::spinFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    // The list has just been checked; emptying it keeps TearDown from reporting the same warnings
    // twice.
    warnings.clear();
}

// A model that goes while its window is on screen takes the window with it:
// no binding of the window is left reading a model that is gone.
TEST_F(ResultWindowQml, AModelThatGoesTakesItsWindowFirst)
{
    open();
    QPointer<QQuickWindow> shown(window());
    ASSERT_TRUE(shown);
    model.reset();
    // Checked without turning the event loop: the window must be deleted within the model's
    // destruction, not later. TearDown then looks for warnings.
    EXPECT_TRUE(shown.isNull());
    EXPECT_FALSE(windows.isFloatWindowVisible());
    test::spinFor(std::chrono::milliseconds(20));
}

TEST(LoadingWindowQml, ItsStopButtonStopsTheAnswer)
{
    QmlHarness h;
    QmlAutoCompletionWindows windows(h.engine());
    // The callback counts through a reference, so the counter is declared before the window that
    // may call it.
    int stops = 0;
    // The caller owns the window that is returned, and it lasts as long as this pointer. The
    // rectangle stands for a caret, 2 wide and 18 high.
    std::unique_ptr<QObject> loading = windows.showLoadingWindow(QRect(200, 200, 2, 18), [&] { ++stops; });
    auto *window = qobject_cast<QQuickWindow *>(loading.get());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Compared with the service's own calculation, using the size and screen the window really
    // has, so the test holds on screens of other sizes.
    EXPECT_EQ(window->position(),
              AutoCompletionService::loadingWindowPosition(QRect(200, 200, 2, 18), window->size(), window->screen()->geometry()));
    clickIn(h, window, itemIn(window, QStringLiteral("stopButton")));
    EXPECT_TRUE(test::spinUntil([&] { return stops == 1; }));
}

// An answer that did not go into the field: the window at the caret says what
// happened in its words and shows the whole answer; the user's clipboard
// changes only with Copy, and Close takes the window away.
struct Unwritten {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores, without spaces.
    const char *name;
    WriteOutcome outcome;
    const char *message;
};

// Runs the same steps for each outcome; a new outcome needs just one more entry in the list of
// values.
class UnwrittenAnswerQml : public ::testing::TestWithParam<Unwritten> {};

TEST_P(UnwrittenAnswerQml, SaysWhatHappenedAndCopiesOnlyWhenAsked)
{
    const Unwritten &c = GetParam();
    QmlHarness h;
    QmlAutoCompletionWindows windows(h.engine());
    // Umlauts, an emoji beyond 16 bits, Chinese characters, a dash and a second line: an answer
    // that is cut short or badly converted would fail the comparisons.
    const QString answer = QStringLiteral("Grüße 😀 世界 — ok\nzweite Zeile");
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own clipboard"));
    windows.showUnwrittenAnswer(QRect(200, 200, 2, 18), answer, c.outcome);
    QQuickWindow *window = windows.noticeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(itemIn(window, QStringLiteral("noticeMessage"))->property("text").toString(), QString::fromUtf8(c.message));
    EXPECT_EQ(itemIn(window, QStringLiteral("noticeAnswer"))->property("text").toString(), answer);
    // Checked before Copy is clicked, as showing the notice must leave the user's clipboard alone.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own clipboard"));

    clickIn(h, window, itemIn(window, QStringLiteral("copyButton")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), answer);
    EXPECT_EQ(itemIn(window, QStringLiteral("copyButton"))->property("text").toString(), QStringLiteral("Copied"));
    QPointer<QQuickWindow> shown(window);
    clickIn(h, window, itemIn(window, QStringLiteral("closeButton")));
    EXPECT_TRUE(test::spinUntil([&] { return shown.isNull(); }));
}

// The last argument names the cases from their name field, giving for example
// Outcomes/UnwrittenAnswerQml.SaysWhatHappenedAndCopiesOnlyWhenAsked/NoRoadWroteIt.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, UnwrittenAnswerQml,
    ::testing::Values(Unwritten{"NoRoadWroteIt", WriteOutcome::notLanded,
                                "The answer could not be written into the field. Copy it from here."},
                      Unwritten{"TheFieldShowsItOtherwise", WriteOutcome::unconfirmed,
                                "The answer was written into the field, but the field does not show it as Velmora wrote "
                                "it. It was not written again; here it is in full."}),
    [](const auto &info) { return std::string(info.param.name); });

// The notices of a field that cannot be read, and of one whose caret cannot:
// their words, no answer and no Copy (there is nothing to copy), and Close
// takes each away.
TEST(UnreadableNoticeQml, SaysWhyAndOffersOnlyClose)
{
    struct Case {
        const char *name;
        // A pointer to the member function that shows the notice, so both notices go through the
        // same checks in one loop.
        void (QmlAutoCompletionWindows::*show)(const QRect &);
        QString words;
    };
    const Case cases[] = {
        {"text not shared", &QmlAutoCompletionWindows::showUnreadableNotice,
         QStringLiteral("This application does not share its text with the accessibility bus, so Velmora cannot "
                        "read a command here.")},
        {"caret not told", &QmlAutoCompletionWindows::showCaretUnknownNotice,
         QStringLiteral("This field does not tell Velmora where its caret is yet, so Velmora cannot read a command "
                        "here. Try again in a moment.")},
    };
    QmlHarness h;
    QmlAutoCompletionWindows windows(h.engine());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        (windows.*c.show)(QRect(100, 100, 600, 400));
        // Fetched anew for each case, and the wait at the end of the loop makes sure the earlier
        // window is gone before the next notice is shown.
        QPointer<QQuickWindow> window = windows.noticeWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(itemIn(window, QStringLiteral("noticeMessage"))->property("text").toString(), c.words);
        // The button exists in the window but is hidden, as this kind of notice carries no answer.
        EXPECT_FALSE(itemIn(window, QStringLiteral("copyButton"))->isVisible());
        clickIn(h, window, itemIn(window, QStringLiteral("closeButton")));
        EXPECT_TRUE(test::spinUntil([&] { return window.isNull(); }));
    }
}

// The note under a shortcut's row of a settings page: nothing on X11; where a
// key has to be bound to a command, the command with Copy (which puts it on
// the clipboard) and where to bind it; where the desktop bound keys, those
// and no command.
TEST(DesktopShortcutNoteQml, ShowsTheCommandToCopyOnlyWhereAKeyMustBeBoundToIt)
{
    struct Case {
        const char *name;
        // The state given to the note in place of the real session, so the cases do not depend on
        // the desktop the test runs on.
        QVariantMap preview;
        bool shown;
        bool command;
    };
    // The command shows where no key is bound: with no session support, or when the portal failed.
    // A portal that bound Ctrl+Alt+D leaves just the text, and X11 hides the whole note.
    const Case cases[] = {
        {"X11", {{"session", "x11"}}, false, false},
        {"GNOME on Wayland", {{"session", "none"}, {"desktop", "GNOME"}}, true, true},
        {"bound by the desktop", {{"session", "portal"}, {"state", "bound"}, {"trigger", "Ctrl+Alt+D"}}, true, false},
        {"refused by the desktop", {{"session", "portal"}, {"state", "failed"}}, true, true},
    };
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.AutoCompletion
        DesktopShortcutNote { width: 400; action: "dictation" })",
                           {}, QSize(420, 300)))
        << h.errors().toStdString();
    // The note's own status object, used as the source of the expected text, so the wording is not
    // repeated here.
    auto *status = qobject_cast<DesktopShortcutStatus *>(h.root()->property("status").value<QObject *>());
    ASSERT_NE(status, nullptr);
    auto shows = [&](const char *name) { return h.find<QQuickItem>(QString::fromUtf8(name))->isVisible(); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        h.root()->setProperty("preview", c.preview);
        // Lets the bindings and the layout catch up with the new preview before anything is read.
        h.settle();
        EXPECT_EQ(h.rootItem()->isVisible(), c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("desktopShortcutText"))->property("text").toString(), status->text());
        EXPECT_EQ(shows("desktopShortcutCommand"), c.command);
        EXPECT_EQ(shows("desktopShortcutHowTo"), c.command);
        if (c.command) {
            QGuiApplication::clipboard()->clear();
            h.click(h.find<QQuickItem>(QStringLiteral("copyCommandButton")));
            // The last word is the action given to the note in the QML above.
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("velmora shortcut dictation"));
        }
    }
}

// Each answer's row: its main line and the one status mark that fits it, as it streams.
TEST(SuggestionListQml, EachRowShowsItsAnswersLineAndMark)
{
    using Status = CompletionResponse::Status;
    // Kept in a variable because the test changes this response after the list has taken it; the
    // row must follow without a second setResponses().
    auto streaming = CompletionResponse::create(Status::thinking, std::nullopt, std::nullopt, QStringLiteral("model-a"),
                                                SharedText(QStringLiteral("why")));
    SuggestionListModel list;
    list.setResponses({streaming, CompletionResponse::create(Status::failed, QStringLiteral("429 Too Many Requests")),
                       CompletionResponse::create(Status::finished, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                  SharedText(QStringLiteral("Done.")))});
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.AutoCompletion
        SuggestionsView { width: 400 })",
                           {{QStringLiteral("responses"), QVariant::fromValue<QObject *>(&list)}}))
        << h.errors().toStdString();
    // Reads the rows from the items on screen, not from the model, as "line|mark", for example
    // "Done.|insertMark". A row without a visible mark would end in "-".
    auto rows = [&] {
        QStringList out;
        // A std::function because the walk calls itself. It goes down until it meets a row and
        // does not search for further rows inside it.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                if (child->objectName() != QStringLiteral("suggestionRow")) {
                    walk(child);
                    continue;
                }
                QQuickItem *line = test::findItem(child, QStringLiteral("mainLine"));
                QString mark = QStringLiteral("-");
                for (const char *name : {"progress", "insertMark", "infoMark"})
                    if (test::findItem(child, QString::fromUtf8(name))->isVisible())
                        mark = QString::fromUtf8(name);
                out << (line->isVisible() ? line->property("text").toString() : QStringLiteral("(none)")) + u'|' + mark;
            }
        };
        walk(h.rootItem());
        return out;
    };
    EXPECT_EQ(rows(), (QStringList{"Thinking ...|progress", "429 Too Many Requests|infoMark", "Done.|insertMark"}));
    // The text goes in before the status changes. While generating, the row shows "Half" in place
    // of "Thinking ..." and keeps its progress mark; finishing swaps the mark and leaves the line.
    streaming->setCompletion(SharedText(QStringLiteral("Half")));
    streaming->setStatus(Status::generating);
    h.settle();
    EXPECT_EQ(rows().first(), QStringLiteral("Half|progress"));
    streaming->setStatus(Status::finished);
    h.settle();
    EXPECT_EQ(rows().first(), QStringLiteral("Half|insertMark"));
}

} // namespace
} // namespace velmora
