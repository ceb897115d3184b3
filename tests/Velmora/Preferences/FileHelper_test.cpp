/*
 * Checks how FileHelper turns a QImage into a stored JPEG and which URLs it later takes back as
 * images of its own. The scaling rule is tested alone, as a pure function of size and limit. The
 * other tests run with the XDG data and cache folders pointed into a temporary home, so saveImage
 * writes there and the tests can inspect the resulting files. A saved URL is then handed to
 * acceptedImagePath next to URLs that lead elsewhere.
 */
#include "PreferencesTestSupport.h"
#include "Velmora/Preferences/FileHelper.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <utility>

using namespace velmora;
using Base = FileHelper::BaseDirectory;

namespace {

class FileHelperTest : public ::testing::Test {
protected:
    // Must stay the first member: the two overrides below build their values from it. Members are
    // destroyed in reverse order, so the environment is restored before the folder object goes
    // away.
    test::TempDir home;
    test::ScopedEnvironment data{"XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data")))};
    test::ScopedEnvironment cache{"XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache")))};

    static QImage picture(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        return image;
    }
};

} // namespace

TEST(FileHelperScaling, LargerSideIsBroughtToTheLimit)
{
    struct Case {
        QSize size;
        int limit;
        QSize expected;
    };
    // The shorter side follows the ratio: 3000x1500 at 1024 gives 1500 * 1024 / 3000 = 512, and
    // 5000x10 gives 10 * 1024 / 5000 = 2.048, kept as 2. A size already within the limit is not
    // enlarged. In the last row, side times limit exceeds a 32-bit int, so arithmetic done in int
    // would overflow.
    const Case cases[] = {
        {{3000, 1500}, 1024, {1024, 512}},
        {{1500, 3000}, 1024, {512, 1024}},
        {{2000, 2000}, 1024, {1024, 1024}},
        {{1024, 800}, 1024, {1024, 800}},
        {{5000, 10}, 1024, {1024, 2}},
        {{20000, 20000}, std::numeric_limits<int>::max(), {20000, 20000}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileHelper::scaledSize(c.size, c.limit), c.expected) << c.size.width() << "x" << c.size.height();
}

TEST_F(FileHelperTest, SavesAJpegNamedByItsDigestUnderTheDataFolder)
{
    const auto url =
        FileHelper::shared().saveImage(picture(2048, 1024), Base::documents, FileHelper::chatImagesFolder, 1024);
    ASSERT_TRUE(url);
    const QString path = url->toLocalFile();
    EXPECT_TRUE(path.startsWith(home.filePath(QStringLiteral("data/velmora/chatImages/")))) << path.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The name is the digest of the bytes in the file, after scaling and encoding, and not of the
    // source pixels.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    EXPECT_EQ(QFileInfo(path).fileName(), digest + QStringLiteral(".jpeg"));
    QImage stored;
    ASSERT_TRUE(stored.loadFromData(bytes, "JPEG"));
    EXPECT_EQ(stored.size(), QSize(1024, 512));
}

TEST_F(FileHelperTest, SavingTheSameImageTwiceWritesOnce)
{
    const QImage image = picture(200, 100);
    const auto first = FileHelper::shared().saveImage(image, Base::caches);
    ASSERT_TRUE(first);
    // A write goes to a new file renamed over the old one: the same inode and
    // modification time mean nothing was written again (also as root, who can
    // write a read-only file).
    auto identity = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(first->toLocalFile()).constData(), &info), 0);
        return std::pair(info.st_ino, info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1000000000LL);
    };
    const auto written = identity();
    const auto second = FileHelper::shared().saveImage(image, Base::caches);
    EXPECT_EQ(first, second);
    EXPECT_EQ(identity(), written) << "the image was written again";
    EXPECT_TRUE(first->toLocalFile().startsWith(home.filePath(QStringLiteral("cache/velmora/images/"))));
    // One file in the folder also rules out a second copy under another name or a leftover
    // temporary file.
    EXPECT_EQ(QDir(QFileInfo(first->toLocalFile()).path()).entryList(QDir::Files).size(), 1);
}

TEST_F(FileHelperTest, DefaultLimitKeepsTheSize)
{
    // No limit is passed here, and the width of 2500 is well above the 1024 used in the first save
    // test.
    const auto url = FileHelper::shared().saveImage(picture(2500, 40), Base::caches);
    ASSERT_TRUE(url);
    EXPECT_EQ(QImage(url->toLocalFile()).size(), QSize(2500, 40));
}

TEST_F(FileHelperTest, FailuresStoreNothing)
{
    EXPECT_FALSE(FileHelper::shared().saveImage(QImage(), Base::documents));

    // A file where the folder should be.
    QDir().mkpath(home.filePath(QStringLiteral("data/velmora")));
    QFile blocker(home.filePath(QStringLiteral("data/velmora/blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A regular file already has the folder's name, so the folder cannot be created, not even by
    // root.
    EXPECT_FALSE(FileHelper::shared().saveImage(picture(10, 10), Base::documents, QStringLiteral("blocked")));
}

TEST_F(FileHelperTest, OnlyFilesInsideTheImageFoldersAreAccepted)
{
    const auto saved = FileHelper::shared().saveImage(picture(30, 30), Base::documents, FileHelper::chatImagesFolder);
    ASSERT_TRUE(saved);
    // The accepted path is the canonical one, with links resolved, so the expected side must be
    // resolved as well.
    EXPECT_EQ(FileHelper::acceptedImagePath(*saved), QFileInfo(saved->toLocalFile()).canonicalFilePath());

    const QString outside = home.filePath(QStringLiteral("secret.txt"));
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("private");
    file.close();
    const QString folder = QFileInfo(saved->toLocalFile()).path();
    const QString link = folder + QStringLiteral("/link.jpeg");
    // The link itself lies in the image folder and only its target is outside, so a check of the
    // unresolved path would accept it.
    ASSERT_TRUE(QFile::link(outside, link));

    // Three steps up from data/velmora/chatImages reach the temporary home, so the second URL
    // names the existing secret.txt. Being inside is not enough either: a missing file and the
    // folder itself are refused.
    const QUrl rejected[] = {
        QUrl::fromLocalFile(outside),
        QUrl::fromLocalFile(folder + QStringLiteral("/../../../secret.txt")),
        QUrl::fromLocalFile(link),
        QUrl::fromLocalFile(folder + QStringLiteral("/missing.jpeg")),
        QUrl::fromLocalFile(folder),
        QUrl(QStringLiteral("https://example.org/a.jpeg")),
        QUrl::fromLocalFile(home.filePath(QStringLiteral("data/velmora/chatImagesEvil/x.jpeg"))),
    };
    for (const QUrl &url : rejected)
        EXPECT_FALSE(FileHelper::acceptedImagePath(url)) << url.toString().toStdString();
}
