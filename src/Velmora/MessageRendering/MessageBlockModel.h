#pragma once

// One message's text, rendered, as a short list of blocks that a view shows
// one delegate per block, chosen by the block's kind:
//
//   Text     paragraphs, headings, lists and quotes, with inline formulas,
//            between two blocks of another kind (role "text": StyledText)
//   Code     a code block (roles "text": highlighted code, "code": its plain
//            text for copying, "language": the label, or "Code")
//   Quote    a block quote (role "text"; its text is indented, the view draws
//            a bar beside it)
//   Table    a table (role "text")
//   Formula  a displayed formula on its own (roles "formula", "formulaWidth",
//            "formulaHeight")
//
// Every block has "kind" and "indent" (the list indent of a code block or
// table that stands inside a list item).
//
// Streaming: set `markdown` whenever the stored message changes, as often as
// it does. A text that extends the current one renders 5 ms later and then at
// most once per streamingRefreshInterval (0.2 s); the last change always
// renders. Any other text (the first, or another message's when a list
// reuses the view) renders at once, from MarkdownCache when it is there. A render
// extends the previous one (IncrementalMarkdownRenderer): the blocks before
// the last one keep their values, so their delegates are neither rebuilt nor
// laid out again; only changed rows get dataChanged, new ones are inserted.
// A change anywhere (a formula made ready in the first paragraph) makes again
// only the rows of the blocks that changed, from the block before them that
// starts a row of its own to the next one after them: the work does not grow
// with the rows around it. renderNow() renders a pending change at once.
//
// `streaming` turns true when the text grows after the model was made (a
// reply streaming into its view) and false when another text replaces it:
// views of the blocks it adds can then be made over the next frames. A new
// source is another message, even when the text before it was cleared (a
// list row whose message went, reused for the next one): it is shown whole.
//
// With a `source`, the text is the source's and follows it: `markdown` is
// then set from C++ only, so that a streaming reply never travels through
// QML string properties.
//
// Code blocks are highlighted on the thread pool; the "text" of a code row is
// its plain code until the highlighting of its current text arrives, and a
// code block that changed while it was being highlighted is highlighted again.
// A code row's text is one piece per line, and the lines a growing block
// shares with its last highlighting keep it, so that its view writes again
// only the lines that changed.
// A formula still being converted shows as code until it is ready; then the
// blocks that show it are rendered again (once for all the formulas made
// ready together, right after the event that made them ready).
//
// A reply whose last block is long (one paragraph that does not end) would
// take the main thread longer to parse at each refresh than a frame lasts:
// past kAsyncTail characters after its last cut, the streaming refresh
// renders on the thread pool and the rows follow when it is done.
//
// Main thread.

#include "Velmora/MessageRendering/IncrementalMarkdownRenderer.h"
#include "Velmora/MessageRendering/MessageTextSource.h"
#include "Velmora/MessageRendering/StyledText.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace velmora {

class MessageBlockModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(velmora::MessageTextSource *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(bool darkMode READ darkMode WRITE setDarkMode NOTIFY darkModeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool formulasPending READ formulasPending NOTIFY formulasPendingChanged)
    Q_PROPERTY(bool streaming READ streaming NOTIFY streamingChanged)
public:
    enum class Kind { Text, Code, Table, Formula, Quote };
    Q_ENUM(Kind)

    enum Role {
        KindRole = Qt::UserRole + 1,
        TextRole,
        CodeRole,
        LanguageRole,
        IndentRole,
        FormulaRole,
        FormulaWidthRole,
        FormulaHeightRole,
    };

    // Renders through the application's parser and formula cache.
    explicit MessageBlockModel(QObject *parent = nullptr);
    // formulaNotifier announces formulas made ready with a signal
    // formulaReady(QString) (LatexImageCache); may be null.
    MessageBlockModel(const MarkdownParser &parser, QObject *formulaNotifier, QObject *parent = nullptr);
    ~MessageBlockModel() override;

    const QString &markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    MessageTextSource *source() const { return m_source; }
    void setSource(MessageTextSource *source);
    bool hasText() const { return !m_markdown.isEmpty(); }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    // The appearance the text is rendered for; the rendering itself does not
    // depend on it (colours are resolved when drawn), only its cache entry.
    bool darkMode() const { return m_darkMode; }
    void setDarkMode(bool dark);
    int count() const { return int(m_rows.size()); }
    bool formulasPending() const { return m_formulasPending; }
    bool streaming() const { return m_streaming; }

    // Renders a change that waits for its refresh now (on this thread).
    Q_INVOKABLE void renderNow();
    // The length of the last piece past which a streaming refresh renders on
    // the thread pool.
    static constexpr qsizetype kAsyncTail = 16 * 1024;
    // An asynchronous refresh is under way (for tests).
    bool isRenderingAway() const { return m_away; }
    // Highlights the code blocks of a stored reply about to be shown, on the
    // thread pool, into the highlighting cache: its view then writes its code
    // highlighted when made, instead of plain and again a moment later.
    // Main thread.
    static void highlightAhead(const QString &markdown, double fontSize, bool darkMode);
    // The pauses of the streaming refresh (tests shorten them).
    void setRefreshIntervals(std::chrono::milliseconds first, std::chrono::milliseconds between);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Made in QML, a text set while the model is being made is not streaming.
    void classBegin() override { m_made = false; }
    void componentComplete() override { m_made = true; }

    // A guess at the height of a row's view at width, for a row whose view
    // was never made (BlockColumn): its lines at an average character width.
    double estimatedHeight(int row, double width) const;

    // The blocks' texts, for tests.
    Kind kind(int row) const { return m_rows.at(row).kind; }
    StyledText text(int row) const;

Q_SIGNALS:
    void markdownChanged();
    void sourceChanged();
    void hasTextChanged();
    void fontSizeChanged();
    void darkModeChanged();
    void countChanged();
    void formulasPendingChanged();
    void streamingChanged();
    // Another text takes the place of the one before, not that one extended
    // (a list row reused for another message, a reply started again).
    void textReplaced();
    // After a render or a highlighting that changed rows.
    void rendered();

private Q_SLOTS:
    void formulaReady(const QString &formula);

private:
    void renderReadyFormulas();

    struct Row {
        Kind kind = Kind::Text;
        StyledText text;
        QString code;
        QString language;
        double indent = 0;
        std::shared_ptr<const FormulaAttachment> formula;
        // The first rendered block the row shows part of.
        qsizetype firstBlock = 0;
        // A table's block: its text is made from it when read (the view of a
        // long reply's table, near the screen, holds it), not kept beside
        // the block's own for every table of the reply.
        IncrementalMarkdownRenderer::Block table;
    };
    // The text a row shows.
    static StyledText textOf(const Row &row);
    // A rendered block cut at its code runs: text parts and code parts.
    struct Part {
        bool code = false;
        StyledText::Piece text;
    };
    struct BlockParts {
        IncrementalMarkdownRenderer::Block block;
        QList<Part> parts;
    };
    struct Highlight {
        QString code;
        std::optional<StyledText> result;
        bool running = false;
    };

    // The roles of a row (of the same kind) that differ.
    static QList<int> changedRoles(const Row &before, const Row &after);
    void keepRendering() const;
    // another: the text is another message's (a new source), never a reply
    // that grows, even from an empty text.
    void setText(const QString &markdown, bool another);
    void scheduleRefresh();
    // grew: the text extends the one rendered last (else it only keeps the
    // rendering's committed start).
    void render(bool fresh, bool away = false, bool grew = true);
    void renderAway();
    struct AwayJob;
    void renderedAway(const std::shared_ptr<AwayJob> &job);
    // The rows of the blocks from startBlock (a block that starts rows of its
    // own, or the first) on, up to the first block that stopAt takes (a block
    // that starts rows of its own), whose index endBlock receives (the number
    // of blocks when none). Code rows hold their plain code.
    QList<Row> segment(qsizetype startBlock, const std::function<bool(qsizetype)> &stopAt, qsizetype &endBlock);
    const QList<Part> &partsOf(qsizetype index, const IncrementalMarkdownRenderer::Block &block);
    // Brings the rows to the renderer's blocks, rebuilding only the rows of
    // the blocks that changed since the rows were last brought to them.
    void showBlocks();
    // Replaces the rows from firstRow to endRow (excluded) with rows; rows
    // after them take firstBlockShift on their first block.
    void spliceRows(qsizetype firstRow, qsizetype endRow, QList<Row> rows, qsizetype firstBlockShift,
                    QList<int> &changedCode);
    // A code row's text: its highlighting when there is one for its code
    // (the row's own at key, or the cache's), else its plain code, keeping
    // the lines it shares with its last highlighting.
    void showCode(Row &row, qsizetype key);
    void highlight(int row);
    void highlighted(int row, const QString &code, const StyledText &result);

    const MarkdownParser &m_parser;
    QString m_markdown;
    QPointer<MessageTextSource> m_source;
    QMetaObject::Connection m_sourceConnection;
    double m_fontSize = 14;
    bool m_darkMode = false;
    std::optional<IncrementalMarkdownRenderer> m_renderer;
    // The parts of each rendered block, by its index.
    QList<BlockParts> m_parts;
    // The blocks the rows show.
    QList<IncrementalMarkdownRenderer::Block> m_shown;
    QList<Row> m_rows;
    // By row, in order: a change at the end leaves the others alone.
    std::map<int, Highlight> m_highlights;
    bool m_formulasPending = false;
    bool m_made = true;
    bool m_streaming = false;

    // The parser of renderings made on the thread pool (its formulas are the
    // ones known when it started), made when first needed.
    class AwayParser;
    std::shared_ptr<AwayParser> m_awayParser;
    bool m_away = false;
    // Counts renderings made here: a rendering made away that started before
    // the last one is dropped.
    quint64 m_renderings = 0;
    QStringList m_readyFormulas; // for the next rendering made away
    // Made ready while a rendering away runs: its pieces before the last are
    // rendered again here once it is back.
    QStringList m_readyWhileAway;
    QSet<QString> m_newlyReady;  // since the last rendering of ready formulas

    QTimer m_timer;
    bool m_dirty = false;
    bool m_cooling = false;
    std::chrono::milliseconds m_firstPause{5};
    std::chrono::milliseconds m_betweenPause;
};

} // namespace velmora
