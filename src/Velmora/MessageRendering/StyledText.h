#pragma once

// What a text view shows: styled text as a list of immutable pieces (the
// rendered blocks of a message and the separators between them). Views keep
// the pieces they have drawn and, when the value changes, redraw only from
// the first piece that differs, so a growing reply changes only its tail.

#include "Velmora/AppShell/AttributedString.h"

#include <QList>
#include <QMetaType>

#include <memory>

namespace velmora {

class StyledText {
    Q_GADGET
    Q_PROPERTY(QString plainText READ plainText)
    Q_PROPERTY(bool isEmpty READ isEmpty)
public:
    using Piece = std::shared_ptr<const AttributedString>;

    StyledText() = default;
    explicit StyledText(QList<Piece> pieces) : m_pieces(std::move(pieces)) {}
    static StyledText of(AttributedString text);

    const QList<Piece> &pieces() const { return m_pieces; }
    void append(Piece piece);
    bool isEmpty() const;
    QString plainText() const;
    // All pieces joined.
    AttributedString joined() const;

    // Equal pieces (the same object, or equal text and attributes).
    bool operator==(const StyledText &other) const;

private:
    QList<Piece> m_pieces;
};

// Index of the first piece of b that differs from a's piece at the same place
// (the smaller size when one is a prefix of the other).
qsizetype firstDifference(const QList<StyledText::Piece> &a, const QList<StyledText::Piece> &b);

} // namespace velmora

Q_DECLARE_METATYPE(velmora::StyledText)
