// The message views in real QML, offscreen: blocks by kind, a streamed reply
// that keeps its finished blocks, the code block's copy button and wheel
// routing, measurement, links and the height observer.
#include "Velmora/MessageRendering/GeometryChangeObserver.h"
#include "Velmora/MessageRendering/HorizontalScrollArea.h"
#include "Velmora/MessageRendering/MessageBlockModel.h"
#include "Velmora/MessageRendering/MessageText.h"
#include "Velmora/MessageRendering/MessageTextSource.h"
#include "Velmora/MessageRendering/StyledTextBinder.h"
#include "Velmora/MessageRendering/TextGeometry.h"
#include "Velmora/Components/PrintingTextState.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Theme/Theme.h"

#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/qml/QmlHarness.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickTextDocument>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QUrl kView(QStringLiteral("qrc:/qt/qml/Velmora/MessageRendering/MessageMarkdownView.qml"));

// The TextEdits below item, in scene order (top to bottom).
QList<QQuickItem *> textEdits(QQuickItem *item)
{
    QList<QQuickItem *> out;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (child->inherits("QQuickTextEdit") && child->isVisible())
            out.append(child);
        out.append(textEdits(child));
    }
    return out;
}

QByteArray printingQml(const char *body)
{
    return QByteArray("import QtQuick\nimport QtQuick.Layouts\nimport Velmora.Theme\nimport Velmora.MessageRendering\n") + body;
}

QString plainText(QQuickItem *edit)
{
    return edit->property("textDocument").value<QQuickTextDocument *>()->textDocument()->toPlainText();
}

// A list holding a message of 300 paragraphs, each followed by a block of
// one line of code: "code N" and what the script expression codeTail gives.
QByteArray longMessageInList(const QByteArray &codeTail = "\"\"")
{
    return R"(
import QtQuick
import Velmora.MessageRendering
Flickable {
    objectName: "list"
    width: 400; height: 300
    contentHeight: view.height
    MessageMarkdownView {
        id: view
        width: 400
        content: {
            let text = ""
            for (let i = 0; i < 300; ++i)
                text += "Paragraph " + i + ", a few words to read.\n\n```\ncode " + i + )"
         + codeTail + R"( + "\n```\n\n"
            return text
        }
    }
})";
}

// That list and the column of its message's blocks, once settled.
struct LongMessage {
    static constexpr int rows = 600;
    QQuickItem *list = nullptr;
    QQuickItem *column = nullptr;

    explicit LongMessage(QmlHarness &h)
    {
        h.settle();
        list = h.find<QQuickItem>(QStringLiteral("list"));
        column = h.find<QQuickItem>(QStringLiteral("blockColumn"));
    }
    // The view the column has for row, or none.
    QQuickItem *viewOf(int row) const
    {
        QQuickItem *view = nullptr;
        QMetaObject::invokeMethod(column, "itemAt", Q_RETURN_ARG(QQuickItem *, view), Q_ARG(int, row));
        return view;
    }
};

// A wheel movement over the middle of an item.
void wheel(QQuickWindow *window, QQuickItem *over, QPoint angleDelta)
{
    const QPointF at = over->mapToScene(QPointF(over->width() / 2, over->height() / 2));
    QWheelEvent event(at, window->mapToGlobal(at.toPoint()), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &event);
}

// The list's position once its wheel animation has moved it (or after 2 s).
qreal scrolled(QQuickItem *list, qreal from)
{
    QDeadlineTimer deadline(2000);
    while (list->property("contentY").toDouble() == from && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return list->property("contentY").toDouble();
}

} // namespace

TEST(MessageViews, ShowEachBlockByItsKind)
{
    QmlHarness h;
    const QString markdown = QStringLiteral("# Title\n\nSome *text* with [a link](https://example.test).\n\n"
                                            "```python\nprint('hi')\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nEnd.");
    ASSERT_TRUE(h.load(kView, {{QStringLiteral("content"), markdown}, {QStringLiteral("width"), 520}}, QSize(560, 600)))
        << h.errors().toStdString();
    h.settle();
    const QList<QQuickItem *> edits = textEdits(h.rootItem());
    ASSERT_EQ(edits.size(), 4) << "title and text, code, table, end";
    EXPECT_EQ(plainText(edits[0]), QStringLiteral("Title\n\nSome text with a link."));
    EXPECT_EQ(plainText(edits[1]), QStringLiteral("print('hi')"));
    EXPECT_TRUE(plainText(edits[2]).contains(QStringLiteral("a")));
    EXPECT_EQ(plainText(edits[3]), QStringLiteral("End."));
    EXPECT_TRUE(edits[0]->property("readOnly").toBool());
    EXPECT_TRUE(edits[0]->property("selectByMouse").toBool());

    // Blocks stack downwards with room between them.
    for (int i = 1; i < edits.size(); ++i)
        EXPECT_GT(edits[i]->mapToScene({0, 0}).y(), edits[i - 1]->mapToScene({0, 0}).y());
    EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("codeLanguage"))->property("text").toString(), QStringLiteral("python"));

    // The copy button copies exactly the code.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    h.click(h.find<QQuickItem>(QStringLiteral("copyButton")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("print('hi')"));
    h.saveShot(QStringLiteral("MessageViews-blocks"));
}

TEST(MessageViews, AStreamedReplyKeepsItsFinishedBlocks)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(kView, {{QStringLiteral("content"), QStringLiteral("First paragraph.")},
                               {QStringLiteral("width"), 480}}, QSize(500, 400)));
    auto *model = h.rootItem()->property("blocks").value<MessageBlockModel *>();
    ASSERT_TRUE(model);
    model->setRefreshIntervals(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    h.settle();
    EXPECT_FALSE(model->streaming()) << "the text it was made with";
    QString reply = QStringLiteral("First paragraph.\n\n```c\nint x;\n```\n\nIntro.\n\nSecond");
    h.rootItem()->setProperty("content", reply);
    model->renderNow();
    EXPECT_TRUE(model->streaming());
    EXPECT_EQ(textEdits(h.rootItem()).size(), 1) << "the blocks a streaming reply adds come over the next frames";
    h.waitForFrame();
    h.settle();
    QList<QQuickItem *> edits = textEdits(h.rootItem());
    ASSERT_EQ(edits.size(), 3);
    QQuickItem *first = edits[0];
    QQuickItem *last = edits[2];
    QTextDocument *lastDocument = last->property("textDocument").value<QQuickTextDocument *>()->textDocument();
    QSignalSpy firstChanged(first->property("textDocument").value<QQuickTextDocument *>()->textDocument(),
                            &QTextDocument::contentsChange);
    QSignalSpy lastChanged(lastDocument, &QTextDocument::contentsChange);
    for (const char *token : {" para", "graph", " grows", "."}) {
        reply += QString::fromLatin1(token);
        h.rootItem()->setProperty("content", reply);
        model->renderNow();
        h.settle();
    }
    edits = textEdits(h.rootItem());
    ASSERT_EQ(edits.size(), 3);
    EXPECT_EQ(edits[0], first) << "the finished block's view stays";
    EXPECT_EQ(edits[1]->property("textDocument").value<QQuickTextDocument *>()->textDocument()->toPlainText(),
              QStringLiteral("int x;"));
    EXPECT_EQ(edits[2], last) << "the growing block's view is updated, not replaced";
    EXPECT_TRUE(firstChanged.isEmpty());
    ASSERT_FALSE(lastChanged.isEmpty());
    // Only the growing paragraph was written again, not the one before it.
    for (const QList<QVariant> &change : std::as_const(lastChanged))
        EXPECT_GE(change.at(0).toInt(), QStringLiteral("Intro.\n\n").size());
    EXPECT_EQ(lastDocument->toPlainText(), QStringLiteral("Intro.\n\nSecond paragraph grows."));
}

// A view of a reply at a width, its model refreshing at once, with one text
// view: the model, that view and its document (null when it is not so).
struct StreamingView {
    MessageBlockModel *model = nullptr;
    QQuickItem *edit = nullptr;
    QTextDocument *document = nullptr;
};

StreamingView openStreaming(QmlHarness &h, const QString &reply, int width)
{
    StreamingView view;
    if (!h.load(kView, {{QStringLiteral("content"), reply}, {QStringLiteral("width"), width}}, QSize(width + 20, 600)))
        return view;
    view.model = h.rootItem()->property("blocks").value<MessageBlockModel *>();
    if (!view.model)
        return view;
    view.model->setRefreshIntervals(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    h.settle();
    const QList<QQuickItem *> edits = textEdits(h.rootItem());
    if (edits.size() != 1)
        return view;
    view.edit = edits[0];
    view.document = view.edit->property("textDocument").value<QQuickTextDocument *>()->textDocument();
    return view;
}

// A growing block's document is laid out once per refresh, at the block's
// width: a TextEdit whose implicit width is read lays its text out twice more
// (unwrapped to measure it, then at its width again) at every change.
TEST(MessageViews, AGrowingBlockIsLaidOutOncePerRefresh)
{
    QmlHarness h;
    QString reply = QStringLiteral("First paragraph.\n\nA second one that grows");
    const StreamingView view = openStreaming(h, reply, 200);
    ASSERT_TRUE(view.document);
    MessageBlockModel *model = view.model;
    QTextDocument *document = view.document;
    QSignalSpy laidOut(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged);
    for (int i = 0; i < 4; ++i) {
        reply += QStringLiteral(" and grows over another line of the view");
        h.rootItem()->setProperty("content", reply);
        model->renderNow();
        h.settle();
    }
    EXPECT_EQ(laidOut.count(), 4);
    EXPECT_TRUE(plainText(view.edit).endsWith(QStringLiteral("another line of the view")));
}

// The lines a view shows, top to bottom: their text and their top in the
// view's coordinates (in half pixels).
QList<std::pair<int, QString>> shownLines(QQuickItem *view)
{
    QList<std::pair<int, QString>> lines;
    for (QQuickItem *edit : textEdits(view)) {
        QTextDocument *document = edit->property("textDocument").value<QQuickTextDocument *>()->textDocument();
        const qreal top = edit->property("topPadding").toReal();
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
            const QRectF rect = document->documentLayout()->blockBoundingRect(b);
            for (int i = 0; i < b.layout()->lineCount(); ++i) {
                const QTextLine line = b.layout()->lineAt(i);
                const QPointF at = edit->mapToItem(view, QPointF(0, top + rect.y() + line.y()));
                lines.append({qRound(at.y() * 2), b.text().mid(line.textStart(), line.textLength())});
            }
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A block that grows long is not drawn again whole at each refresh: the view
// it grows in stays short, what comes before moves to views above, and the
// lines fall where they fall in a view of the whole text, for one long
// paragraph as for many.
TEST(MessageViews, ABlockThatGrowsLongIsDrawnAgainOnlyAtItsEnd)
{
    const struct {
        const char *name;
        const char *sentence;
    } cases[] = {
        {"one paragraph", "Sentence %1 goes on with *some* words and a `span` in it. "},
        {"paragraphs", "Sentence %1 goes on with *some* words and a `span` in it.\n\n"},
    };
    for (const auto &c : cases) {
        QmlHarness h;
        QString reply = QStringLiteral("It starts.");
        ASSERT_TRUE(h.load(kView, {{QStringLiteral("content"), reply}, {QStringLiteral("width"), 400}}, QSize(420, 600)));
        auto *model = h.rootItem()->property("blocks").value<MessageBlockModel *>();
        ASSERT_TRUE(model);
        model->setRefreshIntervals(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
        h.settle();
        int sentence = 0;
        int longest = 0;
        while (reply.size() < 14'000) {
            for (int i = 0; i < 8; ++i)
                reply += QString::fromLatin1(c.sentence).arg(sentence++);
            h.rootItem()->setProperty("content", reply);
            model->renderNow();
            h.settle();
            // The view that shows the end of the reply.
            const QString end = QStringLiteral("Sentence %1 goes on").arg(sentence - 1);
            int growing = -1;
            for (QQuickItem *edit : textEdits(h.rootItem())) {
                if (plainText(edit).contains(end))
                    growing = edit->property("textDocument").value<QQuickTextDocument *>()->textDocument()->characterCount();
            }
            ASSERT_GT(growing, 0) << c.name;
            longest = std::max(longest, growing);
        }
        EXPECT_LT(longest, StyledTextBinder::kLongText + 1500) << c.name;

        QmlHarness whole;
        ASSERT_TRUE(whole.load(kView, {{QStringLiteral("content"), reply}, {QStringLiteral("width"), 400}}, QSize(420, 600)));
        whole.settle();
        EXPECT_EQ(textEdits(whole.rootItem()).size(), 1) << c.name << ": a text shown whole stays in one view";
        EXPECT_EQ(shownLines(h.rootItem()), shownLines(whole.rootItem())) << c.name;
        EXPECT_DOUBLE_EQ(h.rootItem()->implicitHeight(), whole.rootItem()->implicitHeight()) << c.name;
    }
}

// A paragraph that grows long in a list moves its start into views above its
// end, a 1 MB reply into hundreds: only those near the screen keep a view,
// and wherever the list is scrolled to, the lines on the screen are where one
// view of the whole text puts them (views let go are taken by other heads).
TEST(MessageViews, AParagraphGrownLongInAListHasViewsOnlyNearTheScreen)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
import QtQuick
import Velmora.MessageRendering
Flickable {
    objectName: "list"
    width: 400; height: 300
    contentHeight: view ? view.height : 0
    MessageMarkdownView { id: view; objectName: "message"; width: 400; content: "It starts." }
})")) << h.errors().toStdString();
    h.settle();
    auto *list = h.find<QQuickItem>(QStringLiteral("list"));
    auto *message = h.find<QQuickItem>(QStringLiteral("message"));
    ASSERT_TRUE(list && message);
    auto *model = message->property("blocks").value<MessageBlockModel *>();
    ASSERT_TRUE(model);
    model->setRefreshIntervals(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    QString reply = QStringLiteral("It starts.");
    int sentence = 0;
    while (reply.size() < 40'000) {
        for (int i = 0; i < 8; ++i)
            reply += QStringLiteral(" Sentence %1 goes on with *some* words and a `span` in it.").arg(sentence++);
        message->setProperty("content", reply);
        model->renderNow();
        h.settle();
    }
    // A reply that streams in has its blocks laid out at the next frame.
    ASSERT_TRUE(h.waitForFrame());
    h.settle();
    auto *heads = h.find<QQuickItem>(QStringLiteral("heads"));
    ASSERT_TRUE(heads);
    const int count = heads->property("model").value<QAbstractItemModel *>()->rowCount();
    EXPECT_GT(count, 15);
    EXPECT_LT(textEdits(message).size(), count / 2) << "views only near the screen";

    // Made with its text, as a stored reply is shown: its blocks are there
    // and laid out at once. A text given after (a reply that streams in)
    // would have them made over the frames to come, which no settling of
    // events waits for.
    QmlHarness whole;
    ASSERT_TRUE(whole.load(kView, {{QStringLiteral("content"), reply}}, QSize(400, 300))) << whole.errors().toStdString();
    QQuickItem *wholeMessage = whole.rootItem();
    ASSERT_EQ(textEdits(wholeMessage).size(), 1) << "the whole text in one view";
    const QList<std::pair<int, QString>> wholeLines = shownLines(wholeMessage);
    EXPECT_DOUBLE_EQ(message->implicitHeight(), wholeMessage->implicitHeight());
    const qreal end = list->property("contentHeight").toReal() - list->height();
    for (const qreal y : {end, end / 2, 0.0, end / 3}) {
        list->setProperty("contentY", y);
        h.waitForFrame();
        h.settle();
        const QList<std::pair<int, QString>> lines = shownLines(message);
        for (const auto &line : lines)
            EXPECT_TRUE(wholeLines.contains(line)) << "at " << y << ": " << line.second.toStdString();
        for (const auto &line : wholeLines) {
            if (line.first >= y * 2 && line.first < (y + list->height()) * 2) {
                EXPECT_TRUE(lines.contains(line)) << "at " << y << ", not shown: " << line.second.toStdString();
            }
        }
        EXPECT_LT(textEdits(message).size(), count / 2) << "at " << y;
    }

    // The views made, those near the screen now; they go with the message.
    QList<QPointer<QObject>> views;
    for (QQuickItem *view : heads->childItems())
        views << view;
    EXPECT_FALSE(views.isEmpty());

    // A narrower window: the lines on the screen are where one view of the
    // whole text at the new width puts them.
    message->setWidth(280);
    wholeMessage->setWidth(280);
    h.waitForFrame();
    h.settle();
    whole.waitForFrame();
    whole.settle();
    const QList<std::pair<int, QString>> narrowLines = shownLines(wholeMessage);
    const qreal at = list->property("contentY").toReal();
    const QList<std::pair<int, QString>> lines = shownLines(message);
    EXPECT_FALSE(lines.isEmpty());
    for (const auto &line : lines)
        EXPECT_TRUE(narrowLines.contains(line)) << "narrower, at " << at << ": " << line.second.toStdString();

    delete message;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QObject> &view : std::as_const(views))
        EXPECT_TRUE(view.isNull()) << "a view left behind";
}

// A fast reply brings kilobytes of its paragraph in one refresh: the view
// shows them a few lines' worth per frame (no frame lays out kilobytes), and
// ends as the view of the whole text.
TEST(MessageViews, AParagraphThatJumpsAheadIsShownAFewLinesPerFrame)
{
    QmlHarness h;
    QString reply = QStringLiteral("It starts.");
    const StreamingView view = openStreaming(h, reply, 400);
    ASSERT_TRUE(view.document);
    int mostAdded = 0;
    QObject::connect(view.document, &QTextDocument::contentsChange,
                     [&](int, int, int added) { mostAdded = std::max(mostAdded, added); });
    int sentence = 0;
    for (int jump = 0; jump < 3; ++jump) {
        while (reply.size() < (jump + 1) * 6000)
            reply += QStringLiteral(" Sentence %1 goes on with *some* words and a `span` in it.").arg(sentence++);
        h.rootItem()->setProperty("content", reply);
        view.model->renderNow();
        h.settle();
    }
    EXPECT_LE(mostAdded, StyledTextBinder::kLongText);
    EXPECT_FALSE(view.edit->property("pendingContent").toBool());

    QmlHarness whole;
    ASSERT_TRUE(whole.load(kView, {{QStringLiteral("content"), reply}, {QStringLiteral("width"), 400}}, QSize(420, 600)));
    whole.settle();
    EXPECT_EQ(shownLines(h.rootItem()), shownLines(whole.rootItem()));
    EXPECT_DOUBLE_EQ(h.rootItem()->implicitHeight(), whole.rootItem()->implicitHeight());
}

// Qt re-sends the resting pointer to every item that takes hover at each
// frame in which anything moved, and a text view answers with a hit test of
// its document: only a view that shows a link takes hover, for the pointing
// hand over it. Selectable text shows the I-beam without.
TEST(MessageViews, OnlyATextWithALinkTakesHover)
{
    QmlHarness h;
    const QString markdown = QStringLiteral("Read [the guide](https://example.test) first.\n\n```\ncode\n```\n\nNo link here.");
    ASSERT_TRUE(h.load(kView, {{QStringLiteral("content"), markdown}, {QStringLiteral("width"), 400}}, QSize(440, 300)))
        << h.errors().toStdString();
    h.settle();
    const QList<QQuickItem *> edits = textEdits(h.rootItem());
    ASSERT_EQ(edits.size(), 3);
    EXPECT_TRUE(edits[0]->acceptHoverEvents());
    EXPECT_FALSE(edits[1]->acceptHoverEvents()) << "code";
    EXPECT_FALSE(edits[2]->acceptHoverEvents());

    auto pointAt = [&](QQuickItem *edit, int position) {
        QRectF at;
        QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, at), Q_ARG(int, position));
        return edit->mapToScene(at.center() + QPointF(2, 0)).toPoint();
    };
    const int link = int(plainText(edits[0]).indexOf(QStringLiteral("guide")));
    QTest::mouseMove(h.window(), pointAt(edits[0], link));
    h.settle();
    EXPECT_EQ(h.window()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(h.window(), pointAt(edits[0], link + 12));
    h.settle();
    EXPECT_EQ(h.window()->cursor().shape(), Qt::IBeamCursor) << "past the link";
    QTest::mouseMove(h.window(), pointAt(edits[2], 3));
    h.settle();
    EXPECT_EQ(h.window()->cursor().shape(), Qt::IBeamCursor);

    // A reply that grows a link takes hover then, and lets it go when its
    // text no longer has one.
    QmlHarness streamed;
    QString reply = QStringLiteral("No link yet.");
    const StreamingView view = openStreaming(streamed, reply, 400);
    ASSERT_TRUE(view.edit);
    EXPECT_FALSE(view.edit->acceptHoverEvents());
    for (const QString &more : {QStringLiteral(" Still none."), QStringLiteral(" Then [one](https://example.test).")}) {
        reply += more;
        streamed.rootItem()->setProperty("content", reply);
        view.model->renderNow();
        streamed.settle();
    }
    EXPECT_TRUE(view.edit->acceptHoverEvents());
    streamed.rootItem()->setProperty("content", QStringLiteral("No link yet. Still none."));
    view.model->renderNow();
    streamed.settle();
    EXPECT_FALSE(view.edit->acceptHoverEvents());

    // A plain text, as a card streams it, has no links.
    MessageTextSource source;
    QmlHarness printing;
    ASSERT_TRUE(printing.loadData(printingQml("Item { width: 300; height: 100; PrintingText { objectName: 'printing'; "
                                              "width: 300; isStreaming: true } }")));
    printing.find<QQuickItem>("printing")->setProperty("source", QVariant::fromValue(&source));
    source.setText(QStringLiteral("See https://example.test for more."));
    printing.settle();
    const QList<QQuickItem *> plainEdits = textEdits(printing.rootItem());
    ASSERT_EQ(plainEdits.size(), 1);
    EXPECT_FALSE(plainEdits[0]->acceptHoverEvents());
}

TEST(PrintingText, CaretStates)
{
    struct Row {
        const char *text;
        bool streaming;
        bool visible;
        bool caret;
    };
    const Row rows[] = {{"", false, false, false}, {"", true, true, true}, {"Hello", true, true, true}, {"Done.", false, true, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.text) + (row.streaming ? " streaming" : ""));
        QmlHarness h;
        ASSERT_TRUE(h.loadData(printingQml("Item { width: 300; height: 60; PrintingText { objectName: 'printing'; width: 300 } }")))
            << h.errors().toStdString();
        auto *printing = h.find<QQuickItem>("printing");
        printing->setProperty("text", QString::fromUtf8(row.text));
        printing->setProperty("isStreaming", row.streaming);
        h.settle();
        EXPECT_EQ(printing->isVisible(), row.visible);
        EXPECT_EQ(printing->implicitHeight() > 0, row.visible);
        auto *caret = printing->findChild<QQuickItem *>("caret");
        ASSERT_TRUE(caret);
        EXPECT_EQ(caret->isVisible(), row.caret);
    }
    // The caret is two thirds of one line, also after a text of several lines.
    QmlHarness h;
    // The host fits its window to the root's implicit size, so a narrow column holds the text.
    ASSERT_TRUE(h.loadData(printingQml("Item { implicitWidth: 120; implicitHeight: 200; PrintingText { objectName: 'printing'; width: 120; "
                               "isStreaming: true; text: 'one two three four five six seven eight nine ten' } }")));
    auto *printing = h.find<QQuickItem>("printing");
    auto *caret = printing->findChild<QQuickItem *>("caret");
    const QFontMetricsF metrics(h.theme().body());
    EXPECT_NEAR(caret->width(), qRound(metrics.height() * 2 / 3), 1.0);
    EXPECT_GT(printing->height(), 2 * metrics.height());
    // It sits on the last line, after the text.
    EXPECT_GT(caret->y(), metrics.height());
}

// A card's answer streamed from its model's source: the text is followed in
// C++, its start moves to views above once long (only the tail is drawn again
// at each piece), the lines fall where they fall in a view of the whole text,
// the whole text stays readable, and the caret follows the last word.
TEST(PrintingText, AStreamedTextIsDrawnAgainOnlyAtItsEnd)
{
    const struct {
        const char *name;
        const char *sentence;
    } cases[] = {
        {"one paragraph", "Sentence %1 goes on with some words in it. "},
        {"paragraphs", "Sentence %1 goes on with some words in it.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MessageTextSource source;
        QmlHarness h;
        ASSERT_TRUE(h.loadData(printingQml("Item { width: 300; height: 600; PrintingText { objectName: 'printing'; "
                                           "width: 300; isStreaming: true } }")))
            << h.errors().toStdString();
        auto *printing = h.find<QQuickItem>("printing");
        printing->setProperty("source", QVariant::fromValue(&source));
        QString text;
        int sentence = 0;
        int longest = 0;
        while (text.size() < 5000) {
            text += QString::fromLatin1(c.sentence).arg(sentence++);
            source.setText(text);
            h.settle();
            for (QQuickItem *edit : textEdits(printing)) {
                if (plainText(edit).contains(QStringLiteral("Sentence %1 goes").arg(sentence - 1)))
                    longest = std::max(longest, int(plainText(edit).size()));
            }
        }
        EXPECT_GT(textEdits(printing).size(), 2);
        EXPECT_LT(longest, 1000 + 200);
        QVariant whole;
        QMetaObject::invokeMethod(printing, "plainText", Q_RETURN_ARG(QVariant, whole));
        EXPECT_EQ(whole.toString(), text);

        QmlHarness once;
        ASSERT_TRUE(once.loadData(printingQml("Item { width: 300; height: 600; PrintingText { objectName: 'printing'; "
                                              "width: 300; isStreaming: true } }")));
        auto *all = once.find<QQuickItem>("printing");
        all->setProperty("text", text);
        once.settle();
        EXPECT_EQ(textEdits(all).size(), 1) << "a text given whole stays in one view";
        EXPECT_EQ(shownLines(printing), shownLines(all));
        EXPECT_DOUBLE_EQ(printing->implicitHeight(), all->implicitHeight());

        // The caret after the last word, on the last line. It blinks every
        // half second, so a slow run may look at it in its hidden half, and a
        // text that came in a burst is shown a few lines per frame, the caret
        // following what is shown so far.
        auto *caret = printing->findChild<QQuickItem *>("caret");
        ASSERT_NE(caret, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return caret->isVisible() && caret->y() > printing->height() - 2 * caret->height() - 8;
        }, 3000)) << caret->y() << " of " << printing->height();
        EXPECT_LT(caret->y() + caret->height(), printing->height());
    }
}

// A text that grows past the length at which its start moves to a view
// above, a few times per frame as a fast model sends it, and then stops: the
// move is the last thing that happens to it, and the caret follows the text
// down to where the move put its end.
TEST(PrintingText, TheCaretFollowsTheTextWhenItsStartMovesAbove)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(printingQml(R"(
Item {
    width: 340; height: 700
    property string grown
    function grow() {
        if (grown.length > 1400)
            return
        grown += "The keeper climbed the spiral stairs every evening, counting the steps as his father had done. "
            + (grown.length % 3 === 0 ? "\n\n" : "")
        Qt.callLater(grow)
    }
    Component.onCompleted: Qt.callLater(grow)
    ColumnLayout {
        width: 340
        PrintingText { objectName: 'printing'; Layout.fillWidth: true; text: grown; isStreaming: true }
    }
})")))
        << h.errors().toStdString();
    auto *printing = h.find<QQuickItem>("printing");
    // No blink: the caret is looked at where the last change left it.
    auto *state = printing->findChild<PrintingTextState *>();
    ASSERT_NE(state, nullptr);
    state->setBlinkInterval(60000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.rootItem()->property("grown").toString().size() > 1400; }, 3000));
    h.settle();
    // The column gives the view the height of its text as the next frame is
    // prepared: a busy machine may not have drawn one since the last piece.
    ASSERT_TRUE(h.waitForFrame());
    ASSERT_GT(textEdits(printing).size(), 1) << "the start moved to a view above";
    auto *caret = printing->findChild<QQuickItem *>("caret");
    ASSERT_NE(caret, nullptr);
    ASSERT_TRUE(caret->isVisible());
    EXPECT_GT(caret->y(), printing->height() - 2 * caret->height() - 8) << "of " << printing->height();
    EXPECT_LT(caret->y() + caret->height(), printing->height());
}

// A list reuses a message's view for another message: the texts its blocks
// showed go with the model's rows, not when the script engine next collects
// its garbage (all of a scroll's at once, inside one frame).
TEST(MessageViews, AViewGivenAnotherTextLetsTheOldBlocksGo)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(kView, {{QStringLiteral("content"), QStringLiteral("A first reply.\n\n> a quote\n\n```\nx\n```")},
                               {QStringLiteral("width"), 480}}, QSize(500, 400)));
    h.settle();
    auto *model = h.rootItem()->property("blocks").value<MessageBlockModel *>();
    ASSERT_TRUE(model);
    ASSERT_EQ(model->rowCount(), 3);
    // The text and the quote (the code's highlighting is kept for the block's row).
    std::vector<std::weak_ptr<const AttributedString>> shown;
    for (int row = 0; row < 2; ++row)
        shown.emplace_back(model->text(row).pieces().first());
    h.rootItem()->setProperty("content", QStringLiteral("Another reply.\n\n> another quote\n\n```\ny\n```"));
    h.settle();
    const QList<QQuickItem *> edits = textEdits(h.rootItem());
    ASSERT_EQ(edits.size(), 3);
    EXPECT_EQ(plainText(edits[0]), QStringLiteral("Another reply."));
    EXPECT_TRUE(plainText(edits[1]).contains(QStringLiteral("another quote")));
    EXPECT_EQ(plainText(edits[2]), QStringLiteral("y"));
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_TRUE(shown[i].expired()) << "block " << i;
}

// A list row reused for another message: the source it followed goes with
// the old row (its text is cleared), then the row is given the next
// message's. That is another message shown whole, not a reply growing from
// nothing: every block has its view at once, none still loading when the
// frame is drawn, and the views the cleared blocks had are taken again.
TEST(MessageViews, AViewReusedForAnotherMessageShowsItWhole)
{
    QmlHarness h;
    auto first = std::make_unique<MessageTextSource>();
    first->setText(QStringLiteral("A first reply."));
    ASSERT_TRUE(h.load(kView, {{QStringLiteral("source"), QVariant::fromValue(first.get())},
                               {QStringLiteral("width"), 480}}, QSize(500, 600)));
    h.settle();
    auto *model = h.rootItem()->property("blocks").value<MessageBlockModel *>();
    ASSERT_TRUE(model);
    const QPointer<QQuickItem> firstView = textEdits(h.rootItem()).value(0);
    first.reset();
    ASSERT_EQ(h.rootItem()->property("source").value<QObject *>(), nullptr);
    MessageTextSource next;
    next.setText(QStringLiteral("The next message.\n\n```c\nint x;\n```\n\n> a quote\n\nThe end."));
    h.rootItem()->setProperty("source", QVariant::fromValue(&next));
    EXPECT_FALSE(model->streaming());
    const QList<QQuickItem *> edits = textEdits(h.rootItem());
    ASSERT_EQ(edits.size(), 4) << "no block waits for a later frame";
    EXPECT_EQ(plainText(edits[0]), QStringLiteral("The next message."));
    EXPECT_EQ(plainText(edits[1]), QStringLiteral("int x;"));
    EXPECT_EQ(plainText(edits[3]), QStringLiteral("The end."));
    EXPECT_EQ(edits[0], firstView) << "the view its first block had shows the next message's";

    // The same message growing afterwards is a reply streaming.
    next.setText(next.text() + QStringLiteral(" More."));
    EXPECT_TRUE(model->streaming());

    // The views of blocks that are gone and were not taken again leave the scene.
    const QPointer<QQuickItem> codeView = edits[1];
    next.setText(QStringLiteral("Short."));
    ASSERT_TRUE(h.waitForFrame());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(codeView && codeView->window());
    EXPECT_EQ(textEdits(h.rootItem()).size(), 1);
}

// A list makes a message's row, or gives a row it reuses its next message,
// before it places the row, wherever the row was: the message's first layout
// (its blocks' views taking the place of their estimates) keeps nothing on
// screen still, as nothing of it was there, and a message wholly above or
// below what the list shows keeps nothing still of its own. Moved by the
// difference, the list stopped short of its end: it took the move for the
// user's.
TEST(MessageViews, AMessageLaidOutBeforeItsPlaceInTheListLeavesTheListWhereItIs)
{
    const QString reply = QStringLiteral(
        "A reply that opens with a paragraph long enough to wrap over several lines of the view, and then "
        "some code:\n\n```cpp\nint main()\n{\n    return 0;\n}\n```\n\n- a point\n- another point, longer "
        "than the first and wrapping\n- a third\n\n> a quote to close it\n\nThe end.");
    const QString longReply = (reply + QStringLiteral("\n\n")).repeated(12);
    struct Case {
        const char *name;
        QString text;
        bool reused;
        // Of a message the list's top falls in, its first layout alone:
        // those after it keep what is on screen still.
        bool firstLayoutOnly;
        // Placed, the message grows (a reply streaming above what the user reads).
        bool grows;
    } cases[] = {
        {"a row made with its message, above the view", reply, false, false, false},
        {"a row reused for another message, above the view", reply, true, false, false},
        {"a row made with a long message, the view's top in it", longReply, false, true, false},
        {"a message above the view that grows once placed", reply, false, false, true},
    };
    for (const Case &c : cases) {
        QmlHarness h;
        ASSERT_TRUE(h.loadData(R"(
import QtQuick
import Velmora.MessageRendering
Flickable {
    width: 500; height: 400
    contentHeight: 9000
    Component {
        id: message
        MessageMarkdownView { width: 480 }
    }
    function make(text) { return message.createObject(contentItem, {content: text}) }
})")) << h.errors().toStdString();
        QQuickItem *list = h.rootItem();
        QVariant made;
        h.settle();
        if (c.reused)
            QMetaObject::invokeMethod(list, "make", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, "A first reply."));
        h.settle();
        list->setProperty("contentY", 2000);
        h.settle();
        if (c.reused)
            made.value<QQuickItem *>()->setProperty("content", c.text);
        else
            QMetaObject::invokeMethod(list, "make", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, c.text));
        if (!c.firstLayoutOnly) {
            // Rows without a view are laid out at the next frame.
            ASSERT_TRUE(h.waitForFrame());
            h.settle();
        }
        QQuickItem *column = QmlHarness::findIn(made.value<QQuickItem *>(), QStringLiteral("blockColumn"));
        ASSERT_TRUE(column);
        ASSERT_GT(column->height(), c.firstLayoutOnly ? 2400 : 100) << c.name;
        EXPECT_EQ(list->property("contentY").toReal(), 2000) << c.name;
        if (c.grows) {
            const qreal before = column->height();
            made.value<QQuickItem *>()->setProperty(
                "content", c.text + QStringLiteral("\n\n```\nmore code\n```\n\nAnd a last paragraph."));
            ASSERT_TRUE(velmora::test::spinUntil([&] { return h.waitForFrame() && column->height() > before + 20; })) << c.name;
            h.settle();
            EXPECT_EQ(list->property("contentY").toReal(), 2000) << c.name << ", grown";
        }
    }
}

// Any change of a text's width lays out its whole document again: a code
// block streaming in keeps the width of its text while its lines grow, and
// the strip around it follows the longest line.
TEST(MessageViews, AGrowingCodeBlockKeepsTheWidthOfItsText)
{
    QmlHarness h;
    QString reply = QStringLiteral("```python\nx = 1");
    ASSERT_TRUE(h.load(kView, {{QStringLiteral("content"), reply}, {QStringLiteral("width"), 400}}, QSize(420, 300)));
    auto *model = h.rootItem()->property("blocks").value<MessageBlockModel *>();
    model->setRefreshIntervals(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    h.settle();
    auto *edit = h.find<QQuickItem>(QStringLiteral("codeText"));
    auto *scroller = h.find<HorizontalScrollArea>(QStringLiteral("codeScroller"));
    ASSERT_TRUE(edit && scroller);
    QTextDocument *document = edit->property("textDocument").value<QQuickTextDocument *>()->textDocument();
    const qreal textWidth = document->textWidth();
    qreal before = scroller->contentWidth();
    for (const char *token : {" + 2", " + 3", "\ny = x * 2", " + 40"}) {
        reply += QString::fromLatin1(token);
        h.rootItem()->setProperty("content", reply);
        model->renderNow();
        h.settle();
        EXPECT_EQ(document->textWidth(), textWidth) << token;
        EXPECT_GE(scroller->contentWidth(), before) << token;
        before = scroller->contentWidth();
    }
    EXPECT_EQ(document->toPlainText(), QStringLiteral("x = 1 + 2 + 3\ny = x * 2 + 40"));

    // A line wider than the block: the text still covers it (it can be
    // selected wherever it is scrolled), and the strip scrolls over it.
    reply += QStringLiteral("\nz = ") + QStringLiteral("x + ").repeated(40);
    h.rootItem()->setProperty("content", reply);
    model->renderNow();
    h.settle();
    EXPECT_GT(scroller->contentWidth(), scroller->width());
    EXPECT_EQ(scroller->contentWidth(), edit->property("contentWidth").toReal());
    EXPECT_GE(edit->width(), scroller->contentWidth());

    // The copy button copies the code as it stands.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    h.click(h.find<QQuickItem>(QStringLiteral("copyButton")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), document->toPlainText());
}

// The views as a message list places them: delegates of a ListView that are
// reused for other messages, and a last reply that grows at the streaming pace.
TEST(MessageViews, InAListOfMessages)
{
    QmlHarness h;
    const QByteArray qml = R"(
import QtQuick
import Velmora.MessageRendering
ListView {
    id: list
    width: 420; height: 240
    reuseItems: true
    cacheBuffer: 0
    model: ListModel { id: messages }
    delegate: MessageMarkdownView {
        required property var model
        required property int index
        objectName: "message" + index
        content: model.content
        width: ListView.view.width - 20
    }
    Component.onCompleted: {
        for (let i = 0; i < 30; ++i)
            messages.append({ content: "Message " + i + "\n\n- one\n- two" })
    }
    function grow(text) { messages.setProperty(messages.count - 1, "content", text) }
})";
    ASSERT_TRUE(h.loadData(qml)) << h.errors().toStdString();
    h.settle();
    QQuickItem *list = h.rootItem();
    auto firstLine = [](QQuickItem *view) {
        const QList<QQuickItem *> edits = textEdits(view);
        return edits.isEmpty() ? QString() : plainText(edits.front()).section(QLatin1Char('\n'), 0, 0);
    };
    QQuickItem *top = h.find<QQuickItem>(QStringLiteral("message0"));
    ASSERT_TRUE(top);
    EXPECT_EQ(firstLine(top), QStringLiteral("Message 0"));
    EXPECT_GT(top->height(), 0);

    // Scrolling reuses delegates: each shows its own message as soon as it is placed.
    for (int step = 0; step < 6; ++step) {
        list->setProperty("contentY", list->property("contentY").toDouble() + 300);
        QCoreApplication::processEvents();
        const QList<QQuickItem *> shown = list->property("contentItem").value<QQuickItem *>()->childItems();
        for (QQuickItem *view : shown) {
            if (!view->isVisible() || !view->objectName().startsWith(QStringLiteral("message")))
                continue;
            EXPECT_EQ(firstLine(view), QStringLiteral("Message ") + view->objectName().mid(7));
        }
    }

    // The last reply grows; its view grows with it and keeps its first block.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    h.settle();
    QQuickItem *last = h.find<QQuickItem>(QStringLiteral("message29"));
    ASSERT_TRUE(last);
    const qreal before = last->height();
    QQuickItem *firstBlock = textEdits(last).front();
    QString reply = QStringLiteral("Message 29\n\n- one\n- two");
    for (int i = 0; i < 5; ++i) {
        reply += QStringLiteral("\n\nAnother paragraph, number %1.").arg(i);
        QMetaObject::invokeMethod(list, "grow", Q_ARG(QVariant, reply));
    }
    auto *model = last->property("blocks").value<MessageBlockModel *>();
    ASSERT_TRUE(model);
    QSignalSpy grew(last, SIGNAL(heightChanged()));
    model->renderNow();
    h.settle();
    // The column lays out when the window polishes, which a busy machine may put off.
    if (last->height() <= before)
        grew.wait(5000);
    EXPECT_GT(last->height(), before);
    EXPECT_EQ(textEdits(last).front(), firstBlock);
    EXPECT_TRUE(plainText(textEdits(last).front()).endsWith(QStringLiteral("number 4.")));
}

// A long message in a scrolled list has views only for the blocks near the
// screen, and what is on screen stays in place as blocks above it get theirs.
TEST(MessageViews, ALongMessageHasViewsOnlyNearTheScreen)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(longMessageInList())) << h.errors().toStdString();
    // Scrolling lays the column out at the next frame.
    auto scrollTo = [&](qreal y) {
        h.rootItem()->setProperty("contentY", y);
        h.waitForFrame();
        h.settle();
    };
    const LongMessage message(h);
    QQuickItem *list = message.list;
    QQuickItem *column = message.column;
    ASSERT_TRUE(list && column);
    const int rows = LongMessage::rows;
    auto viewOf = [&](int row) { return message.viewOf(row); };
    auto firstLine = [](QQuickItem *view) {
        const QList<QQuickItem *> edits = textEdits(view);
        return edits.isEmpty() ? QString() : plainText(edits.front());
    };
    const int atTop = column->property("viewCount").toInt();
    EXPECT_GT(atTop, 2);
    EXPECT_LT(atTop, rows / 3) << "views only near the screen";
    ASSERT_TRUE(viewOf(0));
    EXPECT_FALSE(viewOf(rows - 1));

    // Down to the end: its blocks get views, those at the top let theirs go.
    scrollTo(list->property("contentHeight").toReal() - list->height());
    scrollTo(list->property("contentHeight").toReal() - list->height());
    ASSERT_TRUE(viewOf(rows - 1));
    EXPECT_EQ(firstLine(viewOf(rows - 1)), QStringLiteral("code 299"));
    EXPECT_FALSE(viewOf(0));
    EXPECT_LT(column->property("viewCount").toInt(), rows / 3);

    // Up by steps: the block at the top of the screen moves down by the step
    // and no more, while the blocks above it get views in place of estimates.
    for (int step = 0; step < 8; ++step) {
        QQuickItem *shown = nullptr;
        for (int row = 0; row < rows && !shown; ++row) {
            QQuickItem *view = viewOf(row);
            if (view && view->mapToItem(list, QPointF(0, view->height())).y() > 0)
                shown = view;
        }
        ASSERT_TRUE(shown);
        const QString text = firstLine(shown);
        const qreal y = shown->mapToItem(list, QPointF()).y();
        scrollTo(list->property("contentY").toReal() - 100);
        EXPECT_EQ(firstLine(shown), text);
        EXPECT_NEAR(shown->mapToItem(list, QPointF()).y(), y + 100, 1.0) << "step " << step;
    }
}

// Scrolled through, a long message's blocks take the views the blocks left
// behind let go, each showing its own block as a new view would: its text
// whole, its code unscrolled.
TEST(MessageViews, ViewsLetGoAreTakenByTheBlocksComingIn)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(longMessageInList("\" \" + \"x\".repeat(80)"))) << h.errors().toStdString();
    const LongMessage message(h);
    ASSERT_TRUE(message.list && message.column);
    QQuickItem *list = message.list;
    const int rows = LongMessage::rows;
    int destroyed = 0;
    QSet<QQuickItem *> seen;
    auto watchViews = [&] {
        for (int row = 0; row < rows; ++row) {
            QQuickItem *view = message.viewOf(row);
            if (view && !seen.contains(view)) {
                seen.insert(view);
                QObject::connect(view, &QObject::destroyed, [&] { ++destroyed; });
            }
        }
    };
    watchViews();
    // The first code block scrolled sideways.
    auto *code = h.find<HorizontalScrollArea>(QStringLiteral("codeScroller"));
    ASSERT_TRUE(code);
    ASSERT_GT(code->contentWidth(), code->width());
    code->setContentX(40);

    // Down by steps to the end, which moves as estimates give way to views.
    auto end = [&] { return list->property("contentHeight").toReal() - list->height(); };
    for (int step = 0; step < 200 && list->property("contentY").toReal() < end() - 1; ++step) {
        h.rootItem()->setProperty("contentY", std::min(list->property("contentY").toReal() + 1000, end()));
        h.waitForFrame();
        h.settle();
        watchViews();
    }
    EXPECT_LT(destroyed, rows / 20) << "views let go are taken again";
    int shown = 0;
    for (int row = 0; row < rows; ++row) {
        QQuickItem *view = message.viewOf(row);
        if (!view)
            continue;
        ++shown;
        const QList<QQuickItem *> edits = textEdits(view);
        ASSERT_FALSE(edits.isEmpty()) << "row " << row;
        const QString expected = row % 2 == 0 ? QStringLiteral("Paragraph %1, a few words to read.").arg(row / 2)
                                              : QStringLiteral("code %1 ").arg(row / 2) + QString(80, u'x');
        EXPECT_EQ(plainText(edits.front()), expected) << "row " << row;
        for (HorizontalScrollArea *scroller : view->findChildren<HorizontalScrollArea *>())
            EXPECT_EQ(scroller->contentX(), 0) << "row " << row;
    }
    EXPECT_GT(shown, 2);
    ASSERT_TRUE(message.viewOf(rows - 1));
}

TEST(MessageViews, CodeScrollsSidewaysOnlyForMostlyHorizontalWheels)
{
    QmlHarness h;
    const QByteArray qml = R"(
import QtQuick
import Velmora.MessageRendering
Flickable {
    objectName: "list"
    width: 400; height: 300
    contentHeight: view.height + 600
    MessageMarkdownView {
        id: view
        width: 400
        content: "Text\n\n```\n" + "a very long line of code ".repeat(20) + "\n```\n\nmore"
    }
})";
    ASSERT_TRUE(h.loadData(qml)) << h.errors().toStdString();
    h.settle();
    auto *list = h.find<QQuickItem>(QStringLiteral("list"));
    auto *code = h.find<HorizontalScrollArea>(QStringLiteral("codeScroller"));
    ASSERT_TRUE(list && code);
    ASSERT_GT(code->contentWidth(), code->width());

    wheel(h.window(), code, QPoint(-120, 10));
    EXPECT_GT(code->contentX(), 0);
    EXPECT_EQ(list->property("contentY").toDouble(), 0);

    const qreal x = code->contentX();
    wheel(h.window(), code, QPoint(-10, -120));
    const qreal y = scrolled(list, 0);
    EXPECT_EQ(code->contentX(), x) << "a mostly vertical movement is the list's";
    EXPECT_GT(y, 0);

    wheel(h.window(), code, QPoint(-120, -120));
    EXPECT_GT(scrolled(list, y), y);
    EXPECT_EQ(code->contentX(), x) << "an equal movement is the list's too";
}

// A block's text is in its document, laid out, as soon as the view is made:
// the list that makes a row measures it then, before any event is handled.
TEST(MessageViews, AViewHoldsItsTextWhenMade)
{
    QmlHarness h;
    QQmlComponent component(&h.engine());
    component.setData(R"(
import QtQuick
import Velmora.MessageRendering
Column {
    width: 300
    AttributedTextView { objectName: "text"; width: 300; styledText: MessageText.plain("Hello there, a line of text.", 14) }
    AttributedCodeView { width: 300; language: "python"; styledText: MessageText.plain("x = 1", 14) }
    MessageMarkdownView { width: 300; content: "A stored reply.\n\n```\ny = 2\n```" }
})", QUrl(QStringLiteral("qrc:/made.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *column = qobject_cast<QQuickItem *>(root.get());
    const QList<QQuickItem *> edits = textEdits(column);
    ASSERT_EQ(edits.size(), 4) << "a message shown whole has its blocks at once";
    EXPECT_EQ(plainText(edits[0]), QStringLiteral("Hello there, a line of text."));
    EXPECT_EQ(plainText(edits[1]), QStringLiteral("x = 1"));
    EXPECT_EQ(plainText(edits[2]), QStringLiteral("A stored reply."));
    EXPECT_EQ(plainText(edits[3]), QStringLiteral("y = 2"));
    for (QQuickItem *edit : edits)
        EXPECT_GT(edit->implicitHeight(), 10);
}

TEST(MessageViews, MeasuredSizeIsTheViewsSize)
{
    QmlHarness h;
    const QString markdown = QStringLiteral("A paragraph long enough to wrap onto several lines at a narrow width, "
                                            "with **bold** words.\n\n- one\n- two\n\n1. three");
    ASSERT_TRUE(h.load(kView, {{QStringLiteral("content"), markdown}, {QStringLiteral("width"), 300}}, QSize(320, 400)));
    h.settle();
    const QList<QQuickItem *> edits = textEdits(h.rootItem());
    ASSERT_EQ(edits.size(), 1);
    auto *model = h.rootItem()->property("blocks").value<MessageBlockModel *>();
    const MarkdownFonts fonts(h.theme().fontFamily(), h.theme().monoFontFamily());
    const qreal width = edits[0]->width();
    const QSizeF size = TextGeometry::shared().measureSize(model->text(0), width, fonts);
    EXPECT_EQ(size.width(), width);
    EXPECT_NEAR(size.height(), edits[0]->implicitHeight(), 1.0);
    EXPECT_EQ(TextGeometry::shared().cachedSize(model->text(0), width, fonts), size);
    EXPECT_NE(TextGeometry::cacheKey(model->text(0), 300, fonts), TextGeometry::cacheKey(model->text(0), 301, fonts));
}

TEST(MessageText, OpensOnlyWebAndMailLinks)
{
    for (const char *yes : {"https://example.com/a?b=c", "http://localhost:8080", "mailto:someone@example.com"})
        EXPECT_TRUE(MessageText::isOpenable(QUrl(QString::fromLatin1(yes)))) << yes;
    for (const char *no : {"file:///etc/passwd", "velmora://team?token=t&domain=evil.test", "javascript:alert(1)",
                           "smb://host/share", "relative/path", ""})
        EXPECT_FALSE(MessageText::isOpenable(QUrl(QString::fromLatin1(no)))) << no;
    EXPECT_FALSE(MessageText().openLink(QStringLiteral("file:///tmp/x")));
}

TEST(GeometryChangeObserver, AnnouncesOnlyGrowth)
{
    NotificationBus bus;
    NotificationBus::setShared(&bus);
    QSignalSpy grown(&bus, &NotificationBus::messageViewHeightChange);
    GeometryChangeObserver observer;
    const QUuid id = QUuid::createUuid();
    observer.setMessageId(id.toString());
    for (const qreal height : {100.0, 120.0, 110.0, 130.0})
        observer.setHeight(height);
    EXPECT_TRUE(grown.isEmpty()) << "posted in a later turn of the event loop";
    QCoreApplication::processEvents();
    ASSERT_EQ(grown.size(), 2);
    EXPECT_EQ(grown.at(0).at(0).toUuid(), id);
    NotificationBus::setShared(nullptr);
}
