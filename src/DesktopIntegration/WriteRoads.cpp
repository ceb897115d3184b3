#include "DesktopIntegration/WriteRoads.h"

namespace velmora {

int InsertionRoad::writePiece(WriteTarget &, ReadBack &, int, const QString &)
{
    return 0;
}

void InsertionRoad::undo(WriteTarget &, const FieldSnapshot &) {}

QCoro::Task<bool> InsertionRoad::prepare(WriteTarget &field, QString)
{
    if (!usesKeys())
        co_return true;
    const bool reached = co_await field.focusForKeys();
    co_return reached;
}

// AccessibleRoad

bool AccessibleRoad::canRun(WriteTarget &field, QStringView text, bool readable)
{
    // A field that cannot be read back would never tell whether it took the
    // text. In a flow a line break makes a new object, and the offsets after
    // it are another object's: the application places the caret there by
    // itself when the text comes by keys.
    return readable && field.offersEditableText() && !(field.isPartOfFlow() && text.contains(u'\n'));
}

int AccessibleRoad::writePiece(WriteTarget &field, ReadBack &check, int position, const QString &piece)
{
    // The caret goes after the piece, by its length in the field's unit: where
    // the piece holds a character outside the BMP and the field has not shown
    // its unit yet, how much the field grew shows it.
    const bool learn = !check.knowsUnit() && TextUnits::hasNonBmp(piece);
    const std::optional<int> countBefore = learn ? field.characterCount() : std::nullopt;
    field.insertText(position, piece);
    if (countBefore)
        if (const std::optional<int> count = field.characterCount())
            check.learnGrowth(piece, *count - *countBefore);
    const int units = check.lengthOf(piece);
    field.select(TextRange{position + units, 0});
    return units;
}

QCoro::Task<bool> AccessibleRoad::write(WriteTarget &field, ReadBack &check, const FieldSnapshot *before, QString text)
{
    // The range is what the field held a moment ago: no need to ask again.
    const TextRange range = before ? before->selection : TextRange{};
    if (range.length > 0)
        field.deleteText(range.location, range.location + range.length);
    writePiece(field, check, range.location, text);
    co_return true;
}

void AccessibleRoad::undo(WriteTarget &field, const FieldSnapshot &before)
{
    // The write may have moved the caret without writing: the keys of the
    // next road go where the user left it.
    field.select(before.selection);
}

// PasteRoad

bool PasteRoad::canRun(WriteTarget &field, QStringView text, bool readable)
{
    if (!field.canPaste())
        return false;
    // A terminal hands Ctrl+V to its program: it gets typed keys, and its
    // own paste key only where keys cannot type the text and what it shows
    // tells whether the paste went in.
    if (field.isTerminal())
        return readable && !field.canType(text);
    // A window that may be a terminal: keys first where they can type it.
    if (!field.kindIsKnown())
        return !field.canType(text);
    return true;
}

QCoro::Task<bool> PasteRoad::prepare(WriteTarget &field, QString text)
{
    co_await field.prepareToPaste(text);
    co_return co_await field.focusForKeys();
}

QCoro::Task<bool> PasteRoad::write(WriteTarget &field, ReadBack &, const FieldSnapshot *, QString text)
{
    co_return co_await field.paste(text);
}

// TypingRoad

bool TypingRoad::canRun(WriteTarget &field, QStringView text, bool)
{
    return field.canType(text);
}

QCoro::Task<bool> TypingRoad::write(WriteTarget &field, ReadBack &, const FieldSnapshot *, QString text)
{
    co_await field.type(text);
    co_return true;
}

const WriteRoads &standardRoads()
{
    static const WriteRoads roads{std::make_shared<AccessibleRoad>(), std::make_shared<PasteRoad>(),
                                  std::make_shared<TypingRoad>()};
    return roads;
}

} // namespace velmora
