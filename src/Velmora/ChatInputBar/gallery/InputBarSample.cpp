/*
 * Builds a bar model over canned services and drives it into the state a gallery page asks for.
 * The constructor fills the tool registry and the service table before it makes the model, then
 * draws three pictures into a temporary folder. Each setter stores its value and calls apply(),
 * which pushes all the stored values into the model again. Recording and transcribing are reached
 * through the model's own microphone control, with the recorder and transcription defined here
 * answering it.
 */
#include "InputBarSample.h"

#include "Velmora/Caches/ObjectCache.h"
#include "Velmora/ChatInputBar/TranscriptionService.h"

#include <QCoroSignal>
#include <QImage>
#include <QPainter>

namespace velmora::gallery {

namespace {

// A provider that is only a name, a group and a reason: it lists no tools and a call gives no
// value.
class SampleProvider : public ToolProviderProtocol {
public:
    // The id is random, so it differs from run to run, and two samples of the same name stay
    // distinct.
    SampleProvider(const char *name, std::optional<QString> group, std::optional<QString> reason = std::nullopt)
        : m_id(QUuid::createUuid()), m_name(QString::fromLatin1(name)), m_group(std::move(group)),
          m_reason(std::move(reason))
    {
    }
    QUuid id() const override { return m_id; }
    QString name() const override { return m_name; }
    std::optional<QString> descriptions() const override { return m_reason; }
    std::optional<QString> group() const override { return m_group; }
    QCoro::Task<QList<ToolDefinition>> tools() override { co_return {}; }
    QCoro::Task<QString> call(QString, std::optional<QString>) override { co_return {}; }

private:
    QUuid m_id;
    QString m_name;
    std::optional<QString> m_group;
    std::optional<QString> m_reason;
};

class Subscription : public RecordingSubscription {
public:
    void cancel() override {}
};

// Nothing here emits the signal, so a coroutine that awaits it stays suspended. Q_OBJECT in a
// source file is what makes the .moc include at the end necessary.
class Forever : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void never();
};

} // namespace

class SampleRecorder : public SpeechRecorder {
public:
    bool hasRecorder() const override { return m_recording; }
    void requestMicrophonePermission(std::function<void(bool)> answer) override { answer(true); }
    std::shared_ptr<RecordingSubscription> startRecording(std::optional<int>, FileHandler onFile,
                                                          CompletionHandler) override
    {
        m_recording = true;
        // Kept because the file is handed over only when the recording stops.
        m_onFile = std::move(onFile);
        return std::make_shared<Subscription>();
    }
    void stopRecording() override
    {
        // The flag is cleared before the handler runs, so a second stop, even one made from inside
        // the handler, delivers nothing.
        if (std::exchange(m_recording, false) && m_onFile)
            m_onFile(AudioFile{QStringLiteral("sample.m4a"), QStringLiteral("/nonexistent/sample.m4a")});
    }

private:
    bool m_recording = false;
    FileHandler m_onFile;
};

class SampleTranscription : public TranscriptionService {
public:
    QCoro::Task<QString> transcribe(QString, AudioFile, QString, std::stop_token) override
    {
        co_await qCoro(&m_forever, &Forever::never);
        co_return QString();
    }
    // An empty name, not an absent value: no provider is picked, but the providers count as
    // loaded.
    std::optional<QString> providerName(const QString &) override { return QString(); }

private:
    Forever m_forever;
};

InputBarSample::InputBarSample(QObject *parent)
    : QObject(parent), m_cache(new ToolService::ToolListCache(std::nullopt, MemoryConfig{})),
      m_tools(std::make_unique<ToolService>(m_cache)), m_recorder(std::make_unique<SampleRecorder>()),
      m_transcription(std::make_unique<SampleTranscription>())
{
    // toolSelection() and apply() pick providers by position, 1 and 0, so the list needs at least
    // two entries.
    m_tools->setProviders({std::make_shared<SampleProvider>("Time", QStringLiteral("System Tools")),
                           std::make_shared<SampleProvider>("Calendar", QStringLiteral("System Tools")),
                           std::make_shared<SampleProvider>("Location", QStringLiteral("System Tools")),
                           std::make_shared<SampleProvider>("Sequential Thinking", std::nullopt),
                           std::make_shared<SampleProvider>("filesystem", std::nullopt)});

    BottomBarModel::Services services;
    services.scene = &m_scene;
    services.toolService = m_tools.get();
    services.capabilities = [](const QString &, const QString &, ModelCapabilityName) -> CapabilityAnswer {
        return true;
    };
    services.mic.recorder = m_recorder.get();
    services.mic.transcription = m_transcription.get();
    // The method reads as "whisper" each time, and a new choice is dropped.
    services.mic.method = {[] { return QStringLiteral("whisper"); }, [](const QString &) {}};
    services.mic.language = [] { return QString(); };
    services.chooseImageFiles = [] { return QList<QUrl>(); };
    m_model = std::make_unique<BottomBarModel>(services);
    m_model->setStandaloneModel(QStringLiteral("openai"), QStringLiteral("gpt-5"));

    const QColor colors[] = {QColor(232, 121, 84), QColor(88, 148, 214), QColor(120, 186, 120)};
    for (int i = 0; i < 3; ++i) {
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(colors[i]);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colors[i].lighter(140));
        painter.setPen(Qt::NoPen);
        // The centres lie at x = 60, 80 and 100; with a radius of 34 the last circle spans 66 to
        // 134, inside the 160 pixels.
        painter.drawEllipse(QPointF(60 + 20 * i, 70), 34, 34);
        // Ended by hand, as the painter would otherwise still be active on the picture while it is
        // saved.
        painter.end();
        picture.save(m_pictures.filePath(QStringLiteral("picture-%1.png").arg(i)));
    }
}

// The model holds plain pointers to the registry, and the registry to the cache, so they go in
// that order. The cache is a raw pointer and has to be deleted here, after its user.
InputBarSample::~InputBarSample()
{
    m_model.reset();
    m_tools.reset();
    delete m_cache;
}

void InputBarSample::setPhase(const QString &phase)
{
    m_phase = phase;
    apply();
}

void InputBarSample::setText(const QString &text)
{
    m_text = text;
    apply();
}

// Zero or less attaches nothing; more than three repeats the pictures.
void InputBarSample::setImages(int count)
{
    m_images = count;
    apply();
}

void InputBarSample::setChoices(bool on)
{
    m_choices = on;
    apply();
}

// The unreadable server is added on the first call only. The binding captures this object, so the
// sample must outlive the view model it returns.
ToolSelectionViewModel *InputBarSample::toolSelection()
{
    if (m_tools->invalidProviders().isEmpty())
        m_tools->setInvalidProviders({std::make_shared<SampleProvider>("weather", std::nullopt,
                                                                       QStringLiteral("Invalid stdio config"))});
    if (m_formSelection.isEmpty())
        m_formSelection.insert(m_tools->providers().at(1)->id());
    Binding<QSet<QUuid>> selection{[this] { return m_formSelection; },
                                   [this](const QSet<QUuid> &ids) { m_formSelection = ids; }};
    return new ToolSelectionViewModel(std::move(selection), *m_tools);
}

void InputBarSample::apply()
{
    m_model->setInput(m_text);
    QList<QUrl> pictures;
    // A count of 5 attaches the pictures 0, 1, 2, 0, 1.
    for (int i = 0; i < m_images; ++i)
        pictures << QUrl::fromLocalFile(m_pictures.filePath(QStringLiteral("picture-%1.png").arg(i % 3)));
    m_model->setPendingImages(pictures);
    m_model->setStandaloneGenerationState(m_phase == QStringLiteral("generating") ? GenerationState::generating
                                                                                  : GenerationState::ready);
    m_model->appear();
    // apply() runs after every property change, so each switch is tested first: a bare toggle
    // would turn it off again the second time.
    if (m_choices) {
        if (!m_model->search()->active())
            m_model->search()->toggle();
        if (!m_model->thinking()->active())
            m_model->thinking()->toggle();
        if (!m_model->tools()->hasSelection())
            m_model->tools()->toggle(m_tools->providers().at(0)->id().toString(QUuid::WithoutBraces));
    }
    auto *mic = m_model->mic();
    if (m_phase == QStringLiteral("recording") && mic->state() == MicButtonModel::State::Idle) {
        mic->start();
    } else if (m_phase == QStringLiteral("transcribing")) {
        // A transcription needs a recording before it, so an idle microphone is started first;
        // stopping then makes the recorder hand over its file.
        if (mic->state() == MicButtonModel::State::Idle)
            mic->start();
        mic->stop();
    }
    Q_EMIT phaseChanged();
}

} // namespace velmora::gallery

#include "InputBarSample.moc"
