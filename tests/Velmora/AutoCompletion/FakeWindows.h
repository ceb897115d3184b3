#pragma once

// The autocompletion's windows as the tests see them: each loading window
// with its caret and its stop, the answers shown because they could not be
// written, the notices of fields that cannot be read (or whose caret
// cannot), the result window's
// model while it is open.

#include "Velmora/AutoCompletion/AutoCompletionService.h"

#include <QPointer>

namespace velmora::test {

class FakeWindows final : public AutoCompletionWindows {
public:
    struct Loading {
        QRect caret;
        std::function<void()> stop;
        QPointer<QObject> window;
    };

    std::unique_ptr<QObject> showLoadingWindow(const QRect &caret, std::function<void()> stop) override
    {
        auto window = std::make_unique<QObject>();
        loading.push_back({caret, std::move(stop), window.get()});
        return window;
    }
    void showUnwrittenAnswer(const QRect &caret, const QString &answer, WriteOutcome outcome) override
    {
        unwritten.push_back({caret, answer});
        unwrittenOutcomes.push_back(outcome);
    }
    void showUnreadableNotice(const QRect &near) override { notices.push_back(near); }
    void showCaretUnknownNotice(const QRect &near) override { caretNotices.push_back(near); }
    void showFloatWindow(AutoCompletionFloatWindow &model) override { floatWindow = &model; }
    void closeFloatWindow() override { floatWindow = nullptr; }
    bool isFloatWindowVisible() const override { return floatWindow != nullptr; }

    // Loading windows still open.
    int openLoadingWindows() const
    {
        int open = 0;
        for (const Loading &l : loading)
            open += l.window ? 1 : 0;
        return open;
    }

    std::vector<Loading> loading;
    std::vector<std::pair<QRect, QString>> unwritten; // answers shown with Copy
    std::vector<WriteOutcome> unwrittenOutcomes;      // why each was shown
    std::vector<QRect> notices;                       // "does not share its text"
    std::vector<QRect> caretNotices;                  // "does not tell ... where its caret is"

    AutoCompletionFloatWindow *floatWindow = nullptr;
};

} // namespace velmora::test
