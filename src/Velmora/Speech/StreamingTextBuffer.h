#pragma once

// Cuts a growing reply into pieces to speak: nextSentence() hands out the text
// from the read position through the last boundary character there is (so a
// piece may hold several sentences), and keeps what follows until a later
// boundary arrives. Boundaries: line feed, carriage return (so CRLF counts),
// comma, full stop, question and exclamation marks, and the full-width comma,
// full stop, question and exclamation marks, colon and semicolon. The
// character at the read position itself is never looked at, so a piece is at
// least two characters long. tail() releases the rest at the end of a reply.
// Main thread.

#include <QString>

#include <optional>

namespace velmora {

class StreamingTextBuffer {
public:
    const QString &cache() const { return m_cache; }
    std::optional<qsizetype> currentIndex() const { return m_currentIndex; }

    void append(const QString &text) { m_cache += text; }
    // Replaces the text; the read position stays (the new text extends the old).
    void setText(const QString &text) { m_cache = text; }
    void reset();
    bool isAtEnd() const { return m_currentIndex && *m_currentIndex == m_cache.size(); }
    std::optional<QString> nextSentence();
    // Everything after the read position (for the end of a reply), none when
    // nothing but blanks is left.
    std::optional<QString> tail();

    static bool isStopCharacter(QChar c);

private:
    QString m_cache;
    std::optional<qsizetype> m_currentIndex;
};

} // namespace velmora
