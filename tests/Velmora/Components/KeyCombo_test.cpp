// Which key presses the shortcut recorder accepts, and how it records.
#include "Velmora/Components/KeyComboRecorder.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace velmora;
using namespace std::chrono_literals;

TEST(KeyCombo, AcceptedCombinations)
{
    using M = KeyPressMeaning;
    struct Row {
        int key;
        Qt::KeyboardModifiers mods;
        M meaning;
        const char *text;
    };
    const Row rows[] = {
        {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, M::accept, "Ctrl+Alt+K"},
        {Qt::Key_Space, Qt::MetaModifier, M::accept, "Meta+Space"},
        {Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier, M::accept, "Ctrl+Shift+1"},
        {Qt::Key_F5, Qt::NoModifier, M::accept, "F5"},
        {Qt::Key_F12, Qt::ShiftModifier, M::accept, "Shift+F12"},
        {Qt::Key_K, Qt::NoModifier, M::reject, ""},
        {Qt::Key_K, Qt::ShiftModifier, M::reject, ""},
        {Qt::Key_Control, Qt::ControlModifier, M::ignore, ""},
        {Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier, M::ignore, ""},
        {Qt::Key_Escape, Qt::NoModifier, M::cancel, ""},
        {Qt::Key_Backspace, Qt::NoModifier, M::clear, ""},
        {Qt::Key_Delete, Qt::NoModifier, M::clear, ""},
        {Qt::Key_Tab, Qt::NoModifier, M::ignore, ""},
        {Qt::Key_Escape, Qt::ControlModifier, M::accept, "Ctrl+Esc"},
        {Qt::Key_K, Qt::ControlModifier | Qt::KeypadModifier, M::accept, "Ctrl+K"},
        // Shifted symbols are named by the key that types them; keypad keys by their own names.
        {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, M::accept, "Ctrl+Shift+1"},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, M::accept, "Ctrl+Num++"},
        {Qt::Key_F24, Qt::NoModifier, M::reject, ""},
        {Qt::Key_Delete, Qt::KeypadModifier, M::clear, ""},
    };
    for (const Row &row : rows) {
        const auto verdict = judgeKeyPress(row.key, row.mods);
        EXPECT_EQ(verdict.meaning, row.meaning) << row.key << " " << row.mods.toInt();
        EXPECT_EQ(verdict.combo ? verdict.combo->text() : QString(), QString::fromLatin1(row.text)) << row.key;
    }
}

TEST(KeyCombo, TextFormRoundTrips)
{
    for (const char *text : {"Ctrl+Alt+K", "Meta+Space", "F5", "Double+Ctrl", "Double+Shift", "Ctrl+Num++", "Alt+Num+5"}) {
        const auto combo = KeyCombo::fromText(QString::fromLatin1(text));
        ASSERT_TRUE(combo) << text;
        EXPECT_EQ(combo->text(), QString::fromLatin1(text));
    }
    EXPECT_EQ(KeyCombo::fromText("Double+Ctrl")->displayText(), "Ctrl Ctrl");
    // The recorded form is the stored one: Super is control, Ctrl command.
    const auto stored = KeyCombo::fromText("Meta+Shift+K");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->key, "k");
    EXPECT_EQ(stored->modifiers, KeyCombo::Control | KeyCombo::Shift);
    EXPECT_EQ(KeyCombo::fromText("Double+Alt")->modifiers, KeyCombo::Option);
    for (const char *bad : {"", "Double+Nothing", "Ctrl+K, Ctrl+L", "Nonsense+Keys+Here"})
        EXPECT_FALSE(KeyCombo::fromText(QString::fromLatin1(bad))) << bad;
}

TEST(KeyCombo, RecorderRecordsClearsAndCancels)
{
    KeyComboRecorder recorder;
    auto now = std::chrono::steady_clock::now();
    recorder.setClock([&] { return now; });
    QSignalSpy changes(&recorder, &KeyComboRecorder::didChange);

    // Made without a combination: nothing shown, no clear button; setting one from outside announces nothing.
    EXPECT_TRUE(recorder.displayText().isEmpty());
    EXPECT_FALSE(recorder.showsClearButton());
    recorder.setKeyCombo("Ctrl+K");
    EXPECT_TRUE(recorder.showsClearButton());
    EXPECT_EQ(changes.count(), 0);

    // Keys are used only while recording.
    EXPECT_FALSE(recorder.keyPressed(Qt::Key_L, Qt::ControlModifier));
    recorder.startRecording();
    EXPECT_FALSE(recorder.showsClearButton());
    EXPECT_TRUE(recorder.keyPressed(Qt::Key_Control, Qt::NoModifier));
    EXPECT_EQ(recorder.displayText(), "Ctrl+");
    EXPECT_TRUE(recorder.keyPressed(Qt::Key_L, Qt::ControlModifier)); // refused would keep recording
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.takeFirst().at(0).toString(), "Ctrl+L");
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(recorder.displayText(), "Ctrl+L");

    // A letter alone is refused and recording goes on; Escape stops it and keeps the combination.
    recorder.startRecording();
    EXPECT_TRUE(recorder.keyPressed(Qt::Key_L, Qt::NoModifier));
    EXPECT_TRUE(recorder.recording());
    recorder.keyPressed(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(recorder.keyCombo(), "Ctrl+L");
    EXPECT_EQ(changes.count(), 0);

    // The clear button: no combination, announced.
    recorder.clear();
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes.takeFirst().at(0).toString().isEmpty());
    EXPECT_FALSE(recorder.showsClearButton());

    // A modifier tapped twice quickly is a doubled modifier; slower taps are not.
    recorder.startRecording();
    recorder.keyPressed(Qt::Key_Control, Qt::NoModifier);
    recorder.keyReleased(Qt::Key_Control, Qt::ControlModifier);
    now += 600ms;
    recorder.keyPressed(Qt::Key_Control, Qt::NoModifier);
    recorder.keyReleased(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(changes.count(), 0);
    now += 200ms;
    recorder.keyPressed(Qt::Key_Control, Qt::NoModifier);
    recorder.keyReleased(Qt::Key_Control, Qt::ControlModifier);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.takeFirst().at(0).toString(), "Double+Ctrl");

    // A tap with another key between is no tap.
    recorder.startRecording();
    recorder.keyPressed(Qt::Key_Alt, Qt::NoModifier);
    recorder.keyReleased(Qt::Key_Alt, Qt::AltModifier);
    recorder.keyPressed(Qt::Key_Alt, Qt::NoModifier);
    recorder.keyPressed(Qt::Key_K, Qt::NoModifier | Qt::AltModifier);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.takeFirst().at(0).toString(), "Alt+K");
}
