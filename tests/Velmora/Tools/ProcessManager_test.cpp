// Running commands: collected and streamed output, exit statuses, lookups
// and the shell that runs what is found nowhere.

#include "Velmora/Tools/ProcessManager.h"

#include "support/Await.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

TEST(ProcessManagerTest, CollectsOutputAndStatus)
{
    ProcessManager manager;
    const QString sh = QStringLiteral("/bin/sh");
    // The final false keeps the two streams apart. A non-zero exit status is part of the result
    // and not an exception.
    auto result = await(manager.executeCommand(sh, {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 3")},
                                               std::nullopt, std::nullopt, false));
    EXPECT_EQ(result.standardOutput, QStringLiteral("out\n"));
    EXPECT_EQ(result.standardError, QStringLiteral("err\n"));
    EXPECT_EQ(result.exitStatus, 3);

    // With true, standard error is folded into standard output and its own field stays empty. Only
    // the presence of both words is checked, not their order.
    result = await(manager.executeCommand(sh, {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2")},
                                          std::nullopt, std::nullopt, true));
    EXPECT_TRUE(result.standardOutput.contains(QStringLiteral("out")) && result.standardOutput.contains(QStringLiteral("err")));
    EXPECT_TRUE(result.standardError.isEmpty());

    // Output that is not UTF-8 is no text; a flood on standard error stalls nothing.
    result = await(manager.executeCommand(sh, {QStringLiteral("-c"), QStringLiteral("printf '\\377\\376'; head -c 1048576 /dev/zero >&2; echo done")},
                                          std::nullopt, std::nullopt, false));
    // The two bytes 0xFF 0xFE spoil the whole text, so the valid "done" after them is lost too.
    EXPECT_TRUE(result.standardOutput.isEmpty());
    // One mebibyte is far more than a pipe usually holds, so the child can only finish if standard
    // error is drained while it runs. Zero bytes are valid UTF-8, hence one character for each
    // byte.
    EXPECT_EQ(result.standardError.size(), 1048576);

    TempDir dir;
    result = await(manager.executeCommand(QStringLiteral("/bin/pwd"), {}, QMap<QString, QString>{}, dir.path(), false));
    // The temporary directory may be reached through a symbolic link, so its resolved path is
    // compared with what pwd prints.
    EXPECT_EQ(result.standardOutput.trimmed(), QFileInfo(dir.path()).canonicalFilePath());
    // A program that cannot be started is an exception here. runCommand below hands such a name to
    // a shell instead and returns an exit status.
    EXPECT_THROW(await(manager.executeCommand(QStringLiteral("no-such-program-here"), {}, std::nullopt, std::nullopt, false)),
                 ProcessStartError);
}

TEST(ProcessManagerTest, StreamsChunksWithoutLosingSplitCharacters)
{
    ProcessManager manager;
    // The callbacks append to these by reference, so both strings have to outlive the awaited
    // command.
    QString output;
    QString errors;
    // "é" is split across two writes, with a pause between them.
    const int status = await(manager.executeCommandWithStream(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '\\303'; sleep 0.1; printf '\\251 tail'; echo e >&2; exit 4")},
        std::nullopt, std::nullopt, [&](const QString &chunk) { output += chunk; }, [&](const QString &chunk) { errors += chunk; }));
    EXPECT_EQ(status, 4);
    // Octal 303 and 251 are 0xC3 and 0xA9, the two UTF-8 bytes of "é". The first must be held back
    // until the second arrives; decoding each chunk alone would give replacement characters.
    EXPECT_EQ(output, QStringLiteral("\u00e9 tail"));
    EXPECT_EQ(errors, QStringLiteral("e\n"));
}

// Quoting wraps each word in single quotes. A quote inside a word closes the string, adds an
// escaped quote and opens it again, so it's becomes 'it'\''s' and nothing in a word reaches the
// shell as syntax.
TEST(ProcessManagerTest, RunsFoundCommandsAndQuotesTheOthersForTheShell)
{
    ProcessManager manager;
    auto result = await(manager.runCommand(QStringLiteral("echo"), {QStringLiteral("a b"), QStringLiteral("c")}, std::nullopt,
                                           std::nullopt, false, false));
    EXPECT_EQ(result.standardOutput, QStringLiteral("a b c\n"));

    // Not found anywhere: the shell gets one quoted line and reports the miss itself.
    EXPECT_EQ(ProcessManager::shellCommandLine(QStringLiteral("x; rm -rf ~"), {QStringLiteral("it's")}),
              QStringLiteral("'x; rm -rf ~' 'it'\\''s'"));
    // The whole text, semicolon included, is one command name to the shell. Status 127 is the
    // shell's own "command not found"; had the line been split, echo would have ended it with 0.
    result = await(manager.runCommand(QStringLiteral("no-such-command; echo injected"), {}, std::nullopt, std::nullopt, false, true));
    EXPECT_EQ(result.exitStatus, 127);
    // Standard error is merged in, and the shell's message may repeat the name with "injected"
    // inside it. So only a line consisting of that word alone counts as echo having run.
    EXPECT_FALSE(result.standardOutput.split(QLatin1Char('\n')).contains(QStringLiteral("injected")));

    // With the login shell's path, the child's PATH is that path.
    result = await(manager.runInLoginShell(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $PATH")},
                                           QMap<QString, QString>{{QStringLiteral("PATH"), QStringLiteral("/nowhere")}},
                                           std::nullopt, false),
                   std::chrono::seconds(30));
    // The caller passes PATH as /nowhere, and the login shell's value has to replace it rather
    // than be joined to it.
    EXPECT_TRUE(result.standardOutput.contains(QStringLiteral("/usr/local/bin")));
    EXPECT_FALSE(result.standardOutput.contains(QStringLiteral("/nowhere")));
}

} // namespace
