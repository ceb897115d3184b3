/*
 * Runs the gallery program as a child process and checks what its --shots option leaves in a
 * temporary directory: a png per page and colour scheme when the --page text matches, and no file,
 * yet still exit code 0, when it matches nothing. The process has to finish before its exit code
 * and files mean anything, so each test asserts that first.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

TEST(Gallery, ShotsWriteEveryMatchingPageInLightAndDark)
{
    velmora::test::TempDir dir;
    QProcess gallery;
    gallery.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gallery.start(QStringLiteral(VELMORA_GALLERY),
                  {QStringLiteral("--shots"), dir.path(), QStringLiteral("--page"), QStringLiteral("Theme/")});
    ASSERT_TRUE(gallery.waitForFinished(60000));
    EXPECT_EQ(gallery.exitCode(), 0);
    for (const char *page : {"Colors", "Symbols", "Typography"}) {
        for (const char *scheme : {"light", "dark"}) {
            const QImage shot(dir.filePath(QStringLiteral("Theme-%1-%2.png").arg(QLatin1String(page), QLatin1String(scheme))));
            EXPECT_FALSE(shot.isNull()) << page << " " << scheme;
            EXPECT_GT(shot.width(), 300);
        }
    }
    // Light and dark differ.
    EXPECT_NE(QImage(dir.filePath(QStringLiteral("Theme-Colors-light.png"))),
              QImage(dir.filePath(QStringLiteral("Theme-Colors-dark.png"))));
}

TEST(Gallery, AnUnknownPageFilterWritesNothing)
{
    velmora::test::TempDir dir;
    QProcess gallery;
    gallery.start(QStringLiteral(VELMORA_GALLERY),
                  {QStringLiteral("--shots"), dir.path(), QStringLiteral("--page"), QStringLiteral("NoSuchPage")});
    ASSERT_TRUE(gallery.waitForFinished(60000));
    EXPECT_EQ(gallery.exitCode(), 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // Standard error is not forwarded in this test, unlike the one above, because a forwarded
    // channel would leave nothing to read here.
    EXPECT_TRUE(gallery.readAllStandardError().contains("no page matches"));
}
