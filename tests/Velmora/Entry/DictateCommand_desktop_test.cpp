// `velmora dictate` as a separate process against the dictation bridge's
// server in this one: the text it prints, a stop from a second command, an
// abandon on SIGTERM, and the launch through the link when no server answers
// (the link reaches this process as the running instance, over the session bus).
#include "support/Await.h"
#include "Velmora/VoiceInput/ScriptedBridgeHost.h"

#include "Velmora/Entry/InstanceBus.h"
#include "Velmora/VoiceInput/KeyboardTranscriptionServer.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using E = KeyboardPipelineEvent;

class DictateCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults.setTaskUrl(std::nullopt);
        defaults.setTaskId(std::nullopt);
        defaults.setTaskResult(std::nullopt);
        server.setDelegate(host);
    }

    void startDictate(QProcess &process, const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VELMORA_EXECUTABLE), QStringList{QStringLiteral("dictate")} + arguments);
    }

    bool finish(QProcess &process)
    {
        return test::spinUntil([&] { return process.state() == QProcess::NotRunning; }, 20s);
    }

    // The task's end, as the application sends it.
    void end(const QString &text)
    {
        server.send({E::PartialText{text.left(3)}});
        server.send({E::FinalText{text}});
        server.send({E::StateChanged{KeyboardTranscriptionState::complete}});
        server.send({E::Done{}});
    }

    KeyboardSharedSettings &defaults = KeyboardSharedSettings::shared();
    std::shared_ptr<test::ScriptedBridgeHost> host = std::make_shared<test::ScriptedBridgeHost>();
    KeyboardTranscriptionServer server{defaults};
};

TEST_F(DictateCommand, PrintsTheFinalTextOfADictationItStarted)
{
    ASSERT_FALSE(server.start());
    host->onStart = [this](const QString &) {
        server.beginTask();
        QTimer::singleShot(100, &server, [this] { end(QStringLiteral("Hello world \u2014 caf\u00e9")); });
    };
    QProcess dictate;
    startDictate(dictate, {QStringLiteral("--model"), QStringLiteral("gpt-4o-mini-transcribe")});
    ASSERT_TRUE(finish(dictate));
    EXPECT_EQ(dictate.exitCode(), 0) << dictate.readAllStandardError().constData();
    EXPECT_EQ(dictate.readAllStandardOutput(), "Hello world \xe2\x80\x94 caf\xc3\xa9");
    ASSERT_EQ(host->starts.size(), 1u);
    EXPECT_EQ(std::get<1>(host->starts[0]), QStringLiteral("gpt-4o-mini-transcribe"));
    EXPECT_FALSE(std::get<2>(host->starts[0]));
}

TEST_F(DictateCommand, ASecondCommandStopsOrAbandonsIt)
{
    ASSERT_FALSE(server.start());
    QProcess dictate;
    startDictate(dictate, {});
    ASSERT_TRUE(test::spinUntil([&] { return server.transcriptionStreamCount() == 1; }, 20s));

    QProcess stop;
    startDictate(stop, {QStringLiteral("--stop")});
    ASSERT_TRUE(finish(stop));
    EXPECT_EQ(stop.exitCode(), 0) << stop.readAllStandardError().constData();
    EXPECT_EQ(host->stops, 1);
    end(QStringLiteral("stopped here"));
    ASSERT_TRUE(finish(dictate));
    EXPECT_EQ(dictate.exitCode(), 0);
    EXPECT_EQ(dictate.readAllStandardOutput(), "stopped here");

    // SIGTERM abandons the next one: cancelled in the application, nothing printed.
    QProcess abandoned;
    startDictate(abandoned, {});
    ASSERT_TRUE(test::spinUntil([&] { return server.transcriptionStreamCount() == 1; }, 20s));
    ::kill(pid_t(abandoned.processId()), SIGTERM);
    ASSERT_TRUE(finish(abandoned));
    EXPECT_EQ(abandoned.exitCode(), 130);
    EXPECT_EQ(host->cancels, 1);
    EXPECT_EQ(abandoned.readAllStandardOutput(), "");

    // With no dictation left, a stop is a failure.
    defaults.setRequestID(std::nullopt);
    QProcess nothing;
    startDictate(nothing, {QStringLiteral("--cancel")});
    ASSERT_TRUE(finish(nothing));
    EXPECT_EQ(nothing.exitCode(), 1);
}

TEST_F(DictateCommand, ARefusalOfTheRunningApplicationIsPrinted)
{
    ASSERT_FALSE(server.start());
    host->busy = true;
    QProcess dictate;
    startDictate(dictate, {});
    ASSERT_TRUE(finish(dictate));
    EXPECT_EQ(dictate.exitCode(), 1);
    EXPECT_TRUE(dictate.readAllStandardError().contains("A dictation is already running\n"));
}

// The options are read before anything starts: help goes to standard output,
// a mistake to standard error with the usage, and no dictation begins.
TEST_F(DictateCommand, OptionsAreReadBeforeAnythingStarts)
{
    ASSERT_FALSE(server.start());
    struct Case {
        const char *name;
        QStringList args;
        int exitCode;
        const char *out;
        const char *err;
    };
    const Case cases[] = {
        {"--help", {"--help"}, 0, "usage: velmora dictate", nullptr},
        {"-h after an option", {"--model", "m", "-h"}, 0, "usage: velmora dictate", nullptr},
        {"an unknown option", {"--foo"}, 2, nullptr, "Unknown option --foo."},
        {"an option without its value", {"--model"}, 2, nullptr, "--model needs the model after it."},
        {"a word", {"hello"}, 2, nullptr, "Unexpected argument hello."},
        {"stop with cancel", {"--stop", "--cancel"}, 2, nullptr, "--stop and --cancel take no other option."},
        {"stop with a model", {"--stop", "--model", "m"}, 2, nullptr, "--stop and --cancel take no other option."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess dictate;
        startDictate(dictate, c.args);
        ASSERT_TRUE(finish(dictate));
        const QByteArray out = dictate.readAllStandardOutput();
        const QByteArray err = dictate.readAllStandardError();
        EXPECT_EQ(dictate.exitCode(), c.exitCode) << err.constData();
        if (c.out) {
            EXPECT_TRUE(out.startsWith(c.out)) << out.constData();
            EXPECT_TRUE(err.isEmpty()) << err.constData();
        } else {
            EXPECT_TRUE(out.isEmpty()) << out.constData();
            EXPECT_TRUE(err.startsWith(c.err)) << err.constData();
            EXPECT_TRUE(err.contains("usage: velmora dictate")) << err.constData();
        }
    }
    EXPECT_TRUE(host->starts.empty());
}

TEST_F(DictateCommand, OpensTheApplicationThroughItsLinkWhenNoServerAnswers)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    std::optional<URLScheme::KeyboardVoiceInputParams> linked;
    // This process plays the running application: the link starts the task and the server.
    InstanceService instance(nullptr, [&](const URLScheme::Action &action) {
        if (const auto *params = std::get_if<URLScheme::KeyboardVoiceInputParams>(&action)) {
            linked = *params;
            ASSERT_FALSE(server.start());
            server.beginTask();
            QTimer::singleShot(300, &server, [this] { end(QStringLiteral("from the link")); });
        }
    });
    ASSERT_TRUE(instance.registerOn(bus));

    QProcess dictate;
    startDictate(dictate, {QStringLiteral("--model"), QStringLiteral("a b&providerId=x"), QStringLiteral("--provider"),
                           QStringLiteral("P+1")});
    ASSERT_TRUE(finish(dictate));
    bus.unregisterService(InstanceBus::serviceName);
    EXPECT_EQ(dictate.exitCode(), 0) << dictate.readAllStandardError().constData();
    EXPECT_EQ(dictate.readAllStandardOutput(), "from the link");
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->taskId, defaults.requestID());
    EXPECT_EQ(linked->model, QStringLiteral("a b&providerId=x"));
    EXPECT_EQ(linked->providerId, QStringLiteral("P+1"));
    EXPECT_TRUE(host->starts.empty());
}

} // namespace
} // namespace velmora
