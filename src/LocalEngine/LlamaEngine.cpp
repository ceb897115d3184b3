// The llama.cpp side of the local models, built as the module the
// application loads the first time a model loads (see LocalLLMClient/
// LocalEngine.h). This file includes llama.cpp's own headers (and their copy
// of nlohmann/json), so it includes no Velmora header that brings JSON.

#include "LocalLLMClient/LocalEngine.h"
#include "LocalLLMClient/TokenSampler.h"
#include "LocalLLMClient/Utf8Carry.h"

#include "chat-auto-parser.h"
#include "chat.h"
#include "common.h"
#include "llama.h"
#include "mtmd-helper.h"
#include "mtmd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace velmora::local_engine {

namespace {

using Files = LocalModel::Files;
using Message = LocalModel::Message;
using Request = LocalModel::Request;
using Finish = LocalModel::Finish;
using Sink = LocalModel::Sink;
using Stats = LocalModel::Stats;

// A failure told to the user; crosses into the application as its message.
struct Failure {
    // Already translated, because guarded() passes it on unchanged as the error text.
    QString message;
};

// A conversation and its reply share this many tokens at most (less when the
// model was trained on less). The key-value memory of the whole context is
// reserved at load time, so this bounds a model's memory beside its weights.
constexpr int kMaxContext = 8192;
// Prompt evaluation runs in steps of this many tokens.
constexpr int kBatch = 512;
// Images are brought within this size before the projector sees them.
constexpr int kImageSide = 1024;

// Used when a model file has no chat template or one that cannot be parsed. It wraps each message
// in start and end marks with its role, then opens an assistant turn for the reply.
const char *kChatML = "{%- for message in messages -%}"
                      "{{- '<|im_start|>' + message.role + '\\n' + message.content + '<|im_end|>\\n' -}}"
                      "{%- endfor -%}"
                      "{%- if add_generation_prompt -%}{{- '<|im_start|>assistant\\n' -}}{%- endif -%}";

// Set by velmora_local_engine() and read without a null check by the logging below, so that call
// must come before any use of the engine table.
const Host *host = nullptr;

void logLine(const char *source, LogLevel level, const QString &text)
{
    // Asks first, so that a disabled level costs no call to log().
    if (host->logEnabled(source, level))
        host->log(source, level, text);
}

// llama.cpp writes its lines in pieces; they are joined and passed on whole,
// its chatty info as debug lines.
void routeEngineLog(ggml_log_level level, const char *text, void *)
{
    // Kept per thread, so pieces written by two threads at once do not mix into one line.
    thread_local std::string line;
    thread_local ggml_log_level lineLevel = GGML_LOG_LEVEL_INFO;
    // A continuation piece keeps the level of the line it continues; any other piece sets it anew.
    if (level != GGML_LOG_LEVEL_CONT)
        lineLevel = level;
    line += text ? text : "";
    std::size_t newline;
    // One piece may hold several lines or none: "load" then "ed\nok" logs "loaded" and keeps "ok"
    // until its newline arrives.
    while ((newline = line.find('\n')) != std::string::npos) {
        // Each engine level is passed on one step lower, so an engine error shows as a warning;
        // what is not listed becomes a trace line.
        LogLevel mapped = LogLevel::Trace;
        switch (lineLevel) {
        case GGML_LOG_LEVEL_ERROR: mapped = LogLevel::Warning; break;
        case GGML_LOG_LEVEL_WARN: mapped = LogLevel::Info; break;
        case GGML_LOG_LEVEL_INFO: mapped = LogLevel::Debug; break;
        default: break;
        }
        // Empty lines are dropped, but still erased below so that the loop moves on.
        if (newline > 0 && host->logEnabled("llama.cpp", mapped))
            host->log("llama.cpp", mapped, QString::fromUtf8(line.data(), qsizetype(newline)));
        line.erase(0, newline + 1);
    }
}

void initializeBackend()
{
    // Loads may come from several threads; call_once runs the setup once and makes the others wait
    // for it. The log routes go in first, so that messages from the backend's own start are caught
    // too.
    static std::once_flag once;
    std::call_once(once, [] {
        llama_log_set(routeEngineLog, nullptr);
        mtmd_helper_log_set(routeEngineLog, nullptr);
        llama_backend_init();
    });
}

// Returns the bytes by value. Callers take constData() inside the call that uses it, because the
// temporary array ends with that statement.
QByteArray localPath(const QString &path)
{
    return QFile::encodeName(path);
}

// Gives the written form of a special token for the chat template. A vocabulary without the token
// gives an empty string, and so does a piece longer than the buffer, for which llama.cpp returns a
// negative count.
std::string tokenText(const llama_vocab *vocab, llama_token token)
{
    if (token == LLAMA_TOKEN_NULL)
        return {};
    char buf[256];
    const int n = llama_token_to_piece(vocab, token, buf, sizeof buf, 0, true);
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

// Tells whether the rendered prompt ends inside an open think block, in which case the reply
// begins as reasoning without an opening tag of its own. Only the last 16 tokens are turned back
// into text, since a template opens the block at the very end.
bool startsInReasoning(const llama_vocab *vocab, const std::vector<llama_token> &prompt)
{
    if (prompt.size() < 2)
        return false;
    const std::size_t n = std::min<std::size_t>(16, prompt.size());
    std::string tail(256, '\0');
    int written = llama_detokenize(vocab, prompt.data() + prompt.size() - n, int(n), tail.data(), int(tail.size()),
                                   false, true);
    // A negative result is the size needed, so the buffer grows to it and the call is repeated
    // once.
    if (written < 0) {
        tail.resize(std::size_t(-written));
        written = llama_detokenize(vocab, prompt.data() + prompt.size() - n, int(n), tail.data(), int(tail.size()),
                                   false, true);
    }
    tail.resize(std::size_t(std::max(written, 0)));
    const std::size_t open = tail.rfind("<think>");
    if (open == std::string::npos)
        return false;
    // The last opening tag counts only when no closing tag follows it: a prompt ending in an
    // opened block gives true, while one that opens and closes an empty block gives false.
    const std::size_t close = tail.rfind("</think>");
    return close == std::string::npos || close < open;
}

std::int64_t microsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

// Owns one loaded model and what was built from it. The context's abort callback holds this
// object's address, so it has to stay at one place on the heap; the engine table hands it out as
// an opaque pointer.
struct Model {
    llama_model *model = nullptr;
    llama_context *context = nullptr;
    mtmd_context *projector = nullptr;
    // Borrowed from model and freed with it.
    const llama_vocab *vocab = nullptr;
    std::unique_ptr<common_chat_template> chatTemplate;
    int contextLength = 0;
    // What the model keeps in memory: weights, key-value cache, projector.
    std::uint64_t memoryBytes = 0;
    // The stop of the request in progress, seen by the evaluation's abort check.
    std::stop_token stop;

    // Frees the projector and the context before the model they were created from. The null checks
    // matter when load() throws halfway and leaves later members unset.
    ~Model()
    {
        if (projector)
            mtmd_free(projector);
        if (context)
            llama_free(context);
        if (model)
            llama_model_free(model);
    }

    // Called by llama.cpp during an evaluation; true ends it early. With an empty token it returns
    // false, so nothing is aborted between requests.
    static bool abortRequested(void *data) { return static_cast<Model *>(data)->stop.stop_requested(); }

    std::string render(const Request &request) const;
    // render(), its failures as Failure.
    std::string renderChecked(const Request &request) const;
};

// Builds the prompt text from the messages and the model's chat template. Without a projector,
// images are left out here and in generate() alike.
std::string Model::render(const Request &request) const
{
    const chat_template_caps caps = chatTemplate->original_caps();
    const bool vision = projector != nullptr;
    common_json messages = common_json::array();
    for (const Message &message : request.messages) {
        std::string content;
        if (vision && message.role == u"user") {
            // One marker per image, ahead of the message's text. generate() collects the bitmaps
            // over the same user messages in the same order, and the tokenizer pairs the two by
            // position, so both loops must change together.
            for (qsizetype i = 0; i < message.images.size(); ++i)
                content += std::string(mtmd_default_marker()) + "\n";
        }
        content += message.text.toStdString();
        messages.push_back({{"role", message.role.toStdString()}, {"content", std::move(content)}});
    }
    // A template without a system role gets the system text at the start of
    // the next message, as llama.cpp's own chat does.
    if (!caps.supports_system_role && !messages.empty() && messages.front().at("role") == "system") {
        // System "A" followed by user "B" becomes user "A\nB". A system message that stands alone
        // has no message to join and is dropped.
        if (messages.size() > 1) {
            messages[1]["content"] =
                messages[0].at("content").get<std::string>() + "\n" + messages[1].at("content").get<std::string>();
        }
        messages.erase(0);
    }

    autoparser::generation_params params;
    params.messages = std::move(messages);
    params.add_generation_prompt = true;
    params.enable_thinking = request.enableThinking;
    // The flag is also passed as a template variable, because many templates read enable_thinking
    // by that name.
    params.extra_context = common_json{{"enable_thinking", request.enableThinking}};
    // Tells the template code which marks the tokenizer adds by itself, so that a template writing
    // them too does not double them.
    params.add_bos = llama_vocab_get_add_bos(vocab);
    params.add_eos = llama_vocab_get_add_eos(vocab);
    return common_chat_template_direct_apply(*chatTemplate, params);
}

// Loads the weights, creates the context, then the optional projector and the chat template. A
// throw at any point lets impl free what exists so far. The caller gets sole ownership.
std::unique_ptr<Model> load(const Files &files, const std::function<void(double)> &progress, int threads)
{
    initializeBackend();
    auto impl = std::make_unique<Model>();

    llama_model_params modelParams = llama_model_default_params();
    // Keeps all layers on the CPU; the projector below is kept off the GPU as well.
    modelParams.n_gpu_layers = 0;
    // The C callback takes one plain pointer, so the function travels through this struct. It
    // lives on the stack, which is enough because the callback runs only during the load call
    // below.
    struct ProgressContext {
        const std::function<void(double)> *report;
    } progressContext{&progress};
    if (progress) {
        modelParams.progress_callback = [](float fraction, void *data) {
            (*static_cast<ProgressContext *>(data)->report)(double(fraction));
            // Returning false would cancel the load.
            return true;
        };
        modelParams.progress_callback_user_data = &progressContext;
    }
    impl->model = llama_model_load_from_file(localPath(files.model).constData(), modelParams);
    if (!impl->model) {
        throw Failure{QCoreApplication::translate("LocalModel", "The model file cannot be loaded: %1")
                                  .arg(QFileInfo(files.model).fileName())};
    }
    impl->vocab = llama_model_get_vocab(impl->model);

    const int trained = llama_model_n_ctx_train(impl->model);
    // A model trained on 4096 tokens gets 4096, one trained on 131072 gets 8192, and one that
    // states no length gets 8192 too.
    impl->contextLength = trained > 0 ? std::min(trained, kMaxContext) : kMaxContext;
    llama_context_params contextParams = llama_context_default_params();
    contextParams.n_ctx = std::uint32_t(impl->contextLength);
    // Both batch sizes equal the step used in generate(), so each prompt step is evaluated in one
    // piece. A larger step there would need larger values here.
    contextParams.n_batch = kBatch;
    contextParams.n_ubatch = kBatch;
    contextParams.n_seq_max = 1;
    contextParams.n_threads = threads;
    contextParams.n_threads_batch = threads;
    contextParams.flash_attn_type = LLAMA_FLASH_ATTN_TYPE_AUTO;
    // Lets a stop interrupt a running evaluation instead of waiting for it to end. The address
    // stays valid when the unique_ptr is moved or released, since the Model itself does not move.
    contextParams.abort_callback = &Model::abortRequested;
    contextParams.abort_callback_data = impl.get();
    contextParams.no_perf = true;
    impl->context = llama_init_from_model(impl->model, contextParams);
    if (!impl->context) {
        throw Failure{QCoreApplication::translate("LocalModel", "The model cannot be prepared for use: %1")
                                  .arg(QFileInfo(files.model).fileName())};
    }
    // llama.cpp may adjust the requested size, so the limits in generate() use the one it really
    // made.
    impl->contextLength = int(llama_n_ctx(impl->context));

    if (files.projector) {
        mtmd_context_params projectorParams = mtmd_context_params_default();
        projectorParams.use_gpu = false;
        projectorParams.n_threads = threads;
        projectorParams.print_timings = false;
        projectorParams.warmup = false;
        impl->projector = mtmd_init_from_file(localPath(*files.projector).constData(), impl->model, projectorParams);
        if (!impl->projector) {
            throw Failure{
                QCoreApplication::translate("LocalModel", "The image projector cannot be loaded: %1")
                    .arg(QFileInfo(*files.projector).fileName())};
        }
    }

    // The key-value cache holds keys and values of every layer for every
    // position of the context, in 16-bit floats; the heads it keeps are the
    // model's key-value heads.
    const std::uint64_t heads = std::uint64_t(std::max(1, llama_model_n_head(impl->model)));
    const std::uint64_t kvHeads = std::uint64_t(std::max(0, llama_model_n_head_kv(impl->model)));
    // Multiplied before dividing to keep the integer result exact: width 4096 with 8 key-value
    // heads of 32 gives 1024. The clamps above keep a negative count from turning into a huge
    // unsigned one, and the heads at 1 or more.
    const std::uint64_t kvWidth = std::uint64_t(std::max(0, llama_model_n_embd(impl->model))) * kvHeads / heads;
    // The first 2 stands for keys and values, the second for bytes per number. With 8192
    // positions, 32 layers and a width of 1024 this gives 1 GiB.
    const std::uint64_t cache = std::uint64_t(impl->contextLength) * std::uint64_t(std::max(0, llama_model_n_layer(impl->model)))
                              * 2 * kvWidth * 2;
    // The projector's share is estimated by the size of its file.
    impl->memoryBytes = llama_model_size(impl->model) + cache
                      + (files.projector ? std::uint64_t(std::max<qint64>(0, QFileInfo(*files.projector).size())) : 0);

    const char *builtIn = llama_model_chat_template(impl->model, nullptr);
    const std::string bos = tokenText(impl->vocab, llama_vocab_bos(impl->vocab));
    const std::string eos = tokenText(impl->vocab, llama_vocab_eos(impl->vocab));
    // A template that cannot be parsed should not make the model unusable, so it is replaced with
    // a warning. The second construction stands outside the try; if it throws, the load fails.
    try {
        impl->chatTemplate = std::make_unique<common_chat_template>(builtIn ? builtIn : kChatML, bos, eos);
    } catch (const std::exception &e) {
        logLine("LocalModel", LogLevel::Warning, QStringLiteral("The chat template of %1 cannot be read (%2); using ChatML")
                                .arg(QFileInfo(files.model).fileName(), QString::fromUtf8(e.what())));
        impl->chatTemplate = std::make_unique<common_chat_template>(kChatML, bos, eos);
    }
    return impl;
}

std::string Model::renderChecked(const Request &request) const
{
    try {
        return render(request);
    } catch (const std::exception &e) {
        throw Failure{QCoreApplication::translate("LocalModel", "The chat template failed: %1")
                                  .arg(QString::fromUtf8(e.what()))};
    }
}

// Answers one request: renders and tokenizes the prompt, evaluates it, then samples token by token
// into sink. A stop is a normal return, a failure is thrown. The stop token and the key-value
// memory belong to the Model, so a Model can serve only one request at a time.
Finish generate(Model &m, const Request &request, std::stop_token stop, Sink &sink, Stats *stats)
{
    // Set before any evaluation, since the abort callback reads it; it replaces whatever an
    // earlier request left.
    m.stop = stop;
    const auto started = std::chrono::steady_clock::now();

    const std::string prompt = m.renderChecked(request);
    const auto rendered = std::chrono::steady_clock::now();

    // Tokens, and with images the chunks that carry them.
    std::vector<llama_token> tokens;
    mtmd::input_chunks_ptr chunks;
    std::vector<mtmd::bitmap> bitmaps;
    if (m.projector) {
        for (const Message &message : request.messages) {
            if (message.role != u"user")
                continue;
            for (const QImage &image : message.images) {
                QImage rgb = image.convertToFormat(QImage::Format_RGB888);
                // Only shrinks, keeping the proportions: 2048 by 1024 becomes 1024 by 512, and a
                // smaller image stays as it is.
                if (rgb.width() > kImageSide || rgb.height() > kImageSide)
                    rgb = rgb.scaled(kImageSide, kImageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                // QImage pads each row to a multiple of four bytes, while the bitmap wants rows
                // without gaps. A row 101 pixels wide has 303 bytes of pixels in 304 bytes of
                // memory, so rows are copied one by one.
                std::vector<unsigned char> pixels(std::size_t(rgb.width()) * std::size_t(rgb.height()) * 3);
                for (int y = 0; y < rgb.height(); ++y)
                    std::copy_n(rgb.constScanLine(y), std::size_t(rgb.width()) * 3, pixels.data() + y * rgb.width() * 3);
                bitmaps.emplace_back(std::uint32_t(rgb.width()), std::uint32_t(rgb.height()), pixels.data());
            }
        }
    }
    // A model with a projector still takes the plain path below when the conversation has no
    // images.
    if (!bitmaps.empty()) {
        chunks.reset(mtmd_input_chunks_init());
        // The two flags add the special tokens and parse those written in the prompt, the same
        // choice as in the call to common_tokenize().
        mtmd_input_text text{prompt.c_str(), true, true};
        std::vector<const mtmd_bitmap *> pointers;
        for (const auto &bitmap : bitmaps)
            pointers.push_back(bitmap.ptr.get());
        if (mtmd_tokenize(m.projector, chunks.get(), &text, pointers.data(), pointers.size()) != 0)
            throw Failure{QCoreApplication::translate("LocalModel", "The images cannot be prepared for the model.")};
        // With images, tokens collects the text chunks alone. It then serves only
        // startsInReasoning(), while the evaluation reads the chunks themselves.
        for (std::size_t i = 0; i < mtmd_input_chunks_size(chunks.get()); ++i) {
            const mtmd_input_chunk *chunk = mtmd_input_chunks_get(chunks.get(), i);
            if (mtmd_input_chunk_get_type(chunk) == MTMD_INPUT_CHUNK_TYPE_TEXT) {
                std::size_t n = 0;
                const llama_token *t = mtmd_input_chunk_get_tokens_text(chunk, &n);
                tokens.insert(tokens.end(), t, t + n);
            }
        }
    } else {
        tokens = common_tokenize(m.vocab, prompt, true, true);
    }
    // The chunk count includes the positions taken by images, which tokens lacks.
    const int promptTokens = chunks ? int(mtmd_helper_get_n_tokens(chunks.get())) : int(tokens.size());
    if (stats) {
        stats->promptTokens = promptTokens;
        stats->templateMicros = std::chrono::duration_cast<std::chrono::microseconds>(rendered - started).count();
        stats->tokenizeMicros = microsSince(rendered);
    }
    // A prompt that fills the context exactly is refused too, as no cell would be left for the
    // reply: with 8192 cells, 8191 tokens pass and 8192 do not.
    if (promptTokens >= m.contextLength) {
        throw Failure{QCoreApplication::translate(
                                  "LocalModel",
                                  "The conversation is too long for this model: %1 tokens, and its context holds %2.")
                                  .arg(promptTokens)
                                  .arg(m.contextLength)};
    }

    // Prompt evaluation. An aborted evaluation (status 2) is a stop. The
    // previous request's cells are only marked free: attention never reads a
    // free cell, and wiping the whole context's memory would cost
    // milliseconds per request.
    llama_memory_clear(llama_get_memory(m.context), false);
    int past = 0;
    if (chunks) {
        llama_pos newPast = 0;
        // The true asks for scores of the last token, which the first sampling below needs.
        const int status = mtmd_helper_eval_chunks(m.projector, m.context, chunks.get(), 0, 0, kBatch, true, &newPast);
        if (status != 0) {
            // An aborted evaluation also ends with a non-zero status, so the stop is checked
            // before calling it a failure.
            if (stop.stop_requested())
                return Finish::stopped;
            throw Failure{QCoreApplication::translate("LocalModel", "The model failed to read the prompt.")};
        }
        past = int(newPast);
    } else {
        // Scores are wanted for the prompt's last token only. Left to itself,
        // llama.cpp scores the last token of every step, and scoring one token
        // reads the whole output matrix (most of a small model's weights): a
        // few milliseconds per step for nothing.
        std::vector<std::int8_t> scored(kBatch, 0);
        for (std::size_t at = 0; at < tokens.size(); at += kBatch) {
            const int n = int(std::min<std::size_t>(kBatch, tokens.size() - at));
            llama_batch batch = llama_batch_get_one(tokens.data() + at, n);
            // True in the last step only. For 1000 tokens, the first step of 512 writes false at
            // 511 and the second, of 488, writes true at 487.
            scored[std::size_t(n - 1)] = at + std::size_t(n) == tokens.size();
            batch.logits = scored.data();
            const int status = llama_decode(m.context, batch);
            // Also catches a stop that came too late to abort this step, before the next one
            // begins.
            if (status == 2 || stop.stop_requested())
                return Finish::stopped;
            if (status != 0)
                throw Failure{QCoreApplication::translate("LocalModel", "The model failed to read the prompt.")};
            past += n;
        }
    }
    // Called once, before any text, so that the receiver knows whether the first text belongs to
    // reasoning. A stop during the prompt returns without it.
    sink.prepared(startsInReasoning(m.vocab, tokens));
    // Counted from the start of the request, so it includes the template and tokenizing times.
    if (stats)
        stats->prefillMicros = microsSince(started);

    // Without a seed, each request draws a fresh one.
    TokenSampler sampler(request.temperature, request.seed.value_or(std::random_device{}()));
    const int vocabSize = llama_vocab_n_tokens(m.vocab);

    const auto generationStarted = std::chrono::steady_clock::now();
    Utf8Carry carry;
    std::vector<char> piece(256);
    int generated = 0;
    std::int64_t samplingMicros = 0;
    Finish finish = Finish::endOfTurn;
    while (true) {
        // Matters only on the first pass, for a limit of 0; later passes meet the same check
        // below, before the evaluation.
        if (request.maxTokens && generated >= *request.maxTokens) {
            finish = Finish::maxTokens;
            break;
        }
        if (stop.stop_requested()) {
            finish = Finish::stopped;
            break;
        }
        const float *logits = llama_get_logits_ith(m.context, -1); // waits for the evaluation
        const auto sampling = std::chrono::steady_clock::now();
        const llama_token token = sampler.sample(logits, vocabSize);
        samplingMicros += microsSince(sampling);
        // The end token is neither counted nor sent, and finish keeps its initial endOfTurn.
        if (llama_vocab_is_eog(m.vocab, token))
            break;
        int n = llama_token_to_piece(m.vocab, token, piece.data(), int(piece.size()), 0, true);
        // A negative count is the size needed; the buffer stays enlarged for later tokens.
        if (n < 0) {
            piece.resize(std::size_t(-n));
            n = llama_token_to_piece(m.vocab, token, piece.data(), int(piece.size()), 0, true);
        }
        // Counts tokens that yield no text as well, so the limit is on tokens and not on visible
        // output.
        ++generated;
        if (n > 0) {
            // A token may end in the middle of a multi-byte character, so there may be nothing to
            // send yet.
            const QString text = carry.take(piece.data(), std::size_t(n));
            if (!text.isEmpty())
                sink.text(text);
        }
        // Checked before evaluating the token, whose scores would no longer be used.
        if (request.maxTokens && generated >= *request.maxTokens) {
            finish = Finish::maxTokens;
            break;
        }
        // The next evaluation needs room for this token.
        if (past + 1 > m.contextLength) {
            finish = Finish::contextFull;
            break;
        }
        if (stop.stop_requested()) {
            finish = Finish::stopped;
            break;
        }
        llama_token next = token;
        const int status = llama_decode(m.context, llama_batch_get_one(&next, 1));
        // Any failure after a stop request counts as the stop, not as an error.
        if (status == 2 || (status != 0 && stop.stop_requested())) {
            finish = Finish::stopped;
            break;
        }
        if (status != 0)
            throw Failure{QCoreApplication::translate("LocalModel", "The model failed to generate the reply.")};
        // Advances only after a successful evaluation, so it matches what the context holds.
        ++past;
    }
    // Every way out of the loop by break comes through here, so the bytes still held are sent
    // after a stop or a full context too.
    const QString rest = carry.flush();
    if (!rest.isEmpty())
        sink.text(rest);
    if (stats) {
        stats->generatedTokens = generated;
        stats->generationMicros = microsSince(generationStarted);
        stats->samplingMicros = samplingMicros;
    }
    // Lets go of the request's stop state, which the Model would otherwise keep alive.
    m.stop = {};
    return finish;
}

// Runs work, turning what it throws into error.
template <typename Work>
bool guarded(QString &error, Work &&work)
{
    // Failure does not derive from std::exception and needs its own handler. The last handler
    // takes everything else, so that nothing thrown by work leaves the module; error is written
    // only on failure.
    try {
        work();
        return true;
    } catch (const Failure &failure) {
        error = failure.message;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QCoreApplication::translate("LocalModel", "The local model engine failed.");
    }
    return false;
}

// Filled by position, so the entries must keep the order of Engine's members. The application owns
// the pointer that loading returns and gives it back through the second function, which deletes it
// inside this module.
const Engine engine{
    kVersion,
    [](const Files &files, const std::function<void(double)> &progress, int threads, QString &error) -> void * {
        // Stays null when load() throws, which is how the caller sees the failure; release() runs
        // only after a complete load.
        Model *model = nullptr;
        guarded(error, [&] { model = load(files, progress, threads).release(); });
        return model;
    },
    [](void *model) { delete static_cast<Model *>(model); },
    [](const void *model) { return static_cast<const Model *>(model)->projector != nullptr; },
    [](const void *model) { return static_cast<const Model *>(model)->contextLength; },
    [](const void *model) { return static_cast<const Model *>(model)->memoryBytes; },
    [](void *model, const Request &request, std::stop_token stop, Sink &sink, Stats *stats, Finish &finish,
       QString &error) {
        // finish is assigned only when generate() returns, so on false it holds the caller's old
        // value and error tells the reason.
        return guarded(error,
                       [&] { finish = generate(*static_cast<Model *>(model), request, std::move(stop), sink, stats); });
    },
    [](void *model, const Request &request, QString &prompt, QString &error) {
        return guarded(error,
                       [&] { prompt = QString::fromStdString(static_cast<Model *>(model)->renderChecked(request)); });
    },
    [] { return int(common_cpu_get_num_math()); },
};

} // namespace

} // namespace velmora::local_engine

// The module's entry point, with C linkage so that it can be looked up by its plain name. It keeps
// the host pointer without copying, so the Host must live as long as the engine is used, and the
// returned table is static and must not be freed.
extern "C" Q_DECL_EXPORT const velmora::local_engine::Engine *velmora_local_engine(const velmora::local_engine::Host *host)
{
    velmora::local_engine::host = host;
    return &velmora::local_engine::engine;
}
