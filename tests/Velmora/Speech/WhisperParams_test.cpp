// What a recognizer request asks of whisper.cpp: the parameters it is given,
// which a model of random weights cannot show (its text is nonsense either
// way): always a transcription in the spoken or given language, never a
// translation, and a partial pass bounded to the audio there is.
#include "WhisperEngine/WhisperParams.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(WhisperParams, ARequestIsTranscribedInItsLanguageAndNeverTranslated)
{
    constexpr int modelContext = 1500; // 30 s of audio
    const struct {
        const char *name;
        std::string language;
        bool partial;
        int seconds;
        const char *expectedLanguage;
        int audioContext; // 0: the model's own (whisper's default)
        int maxTokens;    // 0: no cap
    } cases[] = {
        {"WholeInTheGivenLanguage", "de", false, 5, "de", 0, 0},
        {"WholeInTheSpokenLanguage", "", false, 5, "auto", 0, 0},
        {"PartialOfTwoSeconds", "en", true, 2, "en", 2 * 50 + 64, 16 + 12},
        {"PartialOfOneTenth", "en", true, 0, "en", 5 + 64, 16},
        {"PartialLongerThanTheWindow", "", true, 40, "auto", modelContext, 16 + 240},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WhisperModel::Request request;
        request.language = c.language;
        request.partial = c.partial;
        request.count = c.seconds ? c.seconds * 16000 : 1600;
        request.threads = 0;
        whisper_full_params params{};
        params.temperature_inc = 0.2f;
        whisper::applyRequest(params, request, modelContext);
        EXPECT_FALSE(params.translate) << "dictation writes what was said, in its language";
        EXPECT_STREQ(params.language, c.expectedLanguage);
        EXPECT_EQ(params.n_threads, 1) << "at least one thread";
        EXPECT_TRUE(params.no_context);
        EXPECT_FALSE(params.print_progress || params.print_realtime || params.print_special || params.print_timestamps);
        EXPECT_EQ(params.audio_ctx, c.audioContext);
        EXPECT_EQ(params.max_tokens, c.maxTokens);
        EXPECT_EQ(params.single_segment, c.partial);
        EXPECT_EQ(params.no_timestamps, c.partial);
        EXPECT_FLOAT_EQ(params.temperature_inc, c.partial ? 0.0f : 0.2f) << "a partial pass is not tried again";
    }
}

} // namespace
} // namespace velmora
