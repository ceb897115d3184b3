// The image screen's controls in their real QML: the one-row input bar (Send
// needs a prompt, a blank counts; what it hands over; the model menu of image
// models only; locked while generating), and the panel on the screen, whose
// Generate asks the images endpoint and takes no input until the answer came.
#include "ImageGenerationFixture.h"

#include "support/QtPrinters.h"

#include "Foundation/UuidText.h"
#include "Velmora/ImageGeneration/ImageGenerationPanelModel.h"
#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Providers/ModelService.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>

namespace velmora {
namespace {

using namespace test;

const QUuid kPainter = QUuid::fromString(QStringLiteral("{3c7e9d24-51a0-4f6b-9a8e-0d2c5b7f1e43}"));

QQuickItem *item(const QmlHarness &h, const char *name)
{
    return h.find<QQuickItem>(QString::fromUtf8(name));
}

// The calls of the control's generate signal, each "prompt|model|provider".
QStringList sent(const QmlHarness &h)
{
    return h.root()->property("sent").toStringList();
}

TEST(ImageGenerationInputBar, SendNeedsAPromptAndHandsOverWhatIsStored)
{
    ModelService::shared().setProvidersModels(
        {ProviderModels::create(kPainter, "Painter", {"gpt-4o", "dall-e-3", "gpt-image-1"})});
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.ImageGeneration
        ImageGenerationInputBar {
            width: 560
            property var sent: []
            onGenerate: (prompt, model, providerId) => sent = sent.concat([prompt + "|" + model + "|" + providerId])
        })")) << h.errors().toStdString();
    auto *send = item(h, "sendButton");
    EXPECT_FALSE(send->isEnabled()) << "nothing to send yet";
    h.click(item(h, "promptField"));
    h.typeText(QStringLiteral(" "));
    EXPECT_TRUE(send->isEnabled()) << "a blank is a prompt";
    h.keyClick(Qt::Key_Return);
    EXPECT_TRUE(sent(h).isEmpty()) << "the field itself sends nothing";
    h.click(item(h, "promptField"));
    h.typeText(QStringLiteral("a cat"));
    const QString prompt = h.root()->property("panel").value<QObject *>()->property("prompt").toString();
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("a cat"))) << prompt.toStdString();
    h.click(send);
    EXPECT_EQ(sent(h), QStringList{prompt + QStringLiteral("|dall-e-3|")});

    // The menu lists only the models that draw; the one picked is sent from now on.
    auto *menu = item(h, "modelIconButton")->findChild<QObject *>(QStringLiteral("modelMenu"));
    ASSERT_NE(menu, nullptr);
    h.click(item(h, "modelIconButton"));
    QStringList models;
    for (int i = 0; i < menu->property("count").toInt(); ++i)
        models << QmlHarness::menuItemAt(menu, i)->property("modelIcon").toString();
    EXPECT_EQ(models, (QStringList{"dall-e-3", "gpt-image-1"})) << QmlHarness::menuShape(menu).join(u',').toStdString();
    EXPECT_EQ(QmlHarness::menuShape(menu).first(), QStringLiteral("Dall E 3*")) << "the stored model is marked";
    h.waitForFrame();
    h.click(QmlHarness::menuItemAt(menu, 1));
    EXPECT_EQ(item(h, "modelIconButton")->property("contentItem").value<QQuickItem *>()->property("model"),
              QStringLiteral("gpt-image-1"));
    h.click(send);
    EXPECT_EQ(sent(h).last(), prompt + QStringLiteral("|gpt-image-1|") + uuidText(kPainter));
    EXPECT_EQ(h.root()->property("panel").value<QObject *>()->property("prompt").toString(), prompt) << "kept after Send";

    // Generating: nothing takes input, Send turns into progress.
    h.root()->setProperty("isGenerating", true);
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(item(h, "promptField")->isEnabled());
    EXPECT_FALSE(item(h, "modelIconButton")->isEnabled());
    h.click(send);
    EXPECT_EQ(sent(h).size(), 2);

    // The panel shows the same two settings.
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.ImageGeneration
        ImageGenerationPanelView { implicitHeight: 600 })")) << h.errors().toStdString();
    EXPECT_EQ(item(h, "promptEditor")->property("text").toString(), prompt);
    EXPECT_EQ(item(h, "modelMenuButton")->property("contentItem").value<QQuickItem *>()->property("text").toString(),
              h.root()->property("panel").value<QObject *>()->property("displayName").toString());
    EXPECT_TRUE(h.root()->property("panel").value<QObject *>()->property("displayName").toString().contains(
        QStringLiteral("Image"), Qt::CaseInsensitive));
    ModelService::shared().setProvidersModels({});
}

// A first open: the stored model is the default ("dall-e-3"), which no
// provider of this profile lists. The panel shows the first model a provider
// lists that draws, with that provider; with none it says how to add one; a
// model the user picked and a provider serves stays.
TEST(ImageGenerationPanelModel, ShowsAModelAProviderServesOrSaysHowToAddOne)
{
    TempDir dir;
    SettingsStore standard(dir.filePath(QStringLiteral("standard.sqlite")));
    ModelService models(ModelCapabilityService::shared());
    ImageGenerationPanelModel panel(standard, &models);
    EXPECT_EQ(panel.selectedModel(), QStringLiteral("dall-e-3"));
    EXPECT_FALSE(panel.noDrawingModelNote().isEmpty()) << "no provider lists a model that draws";

    QSignalSpy changed(&panel, &ImageGenerationPanelModel::selectionChanged);
    models.setProvidersModels({ProviderModels::create(kPainter, "Local", {"llama3", "gpt-image-1", "dall-e-2"})});
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_EQ(panel.selectedModel(), QStringLiteral("gpt-image-1"));
    EXPECT_EQ(panel.selectedProviderId(), uuidText(kPainter));
    EXPECT_TRUE(panel.noDrawingModelNote().isEmpty());

    const QUuid other = QUuid::createUuid();
    models.setProvidersModels({ProviderModels::create(kPainter, "Local", {"llama3", "gpt-image-1"}),
                               ProviderModels::create(other, "Cloud", {"gpt-image-1", "dall-e-3"})});
    panel.select(uuidText(other), QStringLiteral("dall-e-3"));
    EXPECT_EQ(panel.selectedModel(), QStringLiteral("dall-e-3"));
    EXPECT_EQ(panel.selectedProviderId(), uuidText(other));
}

// No provider lists a model that draws: the panel says how to add one, and
// its menu says that there is none instead of opening empty.
TEST(ImageGenerationPanelView, WithoutAModelThatDrawsThePanelAndItsMenuSaySo)
{
    ModelService::shared().setProvidersModels({ProviderModels::create(kPainter, "Local", {"llama3"})});
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.ImageGeneration
        ImageGenerationPanelView { implicitHeight: 600 })")) << h.errors().toStdString();
    EXPECT_TRUE(item(h, "noDrawingModelNote")->isVisible());
    auto *menu = item(h, "modelMenuButton")->findChild<QObject *>(QStringLiteral("modelMenu"));
    ASSERT_NE(menu, nullptr);
    h.click(item(h, "modelMenuButton"));
    ASSERT_EQ(menu->property("count").toInt(), 1);
    QObject *only = QmlHarness::menuItemAt(menu, 0);
    EXPECT_EQ(only->objectName(), QStringLiteral("noModelItem"));
    EXPECT_FALSE(only->property("enabled").toBool());
    ModelService::shared().setProvidersModels({});
}

TEST_F(ImageGenerationTest, ThePanelsGenerateAsksTheEndpointAndTakesNoInputMeanwhile)
{
    server.enqueue(HttpScript()
                       .waitForGate("answer")
                       .head(200, {{"Content-Type", "application/json"}})
                       .body(R"({"created":1,"data":[{"b64_json":")" + pngBase64(Qt::green) + R"("}]})"));
    auto *vm = new ImageGenerationViewModel(services());
    {
        QmlHarness h;
        ASSERT_TRUE(openHistory(h, vm)) << h.errors().toStdString();
        auto *panel = h.find<QObject>(QStringLiteral("panel"))->property("panel").value<QObject *>();
        panel->setProperty("prompt", QString());
        panel->setProperty("prompt", QStringLiteral("a green square"));
        QMetaObject::invokeMethod(panel, "select", Q_ARG(QString, providerId.toString()), Q_ARG(QString, QStringLiteral("dall-e-3")));
        auto *generate = item(h, "generateButton");
        EXPECT_EQ(generate->property("text").toString(), QStringLiteral("Generate"));
        h.click(generate);
        ASSERT_TRUE(server.waitForRequests(1));
        EXPECT_EQ(json::parse(server.requests().at(0).body)["prompt"], "a green square");
        EXPECT_TRUE(vm->sending());
        EXPECT_EQ(generate->property("text").toString(), QStringLiteral("Generating"));
        h.click(generate);
        h.click(item(h, "promptEditor"));
        h.typeText(QStringLiteral("more"));
        EXPECT_EQ(panel->property("prompt").toString(), QStringLiteral("a green square")) << "no input while it runs";

        server.openGate("answer");
        ASSERT_TRUE(spinUntil([&] { return !vm->sending(); }));
        EXPECT_EQ(server.requests().size(), 1) << "the second press while generating did nothing";
        EXPECT_EQ(storedRows(), 1);
        ASSERT_EQ(vm->rowCount(), 1);
        EXPECT_EQ(vm->messages().back()->prompt(), QStringLiteral("a green square"));
        EXPECT_EQ(generate->property("text").toString(), QStringLiteral("Generate"));
        EXPECT_EQ(panel->property("prompt").toString(), QStringLiteral("a green square")) << "kept for the next one";
        h.loadData("import QtQuick\nItem {}");
    }
    delete vm;
}

// The first item below item (in the item tree) that has the property.
QQuickItem *itemWith(QQuickItem *item, const char *property)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->metaObject()->indexOfProperty(property) >= 0)
            return child;
        if (QQuickItem *found = itemWith(child, property))
            return found;
    }
    return nullptr;
}

// A model nobody serves: the screen says so in its notice, which a click or a
// screen reader's Press takes away; an image of the history opens in its
// preview by a click and by a Press alike.
TEST_F(ImageGenerationTest, TheNoticeAndTheImagesAnswerAClickAndAPress)
{
    // A row of listed images, as older versions stored them.
    const QString file = QDir(images.path()).filePath(QStringLiteral("images-1.png"));
    {
        QFile png(file);
        ASSERT_TRUE(png.open(QIODevice::WriteOnly));
        png.write(QByteArray::fromBase64(pngBase64(Qt::red)));
    }
    addRow(1'700'000'000, QStringLiteral("a red square"))->setUrls({QUrl::fromLocalFile(file)});
    store.context().save();
    auto *vm = new ImageGenerationViewModel(services());
    {
        QmlHarness h;
        ASSERT_TRUE(openHistory(h, vm)) << h.errors().toStdString();
        auto *notice = item(h, "notice");
        ASSERT_NE(notice, nullptr);
        for (const bool press : {false, true}) {
            SCOPED_TRACE(press ? "pressed" : "clicked");
            vm->startGeneration(QStringLiteral("a cat"), QStringLiteral("no-such-model"), QString());
            ASSERT_TRUE(spinUntil([&] { h.settle(); return notice->isVisible(); }));
            EXPECT_EQ(h.root()->property("notice").toString(),
                      QStringLiteral("No service found: no provider you set up can make images with this model."));
            if (press) {
                ASSERT_TRUE(h.accessiblePress(notice));
            } else {
                h.click(notice);
            }
            EXPECT_TRUE(spinUntil([&] { h.settle(); return !notice->isVisible(); }));
        }

        QQuickItem *row = nullptr;
        QQuickItem *cell = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            h.settle();
            row = itemWith(h.rootItem(), "previewUrl");
            cell = row ? itemWith(row, "shown") : nullptr;
            return cell && cell->isVisible() && cell->width() > 0;
        }));
        const QUrl shown = cell->property("shown").toUrl();
        EXPECT_EQ(shown, QUrl::fromLocalFile(file));
        h.click(cell);
        EXPECT_EQ(row->property("previewUrl").toUrl(), shown);
        row->setProperty("previewUrl", QUrl());
        ASSERT_TRUE(h.accessiblePress(cell));
        EXPECT_EQ(row->property("previewUrl").toUrl(), shown);
        row->setProperty("previewUrl", QUrl());
        h.loadData("import QtQuick\nItem {}");
    }
    delete vm;
}

} // namespace
} // namespace velmora
