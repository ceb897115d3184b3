/*
 * Builds a self-contained image history and hands out view models and panel models that work on
 * it. The constructor fills one store and leaves a second one empty; newViewModel then points at
 * one of the two, and newPanel joins the temporary settings to a model list made on first use. A
 * view model gets a pointer to a context reached through a store held here, so this object has to
 * outlive it.
 */
#include "ImageGenerationSample.h"

#include "Velmora/ImageGeneration/ImageGenerationPanelModel.h"
#include "Velmora/ImageGeneration/ImageGenerationViewModel.h"
#include "Velmora/Persistence/StoredFile.h"
#include "Velmora/Persistence/StoredImage.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Providers/ProviderModels.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

// A small landscape: a sky, a sun and two hills in the given colours.
QByteArray picture(QColor sky, QColor hill, QSize size = {512, 512})
{
    // A new QImage starts with undefined pixels; the gradient below covers the whole rectangle, so
    // none of them shows through.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, sky.lighter(130));
    gradient.setColorAt(1, sky.darker(110));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 236, 170));
    painter.setPen(Qt::NoPen);
    // The shapes are placed by fractions of the size, so the scene scales with it: at 512 x 512
    // the sun sits at about (358, 154) with a radius of about 46.
    painter.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.3), size.width() * 0.09, size.width() * 0.09);
    QPainterPath back;
    back.moveTo(0, size.height() * 0.7);
    back.cubicTo(size.width() * 0.3, size.height() * 0.45, size.width() * 0.6, size.height() * 0.8, size.width(),
                 size.height() * 0.6);
    // The curve is only the ridge. The two bottom corners turn it into an area, and filling closes
    // the left edge by itself.
    back.lineTo(size.width(), size.height());
    back.lineTo(0, size.height());
    painter.setBrush(hill.lighter(120));
    painter.drawPath(back);
    QPainterPath front;
    front.moveTo(0, size.height() * 0.85);
    front.cubicTo(size.width() * 0.4, size.height() * 0.7, size.width() * 0.7, size.height() * 0.95, size.width(),
                  size.height() * 0.8);
    front.lineTo(size.width(), size.height());
    front.lineTo(0, size.height());
    painter.setBrush(hill);
    painter.drawPath(front);
    // Painting has to end before the image is saved, as the painter still holds the image until
    // then.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

ImageGenerationSample::ImageGenerationSample(QObject *parent) : QObject(parent)
{
    // The folder member is declared before the settings and so destroyed after them: the database
    // file is let go before its folder is removed.
    m_standard = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("standard.sqlite")));
    m_store = std::make_unique<PersistenceController>(true);
    m_empty = std::make_unique<PersistenceController>(true);
    ManagedObjectContext &context = m_store->viewContext();
    // Seconds since the epoch, moved on before each row is made. The generations come out at
    // 1734503600, 1734507200 and 1734511400, the user message at 1734507800, so no two rows tie
    // when sorted by time.
    qint64 clock = 1'734'500'000;
    auto generation = [&](const QString &model, const QString &prompt, const QList<QByteArray> &images) {
        auto row = context.insertNew<StoredImage>();
        row->setId(QUuid::createUuid());
        row->setCreatedAt(clock += 3600);
        row->setRole(QStringLiteral("images"));
        row->setPrompt(prompt);
        // Both texts are filled in with one call, so a "%1" inside a prompt would not be replaced
        // again. They enter the JSON as they stand, so a prompt given here must hold no quote or
        // backslash.
        row->setParams(QStringLiteral(R"({"model":"%1","prompt":"%2"})").arg(model, prompt));
        for (qsizetype i = 0; i < images.size(); ++i) {
            auto file = context.insertNew<StoredFile>();
            file->setId(QUuid::createUuid());
            file->setData(images[i]);
            file->setDate(QDateTime::fromSecsSinceEpoch(clock));
            // The position in the list is stored with the file, which keeps the order of a
            // generation's variations.
            file->setIndex(qint16(i));
            file->setImage(row);
        }
    };
    generation(QStringLiteral("dall-e-3"), QStringLiteral("A quiet valley at dawn, soft pastel colours"),
               {picture(QColor(250, 190, 160), QColor(90, 140, 110))});
    generation(QStringLiteral("gpt-image-1"), QStringLiteral("Rolling green hills under a clear summer sky, two variations"),
               {picture(QColor(120, 180, 240), QColor(70, 150, 80)), picture(QColor(100, 160, 230), QColor(60, 120, 70))});
    auto user = context.insertNew<StoredImage>();
    user->setId(QUuid::createUuid());
    user->setCreatedAt(clock += 600);
    user->setRole(QStringLiteral("user"));
    user->setPrompt(QStringLiteral("Now the same place at night"));
    generation(QStringLiteral("gemini-2.5-flash-image"), QStringLiteral("The same valley at night under a full moon"),
               {picture(QColor(30, 40, 90), QColor(20, 50, 45)), picture(QColor(40, 30, 80), QColor(30, 45, 60)),
                picture(QColor(20, 30, 60), QColor(25, 60, 50))});
    context.save();
}

// Defined here because the header only declares the types its unique_ptr members hold, and
// deleting them needs the full types.
ImageGenerationSample::~ImageGenerationSample() = default;

// Any kind other than "empty" gets the history. The result has no parent, so QML takes ownership
// of it when it makes the call; a C++ caller has to delete it.
ImageGenerationViewModel *ImageGenerationSample::newViewModel(const QString &kind)
{
    ImageGenerationServices services;
    services.context = kind == QLatin1String("empty") ? &m_empty->viewContext() : &m_store->viewContext();
    services.imagesFolder = m_dir.filePath(QStringLiteral("images"));
    services.loadRouter = [] { return LLMRouter(QList<LLMProvider>()); };
    return new ImageGenerationViewModel(services);
}

ImageGenerationPanelModel *ImageGenerationSample::newPanel()
{
    m_standard->setValue(QStringLiteral("tti.prompt"), QStringLiteral("The same valley at night under a full moon"));
    // Made once and shared by later panels, so the random provider id stays the same from one
    // panel to the next.
    if (!m_models) {
        m_models = std::make_unique<ModelService>(ModelCapabilityService::shared());
        m_models->setProvidersModels({ProviderModels::create(QUuid::createUuid(), QStringLiteral("OpenAI"),
                                                             {QStringLiteral("gpt-4o"), QStringLiteral("gpt-image-1"),
                                                              QStringLiteral("dall-e-3")})});
    }
    return new ImageGenerationPanelModel(*m_standard, m_models.get());
}

} // namespace velmora
