/*
 * Puts one text to all models of a tab and keeps track of which answer belongs to which model.
 * run() builds one prompt, pairs it with a client for the primary and each extra model, and starts
 * them as one batch. m_modelResponseIndex maps a model entry's id to its position in that batch,
 * and response() finds answers through it. Batch and index are replaced in separate steps, so the
 * primary answer is refreshed after both. Model choices are read from the settings when first
 * needed, then cached and written back on change.
 */
#include "Velmora/QuickAccess/QuickAccessTabSession.h"

#include "Foundation/Error.h"
#include "Foundation/Json.h"
#include "Foundation/UuidText.h"
#include "LLMClients/ChatMessage.h"
#include "LLMClients/NoClient.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Providers/LLMRequestManager.h"
#include "Velmora/Providers/MainThreadDeleter.h"
#include "Velmora/Translation/InternalPromptTemplate.h"

#include <QCoreApplication>

namespace velmora {

namespace {

constexpr double kTemperature = 0.3;

// The answer of a model no provider serves: which model, and where to choose another.
class MissingModelClient : public NoClient {
public:
    explicit MissingModelClient(QString model) : m_model(std::move(model)) {}
    QCoro::Task<EventChannel<StreamEvent>> stream(ChatCompletionsRequest) override
    {
        throw Error(QCoreApplication::translate("QuickAccessTabSession",
                                                "No provider you set up serves %1. Choose the model of this tab in "
                                                "its menu, or add a provider that serves it in Settings.")
                        .arg(m_model));
        // Not reached, yet needed: it makes stream() a coroutine, so the error is held in the task
        // for whoever awaits it instead of being thrown at the call.
        co_return {};
    }

private:
    QString m_model;
};

} // namespace

QuickAccessTabSessionBase::QuickAccessTabSessionBase(QuickAccessTab tab, Environment environment, QObject *parent)
    : QObject(parent), m_tab(tab), m_environment(std::move(environment))
{
    // Whatever the environment leaves out is filled in here, since the other methods use both
    // members without checking them.
    if (!m_environment.standard)
        m_environment.standard = &standardDefaults();
    if (!m_environment.loadRouter)
        m_environment.loadRouter = [] { return LLMRouter::load(); };
}

// A session goes with the showing of the panel that made it; answers nobody
// can see any more stop with it.
QuickAccessTabSessionBase::~QuickAccessTabSessionBase()
{
    if (m_batchSession)
        m_batchSession->cancel();
}

QString QuickAccessTabSessionBase::indexKey(const QUuid &id)
{
    // Insertions and lookups must both take their key from here, or an id would not be found in
    // the index.
    return uuidText(id);
}

QString QuickAccessTabSessionBase::key(const char *name) const
{
    // With a tabName() of "translate", key("primaryModel") gives
    // "quickAccess.translate.primaryModel".
    return QStringLiteral("quickAccess.") + tabName() + QLatin1Char('.') + QLatin1String(name);
}

IdentifiedProviderModel QuickAccessTabSessionBase::primaryModel() const
{
    if (!m_primaryModel) {
        const std::optional<QString> stored = standard().stringValue(key("primaryModel"));
        std::optional<IdentifiedProviderModel> decoded = stored ? IdentifiedProviderModel::fromRawValue(*stored) : std::nullopt;
        if (!decoded) {
            decoded.emplace();
            decoded->model = m_environment.defaultModel;
        }
        // The default is cached too, though not stored. Its id has to stay the same between calls,
        // because run() files the answer under that id and refreshPrimaryAnswer() looks it up
        // again.
        m_primaryModel = decoded;
    }
    return *m_primaryModel;
}

void QuickAccessTabSessionBase::setPrimaryModel(const IdentifiedProviderModel &model)
{
    // Cached before the signal, because receivers and refreshPrimaryAnswer() read primaryModel().
    // An id the index does not know leaves the primary answer without a response.
    m_primaryModel = model;
    standard().setValue(key("primaryModel"), model.rawValue());
    Q_EMIT primaryModelChanged();
    refreshPrimaryAnswer();
}

QString QuickAccessTabSessionBase::primaryProviderId() const
{
    const std::optional<QUuid> id = primaryModel().providerId;
    return id ? indexKey(*id) : QString();
}

QList<IdentifiedProviderModel> QuickAccessTabSessionBase::extraModels() const
{
    if (m_extraModels)
        return *m_extraModels;
    // Only a list that decodes completely is cached. With nothing stored, or one entry that cannot
    // be decoded, the result is empty and the next call reads the settings again.
    const std::optional<QByteArray> data = standard().dataValue(key("extraModels"));
    if (!data)
        return {};
    try {
        const Json array = json::parse(*data);
        if (!array.is_array())
            return {};
        QList<IdentifiedProviderModel> models;
        for (const Json &item : array)
            models.append(json::decode<IdentifiedProviderModel>(item));
        m_extraModels = models;
        return models;
    } catch (const std::exception &) {
        return {};
    }
}

void QuickAccessTabSessionBase::setExtraModels(const QList<IdentifiedProviderModel> &models)
{
    m_extraModels = models;
    try {
        Json array = Json::array();
        for (const IdentifiedProviderModel &model : models)
            array.push_back(Json(model));
        standard().setValue(key("extraModels"), json::dump(array));
    } catch (const std::exception &) {
        // The list stays cached; the stored one is left as it was.
    }
    Q_EMIT extraModelsChanged();
}

QList<IdentifiedProviderModel> QuickAccessTabSessionBase::allModels() const
{
    // The primary model must come first: run() takes the first pair for it when it looks for a
    // missing model.
    QList<IdentifiedProviderModel> models{primaryModel()};
    models.append(extraModels());
    return models;
}

void QuickAccessTabSessionBase::setRouter(std::optional<LLMRouter> router)
{
    m_router = std::move(router);
}

bool QuickAccessTabSessionBase::isRunning() const
{
    if (!m_batchSession)
        return false;
    for (const auto &response : m_batchSession->responses())
        if (CompletionResponse::isActive(response->status()))
            return true;
    return false;
}

void QuickAccessTabSessionBase::setBatchSession(std::shared_ptr<BatchCompletionsSession> session)
{
    // The old batch's connections are cut first, so late status changes of its answers no longer
    // arrive here. The batch itself is not stopped; run() and cancel() do that before they come
    // here.
    for (const QMetaObject::Connection &connection : std::as_const(m_statusConnections))
        disconnect(connection);
    m_statusConnections.clear();
    m_batchSession = std::move(session);
    if (m_batchSession)
        for (const auto &response : m_batchSession->responses())
            m_statusConnections.append(connect(response.get(), &CompletionResponse::statusChanged, this, [this] {
                if (std::exchange(m_running, isRunning()) != m_running)
                    Q_EMIT runningChanged();
            }));
    Q_EMIT batchSessionChanged();
    if (std::exchange(m_running, isRunning()) != m_running)
        Q_EMIT runningChanged();
}

void QuickAccessTabSessionBase::setModelResponseIndex(QHash<QString, int> index)
{
    // An equal index returns without refreshing the primary answer, so callers that also swap the
    // batch call refreshPrimaryAnswer() themselves.
    if (index == m_modelResponseIndex)
        return;
    m_modelResponseIndex = std::move(index);
    Q_EMIT modelResponseIndexChanged();
    refreshPrimaryAnswer();
}

void QuickAccessTabSessionBase::refreshPrimaryAnswer()
{
    m_primaryAnswer.setResponse(response(primaryModel().id));
}

void QuickAccessTabSessionBase::run(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Text of nothing but white space counts as none: the answers of the last run are stopped and
    // dropped, and no model is asked.
    if (trimmed.isEmpty()) {
        cancel();
        return;
    }
    // The old answers stop and the index is emptied before anything can fail below, so no model
    // entry still points into the old batch.
    if (m_batchSession)
        m_batchSession->cancel();
    setModelResponseIndex({});
    if (!m_router) {
        try {
            // Loaded at the first run and kept for later ones until setRouter() replaces it. If
            // loading throws, m_router stays empty and the next run tries again.
            m_router.emplace(m_environment.loadRouter());
        } catch (...) {
            fail(std::current_exception());
            return;
        }
    }
    LLMRequestManager manager(*m_router);
    const QString prompt = buildPrompt(trimmed);
    QList<LLMRequestManager::ClientRquest> pairs;
    bool primaryMissing = false;
    for (const IdentifiedProviderModel &model : allModels()) {
        std::shared_ptr<LLMClient> client = m_router->client<LLMClient>(model.model, model.providerId);
        if (!client) {
            // A model without a provider still takes its place in the batch, with a client that
            // answers by an error. Leaving it out would shift the answers after it to the wrong
            // models.
            client = std::make_shared<MissingModelClient>(model.model);
            // pairs is empty only in the first pass, which is the primary model's, so a missing
            // extra model does not set the flag.
            primaryMissing = primaryMissing || pairs.isEmpty();
        }
        ChatCompletionsRequest request(model.model, {ChatMessage::user(prompt)}, true, kTemperature, std::nullopt,
                                       std::nullopt, std::nullopt, ChatCompletionsRequest::StreamOptions{true});
        pairs.append({std::move(client), std::move(request)});
    }
    setBatchSession(manager.start(pairs));
    // Positions follow allModels(), the order in which the pairs were made: a primary and two
    // extras get 0, 1 and 2.
    QHash<QString, int> index;
    const QList<IdentifiedProviderModel> models = allModels();
    for (int i = 0; i < models.size(); ++i)
        index.insert(indexKey(models.at(i).id), i);
    setModelResponseIndex(std::move(index));
    // A model entry listed twice keeps its first answer's position; the
    // primary answer follows the batch in any case.
    refreshPrimaryAnswer();
    // Set by every run that starts a batch, so a model that is served again clears the earlier
    // notice. primaryModelMissing() is sent at each run that lacks the primary,
    // missingModelChanged() only when the name differs.
    setMissingModel(primaryMissing ? primaryModel().model : QString());
    if (primaryMissing)
        Q_EMIT primaryModelMissing();
}

void QuickAccessTabSessionBase::setMissingModel(const QString &model)
{
    if (model == m_missingModel)
        return;
    m_missingModel = model;
    Q_EMIT missingModelChanged();
}

void QuickAccessTabSessionBase::fail(const std::exception_ptr &error)
{
    // The router could not be loaded, so no request exists. A batch is put together by hand in
    // which each model has a failed answer with the error's message, and the panel can show it
    // like any other batch.
    const QString message = errorMessage(error);
    auto session = makeMainThreadShared(new BatchCompletionsSession());
    BatchCompletionsSession::Responses responses;
    BatchCompletionsSession::Tasks tasks;
    QHash<QString, int> index;
    for (const IdentifiedProviderModel &model : allModels()) {
        // The size before the append is the position the answer is about to take.
        index.insert(indexKey(model.id), int(responses.size()));
        responses.append(CompletionResponse::create(CompletionResponse::Status::failed, message));
        // cancelResponse() uses one position for answers and tasks alike, so each answer needs a
        // task beside it, here one that is already finished.
        auto task = std::make_shared<CompletionTask>();
        task->markFinished();
        tasks.append(std::move(task));
    }
    session->setResponses(std::move(responses));
    session->setTasks(std::move(tasks));
    setBatchSession(std::move(session));
    setModelResponseIndex(std::move(index));
    refreshPrimaryAnswer();
}

std::shared_ptr<CompletionResponse> QuickAccessTabSessionBase::response(const QUuid &id) const
{
    // Null when the id has no position, no batch is held or the position lies outside it. The
    // batch check matters during cancel(): batchSessionChanged() goes out while the old index
    // still stands, and a receiver may ask for an answer then.
    const auto it = m_modelResponseIndex.constFind(indexKey(id));
    if (it == m_modelResponseIndex.constEnd() || !m_batchSession || *it < 0
        || *it >= m_batchSession->responses().size())
        return nullptr;
    return m_batchSession->responses().at(*it);
}

void QuickAccessTabSessionBase::cancel()
{
    // Stopped before it is let go, since setBatchSession() only drops the pointer.
    if (m_batchSession)
        m_batchSession->cancel();
    setBatchSession(nullptr);
    setModelResponseIndex({});
    refreshPrimaryAnswer();
    setMissingModel(QString());
}

void QuickAccessTabSessionBase::updatePrimaryModel(const IdentifiedProviderModel &model)
{
    // The old primary's id has to leave the index before setPrimaryModel() makes it unknown here.
    // The extra models keep their positions: of 0, 1 and 2, the last two remain and still find
    // their answers.
    QHash<QString, int> index = m_modelResponseIndex;
    index.remove(indexKey(primaryModel().id));
    setModelResponseIndex(std::move(index));
    setPrimaryModel(model);
    // The notice named the model just replaced; whether the new one is served shows at the next
    // run.
    setMissingModel(QString());
}

void QuickAccessTabSessionBase::addExtraModel(const IdentifiedProviderModel &model)
{
    QList<IdentifiedProviderModel> models = extraModels();
    if (models.contains(model))
        return;
    // The added model has no position in the current batch, so it has no answer until the next
    // run.
    models.append(model);
    setExtraModels(models);
}

void QuickAccessTabSessionBase::replaceExtraModel(const IdentifiedProviderModel &model)
{
    QList<IdentifiedProviderModel> models = extraModels();
    for (IdentifiedProviderModel &entry : models) {
        if (entry.id == model.id) {
            // The new entry has the same id as the old one. Without this removal, the old model's
            // answer would appear under the new model. An id that is not in the list changes
            // nothing and sends no signal.
            QHash<QString, int> index = m_modelResponseIndex;
            index.remove(indexKey(model.id));
            setModelResponseIndex(std::move(index));
            entry = model;
            setExtraModels(models);
            return;
        }
    }
}

void QuickAccessTabSessionBase::removeExtraModel(const QUuid &id)
{
    // Done while the index still knows the id, which is the only way to its task. An unknown id
    // cancels nothing, but the list is still written and announced.
    cancelResponse(id);
    QList<IdentifiedProviderModel> models = extraModels();
    models.removeIf([&](const IdentifiedProviderModel &entry) { return entry.id == id; });
    setExtraModels(models);
}

void QuickAccessTabSessionBase::cancelResponse(const QUuid &id)
{
    const QString key = indexKey(id);
    const auto it = m_modelResponseIndex.constFind(key);
    if (it != m_modelResponseIndex.constEnd() && m_batchSession && *it >= 0 && *it < m_batchSession->tasks().size())
        m_batchSession->tasks().at(*it)->cancel();
    // Only the mapping goes; the batch keeps the cancelled answer in its place. Dropping position
    // 1 of three therefore leaves position 2 correct. The change is made on a copy, because
    // setModelResponseIndex() compares it with the current index.
    QHash<QString, int> index = m_modelResponseIndex;
    index.remove(key);
    setModelResponseIndex(std::move(index));
}

QString TranslateTabSession::buildPrompt(const QString &text) const
{
    const QString target = targetLanguage();
    // targetLanguage() falls back to "en" only when nothing is stored; an empty language that was
    // set comes through it and becomes "en" here.
    return InternalPromptTemplate::translate(text, std::nullopt, target.isEmpty() ? QStringLiteral("en") : target);
}

QString TranslateTabSession::targetLanguage() const
{
    if (!m_targetLanguage)
        m_targetLanguage = standard().stringValue(QStringLiteral("quickAccessTargetLanguage")).value_or(QStringLiteral("en"));
    return *m_targetLanguage;
}

void TranslateTabSession::setTargetLanguage(const QString &language)
{
    // Compared before the cache is overwritten, or no change would ever be seen. The value is
    // stored even when it is the same.
    const bool changed = targetLanguage() != language;
    m_targetLanguage = language;
    standard().setValue(QStringLiteral("quickAccessTargetLanguage"), language);
    if (changed)
        Q_EMIT targetLanguageChanged();
}

QString PolishTabSession::buildPrompt(const QString &text) const
{
    // run() has already trimmed the text and turned away an empty one; the same holds for the
    // other prompts.
    return InternalPromptTemplate::polish(text);
}

QString GrammarCheckTabSession::buildPrompt(const QString &text) const
{
    return InternalPromptTemplate::proofread(text);
}

} // namespace velmora
