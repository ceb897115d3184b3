#include "Velmora/Entry/InstanceBus.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusPendingReply>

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

    // A second instance cannot take the name.
    InstanceService second(slowEcho, {});
    EXPECT_FALSE(second.registerOn(otherProgram()));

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
