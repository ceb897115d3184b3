#pragma once

// A field of another application for tests of what writes into one: its
// text, caret and selection, and how each road behaves there (an insert over
// the bus that lands or is ignored, no EditableText, a paste that is taken
// or not, keys that land or not, an application that is not on the bus).
// It answers reads the way a real field does, so the checks see exactly
// what landed. Units are UTF-16, as Qt's bridge counts.

#include "DesktopIntegration/CheckedWrite.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace velmora::test {

class FakeField final : public WriteTarget {
public:
    struct Behaviour {
        bool onBus = true;               // readable at all
        bool offersEditableText = true;
        bool insertLands = true;         // an insert over the bus changes the text
        bool pasteTaken = true;          // the application takes the clipboard's text
        bool pasteLands = true;          // ... and puts it into the field
        bool typingLands = true;
        bool keysReach = true;           // the keyboard focus is still there
        bool canPaste = true;
        bool canType = true;
    };

    FakeField() = default;
    explicit FakeField(Behaviour behaviour) : behaviour(behaviour) {}

    std::optional<FieldState> read() override
    {
        if (!behaviour.onBus)
            return std::nullopt;
        const int location = std::clamp(selection.location, 0, int(content.size()));
        return FieldState{int(content.size()), {location, std::clamp(selection.length, 0, int(content.size()) - location)}};
    }
    std::optional<int> length() override
    {
        return behaviour.onBus ? std::optional<int>(int(content.size())) : std::nullopt;
    }
    std::optional<QString> text(int start, int end) override
    {
        if (!behaviour.onBus)
            return std::nullopt;
        start = std::clamp(start, 0, int(content.size()));
        end = std::clamp(end, start, int(content.size()));
        return content.mid(start, end - start);
    }
    int lengthOf(QStringView text) override { return int(text.size()); }
    QString adapted(const QString &text) override { return text; }

    bool canWriteAccessibly() override { return behaviour.onBus && behaviour.offersEditableText; }
    void writeAccessibly(TextRange range, const QString &text) override
    {
        roads.push_back(WriteRoad::accessibility);
        if (behaviour.insertLands)
            replace(range, text);
        else
            selection = {range.location + int(text.size()), 0}; // the caret moves all the same
    }
    void select(TextRange range) override { selection = range; }
    bool keysReach() override { return behaviour.keysReach; }
    bool canPaste() override { return behaviour.canPaste; }
    QCoro::Task<bool> paste(const QString &text) override
    {
        roads.push_back(WriteRoad::paste);
        clipboardNow = text;
        if (behaviour.pasteTaken && behaviour.pasteLands)
            replace(selection, text);
        co_return behaviour.pasteTaken;
    }
    bool canType() override { return behaviour.canType; }
    QCoro::Task<void> type(const QString &text) override
    {
        roads.push_back(WriteRoad::typing);
        if (behaviour.typingLands)
            replace(selection, text);
        co_return;
    }
    void restoreClipboard() override { clipboardNow = usersClipboard; }
    void keepOnClipboard(const QString &text) override { clipboardNow = text; }

    Behaviour behaviour;
    QString content;
    TextRange selection;
    std::vector<WriteRoad> roads; // every write tried, in order
    QString usersClipboard = QStringLiteral("the user's clipboard");
    QString clipboardNow = usersClipboard;

private:
    void replace(TextRange range, const QString &text)
    {
        content.replace(range.location, range.length, text);
        selection = {range.location + int(text.size()), 0};
    }
};

} // namespace velmora::test
