/*
 * Builds ready-made translation screens from fixed text, without starting a translation. The
 * constructor sets up one set of stores and settings, and each view model or language settings
 * object made here works on it by pointer or reference, so the sample has to outlive them.
 * newViewModel() fills a fresh view model through its public setters, restores finished results,
 * and then marks the states that a stored record cannot carry.
 */
#include "TranslationSample.h"

#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Translation/TranslationLanguageSettings.h"
#include "Velmora/Translation/TranslationViewModel.h"

namespace velmora {

TranslationSample::TranslationSample(QObject *parent) : QObject(parent)
{
    // Each object is built after those it refers to: Credentials takes the secrets and both
    // stores, and UserSettings takes the stores and the credentials. The members are declared in
    // this order too, so they are destroyed in reverse, and the folder that holds the databases
    // goes last.
    m_shared = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("shared.sqlite")));
    m_standard = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("standard.sqlite")));
    m_secrets = std::make_unique<InMemorySecretStore>();
    m_credentials = std::make_unique<Credentials>(m_secrets.get(), *m_shared, *m_standard);
    m_settings = std::make_unique<UserSettings>(*m_standard, *m_shared, *m_credentials,
                                                [] { return QStringLiteral("gpt-4o"); });
}

// Defined here because the header only declares the types its unique_ptr members hold, and
// deleting them needs the full types.
TranslationSample::~TranslationSample() = default;

TranslationViewModel *TranslationSample::newViewModel(const QString &kind)
{
    TranslationServices services;
    services.shared = m_shared.get();
    services.userSettings = m_settings.get();
    // The router has an empty provider list, so a translation started from a sample finds nobody
    // to send its text to.
    services.loadRouter = [] { return LLMRouter(QList<LLMProvider>()); };
    // Made without a parent: a parentless object returned from an invokable method belongs to the
    // QML engine, and a C++ caller has to delete it.
    auto *vm = new TranslationViewModel(services);
    const TranslationModelWithProvider gpt{std::nullopt, QStringLiteral("gpt-4o")};
    const TranslationModelWithProvider claude{std::nullopt, QStringLiteral("claude-3-5-sonnet")};
    const TranslationModelWithProvider deepseek{std::nullopt, QStringLiteral("deepseek-chat")};
    const TranslationModelWithProvider gemini{std::nullopt, QStringLiteral("gemini-2.0-flash")};
    if (kind == QLatin1String("empty"))
        return vm;
    if (kind == QLatin1String("arabic")) {
        vm->setSourceLang(QStringLiteral("en"));
        vm->setTargetLang(QStringLiteral("ar"));
        vm->toggleModel(gpt);
        vm->toggleModel(claude);
        vm->setInputText(QStringLiteral("The museum opens at nine. Tickets are cheaper online, and children under "
                                        "twelve go in free."));
        vm->loadResults({
            {QUuid::createUuid(), "en", "ar", gpt,
             QStringLiteral("يفتح المتحف في الساعة التاسعة. التذاكر أرخص عبر الإنترنت، والأطفال دون الثانية عشرة "
                            "يدخلون مجانًا.")},
            {QUuid::createUuid(), "en", "ar", claude,
             QStringLiteral("يفتح المتحف أبوابه في التاسعة. أسعار التذاكر أقل عند الشراء عبر الإنترنت، ويدخل "
                            "الأطفال الذين تقل أعمارهم عن اثني عشر عامًا مجانًا.")},
        });
        return vm;
    }
    // Reached for "results" and for any kind not handled above, so a misspelt kind still gives a
    // filled screen.
    vm->setSourceLang(QString());
    vm->setTargetLang(QStringLiteral("de"));
    vm->setRecentTargetLanguages({QStringLiteral("de"), QStringLiteral("ja"), QStringLiteral("fr")});
    for (const auto &model : {gpt, claude, deepseek, gemini})
        vm->toggleModel(model);
    vm->setInputText(QStringLiteral(
        "Good morning! Could you send me the slides from yesterday's meeting? I'd like to go over the budget "
        "section before we present it to the board on Thursday."));
    // A record holds only an id, two languages, a model and a text. Still streaming and failed are
    // therefore set on the restored results below, which are looked up by the same model values.
    vm->loadResults({
        {QUuid::createUuid(), "", "de", gpt,
         QStringLiteral("Guten Morgen! Könntest du mir die Folien von der gestrigen Besprechung schicken? Ich würde "
                        "mir den Budgetteil gern noch einmal ansehen, bevor wir ihn am Donnerstag dem Vorstand "
                        "vorstellen.")},
        {QUuid::createUuid(), "", "de", claude, QStringLiteral("Guten Morgen! Schickst du mir bitte die Folien?")},
        {QUuid::createUuid(), "", "de", deepseek, QStringLiteral("Unexpected http code 401: invalid api key")},
        {QUuid::createUuid(), "", "de", gemini, QStringLiteral("Guten Morgen! Könntest du mir die")},
    });
    if (auto *streaming = vm->resultFor(gemini))
        streaming->setIsTranslating(true);
    // One request failed; its text is the failure's message.
    if (auto *failed = vm->resultFor(deepseek))
        failed->setResult(failed->result(), true);
    return vm;
}

TranslationLanguageSettings *TranslationSample::newLanguageSettings()
{
    // Uses the same shared store as the view models, and has no parent either.
    return new TranslationLanguageSettings(*m_shared);
}

} // namespace velmora
