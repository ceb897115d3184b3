// whisper.cpp behind the plain interface of Velmora/Speech/WhisperModule.h.
#include "Velmora/Speech/WhisperModule.h"
#include "WhisperEngine/WhisperParams.h"

#include <whisper.h>

#include <algorithm>
#include <cctype>

namespace {

// whisper.cpp polls this while it computes and gives up once it returns true; a request without a
// cancel flag runs to its end.
bool aborted(void *data)
{
    const auto *cancel = static_cast<const std::atomic<bool> *>(data);
    return cancel && cancel->load(std::memory_order_relaxed);
}

void quiet(enum ggml_log_level, const char *, void *) {}

// Owns its context, which also holds the segments of the last run, so two calls of transcribe() on
// one model must not overlap.
class Model : public velmora::WhisperModel {
public:
    explicit Model(whisper_context *context) : m_context(context) {}
    ~Model() override { whisper_free(m_context); }

    bool transcribe(const Request &request, std::string &text, std::string &error, bool &cancelled) override
    {
        cancelled = false;
        whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
        velmora::whisper::applyRequest(params, request, whisper_model_n_audio_ctx(m_context));
        params.abort_callback = aborted;
        // The cast only fits the void pointer: aborted() reads the flag and never writes it.
        params.abort_callback_user_data = const_cast<std::atomic<bool> *>(request.cancel);
        const int result = whisper_full(m_context, params, request.samples, request.count);
        // Asked before the result, since an aborted run also returns non-zero and would pass for a
        // failure. A flag set just as the run succeeds still discards its text.
        if (request.cancel && request.cancel->load()) {
            cancelled = true;
            error = "cancelled";
            return false;
        }
        if (result != 0) {
            error = "whisper failed (" + std::to_string(result) + ")";
            return false;
        }
        text.clear();
        const int segments = whisper_full_n_segments(m_context);
        for (int i = 0; i < segments; ++i)
            text += whisper_full_get_segment_text(m_context, i);
        // Segments begin with a blank; the text as a whole does not.
        const auto first = text.find_first_not_of(" \t\n");
        // " Hi you\n" gives first 1 and last 6, so six characters stay. With blanks alone first is
        // npos, which substr() would throw on.
        const auto last = text.find_last_not_of(" \t\n");
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        return true;
    }

private:
    whisper_context *m_context;
};

} // namespace

extern "C" __attribute__((visibility("default"))) velmora::WhisperModel *velmora_whisper_load(const char *path,
                                                                                              std::string &error)
{
    // The log callback is process-wide, and set first so that loading is silent too.
    whisper_log_set(quiet, nullptr);
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    params.flash_attn = true;
    whisper_context *context = whisper_init_from_file_with_params(path, params);
    if (!context) {
        error = std::string("The speech model could not be loaded from ") + path;
        return nullptr;
    }
    // The caller owns the model; deleting it frees the context.
    return new Model(context);
}

extern "C" __attribute__((visibility("default"))) int velmora_whisper_language_id(const char *code)
{
    // -1 for a language whisper.cpp does not know.
    return whisper_lang_id(code);
}
