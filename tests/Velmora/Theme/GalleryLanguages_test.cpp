// The gallery started with an English and with a Chinese interface: the
// texts its pages show and the lines it logs at the default (info) level.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct GalleryRun {
    QStringList shown; // "Section/Page: text"
    QStringList logged;
};

GalleryRun galleryTexts(const char *language)
{
    QProcess gallery;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(language));
    environment.remove(QStringLiteral("VELMORA_LOG_LEVEL"));
    gallery.setProcessEnvironment(environment);
    gallery.start(QStringLiteral(VELMORA_GALLERY), {QStringLiteral("--texts")});
    EXPECT_TRUE(gallery.waitForFinished(180000));
    EXPECT_EQ(gallery.exitCode(), 0);
    return {QString::fromUtf8(gallery.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
            QString::fromUtf8(gallery.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts)};
}

// Han characters, CJK punctuation and full-width forms.
QStringList chinese(const QStringList &lines)
{
    static const QRegularExpression han(
        QStringLiteral("[\\x{3000}-\\x{303f}\\x{3400}-\\x{4dbf}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return lines.filter(han);
}

// Texts of the interface at their place, in English and as the catalogue has them in Chinese.
struct Place {
    const char *page;
    const char *english;
    const char *chinese;
};
const Place kPlaces[] = {
    {"VoiceInput/DictationWindow", "Accessibility access required", "需要辅助功能权限"},
    {"VoiceInput/DictationWindow", "Error: The transcription service did not answer.",
     "错误: The transcription service did not answer."},
    {"ChatInputBar/BottomBar", "Speech recognition model", "语音识别模型"},
    {"Onboarding/Onboarding1Welcome", "Your all-round AI assistant", "你的全能 AI 助手"},
    {"Onboarding/Onboarding4Advanced", "Local Models", "本地模型"},
    {"Onboarding/HelpScreen", "How to get an API key", "如何获得 API Key"},
    {"Accounts/TeamIntro", "Team Edition", "团队版"},
    {"Accounts/TeamDashboard", "Usage of the last 30 days", "显示数据为最近30天的用量"},
    {"MCPSettings/MCPLibraryScreen", "Available as a Cloud Service", "云服务可用"},
    {"Mockups/PromptsScreen", "Continue Your Last Chat", "继续上次的聊天"},
    // Tab labels a view model looks up.
    {"Shell/SettingsWindow", "General", "通用"},
    {"SettingsScreens/TabbedSettings", "General", "通用"},
    {"SettingsScreens/TabbedSettings", "Providers", "服务商"},
};

bool shows(const GalleryRun &run, const Place &place, const char *text)
{
    return run.shown.contains(QStringLiteral("%1: %2").arg(QLatin1String(place.page), QString::fromUtf8(text)));
}

// A line the local models' pages log at the default level, by its start.
const Place kLogged{"LocalModelDownloader", "Starting download task ", "开始下载任务 "};

bool logs(const GalleryRun &run, const Place &place, const char *text)
{
    const QString start = QStringLiteral("[%1] %2").arg(QLatin1String(place.page), QString::fromUtf8(text));
    return std::any_of(run.logged.cbegin(), run.logged.cend(),
                       [&](const QString &line) { return line.startsWith(start); });
}

TEST(GalleryLanguages, AnEnglishInterfaceShowsAndLogsNoChinese)
{
    const GalleryRun run = galleryTexts("en");
    EXPECT_EQ(chinese(run.shown), QStringList()) << chinese(run.shown).join(u'\n').toStdString();
    EXPECT_EQ(chinese(run.logged), QStringList()) << chinese(run.logged).join(u'\n').toStdString();
    // Nor the key glyphs of another platform's keyboard.
    const QStringList glyphs = run.shown.filter(QRegularExpression(QStringLiteral("[\\x{2318}\\x{2325}\\x{2303}]")));
    EXPECT_EQ(glyphs, QStringList()) << glyphs.join(u'\n').toStdString();
    for (const Place &place : kPlaces)
        EXPECT_TRUE(shows(run, place, place.english)) << place.page << ": " << place.english;
    EXPECT_TRUE(logs(run, kLogged, kLogged.english));
}

TEST(GalleryLanguages, AChineseInterfaceShowsTheChineseTextsWhereTheyBelong)
{
    const GalleryRun run = galleryTexts("zh_CN");
    for (const Place &place : kPlaces)
        EXPECT_TRUE(shows(run, place, place.chinese)) << place.page << ": " << place.chinese;
    EXPECT_TRUE(logs(run, kLogged, kLogged.chinese));
}

} // namespace
