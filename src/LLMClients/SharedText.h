#pragma once

// Text of a growing reply, handed out once per streamed event without copying
// the reply each time.
//
// A SharedText is an immutable piece of text that may share its storage with
// the TextBuilder it was taken from: taking a snapshot costs O(1), and the
// builder keeps appending behind the end of every snapshot already handed
// out, so those never change (also when they are read on another thread).
// Build one from a QString where a text is known at once.

#include <QString>
#include <QStringView>

#include <memory>

namespace velmora {

class SharedText {
public:
    SharedText() = default;
    SharedText(const QString &text);
    SharedText(QStringView text);

    QStringView view() const { return QStringView(m_data, m_size); }
    QString toString() const { return view().toString(); }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    friend bool operator==(const SharedText &a, const SharedText &b) { return a.view() == b.view(); }
    friend bool operator==(const SharedText &a, QStringView b) { return a.view() == b; }
    friend bool operator==(const SharedText &a, const QString &b) { return a.view() == QStringView(b); }

private:
    friend class TextBuilder;
    SharedText(std::shared_ptr<const void> owner, const QChar *data, qsizetype size)
        : m_owner(std::move(owner)), m_data(data), m_size(size)
    {
    }

    std::shared_ptr<const void> m_owner;
    const QChar *m_data = nullptr;
    qsizetype m_size = 0;
};

// An append-only text with O(1) snapshots of the whole text and of the text
// trimmed of white space (Unicode white space and line breaks) at both ends.
class TextBuilder {
public:
    TextBuilder() = default;
    TextBuilder(const TextBuilder &other);
    TextBuilder &operator=(const TextBuilder &other);
    TextBuilder(TextBuilder &&) noexcept = default;
    TextBuilder &operator=(TextBuilder &&) noexcept = default;

    void append(QStringView text);
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    SharedText text() const;
    SharedText trimmed() const;

private:
    struct Block;
    std::shared_ptr<Block> m_block;
    qsizetype m_size = 0;
    qsizetype m_firstNonSpace = -1; // index of the first non-space character
    qsizetype m_endNonSpace = 0;    // one past the last non-space character
};

} // namespace velmora
