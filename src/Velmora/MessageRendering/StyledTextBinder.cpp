#include "Velmora/MessageRendering/StyledTextBinder.h"

#include "Velmora/MessageRendering/LatexImageCache.h"
#include "Velmora/MessageRendering/MessageBlockModel.h"
#include "Velmora/MessageRendering/MessageText.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace velmora {

namespace {

qsizetype lengthOf(const StyledText &text)
{
    qsizetype n = 0;
    for (const StyledText::Piece &p : text.pieces())
        n += p->length();
    return n;
}

// Whether b starts with the first n characters of a, in pieces that end
// where a's do.
bool startsWith(const StyledText &b, const StyledText &a, qsizetype n)
{
    qsizetype at = 0;
    for (qsizetype i = 0; at < n; ++i) {
        if (i >= a.pieces().size() || i >= b.pieces().size())
            return false;
        const StyledText::Piece &x = a.pieces()[i];
        const StyledText::Piece &y = b.pieces()[i];
        const qsizetype need = std::min(x->length(), n - at);
        if (x != y && (y->length() < need || sharedStart(*x, *y) < need))
            return false;
        if (at + x->length() < n && x->length() != y->length())
            return false;
        at += x->length();
    }
    return true;
}

// A view above is made for one text per turn of the event loop: texts
// streamed side by side (a card per model) reach their length together,
// and each cut makes a view and lays its text out. The others cut at their
// next piece.
bool cutThisTurn = false;

bool hasLinks(const AttributedString &piece)
{
    return std::any_of(piece.runs().cbegin(), piece.runs().cend(),
                       [](const AttributedString::Run &run) { return !run.attributes.link.isEmpty(); });
}

QChar characterAt(const StyledText &text, qsizetype offset)
{
    for (const StyledText::Piece &p : text.pieces()) {
        if (offset < p->length())
            return p->string().at(offset);
        offset -= p->length();
    }
    return {};
}

// Where the next step of a text shown up to from ends: kRevealStep further
// (or the end when that is near), after a space when one is close, never
// inside a surrogate pair.
qsizetype revealEnd(const StyledText &text, qsizetype from, qsizetype total)
{
    if (total - from <= StyledTextBinder::kRevealStep * 3 / 2)
        return total;
    qsizetype end = from + StyledTextBinder::kRevealStep;
    for (qsizetype at = end; at > end - 80; --at) {
        if (characterAt(text, at - 1).isSpace())
            return at;
    }
    if (characterAt(text, end - 1).isHighSurrogate())
        ++end;
    return end;
}

} // namespace

void StyledTextHeads::add()
{
    beginInsertRows({}, m_count, m_count);
    ++m_count;
    endInsertRows();
}

void StyledTextHeads::clear()
{
    if (m_count == 0)
        return;
    beginResetModel();
    m_count = 0;
    endResetModel();
}

StyledTextBinder::StyledTextBinder(QObject *parent) : QObject(parent), m_heads(new StyledTextHeads(this)) {}

StyledTextBinder::~StyledTextBinder() = default;

void StyledTextBinder::setDocument(QQuickTextDocument *document)
{
    if (document == m_document)
        return;
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_document = document;
    takeHeadsBack();
    m_writer.reset();
    // A long paragraph is laid out in pieces cut for the view's width: at
    // another width they are joined and cut again.
    m_view = document ? qobject_cast<QQuickItem *>(document->parent()) : nullptr;
    if (m_view) {
        connect(m_view, &QQuickItem::widthChanged, this, &StyledTextBinder::scheduleWrite);
        if (m_view->metaObject()->indexOfSignal("linkHovered(QString)") >= 0)
            connect(m_view, SIGNAL(linkHovered(QString)), this, SLOT(showLinkCursor(QString)));
        followLinks();
    }
    Q_EMIT documentChanged();
    write();
}

void StyledTextBinder::setText(const QVariant &text)
{
    if (!m_blocks && !m_plainMode)
        show(text.value<StyledText>());
}

void StyledTextBinder::setSource(MessageTextSource *source)
{
    if (source == m_source && m_plainMode)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_plainMode = true;
    m_source = source;
    if (source)
        connect(source, &MessageTextSource::textChanged, this, &StyledTextBinder::readPlain);
    Q_EMIT sourceChanged();
    readPlain();
}

void StyledTextBinder::setPlain(const QString &plain)
{
    if (plain == m_plain && m_plainMode)
        return;
    m_plainMode = true;
    m_plain = plain;
    Q_EMIT sourceChanged();
    if (!m_source)
        readPlain();
}

void StyledTextBinder::readPlain()
{
    if (!m_plainMode || m_blocks)
        return;
    const QString &text = m_source ? m_source->text() : m_plain;
    if (!m_trailerPiece && !m_trailer.isEmpty())
        m_trailerPiece = std::make_shared<const AttributedString>(
            MessageText::plainString(m_trailer, m_fontSize, false, m_lineSpacing));
    StyledText value;
    value.append(std::make_shared<const AttributedString>(MessageText::plainString(text, m_fontSize, false, m_lineSpacing)));
    value.append(m_trailerPiece);
    // The trailer stays behind a growing text: whether it grew is the plain text's.
    m_plainGrew = !m_plainShown.isEmpty() && text.size() > m_plainShown.size() && text.startsWith(m_plainShown);
    m_plainShown = text;
    show(std::move(value));
    m_plainGrew.reset();
    if (m_hasText != !text.isEmpty()) {
        m_hasText = !text.isEmpty();
        Q_EMIT hasTextChanged();
    }
}

void StyledTextBinder::show(StyledText value)
{
    if (value == m_text && value.pieces().size() == m_text.pieces().size())
        return;
    if (m_cutsGrowingText) {
        const qsizetype before = lengthOf(m_text);
        const qsizetype after = lengthOf(value);
        m_growing = m_plainGrew ? *m_plainGrew : before > 0 && after > before && startsWith(value, m_text, before);
        // A text whose end changed beyond what is shown so far (a reply that
        // ended trimmed of its last white space while its end was still being
        // shown) goes on being shown a step per frame: written at once, all
        // that was still to be shown would be laid out in one frame.
        if (!m_growing && !m_plainGrew && m_revealing && m_shownEnd < before && after > m_shownEnd
            && startsWith(value, m_text, m_shownEnd))
            m_growing = true;
        if (!m_cuts.isEmpty() && !m_growing && !startsWith(value, m_text, m_cuts.last().end))
            takeHeadsBack();
    }
    m_text = std::move(value);
    Q_EMIT textChanged();
    // A growing text already being shown goes on at its next step: one
    // write per frame.
    if (m_growing && m_stepScheduled)
        return;
    write();
}

void StyledTextBinder::setBlocks(MessageBlockModel *blocks)
{
    if (blocks == m_blocks)
        return;
    if (m_blocks)
        disconnect(m_blocks, nullptr, this, nullptr);
    m_blocks = blocks;
    if (blocks) {
        connect(blocks, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &first, const QModelIndex &last, const QList<int> &roles) {
                    if (m_block >= first.row() && m_block <= last.row()
                        && (roles.isEmpty() || roles.contains(MessageBlockModel::TextRole)))
                        readBlock();
                });
        // Rows are inserted and removed after the last one that keeps its
        // kind: the rows before keep their index and their view.
        connect(blocks, &QAbstractItemModel::modelReset, this, &StyledTextBinder::readBlock);
    }
    Q_EMIT blocksChanged();
    readBlock();
}

void StyledTextBinder::setBlock(int block)
{
    if (block == m_block)
        return;
    m_block = block;
    Q_EMIT blockChanged();
    // A view without a block (kept aside for another) holds no text: the
    // next block's is then written whole, as into a new view.
    if (block < 0 && m_blocks)
        show(StyledText());
    readBlock();
}

void StyledTextBinder::readBlock()
{
    if (m_blocks && m_block >= 0 && m_block < m_blocks->rowCount())
        show(m_blocks->text(m_block));
}

QString StyledTextBinder::plainText() const
{
    if (m_plainMode)
        return m_source ? m_source->text() : m_plain;
    return m_text.plainText();
}

void StyledTextBinder::setHeadOf(StyledTextBinder *binder)
{
    if (binder == m_headOf)
        return;
    if (m_headOf)
        disconnect(m_headOf, nullptr, this, nullptr);
    m_headOf = binder;
    if (binder)
        connect(binder, &StyledTextBinder::cutsChanged, this, &StyledTextBinder::readHead);
    Q_EMIT headChanged();
    readHead();
}

void StyledTextBinder::setHead(int head)
{
    if (head == m_head)
        return;
    m_head = head;
    Q_EMIT headChanged();
    // A view let go (-1) holds no text; taken for another head, it shows
    // that one's.
    if (m_headShown) {
        m_headShown = false;
        Q_EMIT headShownChanged();
        show(StyledText());
    }
    readHead();
}

void StyledTextBinder::readHead()
{
    if (m_headShown || !m_headOf || m_head < 0 || m_head >= m_headOf->m_cuts.size())
        return;
    m_headContinues = m_head > 0 && m_headOf->m_cuts[m_head - 1].withinParagraph;
    show(m_headOf->headText(m_head));
    m_headShown = true;
    Q_EMIT headShownChanged();
}

StyledText StyledTextBinder::slice(qsizetype from, qsizetype to)
{
    QList<StyledText::Piece> pieces;
    qsizetype at = 0;
    for (const StyledText::Piece &p : m_text.pieces()) {
        const qsizetype start = std::max(from, at);
        const qsizetype end = to < 0 ? at + p->length() : std::min(to, at + p->length());
        if (start < end) {
            if (start == at && end == at + p->length()) {
                pieces.append(p);
            } else if (to < 0 && p == m_sliceSource && start - at == m_sliceFrom) {
                pieces.append(m_slicePiece);
            } else {
                auto part = std::make_shared<const AttributedString>(p->mid(start - at, end - start));
                if (to < 0 && start == from) {
                    m_sliceSource = p;
                    m_sliceFrom = start - at;
                    m_slicePiece = part;
                }
                pieces.append(std::move(part));
            }
        }
        at += p->length();
        if (to >= 0 && at >= to)
            break;
    }
    return StyledText(std::move(pieces));
}

StyledText StyledTextBinder::headText(int head)
{
    const qsizetype from = head > 0 ? m_cuts[head - 1].end : 0;
    const Cut &cut = m_cuts[head];
    return slice(from, cut.withinParagraph ? cut.end : cut.end - 1);
}

void StyledTextBinder::takeHeadsBack()
{
    m_cuts.clear();
    m_growing = false;
    m_sliceSource.reset();
    m_slicePiece.reset();
    m_sliceFrom = -1;
    m_heads->clear();
    if (m_writer)
        m_writer->setContinuesParagraph(false);
}

bool StyledTextBinder::cutHead()
{
    QTextDocument *document = m_document->textDocument();
    if (document->characterCount() <= m_longText || document->textWidth() <= 0
        || !document->rootFrame()->childFrames().isEmpty())
        return false;
    // Before the last paragraph: a long one was cut at one of its line ends
    // by the writer, so that what stays here is short.
    const int position = document->lastBlock().position();
    if (position < m_longText / 4)
        return false;
    const std::optional<StyledTextWriter::TextPosition> at = m_writer->textPosition(position);
    if (!at)
        return false;
    const qsizetype end = (m_cuts.isEmpty() ? 0 : m_cuts.last().end) + at->offset;
    if (!at->withinParagraph && characterAt(m_text, end - 1) != u'\n')
        return false;
    if (cutThisTurn)
        return false;
    cutThisTurn = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { cutThisTurn = false; });
    m_cuts.append(Cut{end, at->withinParagraph});
    m_cutWidth = document->textWidth();
    m_cutFonts = m_writer->fonts();
    m_writer->setContinuesParagraph(at->withinParagraph);
    m_writer->write(shownTail(end), palette());
    if (m_heads->rowCount() < m_cuts.size())
        m_heads->add();
    Q_EMIT cutsChanged();
    return true;
}

bool StyledTextBinder::wantsSpareHead() const
{
    if (!m_growing || !m_cutsGrowingText || m_heads->rowCount() > m_cuts.size() || !m_document)
        return false;
    const QTextDocument *document = m_document->textDocument();
    return document && document->characterCount() > m_longText / 2 && document->rootFrame()->childFrames().isEmpty();
}

StyledText StyledTextBinder::shownTail(qsizetype from)
{
    if (m_shownEnd >= lengthOf(m_text))
        return slice(from);
    StyledText shown = slice(from, std::max(from, m_shownEnd));
    // A plain text's trailer (the caret's place) follows the part shown.
    if (m_plainMode && m_trailerPiece)
        shown.append(m_trailerPiece);
    return shown;
}

void StyledTextBinder::setRevealing(bool revealing)
{
    if (revealing == m_revealing)
        return;
    m_revealing = revealing;
    Q_EMIT revealingChanged();
}

void StyledTextBinder::scheduleStep()
{
    setRevealing(true);
    if (m_stepScheduled)
        return;
    m_stepScheduled = true;
    // After the frame that shows this step, or a while later when no frame
    // comes (a view not on screen).
    QQuickWindow *window = m_view ? m_view->window() : nullptr;
    if (window && window->isExposed())
        m_stepFrame = connect(window, &QQuickWindow::frameSwapped, this, &StyledTextBinder::step,
                              Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(50, this, [this] {
        if (m_stepScheduled)
            step();
    });
}

void StyledTextBinder::step()
{
    if (!m_stepScheduled)
        return;
    m_stepScheduled = false;
    disconnect(m_stepFrame);
    if (!m_complete || !m_document || !m_document->textDocument() || !m_writer) {
        setRevealing(false);
        return;
    }
    // A move to a view above, or the view for the next one, or else the
    // next piece of the text.
    if (m_growing && cutHead()) {
        ++m_revision;
        Q_EMIT written();
        scheduleStep();
        return;
    }
    if (wantsSpareHead()) {
        m_heads->add();
        scheduleStep();
        return;
    }
    if (m_growing && m_shownEnd < lengthOf(m_text)) {
        write();
        return;
    }
    setRevealing(false);
}

void StyledTextBinder::setFontFamily(const QString &family)
{
    if (family == m_family)
        return;
    m_family = family;
    Q_EMIT fontsChanged();
    scheduleWrite();
}

void StyledTextBinder::setMonoFontFamily(const QString &family)
{
    if (family == m_monoFamily)
        return;
    m_monoFamily = family;
    Q_EMIT fontsChanged();
    scheduleWrite();
}

void StyledTextBinder::classBegin()
{
    // The TextEdit sets its document from its own (empty) text when it
    // completes, which comes after this binder completes: text written then
    // would be laid out, thrown away and written again. The first write waits
    // for the whole component instead, as Component.onCompleted does.
    if (QObject *attached = qmlAttachedPropertiesObject<QQmlComponent>(this))
        m_waitsForCompletion = connect(attached, SIGNAL(completed()), this, SLOT(completed()));
}

void StyledTextBinder::componentComplete()
{
    if (m_waitsForCompletion)
        return;
    m_complete = true;
    write();
    // Not made by a component: the TextEdit may complete after this.
    QMetaObject::invokeMethod(this, &StyledTextBinder::write, Qt::QueuedConnection);
}

void StyledTextBinder::completed()
{
    m_complete = true;
    write();
}

void StyledTextBinder::scheduleWrite()
{
    if (!m_complete || m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        write();
    });
}

void StyledTextBinder::followLinks()
{
    if (!m_view)
        return;
    // A growing text keeps its pieces: only those after the ones known to
    // hold no link are looked through (a long reply's are tens of thousands
    // of runs, and this runs at each write).
    bool links = false;
    if (m_plainMode) {
        m_linkFree.clear();
    } else {
        const QList<StyledText::Piece> &pieces = m_text.pieces();
        qsizetype known = 0;
        while (known < pieces.size() && known < m_linkFree.size() && pieces[known] == m_linkFree[known])
            ++known;
        m_linkFree.resize(known);
        for (qsizetype i = known; i < pieces.size() && !links; ++i) {
            links = hasLinks(*pieces[i]);
            if (!links)
                m_linkFree.append(pieces[i]);
        }
    }
    if (links == m_view->acceptHoverEvents())
        return;
    m_view->setAcceptHoverEvents(links);
    if (!links)
        showLinkCursor(QString());
}

void StyledTextBinder::showLinkCursor(const QString &link)
{
#if QT_CONFIG(cursor)
    if (!m_view)
        return;
    const bool selectable = m_view->property("selectByMouse").toBool();
    m_view->setCursor(!link.isEmpty() ? Qt::PointingHandCursor : selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
#else
    Q_UNUSED(link);
#endif
}

TextPalette StyledTextBinder::palette() const
{
    return TextPalette{m_textColor, m_labelColor, m_linkColor, m_secondaryColor, m_tableBorderColor, m_dark, m_dpr};
}

void StyledTextBinder::write()
{
    if (!m_complete || !m_document || !m_document->textDocument())
        return;
    followLinks();
    const MarkdownFonts fonts(m_family, m_monoFamily);
    if (!m_writer)
        m_writer = std::make_unique<StyledTextWriter>(*m_document->textDocument(), fonts, &LatexImageCache::shared());
    m_writer->setFonts(fonts);
    // A text cut early also has its last paragraph cut early.
    if (m_longText < kLongText)
        m_writer->setLongParagraph(m_longText);
    if (m_headOf) {
        m_writer->setContinuesParagraph(m_headContinues);
        m_writer->write(m_text, palette());
    } else if (!m_cutsGrowingText) {
        m_writer->write(m_text, palette());
    } else {
        // Lines fall elsewhere at another width or in other fonts.
        if (!m_cuts.isEmpty() && (m_document->textDocument()->textWidth() != m_cutWidth || !(fonts == m_cutFonts)))
            takeHeadsBack();
        m_writer->setContinuesParagraph(!m_cuts.isEmpty() && m_cuts.last().withinParagraph);
        const qsizetype from = m_cuts.isEmpty() ? 0 : m_cuts.last().end;
        const qsizetype total = lengthOf(m_text);
        // A text shown whole gains nothing from views above or from steps:
        // only one that grows.
        m_shownEnd = m_growing ? revealEnd(m_text, std::max(from, m_shownEnd), total) : total;
        m_writer->write(shownTail(from), palette());
        if (m_growing && (m_shownEnd < total || m_document->textDocument()->characterCount() > m_longText || wantsSpareHead()))
            scheduleStep();
        else
            setRevealing(false);
    }
    ++m_revision;
    Q_EMIT written();
}

} // namespace velmora
