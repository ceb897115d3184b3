/*
 * Holds every block of a text document at one line height. Both setters and the document's
 * contentsChanged signal lead to apply(), which rewrites only the block formats that differ.
 */
#include "Velmora/Components/FixedLineHeight.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace velmora {

void FixedLineHeight::setDocument(QQuickTextDocument *document)
{
    if (document == m_document)
        return;
    // Without this, edits to the earlier document would still run apply() on the new one.
    if (m_text)
        disconnect(m_text, nullptr, this, nullptr);
    m_document = document;
    m_text = document ? document->textDocument() : nullptr;
    if (m_text)
        connect(m_text, &QTextDocument::contentsChanged, this, &FixedLineHeight::apply);
    Q_EMIT documentChanged();
    apply();
}

void FixedLineHeight::setLineHeight(qreal height)
{
    if (qFuzzyCompare(height, m_lineHeight))
        return;
    m_lineHeight = height;
    Q_EMIT lineHeightChanged();
    apply();
}

void FixedLineHeight::apply()
{
    if (!m_text || m_lineHeight <= 0 || m_applying)
        return;
    // Setting a block format changes the document, whose contentsChanged calls apply() again; the
    // flag makes that nested call return at once.
    m_applying = true;
    for (QTextBlock block = m_text->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (format.lineHeightType() == QTextBlockFormat::FixedHeight && qFuzzyCompare(format.lineHeight(), m_lineHeight))
            continue;
        format.setLineHeight(m_lineHeight, QTextBlockFormat::FixedHeight);
        QTextCursor cursor(block);
        cursor.setBlockFormat(format);
    }
    m_applying = false;
}

} // namespace velmora
