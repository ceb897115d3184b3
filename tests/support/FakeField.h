#pragma once

// A field of another application for tests of what writes into one: its
// text, caret and selection, and how each road behaves there (an insert over
// the bus that lands or is ignored, no EditableText, a paste that is taken
// or not, keys that land or not, an application that is not on the bus),
// and how it reports its text the way real toolkits do: offsets in UTF-16
// units or code points (whatever its toolkit is guessed to count), U+FEFF
// after each character outside the BMP (Firefox), one U+FFFC per line with
// the line's text in an embedded object (an editable block of Chromium), an
// object per paragraph where the field is the caret's (LibreOffice, a line
// of Chromium's block), a text it takes in a form of its own (an editor's
// autocorrection), a write it shows only a moment later, reads it leaves
// unanswered until the reader's limit has passed as the bus does (a busy
// application, or a hung one). It answers reads the way a real field does, so the checks see exactly what
// landed.

#include "DesktopIntegration/AccessibilityBus.h"
#include "DesktopIntegration/CheckedWrite.h"
#include "DesktopIntegration/LateAnswers.h"
#include "DesktopIntegration/TextUnits.h"

#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace velmora::test {

class FakeField final : public WriteTarget {
public:
    struct Behaviour {
        bool onBus = true; // readable at all
        bool offersEditableText = true;
        bool insertLands = true; // an insert over the bus changes the text
        bool pasteTaken = true;  // the application takes the clipboard's text
        bool pasteLands = true;  // ... and puts it into the field
        bool typingLands = true;
        bool keysReach = true; // the keyboard focus is still there
        bool canPaste = true;
        bool canType = true;
        bool terminal = false;
        bool kindKnown = true;                    // else a window that may be a terminal
        bool clipboardChanges = true;             // else none of ours has the keyboard (Wayland)
        OffsetUnit unit = OffsetUnit::Utf16;      // what its offsets count
        OffsetUnit guessed = OffsetUnit::Utf16;   // what its toolkit is taken to count
        bool fillers = false;                     // U+FEFF after a character outside the BMP
        bool objectPerLine = false;               // U+FFFC per line, each line an object
        bool objectsReadable = true;              // ... whose text can be read
        bool paragraphPerLine = false;            // the field is the caret's line, an object of a flow
        // ... and a paragraph split by a line break keeps its object with its
        // end, the start going into a new object before it (LibreOffice
        // where the paragraph goes on past the caret for longer than before it).
        bool splitKeepsEnd = false;
        // A write shows in the field only this much later (a busy application).
        std::chrono::milliseconds showsAfter{0};
        // The next this many reads are answered only answersAfter after they
        // were asked (a busy application; a hung one answers none): one
        // whose reader waits less fails when its limit has passed, as a read
        // over the bus does.
        int lateReads = 0;
        std::chrono::milliseconds answersAfter{1000};
        // After the first write, the next this many reads are late too (the
        // application busy with it).
        int lateReadsAfterWrite = 0;
        // What the field makes of a text written into it (by any road).
        std::function<QString(const QString &)> takes;
    };

    FakeField() = default;
    explicit FakeField(Behaviour behaviour) : behaviour(behaviour) {}

    // The field's offsets over its text as the bus shows it.
    std::optional<int> characterCount() override
    {
        if (!behaviour.onBus || unanswered())
            return std::nullopt;
        return TextUnits::lengthIn(behaviour.unit, shown());
    }
    std::optional<TextRange> selection() override
    {
        if (!behaviour.onBus || unanswered())
            return std::nullopt;
        const int location = offsetOf(selection_.location);
        return TextRange{location, offsetOf(selection_.location + selection_.length) - location};
    }
    std::optional<QString> text(int start, int end) override
    {
        if (!behaviour.onBus || unanswered())
            return std::nullopt;
        const QString view = shown();
        const int count = TextUnits::lengthIn(behaviour.unit, view);
        start = std::clamp(start, 0, count);
        end = std::clamp(end < 0 ? count : end, start, count);
        const int from = TextUnits::indexOf(behaviour.unit, view, start);
        const QString slice = view.mid(from, TextUnits::indexOf(behaviour.unit, view, end) - from);
        if (!behaviour.fillers)
            return slice;
        QString withFillers;
        for (qsizetype i = 0; i < slice.size(); ++i) {
            withFillers.append(slice[i]);
            if (slice[i].isLowSurrogate())
                withFillers.append(QChar(TextUnits::kFiller));
        }
        return withFillers;
    }
    std::optional<QString> embeddedText(int offset) override
    {
        if (!behaviour.objectPerLine || !behaviour.objectsReadable)
            return std::nullopt;
        const QStringList all = lines();
        const int line = offset - TextUnits::lengthIn(behaviour.unit, all.first()) + 1;
        if (line < 1 || line >= all.size())
            return std::nullopt;
        return all[line];
    }
    bool isPartOfFlow() override { return behaviour.paragraphPerLine; }
    std::optional<QString> followingText() override
    {
        const QStringList all = lines();
        if (!behaviour.paragraphPerLine || fieldLine() + 1 >= all.size())
            return std::nullopt;
        return all.mid(fieldLine() + 1).join(u'\n');
    }
    bool moveToCaret() override
    {
        const int caretLine = int(content.left(selection_.location).count(u'\n'));
        // The caret on a line of its own in a block with an object per line:
        // the field is that line's object now, one of a flow.
        if (behaviour.objectPerLine && caretLine > 0) {
            behaviour.objectPerLine = false;
            behaviour.paragraphPerLine = true;
            m_fieldLine = caretLine;
            return true;
        }
        if (!behaviour.paragraphPerLine || caretLine == fieldLine())
            return false;
        m_fieldLine = m_placeLine = caretLine;
        return true;
    }
    bool backToPlace() override
    {
        if (!behaviour.paragraphPerLine || fieldLine() == m_placeLine)
            return false;
        m_fieldLine = m_placeLine;
        return true;
    }
    void readPatiently(const std::function<void()> &read) override
    {
        m_late.patiently(kService, [&] {
            read();
            return true;
        });
    }
    OffsetUnit guessedUnit() override { return behaviour.guessed; }
    bool isTerminal() override { return behaviour.terminal; }
    bool isSingleLine() override { return false; }
    bool kindIsKnown() override { return behaviour.kindKnown; }

    bool offersEditableText() override { return behaviour.onBus && behaviour.offersEditableText; }
    void insertText(int position, const QString &text) override
    {
        roads.push_back(WriteRoad::accessibility);
        if (behaviour.insertLands)
            replace(TextRange{indexOf(position), 0}, text);
    }
    void deleteText(int start, int end) override
    {
        if (behaviour.insertLands)
            content.remove(indexOf(start), indexOf(end) - indexOf(start));
    }
    void select(TextRange range) override
    {
        const int location = indexOf(range.location);
        selection_ = {location, indexOf(range.location + range.length) - location};
    }
    bool keysReach() override { return behaviour.keysReach; }
    bool canPaste() override { return behaviour.canPaste; }
    QCoro::Task<bool> paste(const QString &text) override
    {
        roads.push_back(WriteRoad::paste);
        if (behaviour.clipboardChanges)
            clipboardNow = text;
        if (behaviour.pasteTaken && behaviour.pasteLands)
            replace(selection_, text);
        co_return behaviour.pasteTaken;
    }
    bool canType(QStringView) override { return behaviour.canType; }
    QCoro::Task<void> type(const QString &text) override
    {
        roads.push_back(WriteRoad::typing);
        if (behaviour.typingLands)
            replace(selection_, text);
        co_return;
    }
    void restoreClipboard() override { clipboardNow = usersClipboard; }
    void keepOnClipboard(const QString &text) override
    {
        if (behaviour.clipboardChanges)
            clipboardNow = text;
    }
    bool keptOnClipboard() override { return behaviour.clipboardChanges; }

    // The caret or selection as QString indices into content.
    void setSelection(TextRange range) { selection_ = range; }
    TextRange selectionIndices() const { return selection_; }

    Behaviour behaviour;
    QString content;
    std::vector<WriteRoad> roads; // every write tried, in order
    QString usersClipboard = QStringLiteral("the user's clipboard");
    QString clipboardNow = usersClipboard;

private:
    // Whether this read goes unanswered; a late one waits for its answer, or
    // as long as the reader waits for one (the bus's limit, or longer while
    // patient), by the same rule as the bus's reads.
    bool unanswered()
    {
        if (behaviour.lateReads <= 0) {
            m_late.noteReply(kService, true);
            return false;
        }
        --behaviour.lateReads;
        const std::chrono::milliseconds limit(m_late.limitFor(kService, AccessibilityBus::defaultTimeoutMs));
        const bool answered = behaviour.answersAfter <= limit;
        QThread::msleep(std::max<qint64>(0, (answered ? behaviour.answersAfter : limit).count()));
        m_late.noteReply(kService, answered);
        return !answered;
    }
    QStringList lines() const { return content.split(u'\n'); }
    // The text as the bus shows it: with an object per line, the first line
    // and one U+FFFC for each line after it.
    QString shown() const
    {
        const QStringList all = lines();
        if (behaviour.paragraphPerLine)
            return all.value(fieldLine());
        if (!behaviour.objectPerLine)
            return content;
        return all.first() + QString(all.size() - 1, QChar(TextUnits::kObjectReplacement));
    }
    // The paragraph that is the field: the caret's when first asked.
    int fieldLine() const
    {
        if (m_fieldLine < 0)
            m_fieldLine = m_placeLine = int(content.left(selection_.location).count(u'\n'));
        return m_fieldLine;
    }
    int lineStart(int line) const
    {
        int index = 0;
        for (int i = 0; i < line; ++i)
            index = int(content.indexOf(u'\n', index)) + 1;
        return index;
    }
    // The offset of a QString index into content, and back; a place on a
    // line of its own is its object's U+FFFC.
    int offsetOf(int index) const
    {
        index = std::clamp(index, 0, int(content.size()));
        if (behaviour.paragraphPerLine) {
            const int start = lineStart(fieldLine());
            const QString line = lines().value(fieldLine());
            return TextUnits::lengthIn(behaviour.unit, QStringView(line).first(std::clamp(index - start, 0, int(line.size()))));
        }
        const int firstLineEnd = behaviour.objectPerLine ? int(lines().first().size()) : int(content.size());
        if (index <= firstLineEnd)
            return TextUnits::lengthIn(behaviour.unit, QStringView(content).first(index));
        return TextUnits::lengthIn(behaviour.unit, QStringView(content).first(firstLineEnd))
               + int(QStringView(content).first(index).count(u'\n')) - 1;
    }
    int indexOf(int offset) const
    {
        if (behaviour.paragraphPerLine)
            return lineStart(fieldLine()) + TextUnits::indexOf(behaviour.unit, lines().value(fieldLine()), offset);
        const QString first = behaviour.objectPerLine ? lines().first() : content;
        const int firstLength = TextUnits::lengthIn(behaviour.unit, first);
        if (offset <= firstLength)
            return TextUnits::indexOf(behaviour.unit, first, offset);
        int index = int(first.size());
        for (int line = 0; line < offset - firstLength && index < content.size(); ++line)
            index = int(content.indexOf(u'\n', index + 1) < 0 ? content.size() : content.indexOf(u'\n', index + 1));
        return index;
    }
    void replace(TextRange range, const QString &text)
    {
        behaviour.lateReads += std::exchange(behaviour.lateReadsAfterWrite, 0);
        const QString taken = behaviour.takes ? behaviour.takes(text) : text;
        const auto show = [this, range, taken] {
            // The object of the paragraph the text splits goes with its end.
            if (behaviour.paragraphPerLine && behaviour.splitKeepsEnd)
                m_fieldLine = fieldLine() + int(taken.count(u'\n'));
            content.replace(range.location, range.length, taken);
            selection_ = {range.location + int(taken.size()), 0};
        };
        if (behaviour.showsAfter.count() <= 0) {
            show();
            return;
        }
        QTimer::singleShot(behaviour.showsAfter, [alive = std::weak_ptr<int>(m_alive), show] {
            if (alive.lock())
                show();
        });
    }

    TextRange selection_;
    mutable int m_fieldLine = -1;
    mutable int m_placeLine = -1; // where the field's paragraph stood among the flow's
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // for a write that shows later
    static inline const QString kService = QStringLiteral(":1.fake-field");
    LateAnswers m_late;
};

} // namespace velmora::test
