/*
 * Runs the life of a provider settings page over a record that the subclass keeps: change,
 * automatic save, validation, storing and the custom models list. A changed record arrives at
 * recordDidChange(), which notifies the page and, when editing, restarts a timer that ends in
 * save(). Validation and model fetching are static coroutines holding a guarded pointer, since the
 * editor may be destroyed while they wait; validation also carries a generation number so that a
 * cancelled run shows no outcome. save() writes through the shared context and undoes its changes
 * there on failure, while the page keeps the edits.
 */
#include "Velmora/ProviderSettings/ProviderEditor.h"

#include "Foundation/Error.h"
#include "Foundation/Logger.h"
#include "Threading/Cancellation.h"
#include "Velmora/Analytics/AnalyticsService.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/ProviderManager.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/ProviderSettings/FetchModelSheetModel.h"
#include "Velmora/ProviderSettings/ProviderNaming.h"
#include "Velmora/Providers/LLMProviderSettings.h"

namespace velmora {

namespace {

const Logger &editorLogger()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static const Logger instance(QStringLiteral("ProviderSettings"));
    return instance;
}

ProviderCategory categoryOf(LLMVendor vendor)
{
    return providerCategoryForVendor(rawValue(vendor));
}

} // namespace

QString trimmedSpacesAndTabs(const QString &text)
{
    // For space, tab, "a b", line break, begin stops at 2 and end stays at 6, because a line break
    // is not trimmed; the result is "a b" with its line break. For text of blanks alone begin
    // reaches end and the result is empty.
    auto horizontal = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && horizontal(text[begin]))
        ++begin;
    while (end > begin && horizontal(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

ProviderEditor::ProviderEditor(Arguments arguments, ProviderSettingsEnvironment environment, QObject *parent)
    : QObject(parent), m_arguments(std::move(arguments)), m_environment(std::move(environment))
{
    m_autoSave.setSingleShot(true);
    m_autoSave.setInterval(m_environment.autoSaveDelayMs);
    // A single-shot timer is already inactive when it fires. The signal tells the page that
    // autoSavePending has turned false, even if save() then returns early.
    connect(&m_autoSave, &QTimer::timeout, this, [this] {
        Q_EMIT stateChanged();
        save();
    });
}

ProviderEditor::~ProviderEditor()
{
    // Stops the request of a check still running; its coroutine then finds the guarded pointer
    // null and ends without touching the editor.
    if (m_validationStop)
        m_validationStop->request_stop();
}

QString ProviderEditor::title() const
{
    return m_arguments.title.value_or(displayName(m_arguments.vendor));
}

QString ProviderEditor::name() const
{
    return hasSettings() ? recordName() : QString();
}

void ProviderEditor::setName(const QString &name)
{
    if (hasSettings())
        writeRecordName(name);
}

bool ProviderEditor::isFormValid() const
{
    if (!hasSettings() || requiredField().isEmpty())
        return false;
    // The name counts only when editing, because save() picks a name itself for a provider being
    // added.
    return !m_arguments.isEditMode || !recordName().isEmpty();
}

bool ProviderEditor::canValidate() const
{
    return !m_validating && hasSettings() && !requiredField().isEmpty();
}

bool ProviderEditor::canSave() const
{
    return !m_saving && !m_providerDeleted && isFormValid();
}

void ProviderEditor::setShowError(bool show)
{
    if (m_showError == show)
        return;
    m_showError = show;
    Q_EMIT alertChanged();
}

void ProviderEditor::showAlert(const QString &message)
{
    // No test for an unchanged value here, unlike setShowError(): the same message shown twice
    // must be announced twice.
    m_errorMessage = message;
    m_showError = true;
    Q_EMIT alertChanged();
}

void ProviderEditor::recordDidChange()
{
    // Both signals are needed: canValidate and canSave depend on the record but notify through
    // stateChanged.
    Q_EMIT settingsChanged();
    Q_EMIT stateChanged();
    scheduleAutoSave();
}

void ProviderEditor::scheduleAutoSave()
{
    // A pending save stays pending when this change leaves the form invalid.
    if (!m_arguments.isEditMode || !isFormValid() || m_providerDeleted)
        return;
    // Starting a running timer restarts it, so the wait counts from the last change. With a delay
    // of 1000 ms, changes at 0 and 600 ms give one save at 1600 ms.
    m_autoSave.start(m_environment.autoSaveDelayMs);
    Q_EMIT stateChanged();
}

void ProviderEditor::appear()
{
    if (!hasSettings()) {
        // The signals are sent by hand because recordDidChange() would also schedule an automatic
        // save. A page shown again keeps the record it has.
        applyDefaultRecord();
        // The first appearance is no change of the user's: nothing is saved.
        Q_EMIT settingsChanged();
        Q_EMIT stateChanged();
    }
}

void ProviderEditor::leave()
{
    // The pending save runs before the validation is cancelled, and only if a change is waiting;
    // leaving an unchanged page writes nothing.
    if (m_autoSave.isActive()) {
        m_autoSave.stop();
        save();
    }
    cancelValidation();
}

// ---- Validation ----

void ProviderEditor::setValidating(bool validating)
{
    if (m_validating == validating)
        return;
    m_validating = validating;
    Q_EMIT stateChanged();
}

void ProviderEditor::validate()
{
    if (!canValidate())
        return;
    m_validationStop.emplace();
    // Set before the coroutine starts: it runs inside this call up to its first suspension and may
    // even finish there, clearing the flag again.
    setValidating(true);
    runValidation(QPointer<ProviderEditor>(this), ++m_validationGeneration, m_validationStop->get_token());
}

void ProviderEditor::cancelValidation()
{
    if (!m_validating)
        return;
    // Raised before the stop is requested, since stop callbacks run at once and may resume the
    // check. A run started as generation 1 then finds 2 and ends silently; the next validate()
    // starts as 3.
    ++m_validationGeneration;
    if (m_validationStop)
        m_validationStop->request_stop();
    m_validationStop.reset();
    setValidating(false);
}

QCoro::Task<> ProviderEditor::runValidation(QPointer<ProviderEditor> self, quint64 generation, std::stop_token stop)
{
    std::exception_ptr failure;
    try {
        // The editor is used here before the first suspension; after the wait below it must be
        // looked up through the guard again.
        QCoro::Task<> check = self->checkRecord(stop);
        co_await std::move(check);
    } catch (...) {
        // Kept for later, because whether the failure matters depends on the guard and generation
        // tests that follow.
        failure = std::current_exception();
    }
    if (!self || self->m_validationGeneration != generation)
        co_return; // cancelled or superseded: no outcome
    ProviderEditor &editor = *self;
    editor.m_validationStop.reset();
    AnalyticsService *analytics = editor.m_environment.analytics;
    const ProviderCategory category = categoryOf(editor.vendor());
    if (!failure) {
        if (analytics)
            analytics->trackEvent(AnalyticsEvent::providerValidated(category));
        editor.showAlert(tr("Validate Success"));
    } else if (isCancellation(failure)) {
        // The check ended as cancelled without cancelValidation() having been called: the page
        // leaves its validating state, with no alert and no validationFinished.
        editor.setValidating(false);
        co_return;
    } else {
        editor.showAlert(velmora::errorMessage(failure));
        if (analytics)
            analytics->trackEvent(AnalyticsEvent::llmError(category, LLMScene::validation, std::nullopt));
    }
    // The alert is set by now, so a listener of validationFinished can already read its message.
    editor.setValidating(false);
    Q_EMIT editor.validationFinished(!failure);
}

// ---- Saving ----

std::shared_ptr<StoredProvider> ProviderEditor::existingProvider() const
{
    // An edited provider is found by the id it was opened with, an added one by the id its first
    // save left behind. With neither there is no row yet, and save() inserts one.
    const std::optional<QUuid> id = m_arguments.providerID ? m_arguments.providerID : m_addedProviderID;
    if (!id)
        return nullptr;
    FetchRequest request = StoredProvider::sortedFetchRequest();
    request.predicate = Predicate::equal("providerId", QVariant::fromValue(*id));
    return m_environment.context->fetchFirst<StoredProvider>(request);
}

void ProviderEditor::save()
{
    // Saving sends signals and runs the store's code; a call coming back in from there must not
    // start a second save.
    if (m_saving)
        return;
    m_autoSave.stop();
    // A name still standing in the new-model field joins the record before it is encoded below.
    commitNewModelName();
    if (m_showModelNameTextField || m_modelNameFocused) {
        m_showModelNameTextField = false;
        m_modelNameFocused = false;
        Q_EMIT modelNameFieldChanged();
    }
    // A blank key or address is nothing a provider can use: storing it would
    // only break the provider (or, when adding, make one that never works).
    if (!hasSettings() || m_providerDeleted || requiredField().isEmpty())
        return;

    ManagedObjectContext &context = *m_environment.context;
    m_saving = true;
    Q_EMIT stateChanged();
    std::shared_ptr<StoredProvider> row;
    bool inserted = false;
    // Filled once a row is found, before it is changed; the failure branch writes them back.
    std::optional<QString> previousName;
    std::optional<QString> previousData;
    std::exception_ptr failure;
    try {
        // Inside the try, so that a failing lookup also ends in the alert and not in an exception
        // out of save().
        row = existingProvider();
        if (row) {
            previousName = row->name();
            previousData = row->data();
            // A page that added the row has no name field: the row keeps the
            // name it was stored under.
            const auto record = recordCopy(m_arguments.isEditMode ? std::nullopt : previousName);
            const QString data = QString::fromUtf8(record->toJson());
            row->setData(data);
            row->setName(record->providerName());
        } else if (m_arguments.isEditMode) {
            // The edited provider was deleted while its page was open (the
            // settings window deletes without asking): storing the page's
            // record again would bring back what the user just removed.
            m_providerDeleted = true;
        } else {
            const auto rows = context.fetch<StoredProvider>(StoredProvider::sortedFetchRequest());
            const auto record = recordCopy(uniqueProviderName(vendor(), rows));
            row = insertProviderRow(*record, context);
            inserted = true;
        }
        // There is no row when the edited provider was found deleted; nothing is written then.
        if (row)
            ProviderManager(context, *m_environment.bus).save(*row);
        // Remembered only after the store accepted the row. If the insert fails, the id stays
        // empty and the next save inserts again instead of looking for a row that was removed.
        if (inserted)
            m_addedProviderID = row->providerId();
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared on both paths before any signal goes out, so canSave is right when the page reads it
    // again.
    m_saving = false;

    if (failure) {
        // Nothing of the failed attempt stays pending in the shared context,
        // where the next save of anything else would try it again: a new row
        // goes, an edited row gets its stored values back. The page keeps the
        // edits, so the next Save (or change) tries again.
        if (row && inserted)
            context.deleteObject(*row);
        else if (row) {
            row->setData(previousData);
            row->setName(previousName);
        }
        Q_EMIT stateChanged();
        showAlert(velmora::errorMessage(failure));
        return;
    }
    Q_EMIT stateChanged();
    // The deleted case ends here without an alert or saved(); the signal above has already
    // published providerDeleted.
    if (!row)
        return;
    if (m_environment.analytics)
        m_environment.analytics->trackEvent(AnalyticsEvent::providerAdded(categoryOf(vendor())));
    Q_EMIT m_environment.bus->deselectSettingsProvider();
    VLOG_DEBUG(editorLogger(), QStringLiteral("Save settings successfully!"));
    Q_EMIT saved();
}

// ---- Custom models ----

void ProviderEditor::setCustomModels(const QStringList &models)
{
    if (hasSettings())
        writeRecordCustomModels(models);
}

void ProviderEditor::addCustomModel(const QString &name)
{
    const QString trimmed = trimmedSpacesAndTabs(name);
    if (trimmed.isEmpty() || !hasSettings())
        return;
    // An absent list becomes a present one with its first entry.
    QStringList models = recordCustomModels().value_or(QStringList());
    models.append(trimmed);
    writeRecordCustomModels(models);
}

void ProviderEditor::removeCustomModel(const QString &name)
{
    const auto models = recordCustomModels();
    if (!hasSettings() || !models)
        return;
    QStringList changed = *models;
    // A name that is not in the list changes nothing, so no write and no automatic save follow.
    if (const qsizetype at = changed.indexOf(name); at >= 0) {
        changed.removeAt(at);
        writeRecordCustomModels(changed);
    }
}

void ProviderEditor::setNewModelName(const QString &text)
{
    if (m_newModelName == text)
        return;
    m_newModelName = text;
    Q_EMIT newModelNameChanged();
}

void ProviderEditor::setShowModelNameTextField(bool show)
{
    if (m_showModelNameTextField == show)
        return;
    m_showModelNameTextField = show;
    Q_EMIT modelNameFieldChanged();
}

void ProviderEditor::commitNewModelName()
{
    if (m_newModelName.isEmpty())
        return;
    // A name of only spaces or tabs adds nothing, yet the field is emptied. Emptying it also makes
    // a second commit do nothing, so a name committed by the add button is not added again when
    // the focus goes.
    addCustomModel(m_newModelName);
    setNewModelName(QString());
}

void ProviderEditor::setModelNameFocused(bool focused)
{
    // Return pressed while the focus flag is already false stops here and commits nothing.
    if (m_modelNameFocused == focused)
        return;
    m_modelNameFocused = focused;
    if (!focused) {
        commitNewModelName();
        // Written directly, so that the one signal below covers the focus and the hidden field
        // together.
        m_showModelNameTextField = false;
    }
    Q_EMIT modelNameFieldChanged();
}

void ProviderEditor::addModelButtonClicked()
{
    // The field stays open and focused, ready for the next name.
    if (m_modelNameFocused) {
        commitNewModelName();
        return;
    }
    setShowModelNameTextField(true);
    QPointer<ProviderEditor> self(this);
    QTimer::singleShot(m_focusDelayMs, this, [self] {
        // The field may have been hidden during the delay, by save() for example; a hidden field
        // must not get the focus.
        if (self && self->m_showModelNameTextField)
            self->setModelNameFocused(true);
    });
}

void ProviderEditor::setShowFetchModelSheet(bool show)
{
    if (m_showFetchModelSheet == show)
        return;
    m_showFetchModelSheet = show;
    Q_EMIT showFetchModelSheetChanged();
}

FetchModelSheetModel *ProviderEditor::fetchSheet()
{
    // Made on first request and then kept, as the constant property needs one lasting pointer. The
    // editor is its parent and deletes it.
    if (!m_fetchSheet)
        m_fetchSheet = new FetchModelSheetModel(this, this);
    return m_fetchSheet;
}

void ProviderEditor::fetchModels()
{
    if (m_fetchingModels || !hasSettings())
        return;
    // Set before the coroutine starts, since the fetch may finish within the call. It also keeps a
    // second fetch from starting while one runs.
    m_fetchingModels = true;
    Q_EMIT fetchingModelsChanged();
    runFetch(QPointer<ProviderEditor>(this));
}

QCoro::Task<> ProviderEditor::runFetch(QPointer<ProviderEditor> self)
{
    std::exception_ptr failure;
    QStringList models;
    try {
        QCoro::Task<QStringList> fetch = self->fetchRemoteModels();
        models = co_await std::move(fetch);
    } catch (...) {
        failure = std::current_exception();
    }
    // A fetch cannot be cancelled or replaced, so the editor's existence is all there is to test;
    // no generation is needed as in runValidation().
    if (!self)
        co_return;
    ProviderEditor &editor = *self;
    editor.m_fetchingModels = false;
    Q_EMIT editor.fetchingModelsChanged();
    if (failure)
        editor.showAlert(velmora::errorMessage(failure));
    else
        editor.modelsFetched(models);
    Q_EMIT editor.modelsFetchFinished(!failure);
}

void ProviderEditor::modelsFetched(const QStringList &models)
{
    // Replaced before the sheet opens, so the sheet starts from the new list. An empty answer also
    // replaces the old list.
    m_availableModels = models;
    Q_EMIT availableModelsChanged();
    if (models.isEmpty())
        showAlert(tr("No available models"));
    else
        setShowFetchModelSheet(true);
}

} // namespace velmora
