// The per-message block model: blocks by kind, the streaming pace, rows that
// stay as they are while a reply grows, highlighting that follows the code.
#include "GeneratedMarkdown.h"
#include "RenderingSupport.h"

#include "Velmora/MessageRendering/MessageBlockModel.h"

#include "support/QtPrinters.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using Kind = MessageBlockModel::Kind;

namespace {

class MessageBlockModelTest : public ::testing::Test {
protected:
    MessageBlockModelTest() { model.setRefreshIntervals(std::chrono::milliseconds(1), std::chrono::milliseconds(1)); }

    QList<Kind> kinds() const
    {
        QList<Kind> out;
        for (int i = 0; i < model.count(); ++i)
            out.append(model.kind(i));
        return out;
    }

    QVariant role(int row, MessageBlockModel::Role role) const { return model.data(model.index(row), role); }

    // Waits until the block shows its code highlighted.
    bool waitForHighlighting(int row)
    {
        QSignalSpy changed(&model, &MessageBlockModel::rendered);
        for (int i = 0; i < 100; ++i) {
            const AttributedString text = model.text(row).joined();
            const bool highlighted = std::any_of(text.runs().cbegin(), text.runs().cend(), [](const auto &r) {
                return r.attributes.color == TextColor::CodeKeyword;
            });
            if (highlighted && text.string() == role(row, MessageBlockModel::CodeRole).toString())
                return true;
            changed.wait(5000);
        }
        return false;
    }

    FakeFormulas formulas;
    FormulaNotifier notifier;
    MarkdownParser parser{&formulas};
    MessageBlockModel model{parser, &notifier};
};

} // namespace

TEST_F(MessageBlockModelTest, BlocksByKind)
{
    model.setMarkdown(QStringLiteral("Intro **text**.\n\n```python\nif x:\n    pass\n```\n\nMiddle.\n\n"
                                     "- item\n\n  ```\n  nested code\n  ```\n- after\n\n"
                                     "| a | b |\n|---|---|\n| 1 | 2 |\n\n$$x^2$$\n\n> quote\n\nEnd."));
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::Text, Kind::Code, Kind::Text, Kind::Code, Kind::Text, Kind::Table,
                                    Kind::Formula, Kind::Quote, Kind::Text}));
    EXPECT_EQ(model.text(0).plainText(), QStringLiteral("Intro text."));
    EXPECT_EQ(role(1, MessageBlockModel::CodeRole).toString(), QStringLiteral("if x:\n    pass"));
    EXPECT_EQ(role(1, MessageBlockModel::LanguageRole).toString(), QStringLiteral("python"));
    EXPECT_EQ(role(1, MessageBlockModel::IndentRole).toDouble(), 0);
    EXPECT_EQ(model.text(2).plainText(), QStringLiteral("Middle.\n\n\t•\titem"));
    // A code block nested in a list stands apart, labelled "Code", with the list's indent.
    EXPECT_EQ(role(3, MessageBlockModel::CodeRole).toString(), QStringLiteral("nested code"));
    EXPECT_EQ(role(3, MessageBlockModel::LanguageRole).toString(), QStringLiteral("Code"));
    EXPECT_GT(role(3, MessageBlockModel::IndentRole).toDouble(), 0);
    EXPECT_EQ(model.text(4).plainText(), QStringLiteral("\t•\tafter"));
    EXPECT_EQ(model.text(5).plainText(), QStringLiteral("a\nb\n1\n2"));
    EXPECT_EQ(role(6, MessageBlockModel::FormulaRole).toString(), QStringLiteral("x^2\n"));
    EXPECT_GT(role(6, MessageBlockModel::FormulaWidthRole).toDouble(), 0);
    EXPECT_EQ(model.text(7).plainText(), QStringLiteral("quote"));
    EXPECT_EQ(model.text(8).plainText(), QStringLiteral("End."));

    const QHash<int, QByteArray> names = model.roleNames();
    for (const char *name : {"kind", "text", "code", "language", "indent", "formula", "formulaWidth", "formulaHeight"})
        EXPECT_TRUE(names.values().contains(QByteArray(name))) << name;
}

// A row not yet shown takes the height of the lines it will show: a table
// its cells' lines, without the line breaks around them (a table whose first
// cell is empty shows from the next one).
TEST_F(MessageBlockModelTest, RowsNotYetShownAreEstimatedFromTheLinesTheyShow)
{
    const auto estimate = [this](const QString &markdown) {
        model.setMarkdown(markdown);
        EXPECT_EQ(model.count(), 1) << markdown.toStdString();
        return model.estimatedHeight(0, 800);
    };
    const double line = estimate(QStringLiteral("One line."));
    ASSERT_GT(line, 0);
    const struct {
        const char *markdown;
        int lines;
    } cases[] = {
        {"| a | b |\n|---|---|\n| 1 | 2 |", 4},
        {"|   | b |\n|---|---|\n| 1 | 2 |\n\n", 3},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(estimate(QString::fromUtf8(c.markdown)), c.lines * line) << c.markdown;
}

TEST_F(MessageBlockModelTest, ChangesCoalesceAndTheLastOneRenders)
{
    model.setMarkdown(QStringLiteral("Start"));
    QSignalSpy rendered(&model, &MessageBlockModel::rendered);
    QString text = QStringLiteral("Start");
    for (int i = 0; i < 100; ++i) {
        text += QStringLiteral(" word");
        model.setMarkdown(text);
    }
    EXPECT_EQ(model.text(0).plainText(), QStringLiteral("Start")) << "nothing renders before the pause";
    ASSERT_TRUE(rendered.wait(5000));
    EXPECT_EQ(rendered.size(), 1);
    EXPECT_EQ(model.text(0).plainText(), text);

    model.setMarkdown(text + QStringLiteral("!"));
    model.renderNow();
    EXPECT_EQ(model.text(0).plainText(), text + QStringLiteral("!"));
}

TEST_F(MessageBlockModelTest, AGrowingReplyChangesOnlyItsLastBlock)
{
    QString reply = QStringLiteral("# Title\n\nFirst paragraph.\n\n```c\nint a;\n```\n\nSecond");
    model.setMarkdown(reply);
    ASSERT_EQ(model.count(), 3);
    const StyledText firstText = model.text(0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    for (const char *token : {" para", "graph", ".\n\nThird", " one"}) {
        reply += QString::fromLatin1(token);
        model.setMarkdown(reply);
        model.renderNow();
    }
    EXPECT_EQ(model.count(), 3);
    EXPECT_TRUE(inserted.isEmpty());
    // Only the text changed: other roles are not announced (a view would
    // read them all again).
    for (const QList<QVariant> &signal : std::as_const(changed)) {
        const int row = signal.at(0).toModelIndex().row();
        EXPECT_TRUE(row == 2 || row == 1) << "row " << row << " changed";
        EXPECT_EQ(signal.at(2).value<QList<int>>(), QList<int>{MessageBlockModel::TextRole}) << "row " << row;
    }
    EXPECT_EQ(model.text(0).pieces(), firstText.pieces()) << "the first block keeps its objects";
    EXPECT_EQ(model.text(2).plainText(), QStringLiteral("Second paragraph.\n\nThird one"));

    // Any text that does not extend the last one renders at once (a view
    // reused for another message), and a shrunk text loses its surplus blocks.
    model.setMarkdown(QStringLiteral("Only this."));
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(model.text(0).plainText(), QStringLiteral("Only this."));
    model.setMarkdown(QString());
    model.setMarkdown(QStringLiteral("First token"));
    EXPECT_EQ(model.text(0).plainText(), QStringLiteral("First token")) << "the first text of a reply shows at once";
}

TEST_F(MessageBlockModelTest, HighlightingFollowsTheCode)
{
    model.setMarkdown(QStringLiteral("```\nlet a = 1"));
    ASSERT_EQ(model.count(), 1);
    EXPECT_EQ(model.text(0).joined().attributes(0).color, TextColor::Label) << "plain until highlighted";
    // The code grows while the first highlighting runs: the block is highlighted again.
    model.setMarkdown(QStringLiteral("```\nlet a = 1\nreturn a"));
    model.renderNow();
    ASSERT_TRUE(waitForHighlighting(0));
    EXPECT_EQ(model.text(0).plainText(), QStringLiteral("let a = 1\nreturn a"));

    // Lines the block keeps stay highlighted while it grows (the view writes
    // again only the new lines); the new line is plain until highlighted.
    const QList<StyledText::Piece> lines = model.text(0).pieces();
    ASSERT_EQ(lines.size(), 2);
    model.setMarkdown(QStringLiteral("```\nlet a = 1\nreturn a + b"));
    model.renderNow();
    const QList<StyledText::Piece> grown = model.text(0).pieces();
    ASSERT_EQ(grown.size(), 2);
    EXPECT_EQ(grown[0], lines[0]);
    EXPECT_EQ(grown[1]->attributes(0).color, TextColor::Label);
    EXPECT_EQ(model.text(0).plainText(), QStringLiteral("let a = 1\nreturn a + b"));
    ASSERT_TRUE(waitForHighlighting(0));
    EXPECT_EQ(*model.text(0).pieces()[0], *lines[0]);

    // Highlighted code already in the cache shows at once. (Runs still under
    // way would fill the cache while the model below looks.)
    QThreadPool::globalInstance()->waitForDone();
    MessageBlockModel again(parser, &notifier);
    again.setMarkdown(QStringLiteral("```\nlet a = 1\nreturn a\n```"));
    EXPECT_EQ(again.text(0).joined().attributes(0).color, TextColor::CodeKeyword);
    // And so it does in a model given another text (a reused view): one
    // change, highlighted, not the plain code and then the highlighted.
    QSignalSpy changes(&again, &QAbstractItemModel::dataChanged);
    again.setMarkdown(QStringLiteral("```\nlet a = 1\nreturn a + b\n```"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(again.text(0).joined().attributes(0).color, TextColor::CodeKeyword);
}

// A stored reply about to be shown has its code highlighted ahead: its view
// is made with the code highlighted.
TEST_F(MessageBlockModelTest, StoredCodeIsHighlightedAhead)
{
    const QString reply = QStringLiteral("Before.\n\n```\nlet ahead = 2\n```\n\nAfter.");
    MessageBlockModel::highlightAhead(reply, 14, false);
    QThreadPool::globalInstance()->waitForDone();
    MessageBlockModel shown(parser, &notifier);
    shown.setMarkdown(reply);
    ASSERT_EQ(shown.count(), 3);
    EXPECT_EQ(shown.text(1).joined().attributes(0).color, TextColor::CodeKeyword);
}

TEST_F(MessageBlockModelTest, PendingFormulasRenderWhenReady)
{
    QSignalSpy pending(&model, &MessageBlockModel::formulasPendingChanged);
    model.setMarkdown(QStringLiteral("Area \\(later\\) here."));
    EXPECT_TRUE(model.formulasPending());
    EXPECT_EQ(model.text(0).plainText(), QStringLiteral("Area \\(later\\) here."));
    formulas.ready.insert(QStringLiteral("later"));
    Q_EMIT notifier.formulaReady(QStringLiteral("later"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.formulasPending());
    EXPECT_EQ(pending.size(), 2);
    EXPECT_EQ(model.text(0).plainText(), QStringLiteral("Area ") + AttributedString::attachmentCharacter
                                             + QStringLiteral(" here."));

    // A displayed formula shows as a code block until it is ready, then as a
    // formula block: another delegate, so the row is replaced.
    model.setMarkdown(QStringLiteral("Area.\n\n$$later + 1$$\n\nAfter."));
    model.renderNow();
    ASSERT_EQ(kinds(), (QList<Kind>{Kind::Text, Kind::Code, Kind::Text}));
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    formulas.ready.insert(QStringLiteral("later + 1\n"));
    Q_EMIT notifier.formulaReady(QStringLiteral("later + 1\n"));
    QCoreApplication::processEvents();
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::Text, Kind::Formula, Kind::Text}));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.first().at(1).toInt(), 1);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 1);
}

// A formula that finishes late changes only the row that shows it: the rows
// after it are neither rebuilt nor announced (their views and the objects they
// hold stay), whether the row keeps its kind (an inline formula in a
// paragraph) or takes another (a displayed formula, code until ready), and
// the rows end as a fresh rendering of the text.
TEST_F(MessageBlockModelTest, AFormulaReadyLateChangesOnlyItsRow)
{
    struct Case {
        const char *formula;
        int row;
        bool replaced;
    };
    for (const Case &c : {Case{"later inline", 0, false}, Case{"later shown\n", 2, true}}) {
        QString reply = QStringLiteral("Intro with \\(later inline\\).\n\n```c\nint a;\n```\n\n$$later shown$$\n\n");
        for (int i = 0; i < 6; ++i)
            reply += QStringLiteral("Part %1 with $x_%1$.\n\n```c\nint b%1;\n```\n\n$$y_%1$$\n\n> quote %1\n\n").arg(i);
        reply += QStringLiteral("End.");
        formulas.ready.clear();
        MessageBlockModel late(parser, &notifier);
        late.setMarkdown(reply);
        ASSERT_TRUE(late.formulasPending());
        ASSERT_EQ(late.kind(2), Kind::Code);
        // The code is highlighted first (it changes those rows).
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QList<StyledText> before;
        for (int row = 0; row < late.count(); ++row)
            before.append(late.text(row));
        QSignalSpy changed(&late, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&late, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&late, &QAbstractItemModel::rowsInserted);

        const QString formula = QString::fromUtf8(c.formula);
        formulas.ready.insert(formula);
        Q_EMIT notifier.formulaReady(formula);
        QCoreApplication::processEvents();

        for (const QList<QVariant> &signal : std::as_const(changed)) {
            EXPECT_EQ(signal.at(0).toModelIndex().row(), c.row) << c.formula;
            EXPECT_EQ(signal.at(1).toModelIndex().row(), c.row) << c.formula;
        }
        EXPECT_EQ(changed.size(), c.replaced ? 0 : 1) << c.formula;
        for (QSignalSpy *spy : {&removed, &inserted}) {
            ASSERT_EQ(spy->size(), c.replaced ? 1 : 0) << c.formula;
            if (c.replaced) {
                EXPECT_EQ(spy->first().at(1).toInt(), c.row) << c.formula;
                EXPECT_EQ(spy->first().at(2).toInt(), c.row) << c.formula;
            }
        }
        ASSERT_EQ(late.count(), before.size());
        for (int row = c.row + 1; row < late.count(); ++row)
            EXPECT_EQ(late.text(row).pieces(), before[row].pieces()) << c.formula << " row " << row;

        MessageBlockModel fresh(parser, &notifier);
        fresh.setMarkdown(reply);
        ASSERT_EQ(late.count(), fresh.count());
        for (int row = 0; row < fresh.count(); ++row) {
            EXPECT_EQ(late.kind(row), fresh.kind(row)) << row;
            // Code is highlighted on the thread pool, in either model first.
            if (late.kind(row) != Kind::Code) {
                EXPECT_TRUE(late.text(row).joined() == fresh.text(row).joined()) << c.formula << " row " << row;
            }
            EXPECT_EQ(late.text(row).plainText(), fresh.text(row).plainText()) << c.formula << " row " << row;
            for (const auto r : {MessageBlockModel::CodeRole, MessageBlockModel::FormulaRole})
                EXPECT_EQ(late.data(late.index(row), r), fresh.data(fresh.index(row), r)) << row;
        }
    }
}

// Generated documents streamed into the model, with formulas made ready at
// random on the way (rows of other kinds then replace rows in the middle),
// end with the rows of a fresh rendering of the whole text.
TEST_F(MessageBlockModelTest, GeneratedDocumentsStreamToTheRowsOfTheirFreshRendering)
{
    QRandomGenerator random(7);
    auto made = [&](const QString &formula) {
        formulas.ready.insert(formula);
        Q_EMIT notifier.formulaReady(formula);
    };
    for (int doc = 0; doc < 300; ++doc) {
        QString text;
        for (int i = 0; i < 3; ++i)
            text += generatedMarkdown(random) + QStringLiteral("\n\n");
        text.replace(QStringLiteral("x^2"), QStringLiteral("later^%1").arg(doc))
            .replace(QStringLiteral("\\[x\\]"), QStringLiteral("\\[later %1\\]").arg(doc))
            .replace(QStringLiteral("$a$"), QStringLiteral("$later_%1$").arg(doc));
        MessageBlockModel streamed(parser, &notifier);
        for (qsizetype at = 0; at < text.size();) {
            at = std::min(text.size(), at + 1 + qsizetype(random.bounded(40)));
            streamed.setMarkdown(text.left(at));
            streamed.renderNow();
            if (random.bounded(6) == 0 && !formulas.pendingAsked.isEmpty()) {
                made(*formulas.pendingAsked.cbegin());
                formulas.pendingAsked.erase(formulas.pendingAsked.cbegin());
                QCoreApplication::processEvents();
            }
        }
        for (const QString &formula : std::exchange(formulas.pendingAsked, {}))
            made(formula);
        QCoreApplication::processEvents();

        MessageBlockModel fresh(parser, &notifier);
        fresh.setMarkdown(text);
        ASSERT_EQ(streamed.count(), fresh.count()) << text.toStdString();
        for (int row = 0; row < fresh.count(); ++row) {
            ASSERT_EQ(streamed.kind(row), fresh.kind(row)) << row << " of " << text.toStdString();
            if (fresh.kind(row) != Kind::Code) {
                ASSERT_TRUE(streamed.text(row).joined() == fresh.text(row).joined()) << row << " of "
                                                                                       << text.toStdString();
            }
            for (const auto r : {MessageBlockModel::CodeRole, MessageBlockModel::LanguageRole,
                                 MessageBlockModel::IndentRole, MessageBlockModel::FormulaRole})
                ASSERT_EQ(streamed.data(streamed.index(row), r), fresh.data(fresh.index(row), r)) << row;
        }
    }
}

// A reply that goes on as one long paragraph that cannot be cut (an emphasis
// opened early may close at its very end) is rendered on the thread pool once
// its last block is long: the main thread only takes the rows in. Its
// formulas show as they become ready, and the rows end as a fresh rendering.
TEST_F(MessageBlockModelTest, ALongLastBlockRendersAwayFromTheMainThread)
{
    QString paragraph = QStringLiteral("Intro.\n\nA *stray star, then ");
    for (int i = 0; paragraph.size() < MessageBlockModel::kAsyncTail + 4000; ++i)
        paragraph += QStringLiteral("Sentence %1 has $x_%1$ and \\(later\\) in it. ").arg(i);
    model.setMarkdown(paragraph.left(MessageBlockModel::kAsyncTail));
    bool away = false;
    QSignalSpy rendered(&model, &MessageBlockModel::rendered);
    for (qsizetype at = MessageBlockModel::kAsyncTail + 500; at < paragraph.size() + 500; at += 500) {
        rendered.clear();
        model.setMarkdown(paragraph.left(at));
        QElapsedTimer clock;
        clock.start();
        while (rendered.isEmpty() && clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            away = away || model.isRenderingAway();
        }
        ASSERT_FALSE(rendered.isEmpty());
    }
    EXPECT_TRUE(away);
    EXPECT_TRUE(model.formulasPending());

    formulas.ready.insert(QStringLiteral("later"));
    Q_EMIT notifier.formulaReady(QStringLiteral("later"));
    for (int i = 0; i < 20 && model.formulasPending(); ++i)
        rendered.wait(5000);
    EXPECT_FALSE(model.formulasPending());

    MessageBlockModel fresh(parser, &notifier);
    fresh.setMarkdown(paragraph);
    ASSERT_EQ(model.count(), fresh.count());
    for (int row = 0; row < fresh.count(); ++row)
        EXPECT_TRUE(model.text(row).joined() == fresh.text(row).joined()) << row;
}

// A formula made ready in the reply's start while its long last block renders
// away shows at once, in its own row alone: it does not wait for the next
// refresh, which would make every row between it and the growing end again.
TEST_F(MessageBlockModelTest, AFormulaReadyBeforeALongLastBlockShowsAtOnceInItsRowAlone)
{
    QString reply = QStringLiteral("Intro with \\(later early\\).\n\n```c\nint a;\n```\n\nA *stray star, then ");
    for (int i = 0; reply.size() < MessageBlockModel::kAsyncTail + 4000; ++i)
        reply += QStringLiteral("Sentence %1 goes on. ").arg(i);
    model.setMarkdown(reply.left(MessageBlockModel::kAsyncTail));
    QSignalSpy rendered(&model, &MessageBlockModel::rendered);
    for (qsizetype at = MessageBlockModel::kAsyncTail + 500; at < reply.size() + 500; at += 500) {
        rendered.clear();
        model.setMarkdown(reply.left(at));
        QElapsedTimer clock;
        clock.start();
        while ((rendered.isEmpty() || model.isRenderingAway()) && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_FALSE(rendered.isEmpty());
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    ASSERT_TRUE(model.formulasPending());
    const int rows = model.count();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    formulas.ready.insert(QStringLiteral("later early"));
    Q_EMIT notifier.formulaReady(QStringLiteral("later early"));
    QCoreApplication::processEvents();

    EXPECT_EQ(model.text(0).plainText(), QStringLiteral("Intro with ") + AttributedString::attachmentCharacter + QStringLiteral("."));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.first().at(1).toModelIndex().row(), 0);
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_EQ(model.count(), rows);
    EXPECT_FALSE(model.formulasPending());
}

// A formula made ready while the long last block renders away shows in its
// row as soon as that rendering is taken in, not a refresh later.
TEST_F(MessageBlockModelTest, AFormulaReadyWhileTheEndRendersAwayShowsWhenItIsTakenIn)
{
    QString reply = QStringLiteral("Intro with \\(later meanwhile\\).\n\nA *stray star, then\n");
    for (int i = 0; reply.size() < MessageBlockModel::kAsyncTail + 40000; ++i)
        reply += QStringLiteral("sentence %1 goes on,\n").arg(i);
    model.setMarkdown(reply.left(MessageBlockModel::kAsyncTail + 20000));
    model.renderNow();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    ASSERT_TRUE(model.formulasPending());
    // The reply grows: its end renders away, held back until the formula
    // has been made ready meanwhile.
    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore hold;
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([&hold] { hold.acquire(); });
    QSignalSpy rendered(&model, &MessageBlockModel::rendered);
    model.setMarkdown(reply);
    QElapsedTimer clock;
    clock.start();
    while (!model.isRenderingAway() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(model.isRenderingAway());
    formulas.ready.insert(QStringLiteral("later meanwhile"));
    Q_EMIT notifier.formulaReady(QStringLiteral("later meanwhile"));
    QCoreApplication::processEvents();
    hold.release(pool->maxThreadCount());
    ASSERT_TRUE(rendered.wait(5000));
    EXPECT_TRUE(model.text(0).plainText().startsWith(QStringLiteral("Intro with ") + AttributedString::attachmentCharacter
                                                     + QStringLiteral(".\n")));
}

// A reply that ends trimmed of its last white space, as it is stored, ends
// with the rows of a fresh rendering of what was stored, whether its end is a
// long paragraph or short blocks.
TEST_F(MessageBlockModelTest, AReplyEndedTrimmedEndsAsItsFreshRendering)
{
    QString longEnd = QStringLiteral("Intro.\n\n```c\nint a;\n```\n\nA paragraph ");
    for (int i = 0; longEnd.size() < MessageBlockModel::kAsyncTail + 3000; ++i)
        longEnd += QStringLiteral("with sentence %1, ").arg(i);
    QString shortEnd;
    for (int i = 0; i < 30; ++i)
        shortEnd += QStringLiteral("## Part %1\n\nText %1 with `code`.\n\n```c\nint b%1;\n```\n\n").arg(i);
    for (const QString &text : {longEnd + QStringLiteral("end. \n\n"), shortEnd + QStringLiteral("Last.\n\n  \n")}) {
        MessageBlockModel streamed(parser, &notifier);
        streamed.setRefreshIntervals(std::chrono::milliseconds(1), std::chrono::milliseconds(1));
        for (qsizetype at = 0; at < text.size();) {
            at = std::min(text.size(), at + 700);
            streamed.setMarkdown(text.left(at));
            streamed.renderNow();
        }
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        const QString stored = text.trimmed();
        streamed.setMarkdown(stored);
        EXPECT_FALSE(streamed.streaming());
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();

        MessageBlockModel fresh(parser, &notifier);
        fresh.setMarkdown(stored);
        ASSERT_EQ(streamed.count(), fresh.count());
        for (int row = 0; row < fresh.count(); ++row) {
            EXPECT_EQ(streamed.kind(row), fresh.kind(row)) << row;
            EXPECT_EQ(streamed.text(row).plainText(), fresh.text(row).plainText()) << row;
            if (fresh.kind(row) != Kind::Code) {
                EXPECT_TRUE(streamed.text(row).joined() == fresh.text(row).joined()) << row;
            }
        }
    }
}

// Formulas are made ready many at a time: the message renders again once for
// all of those made ready together, not once for each.
TEST_F(MessageBlockModelTest, FormulasMadeReadyTogetherRenderOnce)
{
    QString reply;
    for (int i = 0; i < 40; ++i)
        reply += QStringLiteral("Step %1 with \\(later %1\\).\n\n").arg(i);
    model.setMarkdown(reply);
    ASSERT_TRUE(model.formulasPending());
    QSignalSpy rendered(&model, &MessageBlockModel::rendered);
    for (int i = 0; i < 40; ++i) {
        formulas.ready.insert(QStringLiteral("later %1").arg(i));
        Q_EMIT notifier.formulaReady(QStringLiteral("later %1").arg(i));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(rendered.size(), 1);
    EXPECT_FALSE(model.formulasPending());
}

TEST_F(MessageBlockModelTest, FontSizeRendersAgain)
{
    model.setMarkdown(QStringLiteral("Text"));
    EXPECT_EQ(model.text(0).joined().attributes(0).font->pixelSize, 14);
    model.setFontSize(18);
    EXPECT_EQ(model.text(0).joined().attributes(0).font->pixelSize, 18);
}
