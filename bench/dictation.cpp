// Dictation, measured (a driver, not a Google Benchmark):
//
// 1. The streaming differ: a 10,000-character transcript reaching it in 1,000
//    growing versions; the cost of a version at the end against the start.
// 2. With a display and the accessibility bus (xvfb-run ... dbus-run-session --
//    scripts/with-keyring.sh build/bench/bench_dictation): making the window
//    ahead, then the shortcut's press, injected through XTest, to the first
//    frame of the dictation window.
// 3. The recognizer's final 200-character text to its last character in the Qt
//    target's field, through the accessibility bus and through the clipboard.
// 4. A 10-minute dictation into the on-device recognizer, buffer by buffer as
//    the capture delivers them (4,096 frames at 48 kHz, every 85 ms of audio,
//    converted to 16 kHz): the CPU each buffer costs the main thread, in the
//    first and in the last minute. The engine answers at once, so the figure
//    is the recognizer's own work (recording, keeping the audio, the passes).
// 5. A 30-minute recording through the model transcription recognizer to a
//    local OpenAI-compatible server: the process's resident memory
//    before the recording and at its highest while it is recorded and
//    uploaded, sampled every 5 ms.
//
//   build/bench/bench_dictation [capture] [upload] [differ] [desktop]
//   (all of them without arguments)
#include "FrameMeter.h"
#include "Median.h"
#include "support/TextTargets.h"
#include "support/qml/QmlHarness.h"
#include "Velmora/VoiceInput/DictationFixture.h"

#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include "DesktopIntegration/GlobalKeyListener.h"
#include "LLMClients/VendorClients/OpenAIClient.h"
#include "Velmora/Speech/AudioConverter.h"
#include "Velmora/Speech/LLMStreamingSpeechRecognizer.h"
#include "Velmora/Speech/OnDeviceSpeechEngine.h"
#include "Velmora/Speech/LiveSpeechRecognizer.h"
#include "DesktopIntegration/TextStreamingDiffer.h"
#include "Velmora/VoiceInput/QmlVoiceInputWindow.h"
#include "Velmora/VoiceInput/VoiceInputService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cmath>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <vector>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

QTextStream out(stdout);

// "median M ms, max X ms (N runs)".
QString summary(const std::vector<double> &samples)
{
    const double most = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
    return QStringLiteral("median %1 ms, max %2 ms (%3 runs)").arg(bench::median(samples)).arg(most).arg(samples.size());
}

void differ()
{
    // Words with an accent written as a combining mark and an emoji now and then.
    const QStringList words{QStringLiteral("the"), QStringLiteral("quick"), QStringLiteral("cafe\u0301"),
                            QStringLiteral("dictation"), QStringLiteral("\U0001F600"), QStringLiteral("of"),
                            QStringLiteral("text")};
    QString transcript;
    for (int i = 0; transcript.size() < 11000; ++i)
        transcript += words[i % words.size()] + u' ';
    constexpr int versions = 1000;
    constexpr int rounds = 20;
    std::vector<double> first(rounds), last(rounds);
    for (int round = 0; round < rounds; ++round) {
        TextStreamingDiffer diff;
        QElapsedTimer clock;
        qint64 start = 0, end = 0;
        for (int v = 1; v <= versions; ++v) {
            // Each version is longer, and its last word is often revised.
            QString version = transcript.left(v * 10);
            if (v % 3 == 0)
                version += QStringLiteral("hm");
            clock.start();
            const auto parts = diff.diff(version);
            const qint64 spent = clock.nsecsElapsed();
            if (v <= 100)
                start += spent;
            else if (v > versions - 100)
                end += spent;
            Q_UNUSED(parts);
        }
        first[round] = double(start) / 100 / 1000.0;
        last[round] = double(end) / 100 / 1000.0;
    }
    out << "differ, per version: " << bench::median(first) << " µs among the first 100, " << bench::median(last)
        << " µs among the last 100 (of 10,000 characters), ratio " << bench::median(last) / bench::median(first) << "\n";
    out.flush();
}

// An engine that answers every pass at once.
class InstantEngine : public OnDeviceSpeechEngine {
public:
    bool isAvailable() const override { return true; }
    std::optional<QString> language(const QLocale &) const override { return QStringLiteral("en"); }
    QCoro::Task<QString> transcribe(std::vector<float> samples, QString, bool, std::stop_token) override
    {
        co_return QStringLiteral("words of %1 samples").arg(samples.size());
    }
};

// Reads a recognizer's chunks until it ends; `ended` is set then.
QCoro::Task<> drain(SpeechChunkStream stream, bool &ended, QString &last)
{
    try {
        while (std::optional<SpeechRecognizerChunk> chunk = co_await stream.next())
            last = chunk->transcriptionText;
    } catch (const std::exception &error) {
        last = QStringLiteral("failed: ") + QString::fromUtf8(error.what());
    }
    ended = true;
}

// One capture buffer of a 440 Hz tone, at 48 kHz, as the microphone gives it.
AudioPCMBuffer toneBuffer(qint64 firstFrame)
{
    constexpr int frames = 4096;
    AudioPCMBuffer buffer(PCMFormat{48000.0, 1, PCMFormat::CommonFormat::float32, true}, frames);
    float *samples = buffer.floatChannelData();
    for (int i = 0; i < frames; ++i)
        samples[i] = 0.3f * float(std::sin(2 * 3.14159265358979 * 440.0 * double(firstFrame + i) / 48000.0));
    buffer.setFrameLength(frames);
    return buffer;
}

void captureCost()
{
    QTemporaryDir folder;
    SystemRecognizerOptions options;
    options.engine = std::make_shared<InstantEngine>();
    options.recordingsFolder = folder.path();
    LiveSpeechRecognizer recognizer(QLocale(QLocale::English), options);
    recognizer.setFileSavedCallback([](const QString &path) { QFile::remove(path); });
    auto [audio, producer] = AudioBufferStream::create();
    SpeechChunkStream chunks = test::await(recognizer.streaming(std::move(audio)));
    bool ended = false;
    QString last;
    drain(std::move(chunks), ended, last);
    const PCMFormat captured{48000.0, 1, PCMFormat::CommonFormat::float32, true};
    std::unique_ptr<AudioConverter> converter = AudioConverter::make(captured);
    constexpr int perMinute = 60 * 48000 / 4096; // 703
    constexpr int minutes = 10;
    // Per buffer: the capture's conversion, and the recognizer's work once the buffer is handed on.
    std::vector<double> convertFirst, convertLast, first, lastMinute;
    for (int i = 0; i < perMinute * minutes; ++i) {
        const AudioPCMBuffer input = toneBuffer(qint64(i) * 4096);
        const double start = bench::threadCpuMs();
        auto output = std::make_shared<AudioPCMBuffer>(PCMFormat::recognizerFormat(),
                                                       AudioConverter::outputCapacity(4096, 48000.0));
        converter->convert(input, *output);
        const double converted = bench::threadCpuMs();
        producer.yield(CapturedAudioBuffer{std::move(output), {}});
        while (producer.bufferedCount() > 0)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const double done = bench::threadCpuMs();
        if (i < perMinute) {
            convertFirst.push_back(converted - start);
            first.push_back(done - converted);
        } else if (i >= perMinute * (minutes - 1)) {
            convertLast.push_back(converted - start);
            lastMinute.push_back(done - converted);
        }
    }
    producer.finish();
    test::spinUntil([&] { return ended; }, 30s);
    const auto mean = [](const std::vector<double> &v) {
        double sum = 0;
        for (const double x : v)
            sum += x;
        return v.empty() ? 0 : sum / double(v.size());
    };
    const auto ms = [](double value) { return QString::number(value, 'f', 3); };
    out << "on-device dictation, 10 minutes in 85 ms capture buffers: the recognizer per buffer, first minute mean "
        << ms(mean(first)) << " ms (median " << ms(bench::median(first)) << "), last minute mean " << ms(mean(lastMinute))
        << " ms (median " << ms(bench::median(lastMinute)) << "), last / first "
        << QString::number(mean(lastMinute) / mean(first), 'f', 2) << "; the capture's conversion per buffer "
        << ms(mean(convertFirst)) << " ms, then " << ms(mean(convertLast)) << " ms\n";
    out.flush();
}

void uploadMemory()
{
    QTemporaryDir folder;
    test::ScriptedHttpServer server;
    server.setMaxRecordedBody(1024);
    const QByteArray answer = "data: {\"type\":\"transcript.text.delta\",\"delta\":\"Half an hour\"}\n\n"
                              "data: {\"type\":\"transcript.text.done\",\"text\":\"Half an hour of words.\"}\n\n";
    server.setHandler([answer](const test::RecordedRequest &) {
        return test::HttpScript().head(200, {{"Content-Type", "text/event-stream"}}).body(answer);
    });
    auto client = std::make_shared<OpenAIClient>(QStringLiteral("sk"), std::nullopt, std::nullopt, QStringList{},
                                                 QStringLiteral("http://127.0.0.1:%1/v1").arg(server.port()));
    // A short dictation first, so the connection, the allocator and the code are warm.
    const auto dictate = [&](int buffers, double *peak) {
        LLMStreamingSpeechRecognizer recognizer(client, QStringLiteral("gpt-4o-transcribe"), folder.path());
        QString saved;
        recognizer.setFileSavedCallback([&](const QString &path) { saved = path; });
        auto [audio, producer] = AudioBufferStream::create();
        SpeechChunkStream chunks = test::await(recognizer.streaming(std::move(audio)));
        bool ended = false;
        QString last;
        drain(std::move(chunks), ended, last);
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { *peak = std::max(*peak, bench::residentMegabytes()); });
        sampler.start(5);
        std::vector<std::int16_t> samples(1366);
        for (int i = 0; i < buffers; ++i) {
            for (size_t k = 0; k < samples.size(); ++k)
                samples[k] = std::int16_t(8000 * std::sin(double(i * 1366 + int(k)) * 0.17));
            producer.yield(CapturedAudioBuffer{makeRecognizerBuffer(samples.data(), int(samples.size())), {}});
            if (i % 16 == 0)
                while (producer.bufferedCount() > 0)
                    QCoreApplication::processEvents();
        }
        producer.finish();
        test::spinUntil([&] { return ended; }, 120s);
        sampler.stop();
        *peak = std::max(*peak, bench::residentMegabytes());
        const qint64 size = QFileInfo(saved).size();
        QFile::remove(saved);
        return std::make_pair(size, last);
    };
    double ignored = 0;
    dictate(200, &ignored);
    const double before = bench::residentMegabytes();
    double peak = before;
    constexpr int buffers = 30 * 60 * 16000 / 1366;
    const auto [size, text] = dictate(buffers, &peak);
    const auto sent = server.requests().last();
    out << "model transcription, a 30-minute recording (" << QString::number(double(size) / 1e6, 'f', 1)
        << " MB, " << QString::number(double(sent.bodySize) / 1e6, 'f', 1) << " MB uploaded"
        << (sent.chunked ? ", chunked" : "") << "; \"" << text << "\"): resident memory "
        << QString::number(before, 'f', 1) << " MB before, at most " << QString::number(peak, 'f', 1)
        << " MB while recording and uploading: " << QString::number(peak - before, 'f', 1) << " MB more\n";
    out.flush();
}

// Presses or releases a key through XTest from this process, as a user's key.
class Keyboard {
public:
    Keyboard() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~Keyboard() { xcb_disconnect(m_connection); }
    void send(std::uint8_t keycode, bool pressed)
    {
        xcb_test_fake_input(m_connection, pressed ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t *m_connection;
};

std::uint8_t keycodeOf(std::uint32_t keysym)
{
    for (int code = 8; code < 256; ++code)
        if (GlobalKeyListener::shared().keysymOf(std::uint8_t(code)) == keysym)
            return std::uint8_t(code);
    return 0;
}

// The focused field with its EditableText left out: the text goes by paste.
struct PastingField final : FocusedField {
    using FocusedField::FocusedField;
    bool offersEditableText() override { return false; }
};

class Bench : public test::DictationFixture {
public:
    explicit Bench(bool clipboard)
    {
        settings.setShortcutKey(ShortcutKey::rightOption);
        settings.setCopyToClipboard(false);
        environment.requestAccessibility = [] { return true; };
        environment.focusedField = [clipboard]() -> std::shared_ptr<WriteTarget> {
            std::shared_ptr<FocusedField> focused = FocusedField::now();
            if (clipboard)
                return std::make_shared<PastingField>(focused->element(), focused->window());
            return focused;
        };
        windows = std::make_unique<QmlVoiceInputWindow>(qml.engine());
        VoiceInputService::Environment env;
        env.settings = &settings;
        env.dictation = environment;
        env.windows = windows.get();
        env.runsBridge = false;
        service = std::make_shared<VoiceInputService>(env);
        service->start();
    }
    ~Bench() { service->stop(); }

    QmlHarness qml;
    std::unique_ptr<QmlVoiceInputWindow> windows;
    std::shared_ptr<VoiceInputService> service;
};

void pressToWindow()
{
    Bench bench(false);
    bench.held = std::make_shared<test::HeldRecognizer::Shared>();
    Keyboard keyboard;
    const std::uint8_t altR = keycodeOf(Keysym::Alt_R);
    std::vector<double> samples;
    double firstShow = 0;
    // The service makes the window a moment after it starts; here at once, timed.
    QElapsedTimer preparing;
    preparing.start();
    bench.windows->prepare();
    const double prepared = double(preparing.nsecsElapsed()) / 1e6;
    for (int round = 0; round < 21; ++round) {
        QElapsedTimer clock;
        bool framed = false;
        QMetaObject::Connection frame;
        const auto watch = [&] {
            if (QQuickWindow *window = bench.windows->window())
                frame = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&, window] {
                    if (!framed && window->isVisible()) {
                        framed = true;
                        const double ms = double(clock.nsecsElapsed()) / 1e6;
                        if (round == 0)
                            firstShow = ms;
                        else
                            samples.push_back(ms);
                    }
                });
        };
        watch();
        // The window is made on the first dictation: follow it from its creation.
        QMetaObject::Connection created =
            QObject::connect(bench.service.get(), &VoiceInputService::windowShown, bench.service.get(), [&] {
                if (!frame)
                    watch();
            });
        clock.start();
        keyboard.send(altR, true);
        keyboard.send(altR, false);
        test::spinUntil([&] { return framed; }, 5s);
        QObject::disconnect(frame);
        QObject::disconnect(created);
        if (auto state = bench.service->currentState())
            state->cancel();
        test::spinUntil([&] { return !bench.service->isRecording(); }, 5s);
        test::spinFor(50ms);
    }
    out << "dictation window made ahead: " << prepared << " ms; shortcut press to the window on screen: first "
        << firstShow << " ms, then " << summary(samples) << "\n";
    out.flush();
}

void finalTextToField(test::TextTarget &target, bool clipboard)
{
    Bench bench(clipboard);
    QString text;
    while (text.size() < 200)
        text += QStringLiteral("Dictated words land where the caret was. ");
    text.truncate(200);
    std::vector<double> samples;
    for (int round = 0; round < 15; ++round) {
        target.setText(QStringLiteral("multi"), QStringLiteral("x"));
        target.focus(QStringLiteral("multi"));
        target.setCaret(QStringLiteral("multi"), 1);
        bench.held = std::make_shared<test::HeldRecognizer::Shared>();
        bench.held->finalText = text;
        bench.service->handleKeyDown();
        bench.service->handleKeyUp();
        if (!test::spinUntil([&] { return !bench.microphones.empty() && bench.microphones.back()->started; }, 5s))
            continue;
        bench.service->currentState()->stopRecording();
        test::spinUntil([&] { return bench.held->audioEnded; }, 5s);
        test::spinFor(20ms);
        QElapsedTimer clock;
        clock.start();
        bench.held->release();
        const QString expected = QStringLiteral("x") + text;
        if (!target.waitForText(QStringLiteral("multi"), [&](const QString &now) { return now == expected; }, 5s))
            continue;
        samples.push_back(double(clock.nsecsElapsed()) / 1e6);
        test::spinUntil([&] { return !bench.service->isRecording(); }, 5s);
    }
    out << "final 200-character text to its last character in the field, "
        << (clipboard ? "by the clipboard: " : "by the accessibility bus: ") << summary(samples) << "\n";
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    // The first parts need no display.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList groups = QCoreApplication::arguments().mid(1);
    if (groups.isEmpty())
        groups = {QStringLiteral("capture"), QStringLiteral("upload"), QStringLiteral("differ"), QStringLiteral("desktop")};
    if (groups.contains(QStringLiteral("capture")))
        captureCost();
    if (groups.contains(QStringLiteral("upload")))
        uploadMemory();
    if (groups.contains(QStringLiteral("differ")))
        differ();
    if (!groups.contains(QStringLiteral("desktop")))
        return 0;
    if (!GlobalKeyListener::shared().isAvailable()) {
        out << "no X11 session: the rest needs a display\n";
        return 0;
    }
    if (!test::enableAccessibilityBus()) {
        out << "no accessibility bus: run inside dbus-run-session\n";
        return 1;
    }
    pressToWindow();
    test::TextTarget target(test::TextTarget::Toolkit::Qt);
    if (!target.start()) {
        out << "the Qt target did not start\n";
        return 1;
    }
    finalTextToField(target, false);
    finalTextToField(target, true);
    return 0;
}
