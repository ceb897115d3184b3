// The speech control's states follow what the voice reports, not what was asked.

#include "Velmora/Translation/SpeechSynthesizer.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A voice that reports only when the test says it did something.
class ScriptedVoice : public SpeechVoice {
public:
    // Each call is kept as one string, in order, so "Hallo" in "de" becomes "say Hallo de" and a
    // test can compare the last entry whole.
    QStringList calls;
    void say(const QString &text, const QString &language) override { calls << "say " + text + " " + language; }
    void pause() override { calls << QStringLiteral("pause"); }
    void resume() override { calls << QStringLiteral("resume"); }
    void stop() override { calls << QStringLiteral("stop"); }
    void report(State state) { Q_EMIT stateChanged(state); }
};

class SpeechSynthesizerTest : public testing::Test {
protected:
    // Borrowed: the synthesizer receives ownership from the factory, so this is null until a voice
    // has been made and valid only while that synthesizer lives.
    ScriptedVoice *voice = nullptr;
    SpeechSynthesizerTest()
    {
        // The factory is static state, so it has to be set before a test constructs its
        // SpeechSynthesizer. The raw pointer is taken before the unique_ptr is handed over.
        SpeechSynthesizer::setVoiceFactory([this] {
            auto made = std::make_unique<ScriptedVoice>();
            voice = made.get();
            return made;
        });
    }
    // The factory captured this fixture, so it must not outlive it. Clearing it also leaves later
    // tests without a voice.
    ~SpeechSynthesizerTest() override { SpeechSynthesizer::setVoiceFactory({}); }
};

TEST_F(SpeechSynthesizerTest, TheCycleFollowsTheVoice)
{
    SpeechSynthesizer speech;
    ASSERT_TRUE(speech.available());
    EXPECT_EQ(speech.iconName(), QStringLiteral("speaker.wave.2"));
    EXPECT_EQ(speech.stateDescription(), QStringLiteral("Ready to speak"));

    speech.speak(QStringLiteral("Hallo"), QStringLiteral("de"));
    EXPECT_EQ(voice->calls.last(), QStringLiteral("say Hallo de"));
    EXPECT_EQ(speech.speechState(), SpeechSynthesizer::SpeechState::Ready); // not yet confirmed
    voice->report(SpeechVoice::State::Speaking);
    EXPECT_EQ(speech.iconName(), QStringLiteral("pause.fill"));

    // While speaking, the same call means pause, and the new text and language are ignored.
    speech.speak(QStringLiteral("other text"), QStringLiteral("en"));
    EXPECT_EQ(voice->calls.last(), QStringLiteral("pause"));
    voice->report(SpeechVoice::State::Paused);
    EXPECT_EQ(speech.iconName(), QStringLiteral("play.fill"));
    EXPECT_EQ(speech.stateDescription(), QStringLiteral("Pause speak"));

    // From the paused state the call resumes, so even a null text is accepted here.
    speech.speak(QString(), QString());
    EXPECT_EQ(voice->calls.last(), QStringLiteral("resume"));
    voice->report(SpeechVoice::State::Speaking);
    voice->report(SpeechVoice::State::Ready); // spoken to its end
    EXPECT_EQ(speech.iconName(), QStringLiteral("speaker.wave.2"));
}

TEST_F(SpeechSynthesizerTest, AnEmptyTextStartsNothingAndAFailureLeavesItReady)
{
    SpeechSynthesizer speech;
    // Text made only of spaces counts as empty and never reaches the voice.
    speech.speak(QStringLiteral("  "), QStringLiteral("en"));
    EXPECT_TRUE(voice->calls.isEmpty());
    speech.speak(QStringLiteral("Hi"), QString());
    voice->report(SpeechVoice::State::Ready); // the voice could not start
    EXPECT_EQ(speech.speechState(), SpeechSynthesizer::SpeechState::Ready);
}

// A plain TEST rather than the fixture, so no factory is installed and the synthesizer gets no
// voice.
TEST(SpeechSynthesizer, WithoutAVoiceTheControlIsUnavailable)
{
    SpeechSynthesizer speech;
    EXPECT_FALSE(speech.available());
    EXPECT_FALSE(SpeechSynthesizer::unavailableReason().isEmpty());
    speech.speak(QStringLiteral("Hi"), QStringLiteral("en")); // nothing to do, nothing breaks
    EXPECT_EQ(speech.speechState(), SpeechSynthesizer::SpeechState::Ready);
}

} // namespace
} // namespace velmora
