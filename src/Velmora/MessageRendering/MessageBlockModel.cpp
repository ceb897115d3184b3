#include "Velmora/MessageRendering/MessageBlockModel.h"

#include "Velmora/AppShell/Constants.h"
#include "Velmora/MessageRendering/LatexImageCache.h"
#include "Velmora/MessageRendering/MarkdownCache.h"
#include "Velmora/Theme/Theme.h"

#include <QCoreApplication>
#include <QThreadPool>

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

QList<int> MessageBlockModel::changedRoles(const Row &before, const Row &after)
{
    QList<int> roles;
    if (!(before.text == after.text))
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
            render(false);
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
    if (markdown == m_markdown && m_renderer)
        return;
    // Only a reply that grows waits for the streaming pace. The first text, or
    // a text that is not the last one extended (a list delegate reused for
    // another message, a reply started again), renders at once, so that the
    // view never shows another text and has its height when it is laid out.
    const bool grows = m_renderer && !m_markdown.isEmpty() && markdown.startsWith(m_markdown);
    if (!grows)
        keepRendering();
    const bool had = hasText();
    const bool streaming = m_made && markdown.startsWith(m_markdown);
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
        render(true);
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
                                     [this] { setMarkdown(m_source->text()); });
        setMarkdown(source->text());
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
    const QList<Row> rows = model.segment();
    for (int r = 0; r < rows.size(); ++r) {
        // segment() took the cached ones.
        if (rows[r].kind != Kind::Code || model.m_highlights.contains(r))
            continue;
        QThreadPool::globalInstance()->start(
            [code = rows[r].code, fontSize] { SyntaxHighlightCache::shared().highlighted(code, fontSize); });
    }
    // Its rendering came from the cache: nothing to keep.
    model.m_renderer.reset();
}

void MessageBlockModel::render(bool fresh)
{
    m_dirty = false;
    if (fresh || !m_renderer || m_renderer->fontSize() != m_fontSize) {
        if (&m_parser == &MarkdownParser::shared())
            m_renderer = MarkdownCache::shared().renderer(m_markdown, m_fontSize, m_darkMode);
        else
            m_renderer.emplace(m_parser, m_fontSize, m_darkMode);
    }
    m_renderer->update(m_markdown);
    applyRows(segment());
}

void MessageBlockModel::formulaReady(const QString &formula)
{
    if (!m_renderer || !m_renderer->pendingFormulas().contains(formula))
        return;
    m_renderer->formulaReady(formula);
    applyRows(segment());
}

const QList<MessageBlockModel::Part> &MessageBlockModel::partsOf(const IncrementalMarkdownRenderer::Block &block)
{
    auto it = m_parts.find(block.get());
    if (it != m_parts.end())
        return it->second;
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
    return m_parts.insert(block.get(), {block, std::move(parts)})->second;
}

QList<MessageBlockModel::Row> MessageBlockModel::segment()
{
    const QList<IncrementalMarkdownRenderer::Block> &blocks = m_renderer->blocks();
    // Keep the memo of the blocks that are still there only.
    QHash<const RenderedBlock *, std::pair<IncrementalMarkdownRenderer::Block, QList<Part>>> kept;
    for (const auto &block : blocks) {
        auto it = m_parts.find(block.get());
        if (it != m_parts.end())
            kept.insert(block.get(), *it);
    }
    m_parts.swap(kept);

    QList<Row> rows;
    Row current;
    auto closeText = [&] {
        QList<StyledText::Piece> pieces = current.text.pieces();
        while (!pieces.isEmpty() && onlyNewlines(*pieces.first()))
            pieces.removeFirst();
        while (!pieces.isEmpty() && onlyNewlines(*pieces.last()))
            pieces.removeLast();
        if (!pieces.isEmpty()) {
            pieces.first() = trimmed(pieces.first());
            pieces.last() = trimmed(pieces.last());
            rows.append(Row{Kind::Text, StyledText(pieces), {}, {}, 0, nullptr});
        }
        current = Row{};
    };
    auto codeRow = [&](const AttributedString &code) {
        closeText();
        AttributedString text = code;
        text.trimNewlines();
        Row row{Kind::Code, {}, text.string(), code.codeLanguage(), indentOf(code), nullptr};
        rows.append(std::move(row));
    };

    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const auto &block = blocks[i];
        const bool last = i + 1 == blocks.size();
        switch (block->kind) {
        case RenderedBlock::Kind::Code:
            codeRow(block->text);
            continue;
        case RenderedBlock::Kind::Formula:
            closeText();
            rows.append(Row{Kind::Formula, {}, {}, {}, 0, block->text.attributes(0).attachment});
            continue;
        case RenderedBlock::Kind::Quote:
            if (block->text.containsCode())
                break;
            closeText();
            rows.append(Row{Kind::Quote, StyledText({partsOf(block).first().text}), {}, {}, 0, nullptr});
            continue;
        case RenderedBlock::Kind::Table:
            closeText();
            rows.append(Row{Kind::Table, StyledText({withoutIndent(block->text)}), {}, {}, indentOf(block->text),
                            nullptr});
            continue;
        default: break;
        }
        const QList<Part> &parts = partsOf(block);
        const qsizetype count = parts.size() - (block->separator.isEmpty() ? 0 : 1);
        for (qsizetype p = 0; p < count; ++p) {
            if (parts[p].code)
                codeRow(*parts[p].text);
            else
                current.text.append(parts[p].text);
        }
        if (!last && !block->separator.isEmpty())
            current.text.append(parts.last().text);
    }
    closeText();

    // Code rows show their highlighted text once it is there, else the plain
    // code; the lines a grown block shares with its last highlighting keep it.
    for (int r = 0; r < rows.size(); ++r) {
        Row &row = rows[r];
        if (row.kind != Kind::Code)
            continue;
        auto h = m_highlights.find(r);
        const bool highlighted = h != m_highlights.end() && h->result;
        if (highlighted && h->code == row.code) {
            row.text = *h->result;
            continue;
        }
        // Code highlighted before (the same block in a view made again, or
        // reused for another message) shows highlighted at once: written
        // plain first, its view would write and lay it out twice.
        if (std::optional<AttributedString> cached = SyntaxHighlightCache::shared().cached(row.code, m_fontSize)) {
            if (h == m_highlights.end())
                h = m_highlights.insert(r, Highlight{});
            h->code = row.code;
            h->result = StyledText(linePieces(*cached));
            row.text = *h->result;
            continue;
        }
        QList<StyledText::Piece> pieces;
        qsizetype at = 0;
        if (highlighted) {
            for (const StyledText::Piece &line : h->result->pieces()) {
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
    return rows;
}

void MessageBlockModel::applyRows(QList<Row> rows)
{
    // A row whose kind changes needs another delegate: from the first such
    // row on, rows are removed and inserted again.
    qsizetype common = std::min(rows.size(), m_rows.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (rows[i].kind != m_rows[i].kind) {
            common = i;
            break;
        }
    }
    QList<int> changedCode;
    for (qsizetype i = 0; i < common; ++i) {
        const QList<int> roles = changedRoles(m_rows[i], rows[i]);
        if (roles.isEmpty())
            continue;
        m_rows[i] = rows[i];
        // Only the roles that changed: a view re-reads every role it binds
        // when none are named, and a string role read again is a new script
        // string each time.
        Q_EMIT dataChanged(index(int(i)), index(int(i)), roles);
        if (m_rows[i].kind == Kind::Code)
            changedCode.append(int(i));
    }
    const qsizetype before = m_rows.size();
    if (m_rows.size() > common) {
        // A text that shrank (rewritten) loses its surplus blocks.
        beginRemoveRows({}, int(common), int(m_rows.size() - 1));
        m_rows.resize(common);
        endRemoveRows();
        for (auto it = m_highlights.begin(); it != m_highlights.end();) {
            if (it.key() >= common && !it->running)
                it = m_highlights.erase(it);
            else
                ++it;
        }
    }
    if (rows.size() > common) {
        beginInsertRows({}, int(common), int(rows.size() - 1));
        for (qsizetype i = common; i < rows.size(); ++i) {
            m_rows.append(rows[i]);
            if (rows[i].kind == Kind::Code)
                changedCode.append(int(i));
        }
        endInsertRows();
    }
    if (m_rows.size() != before)
        Q_EMIT countChanged();
    const bool pending = !m_renderer->pendingFormulas().isEmpty();
    if (pending != m_formulasPending) {
        m_formulasPending = pending;
        Q_EMIT formulasPendingChanged();
    }
    for (const int row : std::as_const(changedCode))
        highlight(row);
    Q_EMIT rendered();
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
    return m_rows.at(row).text;
}

QVariant MessageBlockModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case KindRole: return int(row.kind);
    case TextRole: return QVariant::fromValue(row.text);
    case CodeRole: return row.code;
    case LanguageRole: return row.language;
    case IndentRole: return row.indent;
    case FormulaRole: return row.formula ? row.formula->formula : QString();
    case FormulaWidthRole: return row.formula ? row.formula->size.width() : 0.0;
    case FormulaHeightRole: return row.formula ? row.formula->size.height() : 0.0;
    default: return {};
    }
}

QHash<int, QByteArray> MessageBlockModel::roleNames() const
{
    return {{KindRole, "kind"},           {TextRole, "text"},
            {CodeRole, "code"},           {LanguageRole, "language"},
            {IndentRole, "indent"},       {FormulaRole, "formula"},
            {FormulaWidthRole, "formulaWidth"}, {FormulaHeightRole, "formulaHeight"}};
}

} // namespace velmora
