#pragma once

// The transcription languages, in the order the language choice lists them.
// The raw text is the English name; code is the ISO 639-1 code.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace velmora {

enum class WhisperLanguage {
    Afrikaans,
    Arabic,
    Armenian,
    Azerbaijani,
    Belarusian,
    Bosnian,
    Bulgarian,
    Catalan,
    Chinese,
    Croatian,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Finnish,
    French,
    Galician,
    German,
    Greek,
    Hebrew,
    Hindi,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Kannada,
    Kazakh,
    Korean,
    Latvian,
    Lithuanian,
    Macedonian,
    Malay,
    Marathi,
    Maori,
    Nepali,
    Norwegian,
    Persian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    Serbian,
    Slovak,
    Slovenian,
    Spanish,
    Swahili,
    Swedish,
    Tagalog,
    Tamil,
    Thai,
    Turkish,
    Ukrainian,
    Urdu,
    Vietnamese,
    Welsh,
};

const QList<WhisperLanguage> &allWhisperLanguages();
// The exact English name, case-sensitive; anything else gives no language.
std::optional<WhisperLanguage> whisperLanguageFromRawValue(QStringView text);
QString rawValue(WhisperLanguage language);
QString code(WhisperLanguage language);

} // namespace velmora
