#pragma once

// Turns successive versions of a growing text (a transcript that the
// recognizer may revise at its end) into edits at the caret: backspaces for
// the end of the previous version that no longer holds, then the new ending.
// The unit is the character as the user sees it (a grapheme cluster), and
// canonically equivalent characters are equal, so "é" and "e" + U+0301 cost
// nothing. One differ serves one stream of versions.
//
//     TextStreamingDiffer differ;
//     for (const auto &part : differ.diff(version))
//         part.isBackspace() ? co_await insertion.deleteBackward() : insertion.insert(part.text);

#include <QList>
#include <QString>

#include <vector>

namespace velmora {

class TextStreamingDiffer {
public:
    struct Part {
        enum class Kind { text, backspace };
        Kind kind = Kind::text;
        QString text; // for text

        static Part insert(QString text) { return Part{Kind::text, std::move(text)}; }
        static Part backspace() { return Part{Kind::backspace, {}}; }
        bool isBackspace() const { return kind == Kind::backspace; }
        friend bool operator==(const Part &, const Part &) = default;
    };

    const QString &previousValue() const { return m_previous; }
    // The edits that turn the previous version into next; next becomes the previous version.
    QList<Part> diff(const QString &next);

private:
    QString m_previous;
    std::vector<qsizetype> m_previousBounds; // grapheme starts of m_previous, with its end
};

} // namespace velmora
