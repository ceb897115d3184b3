/*
 * Gives each transcription language its English name and code from one fixed table. The enum value
 * serves as the index into that table, so lookups by language are direct, while a lookup by name
 * walks the entries.
 */
#include "Velmora/AppShell/WhisperLanguage.h"

#include <array>

namespace velmora {

namespace {

struct Entry {
    const char16_t *name;
    const char16_t *code;
};

// The rows must stand in the order of the WhisperLanguage enumerators: English has the value 13
// and so reads row 13, "en". A new language needs a row here, an enumerator at the same place and
// a larger size; a size without its row would leave null pointers at the end.
constexpr std::array<Entry, 57> kLanguages = {{
    {u"Afrikaans", u"af"},
    {u"Arabic", u"ar"},
    {u"Armenian", u"hy"},
    {u"Azerbaijani", u"az"},
    {u"Belarusian", u"be"},
    {u"Bosnian", u"bs"},
    {u"Bulgarian", u"bg"},
    {u"Catalan", u"ca"},
    {u"Chinese", u"zh"},
    {u"Croatian", u"hr"},
    {u"Czech", u"cs"},
    {u"Danish", u"da"},
    {u"Dutch", u"nl"},
    {u"English", u"en"},
    {u"Estonian", u"et"},
    {u"Finnish", u"fi"},
    {u"French", u"fr"},
    {u"Galician", u"gl"},
    {u"German", u"de"},
    {u"Greek", u"el"},
    {u"Hebrew", u"he"},
    {u"Hindi", u"hi"},
    {u"Hungarian", u"hu"},
    {u"Icelandic", u"is"},
    {u"Indonesian", u"id"},
    {u"Italian", u"it"},
    {u"Japanese", u"ja"},
    {u"Kannada", u"kn"},
    {u"Kazakh", u"kk"},
    {u"Korean", u"ko"},
    {u"Latvian", u"lv"},
    {u"Lithuanian", u"lt"},
    {u"Macedonian", u"mk"},
    {u"Malay", u"ms"},
    {u"Marathi", u"mr"},
    {u"Maori", u"mi"},
    {u"Nepali", u"ne"},
    {u"Norwegian", u"no"},
    {u"Persian", u"fa"},
    {u"Polish", u"pl"},
    {u"Portuguese", u"pt"},
    {u"Romanian", u"ro"},
    {u"Russian", u"ru"},
    {u"Serbian", u"sr"},
    {u"Slovak", u"sk"},
    {u"Slovenian", u"sl"},
    {u"Spanish", u"es"},
    {u"Swahili", u"sw"},
    {u"Swedish", u"sv"},
    {u"Tagalog", u"tl"},
    {u"Tamil", u"ta"},
    {u"Thai", u"th"},
    {u"Turkish", u"tr"},
    {u"Ukrainian", u"uk"},
    {u"Urdu", u"ur"},
    {u"Vietnamese", u"vi"},
    {u"Welsh", u"cy"},
}};

} // namespace

const QList<WhisperLanguage> &allWhisperLanguages()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<WhisperLanguage> all = [] {
        QList<WhisperLanguage> list;
        for (size_t i = 0; i < kLanguages.size(); ++i)
            list.append(WhisperLanguage(i));
        return list;
    }();
    return all;
}

std::optional<WhisperLanguage> whisperLanguageFromRawValue(QStringView text)
{
    for (size_t i = 0; i < kLanguages.size(); ++i) {
        if (text == QStringView(kLanguages[i].name))
            return WhisperLanguage(i);
    }
    return std::nullopt;
}

QString rawValue(WhisperLanguage language)
{
    // The cast does no range check, so the value must be one of the enumerators.
    return QString::fromUtf16(kLanguages[size_t(language)].name);
}

QString code(WhisperLanguage language)
{
    return QString::fromUtf16(kLanguages[size_t(language)].code);
}

} // namespace velmora
