/*
 * Sets up a generation that runs end to end inside a test. The constructor saves a provider row
 * whose base URL is the scripted server, and services() hands a view model the same store context,
 * the images folder and a router loader. A test queues an imagesAnswer() on the server, calls
 * generate(), then checks the view model, the store and the recorded requests.
 */
#pragma once

// The image screen's world for tests: a scripted images endpoint as the one
// provider of a real store, a folder for the files, and rows of the test's
// own.

#include "Velmora/ConversationState/ChatFixture.h"

#include "Foundation/Json.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "support/qml/QmlHarness.h"

#include "Velmora/ImageGeneration/ImageGenerationViewModel.h"
#include "Velmora/Persistence/StoredImage.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Providers/LLMProviderSettings.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace velmora::test {

inline QByteArray pngBase64(QColor color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}

class ImageGenerationTest : public testing::Test {
protected:
    // Built before the constructor body runs, which needs server.url() for the provider row.
    ScriptedHttpServer server;
    StoreFixture store{StoreKind::File};
    TempDir images;
    TempDir modelsFolder;
    QUuid providerId;

    ImageGenerationTest()
    {
        const OpenAICompatibleSettings endpoint(QStringLiteral("Painter"), LLMVendor::openaiCompatible,
                                                server.url("/v1").toString(), std::nullopt, QStringLiteral("key"),
                                                QStringList{"dall-e-3"});
        providerId = *insertProviderRow(endpoint, store.context())->providerId();
        // Saved here so that a test's hasChanges() check isn't tripped by the provider row.
        store.context().save();
    }

    ImageGenerationServices services()
    {
        ImageGenerationServices services;
        services.context = &store.context();
        services.imagesFolder = images.path();
        // Captures the fixture and reads the store only when called, so the view model must not
        // outlive the fixture.
        services.loadRouter = [this] { return storeRouter(store.context(), modelsFolder.path()); };
        return services;
    }

    // Entries go out unchecked, so a test can mix in text that doesn't decode: red, "not base64
    // !", blue is stored with indexes 0 and 2.
    static HttpScript imagesAnswer(const QList<QByteArray> &base64)
    {
        Json data = Json::array();
        for (const QByteArray &image : base64)
            data.push_back(Json{{"b64_json", image.toStdString()}});
        return HttpScript::json(200, json::dump(Json{{"created", 1}, {"data", data}}));
    }

    // Leaves the row unsaved; the caller saves once after adding all of its rows. Pass ids when
    // rows share a createdAt, since the id then decides their order.
    std::shared_ptr<StoredImage> addRow(qint64 createdAt, const QString &prompt, QUuid id = QUuid::createUuid())
    {
        auto row = store.context().insertNew<StoredImage>();
        row->setId(id);
        row->setCreatedAt(createdAt);
        row->setRole(QStringLiteral("images"));
        row->setPrompt(prompt);
        row->setParams(QStringLiteral(R"({"model":"dall-e-3","prompt":"%1"})").arg(prompt));
        return row;
    }

    // The screen over vm, once it has shown its first page at the end.
    static bool openHistory(QmlHarness &h, ImageGenerationViewModel *vm)
    {
        // root() is read only after a successful load.
        return h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/ImageGeneration/ImageGenerationScreen.qml")),
                      {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(vm)}}, QSize(900, 600))
            && spinUntil([&] { return !h.root()->property("firstLoading").toBool(); });
    }
    qint64 storedRows() { return store.context().count(StoredImage::fetchRequest()); }

    // Returns once the generation has ended, so the answer must be queued first; tests that act
    // midway call startGeneration().
    void generate(ImageGenerationViewModel &vm, const QString &prompt)
    {
        await(vm.generate(prompt, QStringLiteral("dall-e-3"), providerId));
    }
};

} // namespace velmora::test
