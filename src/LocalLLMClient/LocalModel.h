#pragma once

// One GGUF model loaded into llama.cpp: its weights, one inference context,
// its chat template and, for a vision model, its image projector. This is the
// only part of Velmora that knows llama.cpp; the header shows none of it.
//
// A model is used by one request at a time: generate() holds the model for the
// whole request, so concurrent requests on one model run one after the other,
// while different models run side by side. Everything here blocks; callers run
// it on worker threads.

#include "Foundation/Error.h"

#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace velmora {

class LocalModelError : public Error {
public:
    using Error::Error;
};

class LocalModel {
public:
    // The files of a model folder: the model (the first shard of a split
    // model) and an optional projector for images ("mmproj" in its name).
    struct Files {
        QString model;
        std::optional<QString> projector;
        friend bool operator==(const Files &, const Files &) = default;
    };
    // nullopt when the folder holds no model file.
    static std::optional<Files> findFiles(const QString &folder);

    // Loads the files; progress gets fractions from 0 to 1. threads 0: the
    // default threads. Throws LocalModelError.
    static std::shared_ptr<LocalModel> load(const Files &files, const std::function<void(double)> &progress = {},
                                            int threads = 0);
    // The threads a model computes with unless load() is told otherwise: by
    // default one per core that does math, as llama.cpp's own tools use.
    static void setDefaultThreads(int threads);
    ~LocalModel();
    LocalModel(const LocalModel &) = delete;
    LocalModel &operator=(const LocalModel &) = delete;

    const Files &files() const { return m_files; }
    // A projector was loaded: user images reach the model.
    bool isVision() const;
    // The tokens one request can hold, prompt and reply together.
    int contextLength() const;
    // The memory the model keeps while loaded (weights, key-value cache for
    // the whole context, image projector), as far as it can be told.
    std::uint64_t memoryBytes() const;

    struct Message {
        QString role; // "system", "user" or "assistant"
        QString text;
        QList<QImage> images;
    };
    struct Request {
        QList<Message> messages;
        bool enableThinking = false;
        std::optional<std::int64_t> maxTokens;
        double temperature = 1.0; // 0 or less: always the likeliest token
        std::optional<std::uint32_t> seed;
    };
    enum class Finish { endOfTurn, maxTokens, contextFull, stopped };
    struct Stats {
        int promptTokens = 0;
        int generatedTokens = 0;
        std::int64_t prefillMicros = 0;    // template, tokens and prompt evaluation
        std::int64_t templateMicros = 0;   // of which rendering the chat template
        std::int64_t tokenizeMicros = 0;   // of which turning the prompt text into tokens
        std::int64_t generationMicros = 0; // from the first sampled token to the last
        std::int64_t samplingMicros = 0;   // of which choosing tokens from the model's output
    };
    // Receives the reply on the generating thread.
    class Sink {
    public:
        virtual ~Sink() = default;
        // The prompt is evaluated; whether it leaves the reply inside an open
        // "<think>" block (told from the last 16 prompt tokens).
        virtual void prepared(bool startsInReasoning) = 0;
        // The next piece of reply text: whole characters only.
        virtual void text(const QString &piece) = 0;
    };

    // Renders the chat template for the request, evaluates the prompt and
    // generates until the end of the turn, maxTokens, a full context or stop.
    // A stop request is seen before every token and inside a running
    // evaluation, so at most the token in flight completes. Each request starts
    // from an empty context. Throws LocalModelError.
    Finish generate(const Request &request, std::stop_token stop, Sink &sink, Stats *stats = nullptr);

    // The prompt text generate() would evaluate (for tests and diagnostics).
    QString renderPrompt(const Request &request);

private:
    struct Impl;
    explicit LocalModel(std::unique_ptr<Impl> impl, Files files);

    std::unique_ptr<Impl> m_impl;
    Files m_files;
    std::mutex m_use;
};

} // namespace velmora
