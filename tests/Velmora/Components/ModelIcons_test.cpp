// The model families' icons, as the icon catalogue draws them.
#include "Velmora/AppShell/IconCatalogue.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

using namespace velmora;

// Those the build writes as one path in one colour are drawn without the SVG
// renderer, the others with it: every one pixel for pixel as the renderer
// draws its file, in the text colour where the file leaves the colour open.
TEST(ModelIcons, LookAsTheSvgRendererDrawsThem)
{
    const QStringList files = QDir(QStringLiteral(":/velmora/model-icons")).entryList({QStringLiteral("*.svg")});
    ASSERT_GT(files.size(), 10);
    const QColor colours[] = {QColor(0x12, 0x34, 0x56), QColor(255, 255, 255, 128)};
    for (const QString &file : files) {
        const QString name = QStringLiteral("model-icons/") + QFileInfo(file).completeBaseName();
        SCOPED_TRACE(name.toStdString());
        for (const QColor &colour : colours) {
            const QByteArray svg = IconCatalogue::svg(name, colour);
            ASSERT_TRUE(QSvgRenderer(svg).isValid());
            for (const QSize size : {QSize(13, 13), QSize(16, 16), QSize(20, 20), QSize(26, 26), QSize(24, 20),
                                     QSize(64, 64)}) {
                QImage expected(size, QImage::Format_ARGB32_Premultiplied);
                expected.fill(Qt::transparent);
                {
                    QPainter painter(&expected);
                    QSvgRenderer(svg).render(&painter);
                }
                ASSERT_EQ(IconCatalogue::image(name, size, colour), expected) << size.width() << "x" << size.height();
            }
        }
    }
    // One path in one colour, the colour left open or named: the plain form.
    const char *plain[] = {"gpt", "grok", "moonshot", "apple-intelligence", "claude", "qwen", "deepseek", "glm"};
    for (const char *family : plain)
        EXPECT_TRUE(IconCatalogue::svg(QStringLiteral("model-icons/") + QLatin1String(family))
                        .startsWith(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill=")"))
            << family;
}
