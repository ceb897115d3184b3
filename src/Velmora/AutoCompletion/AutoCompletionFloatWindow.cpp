/*
 * Sends a text to a language model and either collects the streamed answer as a preview or passes
 * it piece by piece to the place the text came from. translate(), rewrite() and prompt() go
 * through start(), which stops the running generation, clears the preview and launches the
 * generation() coroutine. m_running marks the newest run, so an older one that ends late leaves
 * the shown state alone. The environment's callbacks and pointers are each tested before use, with
 * a fallback when absent.
 */
#include "Velmora/AutoCompletion/AutoCompletionFloatWindow.h"

#include "Foundation/Error.h"
#include "Foundation/Logger.h"
#include "Foundation/UuidText.h"
#include "LLMClients/LLMClient.h"
#include "LLMClients/StreamAdapters.h"
#include "Threading/Cancellation.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/MessageManager.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Providers/DataSharingConsent.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/ModelUtils.h"
#include "Velmora/Translation/InternalPromptTemplate.h"
#include "Velmora/Translation/TranslationUtils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBoundaryFinder>

namespace velmora {

namespace {

const QString kEnablePreview = QStringLiteral("enablePreview");

// Random ids made once per process, so they stay equal across calls and windows but not across
// launches. The index must be 0, 1 or 2.
const QString &fixedId(int which)
{
    static const QString ids[3] = {uuidText(QUuid::createUuid()), uuidText(QUuid::createUuid()),
                                   uuidText(QUuid::createUuid())};
    return ids[which];
}

qsizetype graphemeCount(const QString &text)
{
    qsizetype count = 0;
    // Counts what a reader sees as characters: a letter followed by a combining accent is two
    // UTF-16 units but one cluster.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// The UTF-16 index where the first `count` grapheme clusters of text end.
qsizetype indexAfterGraphemes(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype at = 0;
    for (qsizetype i = 0; i < count && at >= 0; ++i)
        at = finder.toNextBoundary();
    // The finder gives -1 past the end, so a count larger than the text yields its full length.
    return at < 0 ? text.size() : at;
}

} // namespace

AutoCompletionFloatWindow::AutoCompletionFloatWindow(const QString &content, const std::optional<QString> &appName,
                                                     const std::optional<QString> &appIcon, Environment environment,
                                                     QObject *parent)
    : QObject(parent), m_env(std::move(environment)), m_content(content), m_appName(appName), m_appIcon(appIcon)
{
    // An empty name counts as none, which must be settled before the two checks below.
    if (m_appName && m_appName->isEmpty())
        m_appName.reset();
    // An application whose icon is not known is still named, with the generic icon.
    if (m_appName && !m_appIcon)
        m_appIcon = QStringLiteral("app.dashed");
    // Without name or icon the preview is switched on. This writes the shared setting, so it lasts
    // beyond this window.
    if (!m_appName && !m_appIcon)
        setEnablePreview(true);
    // Without a default the model is set but empty, which is why later readers also test
    // isEmpty().
    m_model = m_env.defaultModel ? m_env.defaultModel() : QString();
    if (m_env.defaultProviderID) {
        const QUuid id = QUuid::fromString(m_env.defaultProviderID());
        if (!id.isNull())
            m_provider = id;
    }
    if (m_env.viewContext)
        connect(m_env.viewContext, &ManagedObjectContext::didSave, this,
                [this] { Q_EMIT promptConversationsChanged(); });
}

AutoCompletionFloatWindow::~AutoCompletionFloatWindow()
{
    Q_EMIT aboutToBeDestroyed();
    // The coroutine shares ownership of the stop source, so the request still reaches it after
    // this object is gone.
    if (m_running)
        m_running->request_stop();
}

void AutoCompletionFloatWindow::setOriginField(const AccessibleElement &element, std::optional<TextRange> range)
{
    m_origin = OriginField(element, range);
}

void AutoCompletionFloatWindow::setContent(const QString &content)
{
    if (content == m_content)
        return;
    m_content = content;
    Q_EMIT contentChanged();
}

void AutoCompletionFloatWindow::setPreviewResult(const QString &text)
{
    if (text == m_previewResult)
        return;
    m_previewResult = text;
    Q_EMIT previewResultChanged();
}

bool AutoCompletionFloatWindow::enablePreview() const
{
    return m_env.sharedDefaults && m_env.sharedDefaults->boolValue(kEnablePreview).value_or(false);
}

void AutoCompletionFloatWindow::setEnablePreview(bool on)
{
    if (!m_env.sharedDefaults || enablePreview() == on)
        return;
    m_env.sharedDefaults->setValue(kEnablePreview, on);
    Q_EMIT enablePreviewChanged();
}

void AutoCompletionFloatWindow::setAutoCompletionModel(const QString &model)
{
    if (m_model == model)
        return;
    m_model = model;
    Q_EMIT modelChanged();
}

QString AutoCompletionFloatWindow::autoCompletionProvider() const
{
    return uuidText(m_provider);
}

void AutoCompletionFloatWindow::setAutoCompletionProvider(const QString &providerId)
{
    const QUuid id = QUuid::fromString(providerId);
    // Text that is no UUID, or the null one, clears the choice; generation() then uses the default
    // provider.
    const std::optional<QUuid> next = id.isNull() ? std::nullopt : std::optional<QUuid>(id);
    if (next == m_provider)
        return;
    m_provider = next;
    Q_EMIT modelChanged();
}

QString AutoCompletionFloatWindow::modelDisplayName() const
{
    return ModelUtils::displayName(m_model.value_or(QString()), false);
}

QString AutoCompletionFloatWindow::menuSelectedModel() const
{
    // Falls back without storing, so the menu keeps following the default until a model is chosen.
    if (m_model && !m_model->isEmpty())
        return *m_model;
    return m_env.defaultModel ? m_env.defaultModel() : QString();
}

QString AutoCompletionFloatWindow::selectedLanguage() const
{
    if (!m_env.sharedDefaults)
        return QStringLiteral("en");
    return m_env.sharedDefaults->string(StorageKey::translationTargetLanguage).value_or(QStringLiteral("en"));
}

void AutoCompletionFloatWindow::setSelectedLanguage(const QString &code)
{
    if (!m_env.sharedDefaults || code == selectedLanguage())
        return;
    m_env.sharedDefaults->set(code, StorageKey::translationTargetLanguage);
    Q_EMIT selectedLanguageChanged();
}

QString AutoCompletionFloatWindow::selectedLanguageInitial() const
{
    return TranslationUtils::languageInitial(selectedLanguage());
}

QVariantList AutoCompletionFloatWindow::languages() const
{
    QVariantList list;
    if (!m_env.sharedDefaults)
        return list;
    for (const QString &code : TranslationUtils::enabledLanguages(*m_env.sharedDefaults))
        list.append(QVariantMap{{QStringLiteral("code"), code},
                                {QStringLiteral("name"), TranslationUtils::languageName(code)}});
    return list;
}

QVariantList AutoCompletionFloatWindow::promptConversations() const
{
    QVariantList list;
    if (!m_env.viewContext)
        return list;
    try {
        // A failed fetch is swallowed, and the list holds whatever was gathered before it.
        for (const auto &row : m_env.viewContext->fetch<StoredConversation>(StoredConversation::promptTemplatesRequest(20))) {
            const QString title = StoredConversation::shownTitle(row->title().value_or(QString()));
            list.append(QVariantMap{
                {QStringLiteral("id"), row->id() ? uuidText(*row->id()) : QString()},
                {QStringLiteral("title"), title.isEmpty() ? tr("Generate") : title},
            });
        }
    } catch (const std::exception &) {
    }
    return list;
}

std::shared_ptr<StoredConversation> AutoCompletionFloatWindow::conversation(const QString &id) const
{
    const QUuid uuid = QUuid::fromString(id);
    if (uuid.isNull() || !m_env.viewContext)
        return nullptr;
    try {
        // Must use the same request as promptConversations(), so that an id offered there can be
        // found here. Null means unknown id, no context or a failed fetch.
        for (const auto &row : m_env.viewContext->fetch<StoredConversation>(StoredConversation::promptTemplatesRequest(20)))
            if (row->id() == uuid)
                return row;
    } catch (const std::exception &) {
    }
    return nullptr;
}

QString AutoCompletionFloatWindow::translateId()
{
    return fixedId(0);
}

QString AutoCompletionFloatWindow::rewriteId()
{
    return fixedId(1);
}

QString AutoCompletionFloatWindow::promptId()
{
    return fixedId(2);
}

bool AutoCompletionFloatWindow::isSelfGenerating(const QString &actionId) const
{
    // When nothing is generating, both this and isOtherGenerating() are false.
    return m_generating && m_generatingForId && *m_generatingForId == actionId;
}

bool AutoCompletionFloatWindow::isOtherGenerating(const QString &actionId) const
{
    return m_generating && m_generatingForId && *m_generatingForId != actionId;
}

QString AutoCompletionFloatWindow::promptIdFor(const QString &conversationId) const
{
    const QUuid id = QUuid::fromString(conversationId);
    // Parsing and rewriting the id gives one spelling, so the text comparison in
    // isSelfGenerating() does not depend on how the caller wrote it.
    return id.isNull() ? promptId() : uuidText(id);
}

void AutoCompletionFloatWindow::translate(const QString &languageCode)
{
    // The instruction is part of the user text here, whereas rewrite() sends the content as it is
    // and puts the instruction in the system prompt.
    start(InternalPromptTemplate::translate(m_content, std::nullopt, languageCode), nullptr, translateId(), std::nullopt);
}

void AutoCompletionFloatWindow::rewrite()
{
    start(m_content, nullptr, rewriteId(), InternalPromptTemplate::correctTypos());
}

void AutoCompletionFloatWindow::prompt(const QString &conversationId)
{
    std::shared_ptr<StoredConversation> row = conversation(conversationId);
    // An id that finds no conversation still runs, but as a plain prompt under the shared
    // promptId() and with nothing stored.
    start(m_content, row, row ? promptIdFor(conversationId) : promptId(), std::nullopt);
}

void AutoCompletionFloatWindow::stop()
{
    if (m_running)
        m_running->request_stop();
}

void AutoCompletionFloatWindow::insert()
{
    if (!m_previewResult.isEmpty())
        updateOrigin(m_previewResult);
}

void AutoCompletionFloatWindow::copy()
{
    QGuiApplication::clipboard()->setText(m_previewResult);
}

void AutoCompletionFloatWindow::close()
{
    // Stops first, so a running generation has its request before the callback runs.
    stop();
    if (m_onClose)
        m_onClose();
}

void AutoCompletionFloatWindow::updateOrigin(const QString &text)
{
    // The callback replaces the write into the field. It gets one streamed piece at a time, or the
    // whole preview from insert(), so it must not take each text as the full answer.
    if (m_onUpdateOriginApp)
        m_onUpdateOriginApp(text);
    else
        m_origin.write(text);
}

void AutoCompletionFloatWindow::setGenerating(bool generating, std::optional<QString> identifier)
{
    // Both values share one signal, so moving from one action to another while generating is
    // announced too.
    if (m_generating == generating && m_generatingForId == identifier)
        return;
    m_generating = generating;
    m_generatingForId = std::move(identifier);
    Q_EMIT generatingChanged();
}

void AutoCompletionFloatWindow::setError(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void AutoCompletionFloatWindow::presentState(bool generating, const QString &generatingForId,
                                             const QString &errorMessage)
{
    setGenerating(generating, generating ? std::optional<QString>(generatingForId) : std::nullopt);
    setError(errorMessage.isEmpty() ? std::nullopt : std::optional<QString>(errorMessage));
}

void AutoCompletionFloatWindow::start(const QString &text, std::shared_ptr<StoredConversation> conversation,
                                      const QString &identifier, std::optional<QString> systemPrompt)
{
    // The window runs one generation: a new one stops the one before.
    stop();
    setPreviewResult({});
    // The task is not awaited: the coroutine runs at once up to its first suspension and then
    // continues by itself.
    generation(text, std::move(conversation), identifier, std::move(systemPrompt));
}

// Parameters are taken by value because the coroutine outlives the call that started it;
// references would dangle after the first suspension.
QCoro::Task<void> AutoCompletionFloatWindow::generation(QString text, std::shared_ptr<StoredConversation> conversation,
                                                        QString identifier, std::optional<QString> systemPrompt)
{
    // Turns null when the window is destroyed, so it must be tested after each co_await before any
    // member is touched.
    QPointer<AutoCompletionFloatWindow> self(this);
    auto running = std::make_shared<std::stop_source>();
    m_running = running;
    const std::stop_token stop = running->get_token();
    setGenerating(true, identifier);

    // Model and provider are fixed here, so a change made during the run counts from the next one.
    const QString model = m_model && !m_model->isEmpty() ? *m_model : (m_env.defaultModel ? m_env.defaultModel() : QString());
    std::optional<QUuid> providerId = m_provider;
    if (!providerId && m_env.defaultProviderID) {
        const QUuid id = QUuid::fromString(m_env.defaultProviderID());
        if (!id.isNull())
            providerId = id;
    }

    try {
        const LLMRouter router = m_env.loadRouter ? m_env.loadRouter() : LLMRouter::load();
        const std::optional<LLMProvider> provider = router.provider(model, providerId);
        // No matching provider skips this block; the state below is still reset and
        // generationFinished still sent.
        if (provider) {
            // Checked before the client is made or a message stored, so missing consent ends in
            // the error text alone.
            if (m_env.dataSharingConsented && !m_env.dataSharingConsented())
                if (auto consent = DataSharingConsent::requiredFor(provider->settings.vendor(), model))
                    throw ConsentRequiredError(std::move(*consent));
            std::shared_ptr<LLMClient> client = provider->settings.makeClient();

            QList<ChatMessage> messages;
            std::optional<QString> system = systemPrompt;
            // A conversation's own system prompt replaces the one passed in.
            if (conversation && conversation->systemPrompt())
                system = conversation->systemPrompt();
            if (system)
                messages.append(ChatMessage::system(*system));
            messages.append(ChatMessage::user(text));

            const std::optional<QUuid> chatId = conversation ? conversation->id() : std::nullopt;
            // Only an exchange within a conversation is kept: without one, no
            // screen would ever show (or delete) the messages.
            if (conversation && m_env.viewContext) {
                // A failed save is ignored, so the answer is still generated.
                try {
                    MessageManager(*m_env.viewContext)
                        .createMessage(ChatMessage::Role::user, text, std::nullopt, chatId, true);
                } catch (const std::exception &) {
                }
            }
            const double temperature = conversation ? conversation->temperature() : 1.0;
            EventChannel<StreamEvent> events = co_await client->stream(model, messages, temperature);
            // Uses only the local token, so it may run before the window is known to exist.
            throwIfCancelled(stop);
            if (!self)
                co_return;
            EventChannel<StreamChunk> chunks = chunkStream(std::move(events));
            QString previous;
            qsizetype previousCount = 0;
            while (std::optional<StreamChunk> chunk = co_await chunks.next(stop)) {
                if (!self)
                    co_return;
                throwIfCancelled(stop);
                const QString current = chunk->completed.toString();
                const qsizetype count = graphemeCount(current);
                QString piece;
                // Each chunk carries the whole text so far, and only the new end is passed on.
                // After "Hel" (3 clusters), "Hello" has 5, the index is 3 and the piece is "lo".
                // If the count has not grown, the piece stays empty.
                if (count > previousCount)
                    piece = current.sliced(indexAfterGraphemes(current, previousCount));
                // Read for every chunk, so switching the preview during a run redirects the pieces
                // that follow; earlier ones stay where they went.
                if (enablePreview())
                    setPreviewResult(m_previewResult + piece);
                else if (!piece.isEmpty())
                    updateOrigin(piece);
                previous = current;
                previousCount = count;
            }
            // previous now holds the last full text. A cancellation or error thrown in the loop
            // skips this, leaving only the user's message stored.
            if (conversation && m_env.viewContext) {
                try {
                    MessageManager(*m_env.viewContext)
                        .createMessage(ChatMessage::Role::assistant, previous, std::nullopt, chatId, true);
                } catch (const std::exception &) {
                }
            }
        }
    } catch (const Cancelled &) {
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // A stopped request may fail with some other error than Cancelled; once a stop was asked
        // for, no message is shown.
        if (self && !stop.stop_requested())
            setError(velmora::errorMessage(failure));
    }
    if (!self)
        co_return;
    // If a newer generation has taken over m_running, its busy state must not be cleared by this
    // one.
    if (m_running == running) {
        m_running.reset();
        setGenerating(false, std::nullopt);
    }
    // Sent for replaced, stopped and failed runs as well, as long as the window exists, so it does
    // not mean success.
    Q_EMIT generationFinished();
}

} // namespace velmora
