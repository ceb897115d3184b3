/*
 * Recognizes speech with an on-device engine by running it repeatedly over a growing buffer of
 * samples. audioLoop() appends incoming audio to the Session, writes it to a WAV file and calls
 * schedule(), which starts runPass() when enough is new or the audio has ended. A finished pass
 * calls schedule() again, so passes follow one another and do not overlap. File transcription
 * fills the same Session in one go and needs just the last pass. The state is shared without
 * locks, which relies on all of it staying on one thread.
 */
#include "Velmora/Speech/LiveSpeechRecognizer.h"

#include "Threading/Cancellation.h"
#include "Velmora/Speech/AudioConverter.h"
#include "Velmora/Speech/SpeechRecorder.h"
#include "Velmora/Speech/WavFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace velmora {

namespace {

constexpr int recognizerRate = 16000;

void siriLog(const QString &line)
{
    qInfo().noquote() << QStringLiteral("LiveSpeechRecognizer: ") + line;
}

} // namespace

// The locale is moved into the error only after the message has taken its tag, such as "de-DE".
LiveSpeechRecognizerError LiveSpeechRecognizerError::speechRecognitionNotAvailable(QLocale locale)
{
    LiveSpeechRecognizerError error(Kind::speechRecognitionNotAvailable,
                                      QCoreApplication::translate("LiveSpeechRecognizer",
                                                                  "On-device speech recognition is not available for %1.")
                                          .arg(locale.bcp47Name()));
    error.m_locale = std::move(locale);
    return error;
}

// Callers that look at kind() alone handle this like an unsupported language; only the message
// differs.
LiveSpeechRecognizerError LiveSpeechRecognizerError::modelMissing(QLocale locale)
{
    LiveSpeechRecognizerError error(Kind::speechRecognitionNotAvailable,
                                      QCoreApplication::translate("LiveSpeechRecognizer",
                                                                  "On-device speech recognition needs a speech model. "
                                                                  "Download one in Settings, Speech."));
    error.m_locale = std::move(locale);
    return error;
}

// The message is read from the underlying exception before the pointer is moved away.
LiveSpeechRecognizerError LiveSpeechRecognizerError::bufferStreamError(std::exception_ptr underlying)
{
    LiveSpeechRecognizerError error(Kind::bufferStreamError, errorMessage(underlying));
    error.m_underlying = std::move(underlying);
    return error;
}

LiveSpeechRecognizerError LiveSpeechRecognizerError::notAuthorized()
{
    return LiveSpeechRecognizerError(Kind::notAuthorized,
                                       QCoreApplication::translate("LiveSpeechRecognizer",
                                                                   "Speech recognition is not allowed."));
}

// Held through a shared pointer so that a running audioLoop() can outlive the recognizer and still
// find the callback. The callback is read when the audio ends; the language and options are copied
// into each Session at its start.
struct LiveSpeechRecognizer::Shared {
    QLocale locale;
    QString language;
    Options options;
    FileSavedCallback fileSavedCallback;
};

namespace {

// One streaming call: the audio so far, the recording, and the recognition
// passes over it.
struct Session {
    std::shared_ptr<OnDeviceSpeechEngine> engine;
    QString language;
    LiveSpeechRecognizer::Options options;
    ChannelProducer<SpeechRecognizerChunk> out;
    std::stop_source recognition; // stopped when the consumer goes or on failure

    // Mono samples at recognizerRate, only ever appended to, so positions such as segmentStart
    // stay valid.
    std::vector<float> samples;
    qsizetype segmentStart = 0; // where the text not yet committed begins
    QString committedPrefix;    // text of the audio before segmentStart
    // The sample count the latest pass covered; schedule() measures new audio from here.
    qsizetype samplesAtLastPass = 0;
    // Set by schedule() and cleared by runPass(); while it is set no other pass starts.
    bool passRunning = false;
    bool audioEnded = false;
    bool finalDone = false;
};

// Puts a space only between two non-empty parts, so an empty prefix or an empty result adds no
// stray blank.
QString joined(const QString &prefix, const QString &text)
{
    if (prefix.isEmpty())
        return text;
    if (text.isEmpty())
        return prefix;
    return prefix + QLatin1Char(' ') + text;
}

QCoro::Task<> runPass(std::shared_ptr<Session> session);

// Starts the pass the session needs now, if any: the final one once the audio
// has ended, else a partial one when enough new audio has come.
void schedule(const std::shared_ptr<Session> &session)
{
    if (session->passRunning || session->finalDone || session->recognition.stop_requested())
        return;
    // In samples: 500 ms at 16000 per second are 8000. With 20000 samples at the last pass, the
    // next partial one starts at 28000. Once the audio has ended the step no longer matters.
    const qsizetype step = qsizetype(session->options.partialStepMilliseconds) * recognizerRate / 1000;
    const qsizetype total = qsizetype(session->samples.size());
    if (!session->audioEnded && total - session->samplesAtLastPass < step)
        return;
    // Set before the call because a QCoro task starts running at once and may clear the flag
    // before it returns; setting it afterwards could leave it stuck.
    session->passRunning = true;
    runPass(session);
}

QCoro::Task<> runPass(std::shared_ptr<Session> session)
{
    // Both the length and whether this is the final pass are fixed here, since audioLoop() can add
    // samples or end the audio during any wait below. Whatever comes later is left to the next
    // pass.
    const qsizetype total = qsizetype(session->samples.size());
    const qsizetype window = qsizetype(session->options.windowSeconds) * recognizerRate;
    const bool final = session->audioEnded;
    try {
        // A long utterance: the start of its segment is recognized once and
        // kept, so that no pass sees more than the engine's window.
        while (total - session->segmentStart > window) {
            // Commits all but 5 seconds of a window. With 25 seconds the window is 400000 samples
            // and the commit 320000, so 30 seconds of audio (480000) leave 160000 for the pass
            // below. windowSeconds has to be above 5, as the loop advances only by a positive
            // commit. The part is a copy because the samples may be reallocated during the wait.
            const qsizetype commit = window - 5 * recognizerRate;
            std::vector<float> part(session->samples.begin() + session->segmentStart,
                                    session->samples.begin() + session->segmentStart + commit);
            const QString text = co_await session->engine->transcribe(std::move(part), session->language, false,
                                                                      session->recognition.get_token());
            // Text and position move together after the wait. If the engine throws, neither has
            // changed and they still match.
            session->committedPrefix = joined(session->committedPrefix, text);
            session->segmentStart += commit;
        }
        std::vector<float> part(session->samples.begin() + session->segmentStart, session->samples.begin() + total);
        // Takes the length this pass covers, not the current one, so audio that arrives during
        // recognition counts towards the next step.
        session->samplesAtLastPass = total;
        QString text;
        if (!part.empty())
            text = co_await session->engine->transcribe(std::move(part), session->language, !final,
                                                        session->recognition.get_token());
        const QString whole = joined(session->committedPrefix, text);
        // Cleared before schedule() is reached at the end, which would otherwise refuse to start
        // the next pass.
        session->passRunning = false;
        if (final) {
            // Keeps schedule() from starting another pass after the final result.
            session->finalDone = true;
            session->out.yield(SpeechRecognizerChunk{whole, true});
            siriLog(QStringLiteral("Recognition completed with final result"));
            session->out.finish();
            co_return;
        }
        session->out.yield(SpeechRecognizerChunk{whole, false});
    } catch (const Cancelled &) {
        // Nothing is reported: recognition is stopped when the consumer has gone or by code that
        // fails the stream itself.
        session->passRunning = false;
        co_return;
    } catch (...) {
        session->passRunning = false;
        const std::exception_ptr failure = std::current_exception();
        siriLog(QStringLiteral("Recognition error - ") + errorMessage(failure));
        // Blocks further passes through the check in schedule(). audioLoop() does not look at this
        // token, so the recording goes on to its end and is still reported.
        session->recognition.request_stop();
        session->out.fail(failure);
        co_return;
    }
    // Calls to schedule() made during this pass returned without effect. This one catches up, and
    // starts the final pass if the audio ended in the meantime.
    schedule(session);
}

// Reads the audio to its end: records it, feeds the passes, reports the file.
QCoro::Task<> audioLoop(std::shared_ptr<Session> session, AudioBufferStream audio, QString recordingPath,
                        std::shared_ptr<LiveSpeechRecognizer::Shared> shared)
{
    std::unique_ptr<QFile> file;
    qint64 written = 0;
    // Stops recognition, ends the stream and removes the file. A cancellation is passed on as it
    // is, so the consumer can tell it from an error; anything else is wrapped as
    // bufferStreamError.
    auto failRecording = [&](std::exception_ptr failure) {
        siriLog(QStringLiteral("Buffer stream error - ") + errorMessage(failure));
        session->recognition.request_stop();
        if (isCancellation(failure))
            session->out.fail(failure);
        else
            session->out.fail(LiveSpeechRecognizerError::bufferStreamError(failure));
        // Nobody is told of this recording: it does not stay behind.
        if (file) {
            file->close();
            file->remove();
        }
    };
    for (;;) {
        std::optional<CapturedAudioBuffer> element;
        try {
            // Waits without a stop token, so the recording continues after recognition has been
            // stopped.
            element = co_await audio.next();
        } catch (...) {
            failRecording(std::current_exception());
            co_return;
        }
        if (!element)
            break;
        const AudioPCMBuffer *buffer = element->buffer.get();
        if (!buffer || buffer->frameLength() == 0)
            continue;
        const std::int16_t *data = buffer->int16ChannelData();
        if (!data)
            continue;
        const int frames = buffer->frameLength();
        const int stride = buffer->stride();
        QByteArray pcm(qsizetype(frames) * 2, Qt::Uninitialized);
        auto *out = reinterpret_cast<std::int16_t *>(pcm.data());
        // Grown by the vector's own doubling: a reserve to the exact new size
        // would copy the whole recording again for every buffer.
        const std::size_t had = session->samples.size();
        session->samples.resize(had + std::size_t(frames));
        // Taken after resize(), which may move the samples to new memory.
        float *samples = session->samples.data() + had;
        for (int i = 0; i < frames; ++i) {
            // Reads one channel of the buffer and stores each sample twice: unchanged for the
            // file, and scaled for the engine, where -32768 becomes -1.0 and 16384 becomes 0.5.
            const std::int16_t sample = data[std::size_t(i) * std::size_t(stride)];
            out[i] = sample;
            samples[i] = float(sample) / 32768.0f;
        }
        // Created with the first samples, so a stream without audio leaves no file. The header's
        // size field is 0 until the end.
        if (!file) {
            file = std::make_unique<QFile>(recordingPath);
            if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)
                || file->write(wavHeader(WavFormat{}, 0)) != wavHeaderSize) {
                // Copied before reset() destroys the file object that holds the text.
                const QString why = file->errorString();
                file.reset();
                failRecording(std::make_exception_ptr(Error(why)));
                co_return;
            }
        }
        if (file->write(pcm) != pcm.size()) {
            failRecording(std::make_exception_ptr(Error(file->errorString())));
            co_return;
        }
        written += pcm.size();
        // Called for every buffer; schedule() decides whether enough has come for a pass.
        schedule(session);
    }

    siriLog(QStringLiteral("Buffer stream ended, finishing audio"));
    // The real byte count replaces the 0 in the header, and the file is closed before its new
    // owner hears of it. This happens even if recognition has failed or been stopped.
    if (file) {
        if (file->seek(0))
            file->write(wavHeader(WavFormat{}, quint32(written)));
        file->close();
        if (shared->fileSavedCallback)
            shared->fileSavedCallback(recordingPath);
        else
            file->remove(); // no one to hand it to
    }
    // Set only after the file has been reported, so the callback runs before the final chunk is
    // sent.
    session->audioEnded = true;
    if (session->samples.empty() && !session->recognition.stop_requested()) {
        // Nothing was said: the final result is the empty text.
        session->finalDone = true;
        session->out.yield(SpeechRecognizerChunk{QString(), true});
        siriLog(QStringLiteral("Recognition completed with final result"));
        session->out.finish();
        co_return;
    }
    // If a partial pass is still running this does nothing, and that pass starts the final one
    // when it is done.
    schedule(session);
}

} // namespace

// Throws before anything is stored: modelMissing when there is no engine or it is not available,
// speechRecognitionNotAvailable when it does not know the language. The options are moved last
// because the checks still use their engine.
LiveSpeechRecognizer::LiveSpeechRecognizer(const QLocale &locale, Options options)
    : m_shared(std::make_shared<Shared>())
{
    if (!options.engine)
        options.engine = OnDeviceSpeechEngine::shared();
    if (!options.engine || !options.engine->isAvailable())
        throw LiveSpeechRecognizerError::modelMissing(locale);
    const std::optional<QString> language = options.engine->language(locale);
    if (!language)
        throw LiveSpeechRecognizerError::speechRecognitionNotAvailable(locale);
    m_shared->locale = locale;
    m_shared->language = *language;
    m_shared->options = std::move(options);
}

LiveSpeechRecognizer::~LiveSpeechRecognizer() = default;

// Makes the same checks as the constructor and returns false where that would throw.
bool LiveSpeechRecognizer::isAvailable(const QLocale &locale, const std::shared_ptr<OnDeviceSpeechEngine> &engine)
{
    const std::shared_ptr<OnDeviceSpeechEngine> used = engine ? engine : OnDeviceSpeechEngine::shared();
    return used && used->isAvailable() && used->language(locale).has_value();
}

// Also reaches recordings already under way, which share this object and read the callback at
// their end.
void LiveSpeechRecognizer::setFileSavedCallback(FileSavedCallback callback)
{
    m_shared->fileSavedCallback = std::move(callback);
}

// Returns the stream while audioLoop() carries on by itself, holding the session and the shared
// state. Recognition is stopped through the termination handler; the token parameter plays no
// part.
QCoro::Task<SpeechChunkStream> LiveSpeechRecognizer::streaming(AudioBufferStream audio, std::stop_token)
{
    siriLog(QStringLiteral("Starting speech recognition"));
    auto [stream, producer] = SpeechChunkStream::create();
    auto session = std::make_shared<Session>();
    session->engine = m_shared->options.engine;
    session->language = m_shared->language;
    session->options = m_shared->options;
    session->out = producer;
    const QString folder =
        m_shared->options.recordingsFolder.isEmpty() ? recordingsFolder() : m_shared->options.recordingsFolder;
    const QString path = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QStringLiteral(".wav");
    // Weak, because the session holds the producer and the producer's channel holds the handler; a
    // strong pointer there would keep all three alive in a circle.
    std::weak_ptr<Session> weak = session;
    producer.setOnTermination([weak](ChannelTermination) {
        siriLog(QStringLiteral("Stream terminated, cleaning up"));
        if (auto alive = weak.lock())
            alive->recognition.request_stop();
    });
    audioLoop(session, std::move(audio), path, m_shared);
    co_return std::move(stream);
}

// Loads the whole file into a session, so there are no partial results, and the file is neither
// copied nor reported through the callback.
QCoro::Task<SpeechChunkStream> LiveSpeechRecognizer::transcribe(QString file, std::stop_token)
{
    siriLog(QStringLiteral("Starting file transcription for ") + QFileInfo(file).fileName());
    auto [stream, producer] = SpeechChunkStream::create();
    auto session = std::make_shared<Session>();
    session->engine = m_shared->options.engine;
    session->language = m_shared->language;
    session->options = m_shared->options;
    session->out = producer;
    std::weak_ptr<Session> weak = session;
    producer.setOnTermination([weak](ChannelTermination) {
        siriLog(QStringLiteral("File transcription stream terminated"));
        if (auto alive = weak.lock())
            alive->recognition.request_stop();
    });
    QString why;
    const std::optional<WavAudio> wav = readWavFile(file, &why);
    // A file that cannot be read fails the stream, not this call, so callers find the error where
    // they read the results.
    if (!wav) {
        siriLog(QStringLiteral("File transcription error - ") + why);
        producer.fail(Error(why));
        co_return std::move(stream);
    }
    // The recording at 16 kHz mono, through the capture's converter.
    PCMFormat input{double(wav->format.sampleRate), wav->format.channelCount, PCMFormat::CommonFormat::float32, true};
    // Frames count all channels as one: 96000 samples in 2 channels are 48000 frames.
    const int frames = int(wav->samples.size() / std::size_t(wav->format.channelCount));
    AudioPCMBuffer captured(input, frames);
    std::copy(wav->samples.begin(), wav->samples.end(), captured.floatChannelData());
    captured.setFrameLength(frames);
    AudioPCMBuffer converted(PCMFormat::recognizerFormat(), AudioConverter::outputCapacity(frames, input.sampleRate));
    // Audio already in the engine's format is used as read, without a detour through Int16.
    if (wav->format.sampleRate == recognizerRate && wav->format.channelCount == 1) {
        session->samples = wav->samples;
    } else if (auto converter = AudioConverter::make(input); converter && converter->convert(captured, converted)) {
        const std::int16_t *data = converted.int16ChannelData();
        session->samples.reserve(std::size_t(converted.frameLength()));
        for (int i = 0; i < converted.frameLength(); ++i)
            session->samples.push_back(float(data[i]) / 32768.0f);
    }
    // Marks the session as ended before the first pass, which makes that pass the final one and
    // lifts the minimum step: 0.2 seconds are 3200 samples, too few for a partial pass at the
    // default of 8000.
    session->audioEnded = true;
    schedule(session);
    co_return std::move(stream);
}

} // namespace velmora
