/*
 * Builds each prompt by joining fixed English literals with the caller's strings; the functions
 * keep no state and do not call each other. The text is inserted verbatim, without trimming or
 * escaping, so its line feeds, quotes and braces arrive in the prompt unchanged.
 */
#include "Velmora/Translation/InternalPromptTemplate.h"

namespace velmora::InternalPromptTemplate {

QString translate(const QString &text, const std::optional<QString> &from, const QString &to)
{
    // Tests the optional, not the string in it, so an empty source name still takes this form.
    // With from "English", to "German" and text "Hi" the prompt ends in "Please translate English
    // to German:", two line feeds, a space and "Hi.".
    if (from)
        return QStringLiteral("Only reply the translated result and nothing else. Please translate ") + *from
            + QStringLiteral(" to ") + to + QStringLiteral(":\n\n ") + text + QLatin1Char('.');
    // With no source named, "or vice versa" leaves the direction to the model, so text already in
    // the target language can be translated too.
    return QStringLiteral("Only reply the translated result and nothing else. Do not answer any questions. "
                          "Please translate to ")
        + to + QStringLiteral(" or vice versa:\n\n ") + text + QLatin1Char('.');
}

QString correctTypos()
{
    return QStringLiteral("Correct typos and grammar, only reply the rewrote text without anything else.");
}

QString polish(const QString &text)
{
    return QStringLiteral("Polish the following text: fix any grammar, spelling, and punctuation errors, and improve "
                          "clarity and tone while preserving the original meaning. Only reply with the polished text, "
                          "nothing else:\n\n")
        + text;
}

QString proofread(const QString &text)
{
    // The key names and the empty "issues" form define the reply, so change them together with the
    // code that reads it. The text is appended rather than filled in through arg(), so a "%1" in
    // it stays as typed.
    return QStringLiteral(
               "You are a professional proofreader. Check the following text for grammar, spelling, punctuation, "
               "and style issues.\n"
               "\n"
               "Return ONLY a JSON object (no markdown, no extra text) with this structure:\n"
               "{\n"
               "  \"issues\": [\n"
               "    {\n"
               "      \"type\": \"grammar|spelling|punctuation|style\",\n"
               "      \"original\": \"the problematic text fragment\",\n"
               "      \"correction\": \"the corrected text fragment\",\n"
               "      \"explanation\": \"brief explanation in the same language as the input text\"\n"
               "    }\n"
               "  ],\n"
               "  \"correctedText\": \"the full text with all corrections applied\"\n"
               "}\n"
               "\n"
               "If no issues found, return: {\"issues\": [], \"correctedText\": \"<original text>\"}\n"
               "\n"
               "Text to check:\n")
        + text;
}

} // namespace velmora::InternalPromptTemplate
