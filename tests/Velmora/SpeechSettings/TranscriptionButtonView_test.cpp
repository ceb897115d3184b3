/*
 * Checks that a transcription button hands its transState on to a label component supplied by its
 * user. A click only emits clicked() and leaves the state alone; the label changes when the test,
 * as the owner, sets the property on the button.
 */
#include "support/qml/QmlHarness.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(TranscriptionButtonView, TheLabelIsDrawnFromTheStateTheOwnerSets)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.SpeechSettings
        TranscriptionButtonView {
            objectName: "button"
            label: Component {
                Text {
                    objectName: "label"
                    property int transState
                    text: ["idle", "recording", "transcripting"][transState]
                }
            }
        }
    )")) << h.errors().toStdString();
    QObject *button = h.find("button");
    ASSERT_TRUE(button);
    QObject *label = h.find("label");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("idle"));

    // A press is only heard: the state is the owner's.
    QSignalSpy clicked(button, SIGNAL(clicked()));
    h.click(qobject_cast<QQuickItem *>(button));
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("idle"));

    // The state indexes the label's list of texts, so 1 gives "recording". Ending on 0 also covers
    // the way back to idle.
    for (const auto &[state, text] : {std::pair{1, "recording"}, std::pair{2, "transcripting"}, std::pair{0, "idle"}}) {
        button->setProperty("transState", state);
        EXPECT_EQ(label->property("text").toString(), QString::fromLatin1(text));
    }
}

} // namespace
