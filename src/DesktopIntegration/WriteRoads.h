#pragma once

// The roads a text can take into another application's field, each one small
// class: whether it can run there, how it writes, and how long the field may
// take to show what it wrote (the check itself is ReadBack's, the same for
// every road). writeChecked() and StreamedWrite (CheckedWrite.h) go down them
// in order; a new road is one more class in the list.
//
//   AccessibleRoad  EditableText over the accessibility bus, where the field
//                   offers it and can be read back.
//   PasteRoad       the clipboard and Ctrl+V; into a terminal (with its own
//                   paste key) only where keys cannot type the text and the
//                   terminal can be read back, into a window of unknown kind
//                   only where keys cannot type it.
//   TypingRoad      synthesized keys, where every character can be typed.

#include "DesktopIntegration/CheckedWrite.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace velmora {

class InsertionRoad {
public:
    virtual ~InsertionRoad() = default;
    virtual WriteRoad kind() const = 0;
    // Whether it sends keys (the field must have the keyboard focus).
    virtual bool usesKeys() const = 0;
    // Whether it can write text into field now; readable: whether the field
    // can be read back.
    virtual bool canRun(WriteTarget &field, QStringView text, bool readable) = 0;
    // Readies the field for the write (a road of keys gives it the keyboard
    // back); false when it cannot write there after all.
    virtual QCoro::Task<bool> prepare(WriteTarget &field, QString text);
    // Writes text over before's selection (at the caret when the field cannot
    // be read); whether the application took it.
    virtual QCoro::Task<bool> write(WriteTarget &field, ReadBack &check, const FieldSnapshot *before, QString text) = 0;
    // How long the field may take to show it.
    virtual std::chrono::milliseconds bound(const WriteOptions &options) const = 0;
    // Whether pieces of a streamed answer go this way one by one as they
    // come, checked in batches (else each batch is written and checked).
    virtual bool writesPieces() const { return false; }
    // Writes a piece at position; its length in the field's units.
    virtual int writePiece(WriteTarget &field, ReadBack &check, int position, const QString &piece);
    // After a write that left the field's text as it was: what else it moved, back.
    virtual void undo(WriteTarget &field, const FieldSnapshot &before);
};

class AccessibleRoad final : public InsertionRoad {
public:
    WriteRoad kind() const override { return WriteRoad::accessibility; }
    bool usesKeys() const override { return false; }
    bool canRun(WriteTarget &field, QStringView text, bool readable) override;
    QCoro::Task<bool> write(WriteTarget &field, ReadBack &check, const FieldSnapshot *before, QString text) override;
    std::chrono::milliseconds bound(const WriteOptions &options) const override { return options.accessibleBound; }
    bool writesPieces() const override { return true; }
    int writePiece(WriteTarget &field, ReadBack &check, int position, const QString &piece) override;
    void undo(WriteTarget &field, const FieldSnapshot &before) override;
};

class PasteRoad final : public InsertionRoad {
public:
    WriteRoad kind() const override { return WriteRoad::paste; }
    bool usesKeys() const override { return true; }
    bool canRun(WriteTarget &field, QStringView text, bool readable) override;
    QCoro::Task<bool> prepare(WriteTarget &field, QString text) override;
    QCoro::Task<bool> write(WriteTarget &field, ReadBack &check, const FieldSnapshot *before, QString text) override;
    std::chrono::milliseconds bound(const WriteOptions &options) const override { return options.keyBound; }
};

class TypingRoad final : public InsertionRoad {
public:
    WriteRoad kind() const override { return WriteRoad::typing; }
    bool usesKeys() const override { return true; }
    bool canRun(WriteTarget &field, QStringView text, bool readable) override;
    QCoro::Task<bool> write(WriteTarget &field, ReadBack &check, const FieldSnapshot *before, QString text) override;
    std::chrono::milliseconds bound(const WriteOptions &options) const override { return options.keyBound; }
};

// Over the bus, then paste, then typed keys.
const WriteRoads &standardRoads();

} // namespace velmora
