/*
 * Plays back a fixed script in place of real recognition and notes what it was given. transcribe()
 * emits the file chunks at once, while streaming() answers incoming buffers with partial results
 * and sends the final ones when the audio ends. The record and the callback are held by shared
 * pointers, so a running stream and the recognizer see the same ones, even a callback set after
 * streaming began.
 */
#include "Velmora/Speech/ScriptedSpeechRecognizer.h"

#include <QFileInfo>

namespace velmora {

ScriptedSpeechRecognizer::ScriptedSpeechRecognizer(Script script)
    : m_script(std::move(script)), m_callback(std::make_shared<FileSavedCallback>()), m_record(std::make_shared<Record>())
{
}

void ScriptedSpeechRecognizer::setFileSavedCallback(FileSavedCallback callback)
{
    *m_callback = std::move(callback);
}

QCoro::Task<SpeechChunkStream> ScriptedSpeechRecognizer::transcribe(QString file, std::stop_token)
{
    m_record->filesTranscribed.append(file);
    auto [stream, producer] = SpeechChunkStream::create();
    for (const SpeechRecognizerChunk &chunk : m_script.fileChunks)
        producer.yield(chunk);
    if (m_script.fileFailure)
        producer.fail(m_script.fileFailure);
    else
        producer.finish();
    co_return std::move(stream);
}

QCoro::Task<SpeechChunkStream> ScriptedSpeechRecognizer::streaming(AudioBufferStream audio, std::stop_token)
{
    if (m_script.setupFailure)
        std::rethrow_exception(m_script.setupFailure);
    auto [stream, producer] = SpeechChunkStream::create();
    // Everything is passed as a parameter, because parameters are moved into the coroutine's
    // frame, while captures would die with the lambda object when streaming() returns.
    auto run = [](AudioBufferStream audio, ChannelProducer<SpeechRecognizerChunk> out, Script script,
                  std::shared_ptr<FileSavedCallback> callback, std::shared_ptr<Record> record) -> QCoro::Task<> {
        try {
            while (std::optional<CapturedAudioBuffer> element = co_await audio.next()) {
                // With 2 partials and 5 buffers, the first two buffers each yield one and the
                // other three are only counted.
                const int index = record->buffersRead++;
                record->framesRead += element->buffer ? element->buffer->frameLength() : 0;
                if (index < script.partials.size())
                    out.yield(script.partials.at(index));
            }
        } catch (...) {
            // Failed audio skips the final chunks and the saved-file callback, and audioEnded
            // stays false.
            out.fail(std::current_exception());
            co_return;
        }
        record->audioEnded = true;
        for (const SpeechRecognizerChunk &chunk : script.finals)
            out.yield(chunk);
        // Called before the stream is closed, and also when the script ends in a failure.
        if (!script.savedFile.isEmpty() && QFileInfo::exists(script.savedFile) && *callback)
            (*callback)(script.savedFile);
        if (script.failure)
            out.fail(script.failure);
        else
            out.finish();
    };
    // The task is not awaited: it runs at once up to its first wait for audio, then continues on
    // its own.
    run(std::move(audio), producer, m_script, m_callback, m_record);
    co_return std::move(stream);
}

} // namespace velmora
