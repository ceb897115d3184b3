// The translation screen's speech buttons with the application's system voice
// on a private sound server (a null sink as the speakers): what a button shows
// is what the voice really does.
#include "Velmora/Shell/SpeechServices.h"
#include "Velmora/Translation/SpeechSynthesizer.h"

#include "../Speech/SoundServer.h"
#include "support/Await.h"
#include "support/qml/QmlHarness.h"

#include <QProcess>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using State = SpeechSynthesizer::SpeechState;

// Long enough to be paused and resumed while it sounds (a few seconds).
const QString sentence = QStringLiteral("The system voice reads this translation aloud, and the button shows what it does.");

class SpeechButtonTest : public testing::Test {
protected:
    // One sound server for the program: the voice's engine lives as long as
    // the process, and so does its connection to the server.
    static inline test::SoundServer *server = nullptr;
    static void SetUpTestSuite()
    {
        server = new test::SoundServer;
        installSpeechServices();
    }
    static void TearDownTestSuite()
    {
        SpeechSynthesizer::setVoiceFactory({});
        delete std::exchange(server, nullptr);
    }

    QmlHarness h;

    void SetUp() override
    {
        ASSERT_TRUE(server->ready()) << server->log().toStdString();
        ASSERT_TRUE(h.loadData(QByteArray(R"(
            import QtQuick
            import Velmora.Translation
            Row {
                property string sentence
                SpeechButton { objectName: "first"; speechText: sentence; languageIdentifier: "en-US" }
                SpeechButton { objectName: "second"; speechText: "Second button."; languageIdentifier: "en" }
                SpeechButton { objectName: "blank"; speechText: "  "; languageIdentifier: "en-US" }
                Loader {
                    objectName: "passing"
                    sourceComponent: SpeechButton { objectName: "passingButton"; speechText: "Hi."; languageIdentifier: "en" }
                }
            })"),
                               {{QStringLiteral("sentence"), sentence}}, QSize(200, 40)))
            << h.errors().toStdString();
        // A window of Xvfb's is exposed a moment after it is shown.
        ASSERT_TRUE(test::spinUntil([&] { return h.waitForFrame(); }));
        ASSERT_TRUE(button("first")->isEnabled()) << "the flite voice (run scripts/setup.sh)";
    }
    void TearDown() override
    {
        // The buttons stop their voice as they go; the engine settles before the next test.
        h.loadData("import QtQuick\nItem {}");
        test::spinFor(std::chrono::milliseconds(100));
    }

    QQuickItem *button(const char *name) { return h.find<QQuickItem>(QString::fromLatin1(name)); }
    static QObject *speech(QQuickItem *button) { return button->property("speechModel").value<QObject *>(); }
    static State state(QQuickItem *button) { return State(speech(button)->property("speechState").toInt()); }
    static QString icon(QQuickItem *button) { return speech(button)->property("iconName").toString(); }
    bool becomes(QQuickItem *button, State wanted, std::chrono::seconds within = std::chrono::seconds(20))
    {
        return test::spinUntil([&] { return state(button) == wanted; }, within);
    }
    // Streams playing on the null sink that is the speakers, as the sound server lists them.
    static int playingStreams()
    {
        QProcess tool;
        tool.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs"), QStringLiteral("short")});
        if (!tool.waitForFinished(5000))
            return -1;
        int streams = 0;
        for (const QByteArray &line : tool.readAllStandardOutput().split('\n'))
            streams += line.trimmed().isEmpty() ? 0 : 1;
        return streams;
    }
};

TEST_F(SpeechButtonTest, SpeaksPausesResumesAndIsReadyWhenTheVoiceEnds)
{
    QQuickItem *first = button("first");
    EXPECT_EQ(icon(first), QStringLiteral("speaker.wave.2"));
    h.click(first);
    ASSERT_TRUE(becomes(first, State::Speaking));
    EXPECT_EQ(icon(first), QStringLiteral("pause.fill"));
    EXPECT_TRUE(test::spinUntil([] { return playingStreams() > 0; })) << "the voice sounds on the speakers";

    h.click(first);
    ASSERT_TRUE(becomes(first, State::Paused));
    EXPECT_EQ(icon(first), QStringLiteral("play.fill"));
    h.click(first);
    ASSERT_TRUE(becomes(first, State::Speaking));

    ASSERT_TRUE(becomes(first, State::Ready, std::chrono::seconds(60))) << "spoken to its end";
    EXPECT_EQ(icon(first), QStringLiteral("speaker.wave.2"));
}

TEST_F(SpeechButtonTest, StoppedWhileSpeakingItIsReadyAgain)
{
    QQuickItem *first = button("first");
    h.click(first);
    ASSERT_TRUE(becomes(first, State::Speaking));
    QMetaObject::invokeMethod(speech(first), "stop");
    ASSERT_TRUE(becomes(first, State::Ready));
    // A new click speaks from the start, and stops while paused too.
    h.click(first);
    ASSERT_TRUE(becomes(first, State::Speaking));
    h.click(first);
    ASSERT_TRUE(becomes(first, State::Paused));
    QMetaObject::invokeMethod(speech(first), "stop");
    EXPECT_TRUE(becomes(first, State::Ready));
}

TEST_F(SpeechButtonTest, ABlankTextStartsNothingAndStopsNothing)
{
    QQuickItem *first = button("first");
    QQuickItem *blank = button("blank");
    h.click(blank);
    test::spinFor(std::chrono::milliseconds(400));
    EXPECT_EQ(state(blank), State::Ready);

    h.click(first);
    ASSERT_TRUE(becomes(first, State::Speaking));
    h.click(blank);
    test::spinFor(std::chrono::milliseconds(400));
    EXPECT_EQ(state(blank), State::Ready);
    EXPECT_EQ(state(first), State::Speaking) << "the voice goes on with the first text";
}

TEST_F(SpeechButtonTest, AButtonThatGoesAwayIdleLeavesTheNextOneSpeaking)
{
    // The last button that spoke leaves the screen while nothing sounds (its
    // card is removed): the next text is spoken, not cut off as it starts.
    QQuickItem *passing = button("passingButton");
    h.click(passing);
    ASSERT_TRUE(becomes(passing, State::Speaking));
    ASSERT_TRUE(becomes(passing, State::Ready, std::chrono::seconds(60)));
    h.find<QObject>(QStringLiteral("passing"))->setProperty("active", false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QQuickItem *first = button("first");
    h.click(first);
    ASSERT_TRUE(becomes(first, State::Speaking));
    test::spinFor(std::chrono::milliseconds(800));
    EXPECT_EQ(state(first), State::Speaking);
    EXPECT_GT(playingStreams(), 0);
}

TEST_F(SpeechButtonTest, TheVoiceTakenByAnotherButtonLeavesTheFirstReady)
{
    // One system voice speaks at a time: the button whose text it gave up shows so.
    QQuickItem *first = button("first");
    QQuickItem *second = button("second");
    h.click(first);
    ASSERT_TRUE(becomes(first, State::Speaking));
    h.click(second);
    ASSERT_TRUE(becomes(second, State::Speaking));
    EXPECT_EQ(state(first), State::Ready);
    ASSERT_TRUE(becomes(second, State::Ready, std::chrono::seconds(60)));
    EXPECT_EQ(state(first), State::Ready);
}

} // namespace
} // namespace velmora
