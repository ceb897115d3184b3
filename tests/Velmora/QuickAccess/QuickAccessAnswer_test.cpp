// What the panel shows of one answer: its text handed over once a frame
// while it streams and at once when it ends, and the grammar result read
// only from a finished answer.

#include "support/Await.h"

#include "Velmora/QuickAccess/QuickAccessAnswer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Status = CompletionResponse::Status;

const QString kResult = QStringLiteral(
    R"({"issues":[{"type":"spelling","original":"Teh","correction":"The","explanation":"typo"}],"correctedText":"The cat"})");

TEST(QuickAccessAnswer, StreamedTextReachesTheViewOnceAFrameAndWholeAtTheEnd)
{
    auto response = CompletionResponse::create(Status::connecting);
    QuickAccessAnswer answer;
    answer.setResponse(response);
    EXPECT_TRUE(answer.present());
    EXPECT_TRUE(answer.isStreaming());
    QSignalSpy texts(&answer, &QuickAccessAnswer::textChanged);

    response->setStatus(Status::generating);
    QString text;
    for (int i = 0; i < 50; ++i) {
        text += QStringLiteral(" word");
        response->setCompletion(SharedText(text));
    }
    EXPECT_EQ(texts.count(), 0); // not yet: once the frame is over
    ASSERT_TRUE(test::spinUntil([&] { return answer.text() == text; }));
    EXPECT_EQ(texts.count(), 1);

    response->setCompletion(SharedText(text + QStringLiteral(" end")));
    response->setStatus(Status::finished);
    EXPECT_EQ(answer.text(), text + QStringLiteral(" end")); // at once
    EXPECT_FALSE(answer.isStreaming());

    answer.setResponse(nullptr);
    EXPECT_FALSE(answer.present());
    EXPECT_EQ(answer.status(), QuickAccessAnswer::Status::None);
    EXPECT_EQ(answer.text(), QString());
}

TEST(QuickAccessAnswer, TheGrammarResultIsReadOnceTheAnswerHasFinished)
{
    auto response = CompletionResponse::create(Status::generating);
    QuickAccessAnswer answer;
    answer.setResponse(response);
    // A whole object while still streaming is not read.
    response->setCompletion(SharedText(kResult));
    test::spinFor(std::chrono::milliseconds(40));
    EXPECT_FALSE(answer.grammarParsed());

    response->setStatus(Status::finished);
    ASSERT_TRUE(answer.grammarParsed());
    EXPECT_EQ(answer.correctedText(), QStringLiteral("The cat"));
    const QVariantList issues = answer.grammarIssues();
    ASSERT_EQ(issues.size(), 1);
    const QVariantMap issue = issues[0].toMap();
    EXPECT_EQ(issue.value("id").toString(), QStringLiteral("spelling-Teh-The"));
    EXPECT_EQ(issue.value("type").toString(), QStringLiteral("spelling"));
    EXPECT_EQ(issue.value("typeName").toString(), QStringLiteral("Spelling"));

    // A failed answer, and prose, are not results.
    auto failed = CompletionResponse::create(Status::generating);
    answer.setResponse(failed);
    EXPECT_FALSE(answer.grammarParsed());
    failed->setCompletion(SharedText(kResult));
    failed->setLastError(QStringLiteral("Network error"));
    failed->setStatus(Status::failed);
    EXPECT_FALSE(answer.grammarParsed());
    EXPECT_TRUE(answer.hasLastError());

    auto prose = CompletionResponse::create(Status::generating);
    answer.setResponse(prose);
    prose->setCompletion(SharedText(QStringLiteral("Your text looks fine to me.")));
    prose->setStatus(Status::finished);
    EXPECT_FALSE(answer.grammarParsed());
    EXPECT_EQ(answer.text(), QStringLiteral("Your text looks fine to me."));
}

} // namespace
} // namespace velmora
