// The translation vocabulary: language names and initials from ICU, the
// enabled list, the recent-list rule, the stored records and the prompt.

#include "Velmora/Preferences/PreferencesTestSupport.h"

#include "Foundation/Json.h"
#include "Foundation/UuidText.h"
#include "Velmora/Translation/InternalPromptTemplate.h"
#include "Velmora/Translation/TranslationResult.h"
#include "Velmora/Translation/TranslationUtils.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>

namespace velmora {
namespace {

using namespace TranslationUtils;

// Swaps the process-wide default locale for the length of a scope. Scopes can be nested in one
// block: they are destroyed in reverse order, each restoring the locale it found, so the last one
// to go puts the first default back.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale &locale) : m_old(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

TEST(TranslationLanguages, NamesAndInitialsComeFromIcuInTheUsersLanguage)
{
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        QString id, name, initial;
    };
    // The empty id stands for automatic detection and has an initial of its own, the whole word
    // "Auto". An unknown code and a malformed one both read as "N/A", whose first letter then
    // serves as the initial.
    const Case cases[] = {
        {"", "Auto Detect", "Auto"},
        {"en", "English", "E"},
        {"ja", "Japanese", "J"},
        {"zh-Hans", "Chinese (Simplified)", "C"},
        {"zh-Hant", "Chinese (Traditional)", "C"},
        {"xx", "N/A", "N"},
        {"!!", "N/A", "N"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(languageName(c.id), c.name) << c.id.toStdString();
        EXPECT_EQ(languageInitial(c.id), c.initial) << c.id.toStdString();
    }
    // Taken afresh: a change of the user's language shows at once.
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(languageName(QStringLiteral("fr")), QStringLiteral("Französisch"));
    // One user-perceived character, not one code unit.
    LocaleScope hindi(QLocale(QLocale::Hindi, QLocale::India));
    // The Hindi name begins with a consonant that carries a vowel sign. Together they are one
    // visible character but two QChars, so cutting the name after one code unit would lose the
    // vowel.
    const QString initial = languageInitial(QStringLiteral("hi"));
    EXPECT_GT(initial.size(), 1);
    EXPECT_TRUE(languageName(QStringLiteral("hi")).startsWith(initial));
}

TEST(TranslationLanguages, EveryNameAndInitialOfTheSupportedList)
{
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(supportedLanguages().size(), 41);
    // A set drops duplicates, so an equal size shows that no code is listed twice.
    EXPECT_EQ(QSet<QString>(supportedLanguages().begin(), supportedLanguages().end()).size(), 41);
    for (const QString &id : supportedLanguages()) {
        EXPECT_NE(languageName(id), QStringLiteral("N/A")) << id.toStdString();
        // With English names the first character is a single code unit, so left(1) is enough here,
        // unlike for Hindi.
        EXPECT_EQ(languageInitial(id), languageName(id).left(1)) << id.toStdString();
    }
}

TEST(TranslationLanguages, EnabledListRules)
{
    test::TestSuites suites;
    SettingsStore &shared = *suites.shared;
    const QString key = rawValue(StorageKey::translationEnabledLanguages);
    const QStringList defaults = {"en", "zh-Hans", "zh-Hant", "ja", "ko", "es", "pt", "fr", "de", "ar", "ru"};
    EXPECT_EQ(enabledLanguages(shared), defaults); // nothing stored
    struct Case {
        QVariant stored;
        QStringList expected;
    };
    // An empty array gives the defaults, as if nothing were stored. Unknown codes are dropped
    // while order and duplicates stay, and if that leaves nothing the result is an empty list, not
    // the defaults. A single element that is no string, or a value that is no array, brings the
    // defaults back for the whole list.
    const Case cases[] = {
        {QVariantList(), defaults},
        {QVariantList{"fr", "xx", "en", "fr"}, {"fr", "en", "fr"}},
        {QVariantList{"xx"}, {}},
        {QVariantList{"fr", 3}, defaults},
        {QStringLiteral("fr"), defaults},
    };
    for (const Case &c : cases) {
        shared.setValue(key, c.stored);
        EXPECT_EQ(enabledLanguages(shared), c.expected) << c.stored.toString().toStdString();
    }
    setEnabledLanguages(shared, {"de", "de", "zz"});
    // Filtering happens on reading only: "zz" is written as given, and so is the second "de".
    EXPECT_EQ(shared.arrayValue(key), (QVariantList{"de", "de", "zz"})); // stored unchanged
}

TEST(TranslationLanguages, RecentListRule)
{
    test::TestSuites suites;
    SettingsStore &shared = *suites.shared;
    const QString recentKey = rawValue(StorageKey::recentTargetLanguages);
    // The recent list is passed in by the caller, not read from the store. The last field tells
    // whether the call is expected to write it back.
    struct Case {
        QStringList recent;
        QString pick;
        QStringList after;
        bool written;
    };
    // A new pick goes to the front of three and pushes out the last: "de" before fr, ja, ko drops
    // "ko". A pick already in the list leaves the order alone, and the empty pick is not a
    // language to remember, so neither writes anything.
    const Case cases[] = {
        {{"fr", "ja", "ko"}, "de", {"de", "fr", "ja"}, true},
        {{"fr", "ja", "ko"}, "ja", {"fr", "ja", "ko"}, false},
        {{"fr", "ja", "ko"}, "", {"fr", "ja", "ko"}, false},
        {{}, "it", {"it"}, true},
        {{"a", "b", "c", "d"}, "e", {"e", "a", "b", "c", "d"}, true}, // a longer list is not cut
    };
    for (const Case &c : cases) {
        // All cases share one store, so the key is removed first. Otherwise contains() could
        // answer for the write of an earlier case.
        shared.remove(recentKey);
        EXPECT_EQ(recordChosenLanguage(shared, LanguageType::target, c.pick, c.recent), c.after);
        // The choice itself is stored in each case, also where the recent list is left alone.
        EXPECT_EQ(shared.stringValue(rawValue(StorageKey::translationTargetLanguage)), c.pick);
        EXPECT_EQ(shared.contains(recentKey), c.written);
        if (c.written) {
            EXPECT_EQ(storedRecentLanguages(shared, LanguageType::target), c.after);
        }
    }
    // Automatic detection is stored as the empty string, and read back as the choice.
    recordChosenLanguage(shared, LanguageType::source, QString(), {});
    EXPECT_EQ(shared.stringValue(rawValue(StorageKey::translationSourceLanguage)), QString(""));
    EXPECT_EQ(storedLanguage(shared, LanguageType::source), QString());
    // A missing key differs from a stored empty string: without a stored target the choice is
    // "en".
    shared.remove(rawValue(StorageKey::translationTargetLanguage));
    EXPECT_EQ(storedLanguage(shared, LanguageType::target), QStringLiteral("en"));
    // One element of the wrong type spoils the whole list, so "fr" is not rescued. Unlike the
    // enabled list, there are no defaults to return to.
    shared.setValue(rawValue(StorageKey::recentSourceLanguages), QVariantList{"fr", 1});
    EXPECT_EQ(storedRecentLanguages(shared, LanguageType::source), QStringList());
}

TEST(TranslationRecords, ModelJsonRoundTripsAndStrictReading)
{
    const QUuid id = QUuid::createUuid();
    const TranslationModelWithProvider withProvider{id, QStringLiteral("gpt-4o")};
    EXPECT_EQ(TranslationModelWithProvider::fromJson(withProvider.toJson()), withProvider);
    EXPECT_TRUE(withProvider.toJson().contains(uuidText(id).toUtf8()));
    const TranslationModelWithProvider bare{std::nullopt, QStringLiteral("gpt-4o")};
    // A missing provider is left out of the JSON rather than written as null, but the reader takes
    // both forms as the same value.
    EXPECT_EQ(bare.toJson(), QByteArray(R"({"model":"gpt-4o"})"));
    EXPECT_EQ(TranslationModelWithProvider::fromJson(R"({"model":"gpt-4o","providerID":null})"), bare);
    EXPECT_NE(bare, withProvider);
    EXPECT_NE(qHash(bare), qHash(withProvider));
    // In turn: no model, a model that is not a string, a provider that is not a UUID, and a top
    // level that is not an object. Each must throw, not yield a half-filled record.
    for (const char *bad : {R"({"providerID":null})", R"({"model":3})", R"({"model":"m","providerID":"nope"})", "[]"})
        EXPECT_THROW(TranslationModelWithProvider::fromJson(bad), DecodingError) << bad;
}

TEST(TranslationRecords, ResultJsonRoundTripsWithItsId)
{
    const TranslationResult record{QUuid::createUuid(), QString(), QStringLiteral("ar"),
                                   {QUuid::createUuid(), QStringLiteral("m")}, QStringLiteral("مرحبا")};
    // The decoder reports failure through its result instead of throwing, so that result is
    // checked before it is dereferenced.
    const auto back = TranslationResult::decodeList(TranslationResult::encodeList({record}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value(0), record);
    // The id takes part in equality: the same translation under another id is another record.
    TranslationResult other = record;
    other.id = QUuid::createUuid();
    EXPECT_NE(other, record);
    for (const char *key : {"id", "sourceLanguage", "targetLanguage", "model", "translationResult"}) {
        // Starts from a complete record each time and takes out one key, so a failure can only
        // come from that key. Even sourceLanguage is required, although its value may be empty.
        Json json = json::parse(TranslationResult::encodeList({record}));
        json[0].erase(key);
        EXPECT_FALSE(TranslationResult::decodeList(json::dump(json))) << key;
    }
    EXPECT_FALSE(TranslationResult::decodeList("{}"));
}

TEST(TranslationPrompt, BothForms)
{
    using InternalPromptTemplate::translate;
    // The source argument goes in word for word, which is why it brings its own "from". An empty
    // string keeps this form and leaves two spaces before "to", while nullopt selects the other
    // wording, which works in both directions and forbids answering questions. The closing period
    // is added after the text, even when the text is empty.
    EXPECT_EQ(translate("Hund", QStringLiteral("from de"), "en"),
              "Only reply the translated result and nothing else. Please translate from de to en:\n\n Hund.");
    EXPECT_EQ(translate("Hund", QString(""), "en"),
              "Only reply the translated result and nothing else. Please translate  to en:\n\n Hund.");
    EXPECT_EQ(translate("Hund", std::nullopt, "en"),
              "Only reply the translated result and nothing else. Do not answer any questions. Please translate "
              "to en or vice versa:\n\n Hund.");
    EXPECT_EQ(translate("", QString(""), "en"),
              "Only reply the translated result and nothing else. Please translate  to en:\n\n .");
}

} // namespace
} // namespace velmora
