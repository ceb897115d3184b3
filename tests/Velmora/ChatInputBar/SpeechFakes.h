#pragma once

// Stand-ins for the speech parts the microphone control drives: a recorder
// whose files are real files in the private recordings folder, a live
// recognizer the test speaks through, and a transcription service that
// answers when the test opens its gate.

#include "Velmora/Speech/SpeechRecorder.h"
#include "Velmora/ChatInputBar/TranscriptionService.h"

#include "LLMClients/AppError.h"
#include "Threading/Cancellation.h"
#include "Threading/EventChannel.h"
#include "Velmora/AppShell/SignalStream.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>

#include <functional>
#include <variant>

namespace velmora::test {

class FakeRecorder : public SpeechRecorder {
public:
    struct Sub : RecordingSubscription {
        bool cancelled = false;
        void cancel() override { cancelled = true; }
    };

    bool permission = true;
    std::optional<RecordingError> startFailure;
    bool tooShort = false;
    int starts = 0;
    int stops = 0;
    QString lastFile;

    bool hasRecorder() const override { return m_recording; }
    void requestMicrophonePermission(std::function<void(bool)> answer) override { answer(permission); }
    std::shared_ptr<RecordingSubscription> startRecording(std::optional<int>, FileHandler onFile,
                                                          CompletionHandler onCompletion) override
    {
        ++starts;
        auto sub = std::make_shared<Sub>();
        if (startFailure) {
            onCompletion(*startFailure);
            return sub;
        }
        m_recording = true;
        m_sub = sub;
        m_onFile = std::move(onFile);
        m_onCompletion = std::move(onCompletion);
        return sub;
    }
    void stopRecording() override
    {
        ++stops;
        const bool was = m_recording;
        m_recording = false;
        auto sub = std::exchange(m_sub, nullptr);
        if (!sub || sub->cancelled) {
            return;
        }
        if (!was || tooShort) {
            m_onCompletion(RecordingError::recordingTooShort());
            return;
        }
        lastFile = recordingsFolder() + QStringLiteral("/%1.m4a").arg(QDateTime::currentMSecsSinceEpoch());
        QFile file(lastFile);
        if (file.open(QIODevice::WriteOnly))
            file.write("audio");
        file.close();
        m_onFile(AudioFile{QFileInfo(lastFile).fileName(), lastFile});
        m_onCompletion(std::nullopt);
    }

private:
    bool m_recording = false;
    std::shared_ptr<Sub> m_sub;
    FileHandler m_onFile;
    CompletionHandler m_onCompletion;
};

class FakeRecognizer : public LiveRecognizer {
public:
    bool running = false;
    QString latest;
    int cancels = 0;
    TextHandler partial;
    TextHandler final;
    FailureHandler failure;

    void startRecording(TextHandler onPartial, TextHandler onFinal, FailureHandler onFailure) override
    {
        running = true;
        latest.clear();
        partial = std::move(onPartial);
        final = std::move(onFinal);
        failure = std::move(onFailure);
    }
    void stopRecording(TextHandler completion) override
    {
        running = false;
        completion(latest);
    }
    void cancelRecording() override
    {
        running = false;
        ++cancels;
    }
    void hear(const QString &text)
    {
        if (!running)
            return;
        latest = text;
        partial(text);
    }
    void endOnItsOwn()
    {
        running = false;
        final(latest);
    }
    void fail(const QString &message)
    {
        running = false;
        failure(message, latest);
    }
};

class Gate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

class FakeTranscription : public TranscriptionService {
public:
    // What the next transcription gives once the gate opens: a text or an error.
    std::variant<QString, std::exception_ptr> outcome = QString();
    std::optional<QString> provider = QString(); // none: the providers cannot be loaded
    Gate gate;
    QStringList models;
    QStringList languages;
    QStringList files;
    int running = 0;

    QCoro::Task<QString> transcribe(QString model, AudioFile file, QString language, std::stop_token stop) override
    {
        models << model;
        languages << language;
        files << file.filePath;
        ++running;
        // A stopped transcription ends at once, as a real one does: a
        // service left waiting for a gate nobody opens would outlive the test.
        // The fake may be gone by the time a stopped wait ends.
        EventChannel<std::monostate> opened = signalStream(&gate, &Gate::opened);
        QPointer<Gate> alive(&gate);
        try {
            co_await opened.next(stop);
        } catch (const Cancelled &) {
            if (alive)
                --running;
            throw;
        }
        if (!alive)
            throw Cancelled{};
        --running;
        if (auto *error = std::get_if<std::exception_ptr>(&outcome))
            std::rethrow_exception(*error);
        co_return std::get<QString>(outcome);
    }
    std::optional<QString> providerName(const QString &) override { return provider; }
};

} // namespace velmora::test
