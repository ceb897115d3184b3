// A suite written by another process is seen at the next read here.
#include "PreferencesTestSupport.h"
#include "Velmora/Preferences/UserSettings.h"

#include <gtest/gtest.h>

#include <QProcess>

using namespace velmora;

namespace {

// Waits until the writer has exited, so the value is in the file when the caller reads next. The
// ASSERT macros need a void function and leave only this one when they fail.
void writeFromAnotherProcess(const QString &file, const QString &key, const QString &type, const QString &value)
{
    QProcess writer;
    // The macro must expand to a string literal with the program's path, because QStringLiteral
    // takes nothing else.
    writer.start(QStringLiteral(VELMORA_SETTINGS_WRITER), {file, key, type, value});
    ASSERT_TRUE(writer.waitForFinished(20000)) << writer.errorString().toStdString();
    ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
}

} // namespace

TEST(SettingsCrossProcess, WritesOfAnotherProcessAreSeenAtTheNextRead)
{
    test::TestSuites suites;
    UserSettings settings(*suites.standard, *suites.shared, *suites.credentials,
                          [] { return QStringLiteral("gpt-5-chat-latest"); });
    int modelAnnouncements = 0;
    QObject::connect(&settings, &UserSettings::defaultModelChanged, [&] { ++modelAnnouncements; });

    // With nothing stored, the model comes from the function passed to the constructor.
    EXPECT_EQ(settings.defaultModel(), QStringLiteral("gpt-5-chat-latest")); // read (and cached) before the write
    writeFromAnotherProcess(suites.shared->filePath(), rawValue(StorageKey::defaultModel), QStringLiteral("string"),
                            QStringLiteral("glm-5"));
    EXPECT_EQ(settings.defaultModel(), QStringLiteral("glm-5"));
    EXPECT_EQ(modelAnnouncements, 0) << "another process's write is seen, not announced";

    writeFromAnotherProcess(suites.shared->filePath(), rawValue(StorageKey::keyboardSaveMessage),
                            QStringLiteral("bool"), QStringLiteral("false"));
    EXPECT_FALSE(settings.keyboardSaveMessage());
    // This key lives in the standard suite, the two before it in the shared one, so both files are
    // shown to be read again.
    writeFromAnotherProcess(suites.standard->filePath(), rawValue(StorageKey::fontSize), QStringLiteral("int"),
                            QStringLiteral("17"));
    EXPECT_EQ(settings.fontSize(), 17);

    settings.setDefaultModel(QStringLiteral("deepseek-v3.2"));
    EXPECT_EQ(modelAnnouncements, 1);
    // Assigning the value already held announces nothing, so the count stays at 1.
    settings.setDefaultModel(QStringLiteral("deepseek-v3.2"));
    EXPECT_EQ(modelAnnouncements, 1);

    // And the other way round: the other process's file holds our write.
    SettingsStore fresh(suites.shared->filePath());
    // A new store on the same file has no earlier reads to answer from.
    EXPECT_EQ(fresh.stringValue(rawValue(StorageKey::defaultModel)), QStringLiteral("deepseek-v3.2"));
}
