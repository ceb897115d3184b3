#pragma once

// The one shape of every speech recognizer: captured audio (a live stream of
// buffers, or a recorded file) goes in, a stream of SpeechRecognizerChunk
// comes out. Consumers (the dictation pipeline, post-processing) depend on
// this interface only, never on a concrete recognizer.
//
// Contract of a chunk stream:
// - chunks arrive in recognition order, each with the whole text so far (an
//   empty text is a valid chunk);
// - for streaming() the recognizer reads the audio stream itself; when that
//   stream ends, it completes recognition of what it received, yields the
//   result and finishes the chunk stream: the end of the stream is the signal
//   that recognition is complete;
// - a recognition failure ends the stream with that failure; a failure while
//   setting up makes the call itself throw, before any stream exists;
// - a consumer may stop reading early; what the recognizer then stops is its
//   own (documented on each recognizer);
// - a triggered stop token abandons the recognition: a recognizer that sends
//   audio away sends nothing more (what it has not sent yet never leaves the
//   machine, a transfer under way is aborted), a recording it kept is
//   discarded, and the stream ends with Cancelled;
// - a recognizer that keeps a copy of the audio in a file calls the file-saved
//   callback with its path once the file is complete, so that its owner can
//   later offer transcribe() on the same recording. The callback may run on
//   any thread and is never called for a file that does not exist.
//
// Calling order for live audio: setFileSavedCallback(), then streaming(); for
// a file only transcribe(). One recognizer object serves one recognition; the
// object may be destroyed once a stream has been returned (its work goes on
// until its stream ends). Calls are made on the main thread; the streams may
// be read from any coroutine.

#include "Threading/EventChannel.h"
#include "Velmora/Speech/AudioPCMBuffer.h"
#include "Velmora/Speech/SpeechRecognizerChunk.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <stop_token>

namespace velmora {

using SpeechChunkStream = EventChannel<SpeechRecognizerChunk>;
// 16 kHz mono Int16 buffers as the capture engine delivers them.
using AudioBufferStream = EventChannel<CapturedAudioBuffer>;
// Receives the path of a finished recording. Any thread.
using FileSavedCallback = std::function<void(const QString &filePath)>;

class TranscriptionPipelineProtocol {
public:
    virtual ~TranscriptionPipelineProtocol() = default;

    // The chunks of a recorded audio file (a path).
    virtual QCoro::Task<SpeechChunkStream> transcribe(QString file, std::stop_token stop = {}) = 0;
    // The chunks of live audio; reads audio until it ends.
    virtual QCoro::Task<SpeechChunkStream> streaming(AudioBufferStream audio, std::stop_token stop = {}) = 0;
    // Replaces the stored callback (an empty one clears it).
    virtual void setFileSavedCallback(FileSavedCallback callback) = 0;
};

// A phase beside a chunk stream, for callers that want to carry both.
struct SpeechRecognizerSession {
    enum class State { recording, uploading, transcripting };
    State state = State::recording;
    SpeechChunkStream iterator;
};

} // namespace velmora
