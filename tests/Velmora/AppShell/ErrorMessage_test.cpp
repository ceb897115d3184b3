// The text shown for any failure: the OpenAI layer's description first, then
// the application error's message, then any other error's own text.
#include "Foundation/Error.h"
#include "Foundation/Json.h"
#include "LLMClients/AppError.h"
#include "OpenAISDK/OpenAIError.h"
#include "Threading/Cancellation.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmora;

// Each failure is passed as a std::exception_ptr, so errorMessage() has to find the kind of error
// itself, without help from a static type.
TEST(ErrorMessage, PrecedenceOverEveryKindOfFailure)
{
    // Kept outside the table because a row and the final check both use it.
    const OpenAIError openAI = OpenAIError::httpError(429, QStringLiteral("Rate limit reached"));
    struct Case {
        const char *name;
        std::exception_ptr error;
        QString expected;
    };
    // An empty API message is expected to stay empty and not fall back to the general sentence.
    // The thrown int has no text of its own, so it does get that sentence.
    const Case cases[] = {
        {"OpenAI error", std::make_exception_ptr(openAI), openAI.description()},
        {"HTTP status", std::make_exception_ptr(AppError::httpError(404)), QStringLiteral("HTTP 404")},
        {"API message", std::make_exception_ptr(AppError::apiError(QStringLiteral("bad key"))), QStringLiteral("bad key")},
        {"empty API message", std::make_exception_ptr(AppError::apiError(QString())), QString()},
        {"insufficient quota", std::make_exception_ptr(AppError::insufficientQuota()), QStringLiteral("Insufficient Quota")},
        {"no service", std::make_exception_ptr(AppError::noServiceFound()), QStringLiteral("No service found")},
        {"another area's error", std::make_exception_ptr(DecodingError(DecodingError::Kind::KeyNotFound, QStringLiteral("id"), QStringLiteral("missing"))),
         DecodingError(DecodingError::Kind::KeyNotFound, QStringLiteral("id"), QStringLiteral("missing")).message()},
        {"standard exception", std::make_exception_ptr(std::runtime_error("disk full")), QStringLiteral("disk full")},
        {"anything else", std::make_exception_ptr(42), QStringLiteral("The operation couldn’t be completed.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorMessage(c.error), c.expected) << c.name;
    // Without this, the first row would also pass if the description and the shown text were both
    // empty.
    EXPECT_FALSE(openAI.description().isEmpty());
}
