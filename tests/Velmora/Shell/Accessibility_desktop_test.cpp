// The application used over the accessibility bus alone, as a screen reader
// or a switch device uses it: the real `velmora` program under the virtual X
// server, its controls found by role and name, pressed through their Action
// interface and read back through their text.
#include "support/AtSpi.h"
#include "ChatProfile.h"
#include "ChatReply.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

using namespace std::chrono_literals;
using namespace velmora;
using velmora::test::HttpScript;
using velmora::test::ScriptedHttpServer;
using velmora::test::chatReplyOf;
using velmora::test::AtSpi;
using velmora::test::AtSpiNode;
namespace Role = velmora::test::AtSpiRole;

namespace {


class AccessibleApp : public ::testing::Test {
protected:
    velmora::test::TempDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess app;
    AtSpi bus;

    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under Xvfb";
        ASSERT_TRUE(AtSpi::enable()) << "needs the session's accessibility bus";
        ASSERT_TRUE(bus.isConnected());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        env.insert(QStringLiteral("VELMORA_MODEL_CATALOGUE_URL"), QStringLiteral("http://127.0.0.1:9/"));
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(10000))
                app.kill();
        }
    }

    AtSpiNode start()
    {
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(VELMORA_EXECUTABLE), {});
        if (!app.waitForStarted())
            return {};
        return bus.applicationOf(app.processId(), 20s);
    }

    // Whether the object of that role and name stops showing within wait.
    bool goes(const AtSpiNode &root, unsigned role, const QString &name, std::chrono::milliseconds wait = 5s)
    {
        const QDeadlineTimer deadline(wait);
        while (!bus.find(root, role, name).isNull()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(100);
        }
        return true;
    }

    // The first showing object of that name below root, of any role.
    AtSpiNode named(const AtSpiNode &root, const QString &name, std::chrono::milliseconds wait = 5s)
    {
        return bus.find(root, [&](const AtSpiNode &n) { return bus.name(n) == name; }, wait);
    }

    // The names of the showing objects of a role below root.
    QStringList namesOf(const AtSpiNode &root, unsigned role)
    {
        QStringList names;
        for (const AtSpiNode &node : bus.findAll(root, [&](const AtSpiNode &n) { return bus.role(n) == role; }))
            names << bus.name(node);
        return names;
    }
};

} // namespace

// A new user's first steps: the welcome sheet's Continue closes it, the
// sidebar's Settings opens the settings window, and its page list switches
// between the Providers page and the General page.
TEST_F(AccessibleApp, TheWelcomeSheetAndTheSettingsWindowOverTheBusAlone)
{
    const AtSpiNode application = start();
    ASSERT_FALSE(application.isNull()) << "the application is on the accessibility bus";

    const AtSpiNode next = bus.find(application, Role::PushButton, QStringLiteral("Continue"), 20s);
    ASSERT_FALSE(next.isNull()) << namesOf(application, Role::PushButton).join(u", ").toStdString();
    ASSERT_TRUE(bus.press(next));
    EXPECT_TRUE(goes(application, Role::PushButton, QStringLiteral("Continue"))) << "the welcome sheet is closed";

    const AtSpiNode settings = bus.find(application, Role::PushButton, QStringLiteral("Settings"), 5s);
    ASSERT_FALSE(settings.isNull()) << namesOf(application, Role::PushButton).join(u", ").toStdString();
    ASSERT_TRUE(bus.press(settings));
    const AtSpiNode window = bus.find(application, Role::Frame, QStringLiteral("Settings"), 10s);
    ASSERT_FALSE(window.isNull()) << namesOf(application, Role::Frame).join(u", ").toStdString();

    // Every row of the page list is a named button.
    const QStringList rows = namesOf(window, Role::PushButton);
    for (const char *row : {"General", "Local Models", "Providers", "MCP", "Voice Input", "Quick Access", "Speech",
                            "Translation", "Keyboard", "Menubar", "Subscription", "Usages", "Azure TTS"})
        EXPECT_TRUE(rows.contains(QString::fromUtf8(row))) << row << " in " << rows.join(u", ").toStdString();

    const AtSpiNode providers = bus.find(window, Role::PushButton, QStringLiteral("Providers"));
    ASSERT_FALSE(providers.isNull());
    ASSERT_TRUE(bus.press(providers));
    EXPECT_FALSE(bus.find(window, Role::PushButton, QStringLiteral("OpenAI Compatible"), 5s).isNull())
        << "the Providers page lists the vendors to add: " << namesOf(window, Role::PushButton).join(u", ").toStdString();

    const AtSpiNode general = bus.find(window, Role::PushButton, QStringLiteral("General"));
    ASSERT_FALSE(general.isNull());
    ASSERT_TRUE(bus.press(general));
    // Read with the model it shows.
    EXPECT_FALSE(bus.find(window, [&](const AtSpiNode &n) {
                        return bus.role(n) == Role::PushButton && bus.name(n).startsWith(QStringLiteral("Default Model, "));
                    }, 5s).isNull())
        << "the General page shows its default model: " << namesOf(window, Role::PushButton).join(u", ").toStdString();
    EXPECT_TRUE(goes(window, Role::PushButton, QStringLiteral("OpenAI Compatible")));
}

// A chat: the question typed into the message field and sent with the Send
// button reaches the local server, and both the question and the answer can
// be read in the conversation.
TEST_F(AccessibleApp, AChatOverTheBusAlone)
{
    ScriptedHttpServer server;
    server.enqueue(chatReplyOf(QStringLiteral("Lisbon has seven hills.")));
    server.enqueue(chatReplyOf(QStringLiteral("Hills")));
    // A profile with a local provider and its model as the default.
    velmora::test::addChatProvider(env, server.url("/v1").toString());
    const AtSpiNode application = start();
    ASSERT_FALSE(application.isNull());

    const QString question = QStringLiteral("How many hills has Lisbon?");
    const AtSpiNode field = bus.find(application, Role::Text, QStringLiteral("Write a message..."), 20s);
    ASSERT_FALSE(field.isNull()) << namesOf(application, Role::Text).join(u", ").toStdString();
    ASSERT_TRUE(bus.setText(field, question));
    const AtSpiNode send = bus.find(application, Role::PushButton, QStringLiteral("Send"), 5s);
    ASSERT_FALSE(send.isNull()) << namesOf(application, Role::PushButton).join(u", ").toStdString();
    ASSERT_TRUE(bus.press(send));

    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(10)));
    EXPECT_TRUE(server.requests().front().body.contains(question.toUtf8()));
    EXPECT_FALSE(bus.find(application, Role::Label, question, 10s).isNull()) << "the question in the conversation";
    const AtSpiNode answer = bus.find(application, [&](const AtSpiNode &n) {
        return bus.role(n) == Role::Label && bus.text(n) == QStringLiteral("Lisbon has seven hills.");
    }, 10s);
    EXPECT_FALSE(answer.isNull()) << "the answer in the conversation";
}

// A store file that is no store: the first window says so in an alert a
// screen reader reads whole (what cannot be read, the file, the reason, and
// that nothing is saved), with one OK that closes it; the welcome sheet stays
// away, as something may well be configured.
TEST_F(AccessibleApp, AStoreThatCannotBeReadIsSaidAndOKClosesIt)
{
    const QString folder = env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/velmora");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Velmora.sqlite");
    {
        QFile notes(path);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("These are my notes, not a database.\n");
    }
    const AtSpiNode application = start();
    ASSERT_FALSE(application.isNull());

    const QString title = QStringLiteral("The conversations cannot be read");
    EXPECT_FALSE(bus.find(application, Role::Label, title, 20s).isNull()) << namesOf(application, Role::Label).join(u", ").toStdString();
    const QString message = QStringLiteral("Velmora cannot read its store, the file %1.\n\nThe store is not a database.\n\n"
                                           "The file was left as it is. Move it away or put back a backup of it, then "
                                           "start Velmora again. Until then nothing you do in Velmora is saved.")
                                .arg(path);
    EXPECT_FALSE(bus.find(application, Role::Label, message, 5s).isNull()) << namesOf(application, Role::Label).join(u"\n").toStdString();
    // The title comes first, as it shows above the message.
    const QStringList labels = namesOf(application, Role::Label);
    EXPECT_LT(labels.indexOf(title), labels.indexOf(message)) << labels.join(u"\n").toStdString();
    EXPECT_TRUE(bus.find(application, Role::PushButton, QStringLiteral("Continue")).isNull()) << "no welcome";

    const AtSpiNode ok = bus.find(application, Role::PushButton, QStringLiteral("OK"), 5s);
    ASSERT_FALSE(ok.isNull()) << namesOf(application, Role::PushButton).join(u", ").toStdString();
    ASSERT_TRUE(bus.press(ok));
    EXPECT_TRUE(goes(application, Role::Label, title));
    EXPECT_FALSE(bus.find(application, Role::PushButton, QStringLiteral("Settings"), 5s).isNull()) << "the window works on";
}

// A switch of the settings, pressed or toggled over the bus, changes the
// setting as a click does, and shows it.
TEST_F(AccessibleApp, ASwitchPressedOverTheBusChangesItsSetting)
{
    const AtSpiNode application = start();
    ASSERT_FALSE(application.isNull());
    const AtSpiNode next = bus.find(application, Role::PushButton, QStringLiteral("Continue"), 20s);
    ASSERT_FALSE(next.isNull());
    ASSERT_TRUE(bus.press(next));
    const AtSpiNode settings = bus.find(application, Role::PushButton, QStringLiteral("Settings"), 5s);
    ASSERT_FALSE(settings.isNull());
    ASSERT_TRUE(bus.press(settings));
    const AtSpiNode window = bus.find(application, Role::Frame, QStringLiteral("Settings"), 10s);
    ASSERT_FALSE(window.isNull());

    const AtSpiNode markdown = bus.find(window, Role::CheckBox, QStringLiteral("Render Markdown"), 10s);
    ASSERT_FALSE(markdown.isNull()) << namesOf(window, Role::CheckBox).join(u", ").toStdString();
    const auto stored = [&] {
        SettingsStore standard(env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/velmora/defaults.sqlite"));
        return standard.boolValue(rawValue(StorageKey::renderMarkdown));
    };
    const auto checked = [&] { return bus.hasState(markdown, 4); }; // ATSPI_STATE_CHECKED
    EXPECT_TRUE(checked());
    ASSERT_TRUE(bus.press(markdown));
    EXPECT_TRUE(velmora::test::spinUntil([&] { return stored() == false; }, 5s)) << "pressed";
    EXPECT_FALSE(checked());
    ASSERT_TRUE(bus.doAction(markdown, QStringLiteral("Toggle")));
    EXPECT_TRUE(velmora::test::spinUntil([&] { return stored() == true; }, 5s)) << "toggled";
    EXPECT_TRUE(checked());
}
