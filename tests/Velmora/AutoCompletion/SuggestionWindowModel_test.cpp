/*
 * Checks two parts of the suggestion window without showing it: how the state of an answer becomes
 * the row that displays it, and how often the model asks again while the field changes. The rows
 * are computed from hand-made responses. For the model, the test plays the text field by setting
 * the text on an observer and emitting its signal, and counts how often the router is loaded.
 */
#include "Velmora/AutoCompletion/SuggestionWindowModel.h"

#include "support/Await.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(SuggestionRow, EachAnswerStateHasItsLineAndCell)
{
    using Status = CompletionResponse::Status;
    using Line = SuggestionRow::Line;
    using Cell = SuggestionRow::Cell;
    struct Case {
        std::shared_ptr<CompletionResponse> response;
        SuggestionRow row;
    };
    // Text wins over thinking: once there is a reply, the row shows it even with thoughts present,
    // and thoughts alone give a fixed label, not their content. An error without text becomes the
    // line itself. With a text, even an empty one, the line stays a reply and only the cell
    // changes to info.
    const std::vector<Case> cases = {
        {CompletionResponse::create(Status::connecting, std::nullopt, std::nullopt, QStringLiteral("m")),
         {Line::none, {}, QStringLiteral("m"), Cell::progress}},
        {CompletionResponse::create(Status::generating, std::nullopt, std::nullopt, std::nullopt,
                                    SharedText(QStringLiteral("why")), SharedText(QStringLiteral("text"))),
         {Line::reply, QStringLiteral("text"), {}, Cell::progress}},
        {CompletionResponse::create(Status::thinking, std::nullopt, std::nullopt, std::nullopt,
                                    SharedText(QStringLiteral("why"))),
         {Line::thinking, QStringLiteral("Thinking ..."), {}, Cell::progress}},
        {CompletionResponse::create(Status::finished, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    SharedText(QStringLiteral("done"))),
         {Line::reply, QStringLiteral("done"), {}, Cell::insert}},
        {CompletionResponse::create(Status::failed, QStringLiteral("429")),
         {Line::error, QStringLiteral("429"), {}, Cell::info}},
        {CompletionResponse::create(Status::finished, QStringLiteral("cut"), std::nullopt, std::nullopt, std::nullopt,
                                    SharedText(QString())),
         {Line::reply, QString(), {}, Cell::info}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SuggestionRow::of(*c.response), c.row) << c.row.text.toStdString();
}

TEST(SuggestionWindowModel, RefreshesAtMostEveryTwoSecondsWithTheNewestText)
{
    // Declared before the model, which keeps using its address.
    TextFieldObserverProtocol observer;
    int loads = 0;
    SuggestionWindowModel model(&observer, [&] {
        ++loads;
        return LLMRouter(QList<LLMProvider>{});
    });
    // Opened over an empty field: nothing to ask.
    model.appear();
    EXPECT_EQ(model.refreshes(), 0);
    for (const char *text : {"a", "ab", "abc"}) {
        observer.setInputText(QString::fromLatin1(text));
        Q_EMIT observer.textDidChange(observer.inputText());
    }
    // "a" refreshes at once. "ab" and "abc" follow within the two seconds and are held back
    // together, so the count is 1 and not 3.
    EXPECT_EQ(model.refreshes(), 1);
    // One delayed refresh covers both held-back changes. The limit of 3 s leaves a second of slack
    // over the interval.
    ASSERT_TRUE(test::spinUntil([&] { return model.refreshes() == 2; }, std::chrono::seconds(3)));
    // The router is loaded once for each refresh, and not for the opening over an empty field.
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(model.inputText(), QStringLiteral("abc"));
}

} // namespace
} // namespace velmora
