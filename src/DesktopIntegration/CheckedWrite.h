#pragma once

// Text that lands in another application's field once, or is kept and said.
//
// A write goes down a list of roads (WriteRoads.h), in order: the field's
// EditableText over the accessibility bus, a paste (the clipboard and
// Ctrl+V), typed keys. Each road says whether it can run for the field and
// the text, writes, and the field is read back around where the text went
// (ReadBack.h), in the field's own units:
//
//   the text stands there        landed: done;
//   the field is as it was       the road did nothing: the next road writes;
//   the field changed otherwise  unconfirmed: no road writes again (the
//                                text may be there in a form the field does
//                                not show as written), and the caller says
//                                that it was written and could not be checked.
//
// A field that cannot be read at all (its application is not on the bus)
// gets what can reach it unseen: a paste, counted as handed over once the
// application took the clipboard's text, else typed keys; both are
// unchecked. A terminal gets no Ctrl+V (it hands it to its program as a
// byte) and no line break. When no road changed the field, the clipboard
// keeps the text; otherwise the user's clipboard comes back unless the
// caller keeps the text there.
//
//     auto field = FocusedField::now();            // when the user finished speaking
//     const WriteReport report = co_await writeChecked(field, text);
//     if (report.outcome != WriteOutcome::landed)
//         showWithCopy(text, report);
//
// StreamedWrite does the same for an answer that arrives piece by piece; it
// reads the field back once per batch of pieces, never once per piece.
// Main thread.

#include "DesktopIntegration/FocusedField.h"
#include "DesktopIntegration/Notification.h"
#include "DesktopIntegration/ReadBack.h"
#include "DesktopIntegration/WriteTarget.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class InsertionRoad;
using WriteRoads = std::vector<std::shared_ptr<InsertionRoad>>;

enum class WriteRoad { accessibility, paste, typing };
enum class WriteOutcome {
    landed,      // read back from the field
    unchecked,   // handed over (pasted and taken, or typed) where the field cannot be read
    unconfirmed, // the field changed, but does not show the text as written; written no more
    notLanded,   // no road changed the field
};

struct WriteReport {
    WriteOutcome outcome = WriteOutcome::notLanded;
    std::optional<WriteRoad> road; // the road that landed, handed over or changed the field
    QList<WriteRoad> tried;
    bool textOnClipboard = false;  // the text was left on the clipboard
};

struct WriteOptions {
    // The text stays on the clipboard even when it landed (the user asked for it).
    bool keepTextOnClipboard = false;
    // How long a write over the bus, and one by keys, may take to show in the field.
    std::chrono::milliseconds accessibleBound{250};
    std::chrono::milliseconds keyBound{1000};
    // The roads, in order; the standard ones when empty.
    WriteRoads roads;
};

// The text as field can hold it: a terminal, a one-line field or a window
// that may be a terminal gets no line break.
QString textForField(WriteTarget &field, const QString &text);

// Writes text where target says, down the roads until one lands or changes the field.
QCoro::Task<WriteReport> writeChecked(std::shared_ptr<WriteTarget> target, QString text, WriteOptions options = {});

// An answer written into a field as it streams, starting at a position:
// over the bus piece by piece while that lands, read back after the first
// piece and then at most every checkInterval and at the end. Pieces that
// left the field as it was go by the next road (paste, typed keys) in
// batches, each checked; once the field changed in a way that does not show
// what was written, nothing more is written into it.
class StreamedWrite : public std::enable_shared_from_this<StreamedWrite> {
public:
    static std::shared_ptr<StreamedWrite> create(std::shared_ptr<WriteTarget> target, int location,
                                                 WriteOptions options = {});

    // Queues a piece; over the bus it is written at once.
    void append(const QString &piece);
    // Resolves once every piece is written and checked.
    QCoro::Task<WriteReport> finish();

    // Where the next piece goes, in the field's units.
    int position() const { return m_position; }
    // What the caller shows with Copy: what no road wrote, in order, or the
    // whole answer once part of it went in unconfirmed.
    QString unwritten() const;

    static constexpr std::chrono::milliseconds checkInterval{200};

private:
    StreamedWrite(std::shared_ptr<WriteTarget> target, int location, WriteOptions options);
    QCoro::Task<void> pump();
    // Checks what went over the bus since the last check; false when it fell
    // through (or the field changed) and the pieces were queued again (or kept).
    QCoro::Task<bool> checkPieces();
    QCoro::Task<void> writeBatch(InsertionRoad &road, QString batch);
    void fallThrough();
    void stopWriting(const QString &rest);

    std::shared_ptr<WriteTarget> m_target;
    WriteOptions m_options;
    ReadBack m_check;
    std::size_t m_roadIndex = 0;
    QList<WriteRoad> m_tried;
    std::optional<WriteRoad> m_lastRoad;
    int m_position = 0;
    std::optional<FieldSnapshot> m_checked; // the field after the last good check
    QString m_sinceCheck;                   // written over the bus since that check
    QString m_pending;
    QString m_unwritten;
    QString m_all;
    bool m_checkedOnce = false;
    bool m_pumping = false;
    bool m_pasted = false;
    bool m_unchecked = false;
    bool m_unconfirmed = false;
    QElapsedTimer m_sinceCheckClock;
    Notification m_idle;
};

} // namespace velmora
