/*
 * Sends one text to the chosen models side by side and shows each answer as it grows.
 * startTranslation launches a coroutine that checks the services, puts a waiting result in place
 * for each model, then streams into those results through a Run, which gathers text into frames.
 * Starting again, clearing or loading retires the Run and replaces the results, and a replaced
 * result stops its own stream. The model choice is loaded from settings, checked against the
 * provider lists and saved on each change. Each window's text and results are kept aside between
 * disappear and appear.
 */
#include "Velmora/Translation/TranslationViewModel.h"

#include "Foundation/UuidText.h"
#include "Velmora/Translation/InternalPromptTemplate.h"
#include "Velmora/Translation/TranslationUtils.h"

#include "Foundation/Logger.h"
#include "LLMClients/AppError.h"
#include "LLMClients/Graphemes.h"
#include "LLMClients/LLMClient.h"
#include "Threading/Cancellation.h"
#include "Velmora/AppShell/Features.h"
#include "Velmora/AppShell/StringHelpers.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Sheets/GlobalSheet.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace velmora {

namespace {

const Logger &logger()
{
    static const Logger log(QStringLiteral("Translation"));
    return log;
}

// Streamed text reaches the screen at most this often.
constexpr auto kFrame = std::chrono::milliseconds(16);

// What a window keeps while its translation screen is away.
struct SceneMemory {
    QString inputText;
    QList<TranslationResult> results;
    // The records whose text is a failure's message (shown as one when back).
    QSet<QUuid> failed;
};

// Keyed by the window's address, which is never dereferenced. disappear ties each entry to the
// window's destruction, so a later window at the same address does not inherit it.
QHash<const QObject *, SceneMemory> &sceneMemories()
{
    static QHash<const QObject *, SceneMemory> memories;
    return memories;
}

std::optional<QUuid> providerIdFrom(const QString &text)
{
    const QUuid id = QUuid::fromString(text);
    // Text that is no UUID parses as the null UUID, so it reads as no provider, just as an
    // all-zero UUID does.
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

} // namespace

// One translation run: the text that arrived since the last frame.
struct TranslationViewModel::Run {
    // The raw pointer is only a key for replacing a result's earlier text; the QPointer beside it
    // tells at flush time whether the object still exists.
    QHash<TranslationResultViewModel *, std::pair<QPointer<TranslationResultViewModel>, SharedText>> pending;
    QTimer frame;

    Run()
    {
        frame.setSingleShot(true);
        frame.setInterval(kFrame);
        // Capturing this is sound because the timer is a member and ends with the Run, and the Run
        // stays at one address behind its shared_ptr.
        QObject::connect(&frame, &QTimer::timeout, [this] { flush(); });
    }

    void push(const QPointer<TranslationResultViewModel> &result, SharedText text)
    {
        if (!result)
            return;
        // Each text replaces the one waiting, so it must be the whole answer so far, not a piece
        // of it.
        pending.insert(result.data(), {result, std::move(text)});
        // A running timer is not restarted, or a steady stream would keep postponing the frame.
        // Texts arriving at 0, 5 and 10 ms give one update at about 16 ms, with the third text.
        if (!frame.isActive())
            frame.start();
    }
    void flush()
    {
        frame.stop();
        // The map is emptied before the loop, so a push made while setResult emits its signals
        // goes into a fresh map and not the one being walked.
        const auto updates = std::exchange(pending, {});
        for (const auto &[target, text] : updates) {
            if (target)
                target->setResult(text.toString());
        }
    }
    // Drops what has not been shown of one result (a failure replaces it).
    void drop(const QPointer<TranslationResultViewModel> &result) { pending.remove(result.data()); }
};

TranslationViewModel::TranslationViewModel(QObject *parent) : TranslationViewModel(TranslationServices{}, parent) {}

TranslationViewModel::TranslationViewModel(TranslationServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    const SettingsStore &store = shared();
    m_sourceLang = TranslationUtils::storedLanguage(store, LanguageType::source);
    m_targetLang = TranslationUtils::storedLanguage(store, LanguageType::target);
    m_recentSource = TranslationUtils::storedRecentLanguages(store, LanguageType::source);
    m_recentTarget = TranslationUtils::storedRecentLanguages(store, LanguageType::target);
    // A choice kept while the model lists were still loading is checked again once they are there.
    connect(&userSettings(), &UserSettings::fontSizeChanged, this, &TranslationViewModel::fontSizeChanged);
    // Skipped while no model is chosen, since there is then no choice to check against the new
    // lists.
    connect(&modelService(), &ModelService::providersModelsChanged, this, [this] {
        if (!m_models.isEmpty())
            loadModels();
    });
}

TranslationViewModel::~TranslationViewModel()
{
    *m_alive = false;
    // The results are children of this object. They are deleted with it, and their destructors
    // stop their streams.
    retireRun();
}

SettingsStore &TranslationViewModel::shared() const
{
    // An injected store wins over the shared one; the user settings and the model service are
    // picked the same way.
    return m_services.shared ? *m_services.shared : sharedDefaults();
}

UserSettings &TranslationViewModel::userSettings() const
{
    return m_services.userSettings ? *m_services.userSettings : UserSettings::shared();
}

int TranslationViewModel::fontSize() const
{
    return userSettings().fontSize();
}

ModelService &TranslationViewModel::modelService() const
{
    return m_services.modelService ? *m_services.modelService : ModelService::shared();
}

void TranslationViewModel::setInputText(const QString &text)
{
    if (text == m_inputText)
        return;
    m_inputText = text;
    // -1 marks the count as stale. It is worked out on the next read and kept until the text
    // changes again.
    m_characterCount = -1;
    Q_EMIT inputTextChanged();
}

int TranslationViewModel::characterCount() const
{
    if (m_characterCount < 0)
        m_characterCount = int(m_counter.count(m_inputText));
    return m_characterCount;
}

void TranslationViewModel::setSourceLang(const QString &language)
{
    if (language == m_sourceLang)
        return;
    m_sourceLang = language;
    Q_EMIT sourceLangChanged();
    // Comes after the member and its signal, so a run started here already uses the new language.
    languageChanged();
}

void TranslationViewModel::setTargetLang(const QString &language)
{
    if (language == m_targetLang)
        return;
    m_targetLang = language;
    Q_EMIT targetLangChanged();
    languageChanged();
}

void TranslationViewModel::languageChanged()
{
    // The results on screen follow the languages; without results nothing starts.
    if (hasResults())
        startTranslation();
}

void TranslationViewModel::setRecentSourceLanguages(const QStringList &languages)
{
    if (languages == m_recentSource)
        return;
    m_recentSource = languages;
    Q_EMIT recentSourceLanguagesChanged();
}

void TranslationViewModel::setRecentTargetLanguages(const QStringList &languages)
{
    if (languages == m_recentTarget)
        return;
    m_recentTarget = languages;
    Q_EMIT recentTargetLanguagesChanged();
}

QString TranslationViewModel::sourceLanguageName() const
{
    return TranslationUtils::languageName(m_sourceLang);
}

QString TranslationViewModel::targetLanguageName() const
{
    return TranslationUtils::languageName(m_targetLang);
}

QVariantList TranslationViewModel::modelList() const
{
    QVariantList list;
    for (const auto &model : m_models)
        list.append(QVariantMap{{QStringLiteral("providerId"), uuidText(model.providerID)},
                                {QStringLiteral("model"), model.model}});
    return list;
}

QList<TranslationResultViewModel *> TranslationViewModel::results() const
{
    QList<TranslationResultViewModel *> sorted = m_results;
    // Sorts a copy, leaving m_results in insertion order. The sort is stable, so one model name
    // offered by two providers keeps a steady order between its cards.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto *a, const auto *b) {
        return localized(a->modelName()).compare(localized(b->modelName())) < 0;
    });
    return sorted;
}

QList<QObject *> TranslationViewModel::resultObjects() const
{
    QList<QObject *> objects;
    for (auto *result : results())
        objects.append(result);
    return objects;
}

TranslationResultViewModel *TranslationViewModel::resultFor(const TranslationModelWithProvider &model) const
{
    for (auto *result : m_results) {
        // Compares provider and name together. translateAll and loadResults keep one result per
        // such pair, so the first match is the only one.
        if (result->model() == model)
            return result;
    }
    return nullptr;
}

void TranslationViewModel::loadModels()
{
    SettingsStore &store = shared();
    const QString oldKey = rawValue(StorageKey::translationModels);
    const QString key = rawValue(StorageKey::translationModelAndProviders);
    QList<TranslationModelWithProvider> loaded;
    // Gives none when the value is no array or any element is not a byte array; for the older key
    // that sends the load on to the current key.
    const auto blobs = [](const std::optional<QVariantList> &array) -> std::optional<QList<QByteArray>> {
        if (!array)
            return std::nullopt;
        QList<QByteArray> list;
        for (const QVariant &element : *array) {
            if (element.typeId() != QMetaType::QByteArray)
                return std::nullopt;
            list.append(element.toByteArray());
        }
        return list;
    };
    // The older key wins while it exists. Its entries are bare model names, so they load without a
    // provider.
    if (const auto old = blobs(store.arrayValue(oldKey))) {
        try {
            for (const QByteArray &blob : *old)
                loaded.append({std::nullopt, json::parse(blob).get<QString>()});
            // Removed only after every entry has parsed; a failure leaves the old value stored.
            store.remove(oldKey);
        } catch (const std::exception &error) {
            VLOG_ERROR(logger(), QStringLiteral("[Error] ") + errorMessage(error));
            loaded.clear();
        }
    } else if (const auto stored = blobs(store.arrayValue(key))) {
        try {
            for (const QByteArray &blob : *stored)
                loaded.append(TranslationModelWithProvider::fromJson(blob));
        } catch (const std::exception &error) {
            VLOG_ERROR(logger(), QStringLiteral("[Error] ") + errorMessage(error));
            // Drops the entries read before the failure, so a damaged list loads as empty, not as
            // a part of itself.
            loaded.clear();
        }
    } else {
        VLOG_INFO(logger(), QStringLiteral("[Translation] cannot load models from user defaults"));
    }

    // Keep what can still be used. Lists that have not loaded yet say nothing
    // about a choice: it is kept as it is and checked again when they arrive;
    // so is a model of a provider whose list is not there.
    const ModelService &service = modelService();
    // An empty list means not loaded yet. Checking against it would throw away choices that may
    // turn out to be valid.
    if (!service.providersModels().isEmpty()) {
        const bool restricted = m_services.regionRestricted ? m_services.regionRestricted() : Features::shared().inChina();
        QSet<QString> offered;
        for (const auto &group : service.groupedModels(restricted))
            for (const QString &model : group.models)
                offered.insert(model);
        QSet<QUuid> listed;
        for (const auto &entry : service.providersModels())
            listed.insert(entry->id());
        QList<TranslationModelWithProvider> kept;
        for (const auto &model : std::as_const(loaded)) {
            if (!model.providerID)
                continue; // a choice from before providers were recorded
            // Dropped only when the provider's list is known and no group offers the name. With P
            // listed and Q not, an unoffered model of P goes while the same model of Q stays.
            if (listed.contains(*model.providerID) && !offered.contains(model.model))
                continue;
            kept.append(model);
        }
        loaded = kept;
    }
    if (loaded != m_models) {
        m_models = loaded;
        Q_EMIT modelsChanged();
    }
    // Runs even when the list did not change: choices read under the older key exist only in
    // memory once that key is removed.
    saveModels();
    QStringList names;
    for (const auto &model : std::as_const(m_models))
        names.append(model.model);
    VLOG_INFO(logger(), QStringLiteral("[Translation] load models: ") + names.join(QStringLiteral(", ")));
}

void TranslationViewModel::saveModels()
{
    QVariantList blobs;
    for (const auto &model : std::as_const(m_models))
        blobs.append(model.toJson());
    shared().setValue(rawValue(StorageKey::translationModelAndProviders), blobs);
}

void TranslationViewModel::swapLanguages()
{
    const QString source = m_sourceLang;
    // The members are set directly because each setter would start its own run. Both are in place
    // before the first signal, so a listener never sees the same language on both sides halfway
    // through.
    m_sourceLang = m_targetLang;
    m_targetLang = source;
    Q_EMIT sourceLangChanged();
    Q_EMIT targetLangChanged();
    // One new run for the pair, not one per side.
    languageChanged();
}

std::shared_ptr<TranslationViewModel::Run> TranslationViewModel::newRun()
{
    retireRun();
    m_run = std::make_shared<Run>();
    return m_run;
}

void TranslationViewModel::retireRun()
{
    // Its results go (and their streams stop with them); what it buffered lands nowhere.
    if (auto run = std::exchange(m_run, {})) {
        // Coroutines of the run may still share the Run, so it is emptied here instead of relying
        // on its destruction. The results and their streams are ended by replaceResults.
        run->frame.stop();
        run->pending.clear();
    }
}

void TranslationViewModel::replaceResults(QList<TranslationResultViewModel *> results)
{
    // The new list is in place before the signal, so listeners let go of the old pointers before
    // any object is deleted.
    const QList<TranslationResultViewModel *> old = std::exchange(m_results, std::move(results));
    Q_EMIT resultsChanged();
    for (auto *result : old) {
        if (!m_results.contains(result)) {
            // Stopped at once, while deletion waits for the event loop because the caller may
            // still be using the object. Going from [A, B, C] to [A, C] ends only B.
            result->stop();
            result->deleteLater();
        }
    }
}

void TranslationViewModel::clear()
{
    retireRun();
    setInputText(QString());
    replaceResults({});
}

void TranslationViewModel::loadResults(const QList<TranslationResult> &records)
{
    retireRun();
    QList<TranslationResultViewModel *> results;
    for (const TranslationResult &record : records) {
        auto *made = new TranslationResultViewModel(record.model, record.sourceLanguage, record.targetLanguage,
                                                    record.translationResult, false, this);
        // A later record of the same model replaces an earlier one.
        for (qsizetype i = 0; i < results.size(); ++i) {
            if (results[i]->model() == record.model) {
                // Deleted directly because nothing outside this function has seen the object yet.
                delete results.takeAt(i);
                break;
            }
        }
        results.append(made);
    }
    replaceResults(results);
}

QList<TranslationResult> TranslationViewModel::resultRecords() const
{
    QList<TranslationResult> records;
    // Ids are fresh on every call, so they can be matched only against the same returned list.
    for (auto *result : results())
        records.append({QUuid::createUuid(), m_sourceLang, m_targetLang, result->model(), result->result()});
    return records;
}

QCoro::Task<> TranslationViewModel::translateAll()
{
    LLMRouter router = m_services.loadRouter ? m_services.loadRouter() : LLMRouter::load();
    // Both checks throw before newRun, so a run that cannot start leaves the earlier results on
    // screen.
    if (router.providers().isEmpty())
        throw AppError::noServiceFound();
    if (m_models.isEmpty())
        throw Error(QCoreApplication::translate("TranslationViewModel", "Please select translation models"));

    auto run = newRun();
    QList<TranslationResultViewModel *> results;
    QList<TranslationModelWithProvider> unique;
    for (const auto &model : std::as_const(m_models)) {
        // A repeated choice would make two results that resultFor cannot tell apart.
        if (unique.contains(model))
            continue;
        unique.append(model);
        results.append(new TranslationResultViewModel(model, m_sourceLang, m_targetLang,
                                                      TranslationResultViewModel::waitingText(), true, this));
    }
    // Must come before translate, which finds its targets through resultFor.
    replaceResults(results);
    co_await translate(unique, run);
}

QCoro::Task<> TranslationViewModel::translate(QList<TranslationModelWithProvider> models, std::shared_ptr<Run> run)
{
    // Built before anything suspends, so edits made during the run do not reach it. A source of
    // "en" gives "from en"; automatic detection gives an empty part.
    const QString instruction = InternalPromptTemplate::translate(
        m_inputText.trimmed(), m_sourceLang.isEmpty() ? QStringLiteral("") : QStringLiteral("from ") + m_sourceLang,
        m_targetLang);
    std::optional<LLMRouter> router;
    try {
        router = m_services.loadRouter ? m_services.loadRouter() : LLMRouter::load();
    } catch (const std::exception &error) {
        router.reset();
        // The error is shown in each result and not thrown, so the run still counts as finished.
        for (const auto &model : models) {
            if (auto *result = resultFor(model)) {
                result->setResult(errorMessage(error), true);
                result->setIsTranslating(false);
            }
        }
        co_return;
    }
    std::vector<QCoro::Task<>> tasks;
    for (const auto &model : models) {
        QPointer<TranslationResultViewModel> result = resultFor(model);
        const auto provider = router->provider(model.model, model.providerID);
        if (!provider) {
            // The next model still translates; this one says why it cannot.
            if (result) {
                result->setResult(AppError::noServiceFound().message(), true);
                result->setIsTranslating(false);
            }
            continue;
        }
        // QCoro tasks start when called, so each request is under way before the next is made. The
        // loop below only waits for them and does not put them in sequence.
        tasks.push_back(translateOne(provider->settings.makeClient(), model.model, instruction, result, run));
    }
    for (auto &task : tasks)
        co_await std::move(task);
}

QCoro::Task<> TranslationViewModel::translateOne(std::shared_ptr<LLMClient> client, QString model,
                                                 QString instruction, QPointer<TranslationResultViewModel> result,
                                                 std::shared_ptr<Run> run)
{
    // The stream stops when its result goes: removed, cleared, or replaced
    // by a newer run (which retires the whole run and its results).
    if (!result)
        co_return;
    // Taken while the result exists. The token stays valid after the object is gone, which is how
    // the loop learns of it; from here on the coroutine touches no member of the view model.
    const std::stop_token stop = result->stopToken();
    std::optional<QString> failure;
    bool quota = false;
    try {
        QList<ChatMessage> messages;
        messages.append(ChatMessage::user(instruction));
        EventChannel<StreamEvent> stream = co_await client->stream(model, messages, 1.0);
        while (auto event = co_await stream.next(stop)) {
            if (stop.stop_requested())
                co_return;
            run->push(result, event->result.completed);
        }
        // Shows the last text now instead of at the next frame, before the waiting state is
        // cleared. The Run is shared, so other models' waiting texts appear too.
        run->flush();
    } catch (const Cancelled &) {
        co_return;
    } catch (const std::exception &error) {
        quota = isInsufficientQuota(error);
        // A spent quota leaves an empty text not marked as failed, because the sheet below tells
        // the user instead.
        failure = quota ? QString() : errorMessage(error);
    }
    // Stopping may also surface as an ordinary error, which must not be reported for a result that
    // was removed.
    if (stop.stop_requested())
        co_return;
    if (failure) {
        // The message replaces whatever had arrived.
        run->drop(result);
        if (result)
            result->setResult(*failure, !quota);
        if (quota)
            GlobalSheet::shared().present({GlobalSheet::InsufficientQuota, {}, {}});
    }
    if (result)
        result->setIsTranslating(false);
}

bool TranslationViewModel::isSelected(const TranslationModelWithProvider &model) const
{
    return m_models.contains(model);
}

void TranslationViewModel::toggleModel(const TranslationModelWithProvider &model)
{
    if (isSelected(model))
        m_models.removeAll(model);
    else
        m_models.append(model);
    Q_EMIT modelsChanged();
    saveModels();
}

void TranslationViewModel::toggleModel(const QString &providerId, const QString &model)
{
    toggleModel(TranslationModelWithProvider{providerIdFrom(providerId), model});
}

bool TranslationViewModel::isSelected(const QString &providerId, const QString &model) const
{
    return isSelected(TranslationModelWithProvider{providerIdFrom(providerId), model});
}

void TranslationViewModel::removeResult(QObject *object)
{
    auto *result = qobject_cast<TranslationResultViewModel *>(object);
    // Turns away null, objects of another type and a result already removed, for instance by a
    // second click before its deletion.
    if (!result || !m_results.contains(result))
        return;
    QList<TranslationResultViewModel *> kept = m_results;
    kept.removeOne(result);
    // The model is still read from result afterwards, which works only because replaceResults
    // defers the deletion.
    replaceResults(kept);
    // The model the result came from, provider and all.
    if (m_models.removeOne(result->model())) {
        Q_EMIT modelsChanged();
        saveModels();
    }
}

void TranslationViewModel::startTranslation()
{
    // The returned task is dropped and the coroutine runs on by itself, so it carries its own
    // share of the alive flag.
    runTranslation(m_alive);
}

QCoro::Task<> TranslationViewModel::runTranslation(std::shared_ptr<bool> alive)
{
    QString failure;
    bool noService = false;
    try {
        co_await translateAll();
    } catch (const AppError &error) {
        // The kind is kept because a missing service has its own signal, separate from the general
        // failure message.
        noService = error.kind() == AppError::Kind::NoServiceFound;
        failure = error.message();
    } catch (const std::exception &error) {
        failure = errorMessage(error);
    }
    // The view model may have been destroyed during the wait. The flag is the only thing that may
    // be read before this check; the signals below need the object.
    if (!*alive)
        co_return;
    if (noService)
        Q_EMIT this->noService();
    else if (!failure.isEmpty())
        Q_EMIT failed(failure);
    else
        Q_EMIT translationFinished();
}

void TranslationViewModel::appear(QObject *window)
{
    loadModels();
    // A window shows what it kept when the screen was last there; a window
    // that kept nothing yet leaves the state as it is.
    const auto found = sceneMemories().constFind(window);
    if (found == sceneMemories().cend())
        return;
    setInputText(found->inputText);
    // Restores the texts as ordinary results. The loop below then marks the failed ones, going by
    // model because the new objects have ids of their own.
    loadResults(found->results);
    for (const TranslationResult &record : found->results) {
        if (!found->failed.contains(record.id))
            continue;
        if (auto *result = resultFor(record.model))
            result->setResult(record.translationResult, true);
    }
}

void TranslationViewModel::disappear(QObject *window)
{
    if (!window)
        return;
    auto &memories = sceneMemories();
    // Connects on the first visit only, so repeated visits do not pile up handlers on the window.
    if (!memories.contains(window))
        connect(window, &QObject::destroyed, [window] { sceneMemories().remove(window); });
    SceneMemory memory{m_inputText, resultRecords(), {}};
    // Walks the stored records themselves, as a second call to resultRecords would give other ids
    // and the failed set would match nothing.
    for (const TranslationResult &record : std::as_const(memory.results)) {
        if (const auto *result = resultFor(record.model); result && result->failed())
            memory.failed.insert(record.id);
    }
    // Replaces whatever the window kept from an earlier visit.
    memories.insert(window, memory);
}

} // namespace velmora
