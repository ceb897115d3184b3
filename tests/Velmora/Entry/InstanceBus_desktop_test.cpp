#include "Velmora/Entry/InstanceBus.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QProcess>

using namespace velmora;

namespace {

// A second connection to the session bus plays the other program.
QDBusConnection otherProgram()
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other-program"));
}

template<typename Reply>
Reply waitFor(QDBusPendingCall call)
{
    Reply reply(call);
    EXPECT_TRUE(velmora::test::spinUntil([&] { return call.isFinished(); }));
    return Reply(call);
}

QCoro::Task<QString> slowEcho(std::optional<QString> text, std::optional<QString> prompt)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    if (text == QStringLiteral("fail"))
        throw Error(QStringLiteral("Error: no model answered"));
    co_return QStringLiteral("%1|%2").arg(text.value_or(QStringLiteral("<none>")), prompt.value_or(QStringLiteral("<none>")));
}

} // namespace

TEST(InstanceBus, ServesChatAndLinksToOtherPrograms)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "needs a D-Bus session";
    std::vector<URLScheme::Action> opened;
    InstanceService service(slowEcho, [&](const URLScheme::Action &a) { opened.push_back(a); });
    ASSERT_TRUE(service.registerOn(bus));

    // A second instance cannot take the name, and leaves nothing on the bus.
    InstanceService second(slowEcho, {});
    EXPECT_FALSE(second.registerOn(otherProgram()));
    EXPECT_EQ(otherProgram().objectRegisteredAt(InstanceBus::objectPath), nullptr);

    auto call = [](const char *method, QVariantList args) {
        QDBusMessage m = QDBusMessage::createMethodCall(InstanceBus::serviceName, InstanceBus::objectPath,
                                                        InstanceBus::interfaceName, QString::fromLatin1(method));
        m.setArguments(args);
        return otherProgram().asyncCall(m, 5000);
    };

    auto chat = waitFor<QDBusPendingReply<QString>>(call("Chat", {QStringLiteral("hi"), QString()}));
    ASSERT_FALSE(chat.isError()) << chat.error().message().toStdString();
    EXPECT_EQ(chat.value(), QStringLiteral("hi|<none>"));

    auto failed = waitFor<QDBusPendingReply<QString>>(call("Chat", {QStringLiteral("fail"), QStringLiteral("p")}));
    ASSERT_TRUE(failed.isError());
    EXPECT_EQ(failed.error().message(), QStringLiteral("Error: no model answered"));

    struct LinkCase {
        const char *link;
        const char *error; // nullptr: accepted
    };
    const LinkCase links[] = {
        {"velmora://conversations/Work?message=Hi", nullptr},
        {"VELMORA://conversations?message=x", nullptr},
        {"https://team/join?token=t&domain=d", "Only velmora links can be opened."},
        {"velmora://team/join?domain=d", "token is required"},
        {"velmora://settings?x=1", "The link is not valid."},
    };
    for (const auto &l : links) {
        auto reply = waitFor<QDBusPendingReply<>>(call("OpenURL", {QString::fromUtf8(l.link)}));
        if (l.error) {
            ASSERT_TRUE(reply.isError()) << l.link;
            EXPECT_EQ(reply.error().message(), QString::fromUtf8(l.error)) << l.link;
        } else {
            EXPECT_FALSE(reply.isError()) << l.link << reply.error().message().toStdString();
        }
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], URLScheme::Action(URLScheme::Conversation{QStringLiteral("Work"), QStringLiteral("Hi")}));

    bus.unregisterObject(InstanceBus::objectPath);
    bus.unregisterService(InstanceBus::serviceName);
    EXPECT_FALSE(InstanceBus::forwardLink(otherProgram(), QStringLiteral("velmora://conversations?x=1")));
}

// `velmora shortcut ID`, which a desktop keyboard shortcut runs, does the
// action in the running instance (this process), one press for each run; an
// instance without windows, or an id it does not know, refuses with a reason.
TEST(InstanceBus, TakesTheGlobalActionsOfTheShortcutCommand)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "needs a D-Bus session";
    struct Unregister {
        QDBusConnection bus;
        ~Unregister()
        {
            bus.unregisterObject(InstanceBus::objectPath);
            bus.unregisterService(InstanceBus::serviceName);
        }
    };
    const auto command = [](const QString &id) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELMORA_EXECUTABLE), {QStringLiteral("shortcut"), id});
        EXPECT_TRUE(velmora::test::spinUntil([&] { return p.state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
        return std::pair{p.exitCode(), p.readAllStandardError()};
    };

    {
        std::vector<DesktopShortcuts::Action> pressed;
        InstanceService service(slowEcho, {});
        service.setShortcutHandler([&](DesktopShortcuts::Action a) { pressed.push_back(a); });
        ASSERT_TRUE(service.registerOn(bus));
        const Unregister unregister{bus};
        const std::pair<const char *, DesktopShortcuts::Action> actions[] = {
            {"dictation", DesktopShortcuts::Action::dictation},
            {"quick-access", DesktopShortcuts::Action::quickAccess},
            {"result-window", DesktopShortcuts::Action::resultWindow},
            {"suggestions", DesktopShortcuts::Action::suggestions},
        };
        for (const auto &[id, action] : actions) {
            SCOPED_TRACE(id);
            const auto [status, err] = command(QString::fromLatin1(id));
            EXPECT_EQ(status, 0) << err.constData();
            ASSERT_FALSE(pressed.empty());
            EXPECT_EQ(pressed.back(), action);
            pressed.clear();
        }

        // Another program naming an id the instance does not know: its own words, cut short.
        QDBusMessage call = QDBusMessage::createMethodCall(InstanceBus::serviceName, InstanceBus::objectPath,
                                                           InstanceBus::interfaceName, QStringLiteral("Shortcut"));
        call << QStringLiteral("fly") + QString(100, u'y');
        auto refused = waitFor<QDBusPendingReply<>>(otherProgram().asyncCall(call, 5000));
        ASSERT_TRUE(refused.isError());
        EXPECT_EQ(refused.error().message(), QStringLiteral("There is no shortcut \"fly%1\".").arg(QString(61, u'y')));
        EXPECT_TRUE(pressed.empty());
    }

    // The instance that serves the bus only (no display) has no windows to show.
    InstanceService headless(slowEcho, {});
    ASSERT_TRUE(headless.registerOn(bus));
    const Unregister unregister{bus};
    const auto [status, err] = command(QStringLiteral("quick-access"));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "This instance has no windows for its shortcuts.\n");
}
