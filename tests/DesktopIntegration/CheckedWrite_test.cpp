// The check that tells whether a text landed in another application's field,
// against fields that report their text the ways real toolkits do (see
// FakeField): each write ends with the text once in the field, or with the
// field as it was or as it took the text once, the outcome saying which, and
// never a second write over a text that landed.
#include "support/Await.h"
#include "support/FakeField.h"

#include "DesktopIntegration/CheckedWrite.h"
#include "DesktopIntegration/TextUnits.h"
#include "DesktopIntegration/WriteRoads.h"

#include <gtest/gtest.h>

#include <tuple>

namespace velmora {
namespace {

using test::FakeField;

// What a person dictates and a model answers: accents, an emoji, CJK, a dash, a line break.
const QString kText = QStringLiteral("Grüße 😀 世界 — ok\nzweite Zeile");
// The same as an answer streams it, in pieces cut after the emoji and inside a word.
const QStringList kPieces = {QStringLiteral("Grüße 😀"), QStringLiteral(" 世界 —"), QStringLiteral(" ok\nzwei"),
                             QStringLiteral("te Zeile")};

struct UnitSpan {
    const char *name;
    QString raw;
    int units;
    std::optional<OffsetUnit> unit;
};

class UnitOfASpan : public ::testing::TestWithParam<UnitSpan> {};

TEST_P(UnitOfASpan, ShowsWhereTheTextHasCharactersOutsideTheBmp)
{
    EXPECT_EQ(TextUnits::unitOfSpan(GetParam().raw, GetParam().units), GetParam().unit);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, UnitOfASpan,
    ::testing::Values(UnitSpan{"Utf16", QStringLiteral("a😀b"), 4, OffsetUnit::Utf16},
                      UnitSpan{"CodePoints", QStringLiteral("a😀b"), 3, OffsetUnit::CodePoint},
                      UnitSpan{"FillerAfterTheEmoji", QStringLiteral("a😀\uFEFFb"), 4, OffsetUnit::Utf16},
                      UnitSpan{"OnlyTheBmpTellsNothing", QStringLiteral("Grüße 世界"), 8, std::nullopt},
                      UnitSpan{"NeitherFits", QStringLiteral("a😀b"), 7, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TextUnits, OffsetsPastTheEndAndALeadingMarkStayInTheText)
{
    EXPECT_EQ(TextUnits::indexOf(OffsetUnit::CodePoint, QStringLiteral("a😀"), 7), 3);
    EXPECT_EQ(TextUnits::indexOf(OffsetUnit::Utf16, QStringLiteral("a😀"), 7), 3);
    EXPECT_EQ(TextUnits::rawIndexOf(OffsetUnit::Utf16, QStringLiteral("a😀\uFEFFb"), 3), 4);
    // A mark at the start follows no character outside the BMP: it is text.
    EXPECT_EQ(TextUnits::withoutFillers(QStringLiteral("\uFEFFa😀\uFEFF")), QStringLiteral("\uFEFFa😀"));
}

TEST(ComparableText, LeavesOutOnlyWhatToolkitsAdd)
{
    using TextUnits::comparable;
    EXPECT_EQ(comparable(QStringLiteral("a😀\uFEFF\u200Bb\uFFFC")), comparable(QStringLiteral("a😀b")));
    EXPECT_EQ(comparable(QStringLiteral("one\r\ntwo\u2029three\u00A0four")), QStringLiteral("one two three four"));
    EXPECT_EQ(comparable(QStringLiteral("\n one  \n")), QStringLiteral("one"));
    EXPECT_NE(comparable(QStringLiteral("Grüße")), comparable(QStringLiteral("Gruße")));
    EXPECT_NE(comparable(QStringLiteral("ab")), comparable(QStringLiteral("a b")));
}

// A field that behaves one way, the roads tried there and how it ends.
struct Field {
    const char *name;
    FakeField::Behaviour behaviour;
    std::vector<WriteRoad> roads;
    WriteOutcome outcome;
    enum class Ends { withTheTextOnce, asItWas, withWhatItMadeOfTheTextOnce } ends;
    // Where an answer streamed in pieces goes other roads (none: the same).
    std::vector<WriteRoad> streamedRoads = {};
};

enum class Place { caretInTheMiddle, overASelection };

constexpr auto Once = Field::Ends::withTheTextOnce;
constexpr auto AsItWas = Field::Ends::asItWas;
constexpr auto AsItTookIt = Field::Ends::withWhatItMadeOfTheTextOnce;
using Road = WriteRoad;
using Outcome = WriteOutcome;

QString autocorrected(const QString &text)
{
    return QString(text).replace(QStringLiteral("ok"), QStringLiteral("OK"));
}

QString doubled(const QString &text)
{
    return text + text;
}

const QString kBefore = QStringLiteral("Note: old end");
// Where the text goes: after "Note:", or over "old".
TextRange rangeOf(Place place)
{
    return place == Place::caretInTheMiddle ? TextRange{5, 0} : TextRange{6, 3};
}

QString with(const QString &written, TextRange range)
{
    return QString(kBefore).replace(range.location, range.length, written);
}

// Consecutive writes by one road count once (a streamed answer writes piece by piece).
std::vector<WriteRoad> roadsTried(const std::vector<WriteRoad> &writes)
{
    std::vector<WriteRoad> roads;
    for (WriteRoad road : writes)
        if (roads.empty() || roads.back() != road)
            roads.push_back(road);
    return roads;
}

std::shared_ptr<FakeField> makeField(const Field &c, TextRange range)
{
    auto field = std::make_shared<FakeField>(c.behaviour);
    field->content = kBefore;
    field->setSelection(range);
    return field;
}

// What the field makes of a text written into it.
QString taken(const Field &c, FakeField &field, const QString &text)
{
    const QString adapted = textForField(field, text);
    return c.behaviour.takes ? c.behaviour.takes(adapted) : adapted;
}

// A fake field shows a write at once: no need to wait for one that never shows.
WriteOptions quick()
{
    WriteOptions options;
    options.accessibleBound = std::chrono::milliseconds(20);
    options.keyBound = std::chrono::milliseconds(20);
    return options;
}

class Dictations : public ::testing::TestWithParam<std::tuple<Field, Place>> {};

TEST_P(Dictations, LandOnceOrAreKeptAndSaid)
{
    const auto &[c, place] = GetParam();
    const TextRange range = rangeOf(place);
    const std::shared_ptr<FakeField> field = makeField(c, range);
    const WriteReport report = test::await(writeChecked(field, kText, quick()));

    EXPECT_EQ(field->roads, c.roads);
    EXPECT_EQ(report.outcome, c.outcome);
    switch (c.ends) {
    case Once:
        EXPECT_EQ(field->content, with(textForField(*field, kText), range));
        break;
    case AsItWas:
        EXPECT_EQ(field->content, kBefore);
        break;
    case AsItTookIt:
        EXPECT_EQ(field->content, with(taken(c, *field, kText), range));
        break;
    }
    // The user's clipboard comes back, except where the text went nowhere
    // (the window says it is on the clipboard then).
    EXPECT_EQ(field->clipboardNow, c.outcome == Outcome::notLanded ? kText : field->usersClipboard);
}

class StreamedAnswers : public ::testing::TestWithParam<Field> {};

// An inline answer goes after its command, at the caret.
TEST_P(StreamedAnswers, LandOnceOrAreKeptAndSaid)
{
    const Field &c = GetParam();
    const TextRange range = rangeOf(Place::caretInTheMiddle);
    const std::shared_ptr<FakeField> field = makeField(c, range);
    const std::shared_ptr<StreamedWrite> writer = StreamedWrite::create(field, range.location, quick());
    for (const QString &piece : kPieces)
        writer->append(piece);
    const WriteReport report = test::await(writer->finish());

    EXPECT_EQ(roadsTried(field->roads), c.streamedRoads.empty() ? c.roads : c.streamedRoads);
    EXPECT_EQ(report.outcome, c.outcome);
    // The field holds the first pieces, each once and in order, as it took them.
    QString went;
    int written = -1;
    for (int k = 0; k <= kPieces.size(); ++k) {
        if (field->content == with(went, range))
            written = k;
        if (k < kPieces.size())
            went += taken(c, *field, kPieces[k]);
    }
    ASSERT_GE(written, 0) << field->content.toStdString();
    switch (c.ends) {
    case Once:
        EXPECT_EQ(written, kPieces.size());
        EXPECT_TRUE(writer->unwritten().isEmpty());
        break;
    case AsItWas:
        EXPECT_EQ(written, 0);
        EXPECT_EQ(writer->unwritten(), textForField(*field, kText));
        break;
    case AsItTookIt:
        // What went in before the field showed it in a form of its own; the
        // whole answer is shown with Copy.
        EXPECT_GE(written, 1);
        EXPECT_EQ(writer->unwritten(), textForField(*field, kText));
        break;
    }
    EXPECT_EQ(field->clipboardNow, field->usersClipboard);
}

// A field that stops taking the inserts halfway through an answer: what was
// written since its last good check goes by the next road at the end, and the
// answer stands in the field once, in full.
TEST(StreamedAnswer, PiecesAFieldStoppedTakingGoByTheNextRoadAtTheEnd)
{
    const TextRange range = rangeOf(Place::caretInTheMiddle);
    auto field = std::make_shared<FakeField>();
    field->content = kBefore;
    field->setSelection(range);
    const std::shared_ptr<StreamedWrite> writer = StreamedWrite::create(field, range.location, quick());
    writer->append(kPieces[0]);
    ASSERT_TRUE(test::spinUntil([&] { return field->content == with(kPieces[0], range); }));
    test::spinFor(std::chrono::milliseconds(50)); // its check is done; the next comes at the interval
    field->behaviour.insertLands = false;
    for (qsizetype k = 1; k < kPieces.size(); ++k)
        writer->append(kPieces[k]);
    const WriteReport report = test::await(writer->finish());
    EXPECT_EQ(report.outcome, Outcome::landed);
    EXPECT_EQ(field->content, with(textForField(*field, kText), range));
    EXPECT_EQ(roadsTried(field->roads), (std::vector<WriteRoad>{Road::accessibility, Road::paste}));
    EXPECT_TRUE(writer->unwritten().isEmpty()) << writer->unwritten().toStdString();
}

constexpr OffsetUnit Utf16 = OffsetUnit::Utf16;
constexpr OffsetUnit CodePoint = OffsetUnit::CodePoint;

const auto kFields = ::testing::Values(
    // LibreOffice, Firefox: UTF-16 offsets where the toolkit's name says code points.
    Field{"Utf16TakenForCodePoints", {.unit = Utf16, .guessed = CodePoint}, {Road::accessibility},
          Outcome::landed, Once},
    Field{"CodePointsTakenForUtf16", {.unit = CodePoint, .guessed = Utf16}, {Road::accessibility},
          Outcome::landed, Once},
    // Firefox: an insert over the bus answered and ignored, a filler after the emoji.
    Field{"FillerAfterTheEmoji",
          {.insertLands = false, .unit = Utf16, .guessed = CodePoint, .fillers = true},
          {Road::accessibility, Road::paste},
          Outcome::landed,
          Once},
    // Kate: Text without EditableText.
    Field{"TextWithoutEditableText", {.offersEditableText = false}, {Road::paste}, Outcome::landed, Once},
    // Chromium: a line per object, each shown as U+FFFC in the block's text.
    Field{"AnObjectPerLine", {.offersEditableText = false, .unit = CodePoint, .objectPerLine = true},
          {Road::paste}, Outcome::landed, Once},
    Field{"AnObjectPerLineThatCannotBeRead",
          {.offersEditableText = false, .objectPerLine = true, .objectsReadable = false},
          {Road::paste},
          Outcome::unconfirmed,
          AsItTookIt},
    // A field that makes something else of the text (an editor's
    // autocorrection, or one that writes it twice): never written again.
    Field{"TakesItInAFormOfItsOwn", {.takes = autocorrected}, {Road::accessibility}, Outcome::unconfirmed,
          AsItTookIt},
    Field{"TakesItTwice", {.offersEditableText = false, .takes = doubled}, {Road::paste},
          Outcome::unconfirmed, AsItTookIt},
    Field{"PasteNotTakenThenTyped", {.insertLands = false, .pasteTaken = false},
          {Road::accessibility, Road::paste, Road::typing}, Outcome::landed, Once},
    // A busy application answers a read of the field it showed a moment ago
    // only after the bus's limit, before the write or after it: the text
    // still goes over the bus, checked. A hung one is a field that cannot be read.
    Field{"ABusyFieldAnswersAReadLate", {.lateReads = 2}, {Road::accessibility}, Outcome::landed, Once},
    Field{"ABusyFieldAnswersAReadOfTheWriteLate", {.lateReadsAfterWrite = 3}, {Road::accessibility},
          Outcome::landed, Once},
    Field{"AHungFieldAnswersNoRead", {.lateReads = 1000, .answersAfter = std::chrono::hours(1)}, {Road::paste},
          Outcome::unchecked, Once},
    Field{"NotOnTheBusPasteTaken", {.onBus = false}, {Road::paste}, Outcome::unchecked, Once},
    Field{"NotOnTheBusPasteNotTakenThenTyped", {.onBus = false, .pasteTaken = false},
          {Road::paste, Road::typing}, Outcome::unchecked, Once},
    // xterm: never Ctrl+V, never a line break.
    Field{"TerminalNotOnTheBus", {.onBus = false, .terminal = true}, {Road::typing}, Outcome::unchecked,
          Once},
    // A VTE terminal on the bus: read back; its own paste key where keys
    // cannot type the text (a Wayland layout without an emoji).
    Field{"TerminalOnTheBus", {.offersEditableText = false, .terminal = true}, {Road::typing},
          Outcome::landed, Once},
    Field{"TerminalOnTheBusWhereKeysCannotTypeIt", {.offersEditableText = false, .canType = false, .terminal = true},
          {Road::paste}, Outcome::landed, Once},
    Field{"TerminalNotOnTheBusWhereKeysCannotTypeIt", {.onBus = false, .canType = false, .terminal = true}, {},
          Outcome::notLanded, AsItWas},
    // A Wayland window that is not on the bus, which may be a terminal: keys
    // where they can type the text, else a paste.
    Field{"AWindowOfUnknownKind", {.onBus = false, .kindKnown = false}, {Road::typing}, Outcome::unchecked, Once},
    Field{"AWindowOfUnknownKindWhereKeysCannotTypeIt", {.onBus = false, .canType = false, .kindKnown = false},
          {Road::paste}, Outcome::unchecked, Once},
    Field{"NoRoadLands", {.insertLands = false, .pasteLands = false, .typingLands = false},
          {Road::accessibility, Road::paste, Road::typing}, Outcome::notLanded, AsItWas},
    Field{"KeysGoElsewhere", {.insertLands = false, .keysReach = false}, {Road::accessibility},
          Outcome::notLanded, AsItWas});

INSTANTIATE_TEST_SUITE_P(Toolkits, Dictations, ::testing::Combine(kFields, ::testing::Values(Place::caretInTheMiddle, Place::overASelection)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name)
                                    + (std::get<1>(info.param) == Place::caretInTheMiddle ? "_AtTheCaret" : "_OverASelection");
                         });

INSTANTIATE_TEST_SUITE_P(Toolkits, StreamedAnswers, kFields, [](const auto &info) { return std::string(info.param.name); });

// LibreOffice: the field is the caret's paragraph, and a line break written
// into it starts the next one. The text lands once and is confirmed, in a
// short paragraph and in one that goes on well past what the check reads
// around the caret, whichever part of the split paragraph keeps the field's
// object: where the paragraph goes on past the caret for longer than before
// it, LibreOffice keeps the object with the end and gives the start a new
// object before it. A text the document took in a form of its own is said as
// unchecked there too, and is not written again.
TEST(ParagraphOfADocument, TakesATextWithALineBreakOnceAndConfirmsIt)
{
    const QString tail = QStringLiteral(" and the paragraph goes on with more words than the check reads at once.");
    struct Case {
        const char *name;
        QString before;
        bool splitKeepsEnd;
        std::function<QString(const QString &)> takes;
        WriteOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"a short paragraph", kBefore, false, {}, Outcome::landed},
        {"a long paragraph", kBefore + tail, false, {}, Outcome::landed},
        {"a short paragraph whose object keeps its end", kBefore, true, {}, Outcome::landed},
        {"a long paragraph whose object keeps its end", kBefore + tail, true, {}, Outcome::landed},
        {"a paragraph whose object keeps its end, autocorrected", kBefore + tail, true, autocorrected,
         Outcome::unconfirmed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto field = std::make_shared<FakeField>(FakeField::Behaviour{
            .unit = Utf16, .guessed = CodePoint, .paragraphPerLine = true, .splitKeepsEnd = c.splitKeepsEnd, .takes = c.takes});
        field->content = QStringLiteral("Title\n") + c.before + QStringLiteral("\nLast line");
        field->setSelection({6 + 5, 0}); // after "Note:"
        const WriteReport report = test::await(writeChecked(field, kText, quick()));
        EXPECT_EQ(report.outcome, c.outcome);
        const QString taken = c.takes ? c.takes(kText) : kText;
        EXPECT_EQ(field->content, QStringLiteral("Title\n") + QString(c.before).insert(5, taken) + QStringLiteral("\nLast line"));
        EXPECT_EQ(field->roads.size(), 1u) << "written once";
        EXPECT_EQ(field->clipboardNow, field->usersClipboard);
    }
}

// A busy application shows a write over the bus a moment later: the check
// waits for it, and no other road writes the text a second time.
TEST(BusyField, ShowsTheTextOnceWhenItShowsItLate)
{
    WriteOptions patient;
    patient.accessibleBound = std::chrono::seconds(5);
    for (const Place place : {Place::caretInTheMiddle, Place::overASelection}) {
        SCOPED_TRACE(place == Place::caretInTheMiddle ? "at the caret" : "over a selection");
        const TextRange range = rangeOf(place);
        auto field = std::make_shared<FakeField>(FakeField::Behaviour{.showsAfter = std::chrono::milliseconds(80)});
        field->content = kBefore;
        field->setSelection(range);
        const WriteReport report = test::await(writeChecked(field, kText, patient));
        EXPECT_EQ(report.outcome, Outcome::landed);
        EXPECT_EQ(field->roads, std::vector<WriteRoad>{Road::accessibility});
        test::spinFor(std::chrono::milliseconds(200));
        EXPECT_EQ(field->content, with(kText, range));
    }
}

} // namespace
} // namespace velmora
