#include "Velmora/MessageRendering/StyledTextBinder.h"

#include "Velmora/MessageRendering/LatexImageCache.h"
#include "Velmora/MessageRendering/MessageBlockModel.h"

#include <QTextDocument>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTimer>

namespace velmora {

StyledTextBinder::StyledTextBinder(QObject *parent) : QObject(parent) {}

StyledTextBinder::~StyledTextBinder() = default;

void StyledTextBinder::setDocument(QQuickTextDocument *document)
{
    if (document == m_document)
        return;
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_document = document;
    m_writer.reset();
    // A long paragraph is laid out in pieces cut for the view's width: at
    // another width they are joined and cut again.
    m_view = document ? qobject_cast<QQuickItem *>(document->parent()) : nullptr;
    if (m_view)
        connect(m_view, &QQuickItem::widthChanged, this, &StyledTextBinder::scheduleWrite);
    Q_EMIT documentChanged();
    write();
}

void StyledTextBinder::setText(const QVariant &text)
{
    if (!m_blocks)
        show(text.value<StyledText>());
}

void StyledTextBinder::show(StyledText value)
{
    if (value == m_text && value.pieces().size() == m_text.pieces().size())
        return;
    m_text = std::move(value);
    Q_EMIT textChanged();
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
    readBlock();
}

void StyledTextBinder::readBlock()
{
    if (m_blocks && m_block >= 0 && m_block < m_blocks->rowCount())
        show(m_blocks->text(m_block));
}

QString StyledTextBinder::plainText() const
{
    return m_text.plainText();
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

TextPalette StyledTextBinder::palette() const
{
    return TextPalette{m_textColor, m_labelColor, m_linkColor, m_secondaryColor, m_tableBorderColor, m_dark, m_dpr};
}

void StyledTextBinder::write()
{
    if (!m_complete || !m_document || !m_document->textDocument())
        return;
    const MarkdownFonts fonts(m_family, m_monoFamily);
    if (!m_writer)
        m_writer = std::make_unique<StyledTextWriter>(*m_document->textDocument(), fonts, &LatexImageCache::shared());
    m_writer->setFonts(fonts);
    m_writer->write(m_text, palette());
}

} // namespace velmora
