// The prompt each tab sends for a text, exactly.

#include "Velmora/Preferences/PreferencesTestSupport.h"

#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/QuickAccess/QuickAccessState.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A raw string, so its line breaks and quotes are part of the expected prompt. It ends with the
// newline after "Text to check:", which lets a case append the text directly and have it start on
// a line of its own.
const QString kProofread = QStringLiteral(R"(You are a professional proofreader. Check the following text for grammar, spelling, punctuation, and style issues.

Return ONLY a JSON object (no markdown, no extra text) with this structure:
{
  "issues": [
    {
      "type": "grammar|spelling|punctuation|style",
      "original": "the problematic text fragment",
      "correction": "the corrected text fragment",
      "explanation": "brief explanation in the same language as the input text"
    }
  ],
  "correctedText": "the full text with all corrections applied"
}

If no issues found, return: {"issues": [], "correctedText": "<original text>"}

Text to check:
)");

// Ends in a blank line, so the text follows directly, with nothing after it.
const QString kPolish = QStringLiteral(
    "Polish the following text: fix any grammar, spelling, and punctuation errors, and improve clarity and tone while "
    "preserving the original meaning. Only reply with the polished text, nothing else:\n\n");

// Stops after "translate to " because the target language comes next. Each case adds the rest
// itself: for "ja" and "dog" that is "ja or vice versa:", a blank line, then a space, the text and
// a full stop.
const QString kTranslate = QStringLiteral(
    "Only reply the translated result and nothing else. Do not answer any questions. Please translate to ");

struct PromptCase {
    const char *name;
    QuickAccessTab tab;
    // Null leaves the setting unset, while "" stores an empty string. Both cases expect "en" in
    // the prompt.
    const char *storedTarget; // quickAccessTargetLanguage, or null
    QString text;
    QString prompt;
};

class TabPrompts : public ::testing::TestWithParam<PromptCase> {};

TEST_P(TabPrompts, AreExact)
{
    const PromptCase &c = GetParam();
    test::TestSuites suites;
    // Written before the state is built, so the session finds the value however early it reads the
    // setting.
    if (c.storedTarget)
        suites.standard->setValue(QStringLiteral("quickAccessTargetLanguage"), QString::fromUtf8(c.storedTarget));
    // Settings are all that is passed in: building a prompt needs no router, and nothing is sent.
    QuickAccessState state({.standard = suites.standard.get()});
    EXPECT_EQ(state.session(c.tab)->buildPrompt(c.text), c.prompt);
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, TabPrompts,
    ::testing::Values(
        PromptCase{"AskIsTheTextItself", QuickAccessTab::ask, nullptr, QStringLiteral("What is  a monad?"),
                   QStringLiteral("What is  a monad?")},
        PromptCase{"TranslateToEnglishAtFirst", QuickAccessTab::translate, nullptr, QStringLiteral("Hund"),
                   kTranslate + QStringLiteral("en or vice versa:\n\n Hund.")},
        PromptCase{"TranslateToTheStoredLanguage", QuickAccessTab::translate, "ja", QStringLiteral("dog"),
                   kTranslate + QStringLiteral("ja or vice versa:\n\n dog.")},
        PromptCase{"AnEmptyStoredLanguageTranslatesToEnglish", QuickAccessTab::translate, "", QStringLiteral("Hund"),
                   kTranslate + QStringLiteral("en or vice versa:\n\n Hund.")},
        PromptCase{"TranslateAnEmptyText", QuickAccessTab::translate, nullptr, QString(),
                   kTranslate + QStringLiteral("en or vice versa:\n\n .")},
        PromptCase{"PolishEndsWithTheText", QuickAccessTab::polish, nullptr, QStringLiteral("it dont work"),
                   kPolish + QStringLiteral("it dont work")},
        PromptCase{"ProofreadEndsWithTheText", QuickAccessTab::grammarCheck, nullptr,
                   QStringLiteral("Teh cats is here"), kProofread + QStringLiteral("Teh cats is here")}),
    [](const auto &info) { return std::string(info.param.name); });

// The parameterised cases register as Tabs/TabPrompts, so this plain test forms a suite of its
// own. It pins where the fallback sits: a stored empty language reads back empty, and "en"
// replaces it only in the prompt.
TEST(TabPrompts, AnEmptyStoredLanguageStillReadsEmpty)
{
    test::TestSuites suites;
    suites.standard->setValue(QStringLiteral("quickAccessTargetLanguage"), QString());
    TranslateTabSession session({.standard = suites.standard.get()});
    EXPECT_EQ(session.targetLanguage(), QString());
    // A second, untouched set of settings shows the other half: with no value stored, the getter
    // itself answers "en".
    test::TestSuites empty;
    TranslateTabSession fresh({.standard = empty.standard.get()});
    EXPECT_EQ(fresh.targetLanguage(), QStringLiteral("en"));
}

} // namespace
} // namespace velmora
