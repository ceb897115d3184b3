// The application used over the accessibility bus alone, as a screen reader
// or a switch device uses it: the real `velmora` program under the virtual X
// server, its controls found by role and name, pressed through their Action
// interface and read back through their text.
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/KeyringSecretStore.h"
#include "support/AtSpi.h"
#include "ChatProfile.h"
#include "ChatReply.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "support/XWindows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <functional>

using namespace std::chrono_literals;
using namespace velmora;
using velmora::test::HttpScript;
using velmora::test::ScriptedHttpServer;
using velmora::test::chatReplyOf;
using velmora::test::AtSpi;
using velmora::test::AtSpiNode;
using velmora::test::RecordedRequest;
namespace Role = velmora::test::AtSpiRole;
namespace Key = velmora::test::AtSpiKey;

namespace {

// Asks the registry for the events of that kind: applications send them once
// something listens for them.
bool listenFor(const QString &kind)
{
    QDBusMessage listen = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    listen << kind;
    return QDBusConnection(QStringLiteral("test-atspi")).call(listen, QDBus::Block, 5000).type()
        == QDBusMessage::ReplyMessage;
}

// The focus as a screen reader follows it: from the events applications send
// when an object gets the keyboard.
class FocusEvents : public QObject {
    Q_OBJECT
public:
    FocusEvents()
    {
        m_listening = listenFor(QStringLiteral("object:state-changed:focused"));
        QDBusConnection(QStringLiteral("test-atspi")).connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                    this, SLOT(stateChanged(QDBusMessage)));
    }
    bool isListening() const { return m_listening; }
    // The object that got the keyboard last.
    AtSpiNode focused() const { return m_focused; }

private Q_SLOTS:
    void stateChanged(const QDBusMessage &message)
    {
        const QVariantList args = message.arguments();
        if (args.size() >= 2 && args.at(0).toString() == QLatin1String("focused") && args.at(1).toInt() == 1)
            m_focused = {message.service(), message.path()};
    }

private:
    AtSpiNode m_focused;
    bool m_listening = false;
};

// Every text the applications on the bus send with their text-changed
// events, as any listener of the session receives it.
class TextEvents : public QObject {
    Q_OBJECT
public:
    TextEvents()
    {
        m_listening = listenFor(QStringLiteral("object:text-changed"));
        QDBusConnection(QStringLiteral("test-atspi")).connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("TextChanged"),
                    this, SLOT(textChanged(QDBusMessage)));
    }
    bool isListening() const { return m_listening; }
    const QStringList &said() const { return m_said; }

private Q_SLOTS:
    void textChanged(const QDBusMessage &message)
    {
        const QVariantList args = message.arguments();
        if (args.size() >= 4)
            m_said << qvariant_cast<QDBusVariant>(args.at(3)).variant().toString();
    }

private:
    QStringList m_said;
    bool m_listening = false;
};

class AccessibleApp : public ::testing::Test {
protected:
    velmora::test::TempDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess app;
    AtSpi bus;
    FocusEvents focusEvents;

    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under Xvfb";
        ASSERT_TRUE(AtSpi::enable()) << "needs the session's accessibility bus";
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(focusEvents.isListening()) << "the registry takes listeners";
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

    AtSpiNode application;

    AtSpiNode start()
    {
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(VELMORA_EXECUTABLE), {});
        if (!app.waitForStarted())
            return {};
        application = bus.applicationOf(app.processId(), 20s);
        return application;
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

    // ---- The walks from a first start ----

    // What a user walking from the first start meets: a loopback
    // OpenAI-compatible server with its models and a streamed reply, and one
    // chat of an earlier day (with a prompt, so that it can be renamed).
    QString key = QStringLiteral("sk-walk-") + QUuid::createUuid().toString(QUuid::Id128);
    ScriptedHttpServer server;
    static constexpr const char *kQuestion = "How many hills has Lisbon?";
    static constexpr const char *kReply = "Lisbon has seven hills.";

    void prepareWalk()
    {
        server.setHandler([this](const RecordedRequest &request) -> std::optional<HttpScript> {
            if (request.header("Authorization").value_or(QByteArray()) != "Bearer " + key.toUtf8())
                return HttpScript::json(401, R"({"error":{"message":"Incorrect API key provided."}})");
            if (request.path.endsWith("/models"))
                return HttpScript::json(200, R"({"object":"list","data":[{"id":"other-model"},{"id":"walk-model"}]})");
            // Titles and icons the application asks for on its own.
            if (!request.body.contains(kQuestion))
                return chatReplyOf(QStringLiteral("Hills"));
            return chatReplyOf(QString::fromLatin1(kReply));
        });
        KeyringSecretStore keyring;
        PersistenceController store(env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/velmora/Velmora.sqlite"),
                                    &keyring);
        ConversationManager(store.viewContext())
            .create(QUuid::createUuid(), QStringLiteral("Packing list"), QStringLiteral("You help me pack for a trip."));
    }

    // The window of that title gets the keyboard, as a window manager gives
    // it to a window that shows or to the one left when another closes (the
    // virtual X server has none).
    void giveKeyboardTo(const QString &title)
    {
        const QStringList windows = velmora::test::visibleWindowsNamed(title, 10s);
        ASSERT_FALSE(windows.isEmpty()) << title.toStdString();
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), windows.constFirst()});
        QThread::msleep(300);
    }

    // The object with the keyboard focus: the last that said it got it, as
    // long as it still has it; else the one found with the focused state.
    AtSpiNode focused()
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const AtSpiNode said = focusEvents.focused();
        if (!said.isNull() && bus.hasState(said, velmora::test::kAtSpiFocused))
            return said;
        return bus.focused(application);
    }

    // The object with the keyboard focus, as "role:name" for messages.
    QString focusText(const AtSpiNode &)
    {
        const AtSpiNode node = focused();
        return node.isNull() ? QStringLiteral("(nothing)") : QString::number(bus.role(node)) + u':' + bus.name(node);
    }

    // Whether the focus comes to an object of that role whose name passes
    // within wait.
    bool focusMatches(unsigned role, const std::function<bool(const QString &)> &name, std::chrono::milliseconds wait)
    {
        const QDeadlineTimer deadline(wait);
        for (;;) {
            const AtSpiNode node = focused();
            if (!node.isNull() && bus.role(node) == role && name(bus.name(node)))
                return true;
            if (deadline.hasExpired())
                return false;
            QThread::msleep(30);
        }
    }
    bool focusIs(const AtSpiNode &, unsigned role, const QString &name, std::chrono::milliseconds wait = 5s)
    {
        return focusMatches(role, [&](const QString &n) { return n == name; }, wait);
    }

    // Presses key (with modifiers) until the focus is on the object of that
    // role and name, at most limit times; the names passed on the way go to
    // the failure's message.
    bool keyTo(const AtSpiNode &root, unsigned keysym, unsigned role, const QString &name, int limit,
               unsigned modifiers = 0)
    {
        QStringList passed;
        for (int i = 0; i < limit; ++i) {
            const AtSpiNode before = focused();
            if (!bus.key(keysym, modifiers))
                return false;
            // The key's effect: the focus moves (or, after a second, stays).
            const QDeadlineTimer moved(1s);
            while (focused() == before && !moved.hasExpired())
                QThread::msleep(20);
            if (focusIs(root, role, name, 200ms))
                return true;
            passed << focusText(root);
        }
        ADD_FAILURE() << "no " << name.toStdString() << " after " << passed.join(u" | ").toStdString();
        return false;
    }
    bool tabTo(const AtSpiNode &root, unsigned role, const QString &name, int limit = 40)
    {
        return keyTo(root, Key::Tab, role, name, limit);
    }
    bool backTabTo(const AtSpiNode &root, unsigned role, const QString &name, int limit = 40)
    {
        return keyTo(root, Key::Tab, role, name, limit, Key::ShiftMask);
    }

    // Whether the focus comes to an object of that role whose name starts
    // with prefix.
    bool focusStartsWith(const AtSpiNode &, unsigned role, const QString &prefix, std::chrono::milliseconds wait = 5s)
    {
        return focusMatches(role, [&](const QString &n) { return n.startsWith(prefix); }, wait);
    }

    // The object below root whose name starts with prefix.
    AtSpiNode startingWith(const AtSpiNode &root, unsigned role, const QString &prefix, std::chrono::milliseconds wait = 5s)
    {
        return bus.find(root, [&](const AtSpiNode &n) { return bus.role(n) == role && bus.name(n).startsWith(prefix); },
                        wait);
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

// A model folder put into the local models folder by hand, while the
// application runs and before any settings page opens, reaches the main
// window's model menu: the launch watches the folder.
TEST_F(AccessibleApp, AModelFolderMadeByHandReachesTheModelMenu)
{
    const AtSpiNode application = start();
    ASSERT_FALSE(application.isNull());
    const AtSpiNode next = bus.find(application, Role::PushButton, QStringLiteral("Continue"), 20s);
    ASSERT_FALSE(next.isNull());
    ASSERT_TRUE(bus.press(next));
    // The rows of the menu the title bar's Switch Model opens (filled as it
    // opens); Escape closes it again. A menu left open would be read again
    // with its old rows, so it must be seen to close: a key that comes while
    // the menu is still opening is lost, and is sent again.
    const auto menuRows = [&] {
        const AtSpiNode button = startingWith(application, Role::PushButton, QStringLiteral("Switch Model"));
        if (button.isNull() || !bus.press(button))
            return QStringList{QStringLiteral("(no Switch Model)")};
        bus.find(application, [&](const AtSpiNode &n) { return bus.role(n) == Role::MenuItem; }, 5s);
        const QStringList rows = namesOf(application, Role::MenuItem);
        bool closed = rows.isEmpty();
        for (int attempt = 0; attempt < 4 && !closed; ++attempt) {
            giveKeyboardTo(QStringLiteral("– Velmora"));
            bus.key(Key::Escape);
            closed = goes(application, Role::MenuItem, rows.value(0), 2s);
        }
        EXPECT_TRUE(closed) << "the model menu stays open: " << rows.join(u", ").toStdString();
        return rows;
    };
    const QString row = QStringLiteral("Handmade Model 4bit");
    const QStringList before = menuRows();
    EXPECT_FALSE(before.contains(row)) << before.join(u", ").toStdString();

    ASSERT_TRUE(QDir().mkpath(env.value(QStringLiteral("XDG_DATA_HOME"))
                              + QStringLiteral("/velmora/huggingface/models/mlx-community/Handmade-Model-4bit")));
    QStringList after;
    const QDeadlineTimer deadline(10s);
    do
        after = menuRows();
    while (!after.contains(row) && !deadline.hasExpired());
    EXPECT_TRUE(after.contains(row)) << after.join(u", ").toStdString();
}

// The walk of a new user with the keyboard alone, keys synthesized through
// the accessibility registry and no pointer: from the first start, out of the
// welcome sheet, into the settings window, a provider at a loopback address
// added (address, key, Validate, Browse, a model chosen, Save) and made the
// default, back in the chat a question typed and sent, the reply read with
// its author, another chat opened from the sidebar and renamed. Each step
// checks where the focus is and what the bus says.
TEST_F(AccessibleApp, AWalkFromTheFirstStartWithTheKeyboardAlone)
{
    TextEvents textEvents;
    ASSERT_TRUE(textEvents.isListening());
    prepareWalk();
    const AtSpiNode application = start();
    ASSERT_FALSE(application.isNull());
    giveKeyboardTo(QStringLiteral("– Velmora"));

    // The welcome sheet: a dialog named by its title, with its texts, that
    // has the keyboard (Tab stays on its one button) and leaves on Return.
    ASSERT_TRUE(focusIs(application, Role::PushButton, QStringLiteral("Continue"), 20s)) << focusText(application).toStdString();
    const AtSpiNode welcome = bus.find(application, Role::Dialog, QStringLiteral("Welcome to Velmora"));
    ASSERT_FALSE(welcome.isNull()) << namesOf(application, Role::Dialog).join(u", ").toStdString();
    EXPECT_TRUE(namesOf(welcome, Role::Label).contains(QStringLiteral("Text Chat")));
    ASSERT_TRUE(bus.key(Key::Tab));
    EXPECT_TRUE(focusIs(application, Role::PushButton, QStringLiteral("Continue"), 1s)) << "Tab stays in the sheet";
    ASSERT_TRUE(bus.key(Key::Return));
    EXPECT_TRUE(goes(application, Role::Dialog, QStringLiteral("Welcome to Velmora")));
    ASSERT_TRUE(focusIs(application, Role::Text, QStringLiteral("Write a message..."))) << focusText(application).toStdString();

    // The settings window, by Tab to the sidebar's Settings button.
    ASSERT_TRUE(tabTo(application, Role::PushButton, QStringLiteral("Settings")));
    ASSERT_TRUE(bus.key(Key::Return));
    const AtSpiNode settings = bus.find(application, Role::Frame, QStringLiteral("Settings"), 10s);
    ASSERT_FALSE(settings.isNull());
    giveKeyboardTo(QStringLiteral("^Settings"));
    ASSERT_TRUE(focusIs(settings, Role::PushButton, QStringLiteral("General"))) << focusText(application).toStdString();

    // Providers, by the arrow keys down the page list; the compatible vendor.
    ASSERT_TRUE(keyTo(settings, Key::Down, Role::PushButton, QStringLiteral("Providers"), 3));
    ASSERT_TRUE(bus.key(Key::Return));
    ASSERT_TRUE(tabTo(settings, Role::PushButton, QStringLiteral("OpenAI Compatible")));
    ASSERT_TRUE(bus.key(Key::Return));
    ASSERT_TRUE(focusIs(settings, Role::Text, QStringLiteral("Base URL"))) << "the page opens on its first field";

    // The address and the key: the key field is named and reads bullets,
    // and no event of the bus carries the key typed.
    ASSERT_TRUE(bus.type(server.url("/v1").toString()));
    ASSERT_TRUE(bus.key(Key::Tab));
    ASSERT_TRUE(focusIs(settings, Role::Text, QStringLiteral("Key (optional)"))) << focusText(application).toStdString();
    ASSERT_TRUE(bus.type(key));
    const AtSpiNode keyField = focused();
    EXPECT_EQ(bus.text(keyField).value_or(QString()), QString(key.size(), QChar(0x2022)))
        << "what the screen shows, never the key";
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    for (const QString &said : textEvents.said())
        EXPECT_FALSE(said.contains(key.mid(8, 6))) << "an event carried the key: " << said.toStdString();

    // Validate: the answer in a dialog that has the keyboard; Return closes
    // it and the keyboard is back on Validate.
    ASSERT_TRUE(tabTo(settings, Role::PushButton, QStringLiteral("Validate")));
    ASSERT_TRUE(bus.key(Key::Return));
    ASSERT_TRUE(focusIs(settings, Role::PushButton, QStringLiteral("OK"), 10s)) << focusText(application).toStdString();
    EXPECT_FALSE(bus.find(settings, Role::Dialog, QStringLiteral("Validate Success")).isNull());
    ASSERT_TRUE(bus.key(Key::Return));
    EXPECT_TRUE(goes(settings, Role::Dialog, QStringLiteral("Validate Success")));
    EXPECT_TRUE(focusIs(settings, Role::PushButton, QStringLiteral("Validate")));

    // Browse: the server's models in a sheet; one switched on by Space, the
    // sheet closed by Escape.
    ASSERT_TRUE(backTabTo(settings, Role::PushButton, QStringLiteral("Browse models from provider")));
    ASSERT_TRUE(bus.key(Key::Return));
    ASSERT_TRUE(focusIs(settings, Role::Text, QStringLiteral("Search remote models"), 10s));
    ASSERT_FALSE(bus.find(settings, Role::Dialog, QStringLiteral("Choose models from provider")).isNull());
    ASSERT_TRUE(tabTo(settings, Role::CheckBox, QStringLiteral("other-model"), 5));
    ASSERT_TRUE(keyTo(settings, Key::Down, Role::CheckBox, QStringLiteral("walk-model"), 3));
    ASSERT_TRUE(bus.key(Key::Space));
    EXPECT_TRUE(bus.hasState(focused(), velmora::test::kAtSpiChecked));
    ASSERT_TRUE(bus.key(Key::Escape));
    EXPECT_TRUE(goes(settings, Role::Dialog, QStringLiteral("Choose models from provider")));
    EXPECT_TRUE(focusIs(settings, Role::PushButton, QStringLiteral("Browse models from provider")));
    EXPECT_FALSE(bus.find(settings, Role::PushButton, QStringLiteral("Remove custom model walk-model")).isNull());

    // Save (in the page's bar), then Back: the keyboard is on the vendor row
    // again, and the new provider's row reads with its address.
    ASSERT_TRUE(tabTo(settings, Role::PushButton, QStringLiteral("Save")));
    ASSERT_TRUE(bus.key(Key::Return));
    ASSERT_TRUE(backTabTo(settings, Role::PushButton, QStringLiteral("Back"), 3));
    ASSERT_TRUE(bus.key(Key::Return));
    EXPECT_TRUE(focusIs(settings, Role::PushButton, QStringLiteral("OpenAI Compatible")));
    const QString stored = QStringLiteral("OpenAI Compatible, 127.0.0.1:%1").arg(server.url("/").port());
    EXPECT_FALSE(bus.find(settings, Role::PushButton, stored, 5s).isNull())
        << namesOf(settings, Role::PushButton).join(u", ").toStdString();

    // The General page: the default model, from its menu by the arrow keys.
    ASSERT_TRUE(backTabTo(settings, Role::PushButton, QStringLiteral("Providers")));
    ASSERT_TRUE(keyTo(settings, Key::Up, Role::PushButton, QStringLiteral("General"), 3));
    ASSERT_TRUE(bus.key(Key::Return));
    ASSERT_TRUE(bus.key(Key::Tab));
    ASSERT_TRUE(focusStartsWith(settings, Role::PushButton, QStringLiteral("Default Model, "))) << focusText(application).toStdString();
    ASSERT_TRUE(bus.key(Key::Return));
    ASSERT_TRUE(keyTo(application, Key::Down, Role::MenuItem, QStringLiteral("Walk Model"), 5));
    ASSERT_TRUE(bus.key(Key::Return));
    EXPECT_TRUE(focusIs(settings, Role::PushButton, QStringLiteral("Default Model, walk-model")))
        << focusText(application).toStdString();

    // Ctrl+W closes the settings window; the main window has the keyboard
    // where it was (on Settings), and Tab goes on to the message field.
    ASSERT_TRUE(bus.key(Key::W, Key::ControlMask));
    EXPECT_TRUE(goes(application, Role::Frame, QStringLiteral("Settings")));
    giveKeyboardTo(QStringLiteral("– Velmora"));
    EXPECT_TRUE(focusIs(application, Role::PushButton, QStringLiteral("Settings"))) << focusText(application).toStdString();
    ASSERT_TRUE(tabTo(application, Role::Text, QStringLiteral("Write a message...")));

    // The question, sent by Return; the consent asked first, answered by Return.
    ASSERT_TRUE(bus.type(QString::fromLatin1(kQuestion)));
    ASSERT_TRUE(bus.key(Key::Return));
    ASSERT_TRUE(focusIs(application, Role::PushButton, QStringLiteral("Agree & Continue"), 10s)) << focusText(application).toStdString();
    ASSERT_TRUE(bus.key(Key::Return));
    const QString reply = QStringLiteral("Walk Model: ") + QString::fromLatin1(kReply);
    ASSERT_FALSE(bus.find(application, Role::ListItem, reply, 15s).isNull())
        << namesOf(application, Role::ListItem).join(u", ").toStdString();

    // The reply by the keyboard: Shift+Tab into the messages, the arrow keys
    // to the reply, which reads with its author and its text.
    ASSERT_TRUE(focusIs(application, Role::Text, QStringLiteral("Write a message...")));
    ASSERT_TRUE(bus.key(Key::Tab, Key::ShiftMask));
    ASSERT_TRUE(focusStartsWith(application, Role::ListItem, QString())) << focusText(application).toStdString();
    ASSERT_TRUE(keyTo(application, Key::Down, Role::ListItem, reply, 3));
    const AtSpiNode replyRow = focused();
    EXPECT_FALSE(bus.find(replyRow, [&](const AtSpiNode &n) { return bus.text(n) == QString::fromLatin1(kReply); }).isNull())
        << "its text, as a label in it";

    // Another chat from the sidebar: Shift+Tab from Settings into the list
    // (a row in sight, not Add Prompt past it), the arrow keys down to the
    // prompt's chat, Return.
    ASSERT_TRUE(tabTo(application, Role::PushButton, QStringLiteral("Settings")));
    ASSERT_TRUE(bus.key(Key::Tab, Key::ShiftMask));
    ASSERT_TRUE(focusStartsWith(application, Role::PushButton, QString())) << focusText(application).toStdString();
    EXPECT_NE(focusText(application), QStringLiteral("43:Add Prompt"));
    ASSERT_TRUE(keyTo(application, Key::Down, Role::PushButton, QStringLiteral("Packing list"), 12));
    ASSERT_TRUE(bus.key(Key::Return));
    ASSERT_FALSE(bus.find(application, Role::Frame, QStringLiteral("Packing list – Velmora"), 10s).isNull())
        << namesOf(application, Role::Frame).join(u", ").toStdString();

    // Renamed through More, Change prompt: the sheet opens on its prompt;
    // Shift+Tab to the name, a new one typed, Return saves.
    ASSERT_TRUE(tabTo(application, Role::PushButton, QStringLiteral("More")));
    ASSERT_TRUE(bus.key(Key::Return));
    ASSERT_TRUE(keyTo(application, Key::Down, Role::MenuItem, QStringLiteral("Change prompt"), 3));
    ASSERT_TRUE(bus.key(Key::Return));
    ASSERT_TRUE(focusIs(application, Role::Text, QStringLiteral("Prompt"), 5s)) << focusText(application).toStdString();
    EXPECT_FALSE(bus.find(application, Role::Dialog, QStringLiteral("Change prompt")).isNull());
    ASSERT_TRUE(bus.key(Key::Tab, Key::ShiftMask));
    ASSERT_TRUE(focusIs(application, Role::Text, QStringLiteral("Name")));
    ASSERT_TRUE(bus.key(Key::A, Key::ControlMask));
    ASSERT_TRUE(bus.type(QStringLiteral("Packing for Lisbon")));
    ASSERT_TRUE(bus.key(Key::Return));
    EXPECT_TRUE(goes(application, Role::Dialog, QStringLiteral("Change prompt")));
    EXPECT_TRUE(focusIs(application, Role::PushButton, QStringLiteral("More"))) << focusText(application).toStdString();
    EXPECT_FALSE(bus.find(application, Role::Frame, QStringLiteral("Packing for Lisbon – Velmora"), 5s).isNull());
    EXPECT_FALSE(bus.find(application, Role::PushButton, QStringLiteral("Packing for Lisbon"), 5s).isNull())
        << "the sidebar's row";
}

// The same walk as a screen reader or a switch device makes it, over the
// accessibility bus alone: Press on the objects found by role and name, text
// set through the Editable Text interface, no key and no pointer. Each step
// checks what the bus says next.
TEST_F(AccessibleApp, AWalkFromTheFirstStartOverTheBusAlone)
{
    TextEvents textEvents;
    ASSERT_TRUE(textEvents.isListening());
    prepareWalk();
    const AtSpiNode application = start();
    ASSERT_FALSE(application.isNull());
    const auto pressed = [&](const AtSpiNode &root, unsigned role, const QString &name, std::chrono::milliseconds wait = 5s) {
        const AtSpiNode node = bus.find(root, role, name, wait);
        if (node.isNull())
            ADD_FAILURE() << "no " << name.toStdString() << " in " << namesOf(root, role).join(u", ").toStdString();
        return !node.isNull() && bus.press(node);
    };
    // Text as a screen reader's user types it: the field focused by its
    // action in the window of that title, its text selected and the new one
    // typed through the registry.
    const auto typedInto = [&](const AtSpiNode &root, const QString &window, const QString &name, const QString &text) {
        const AtSpiNode field = bus.find(root, Role::Text, name, 5s);
        if (field.isNull()) {
            ADD_FAILURE() << "no field " << name.toStdString() << " in " << namesOf(root, Role::Text).join(u", ").toStdString();
            return false;
        }
        giveKeyboardTo(window);
        return bus.doAction(field, QStringLiteral("SetFocus")) && focusIs(root, Role::Text, name)
            && bus.key(Key::A, Key::ControlMask) && bus.type(text);
    };

    // The welcome sheet reads its title and texts; Continue closes it.
    const AtSpiNode welcome = bus.find(application, Role::Dialog, QStringLiteral("Welcome to Velmora"), 20s);
    ASSERT_FALSE(welcome.isNull()) << namesOf(application, Role::Dialog).join(u", ").toStdString();
    EXPECT_TRUE(namesOf(welcome, Role::Label).contains(QStringLiteral("Text Chat")));
    ASSERT_TRUE(pressed(welcome, Role::PushButton, QStringLiteral("Continue")));
    EXPECT_TRUE(goes(application, Role::Dialog, QStringLiteral("Welcome to Velmora")));
    const AtSpiNode main = bus.find(application, [&](const AtSpiNode &n) {
        return bus.role(n) == Role::Frame && bus.name(n).endsWith(QStringLiteral("– Velmora"));
    }, 5s);
    ASSERT_FALSE(main.isNull());

    // A menu of the menu bar: its item's Press runs it (the Help sheet opens,
    // named by its title), and the sheet's Done closes it.
    // (Qt 6.4 reads each item of a menu bar as a menu bar: found by its name.)
    const AtSpiNode helpMenu = named(main, QStringLiteral("Help"));
    ASSERT_FALSE(helpMenu.isNull());
    ASSERT_TRUE(bus.press(helpMenu));
    ASSERT_TRUE(pressed(application, Role::MenuItem, QStringLiteral("Velmora Help")));
    const AtSpiNode help = bus.find(application, Role::Dialog, QStringLiteral("Help"), 5s);
    ASSERT_FALSE(help.isNull()) << namesOf(application, Role::Dialog).join(u", ").toStdString();
    ASSERT_TRUE(pressed(help, Role::PushButton, QStringLiteral("Done")));
    EXPECT_TRUE(goes(application, Role::Dialog, QStringLiteral("Help")));

    // The settings window; a provider at the loopback address added.
    ASSERT_TRUE(pressed(main, Role::PushButton, QStringLiteral("Settings")));
    const AtSpiNode settings = bus.find(application, Role::Frame, QStringLiteral("Settings"), 10s);
    ASSERT_FALSE(settings.isNull());
    ASSERT_TRUE(pressed(settings, Role::PushButton, QStringLiteral("Providers")));
    ASSERT_TRUE(pressed(settings, Role::PushButton, QStringLiteral("OpenAI Compatible")));
    // The address and the key set through the fields' Editable Text, as a
    // screen reader sets them: the provider validates, and is stored, with
    // them. The key field reads bullets, and no event of the bus carries the
    // key.
    const AtSpiNode baseURL = bus.find(settings, Role::Text, QStringLiteral("Base URL"), 5s);
    ASSERT_FALSE(baseURL.isNull()) << namesOf(settings, Role::Text).join(u", ").toStdString();
    ASSERT_TRUE(bus.setText(baseURL, server.url("/v1").toString()));
    const AtSpiNode keyField = bus.find(settings, Role::Text, QStringLiteral("Key (optional)"));
    ASSERT_FALSE(keyField.isNull()) << namesOf(settings, Role::Text).join(u", ").toStdString();
    ASSERT_TRUE(bus.setText(keyField, key));
    EXPECT_EQ(bus.text(keyField).value_or(QString()), QString(key.size(), QChar(0x2022)))
        << "what the screen shows, never the key";
    ASSERT_TRUE(pressed(settings, Role::PushButton, QStringLiteral("Validate")));
    const AtSpiNode valid = bus.find(settings, Role::Dialog, QStringLiteral("Validate Success"), 10s);
    ASSERT_FALSE(valid.isNull()) << namesOf(settings, Role::Dialog).join(u", ").toStdString();
    ASSERT_TRUE(pressed(valid, Role::PushButton, QStringLiteral("OK")));
    EXPECT_TRUE(goes(settings, Role::Dialog, QStringLiteral("Validate Success")));

    // Browse: the model's row is a check box; Press checks it, Close closes.
    ASSERT_TRUE(pressed(settings, Role::PushButton, QStringLiteral("Browse models from provider")));
    const AtSpiNode models = bus.find(settings, Role::Dialog, QStringLiteral("Choose models from provider"), 10s);
    ASSERT_FALSE(models.isNull()) << namesOf(settings, Role::Dialog).join(u", ").toStdString();
    const AtSpiNode walkModel = bus.find(models, Role::CheckBox, QStringLiteral("walk-model"), 10s);
    ASSERT_FALSE(walkModel.isNull()) << namesOf(models, Role::CheckBox).join(u", ").toStdString();
    ASSERT_TRUE(bus.press(walkModel));
    EXPECT_TRUE(bus.hasState(walkModel, velmora::test::kAtSpiChecked));
    ASSERT_TRUE(pressed(models, Role::PushButton, QStringLiteral("Close")));
    EXPECT_TRUE(goes(settings, Role::Dialog, QStringLiteral("Choose models from provider")));
    EXPECT_FALSE(bus.find(settings, Role::PushButton, QStringLiteral("Remove custom model walk-model")).isNull());

    // Save and Back: the stored provider reads with its address.
    ASSERT_TRUE(pressed(settings, Role::PushButton, QStringLiteral("Save")));
    ASSERT_TRUE(pressed(settings, Role::PushButton, QStringLiteral("Back")));
    const QString stored = QStringLiteral("OpenAI Compatible, 127.0.0.1:%1").arg(server.url("/").port());
    EXPECT_FALSE(bus.find(settings, Role::PushButton, stored, 5s).isNull())
        << namesOf(settings, Role::PushButton).join(u", ").toStdString();

    // The stored provider's page opens with its key, which reads as bullets.
    // The key never went out on the bus: the event that told of the key set
    // carried bullets.
    ASSERT_TRUE(pressed(settings, Role::PushButton, stored));
    const AtSpiNode storedKey = bus.find(settings, Role::Text, QStringLiteral("Key (optional)"), 5s);
    ASSERT_FALSE(storedKey.isNull()) << namesOf(settings, Role::Text).join(u", ").toStdString();
    EXPECT_EQ(bus.text(storedKey).value_or(QString()), QString(key.size(), QChar(0x2022)));
    ASSERT_TRUE(pressed(settings, Role::PushButton, QStringLiteral("Back")));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_TRUE(textEvents.said().contains(QString(key.size(), QChar(0x2022))))
        << "the key set, told as the screen shows it: " << textEvents.said().join(u", ").toStdString();
    EXPECT_TRUE(textEvents.said().contains(server.url("/v1").toString()))
        << "the address set, told as it is: " << textEvents.said().join(u", ").toStdString();
    for (const QString &said : textEvents.said())
        EXPECT_FALSE(said.contains(key.mid(8, 6))) << "an event carried the key: " << said.toStdString();

    // The default model: the General page's picker reads with its value; its
    // menu's item runs on Press.
    ASSERT_TRUE(pressed(settings, Role::PushButton, QStringLiteral("General")));
    const AtSpiNode picker = startingWith(settings, Role::PushButton, QStringLiteral("Default Model, "));
    ASSERT_FALSE(picker.isNull()) << namesOf(settings, Role::PushButton).join(u", ").toStdString();
    ASSERT_TRUE(bus.press(picker));
    ASSERT_TRUE(pressed(application, Role::MenuItem, QStringLiteral("Walk Model")));
    EXPECT_FALSE(bus.find(settings, Role::PushButton, QStringLiteral("Default Model, walk-model"), 5s).isNull())
        << namesOf(settings, Role::PushButton).join(u", ").toStdString();

    // The chat: the question set and sent, the consent agreed to, the reply
    // read with its author and its text.
    ASSERT_TRUE(typedInto(main, QStringLiteral("– Velmora"), QStringLiteral("Write a message..."), QString::fromLatin1(kQuestion)));
    ASSERT_TRUE(pressed(main, Role::PushButton, QStringLiteral("Send")));
    ASSERT_TRUE(pressed(application, Role::PushButton, QStringLiteral("Agree & Continue"), 10s));
    const AtSpiNode reply = bus.find(main, Role::ListItem, QStringLiteral("Walk Model: ") + QString::fromLatin1(kReply), 15s);
    ASSERT_FALSE(reply.isNull()) << namesOf(main, Role::ListItem).join(u", ").toStdString();
    EXPECT_FALSE(bus.find(reply, [&](const AtSpiNode &n) { return bus.text(n) == QString::fromLatin1(kReply); }).isNull());

    // The chat list: the earlier chat opened from the sidebar, renamed
    // through More, Change prompt.
    ASSERT_TRUE(pressed(main, Role::PushButton, QStringLiteral("Packing list")));
    ASSERT_FALSE(bus.find(application, Role::Frame, QStringLiteral("Packing list – Velmora"), 10s).isNull())
        << namesOf(application, Role::Frame).join(u", ").toStdString();
    ASSERT_TRUE(pressed(main, Role::PushButton, QStringLiteral("More")));
    ASSERT_TRUE(pressed(application, Role::MenuItem, QStringLiteral("Change prompt")));
    const AtSpiNode sheet = bus.find(application, Role::Dialog, QStringLiteral("Change prompt"), 5s);
    ASSERT_FALSE(sheet.isNull()) << namesOf(application, Role::Dialog).join(u", ").toStdString();
    ASSERT_TRUE(typedInto(sheet, QStringLiteral("– Velmora"), QStringLiteral("Name"), QStringLiteral("Packing for Lisbon")));
    ASSERT_TRUE(pressed(sheet, Role::PushButton, QStringLiteral("Save")));
    EXPECT_TRUE(goes(application, Role::Dialog, QStringLiteral("Change prompt")));
    EXPECT_FALSE(bus.find(application, Role::Frame, QStringLiteral("Packing for Lisbon – Velmora"), 5s).isNull());
    EXPECT_FALSE(bus.find(main, Role::PushButton, QStringLiteral("Packing for Lisbon"), 5s).isNull()) << "the sidebar's row";
}

// A menu's entry pressed over the bus, as a screen reader's or a switch
// device's user chooses it, does what a click or Return on it does: the
// choice is made, the entry's menu and every menu above it close (the bus
// says they are gone) and the keyboard is where it was before the menu
// opened. The title bar's More menu (its own rows and the submenus whose
// entries are made again on each choice), the model menu, and a sidebar
// row's menu (opened by Shift+F10 on the row, which has the keyboard).
TEST_F(AccessibleApp, AMenuEntryPressedOverTheBusActsAndClosesItsMenus)
{
    prepareWalk();
    velmora::test::addChatProvider(env, server.url("/v1").toString());
    const AtSpiNode application = start();
    ASSERT_FALSE(application.isNull());
    const AtSpiNode next = bus.find(application, Role::PushButton, QStringLiteral("Continue"), 20s);
    if (!next.isNull()) {
        ASSERT_TRUE(bus.press(next));
        ASSERT_TRUE(goes(application, Role::PushButton, QStringLiteral("Continue")));
    }
    const AtSpiNode chat = bus.find(application, Role::PushButton, QStringLiteral("Packing list"), 10s);
    ASSERT_FALSE(chat.isNull()) << namesOf(application, Role::PushButton).join(u", ").toStdString();
    ASSERT_TRUE(bus.press(chat));
    ASSERT_FALSE(bus.find(application, Role::Frame, QStringLiteral("Packing list – Velmora"), 10s).isNull());
    giveKeyboardTo(QStringLiteral("– Velmora"));

    // The rows pressed on the way to the entry (found by the start of their
    // names, which carry their values), the entry, and what shows that its
    // choice was made, read from the rows (still there, if hidden).
    struct Case {
        const char *opener;
        bool rowMenu; // opener is the prompt's sidebar row, its menu opened by the keyboard
        QStringList path;
        QString entry;
        std::function<bool(const QList<AtSpiNode> &rows, const AtSpiNode &entry)> made;
    };
    const auto reads = [&](const QString &name) {
        return [=, this](const QList<AtSpiNode> &rows, const AtSpiNode &) { return bus.name(rows.constLast()) == name; };
    };
    const Case cases[] = {
        {"More", false, {QStringLiteral("Context Messages")}, QStringLiteral("5"), reads(QStringLiteral("Context Messages, 5"))},
        {"More", false, {QStringLiteral("Temperature")}, QStringLiteral("0.4"), reads(QStringLiteral("Temperature, 0.4"))},
        {"More", false, {}, QStringLiteral("Read Aloud"),
         [&](const QList<AtSpiNode> &, const AtSpiNode &entry) { return bus.hasState(entry, velmora::test::kAtSpiChecked); }},
        {"Switch Model", false, {}, QStringLiteral("Test Model"), {}},
        {"Packing list", true, {}, QStringLiteral("Pin"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        if (c.rowMenu) {
            ASSERT_TRUE(tabTo(application, Role::PushButton, QStringLiteral("Settings")));
            ASSERT_TRUE(bus.key(Key::Tab, Key::ShiftMask));
            // Into the list at the open chat's row: the prompt's.
            ASSERT_TRUE(focusIs(application, Role::PushButton, QString::fromLatin1(c.opener))) << focusText(application).toStdString();
        }
        const QString before = focusText(application);
        if (c.rowMenu) {
            ASSERT_TRUE(bus.key(Key::F10, Key::ShiftMask));
        } else {
            const AtSpiNode opener = startingWith(application, Role::PushButton, QString::fromLatin1(c.opener));
            ASSERT_FALSE(opener.isNull()) << c.opener;
            ASSERT_TRUE(bus.press(opener));
        }
        QList<AtSpiNode> rows;
        for (const QString &step : c.path) {
            rows << startingWith(application, Role::MenuItem, step);
            ASSERT_FALSE(rows.constLast().isNull()) << namesOf(application, Role::MenuItem).join(u", ").toStdString();
            ASSERT_TRUE(bus.press(rows.constLast()));
        }
        const AtSpiNode entry = bus.find(application, Role::MenuItem, c.entry, 5s);
        ASSERT_FALSE(entry.isNull()) << namesOf(application, Role::MenuItem).join(u", ").toStdString();
        ASSERT_TRUE(bus.press(entry));
        EXPECT_TRUE(goes(application, Role::MenuItem, c.entry));
        EXPECT_TRUE(namesOf(application, Role::MenuItem).isEmpty()) << namesOf(application, Role::MenuItem).join(u", ").toStdString();
        if (c.made)
            EXPECT_TRUE(c.made(rows, entry));
        EXPECT_EQ(focusText(application).toStdString(), before.toStdString()) << "where the keyboard is";
        // Whatever was left open, the next case starts from a closed menu.
        for (int i = 0; i < 3 && !namesOf(application, Role::MenuItem).isEmpty(); ++i) {
            giveKeyboardTo(QStringLiteral("– Velmora"));
            bus.key(Key::Escape);
        }
    }
}

#include "Accessibility_desktop_test.moc"
