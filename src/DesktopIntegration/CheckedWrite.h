#pragma once

// Text that lands in another application's field, or is never lost.
//
// A write goes down the roads in order: the field's EditableText over the
// accessibility bus, a paste (the clipboard and Ctrl+V), typed keys. Each
// write is read back from the field wherever the field can be read; a road
// whose text is not there within a short bound has failed (a browser that
// answers an insert with success and changes nothing, an editor that takes
// no Ctrl+V) and the next road is tried. A field that only shares its text
// (no EditableText) is never written through the bus, and keys are only sent
// while the keyboard focus is still where the text goes. A field that cannot
// be read at all (its application is not on the bus) gets the paste as its
// last road: once the application took the clipboard's text the write counts
// as done but unchecked. When no road landed, the clipboard keeps the text;
// when one did, the user's clipboard comes back unless the caller keeps the
// text there.
//
//     auto field = FocusedField::now();            // when the user finished speaking
//     const WriteReport report = co_await writeChecked(field, text);
//     if (report.outcome == WriteOutcome::notLanded)
//         showWithCopy(text);
//
// StreamedWrite does the same for an answer that arrives piece by piece; it
// reads the field back once per batch of pieces, never once per piece.
// Main thread.

#include "DesktopIntegration/AccessibleElement.h"
#include "DesktopIntegration/Notification.h"

#include <QElapsedTimer>
#include <QList>
#include <QRect>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace velmora {

class ClipboardTextInsertion;
class KeyPressTextInsertion;

enum class WriteRoad { accessibility, paste, typing };
enum class WriteOutcome {
    landed,    // read back from the field
    unchecked, // handed over (the application took the paste), but the field cannot be read
    notLanded, // no road got it there
};

struct WriteReport {
    WriteOutcome outcome = WriteOutcome::notLanded;
    std::optional<WriteRoad> road; // the road that landed (or handed it over unchecked)
    QList<WriteRoad> tried;
};

// What a field holds where a text goes, in the field's units.
struct FieldState {
    int count = 0;       // its length
    TextRange selection; // a text written replaces it
};

// The field a text goes to, as the roads and their checks see it.
// FocusedField is the real one; tests give fakes.
class WriteTarget {
public:
    virtual ~WriteTarget() = default;

    // What the field holds now; none when it cannot be read.
    virtual std::optional<FieldState> read() = 0;
    // Its length alone (one question fewer than read()).
    virtual std::optional<int> length() = 0;
    virtual std::optional<QString> text(int start, int end) = 0;
    virtual int lengthOf(QStringView text) = 0;
    // The text as the field can hold it (a terminal or a one-line field gets
    // no line break).
    virtual QString adapted(const QString &text) = 0;

    virtual bool canWriteAccessibly() = 0;
    // Replaces range with text over the bus and puts the caret after it.
    virtual void writeAccessibly(TextRange range, const QString &text) = 0;
    // Selects range (puts the caret there when it is empty).
    virtual void select(TextRange range) = 0;
    // Whether synthesized keys reach the field: the keyboard focus is still there.
    virtual bool keysReach() = 0;
    virtual bool canPaste() = 0;
    // Pastes at the caret; whether the application took the text from the clipboard.
    virtual QCoro::Task<bool> paste(const QString &text) = 0;
    virtual bool canType() = 0;
    virtual QCoro::Task<void> type(const QString &text) = 0;
    // The user's clipboard as it was before the first paste (nothing without one).
    virtual void restoreClipboard() = 0;
    virtual void keepOnClipboard(const QString &text) = 0;
};

struct WriteOptions {
    // The text stays on the clipboard even when it landed (the user asked for it).
    bool keepTextOnClipboard = false;
    // How long a write over the bus, and one by keys, may take to show in the field.
    std::chrono::milliseconds accessibleBound{250};
    std::chrono::milliseconds keyBound{1000};
};

// Writes text where target says, down the roads until one lands.
QCoro::Task<WriteReport> writeChecked(std::shared_ptr<WriteTarget> target, QString text, WriteOptions options = {});

// Whether text stands where before's selection was (the field grew by it),
// asking again until bound has passed.
QCoro::Task<bool> landedWithin(WriteTarget &target, FieldState before, QString text, std::chrono::milliseconds bound);
// The same, asked once.
bool landedNow(WriteTarget &target, const FieldState &before, const QString &text);

// The field that had the keyboard focus when it was made: its accessible
// element when its application is on the bus, and the window that had the
// X input focus.
class FocusedField : public WriteTarget {
public:
    static std::shared_ptr<FocusedField> now();
    // The field of element, in the window that has the X input focus now.
    static std::shared_ptr<FocusedField> forElement(AccessibleElement element);
    FocusedField(std::optional<AccessibleElement> element, std::optional<std::uint32_t> window);
    ~FocusedField() override;

    const std::optional<AccessibleElement> &element() const { return m_element; }
    const std::optional<std::uint32_t> &window() const { return m_window; }
    // Whether the field can be read back (on the bus, a text field, no password).
    bool isReadable() const { return m_readable; }
    // Where the field is on the screen (its window's rectangle when the field
    // is not on the bus); none when neither is known.
    std::optional<QRect> area() const;
    // Whether element is a text field this system reads back: it shares its
    // text, is a text field (read-only too), editable or a terminal, and holds
    // no password.
    static bool isReadableField(const AccessibleElement &element);

    std::optional<FieldState> read() override;
    std::optional<int> length() override;
    std::optional<QString> text(int start, int end) override;
    int lengthOf(QStringView text) override;
    QString adapted(const QString &text) override;
    bool canWriteAccessibly() override;
    void writeAccessibly(TextRange range, const QString &text) override;
    void select(TextRange range) override;
    bool keysReach() override;
    bool canPaste() override;
    QCoro::Task<bool> paste(const QString &text) override;
    bool canType() override;
    QCoro::Task<void> type(const QString &text) override;
    void restoreClipboard() override;
    void keepOnClipboard(const QString &text) override;

private:
    ClipboardTextInsertion &clipboard();

    std::optional<AccessibleElement> m_element;
    std::optional<std::uint32_t> m_window;
    std::optional<qint64> m_pid;
    bool m_readable = false;
    bool m_flatten = false;
    std::unique_ptr<ClipboardTextInsertion> m_clipboard;
    bool m_saved = false;
    std::unique_ptr<KeyPressTextInsertion> m_keys;
};

// An answer written into a field as it streams, starting at a position:
// over the bus piece by piece while that lands, read back after the first
// piece and then at most every checkInterval and at the end. Pieces that did
// not land go by paste (or typed keys) in batches, each checked; what no road
// got there is kept in unwritten().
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
    // What reached no road, in order.
    const QString &unwritten() const { return m_unwritten; }

    static constexpr std::chrono::milliseconds checkInterval{200};

private:
    StreamedWrite(std::shared_ptr<WriteTarget> target, int location, WriteOptions options);
    QCoro::Task<void> pump();
    QCoro::Task<bool> checkSinceLastCheck(std::chrono::milliseconds bound);
    void fallBack();

    std::shared_ptr<WriteTarget> m_target;
    WriteOptions m_options;
    std::optional<WriteRoad> m_road;
    QList<WriteRoad> m_tried;
    int m_position = 0;
    int m_checkedCount = 0;   // the field's length at the last good check
    int m_checkedAt = 0;      // the position then
    QString m_sinceCheck;     // written over the bus since that check
    QString m_pending;
    QString m_unwritten;
    bool m_checkedOnce = false;
    bool m_pumping = false;
    bool m_pasted = false;
    bool m_unchecked = false;
    QElapsedTimer m_sinceCheckClock;
    Notification m_idle;
};

} // namespace velmora
