/*
 * Checks how a failed HTTP answer becomes an OpenAIError and what text the user then sees. A body
 * and a status go into the constructor, which tries the structured error shape first, then a flat
 * code and message, and finally keeps the body as plain text. The result is compared with one
 * built through the named factories, and its description is checked against literal text. The
 * remaining tests cover the pieces this rests on: base64 data, equality, reason phrases and the
 * JSON form of the two body records.
 */
#include "OpenAISDK/OpenAIError.h"

#include "Foundation/Json.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct BodyCase {
    const char *name;
    QByteArray body;
    int status;
    OpenAIError expected;
    // A null string, as opposed to an empty one, means the case checks the error only and leaves
    // its text alone.
    QString description;
};

// Builds the expected structured error with no raw data, the last nullopt, so that the table rows
// stay short.
OpenAIErrorResponse api(std::optional<QString> code, std::optional<QString> type, QString message)
{
    return {{std::move(code), std::move(type), std::move(message)}, std::nullopt};
}

} // namespace

TEST(OpenAIError, BuiltFromBodyAndStatus)
{
    // These two bodies are named because each serves as input and again as the expected detail
    // text.
    const QByteArray noMessage = R"({"error":{"type":"t"}})";
    const QByteArray textCode = R"({"code":"x","message":"m"})";
    // The rows follow the order in which shapes are tried. {"code":1001,"message":"quota
    // exceeded"} with status 403 gives httpError(403, "quota exceeded"): the caller's status wins
    // over the 1001 in the body. If a shape does not fit, for instance because message is missing
    // or raw is not base64, the whole body becomes the detail. Bytes that are not UTF-8 leave no
    // detail, whereas an empty body leaves an empty one.
    const BodyCase cases[] = {
        {"api body with text code", R"({"error":{"message":"m","type":"t","code":"invalid_api_key"}})", 401,
         OpenAIError::apiError(api(QStringLiteral("invalid_api_key"), QStringLiteral("t"), QStringLiteral("m"))),
         QStringLiteral("Error invalid_api_key: m")},
        {"numeric code kept as decimal text", R"({"error":{"message":"m","code":429}})", 429,
         OpenAIError::apiError(api(QStringLiteral("429"), std::nullopt, QStringLiteral("m"))),
         QStringLiteral("Error 429: m")},
        {"code and type of other types read as absent", R"({"error":{"message":"m","code":true,"type":5}})", 400,
         OpenAIError::apiError(api(std::nullopt, std::nullopt, QStringLiteral("m"))), QStringLiteral("Error: m")},
        {"error object without message is not an api body", noMessage, 400,
         OpenAIError::httpError(400, QString::fromUtf8(noMessage)),
         QStringLiteral("Unexpected http code 400\n") + QString::fromUtf8(noMessage)},
        {"flat body: caller's status, body's message", R"({"code":1001,"message":"quota exceeded"})", 403,
         OpenAIError::httpError(403, QStringLiteral("quota exceeded")),
         QStringLiteral("Unexpected http code 403\nquota exceeded")},
        {"flat body with a text code falls through to the body text", textCode, 400,
         OpenAIError::httpError(400, QString::fromUtf8(textCode)),
         QStringLiteral("Unexpected http code 400\n") + QString::fromUtf8(textCode)},
        {"flat body without message falls through", R"({"code":7})", 502,
         OpenAIError::httpError(502, QStringLiteral(R"({"code":7})")),
         QStringLiteral("Unexpected http code 502\n{\"code\":7}")},
        {"empty body", QByteArray(), 500, OpenAIError::httpError(500, QString()),
         QStringLiteral("Unexpected http code 500 Internal Server Error")},
        {"body that is not UTF-8", QByteArray("\xff\xfe\x80", 3), 418, OpenAIError::httpError(418, std::nullopt),
         QStringLiteral("Unexpected http code 418 ")},
        {"raw that is not base64 falls through", R"({"error":{"message":"m"},"raw":"!!"})", 400,
         OpenAIError::httpError(400, QStringLiteral(R"({"error":{"message":"m"},"raw":"!!"})")), QString()},
        {"html page", "<html>bad gateway</html>", 502, OpenAIError::httpError(502, QStringLiteral("<html>bad gateway</html>")),
         QStringLiteral("Unexpected http code 502\n<html>bad gateway</html>")},
        {"a number no double can hold", "{\"error\":{\"message\":1e400}}", 400,
         OpenAIError::httpError(400, QStringLiteral("{\"error\":{\"message\":1e400}}")), QString()},
        {"status 0 for a response that is not HTTP", "", 0, OpenAIError::httpError(0, QString()),
         QStringLiteral("Unexpected http code 0 ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const OpenAIError error(c.body, c.status);
        EXPECT_TRUE(error == c.expected) << error.description().toStdString();
        // isNull is needed here, since isEmpty would also skip a row that expected an empty text.
        if (!c.description.isNull()) {
            EXPECT_EQ(error.description(), c.description);
            EXPECT_EQ(error.message(), c.description);
        }
    }
}

TEST(OpenAIError, RawIsReadAsBase64)
{
    // aGk= is base64 for the two bytes "hi". Writing the response and reading it again must give
    // an equal record, so raw has to be encoded again on the way out.
    const OpenAIError error(R"({"error":{"message":"m"},"raw":"aGk="})", 400);
    ASSERT_EQ(error.kind(), OpenAIError::Kind::ApiError);
    EXPECT_EQ(error.response()->raw, QByteArray("hi"));
    EXPECT_EQ(OpenAIErrorResponse::fromJson(error.response()->toJson()), *error.response());
}

TEST(OpenAIError, FixedTextsAndEquality)
{
    EXPECT_EQ(OpenAIError::urlError().description(), QStringLiteral("Invalid domain"));
    EXPECT_EQ(OpenAIError::unimplemented().description(), QStringLiteral("Unimplemented"));
    EXPECT_TRUE(OpenAIError::urlError() == OpenAIError::urlError());
    EXPECT_FALSE(OpenAIError::urlError() == OpenAIError::unimplemented());
    // A missing detail and an empty detail are different errors, although both show the reason
    // phrase in the description, as the 404 and 429 checks below do.
    EXPECT_FALSE(OpenAIError::httpError(400) == OpenAIError::httpError(400, QString()));
    // Status and detail both count: the same text under 400 and 401 is not equal.
    EXPECT_FALSE(OpenAIError::httpError(400, QStringLiteral("a")) == OpenAIError::httpError(401, QStringLiteral("a")));
    EXPECT_EQ(OpenAIError::httpError(404, QString()).description(), QStringLiteral("Unexpected http code 404 Not Found"));
    // It is one of the project's errors, so every generic error display shows the description.
    EXPECT_EQ(errorMessage(std::make_exception_ptr(OpenAIError::httpError(429))),
              QStringLiteral("Unexpected http code 429 Too Many Requests"));
}

TEST(OpenAIError, ReasonPhrases)
{
    const std::pair<int, const char *> known[] = {
        {400, "Bad Request"}, {401, "Unauthorized"}, {403, "Forbidden"}, {404, "Not Found"},
        {405, "Method Not Allowed"}, {408, "Request Timeout"}, {409, "Conflict"}, {413, "Payload Too Large"},
        {415, "Unsupported Media Type"}, {422, "Unprocessable Entity"}, {429, "Too Many Requests"},
        {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
    };
    for (const auto &[code, phrase] : known)
        EXPECT_EQ(httpReasonPhrase(code), QLatin1String(phrase)) << code;
    // Codes outside the table give an empty phrase, not an error. That is why the description for
    // status 418 above ends in a blank after the number.
    for (int code : {0, 200, 402, 418, 451, 599})
        EXPECT_EQ(httpReasonPhrase(code), QString()) << code;
}

TEST(ErrorBodies, WriteOnlyPresentKeys)
{
    // Absent optionals are left out of the object, not written as null.
    EXPECT_EQ(json::dump(api(std::nullopt, std::nullopt, QStringLiteral("m")).toJson()),
              QByteArray(R"({"error":{"message":"m"}})"));
    EXPECT_EQ(json::dump(GeneralHttpError{}.toJson()), QByteArray("{}"));
    EXPECT_EQ(json::dump(GeneralHttpError{5, QStringLiteral("x")}.toJson()), QByteArray(R"({"code":5,"message":"x"})"));
    // A message of the wrong type throws here, unlike code and type in the structured body, which
    // read as absent when their type is wrong.
    EXPECT_THROW(GeneralHttpError::fromJson(json::parse(R"({"message":3})")), DecodingError);
    EXPECT_THROW(GeneralHttpError::fromJson(json::parse("[]")), DecodingError);
}
