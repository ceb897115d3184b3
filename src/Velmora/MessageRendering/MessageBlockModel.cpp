#include "Velmora/MessageRendering/MessageBlockModel.h"

#include "Velmora/AppShell/Constants.h"
#include "Velmora/MessageRendering/LatexImageCache.h"
#include "Velmora/MessageRendering/MarkdownCache.h"
#include "Velmora/Theme/Theme.h"

#include <QCoreApplication>
#include <QSet>
#include <QThreadPool>

#include <cmath>
#include <mutex>
#include <vector>

namespace velmora {

namespace {

bool onlyNewlines(const AttributedString &text)
{
    return std::all_of(text.string().cbegin(), text.string().cend(), isNewlineCharacter);
}

StyledText::Piece trimmed(const StyledText::Piece &piece)
{
    const QString &s = piece->string();
    if (s.isEmpty() || (!isNewlineCharacter(s.front()) && !isNewlineCharacter(s.back())))
        return piece;
    AttributedString copy = *piece;
    copy.trimNewlines();
    return std::make_shared<const AttributedString>(std::move(copy));
}

// The block's text without its leading and trailing line breaks, with the
// indent of its paragraphs taken out (the view indents the whole block).
StyledText::Piece withoutIndent(AttributedString text)
{
    text.trimNewlines();
    text.modifyAttributes([](TextAttributes &a) {
        if (a.paragraph && (a.paragraph->headIndent != 0 || a.paragraph->firstLineHeadIndent != 0)) {
            auto style = std::make_shared<ParagraphStyle>(*a.paragraph);
            style->headIndent = 0;
            style->firstLineHeadIndent = 0;
            a.paragraph = std::move(style);
        }
    });
    return std::make_shared<const AttributedString>(std::move(text));
}

// Code as one piece per line (each with its line break), so that a view of a
// growing block writes again only the lines that changed.
QList<StyledText::Piece> linePieces(const AttributedString &code)
{
    QList<StyledText::Piece> pieces;
    const QString &s = code.string();
    pieces.reserve(s.count(u'\n') + 1);
    qsizetype start = 0;
    while (start < s.size()) {
        const qsizetype newline = s.indexOf(u'\n', start);
        const qsizetype end = newline < 0 ? s.size() : newline + 1;
        pieces.append(std::make_shared<const AttributedString>(code.mid(start, end - start)));
        start = end;
    }
    return pieces;
}

double indentOf(const AttributedString &text)
{
    const TextAttributes &a = text.attributes(0);
    if (!a.paragraph)
        return 0;
    if (a.paragraph->tableCell)
        return a.paragraph->tableCell->leftMargin;
    return a.paragraph->headIndent;
}

} // namespace

// The formulas a rendering on the thread pool sees: those whose lookup gave
// an answer on the main thread (the image cache lives there). Any other one
// is pending for it and noted; the main thread looks the noted ones up after
// the rendering.
class FormulaMemo : public FormulaSource {
public:
    Lookup lookup(const QString &formula) override
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_known.constFind(formula);
        if (it != m_known.cend())
            return *it;
        m_unknown.insert(formula);
        return Lookup{Status::Pending, {}};
    }
    void learn(const QString &formula, const Lookup &found)
    {
        std::lock_guard lock(m_mutex);
        if (found.status != Status::Pending)
            m_known.insert(formula, found);
    }
    QSet<QString> takeUnknown()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_unknown, {});
    }

private:
    std::mutex m_mutex;
    QHash<QString, Lookup> m_known;
    QSet<QString> m_unknown;
};

class MessageBlockModel::AwayParser {
public:
    explicit AwayParser(const MarkdownParser &parser) : parser(&formulas, parser.givenFonts()) {}
    FormulaMemo formulas;
    const MarkdownParser parser;
};

struct MessageBlockModel::AwayJob {
    IncrementalMarkdownRenderer renderer;
    QString text;
    QStringList readyFormulas;
    quint64 rendering = 0;
};

StyledText MessageBlockModel::textOf(const Row &row)
{
    if (row.table)
        return StyledText({withoutIndent(row.table->text)});
    return row.text;
}

QList<int> MessageBlockModel::changedRoles(const Row &before, const Row &after)
{
    QList<int> roles;
    bool sameText = before.text == after.text;
    if (before.table || after.table)
        sameText = before.table == after.table
                || (before.table && after.table && before.table->text == after.table->text)
                || textOf(before) == textOf(after);
    if (!sameText)
        roles.append(TextRole);
    if (before.code != after.code)
        roles.append(CodeRole);
    if (before.language != after.language)
        roles.append(LanguageRole);
    if (before.indent != after.indent)
        roles.append(IndentRole);
    const bool sameFormula = before.formula == after.formula
        || (before.formula && after.formula && *before.formula == *after.formula);
    if (!sameFormula)
        roles << FormulaRole << FormulaWidthRole << FormulaHeightRole;
    return roles;
}

MessageBlockModel::MessageBlockModel(QObject *parent)
    : MessageBlockModel(MarkdownParser::shared(), &LatexImageCache::shared(), parent)
{
    // Text is rendered with the fonts the views draw it in (the theme's).
    Theme &theme = Theme::instance();
    setMessageFonts(MarkdownFonts(theme.fontFamily(), theme.monoFontFamily()));
    connect(&theme, &Theme::fontsChanged, this, [this, &theme] {
        setMessageFonts(MarkdownFonts(theme.fontFamily(), theme.monoFontFamily()));
        if (m_renderer)
            render(true);
    });
}

MessageBlockModel::MessageBlockModel(const MarkdownParser &parser, QObject *formulaNotifier, QObject *parent)
    : QAbstractListModel(parent), m_parser(parser),
      m_betweenPause(std::chrono::milliseconds(qRound(Constants::streamingRefreshInterval * 1000)))
{
    if (formulaNotifier)
        connect(formulaNotifier, SIGNAL(formulaReady(QString)), this, SLOT(formulaReady(QString)));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_cooling) {
            m_cooling = false;
            if (m_dirty)
                m_timer.start(m_firstPause);
            return;
        }
        if (m_dirty)
            render(false, true);
        m_cooling = true;
        m_timer.start(m_betweenPause);
    });
}

MessageBlockModel::~MessageBlockModel()
{
    keepRendering();
}

void MessageBlockModel::keepRendering() const
{
    // The rendering of a reply that grew here is kept for the next view of it.
    if (m_renderer && !m_dirty && &m_parser == &MarkdownParser::shared() && m_renderer->text() == m_markdown)
        MarkdownCache::shared().store(*m_renderer);
}

void MessageBlockModel::setRefreshIntervals(std::chrono::milliseconds first, std::chrono::milliseconds between)
{
    m_firstPause = first;
    m_betweenPause = between;
}

void MessageBlockModel::setMarkdown(const QString &markdown)
{
    setText(markdown, false);
}

void MessageBlockModel::setText(const QString &markdown, bool another)
{
    if (markdown == m_markdown && m_renderer)
        return;
    // Only a reply that grows waits for the streaming pace. The first text, or
    // a text that is not the last one extended (a list delegate reused for
    // another message, a reply started again), renders at once, so that the
    // view never shows another text and has its height when it is laid out.
    const bool extends = !another && markdown.startsWith(m_markdown);
    const bool grows = m_renderer && !m_markdown.isEmpty() && extends;
    if (!extends)
        Q_EMIT textReplaced();
    if (!grows)
        keepRendering();
    const bool had = hasText();
    const bool streaming = m_made && extends;
    if (streaming != m_streaming) {
        m_streaming = streaming;
        Q_EMIT streamingChanged();
    }
    m_markdown = markdown;
    Q_EMIT markdownChanged();
    if (hasText() != had)
        Q_EMIT hasTextChanged();
    if (!grows) {
        m_timer.stop();
        m_cooling = false;
        // A reply that ended trimmed of its last white space (as it is
        // stored), or whose end changed, keeps the rendering of its start: a
        // long one rendered afresh would hold the main thread for as long as
        // its whole text takes to parse.
        const qsizetype kept = m_renderer && !another ? m_renderer->committedLength() : 0;
        const bool keepsStart = kept > 0 && m_renderer->fontSize() == m_fontSize && markdown.size() >= kept
                             && QStringView(markdown).left(kept) == QStringView(m_renderer->text()).left(kept);
        render(!keepsStart, false, false);
        return;
    }
    m_dirty = true;
    scheduleRefresh();
}

void MessageBlockModel::setSource(MessageTextSource *source)
{
    if (source == m_source)
        return;
    disconnect(m_sourceConnection);
    m_source = source;
    if (source) {
        m_sourceConnection = connect(source, &MessageTextSource::textChanged, this,
                                     [this] { setText(m_source->text(), false); });
        setText(source->text(), true);
    }
    Q_EMIT sourceChanged();
}

void MessageBlockModel::setFontSize(double size)
{
    if (size == m_fontSize)
        return;
    m_fontSize = size;
    Q_EMIT fontSizeChanged();
    if (m_renderer)
        render(true);
}

void MessageBlockModel::setDarkMode(bool dark)
{
    if (dark == m_darkMode)
        return;
    m_darkMode = dark;
    Q_EMIT darkModeChanged();
}

void MessageBlockModel::scheduleRefresh()
{
    if (!m_timer.isActive())
        m_timer.start(m_firstPause);
}

void MessageBlockModel::renderNow()
{
    if (m_dirty || !m_renderer)
        render(!m_renderer);
}

void MessageBlockModel::highlightAhead(const QString &markdown, double fontSize, bool darkMode)
{
    // The blocks are cut as a view's model cuts them, so that the code is
    // the same text the view looks up; the results only fill the cache.
    MessageBlockModel model(MarkdownParser::shared(), nullptr);
    model.m_fontSize = fontSize;
    model.m_darkMode = darkMode;
    model.m_markdown = markdown;
    model.m_renderer = MarkdownCache::shared().renderer(markdown, fontSize, darkMode);
    qsizetype end = 0;
    const QList<Row> rows = model.segment(0, {}, end);
    for (const Row &row : rows) {
        if (row.kind != Kind::Code || SyntaxHighlightCache::shared().cached(row.code, fontSize))
            continue;
        QThreadPool::globalInstance()->start(
            [code = row.code, fontSize] { SyntaxHighlightCache::shared().highlighted(code, fontSize); });
    }
    // Its rendering came from the cache: nothing to keep.
    model.m_renderer.reset();
}

void MessageBlockModel::render(bool fresh, bool away, bool grew)
{
    if (away && !fresh && m_renderer && m_renderer->fontSize() == m_fontSize
        && m_markdown.size() - m_renderer->committedLength() > kAsyncTail) {
        renderAway();
        return;
    }
    ++m_renderings;
    m_dirty = false;
    // A refresh that is not fresh takes a text that grew from the last one,
    // unless told otherwise.
    bool extends = !fresh && grew;
    if (fresh || !m_renderer || m_renderer->fontSize() != m_fontSize) {
        if (&m_parser == &MarkdownParser::shared())
            m_renderer = MarkdownCache::shared().renderer(m_markdown, m_fontSize, m_darkMode);
        else
            m_renderer.emplace(m_parser, m_fontSize, m_darkMode);
        extends = false;
    }
    m_renderer->update(m_markdown, extends);
    showBlocks();
}

void MessageBlockModel::renderAway()
{
    m_dirty = false;
    // One at a time: a change meanwhile waits for the next refresh.
    if (m_away) {
        m_dirty = true;
        return;
    }
    if (!m_awayParser)
        m_awayParser = std::make_shared<AwayParser>(m_parser);
    auto job = std::make_shared<AwayJob>(AwayJob{*m_renderer, m_markdown, std::exchange(m_readyFormulas, {}),
                                                  m_renderings});
    job->renderer.setParser(m_awayParser->parser);
    m_away = true;
    QPointer<MessageBlockModel> self(this);
    QThreadPool::globalInstance()->start([self, job, parser = m_awayParser] {
        if (!job->readyFormulas.isEmpty())
            job->renderer.formulasReady(job->readyFormulas);
        job->renderer.update(job->text, true);
        // Through the application, which outlives the pool: the model may go
        // while this runs, and only the main thread may look at it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, job] {
            if (self)
                self->renderedAway(job);
        });
    });
}

void MessageBlockModel::renderedAway(const std::shared_ptr<AwayJob> &job)
{
    m_away = false;
    // Rendered here since it started (rewritten, a new font size): dropped.
    if (job->rendering == m_renderings) {
        m_renderer = std::move(job->renderer);
        m_renderer->setParser(m_parser);
        showBlocks();
        // The formulas it did not know are looked up here; those with an
        // answer show now in the pieces before the last, and in the last one
        // at the next refresh.
        FormulaSource *formulas = m_parser.formulas();
        for (const QString &formula : m_awayParser->formulas.takeUnknown()) {
            const FormulaSource::Lookup found = formulas ? formulas->lookup(formula) : FormulaSource::Lookup{};
            m_awayParser->formulas.learn(formula, found);
            if (found.status != FormulaSource::Status::Pending) {
                m_readyFormulas.append(formula);
                m_readyWhileAway.append(formula);
                m_dirty = true;
            }
        }
    } else {
        m_readyFormulas += job->readyFormulas;
    }
    if (const QStringList ready = std::exchange(m_readyWhileAway, {}); !ready.isEmpty()) {
        m_renderer->formulasReady(ready, false);
        showBlocks();
    }
    if (m_dirty)
        scheduleRefresh();
}

void MessageBlockModel::formulaReady(const QString &formula)
{
    if (m_awayParser && m_parser.formulas())
        m_awayParser->formulas.learn(formula, m_parser.formulas()->lookup(formula));
    // Formulas are made ready many at a time: the texts that show them are
    // rendered again once for all of them, after the event that brought them.
    m_newlyReady.insert(formula);
    if (m_newlyReady.size() == 1)
        QMetaObject::invokeMethod(this, &MessageBlockModel::renderReadyFormulas, Qt::QueuedConnection);
}

void MessageBlockModel::renderReadyFormulas()
{
    const QSet<QString> ready = std::exchange(m_newlyReady, {});
    if (!m_renderer)
        return;
    if (!m_renderer->showsPending(ready))
        return;
    const QStringList shown(ready.cbegin(), ready.cend());
    // A long last piece is rendered again away, with the next refresh; the
    // pieces before it are short, and rendered again here, on their own: in
    // the refresh, their rows and those of the growing end would be made
    // again together, with every row between (a long reply's thousands).
    if (m_markdown.size() - m_renderer->committedLength() > kAsyncTail) {
        m_readyFormulas += shown;
        m_dirty = true;
        scheduleRefresh();
        // The rendering away started from the pieces as they are, and
        // replaces them: they are rendered again after it.
        if (m_away) {
            m_readyWhileAway += shown;
            return;
        }
        m_renderer->formulasReady(shown, false);
        showBlocks();
        return;
    }
    m_renderer->formulasReady(shown);
    showBlocks();
}

const QList<MessageBlockModel::Part> &MessageBlockModel::partsOf(qsizetype index,
                                                                  const IncrementalMarkdownRenderer::Block &block)
{
    if (index < m_parts.size() && m_parts[index].block == block)
        return m_parts[index].parts;
    QList<Part> parts;
    const AttributedString &text = block->text;
    if (!text.containsCode()) {
        parts.append(Part{false, std::make_shared<const AttributedString>(text)});
    } else {
        // Code blocks nested in lists and quotes stand apart, as blocks of their own.
        qsizetype start = 0;
        while (start < text.length()) {
            qsizetype runStart = 0, runLength = 0;
            const bool code = text.attributes(start, &runStart, &runLength).isCode;
            qsizetype end = start;
            while (end < text.length() && text.attributes(end, &runStart, &runLength).isCode == code)
                end = runStart + runLength;
            parts.append(Part{code, std::make_shared<const AttributedString>(text.mid(start, end - start))});
            start = end;
        }
    }
    if (!block->separator.isEmpty())
        parts.append(Part{false, std::make_shared<const AttributedString>(block->separator)});
    if (index >= m_parts.size())
        m_parts.resize(index + 1);
    m_parts[index] = BlockParts{block, std::move(parts)};
    return m_parts[index].parts;
}

namespace {

// A block that always starts rows of its own: the rows before it are the
// same whatever it and the blocks after it are.
bool startsRows(const IncrementalMarkdownRenderer::Block &block)
{
    switch (block->kind) {
    case RenderedBlock::Kind::Code:
    case RenderedBlock::Kind::Formula:
    case RenderedBlock::Kind::Table: return true;
    case RenderedBlock::Kind::Quote: return !block->text.containsCode();
    default: return false;
    }
}

} // namespace

QList<MessageBlockModel::Row> MessageBlockModel::segment(qsizetype startBlock,
                                                         const std::function<bool(qsizetype)> &stopAt,
                                                         qsizetype &endBlock)
{
    const QList<IncrementalMarkdownRenderer::Block> &blocks = m_renderer->blocks();
    QList<Row> rows;
    Row current;
    bool open = false; // current holds parts
    auto closeText = [&] {
        QList<StyledText::Piece> pieces = current.text.pieces();
        while (!pieces.isEmpty() && onlyNewlines(*pieces.first()))
            pieces.removeFirst();
        while (!pieces.isEmpty() && onlyNewlines(*pieces.last()))
            pieces.removeLast();
        if (!pieces.isEmpty()) {
            pieces.first() = trimmed(pieces.first());
            pieces.last() = trimmed(pieces.last());
            rows.append(Row{Kind::Text, StyledText(pieces), {}, {}, 0, nullptr, current.firstBlock});
        }
        current = Row{};
        open = false;
    };
    auto addText = [&](qsizetype block, const StyledText::Piece &piece) {
        if (!open) {
            current.firstBlock = block;
            open = true;
        }
        current.text.append(piece);
    };
    auto codeRow = [&](qsizetype block, const AttributedString &code) {
        closeText();
        AttributedString text = code;
        text.trimNewlines();
        Row row{Kind::Code, {}, text.string(), code.codeLanguage(), indentOf(code), nullptr, block};
        rows.append(std::move(row));
    };

    endBlock = blocks.size();
    for (qsizetype i = startBlock; i < blocks.size(); ++i) {
        const auto &block = blocks[i];
        if (i > startBlock && stopAt && stopAt(i)) {
            endBlock = i;
            break;
        }
        const bool last = i + 1 == blocks.size();
        switch (block->kind) {
        case RenderedBlock::Kind::Code:
            codeRow(i, block->text);
            continue;
        case RenderedBlock::Kind::Formula:
            closeText();
            rows.append(Row{Kind::Formula, {}, {}, {}, 0, block->text.attributes(0).attachment, i});
            continue;
        case RenderedBlock::Kind::Quote:
            if (block->text.containsCode())
                break;
            closeText();
            rows.append(Row{Kind::Quote, StyledText({partsOf(i, block).first().text}), {}, {}, 0, nullptr, i});
            continue;
        case RenderedBlock::Kind::Table:
            closeText();
            rows.append(Row{Kind::Table, {}, {}, {}, indentOf(block->text), nullptr, i, block});
            continue;
        default: break;
        }
        const QList<Part> &parts = partsOf(i, block);
        const qsizetype count = parts.size() - (block->separator.isEmpty() ? 0 : 1);
        for (qsizetype p = 0; p < count; ++p) {
            if (parts[p].code)
                codeRow(i, *parts[p].text);
            else
                addText(i, parts[p].text);
        }
        if (!last && !block->separator.isEmpty())
            addText(i, parts.last().text);
    }
    closeText();
    return rows;
}

void MessageBlockModel::showCode(Row &row, qsizetype key)
{
    // Code rows show their highlighted text once it is there, else the plain
    // code; the lines a grown block shares with its last highlighting keep it.
    auto h = key < 0 ? m_highlights.end() : m_highlights.find(int(key));
    const bool highlighted = h != m_highlights.end() && h->second.result;
    if (highlighted && h->second.code == row.code) {
        row.text = *h->second.result;
        return;
    }
    // Code highlighted before (the same block in a view made again, or
    // reused for another message) shows highlighted at once: written plain
    // first, its view would write and lay it out twice.
    if (std::optional<AttributedString> cached = SyntaxHighlightCache::shared().cached(row.code, m_fontSize)) {
        if (key >= 0) {
            if (h == m_highlights.end())
                h = m_highlights.emplace(int(key), Highlight{}).first;
            h->second.code = row.code;
            h->second.result = StyledText(linePieces(*cached));
            row.text = *h->second.result;
        } else {
            row.text = StyledText(linePieces(*cached));
        }
        return;
    }
    QList<StyledText::Piece> pieces;
    qsizetype at = 0;
    if (highlighted) {
        for (const StyledText::Piece &line : h->second.result->pieces()) {
            const QString &text = line->string();
            if (!text.endsWith(u'\n') || QStringView(row.code).mid(at, text.size()) != text)
                break;
            pieces.append(line);
            at += text.size();
        }
    }
    TextAttributes a;
    a.font = TextFont{FontFamily::Monospace, m_fontSize, false, false};
    a.color = TextColor::Label;
    a.paragraph = std::make_shared<ParagraphStyle>();
    pieces.append(linePieces(AttributedString(row.code.mid(at), a)));
    row.text = StyledText(std::move(pieces));
}

void MessageBlockModel::showBlocks()
{
    using Block = IncrementalMarkdownRenderer::Block;
    const QList<Block> &blocks = m_renderer->blocks();
    const QList<Block> shown = std::exchange(m_shown, blocks);
    // The parts of the blocks that are gone are let go.
    if (m_parts.size() > blocks.size())
        m_parts.resize(blocks.size());

    // The blocks that changed, as runs [begin, end) of the new ones. A block
    // keeps its object while it stays the same, so that the comparisons are
    // of pointers. When blocks come or go, one run spans the change, and the
    // rows after it shift by as many blocks.
    const qsizetype n = blocks.size(), m = shown.size();
    qsizetype same = 0;
    while (same < n && same < m && blocks[same] == shown[same])
        ++same;
    qsizetype sameAtEnd = 0;
    while (sameAtEnd < n - same && sameAtEnd < m - same && blocks[n - 1 - sameAtEnd] == shown[m - 1 - sameAtEnd])
        ++sameAtEnd;
    struct Run {
        qsizetype begin, end;
    };
    QList<Run> runs;
    const qsizetype shift = n - m;
    if (shift != 0) {
        // The block that was or becomes the last gains or loses its separator.
        const qsizetype begin = sameAtEnd == 0 ? std::min({same, n - 1, m - 1}) : same;
        runs.append({std::max<qsizetype>(0, begin), n - sameAtEnd});
    } else {
        for (qsizetype i = same; i < n - sameAtEnd; ++i) {
            if (blocks[i] == shown[i])
                continue;
            if (!runs.isEmpty() && runs.last().end == i)
                runs.last().end = i + 1;
            else
                runs.append({i, i + 1});
        }
    }

    // Each run's rows are made again from a block before it that starts rows
    // of its own, before and now, to the first such block after it that did
    // not change (a run that reaches the next one takes it in).
    auto firstRowOf = [&](qsizetype block) {
        return qsizetype(std::lower_bound(m_rows.cbegin(), m_rows.cend(), block,
                                          [](const Row &row, qsizetype b) { return row.firstBlock < b; })
                         - m_rows.cbegin());
    };
    struct Splice {
        qsizetype firstRow, endRow;
        QList<Row> rows;
    };
    QList<Splice> splices;
    qsizetype done = 0; // the blocks before it have their rows planned
    for (qsizetype r = 0; r < runs.size(); ++r) {
        if (runs[r].end <= done && runs[r].begin < done)
            continue;
        qsizetype start = std::max(runs[r].begin, done);
        while (start > done && !(startsRows(blocks[start]) && startsRows(shown[start])))
            --start;
        qsizetype stopFrom = runs[r].end;
        auto stopAt = [&](qsizetype i) {
            while (r + 1 < runs.size() && i >= runs[r + 1].begin)
                stopFrom = std::max(stopFrom, runs[++r].end);
            return i >= stopFrom && startsRows(blocks[i]) && startsRows(shown[i - shift]);
        };
        qsizetype endBlock = 0;
        QList<Row> rows = segment(start, stopAt, endBlock);
        const qsizetype endRow = endBlock == n ? m_rows.size() : firstRowOf(endBlock - shift);
        splices.append({start == 0 ? 0 : firstRowOf(start), endRow, std::move(rows)});
        done = endBlock;
    }

    // From the last, so that the rows of the earlier ones keep their places.
    QList<int> changedCode;
    const qsizetype before = m_rows.size();
    for (qsizetype i = splices.size() - 1; i >= 0; --i)
        spliceRows(splices[i].firstRow, splices[i].endRow, std::move(splices[i].rows), i == 0 ? shift : 0,
                   changedCode);
    if (m_rows.size() != before)
        Q_EMIT countChanged();
    const bool pending = m_renderer->hasPendingFormulas();
    if (pending != m_formulasPending) {
        m_formulasPending = pending;
        Q_EMIT formulasPendingChanged();
    }
    for (const int row : std::as_const(changedCode))
        highlight(row);
    Q_EMIT rendered();
}

void MessageBlockModel::spliceRows(qsizetype firstRow, qsizetype endRow, QList<Row> rows, qsizetype firstBlockShift,
                                   QList<int> &changedCode)
{
    // The rows that keep their kind at the start and at the end of the span
    // keep their delegates and announce the roles that changed; a row whose
    // kind changes needs another delegate: the rows between are removed and
    // inserted again.
    const qsizetype oldCount = endRow - firstRow, count = rows.size();
    qsizetype head = 0;
    while (head < count && head < oldCount && rows[head].kind == m_rows[firstRow + head].kind)
        ++head;
    qsizetype tail = 0;
    while (tail < count - head && tail < oldCount - head
           && rows[count - 1 - tail].kind == m_rows[endRow - 1 - tail].kind)
        ++tail;
    auto update = [&](qsizetype at, Row &row) {
        if (row.kind == Kind::Code)
            showCode(row, at);
        m_rows[at].firstBlock = row.firstBlock;
        const QList<int> roles = changedRoles(m_rows[at], row);
        if (roles.isEmpty())
            return;
        m_rows[at] = std::move(row);
        // Only the roles that changed: a view re-reads every role it binds
        // when none are named, and a string role read again is a new script
        // string each time.
        Q_EMIT dataChanged(index(int(at)), index(int(at)), roles);
        if (m_rows[at].kind == Kind::Code)
            changedCode.append(int(at));
    };
    for (qsizetype i = 0; i < head; ++i)
        update(firstRow + i, rows[i]);
    // The rows after the span (and their highlighting) move by as many rows
    // as it gains.
    if (firstBlockShift != 0) {
        for (qsizetype i = endRow; i < m_rows.size(); ++i)
            m_rows[i].firstBlock += firstBlockShift;
    }
    const qsizetype removed = oldCount - head - tail, inserted = count - head - tail;
    const qsizetype gap = firstRow + head;
    if (removed > 0 && removed == inserted) {
        // Rows replaced by as many (a formula made ready in a long reply,
        // code until then): the rows after keep their places and their
        // highlighting; only that of the replaced rows goes.
        m_highlights.erase(m_highlights.lower_bound(int(gap)), m_highlights.lower_bound(int(gap + removed)));
    } else if (removed > 0 || inserted > 0) {
        // Only the rows from the gap on: a reply that grows changes its
        // last rows, and the highlighting of all the others stays as it is.
        const auto from = m_highlights.lower_bound(int(gap));
        std::vector<std::pair<int, Highlight>> after;
        for (auto it = from; it != m_highlights.end(); ++it) {
            // A removed row's run finds another row (or none) when it answers.
            if (it->first < gap + removed)
                continue;
            const int moved = int(it->first - removed + inserted);
            Highlight h = std::move(it->second);
            // Its run answers for the row that was there: it runs again.
            if (h.running && moved != it->first) {
                h.running = false;
                changedCode.append(moved);
            }
            after.emplace_back(moved, std::move(h));
        }
        m_highlights.erase(from, m_highlights.end());
        for (auto &[row, h] : after)
            m_highlights.emplace_hint(m_highlights.end(), row, std::move(h));
    }
    if (removed > 0) {
        beginRemoveRows({}, int(gap), int(gap + removed - 1));
        m_rows.remove(gap, removed);
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows({}, int(gap), int(gap + inserted - 1));
        for (qsizetype i = head; i < head + inserted; ++i) {
            Row &row = rows[i];
            if (row.kind == Kind::Code) {
                showCode(row, -1);
                changedCode.append(int(firstRow + i));
            }
            m_rows.insert(firstRow + i, std::move(row));
        }
        endInsertRows();
    }
    for (qsizetype i = 0; i < tail; ++i)
        update(gap + inserted + i, rows[count - tail + i]);
}

void MessageBlockModel::highlight(int row)
{
    Highlight &h = m_highlights[row];
    const QString code = m_rows[row].code;
    if (h.result && h.code == code)
        return;
    if (std::optional<AttributedString> cached = SyntaxHighlightCache::shared().cached(code, m_fontSize)) {
        highlighted(row, code, StyledText(linePieces(*cached)));
        return;
    }
    // One run per block at a time; a block that changed meanwhile runs again.
    if (h.running)
        return;
    h.running = true;
    const double size = m_fontSize;
    QPointer<MessageBlockModel> self(this);
    QThreadPool::globalInstance()->start([self, row, code, size] {
        const StyledText result(linePieces(SyntaxHighlightCache::shared().highlighted(code, size)));
        // Through the application, which outlives the pool: the model may
        // go while this runs, and only the main thread may look at it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, row, code, result] {
            if (self)
                self->highlighted(row, code, result);
        });
    });
}

void MessageBlockModel::highlighted(int row, const QString &code, const StyledText &result)
{
    Highlight &h = m_highlights[row];
    h.running = false;
    if (row >= m_rows.size() || m_rows[row].kind != Kind::Code)
        return;
    if (m_rows[row].code != code) {
        highlight(row);
        return;
    }
    h.code = code;
    h.result = result;
    m_rows[row].text = *h.result;
    Q_EMIT dataChanged(index(row), index(row), {TextRole});
    Q_EMIT rendered();
}

int MessageBlockModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

StyledText MessageBlockModel::text(int row) const
{
    return textOf(m_rows.at(row));
}

QVariant MessageBlockModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case KindRole: return int(row.kind);
    case TextRole: return QVariant::fromValue(textOf(row));
    case CodeRole: return row.code;
    case LanguageRole: return row.language;
    case IndentRole: return row.indent;
    case FormulaRole: return row.formula ? row.formula->formula : QString();
    case FormulaWidthRole: return row.formula ? row.formula->size.width() : 0.0;
    case FormulaHeightRole: return row.formula ? row.formula->size.height() : 0.0;
    default: return {};
    }
}

double MessageBlockModel::estimatedHeight(int index, double width) const
{
    if (index < 0 || index >= m_rows.size())
        return 0;
    const Row &row = m_rows.at(index);
    if (row.kind == Kind::Formula)
        return row.formula ? row.formula->size.height() : m_fontSize;
    // Lines at an average character width; code does not wrap, and sits in
    // a box with a header.
    const bool code = row.kind == Kind::Code;
    const double charactersPerLine = std::max(1.0, (width - (code ? 20 : 0)) / (m_fontSize * 0.5));
    double lines = 0;
    auto count = [&](QStringView text) {
        qsizetype start = 0;
        while (start <= text.size()) {
            qsizetype end = text.indexOf(u'\n', start);
            if (end < 0)
                end = text.size();
            lines += code ? 1.0 : std::max(1.0, std::ceil(double(end - start) / charactersPerLine));
            start = end + 1;
        }
    };
    if (row.table) {
        // The table's text as it shows, without its leading and trailing line breaks.
        QStringView text(row.table->text.string());
        while (!text.isEmpty() && isNewlineCharacter(text.front()))
            text = text.mid(1);
        while (!text.isEmpty() && isNewlineCharacter(text.back()))
            text.chop(1);
        count(text);
    }
    for (const StyledText::Piece &piece : row.text.pieces())
        count(piece->string());
    return code ? 50 + lines * m_fontSize * 1.3 : lines * m_fontSize * 1.4;
}

QHash<int, QByteArray> MessageBlockModel::roleNames() const
{
    return {{KindRole, "kind"},           {TextRole, "text"},
            {CodeRole, "code"},           {LanguageRole, "language"},
            {IndentRole, "indent"},       {FormulaRole, "formula"},
            {FormulaWidthRole, "formulaWidth"}, {FormulaHeightRole, "formulaHeight"}};
}

} // namespace velmora
