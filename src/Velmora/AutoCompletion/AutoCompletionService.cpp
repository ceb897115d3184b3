/*
 * Turns keyboard triggers into model answers. One kind of trigger toggles the result window; the
 * other reads the command at the caret of the focused field and streams the answer back into that
 * field. The inline path runs from the key listener through a debounce timer to readTrigger,
 * buildRequest and runCompletion. buildRequest leaves the matched conversation in
 * m_currentConversation for the two steps around it, so nothing may suspend between building a
 * request and starting its run. m_runs holds at most one run per field, keyed by the element's
 * identity. The coroutines hold a QPointer to the service, because it can be destroyed while they
 * are suspended.
 */
#include "Velmora/AutoCompletion/AutoCompletionService.h"

#include "DesktopIntegration/AccessibleElementHelper.h"
#include "DesktopIntegration/CheckedWrite.h"
#include "Foundation/Error.h"
#include "Foundation/LocaleNames.h"
#include "Foundation/Logger.h"
#include "LLMClients/AppError.h"
#include "LLMClients/LLMClient.h"
#include "LLMClients/StreamAdapters.h"
#include "Threading/Cancellation.h"
#include "Velmora/AutoCompletion/AutoCompletionFloatWindow.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/MessageManager.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/ConversationModel.h"
#include "Velmora/Providers/DataSharingConsent.h"
#include "Velmora/Providers/LLMProviderSettings.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>

#include <QCoro/QCoroTimer>

namespace velmora {

namespace {

Logger &completionLogger()
{
    static Logger log(QStringLiteral("AutoCompletion"));
    return log;
}

// Returned by reference so that install and the destructor can assign the slot directly. It holds
// a plain pointer and owns nothing.
AutoCompletionService *&sharedService()
{
    static AutoCompletionService *service = nullptr;
    return service;
}

// Counted in UTF-16 units, the closing ellipsis included.
constexpr int kMaxErrorLength = 160;
// How often a field that does not tell its caret yet is asked again.
constexpr std::chrono::milliseconds kCaretPoll{40};

} // namespace

// Fills the entries the caller left empty with the application's own objects, and keeps those that
// were given. The window presenter, focusArea and fieldFor get no default here: without them the
// later code shows no notices, or falls back to FocusedField.
AutoCompletionService::AutoCompletionService(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    if (!m_env.sharedDefaults)
        m_env.sharedDefaults = &sharedDefaults();
    if (!m_env.viewContext)
        m_env.viewContext = &defaultViewContext();
    if (!m_env.bus)
        m_env.bus = &NotificationBus::shared();
    if (!m_env.defaultModel)
        m_env.defaultModel = [] { return UserSettings::shared().defaultModel(); };
    if (!m_env.defaultProviderID)
        m_env.defaultProviderID = [] { return UserSettings::shared().defaultProviderID(); };
    if (!m_env.loadRouter)
        m_env.loadRouter = [] { return LLMRouter::load(); };
    if (!m_env.dataSharingConsented)
        m_env.dataSharingConsented = [] { return UserSettings::shared().thirdPartyDataSharingConsented(); };
    if (!m_env.focusedText)
        m_env.focusedText = []() -> std::optional<FocusedText> {
            // Text of an element that is not a readable field is treated as no text at all, which
            // sends readTrigger down the path of the unreadable notice.
            std::optional<FocusedText> focused = AccessibleElementHelper::focusedText();
            if (focused && !FocusedField::isReadableField(focused->element))
                return std::nullopt;
            return focused;
        };

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        // m_pending is emptied before the trigger is delivered, so one trigger cannot be handled
        // twice, even if its handling leads back into the event loop.
        if (const auto type = std::exchange(m_pending, std::nullopt))
            deliver(*type);
    });
    connect(m_env.bus, &NotificationBus::autoCompleteServiceEnabledStatusDidChange, this,
            &AutoCompletionService::handleServiceEnabledStatusDidChange);
    // A setting that was never stored counts as off.
    if (m_env.sharedDefaults->boolValue(rawValue(StorageKey::autoCompleteServiceEnabled)).value_or(false))
        start();
}

// The shared slot is cleared only if it still points here, so a service installed later stays in
// place. The runs are only asked to stop: their coroutines share ownership of their Run and end on
// their own once they resume.
AutoCompletionService::~AutoCompletionService()
{
    if (sharedService() == this)
        sharedService() = nullptr;
    dropFloatWindow();
    for (auto &[key, run] : m_runs)
        run->stop.request_stop();
}

AutoCompletionService *AutoCompletionService::shared()
{
    return sharedService();
}

void AutoCompletionService::install(AutoCompletionService *service)
{
    sharedService() = service;
}

void AutoCompletionService::handleServiceEnabledStatusDidChange()
{
    if (m_env.sharedDefaults->boolValue(rawValue(StorageKey::autoCompleteServiceEnabled)).value_or(false))
        start();
    else
        stop();
}

// A second call replaces the listener, so one set of key events is followed at a time. Tying the
// timer and the connection to this object drops both if the service goes first.
void AutoCompletionService::start()
{
    // Following focus changes needs the accessibility bus, which may take a
    // moment to answer: not while the application starts.
    QTimer::singleShot(1500, this, [] { AccessibleElementHelper::startFocusTracking(); });
    m_keyListener = std::make_unique<KeyboardEventListener>(*m_env.sharedDefaults, nullptr, m_env.keys);
    // Of a burst of triggers less than half a second apart only the last counts.
    connect(m_keyListener.get(), &KeyboardEventListener::keyPressed, this,
            [this](KeyboardEventListener::KeyboardEventType type) {
                m_pending = type;
                m_debounce.start();
            });
    Q_EMIT enabledChanged();
}

// Does nothing when already stopped, so enabledChanged is not emitted for no change. The listener
// goes before the timer and the pending trigger, otherwise a key press could arm them again.
// Completions already running are left to finish.
void AutoCompletionService::stop()
{
    if (!m_keyListener)
        return;
    m_keyListener.reset();
    m_debounce.stop();
    m_pending.reset();
    Q_EMIT enabledChanged();
}

void AutoCompletionService::deliver(KeyboardEventListener::KeyboardEventType type)
{
    if (type == KeyboardEventListener::KeyboardEventType::floatWindow)
        toggleFloatWindow();
    else
        handleLegacyTrigger();
}

// Command resolution

std::optional<AutoCompletionService::Request> AutoCompletionService::conversationRequest(const QString &word,
                                                                                         const QString &prompt)
{
    // The first conversation in fetch order that matches by shortcut or title wins, so an earlier
    // title match beats a later shortcut match. Titles are compared without case and with spaces
    // as underscores, since a command is a single word: "My Notes" is reached as "my_notes". A
    // failed fetch counts as no match.
    std::vector<std::shared_ptr<StoredConversation>> conversations;
    try {
        conversations = m_env.viewContext->fetch<StoredConversation>(StoredConversation::fetchRequest());
    } catch (const std::exception &) {
        return std::nullopt;
    }
    const QString lower = word.toLower();
    for (const std::shared_ptr<StoredConversation> &conversation : conversations) {
        const std::optional<QString> shortcut = conversation->shortcut();
        const std::optional<QString> title = conversation->title();
        const bool byShortcut = shortcut && shortcut->toLower() == lower;
        const bool byTitle = !byShortcut && title && QString(*title).replace(u' ', u'_').toLower() == lower;
        if (!byShortcut && !byTitle)
            continue;
        // Remembered for readTrigger, which stores the prompt in it, and for runCompletion, which
        // stores the answer.
        m_currentConversation = conversation;
        Request request;
        // The conversation's own model takes precedence; the default applies only when it has
        // none. An empty system prompt is left out instead of being sent as an empty message.
        request.model = conversation->model().value_or(m_env.defaultModel());
        if (const std::optional<QString> system = conversation->systemPrompt(); system && !system->isEmpty())
            request.messages.append(ChatMessage::system(*system));
        request.messages.append(ChatMessage::user(prompt));
        return request;
    }
    return std::nullopt;
}

std::optional<AutoCompletionService::Request> AutoCompletionService::buildRequest(const QString &command,
                                                                                  const QString &prompt)
{
    // Cleared first, so that a command naming no conversation cannot store its messages in the one
    // used by the trigger before.
    m_currentConversation.reset();
    // Drops the command's leading character. The word is then tried as a plain chat word, a model
    // alias or name, a conversation and last a language code; the first match decides, so a
    // conversation named like a model cannot be reached by that name.
    const QString word = command.mid(1);
    if (word == QLatin1String("chat") || word == QLatin1String("tov"))
        return Request{m_env.defaultModel(), std::nullopt, {ChatMessage::user(prompt)}};

    const QString lower = word.toLower();
    for (const ConversationModel &model : ConversationModel::allCases()) {
        if (model.aliases().contains(lower) || model.rawValue().toLower() == lower)
            return Request{model.rawValue(), std::nullopt, {ChatMessage::user(prompt)}};
    }
    // Conversations before language codes, so that a conversation called "it" or "no" is reachable.
    if (std::optional<Request> request = conversationRequest(word, prompt))
        return request;
    // Compared in the case it was typed, unlike the model and conversation names above. For "fr"
    // the model gets "Please translate to", the language's localized name, a colon and then the
    // prompt after blank lines; a code without a known name stands for itself.
    if (isoLanguageCodes().contains(word)) {
        const QString name = localizedLanguageName(word).value_or(word);
        const QString text = QStringLiteral("Please translate to ") + name + QStringLiteral(":\n\n\n") + prompt;
        return Request{m_env.defaultModel(), std::nullopt, {ChatMessage::user(text)}};
    }
    // No match means no request: the inline trigger then does nothing, while streamResponse
    // reports that no service was found.
    return std::nullopt;
}

// The inline trigger

void AutoCompletionService::handleLegacyTrigger()
{
    // The returned task is dropped on purpose: a QCoro task starts running at once and carries on
    // without its handle.
    readTrigger();
}

// Reads the focused field, waits for its caret if need be, parses the command there and starts the
// completion. Each way out before runCompletion leaves the field's text untouched.
QCoro::Task<void> AutoCompletionService::readTrigger()
{
    QPointer<AutoCompletionService> self(this);
    std::optional<FocusedText> focused = m_env.focusedText();
    if (!focused) {
        noticeUnreadable();
        co_return;
    }
    // A field of an application started a moment ago may share its text
    // before it tells where its caret is: asked again for a moment, it does;
    // a command read without it would be none, and nothing would happen.
    const auto caretKnown = [](const std::optional<FocusedText> &field) {
        return field && field->cursorRange && field->cursorRange->location >= 0;
    };
    // Bounded by caretWait. A field that knows its caret at the first reading skips the loop and
    // is handled without suspending.
    QElapsedTimer clock;
    clock.start();
    while (!caretKnown(focused) && clock.elapsed() < caretWait.count()) {
        co_await QCoro::sleepFor(kCaretPoll);
        if (!self)
            co_return;
        // Focus may have moved or vanished during the pause, so the whole reading is replaced, not
        // just the caret, and has to be checked for null again below.
        focused = m_env.focusedText();
    }
    if (!focused) {
        noticeUnreadable();
        co_return;
    }
    // The text is readable but the caret is not, so this notice differs from the unreadable one.
    // An empty rectangle is passed when the field's area is unknown.
    if (!caretKnown(focused)) {
        if (m_env.windows) {
            const std::optional<QRect> area =
                m_env.focusArea ? m_env.focusArea() : FocusedField::forElement(focused->element)->area();
            m_env.windows->showCaretUnknownNotice(area.value_or(QRect()));
        }
        co_return;
    }
    // The caret is kept in the field's own offsets for the write later on; stringIndex turns it
    // into an index into the QString for parsing. The two must not be mixed up, as they can
    // differ.
    const int caret = focused->cursorRange->location;
    const std::optional<SlashCommand> command =
        AccessibleElementHelper::parseCommand(focused->text, focused->element.stringIndex(focused->text, caret));
    if (!command || command->prompt.isEmpty())
        co_return;
    // Qt editors report a soft line break (Shift+Return) as a line separator.
    QString prompt = command->prompt;
    prompt.replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n');
    std::optional<Request> request = buildRequest(command->command, prompt);
    if (!request)
        co_return;
    const bool save = m_env.sharedDefaults->boolValue(rawValue(StorageKey::saveMessagesInConversation)).value_or(false);
    // The running check matters because runCompletion ignores a trigger on a busy field: without
    // it the prompt would be stored though no answer to it is ever requested.
    if (save && m_currentConversation && !isRunning(focused->element))
        saveMessage(prompt, *m_currentConversation, QStringLiteral("user"));
    runCompletion(focused->element, caret, std::move(*request));
}

void AutoCompletionService::noticeUnreadable()
{
    if (!m_env.windows)
        return;
    // A password field, or a control that is no text field (a button), of an
    // application that does share its text: nothing to say.
    std::optional<AccessibleElement> focused = AccessibleElementHelper::focusedElement();
    // Focus can sit on a container around the real field, so a text field is looked for from
    // there; if none is found the focused element itself is judged.
    if (focused)
        focused = AccessibleElementHelper::findTextField(*focused).value_or(*focused);
    if (focused) {
        if (focused->isPasswordField())
            return;
        const std::optional<unsigned> role = focused->role();
        // Documents, windows, panels and the like as the focused element, or no role at all,
        // suggest that the application does not expose the field inside. For these the notice is
        // shown; any other role must be a text field to get it.
        const bool shell = !role || *role == AccessibleElement::RoleDocumentWeb
                           || *role == AccessibleElement::RoleDocumentFrame || *role == AccessibleElement::RoleFrame
                           || *role == AccessibleElement::RoleWindow || *role == AccessibleElement::RolePanel
                           || *role == AccessibleElement::RoleFiller || *role == AccessibleElement::RoleApplication
                           || *role == AccessibleElement::RoleScrollPane || *role == AccessibleElement::RoleSection;
        if (!shell && !focused->isTextField())
            return;
    }
    std::optional<QRect> area;
    if (m_env.focusArea)
        area = m_env.focusArea();
    else if (focused)
        area = FocusedField::forElement(*focused)->area();
    else
        area = FocusedField::now()->area();
    m_env.windows->showUnreadableNotice(area.value_or(QRect()));
}

// Stays true after stopRun until the run's coroutine has finished its writing and calls finishRun.
bool AutoCompletionService::isRunning(const AccessibleElement &element) const
{
    return m_runs.count(element.identity()) > 0;
}

// Asks the run to end and hides its loading window at once. The entry stays in m_runs, so a new
// command on this field is ignored until the writer is done.
void AutoCompletionService::stopRun(const AccessibleElement &element)
{
    if (auto it = m_runs.find(element.identity()); it != m_runs.end()) {
        it->second->stop.request_stop();
        it->second->loadingWindow.reset();
    }
}

// Streams the answer into the field from the caret on, and mirrors it into a stored message when
// saving is on. Failures are written into the field as one line of text; a cancelled run keeps
// what it has already written.
QCoro::Task<void> AutoCompletionService::runCompletion(AccessibleElement element, int location, Request request)
{
    const QString key = element.identity();
    if (m_runs.count(key))
        co_return;
    QPointer<AutoCompletionService> self(this);
    auto run = std::make_shared<Run>();
    run->key = key;
    // Registered before the first suspension, so a second trigger on the same field meets the
    // check above instead of starting a second writer.
    m_runs.emplace(key, run);
    const std::stop_token stop = run->stop.get_token();

    const std::optional<QRect> caret = m_env.windows ? AccessibleElementHelper::caretBounds(element) : std::nullopt;
    if (m_env.windows) {
        if (caret) {
            // The run owns the loading window, which holds this callback; a strong pointer here
            // would make a cycle and keep both alive.
            std::weak_ptr<Run> weak = run;
            run->loadingWindow = m_env.windows->showLoadingWindow(*caret, [weak] {
                if (std::shared_ptr<Run> r = weak.lock()) {
                    r->stop.request_stop();
                    r->loadingWindow.reset();
                }
            });
        }
    }

    // Copied because another trigger, in another field, can replace m_currentConversation while
    // this run is suspended.
    const std::shared_ptr<StoredConversation> conversation = m_currentConversation;
    const bool saving = [&] {
        return conversation
               && m_env.sharedDefaults->boolValue(rawValue(StorageKey::saveMessagesInConversation)).value_or(false);
    }();
    ManagedObjectContext &context = *m_env.viewContext;
    std::shared_ptr<StoredMessage> record;
    if (saving) {
        record = MessageManager(context).createMessage(ChatMessage::Role::assistant, std::nullopt, std::nullopt,
                                                         conversation->id(), false);
        record->setModel(conversation->model());
    }

    // Read back from the field as it streams in; what does not land there
    // goes by keys, and what no road takes is shown at the caret.
    const std::shared_ptr<WriteTarget> field =
        m_env.fieldFor ? m_env.fieldFor(element) : std::shared_ptr<WriteTarget>(FocusedField::forElement(element));
    const std::shared_ptr<StreamedWrite> writer = StreamedWrite::create(field, location);
    try {
        const LLMRouter router = m_env.loadRouter();
        const std::optional<LLMProvider> provider = router.provider(request.model);
        if (!provider) {
            if (self)
                finishRun(run);
            co_return;
        }
        // Checked before the client is made, so nothing is sent to the provider without consent.
        // The exception lands in the handler below, which writes its message into the field.
        if (!m_env.dataSharingConsented())
            if (auto consent = DataSharingConsent::requiredFor(provider->settings.vendor(), request.model))
                throw ConsentRequiredError(std::move(*consent));
        std::shared_ptr<LLMClient> client = provider->settings.makeClient();
        EventChannel<StreamEvent> events = co_await client->stream(request.model, request.messages, 1.0);
        if (!self)
            co_return;
        throwIfCancelled(stop);
        EventChannel<StreamChunk> chunks = chunkStream(std::move(events));
        qsizetype previous = 0;
        while (std::optional<StreamChunk> chunk = co_await chunks.next(stop)) {
            if (!self)
                co_return;
            throwIfCancelled(stop);
            const QStringView completed = chunk->completed.view();
            // Each chunk carries the whole text so far, and only the part beyond what was handed
            // over goes to the writer: after "Hel", a chunk "Hello" appends "lo". Since previous
            // never shrinks, a shorter chunk appends nothing and makes no text appear twice.
            if (completed.size() > previous)
                writer->append(completed.sliced(previous).toString());
            if (record) {
                record->setContent(chunk->completed.toString());
                // The provider may answer under a different model name than the one requested; the
                // record takes the name from the chunk.
                if (record->model() != chunk->model)
                    record->setModel(chunk->model);
                if (chunk->finishReason)
                    record->setStopReason(chunk->finishReason);
                Q_EMIT m_env.bus->messageUpdated(record.get());
            }
            previous = std::max(previous, completed.size());
        }
        // The setting is read again because it may have been switched off while the answer
        // streamed in. A run stopped by now throws here and does not update the conversation.
        if (record && m_env.sharedDefaults->boolValue(rawValue(StorageKey::saveMessagesInConversation)).value_or(false)) {
            throwIfCancelled(stop);
            conversation->updateLastMessage(*record);
            Q_EMIT m_env.bus->newConversationMessage(conversation.get(), record.get());
            try {
                context.save();
            } catch (const std::exception &e) {
                // The reply stays in the record; only the failure is reported.
                VLOG_ERROR(completionLogger(), QStringLiteral("Saving the completion failed: %1").arg(errorMessage(e)));
            }
        }
    } catch (const Cancelled &) {
    } catch (...) {
        // The message is written only if the run was not stopped, so an error caused by stopping
        // does not end up in the user's text.
        const std::exception_ptr failure = std::current_exception();
        if (self && !stop.stop_requested())
            writer->append(insertableError(errorMessage(failure)));
    }
    // Awaited after errors and cancellation too, so that pieces already queued are settled before
    // the run ends. This has to stand outside the handlers, since C++ does not allow co_await
    // inside a catch block.
    const WriteReport report = co_await writer->finish();
    if (!self)
        co_return;
    // unwritten() is read only after finish, when it is settled what the field did not take. That
    // text is shown in a window instead of being lost.
    if (!writer->unwritten().isEmpty() && m_env.windows)
        m_env.windows->showUnwrittenAnswer(caret.value_or(QRect()), writer->unwritten(), report.outcome);
    finishRun(run);
}

// Erases the entry only if it still belongs to this run. The signal comes last, so a receiver that
// asks isRunning, or starts a new run on the field, finds it free.
void AutoCompletionService::finishRun(const std::shared_ptr<Run> &run)
{
    run->loadingWindow.reset();
    if (auto it = m_runs.find(run->key); it != m_runs.end() && it->second == run)
        m_runs.erase(it);
    Q_EMIT runFinished(run->key);
}

// Answers a command as a stream, without touching a field or storing messages. The request is
// built before the channel starts, and the coroutine works on copies, so it does not depend on
// this object. Errors arrive as a chunk whose text is the message, which a reader cannot tell from
// an answer by type; cancellation is passed on as an exception.
EventChannel<StreamChunk> AutoCompletionService::streamResponse(const QString &command, const QString &prompt)
{
    const std::optional<Request> request = buildRequest(command, prompt);
    std::function<LLMRouter()> loadRouter = m_env.loadRouter;
    return EventChannel<StreamChunk>::fromCoroutine(
        [request, loadRouter](ChannelProducer<StreamChunk> producer) -> QCoro::Task<> {
            const QString model = request ? request->model : QString();
            try {
                if (!request)
                    throw AppError::noServiceFound();
                const std::optional<LLMProvider> provider = loadRouter().provider(request->model);
                if (!provider)
                    throw AppError::noServiceFound();
                EventChannel<StreamEvent> events =
                    co_await provider->settings.makeClient()->stream(request->model, request->messages, 1.0);
                EventChannel<StreamChunk> chunks = chunkStream(std::move(events));
                while (std::optional<StreamChunk> chunk = co_await chunks.next(producer.stopToken()))
                    producer.yield(std::move(*chunk));
            } catch (const Cancelled &) {
                throw;
            } catch (...) {
                producer.yield(StreamChunk(model, std::nullopt, SharedText(errorMessage(std::current_exception()))));
            }
        });
}

void AutoCompletionService::saveMessage(const QString &text, StoredConversation &conversation, const QString &role)
{
    ManagedObjectContext &context = *m_env.viewContext;
    auto message = context.insertNew<StoredMessage>();
    message->setId(QUuid::createUuid());
    message->setCreatedAt(QDateTime::currentMSecsSinceEpoch());
    message->setChatId(conversation.id());
    message->setRole(role);
    const QString trimmed = text.trimmed();
    // A prompt of nothing but white space is stored as having no content, not as an empty string.
    message->setContent(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
    try {
        context.save();
    } catch (const std::exception &e) {
        VLOG_ERROR(completionLogger(), QStringLiteral("Saving the prompt failed: %1").arg(errorMessage(e)));
        // Returning here keeps listeners from being told of a message that was not saved.
        return;
    }
    Q_EMIT m_env.bus->newConversationMessage(&conversation, message.get());
}

// The result window

void AutoCompletionService::toggleFloatWindow()
{
    // The presenter is asked whether the window is visible, because m_floatWindow can outlive its
    // view: closing through the window's own callback hides the view and leaves the object. In
    // that case the trigger opens a new window.
    if (m_env.windows && m_floatWindow && m_env.windows->isFloatWindowVisible()) {
        dropFloatWindow();
        return;
    }
    const std::optional<FocusedSelection> selection = AccessibleElementHelper::focusedSelection();
    if (selection)
        showFloatWindow(selection->text, selection->appName, selection->appIcon, selection->element);
    else
        showFloatWindow({}, std::nullopt, std::nullopt, std::nullopt);
}

// Replaces any earlier window, then hands the new one the same settings, storage and router as the
// service. The field's selection is read now, before the new window is shown, since answers go to
// that place.
void AutoCompletionService::showFloatWindow(const QString &content, const std::optional<QString> &appName,
                                            const std::optional<QString> &appIcon,
                                            const std::optional<AccessibleElement> &element)
{
    dropFloatWindow();

    AutoCompletionFloatWindow::Environment environment;
    environment.sharedDefaults = m_env.sharedDefaults;
    environment.viewContext = m_env.viewContext;
    environment.defaultModel = m_env.defaultModel;
    environment.defaultProviderID = m_env.defaultProviderID;
    environment.loadRouter = m_env.loadRouter;
    environment.dataSharingConsented = m_env.dataSharingConsented;
    m_floatWindow = std::make_unique<AutoCompletionFloatWindow>(content, appName, appIcon, environment);
    if (element)
        m_floatWindow->setOriginField(*element, element->selection());
    QPointer<AutoCompletionService> self(this);
    m_floatWindow->setOnClose([self] {
        if (self && self->m_env.windows)
            self->m_env.windows->closeFloatWindow();
    });
    if (m_env.windows)
        m_env.windows->showFloatWindow(*m_floatWindow);
}

// The view is closed before the object it shows is destroyed. Stopping first cancels a generation
// still running in that object.
void AutoCompletionService::dropFloatWindow()
{
    if (m_env.windows)
        m_env.windows->closeFloatWindow();
    if (!m_floatWindow)
        return;
    m_floatWindow->stop();
    m_floatWindow.reset();
}

// Helpers

QPoint AutoCompletionService::loadingWindowPosition(const QRect &caret, const QSize &size, const QRect &screen)
{
    // Right after the command's last character, on its line: it covers
    // neither the command nor the answer streaming in on the lines below.
    int x = caret.right() + 1 + 8;
    // Centres the window on the caret's line.
    int y = caret.center().y() - size.height() / 2;
    // QRect::right() is left plus width minus one, hence the + 1 here and above. On a screen from
    // 0 with width 1920, a window 60 wide starts at 1860 at most. The inner max keeps the upper
    // bound from falling below the lower one when the window is larger than the screen, which
    // std::clamp does not allow.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

// Makes an error message fit to be written into the user's field: one line, no control characters,
// limited length.
QString AutoCompletionService::insertableError(const QString &message)
{
    QString line;
    line.reserve(message.size());
    bool space = false;
    for (const QChar c : message) {
        const bool control = c.category() == QChar::Other_Control || c == QChar::LineSeparator
                             || c == QChar::ParagraphSeparator || c.isSpace();
        if (control) {
            // A gap is only noted here and written before the next visible character. Runs of
            // breaks and spaces therefore become one space, and none is left at either end: "
            // Bad\r\n key " becomes "Bad key".
            space = !line.isEmpty();
            continue;
        }
        if (space)
            line.append(u' ');
        space = false;
        line.append(c);
    }
    if (line.size() > kMaxErrorLength) {
        // Leaves room for the ellipsis: 200 units become 159 plus one. If the cut splits a
        // surrogate pair, the stray first half is dropped as well, giving 159 in all.
        line.truncate(kMaxErrorLength - 1);
        if (line.back().isHighSurrogate())
            line.chop(1);
        line.append(QChar(0x2026));
    }
    return line;
}

} // namespace velmora
