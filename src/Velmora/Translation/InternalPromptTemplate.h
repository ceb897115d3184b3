#pragma once

// The built-in instruction texts that features send as a single user message.
// Fixed English, whatever the interface language.

#include <QString>

#include <optional>

namespace velmora::InternalPromptTemplate {

// from present (even empty): "Only reply the translated result and nothing
// else. Please translate <from> to <to>:\n\n <text>."; absent: the form that
// also translates the other way.
QString translate(const QString &text, const std::optional<QString> &from, const QString &to);
// "Correct typos and grammar, only reply the rewrote text without anything else."
QString correctTypos();
// The polishing instruction, two line feeds, then text.
QString polish(const QString &text);
// The proofreading instruction, which asks for one JSON object of the issues
// found and the corrected text (see GrammarCheckResult), then text.
QString proofread(const QString &text);

} // namespace velmora::InternalPromptTemplate
