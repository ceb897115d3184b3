/*
 * Checks screen lookup by type name, the queue of confirmations, the error alert and the global
 * sheet, first as plain C++ objects and then through QML loaded into a harness. The C++ tests
 * count signals with spies and compare the counts with the writes made, while the QML tests click
 * named items and read the result back from the C++ side. Asynchronous actions run on timers, so
 * they only move on while a test spins the event loop, by a spy's wait, a settle or processEvents.
 * The container tests drive the one shared GlobalSheet, so each of them ends with no sheet
 * current, which the next one starts from.
 */
#include "Velmora/Sheets/ConfirmProvider.h"
#include "Velmora/Sheets/ErrorAlert.h"
#include "Velmora/Sheets/GlobalSheet.h"
#include "Velmora/Sheets/ScreenDirectory.h"

#include "Foundation/Error.h"
#include "Velmora/Accounts/AccountsEnvironment.h"
#include "support/ScriptedHttpServer.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QDirIterator>
#include <QFileInfo>
#include <QMultiHash>
#include <QSet>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;

namespace {

// An action that finishes when the test says so.
struct Gate {
    // Read by the waiting coroutine after each timer tick; setting it ends the action at the next
    // tick, not at once.
    bool open = false;
    // Counted when an action starts, before it waits, so it is already 1 while the gate is still
    // closed. A second start of the same request would show as 2.
    int runs = 0;
    // The lambda holds a pointer to this Gate, so the Gate must outlive the action. A coroutine
    // lambda's captures live in the closure and not in the coroutine frame, so whoever runs the
    // action must also keep the function object until the task ends.
    std::function<QCoro::Task<>()> action()
    {
        return [this]() -> QCoro::Task<> {
            ++runs;
            // Polls in steps of 1 ms. Every co_await goes back to the event loop, so the action
            // cannot end unless the test processes events after opening the gate.
            while (!open) {
                QTimer timer;
                timer.start(1);
                co_await timer;
            }
        };
    }
};

// Makes an action that appends its name and ends without suspending. The list is held by reference
// and must outlive the action; the name is copied, so a temporary may be passed.
std::function<QCoro::Task<>()> counting(QStringList &ran, QString name)
{
    return [&ran, name]() -> QCoro::Task<> {
        ran << name;
        co_return;
    };
}

} // namespace

namespace {
// At namespace scope because a Qt message handler is a plain function and can carry no state of
// its own.
QStringList logged;
void keep(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Keeps critical messages only. Nothing is passed on to the previous handler, so other output
    // is silent while this one is installed.
    if (type == QtCriticalMsg)
        logged << text;
}
} // namespace

// Every screen the shell names is built; a name that no module provides is a
// mistake in the program, logged as such (the caller shows nothing for it).
TEST(ScreenDirectory, FindsAScreenByItsTypeNameInAnyModule)
{
    // The list outlives a test, so a repeated run in the same process would otherwise add to the
    // old entries and break the count of 2 below.
    logged.clear();
    // Up to the call that puts the old handler back there are only EXPECTs: an ASSERT would return
    // early and leave keep installed for the tests that follow.
    const QtMessageHandler previous = qInstallMessageHandler(keep);
    EXPECT_EQ(ScreenDirectory::url(QStringLiteral("AlertDialog")),
              QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Sheets/AlertDialog.qml")));
    EXPECT_FALSE(ScreenDirectory::has(QStringLiteral("qmldir"))); // files other than QML are no screens
    EXPECT_FALSE(ScreenDirectory::has(QString()));
    EXPECT_EQ(ScreenDirectory::url(QString()), QUrl()); // none asked for
    // The four lookups so far log nothing, including the empty name, which gives an empty URL just
    // as an unknown name does but without the message.
    EXPECT_TRUE(logged.isEmpty()) << "asking whether a screen exists is no mistake";
    EXPECT_EQ(ScreenDirectory::url(QStringLiteral("Sheets/AlertDialog")), QUrl()); // a type name, not a path
    EXPECT_EQ(ScreenDirectory::url(QStringLiteral("NoSuchScreen")), QUrl());
    qInstallMessageHandler(previous);
    // One message for the path and one for NoSuchScreen, so index 1 is the latter. This must be an
    // ASSERT, as the next lines would index past the end of a shorter list.
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[1].contains(QLatin1String("NoSuchScreen"))) << logged[1].toStdString();
    EXPECT_TRUE(logged[1].contains(QLatin1String("programming error"))) << logged[1].toStdString();
}

// Any QML file of a module is found by its type name, wherever the module
// keeps it; the galleries' pages are no screens of the application.
TEST(ScreenDirectory, FindsEveryModuleFileButTheGalleries)
{
    // A multi-hash, since two modules may each have a file of the same type name; the lookup may
    // then answer with either path.
    QMultiHash<QString, QString> files; // type name -> path
    QSet<QString> galleryOnly;
    QDirIterator it(QStringLiteral(":/qt/qml/Velmora"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Drops the directory and the last suffix: ":/qt/qml/Velmora/Sheets/AlertDialog.qml" gives
        // "AlertDialog".
        const QString type = QFileInfo(path).completeBaseName();
        if (path.contains(QLatin1String("/Gallery/")))
            galleryOnly.insert(type);
        else
            files.insert(type, path);
    }
    // Without the modules' resources in the test binary the hash would be empty and the loop below
    // would pass without checking anything.
    ASSERT_GT(files.size(), 100);
    // uniqueKeys gives a shared name once, where keys would repeat it for each path.
    for (const QString &type : files.uniqueKeys()) {
        const QUrl url = ScreenDirectory::url(type);
        // The URL "qrc:/qt/qml/X.qml" has the path "/qt/qml/X.qml"; the colon in front turns it
        // into the ":/qt/qml/X.qml" form that the iterator gave.
        EXPECT_TRUE(files.values(type).contains(QLatin1Char(':') + url.path())) << type.toStdString();
    }
    int galleries = 0;
    // A gallery type whose name an ordinary module also uses is skipped, because the lookup
    // rightly finds that other file.
    for (const QString &type : std::as_const(galleryOnly))
        if (!files.contains(type)) {
            ++galleries;
            EXPECT_FALSE(ScreenDirectory::has(type)) << type.toStdString();
        }
    // At least one name must have reached the check above, or the loop has shown nothing about
    // galleries.
    EXPECT_GT(galleries, 0);
}

// Two signals are told apart: currentChanged comes with every write, identityChanged only when the
// kind or the sheet's own data differs from what was there.
TEST(GlobalSheet, OneSheetAtATimeKeyedByItsIdentity)
{
    GlobalSheet sheet(nullptr);
    QSignalSpy changed(&sheet, &GlobalSheet::currentChanged);
    QSignalSpy identity(&sheet, &GlobalSheet::identityChanged);
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::None);

    sheet.show(GlobalSheet::InsufficientQuota);
    sheet.show(GlobalSheet::InsufficientQuota); // the same sheet: it stays
    EXPECT_EQ(changed.size(), 2);               // every write is announced
    EXPECT_EQ(identity.size(), 1);

    sheet.showTeam(QStringLiteral("https://a"), QStringLiteral("t1"));
    sheet.showTeam(QStringLiteral("https://a"), QStringLiteral("t1"));
    // The first showTeam takes the count from 1 to 2; the second has the same address and token
    // and adds nothing.
    EXPECT_EQ(identity.size(), 2);
    sheet.showTeam(QStringLiteral("https://a"), QStringLiteral("t2")); // another token: another sheet
    EXPECT_EQ(identity.size(), 3);
    sheet.show(GlobalSheet::Welcome);
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::Welcome);
    sheet.dismiss();
    sheet.dismiss();
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::None);
    // From 3 after the second token, Welcome makes 4 and the first dismiss 5. The second dismiss
    // finds no sheet and leaves the identity alone.
    EXPECT_EQ(identity.size(), 5);
    EXPECT_EQ(GlobalSheet::Sheet::team("d", "t"), GlobalSheet::Sheet::team("d", "t"));
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments.
    EXPECT_FALSE(GlobalSheet::Sheet::team("d", "t") == (GlobalSheet::Sheet{GlobalSheet::Welcome, {}, {}}));
}

TEST(ConfirmProvider, NewestFirstAndAConfirmedActionRunsOnce)
{
    ConfirmProvider provider;
    QStringList ran;
    Gate gate;
    // Nothing is shown yet, so this request comes up at once; the ones asked after it must wait
    // behind it.
    const QUuid a = provider.confirm(QStringLiteral("A?"), gate.action());
    EXPECT_EQ(provider.shownMessage(), QStringLiteral("A?"));
    EXPECT_EQ(provider.shownConfirmLabel(), QStringLiteral("Confirm"));
    provider.confirm(QStringLiteral("B?"), counting(ran, QStringLiteral("B")), QStringLiteral("Delete"));
    provider.confirm(QStringLiteral("C?"), counting(ran, QStringLiteral("C")));
    EXPECT_EQ(provider.shownMessage(), QStringLiteral("A?")); // what is shown stays

    // Confirm A: its action runs and A stays queued (not shown) until it ends.
    provider.acceptShown();
    EXPECT_FALSE(provider.showing());
    // A counts until its action has ended: the running A and the waiting B and C make 3, although
    // nothing is shown.
    EXPECT_EQ(provider.count(), 3);
    EXPECT_TRUE(provider.isRunning(a));
    // A later change of the queue shows the newest waiting request, never the running one.
    QSignalSpy unknown(&provider, &ConfirmProvider::queueChanged);
    provider.remove(QUuid::createUuid());
    EXPECT_TRUE(unknown.isEmpty()); // an unknown id changes nothing
    provider.confirm(QStringLiteral("D?"), counting(ran, QStringLiteral("D")));
    EXPECT_EQ(provider.shownMessage(), QStringLiteral("D?"));
    // D was the newest and is dropped from the queue. Of the requests left, A is running and C was
    // asked after B, so C is next.
    provider.cancelShown(); // cancelling never runs the action; C comes up at once
    EXPECT_EQ(provider.shownMessage(), QStringLiteral("C?"));

    // The coroutine can resume only inside the event loop, and no events are processed before the
    // wait, so a spy made after the gate opens still catches the signal of A's removal.
    gate.open = true;
    QSignalSpy queue(&provider, &ConfirmProvider::queueChanged);
    ASSERT_TRUE(queue.wait(2000));
    EXPECT_EQ(gate.runs, 1);
    EXPECT_EQ(provider.count(), 2); // B and C
    EXPECT_EQ(provider.shownMessage(), QStringLiteral("C?"));
    // This action never suspends, so one pass over the events is enough and no signal has to be
    // awaited.
    provider.acceptShown(); // when C's action has ended, B comes up
    QCoreApplication::processEvents();
    EXPECT_EQ(provider.shownMessage(), QStringLiteral("B?"));
    EXPECT_EQ(provider.shownConfirmLabel(), QStringLiteral("Delete"));
    provider.acceptShown();
    QCoreApplication::processEvents();
    // Newest first gives C before B. D is absent because it was cancelled, and A because its
    // action is the gate, counted in runs.
    EXPECT_EQ(ran, (QStringList{"C", "B"}));
    EXPECT_EQ(provider.count(), 0);
    EXPECT_FALSE(provider.showing());
}

TEST(ConfirmProvider, ARunningRequestIsNeverShownAgainEvenWhenItIsTheNewest)
{
    // The running request is the newest one: a later change of the queue that
    // finds nothing shown must skip it and show the waiting one.
    ConfirmProvider provider;
    QStringList ran;
    Gate gate;
    provider.confirm(QStringLiteral("older?"), counting(ran, QStringLiteral("older")));
    // Leaves "older?" in the queue but off the screen. With nothing shown, the next request comes
    // up at once and can be accepted while "older?" still waits.
    provider.clearShown(); // the alert went away without an answer
    const QUuid newest = provider.confirm(QStringLiteral("newest?"), gate.action());
    ASSERT_EQ(provider.shownMessage(), QStringLiteral("newest?"));
    provider.acceptShown();
    ASSERT_TRUE(provider.isRunning(newest));

    // Comes up because nothing is shown while the newest request runs. Cancelling it changes the
    // queue, which makes the provider choose again among one running and one waiting request.
    const QUuid passing = provider.confirm(QStringLiteral("passing?"), counting(ran, QStringLiteral("passing")));
    provider.cancelRequest(passing.toString(QUuid::WithoutBraces));
    EXPECT_EQ(provider.shownMessage(), QStringLiteral("older?"));
    provider.cancelRequest(newest.toString(QUuid::WithoutBraces)); // past cancelling
    provider.acceptRequest(newest.toString(QUuid::WithoutBraces)); // and past confirming again
    // Still 1 after the second accept, so the request was not started again, and the cancel before
    // it did not take it out of the queue.
    EXPECT_EQ(gate.runs, 1);
    EXPECT_TRUE(provider.isRunning(newest));

    gate.open = true;
    QSignalSpy queue(&provider, &ConfirmProvider::queueChanged);
    ASSERT_TRUE(queue.wait(2000));
    EXPECT_EQ(gate.runs, 1);
    EXPECT_EQ(provider.count(), 1);
    EXPECT_EQ(provider.shownMessage(), QStringLiteral("older?"));
    // Neither counting action has run: "passing?" was cancelled and "older?" is shown but
    // unanswered.
    EXPECT_TRUE(ran.isEmpty());
}

// One alert serves both requests in turn, so the closing that belongs to the first answer must not
// be taken as an answer to the second, which would drop it from the queue unseen.
TEST(ConfirmProviderView, AnsweringTheFirstOfTwoRequestsLeavesTheSecondToTheUser)
{
    struct Case {
        const char *firstButton; // what the user answers to the first request
        QStringList ranAfterFirst;
    };
    // Button 0 cancels and leaves the list empty; button 1 confirms and runs the first action. A
    // new harness for each case keeps the recorded runs apart.
    for (const Case &c : {Case{"alertButton0", {}}, Case{"alertButton1", {QStringLiteral("first")}}}) {
        SCOPED_TRACE(c.firstButton);
        QmlHarness h;
        ASSERT_TRUE(h.loadData(R"(
            import QtQuick
            import Velmora.Sheets
            Rectangle {
                width: 420; height: 260
                property var ran: []
                function askTwo() {
                    view.provider.ask("First?", () => ran = ran.concat(["first"]))
                    view.provider.ask("Second?", () => ran = ran.concat(["second"]))
                }
                ConfirmProviderView {
                    id: view
                    objectName: "view"
                    anchors.fill: parent
                }
            }
        )")) << h.errors().toStdString();
        h.settle();
        auto *view = h.find<QQuickItem>(QStringLiteral("view"));
        ASSERT_NE(view, nullptr);
        // Both requests are made within one call, before any event is handled, so the second is
        // already waiting when the alert for the first appears.
        QMetaObject::invokeMethod(h.root(), "askTwo");
        h.settle();
        auto *provider = view->property("provider").value<ConfirmProvider *>();
        ASSERT_NE(provider, nullptr);
        auto *title = h.find<QQuickItem>(QStringLiteral("alertTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->property("text").toString(), QStringLiteral("First?"));

        h.click(h.find<QQuickItem>(QString::fromLatin1(c.firstButton)));
        h.settle();
        EXPECT_EQ(h.root()->property("ran").toStringList(), c.ranAfterFirst);
        // A count of 0 here would mean that the one click had settled both requests.
        EXPECT_EQ(provider->count(), 1) << "the second request is still waiting";
        EXPECT_EQ(provider->shownMessage(), QStringLiteral("Second?"));
        auto *alert = h.find<QObject>(QStringLiteral("confirmAlert"));
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->property("opened").toBool()) << "the second request is on screen";
        // Looked up again instead of through the earlier pointer, so the check does not depend on
        // the title item having survived the change of request.
        EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("alertTitle"))->property("text").toString(),
                  QStringLiteral("Second?"));

        h.click(h.find<QQuickItem>(QStringLiteral("alertButton1")));
        h.settle();
        // Confirming the second adds to what the first answer left: ["second"] after a cancel,
        // ["first", "second"] after a confirm.
        EXPECT_EQ(h.root()->property("ran").toStringList(), c.ranAfterFirst + QStringList{QStringLiteral("second")});
        EXPECT_EQ(provider->count(), 0);
        EXPECT_FALSE(alert->property("opened").toBool());
    }
}

TEST(ErrorAlert, HoldsTheLatestFailure)
{
    ErrorAlert alert;
    QSignalSpy shown(&alert, &ErrorAlert::showAlertChanged);
    EXPECT_FALSE(alert.showAlert());
    // perform catches what the callable throws and turns it into the alert's message; the
    // exception does not reach the test.
    alert.perform([] { throw Error(QStringLiteral("first")); });
    alert.perform([] { throw Error(QStringLiteral("second")); });
    EXPECT_TRUE(alert.showAlert());
    EXPECT_EQ(alert.errorMessage(), QStringLiteral("second"));
    // The second failure replaced the message while the alert was already up, so its visibility
    // changed only once, from false to true.
    EXPECT_EQ(shown.size(), 1);
    alert.perform([] {}); // success leaves the alert as it is
    EXPECT_EQ(alert.errorMessage(), QStringLiteral("second"));
    alert.setPresented(true); // only the alert's own operations raise it
    alert.setPresented(false);
    alert.dismiss();
    EXPECT_FALSE(alert.showAlert());
    EXPECT_TRUE(alert.errorMessage().isEmpty());
    // A failure without text still raises the alert, so whether it shows cannot be worked out from
    // the message being empty.
    alert.showErrorMessage(QString());
    EXPECT_TRUE(alert.showAlert());
    alert.dismiss();

    // The task suspends on its timer first, so the throw happens later, from the event loop. That
    // is why a spy made after this call still sees the message change.
    auto failing = alert.performAsync([]() -> QCoro::Task<> {
        QTimer timer;
        timer.start(1);
        co_await timer;
        throw Error(QStringLiteral("later"));
    });
    QSignalSpy message(&alert, &ErrorAlert::errorMessageChanged);
    ASSERT_TRUE(message.wait(2000));
    EXPECT_EQ(alert.errorMessage(), QStringLiteral("later"));
}

// The error alert on screen: a failure opens it with its message as the
// title; OK, or Escape, closes it and clears the failure, and the next
// failure opens it again.
TEST(ErrorAlertDialog, ShowsEachFailureUntilClosed)
{
    // Declared before the harness and so destroyed after it: the QML dialog holds a pointer to
    // this object for as long as it is loaded.
    ErrorAlert alert;
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.Sheets
        Item {
            id: page
            width: 600; height: 400
            required property ErrorAlert alert
            ErrorAlertDialog { objectName: "dialog"; alert: page.alert }
        })", {{"alert", QVariant::fromValue<QObject *>(&alert)}}, QSize(600, 400)))
        << h.errors().toStdString();
    QObject *dialog = h.find<QObject>("dialog");
    ASSERT_TRUE(dialog);
    // Settles the scene before reading, so it serves both as a single check and as the condition
    // that qWaitFor repeats.
    auto isOpen = [&] { h.settle(); return dialog->property("opened").toBool(); };
    EXPECT_FALSE(isOpen());
    // Both rounds raise the same text. The second opens the dialog only if the first closing
    // really cleared the failure.
    for (const char *closing : {"OK", "Escape"}) {
        SCOPED_TRACE(closing);
        alert.perform([] { throw Error(QStringLiteral("The disk is full.")); });
        ASSERT_TRUE(QTest::qWaitFor(isOpen, 3000));
        EXPECT_EQ(h.find<QQuickItem>("alertTitle")->property("text").toString(), QStringLiteral("The disk is full."));
        if (QByteArray(closing) == "OK")
            h.click(h.find<QQuickItem>("alertButton0"));
        else
            h.keyClick(Qt::Key_Escape);
        // Waits on visible and not on opened: a Qt Quick popup stops counting as opened when its
        // exit transition begins, while it is still on screen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }, 3000));
        EXPECT_FALSE(alert.showAlert());
        EXPECT_TRUE(alert.errorMessage().isEmpty());
    }
}

TEST(ConfirmButton, AsksBeforeItActsInQml)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.Sheets
        Rectangle {
            width: 420; height: 260
            property int runs: 0
            ConfirmButton {
                objectName: "button"
                anchors.centerIn: parent
                text: "Delete All"
                destructive: true
                message: "Are you sure to delete?"
                onConfirmed: parent.runs++
            }
        }
    )")) << h.errors().toStdString();
    auto *button = h.find<QQuickItem>(QStringLiteral("button"));
    ASSERT_NE(button, nullptr);
    // The button's own role shows on the button: its label is in the destructive colour.
    auto *label = qobject_cast<QQuickItem *>(button->property("contentItem").value<QObject *>());
    ASSERT_NE(label, nullptr);
    // Compared with the loaded theme's own value, so a change of palette does not break the test.
    EXPECT_EQ(label->property("color").value<QColor>(), h.theme().property("destructive").value<QColor>());
    h.click(button);
    EXPECT_EQ(h.root()->property("runs").toInt(), 0);
    auto *title = h.find<QQuickItem>(QStringLiteral("alertTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Are you sure to delete?"));
    h.saveShot(QStringLiteral("Sheets-ConfirmButton-alert"));

    h.click(h.find<QQuickItem>(QStringLiteral("alertButton0"))); // Cancel
    EXPECT_EQ(h.root()->property("runs").toInt(), 0);
    // Asks again after the cancel: the alert must open a second time, and the count must still be
    // 0 until its button 1 is clicked.
    h.click(button);
    auto *alert = h.find<QObject>(QStringLiteral("confirmAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->property("opened").toBool());
    auto *confirm = h.find<QQuickItem>(QStringLiteral("alertButton1"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("Confirm"));
    h.click(confirm); // Confirm
    EXPECT_EQ(h.root()->property("runs").toInt(), 1);
}

TEST(GlobalSheetContainer, PresentsAndReplacesTheSheetOfTheRouter)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.Sheets
        Rectangle {
            width: 720; height: 560
            GlobalSheetContainer { objectName: "container" }
        }
    )")) << h.errors().toStdString();
    GlobalSheet &sheet = GlobalSheet::shared();
    // QML must get the same object that the test writes to; with a separate instance in the
    // engine, show() below would never reach the container.
    ASSERT_EQ(h.engine().singletonInstance<GlobalSheet *>(qmlTypeId("Velmora.Sheets", 1, 0, "GlobalSheet")), &sheet);
    auto *container = h.find<QObject>(QStringLiteral("container"));
    ASSERT_NE(container, nullptr);
    EXPECT_FALSE(container->property("visible").toBool());

    sheet.show(GlobalSheet::Welcome);
    h.settle();
    EXPECT_TRUE(container->property("visible").toBool());
    ASSERT_NE(h.find<QQuickItem>(QStringLiteral("welcomeContinue")), nullptr);
    EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("dismissGlobalSheetButton")), nullptr)
        << "the welcome sheet has no close control";
    h.saveShot(QStringLiteral("Sheets-Welcome"));

    sheet.showTeam(QStringLiteral("https://team.example.org"), QStringLiteral("t"));
    h.settle();
    // The welcome sheet's button is gone without a dismiss in between: a new identity replaces the
    // content while the container stays open.
    EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("welcomeContinue")), nullptr);
    h.saveShot(QStringLiteral("Sheets-Team"));

    // The close control clears the router.
    h.click(h.find<QQuickItem>(QStringLiteral("dismissGlobalSheetButton")));
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::None);
    EXPECT_FALSE(container->property("visible").toBool());
}

TEST(GlobalSheetContainer, ContinueClosesTheWelcomeSheetAndItComesBackAnew)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.Sheets
        Rectangle {
            width: 720; height: 700
            GlobalSheetContainer { objectName: "container" }
        }
    )", {}, QSize(720, 700))) << h.errors().toStdString();
    GlobalSheet &sheet = GlobalSheet::shared();

    sheet.show(GlobalSheet::Welcome);
    h.settle();
    auto *first = h.find<QQuickItem>(QStringLiteral("welcomeContinue"));
    ASSERT_NE(first, nullptr);
    // Turns null when the item is destroyed. Comparing raw pointers would not do, as the new
    // button could be given the old one's address.
    QPointer<QQuickItem> shown(first);
    h.click(first);
    h.settle();
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::None);
    EXPECT_FALSE(h.find<QObject>(QStringLiteral("container"))->property("visible").toBool());

    // Presented again, the sheet is built afresh.
    sheet.show(GlobalSheet::Welcome);
    h.settle();
    EXPECT_TRUE(shown.isNull());
    ASSERT_NE(h.find<QQuickItem>(QStringLiteral("welcomeContinue")), nullptr);
    // The router is shared by the whole process, so a sheet left current would open in the next
    // test's container.
    sheet.dismiss();
    h.settle();
}

TEST(GlobalSheetContainer, OnlyTheWindowShowingASheetDismissesIt)
{
    // The quota sheet asks the cloud for the account's usage: a local one
    // answers (an unreachable cloud would put its alert over the sheet).
    test::ScriptedHttpServer cloud;
    cloud.setHandler([](const test::RecordedRequest &) { return test::HttpScript::json(200, R"({"data":[]})"); });
    // The callback holds the server by reference and reads its address when it is called, so it
    // must not stay installed longer than the server lives.
    AccountsEnvironment::setApplication([&cloud] {
        AccountsEnvironment environment;
        environment.cloudToken = [] { return QStringLiteral("t"); };
        environment.cloudBaseURL = cloud.url().toString(QUrl::StripTrailingSlash);
        return environment;
    });
    // Runs on an early return from an ASSERT too. Locals are destroyed in reverse order: the
    // harness first, then this guard resets the environment, and the server goes last.
    const auto restore = qScopeGuard([] { AccountsEnvironment::setApplication({}); });

    // Two windows' containers: the sheet opens in the active one and stays
    // there when the other window becomes active.
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.Sheets
        Rectangle {
            id: top
            width: 720; height: 560
            property bool firstActive: true
            GlobalSheetContainer { objectName: "first"; presenting: top.firstActive }
            GlobalSheetContainer { objectName: "second"; presenting: !top.firstActive }
        }
    )")) << h.errors().toStdString();
    GlobalSheet &sheet = GlobalSheet::shared();
    auto *first = h.find<QObject>(QStringLiteral("first"));
    auto *second = h.find<QObject>(QStringLiteral("second"));
    ASSERT_TRUE(first && second);

    sheet.showTeam(QStringLiteral("https://team.example.org"), QStringLiteral("t"));
    h.settle();
    EXPECT_TRUE(first->property("visible").toBool());
    EXPECT_FALSE(second->property("visible").toBool());

    // Swaps which container may present, with the sheet's identity unchanged. That alone must
    // neither move the sheet nor dismiss it.
    h.root()->setProperty("firstActive", false);
    h.settle();
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::Team) << "the invitation is still wanted";
    EXPECT_TRUE(first->property("visible").toBool()) << "and still shown where it was opened";
    EXPECT_FALSE(second->property("visible").toBool());

    // A new sheet goes to the window active now; the old window lets its sheet go.
    sheet.show(GlobalSheet::InsufficientQuota);
    h.settle();
    EXPECT_FALSE(first->property("visible").toBool());
    EXPECT_TRUE(second->property("visible").toBool());
    // The first container closes because its sheet was replaced, not because the user dismissed
    // it. If that closing cleared the router, the new sheet would vanish too and this would read
    // None.
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::InsufficientQuota);

    // Both containers share this one window's overlay, as no window of the
    // application does; there, after a drawn frame, the window's first press
    // can miss the open sheet, so the click goes in at once.
    auto *dismiss = h.find<QQuickItem>(QStringLiteral("dismissGlobalSheetButton"));
    ASSERT_NE(dismiss, nullptr);
    // The centre of the button, taken from its own coordinates to the scene's, which are the ones
    // the window's mouse events use.
    const QPoint at = dismiss->mapToScene(QPointF(dismiss->width() / 2, dismiss->height() / 2)).toPoint();
    QTest::mousePress(h.window(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(h.window(), Qt::LeftButton, {}, at);
    h.settle();
    // The container that shows the sheet is the one whose close control clears the router, which
    // also leaves it empty for later tests.
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::None);
    EXPECT_FALSE(second->property("visible").toBool());
}
