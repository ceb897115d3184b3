#include "Foundation/JsonScanner.h"

#include <gtest/gtest.h>

using namespace velmora;

// A string read into one held from before: its text, or none for null, and a
// copy of the held string that someone kept stays as it was.
TEST(JsonScanner, ReadsAStringIntoTheOneHeldBefore)
{
    const struct {
        const char *json;
        std::optional<QString> expected;
    } rows[] = {
        {R"("abc")", QStringLiteral("abc")},
        {R"("")", QStringLiteral("")},
        {R"( "a\"\u00e9")", QStringLiteral("a\"\u00e9")},
        {"\"日本 🙂\"", QStringLiteral("日本 🙂")},
        {"null", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.json);
        std::optional<QString> held = QStringLiteral("a longer text held before");
        const QString kept = *held;
        JsonScanner scanner{QByteArrayView(row.json)};
        scanner.optionalStringInto(held);
        EXPECT_TRUE(scanner.atEnd());
        EXPECT_EQ(held, row.expected);
        EXPECT_EQ(kept, QStringLiteral("a longer text held before"));
        std::optional<QString> none;
        JsonScanner{QByteArrayView(row.json)}.optionalStringInto(none);
        EXPECT_EQ(none, row.expected);
    }
}
