/*
 * Feeds a differ two versions of a text and checks that the second call returns the edits,
 * backspaces first and then an insert, that turn the first version into the second. The first
 * diff() only stores the starting version, so a table row reads as previous, next and expected
 * edits. The rows count backspaces in visible characters, not UTF-16 units, and treat canonically
 * equal spellings as the same text.
 */
#include "DesktopIntegration/TextStreamingDiffer.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Part = TextStreamingDiffer::Part;

QList<Part> backspaces(int n)
{
    // One entry per deleted character: backspaces(2) is a list of two parts, not one part with a
    // count.
    return QList<Part>(n, Part::backspace());
}

// Takes a by value, so the append changes only this copy.
QList<Part> concat(QList<Part> a, const QList<Part> &b)
{
    a.append(b);
    return a;
}

struct DiffCase {
    const char *name;
    QString previous;
    QString next;
    QList<Part> edits;
};

// Three emoji of two UTF-16 units each and two joiners: eight units, yet one character and so one
// backspace.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // man, woman, girl
const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");                          // DE
// The same letter spelled as one code point and as two; the two strings differ in their units but
// are canonically equal.
const QString eAcuteNfc = QStringLiteral("\u00E9");
const QString eAcuteNfd = QStringLiteral("e\u0301");

class DifferTable : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DifferTable, EditsTurnThePreviousVersionIntoTheNext)
{
    const DiffCase &c = GetParam();
    TextStreamingDiffer differ;
    differ.diff(c.previous);
    EXPECT_EQ(differ.diff(c.next), c.edits);
    // Compares exact units, so the new spelling must be stored even when no edit came out, as in
    // PrecomposedEqualsDecomposed.
    EXPECT_EQ(differ.previousValue(), c.next);
}

// Edits can only work at the end of the text. For "Hello" to "Help" the common start is "Hel", so
// two backspaces remove "lo" and "p" is inserted; a changed first character costs all five.
INSTANTIATE_TEST_SUITE_P(
    Versions, DifferTable,
    ::testing::Values(
        DiffCase{"FirstVersion", {}, QStringLiteral("Hel"), {Part::insert(QStringLiteral("Hel"))}},
        DiffCase{"Growing", QStringLiteral("Hel"), QStringLiteral("Hello"), {Part::insert(QStringLiteral("lo"))}},
        DiffCase{"RevisedEnd", QStringLiteral("Hello"), QStringLiteral("Help"),
                 concat(backspaces(2), {Part::insert(QStringLiteral("p"))})},
        DiffCase{"Shorter", QStringLiteral("Hello"), QStringLiteral("Hell"), backspaces(1)},
        DiffCase{"Same", QStringLiteral("Hello"), QStringLiteral("Hello"), {}},
        DiffCase{"Emptied", QStringLiteral("Hello"), {}, backspaces(5)},
        DiffCase{"FirstCharacterRevised", QStringLiteral("hello"), QStringLiteral("Hello"),
                 concat(backspaces(5), {Part::insert(QStringLiteral("Hello"))})},
        DiffCase{"FamilyIsOneCharacter", QStringLiteral("a") + family, QStringLiteral("a"), backspaces(1)},
        DiffCase{"FamilyReplaced", QStringLiteral("a") + family, QStringLiteral("ab"),
                 concat(backspaces(1), {Part::insert(QStringLiteral("b"))})},
        DiffCase{"FlagIsOneCharacter", flag + flag, flag, backspaces(1)},
        DiffCase{"PrecomposedEqualsDecomposed", QStringLiteral("caf") + eAcuteNfd, QStringLiteral("caf") + eAcuteNfc,
                 {}},
        DiffCase{"DecomposedThenMore", QStringLiteral("caf") + eAcuteNfc, QStringLiteral("caf") + eAcuteNfd + u'!',
                 {Part::insert(QStringLiteral("!"))}},
        // The next version joins its first new units onto the last character of the previous one.
        DiffCase{"AccentAddedToTheLastCharacter", QStringLiteral("cafe"), QStringLiteral("cafe\u0301"),
                 concat(backspaces(1), {Part::insert(QStringLiteral("e\u0301"))})},
        DiffCase{"JoinedOntoTheLastCharacter", QStringLiteral("a\U0001F468"), QStringLiteral("a\U0001F468\u200D\U0001F469"),
                 concat(backspaces(1), {Part::insert(QStringLiteral("\U0001F468\u200D\U0001F469"))})},
        DiffCase{"SecondHalfOfAFlag", QStringLiteral("x\U0001F1E9"), QStringLiteral("x") + flag,
                 concat(backspaces(1), {Part::insert(flag)})},
        DiffCase{"FlagsPairFromTheFirst", flag + QStringLiteral("\U0001F1E9"), flag + flag,
                 concat(backspaces(1), {Part::insert(flag)})}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TextStreamingDiffer, ANewDifferStartsFromEmpty)
{
    TextStreamingDiffer differ;
    EXPECT_TRUE(differ.previousValue().isEmpty());
    EXPECT_TRUE(differ.diff({}).isEmpty());
}

} // namespace
} // namespace velmora
