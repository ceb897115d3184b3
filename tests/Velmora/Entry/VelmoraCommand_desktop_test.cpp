// The `velmora` program end to end: a provider stored through the store's
// managers with its key in the real keyring, a local server speaking the
// chat-completions stream, and the program run as a separate process.
#include "Foundation/Json.h"
#include "Foundation/UuidText.h"
#include "Velmora/Entry/ChatIntent.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/ProviderManager.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Preferences/KeyringSecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "support/XWindows.h"

#include "BuildNumber.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace velmora;
using velmora::test::HttpScript;
using velmora::test::ScriptedHttpServer;

namespace {

const QString apiKey = QStringLiteral("sk-e2e-9f8a7b6c");

QByteArray delta(const char *content, const char *finish = nullptr)
{
    Json chunk{{"id", "c1"}, {"object", "chat.completion.chunk"}, {"created", 1}, {"model", "test-model"}};
    Json choice{{"index", 0}, {"delta", Json::object()}};
    if (content)
        choice["delta"]["content"] = content;
    if (finish)
        choice["finish_reason"] = finish;
    chunk["choices"] = Json::array({choice});
    return json::dump(chunk);
}

HttpScript helloReply()
{
    return HttpScript::sse({delta("Hel"), delta("lo!"), delta(nullptr, "stop"), "[DONE]"});
}

class VelmoraCommand : public ::testing::Test {
protected:
    test::TempDir home;
    ScriptedHttpServer server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QUuid conversationId;

    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a D-Bus session with a keyring";
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Standard error is read as the user sees it by default: a log level
        // a developer exported adds its lines there.
        env.remove(QStringLiteral("VELMORA_LOG_LEVEL"));

        // What the program will find: a provider whose key lives in the keyring,
        // the default model, and one conversation to open by link.
        KeyringSecretStore keyring;
        PersistenceController store(env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/velmora/Velmora.sqlite"),
                                    &keyring);
        auto &context = store.viewContext();
        OpenAICompatibleSettings settings(QStringLiteral("Local"), LLMVendor::openaiCompatible,
                                          server.url("/v1").toString(), QStringLiteral("Authorization"), apiKey,
                                          QStringList{QStringLiteral("test-model")});
        auto row = insertProviderRow(settings, context);
        ProviderManager(context).save(*row);
        auto conversation = ConversationManager(context).create(QUuid::createUuid(), QStringLiteral("Work"));
        conversationId = *conversation->id();

        SettingsStore shared(env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/velmora/group.app.velmora.sqlite"));
        shared.setValue(rawValue(StorageKey::defaultModel), QStringLiteral("test-model"));
        setConsent(true);
    }

    void setConsent(bool given)
    {
        SettingsStore standard(env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/velmora/defaults.sqlite"));
        standard.setValue(rawValue(StorageKey::thirdPartyDataSharingConsented), given);
    }

    bool consentStored()
    {
        SettingsStore standard(env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/velmora/defaults.sqlite"));
        return standard.boolValue(rawValue(StorageKey::thirdPartyDataSharingConsented)).value_or(false);
    }

    // The desktop instance, on the virtual display.
    void startDesktop(QProcess &instance)
    {
        QProcessEnvironment desktop = env;
        desktop.remove(QStringLiteral("QT_QPA_PLATFORM"));
        desktop.insert(QStringLiteral("VELMORA_MODEL_CATALOGUE_URL"), QStringLiteral("http://127.0.0.1:9/"));
        instance.setProcessEnvironment(desktop);
        instance.start(QStringLiteral(VELMORA_EXECUTABLE), {});
        ASSERT_TRUE(instance.waitForStarted());
    }

    struct Run {
        int exitCode = -1;
        QByteArray out, err;
        QStringList arguments;
    };

    Run run(QStringList args, const QByteArray &input = {})
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELMORA_EXECUTABLE), args);
        EXPECT_TRUE(p.waitForStarted());
        if (!input.isEmpty())
            p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(20000));
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError(), p.arguments()};
    }

    // Everything a forked child needs to run the program is made before the
    // fork: the child only calls execve.
    struct Exec {
        QList<QByteArray> owned, vars;
        std::vector<char *> argv, envp;

        Exec(const QStringList &args, const QProcessEnvironment &env) : owned{QByteArray(VELMORA_EXECUTABLE)}
        {
            for (const QString &a : args)
                owned << a.toLocal8Bit();
            for (QByteArray &a : owned)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            for (const QString &v : env.toStringList())
                vars << v.toLocal8Bit();
            for (QByteArray &v : vars)
                envp.push_back(v.data());
            envp.push_back(nullptr);
        }
        [[noreturn]] void run() const
        {
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    };

    // The program at a terminal: input is typed into a pseudo-terminal, and
    // what it prints there (standard output and error together) comes back.
    Run runAtTerminal(QStringList args, const QByteArray &typed)
    {
        const Exec exec(args, env);
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0)
            exec.run();
        Run result;
        if (pid < 0)
            return result;
        if (!typed.isEmpty()) {
            EXPECT_EQ(::write(master, typed.constData(), size_t(typed.size())), typed.size());
        }
        char buffer[4096];
        while (true) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break; // EIO once the program has exited and the terminal closed
            result.out.append(buffer, n);
        }
        ::close(master);
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
};

// A desktop shortcut's command when Velmora is not running: it starts
// Velmora for the action, and no main window shows to take the keyboard from
// the window the user works in (the dictation goes there).
TEST_F(VelmoraCommand, TheFirstShortcutCommandStartsVelmoraWithoutAMainWindow)
{
    QProcess target;
    target.start(QStringLiteral("xterm"), {QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("60")});
    ASSERT_TRUE(target.waitForStarted());
    const QStringList windows = velmora::test::visibleWindowsNamed(QStringLiteral("^sleep"), std::chrono::seconds(20));
    ASSERT_FALSE(windows.isEmpty());
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.first()}), 0);
    const auto focusNow = [] {
        QProcess focus;
        focus.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
        focus.waitForFinished(5000);
        return QString::fromUtf8(focus.readAllStandardOutput()).trimmed();
    };
    const QString before = focusNow();

    QProcessEnvironment desktop = env;
    desktop.remove(QStringLiteral("QT_QPA_PLATFORM"));
    desktop.insert(QStringLiteral("VELMORA_MODEL_CATALOGUE_URL"), QStringLiteral("http://127.0.0.1:9/"));
    QProcess command;
    command.setProcessEnvironment(desktop);
    command.start(QStringLiteral(VELMORA_EXECUTABLE), {QStringLiteral("shortcut"), QStringLiteral("dictation")});
    ASSERT_TRUE(command.waitForFinished(40000));
    EXPECT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
    auto *bus = QDBusConnection::sessionBus().interface();
    const uint instance = bus->servicePid(QStringLiteral("app.velmora.Velmora")).value();
    ASSERT_GT(instance, 0u);

    // The dictation's window shows; no main window; the keyboard stays in the window of before.
    EXPECT_FALSE(velmora::test::visibleWindowsNamed(QStringLiteral("^Dictation$"), std::chrono::seconds(20)).isEmpty());
    EXPECT_TRUE(velmora::test::visibleWindowsNamed(QStringLiteral(" – Velmora$"), std::chrono::seconds(2)).isEmpty());
    EXPECT_EQ(focusNow(), before);
    ::kill(pid_t(instance), SIGTERM);
    EXPECT_TRUE(velmora::test::spinUntil([&] { return !bus->isServiceRegistered(QStringLiteral("app.velmora.Velmora")).value(); },
                                         std::chrono::seconds(10)));
    target.kill();
    target.waitForFinished(5000);
}

} // namespace

TEST_F(VelmoraCommand, ChatPrintsTheStreamedReplyAndNothingElse)
{
    server.enqueue(helloReply());
    const Run r = run({QStringLiteral("chat")}, "hi\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("Hello!\n"));
    EXPECT_FALSE(r.out.contains(apiKey.toUtf8()));
    EXPECT_FALSE(r.err.contains(apiKey.toUtf8()));
    EXPECT_FALSE(r.arguments.join(u' ').contains(QLatin1String("hi")));

    ASSERT_EQ(server.requestCount(), 1);
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer ") + apiKey.toUtf8()); // read from the keyring
    const Json body = json::parse(request.body);
    EXPECT_EQ(body["messages"].back()["content"], "hi");

    // The exchange is remembered for the next question.
    SettingsStore shared(env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/velmora/group.app.velmora.sqlite"));
    const auto history = ChatIntent::decodeHistory(shared.dataValue(ChatIntent::historyKey(std::nullopt)).value_or(QByteArray()));
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[1].content, QStringLiteral("Hello!"));
}

// A standard output that does not block (a parent can hand one over) still
// gets the whole reply when its reader falls behind: the pipe fills before
// anything is read.
TEST_F(VelmoraCommand, ChatPrintsTheWholeReplyToAnOutputThatDoesNotBlock)
{
    QList<QByteArray> events;
    QByteArray reply;
    for (int i = 0; i < 100; ++i) {
        const QByteArray piece = QByteArray::number(i) + ' ' + QByteArray(2000, char('a' + i % 26)) + "\n";
        events << delta(piece.constData());
        reply += piece;
    }
    events << delta(nullptr, "stop") << "[DONE]";
    server.enqueue(HttpScript::sse(events));

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::fcntl(out[1], F_SETFL, ::fcntl(out[1], F_GETFL) | O_NONBLOCK), 0);
    const Exec exec({QStringLiteral("chat"), QStringLiteral("hi")}, env);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(nothing, STDERR_FILENO);
        exec.run();
    }
    ASSERT_GT(pid, 0);
    ::close(out[1]);
    // Nothing is read until the pipe is full (less room left than a piece
    // takes) or the program has ended.
    const int room = ::fcntl(out[0], F_GETPIPE_SZ);
    int status = 0;
    bool ended = false;
    EXPECT_TRUE(velmora::test::spinUntil(
        [&] {
            int queued = 0;
            ::ioctl(out[0], FIONREAD, &queued);
            ended = ended || ::waitpid(pid, &status, WNOHANG) == pid;
            return ended || queued > room - 4096;
        },
        std::chrono::seconds(20)));
    QByteArray printed;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, n);
    ::close(out[0]);
    if (!ended)
        ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The reply's last line break is its end's, which the command prints itself.
    EXPECT_EQ(printed.size(), reply.size());
    EXPECT_TRUE(printed == reply);
}

// A reader that goes away before the reply ends (`velmora chat | head -c 1`)
// where a broken pipe does not end the process (an MCP server's pipes have it
// ignore SIGPIPE): the program stops writing and exits, it does not spin.
TEST_F(VelmoraCommand, AReaderThatGoesAwayEndsTheProgram)
{
    server.enqueue(helloReply());
    QList<QByteArray> vars;
    for (const QString &v : env.toStringList())
        vars << v.toLocal8Bit();
    std::vector<char *> envp;
    for (QByteArray &v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    QByteArray program(VELMORA_EXECUTABLE), chat("chat");
    char *argv[] = {program.data(), chat.data(), nullptr};
    int input[2], output[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(output), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_IGN);
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::close(input[1]);
        ::close(output[0]);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    ::close(input[0]);
    ::close(output[1]);
    ::close(output[0]); // nobody reads what it writes
    EXPECT_EQ(::write(input[1], "hi\n", 3), 3);
    ::close(input[1]);
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < 400 && !ended; ++waited) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            ::usleep(50000);
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended) << "still writing into a pipe nobody reads";
    EXPECT_TRUE(WIFEXITED(status));
}

// The question is the words after the options, joined by spaces: "--" ends
// the options, so a question may begin with "-" or look like one of them; a
// lone "-" is a word.
TEST_F(VelmoraCommand, WhatFollowsTheOptionsIsTheQuestion)
{
    struct Case {
        QStringList args;
        const char *question;
        const char *prompt; // nullptr: no system message
    };
    const Case cases[] = {
        {{"chat", "--", "--prompt", "hi"}, "--prompt hi", nullptr},
        {{"chat", "--prompt", "Be brief", "--", "-x", "y"}, "-x y", "Be brief"},
        {{"chat", "--", "--help"}, "--help", nullptr},
        {{"chat", "a", "--", "--", "b"}, "a -- b", nullptr},
        {{"chat", "-"}, "-", nullptr},
        {{"chat", "--prompt", "--", "hi"}, "hi", "--"},
    };
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        server.enqueue(helloReply());
        const Run r = run(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QByteArray("Hello!\n"));
        ASSERT_EQ(server.requestCount(), ++sent);
        const Json messages = json::parse(server.requests().at(sent - 1).body)["messages"];
        EXPECT_EQ(messages.back()["role"], "user");
        EXPECT_EQ(messages.back()["content"], c.question);
        if (c.prompt) {
            EXPECT_EQ(messages.front()["role"], "system");
            EXPECT_EQ(messages.front()["content"], c.prompt);
        } else {
            for (const Json &m : messages)
                EXPECT_NE(m["role"], "system");
        }
    }
}

TEST_F(VelmoraCommand, AFailingProviderExitsWithTheErrorText)
{
    server.enqueue(HttpScript::json(401, R"({"error":{"message":"Invalid API key provided","type":"invalid_request_error"}})"));
    const Run r = run({QStringLiteral("chat"), QStringLiteral("--prompt"), QStringLiteral("Be brief")}, "hi");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(r.err, QByteArray("Error: Invalid API key provided\n"));
}

TEST_F(VelmoraCommand, WithoutTheDataSharingConsentNothingIsSent)
{
    setConsent(false);
    const Run piped = run({QStringLiteral("chat")}, "hi");
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_TRUE(piped.out.isEmpty()) << piped.out.toStdString();
    EXPECT_TRUE(piped.err.contains("consent")) << piped.err.toStdString();
    EXPECT_TRUE(piped.err.contains("velmora chat")) << "says how to give it: " << piped.err.toStdString();
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(consentStored());

    // At a terminal it asks once, as the chat window does; "no" sends nothing.
    const Run refused = runAtTerminal({QStringLiteral("chat"), QStringLiteral("hi")}, "n\n");
    EXPECT_EQ(refused.exitCode, 1) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains("AI Features & Privacy")) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains("the text you input will be sent to OpenAI Compatible for processing."));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(consentStored());

    server.enqueue(helloReply());
    const Run agreed = runAtTerminal({QStringLiteral("chat"), QStringLiteral("hi")}, "y\n");
    EXPECT_EQ(agreed.exitCode, 0) << agreed.out.toStdString();
    EXPECT_TRUE(agreed.out.contains("Hello!")) << agreed.out.toStdString();
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(consentStored());

    // Remembered: the next question is not asked again.
    server.enqueue(helloReply());
    const Run again = run({QStringLiteral("chat")}, "hi");
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.out, QByteArray("Hello!\n"));
}

// A server's bytes never reach the terminal raw: no escape sequences from a
// reply or an error, an error page only as a short excerpt, and "Error" once.
TEST_F(VelmoraCommand, ServerTextIsCleanedBeforeItIsPrinted)
{
    server.enqueue(HttpScript::sse({delta("Hi\x1b]0;pwned\x07 there\x1b[2J\x1b]52;c;ZXZpbA==\x07\r\n\tend"),
                                    delta(nullptr, "stop"), "[DONE]"}));
    const Run reply = run({QStringLiteral("chat")}, "hi");
    EXPECT_EQ(reply.exitCode, 0) << reply.err.toStdString();
    EXPECT_EQ(reply.out, QByteArray("Hi]0;pwned there[2J]52;c;ZXZpbA==\n\tend\n"));

    QByteArray page = "<html><title>\x1b]0;pwned\x07</title>\x1b[2J";
    page += QByteArray(16 * 1024, 'x');
    server.enqueue(HttpScript::json(500, R"({"error":{"message":"overloaded \u001b[2J now","code":500}})"));
    server.enqueue(HttpScript().head(502, {{"Content-Type", "text/html"}}).body(page));
    for (int i = 0; i < 2; ++i) {
        const Run failed = run({QStringLiteral("chat")}, "hi");
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_FALSE(failed.err.contains('\x1b')) << failed.err.toStdString();
        EXPECT_LT(failed.err.size(), 1024) << "a short excerpt, not the whole page";
        EXPECT_FALSE(failed.err.contains("Error: Error")) << failed.err.toStdString();
        if (i == 0) {
            EXPECT_TRUE(failed.err.startsWith("Error 500: overloaded [2J now")) << failed.err.toStdString();
        }
    }
}

TEST_F(VelmoraCommand, ACutOffReplyIsPrintedAndThenFails)
{
    server.enqueue(HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, test::BodyFraming::Chunked)
                       .body("data: " + delta("Half an ans") + "\n\n"));
    const Run r = run({QStringLiteral("chat")}, "hi");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QByteArray("Half an ans\n"));
    EXPECT_TRUE(r.err.contains("closed before the reply was complete")) << r.err.toStdString();
}

// A hostile server's chunk nesting arrays ever deeper is refused with a clear
// error instead of exhausting the stack; the program exits normally.
TEST_F(VelmoraCommand, ADeeplyNestedChunkIsAnErrorNotACrash)
{
    for (const int depth : {100'000, 1'000'000}) {
        SCOPED_TRACE(depth);
        const QByteArray chunk = delta("Hi").chopped(1) + ",\"x\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
        server.enqueue(HttpScript::sse({chunk, delta(nullptr, "stop"), "[DONE]"}));
        const Run r = run({QStringLiteral("chat")}, "hi");
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("nested more than 512 levels deep")) << r.err.left(300).toStdString();
        EXPECT_LT(r.err.size(), 1024);
    }
}

// Options are options, not words of the question or names of an action: help
// goes to standard output, anything unknown is an error with the usage, and a
// question with nothing in it is refused. None of them reaches the server.
TEST_F(VelmoraCommand, OptionsAndEmptyQuestionsSendNothing)
{
    struct Case {
        const char *name;
        QStringList args;
        QByteArray input;
        int exitCode;
        const char *out;
        const char *err;
    };
    const Case cases[] = {
        {"--help", {"chat", "--help"}, "hi", 0, "usage: velmora chat", nullptr},
        {"-h", {"chat", "-h", "hi"}, {}, 0, "usage: velmora chat", nullptr},
        {"the program's own help", {"--help"}, {}, 0, "usage: velmora", nullptr},
        {"an unknown option", {"chat", "--foo", "hi"}, {}, 2, nullptr, "Unknown option --foo.\n"},
        {"an empty argument", {"chat", ""}, {}, 1, nullptr, "Error: The question is empty: there is nothing to ask.\n"},
        {"words of white space", {"chat", " ", "\t"}, {}, 1, nullptr, "Error: The question is empty: there is nothing to ask.\n"},
        {"empty standard input", {"chat"}, "\n", 1, nullptr, "Error: The question is empty: there is nothing to ask.\n"},
        {"a prompt without its value", {"chat", "--prompt"}, {}, 2, nullptr, "--prompt needs the prompt after it.\n"},
        {"a shortcut's help", {"shortcut", "dictation", "-h"}, {}, 0, "usage: velmora shortcut", nullptr},
        {"a shortcut's unknown option", {"shortcut", "--foo"}, {}, 2, nullptr, "Unknown option --foo."},
        {"an unknown shortcut", {"shortcut", "fly"}, {}, 2, nullptr, "Unknown action fly."},
        {"no shortcut", {"shortcut"}, {}, 2, nullptr, "Name one action.\n"},
        {"two shortcuts", {"shortcut", "dictation", "suggestions"}, {}, 2, nullptr, "Name one action.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Run r = run(c.args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        if (c.out) {
            EXPECT_TRUE(r.out.startsWith(c.out)) << r.out.toStdString();
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            // A mistake in the arguments comes first, then the usage; a refused question alone.
            if (c.exitCode == 2) {
                EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
            } else {
                EXPECT_EQ(r.err, c.err);
            }
        }
        if (c.exitCode == 2) {
            EXPECT_TRUE(r.err.contains("usage: velmora " + c.args.first().toUtf8())) << r.err.toStdString();
        }
    }
    EXPECT_EQ(server.requestCount(), 0);
}

// What the program itself does not take is named, whether it starts its
// windows or, without a display, serves the bus only.
TEST_F(VelmoraCommand, WhatTheProgramDoesNotTakeIsNamed)
{
    for (const bool display : {true, false}) {
        SCOPED_TRACE(display ? "with a display" : "without a display");
        if (!display) {
            for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QString::fromLatin1(name));
        }
        const Run option = run({QStringLiteral("--foo")});
        EXPECT_EQ(option.exitCode, 2);
        EXPECT_TRUE(option.out.isEmpty()) << option.out.toStdString();
        EXPECT_TRUE(option.err.startsWith("Unknown option --foo.\nusage: velmora [")) << option.err.toStdString();
        const Run shortOption = run({QStringLiteral("-x")});
        EXPECT_EQ(shortOption.exitCode, 2);
        EXPECT_TRUE(shortOption.err.startsWith("Unknown option -x.\nusage: velmora [")) << shortOption.err.toStdString();
        // A word, a lone "-" too, is taken for a link.
        for (const char *text : {"foo", "-"}) {
            const Run word = run({QString::fromLatin1(text)});
            EXPECT_EQ(word.exitCode, 2) << text;
            EXPECT_EQ(word.err, "Only velmora links can be opened.\n") << text;
        }
    }
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(VelmoraCommand, TheVersionNamesTheBuild)
{
    const Run r = run({QStringLiteral("--version")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.trimmed(), QByteArray("velmora " VELMORA_TEST_VERSION "(" VELMORA_BUILD_NUMBER ")"));
    EXPECT_NE(QByteArray(VELMORA_BUILD_NUMBER).toLongLong(), 0);
}

TEST_F(VelmoraCommand, WithoutAServingProviderItIsNoServiceFound)
{
    SettingsStore shared(env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/velmora/group.app.velmora.sqlite"));
    shared.setValue(rawValue(StorageKey::defaultModel), QStringLiteral("model-nobody-serves"));
    const Run r = run({QStringLiteral("chat")}, "hi");
    EXPECT_EQ(r.exitCode, 1);
    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QByteArray("No service found"));
    EXPECT_TRUE(lines[1].startsWith("Add a provider: ")) << lines[1].constData();
    EXPECT_EQ(server.requestCount(), 0);
}

// A store cut short does not keep the application from starting: the window
// opens, it says that the conversations cannot be read and where the file is
// (on standard error too), and the file is left exactly as it was.
TEST_F(VelmoraCommand, ADamagedStoreOpensTheWindowAndIsLeftAsItWas)
{
    const QString path = env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/velmora/Velmora.sqlite");
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    QFile store(path);
    ASSERT_TRUE(store.open(QIODevice::ReadWrite));
    ASSERT_GT(store.size(), 8192);
    ASSERT_TRUE(store.resize(store.size() / 2));
    ASSERT_TRUE(store.seek(0));
    const QByteArray before = store.readAll();
    store.close();

    QProcess instance;
    startDesktop(instance);
    EXPECT_FALSE(velmora::test::visibleWindowsNamed(QStringLiteral(" – Velmora$"), std::chrono::seconds(20)).isEmpty());
    EXPECT_EQ(instance.state(), QProcess::Running) << instance.readAllStandardError().toStdString();
    instance.terminate();
    instance.waitForFinished(5000);
    const QString said = QString::fromUtf8(instance.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("cannot read its store, the file ") + path)) << said.toStdString();

    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_TRUE(store.readAll() == before) << "the store file changed";
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    store.close();

    // Without a display the instance would serve the bus over that store: it says why it cannot, and ends.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    const Run headless = run({});
    EXPECT_EQ(headless.exitCode, 1);
    EXPECT_TRUE(headless.out.isEmpty()) << headless.out.toStdString();
    EXPECT_EQ(headless.err, "The store could not be opened: database disk image is malformed\n");
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_TRUE(store.readAll() == before) << "the store file changed";
}

// Two launches at once, as a double click or a link opened while Velmora
// starts: one becomes the instance, the other hands its launch to it and ends.
TEST_F(VelmoraCommand, OfTwoLaunchesAtOnceOneIsTheInstanceAndTheOtherReachesIt)
{
    QProcess first, second;
    startDesktop(first);
    startDesktop(second);
    ASSERT_TRUE(velmora::test::spinUntil(
        [&] { return first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning; },
        std::chrono::seconds(20)));
    QProcess &handedOver = first.state() == QProcess::NotRunning ? first : second;
    QProcess &instance = &handedOver == &first ? second : first;
    EXPECT_EQ(handedOver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(handedOver.exitCode(), 0) << handedOver.readAllStandardError().toStdString();
    EXPECT_EQ(instance.state(), QProcess::Running);
    auto *bus = QDBusConnection::sessionBus().interface();
    EXPECT_EQ(bus->servicePid(QStringLiteral("app.velmora.Velmora")).value(), uint(instance.processId()));
    instance.terminate();
    instance.waitForFinished(5000);
    EXPECT_FALSE(instance.readAllStandardError().contains("could not register"));
}

TEST_F(VelmoraCommand, TheRunningInstanceAnswersTheBusAndTakesLinks)
{
    QProcess instance;
    startDesktop(instance);
    auto *bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(velmora::test::spinUntil([&] { return bus->isServiceRegistered(QStringLiteral("app.velmora.Velmora")).value(); }));

    const QStringList chatCall{"call", "--session", "--dest", "app.velmora.Velmora", "--object-path",
                               "/app/velmora/Velmora", "--method", "app.velmora.Velmora.Chat", "hi", ""};
    // The bus asks no question: without the consent it answers with an error and sends nothing.
    setConsent(false);
    QProcess refused;
    refused.start(QStringLiteral("gdbus"), chatCall);
    ASSERT_TRUE(refused.waitForFinished(20000));
    EXPECT_NE(refused.exitCode(), 0);
    EXPECT_TRUE(refused.readAllStandardError().contains("consent"));
    EXPECT_EQ(server.requestCount(), 0);
    setConsent(true);

    // An empty question is refused; nothing is sent.
    QStringList emptyCall = chatCall;
    emptyCall[emptyCall.size() - 2] = QString();
    QProcess empty;
    empty.start(QStringLiteral("gdbus"), emptyCall);
    ASSERT_TRUE(empty.waitForFinished(20000));
    EXPECT_NE(empty.exitCode(), 0);
    EXPECT_TRUE(empty.readAllStandardError().contains("empty"));
    EXPECT_EQ(server.requestCount(), 0);

    server.enqueue(helloReply());
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"), chatCall);
    ASSERT_TRUE(gdbus.waitForFinished(20000));
    EXPECT_EQ(gdbus.readAllStandardOutput().trimmed(), QByteArray("('Hello!',)")) << gdbus.readAllStandardError().toStdString();

    const QString link = QStringLiteral("velmora://conversations/%1?message=secret%20words").arg(uuidText(conversationId));
    const Run second = run({link});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    const Run foreign = run({QStringLiteral("https://team/join?token=t&domain=d")});
    EXPECT_EQ(foreign.exitCode, 2);
    EXPECT_TRUE(foreign.err.contains("Only velmora links can be opened."));
    // A link the instance refuses: the launch says why and ends, no second instance.
    const Run refusedLink = run({QStringLiteral("velmora://settings?x=1")});
    EXPECT_EQ(refusedLink.exitCode, 1);
    EXPECT_TRUE(refusedLink.err.contains("The link is not valid.")) << refusedLink.err.toStdString();

    // The linked conversation is open in the main window (xdotool waits for its title).
    EXPECT_FALSE(velmora::test::visibleWindowsNamed(QStringLiteral("^Work – Velmora$"), std::chrono::seconds(20)).isEmpty());
    // The linked text waits in the input field: it is neither sent nor printed.
    EXPECT_FALSE(instance.readAllStandardError().contains("secret words"));
    EXPECT_EQ(server.requestCount(), 1);
    // llama.cpp comes with the first local model, not with the window.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(instance.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("velmora-llama.so"));
    instance.terminate();
    instance.waitForFinished(5000);
}
