// The caret of a streaming text: which of the four states shows what, and
// how the blink restarts.
#include "Velmora/Components/PrintingTextState.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace velmora;

TEST(PrintingText, StatesShowWhatTheyShould)
{
    struct Row {
        const char *text;
        bool streaming;
        bool shown;
        bool caret;
    };
    const Row rows[] = {
        {"", false, false, false},         // idle: nothing at all
        {"", true, true, true},            // waiting: the caret alone
        {"Hello", true, true, true},       // streaming
        {"Final.", false, true, false},    // finished: text, caret space kept but empty
    };
    for (const Row &row : rows) {
        PrintingTextState state;
        state.setText(QString::fromUtf8(row.text));
        state.setStreaming(row.streaming);
        EXPECT_EQ(state.shown(), row.shown) << row.text << row.streaming;
        EXPECT_EQ(state.caretVisible(), row.caret) << row.text << row.streaming;
    }
}

TEST(PrintingText, CaretBlinksAndRestartsVisible)
{
    PrintingTextState state;
    state.setBlinkInterval(20);
    QSignalSpy caret(&state, &PrintingTextState::caretVisibleChanged);
    state.setStreaming(true);
    EXPECT_TRUE(state.caretVisible());
    ASSERT_TRUE(caret.wait(5000)); // the visible half ends
    EXPECT_FALSE(state.caretVisible());
    ASSERT_TRUE(caret.wait(5000));
    EXPECT_TRUE(state.caretVisible());

    // Ending the stream in the visible half hides the caret at once; starting
    // again shows it at once.
    state.setStreaming(false);
    EXPECT_FALSE(state.caretVisible());
    state.setStreaming(true);
    EXPECT_TRUE(state.caretVisible());
    // Ending it in the hidden half keeps it hidden; no blink runs afterwards.
    ASSERT_TRUE(caret.wait(5000));
    EXPECT_FALSE(state.caretVisible());
    state.setStreaming(false);
    caret.clear();
    EXPECT_FALSE(caret.wait(100));
    EXPECT_FALSE(state.caretVisible());
}

TEST(PrintingText, NoBlinkWhileHiddenAndAFreshStartWhenShownAgain)
{
    PrintingTextState state;
    state.setBlinkInterval(20);
    QSignalSpy caret(&state, &PrintingTextState::caretVisibleChanged);
    state.setStreaming(true);
    ASSERT_TRUE(caret.wait(5000)); // in the hidden half
    EXPECT_FALSE(state.caretVisible());

    state.setInView(false);
    EXPECT_FALSE(state.blinking());
    caret.clear();
    EXPECT_FALSE(caret.wait(100));

    state.setInView(true);
    EXPECT_TRUE(state.blinking());
    EXPECT_TRUE(state.caretVisible());
    // Not streaming: shown again, still no blink.
    state.setStreaming(false);
    state.setInView(false);
    state.setInView(true);
    EXPECT_FALSE(state.blinking());
}
