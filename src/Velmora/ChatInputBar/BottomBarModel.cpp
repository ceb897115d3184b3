/*
 * Drives the chat input bar: its text, pending images, dictation and the search, thinking and tool
 * controls. With a conversation attached, the controls read and write that conversation through
 * bindings and its signals refresh them; without one, local values take its place. Typed, pasted,
 * dropped and dictated text ends in the input or, when long, in the pasted text beside it, and
 * submit joins the two and clears them once the message is taken. Images are stored in the
 * background by coroutines that check that the bar still exists before adding the results.
 */
#include "Velmora/ChatInputBar/BottomBarModel.h"

#include "Velmora/Speech/AudioRecorder.h"
#include "Velmora/ChatInputBar/RouterSpeech.h"
#include "Velmora/ChatInputBar/SceneStorage.h"
#include "Velmora/Speech/SystemLiveRecognizer.h"
#include "Velmora/ConversationState/ConversationMessageStore.h"
#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Tools/ToolService.h"

#include "Foundation/Error.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QDropEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <climits>

namespace velmora {

namespace {

QList<QUrl> askForImageFiles()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString filter = QCoreApplication::translate("BottomBar", "Images (%1)").arg(patterns.join(u' '));
    return QFileDialog::getOpenFileUrls(nullptr, QCoreApplication::translate("BottomBar", "Choose Image"), QUrl(),
                                        filter);
}

// Fills in only what the caller left empty. It runs in the initializer list, so the constructor's
// body can use each of these services without a check.
BottomBarModel::Services withDefaults(BottomBarModel::Services services)
{
    if (!services.toolService)
        services.toolService = &ToolService::shared();
    if (!services.capabilities)
        services.capabilities = sharedCapabilityQuery();
    if (!services.imageStore)
        services.imageStore = ImageAttachments::defaultStore();
    if (!services.chooseImageFiles)
        services.chooseImageFiles = askForImageFiles;
    auto &mic = services.mic;
    if (!mic.recorder)
        mic.recorder = &AudioRecorder::shared();
    if (!mic.recognizer)
        mic.recognizer = &SystemLiveRecognizer::shared();
    if (!mic.transcription)
        mic.transcription = &RouterTranscriptionService::shared();
    // The two functions are replaced as a pair, decided by get alone: a caller that gives get has
    // to give set as well.
    if (!mic.method.get) {
        mic.method.get = [] { return UserSettings::shared().defaultTranscribingMethod(); };
        mic.method.set = [](const QString &raw) { UserSettings::shared().setDefaultTranscribingMethod(raw); };
    }
    if (!mic.language)
        mic.language = [] { return UserSettings::shared().whisperLanguage(); };
    return services;
}

} // namespace

BottomBarModel::BottomBarModel(QObject *parent) : BottomBarModel(Services{}, parent) {}

BottomBarModel::BottomBarModel(Services services, QObject *parent)
    : QObject(parent), m_services(withDefaults(std::move(services)))
{
    if (!m_services.sceneForWindow)
        m_services.sceneForWindow = [](const QString &windowId) -> SceneStorage & {
            return SceneStorage::forWindow(windowId);
        };
    // This scene is used while the window id is empty. Without a given one the bar owns it, so the
    // pointer stays valid as long as the bar.
    if (!m_services.scene) {
        m_ownScene = std::make_unique<SceneStorage>();
        m_services.scene = m_ownScene.get();
    }
    SceneStorage &scene = *m_services.scene;
    // Both read the bar's values when called, so the controls need not be built again for another
    // conversation.
    auto vendor = [this] { return m_vendor; };
    auto model = [this] { return this->model(); };

    m_search = std::make_unique<SearchModeButtonModel>(
        Binding<std::optional<SearchMode>>{
            [this] { return m_conversation ? m_conversation->searchMode() : m_localSearch; },
            [this](const std::optional<SearchMode> &mode) {
                // For a conversation, searchModeChanged is connected to the control. A local value
                // has no such signal, so the control is told directly, and only when the value
                // differs. The thinking and tool bindings below follow the same split.
                if (m_conversation) {
                    m_conversation->setSearchMode(mode);
                } else if (m_localSearch != mode) {
                    m_localSearch = mode;
                    m_search->inputsChanged();
                }
            }},
        vendor, model, m_services.capabilities, scene);
    m_thinking = std::make_unique<ThinkingEffortToggleModel>(
        Binding<std::optional<ThinkingEffortToggleModel::Effort>>{
            [this] { return m_conversation ? m_conversation->thinkingEffort() : m_localEffort; },
            [this](const std::optional<ThinkingEffortToggleModel::Effort> &effort) {
                if (m_conversation) {
                    m_conversation->setThinkingEffort(effort);
                } else if (m_localEffort != effort) {
                    m_localEffort = effort;
                    m_thinking->inputsChanged();
                }
            }},
        vendor, model, m_services.capabilities, scene);
    m_tools = std::make_unique<ToolButtonModel>(
        Binding<QSet<QUuid>>{[this] { return m_conversation ? m_conversation->selectedToolIDs() : m_localTools; },
                             [this](const QSet<QUuid> &ids) {
                                 if (m_conversation) {
                                     m_conversation->setSelectedToolIDs(ids);
                                 } else if (m_localTools != ids) {
                                     m_localTools = ids;
                                     m_tools->selectionChanged();
                                 }
                             }},
        *m_services.toolService, scene);
    m_mic = std::make_unique<MicButtonModel>(m_services.mic);

    connect(m_mic.get(), &MicButtonModel::stateChanged, this, &BottomBarModel::micStateChanged);
    connect(m_mic.get(), &MicButtonModel::progress, this, &BottomBarModel::dictationProgress);
    connect(m_mic.get(), &MicButtonModel::submitted, this, &BottomBarModel::dictationSubmitted);
}

BottomBarModel::~BottomBarModel()
{
    // QObject's destructor drops connections only after the members of this class are gone; until
    // then a signal could still reach a lambda that uses them.
    for (const auto &connection : std::as_const(m_conversationConnections))
        disconnect(connection);
}

QObject *BottomBarModel::conversationObject() const
{
    return m_conversation;
}

void BottomBarModel::setConversationObject(QObject *conversation)
{
    setConversation(qobject_cast<ConversationState *>(conversation));
}

void BottomBarModel::setConversation(ConversationState *conversation)
{
    if (m_conversation == conversation)
        return;
    // The old conversation's connections go first; otherwise its signals would keep refreshing a
    // bar that shows another one.
    for (const auto &connection : std::as_const(m_conversationConnections))
        disconnect(connection);
    m_conversationConnections.clear();
    m_conversation = conversation;
    if (conversation) {
        auto &c = m_conversationConnections;
        // What decides the vendor: the stored conversation and its settings.
        for (auto signal : {&ConversationState::conversationChanged, &ConversationState::conversationVersionChanged,
                            &ConversationState::lastModelNameChanged}) {
            // The vendor has to be refreshed before the controls, which read it through the lambda
            // given to them.
            c << connect(conversation, signal, this, [this] {
                refreshVendor();
                controlsChanged();
            });
        }
        c << connect(conversation, &ConversationState::searchModeChanged, m_search.get(),
                     &SearchModeButtonModel::inputsChanged);
        c << connect(conversation, &ConversationState::thinkingEffortChanged, m_thinking.get(),
                     &ThinkingEffortToggleModel::inputsChanged);
        c << connect(conversation, &ConversationState::selectedToolIDsChanged, m_tools.get(),
                     &ToolButtonModel::selectionChanged);
        c << connect(conversation, &ConversationState::generationStateChanged, this, &BottomBarModel::slotChanged);
        c << connect(conversation, &ConversationState::sendingChanged, this, &BottomBarModel::slotChanged);
        // newTopicEnabled depends on whether the store has messages, so it has to follow the
        // store's signal and not the conversation's.
        c << connect(&conversation->messagesStore(), &ConversationMessageStore::messagesChanged, this,
                     &BottomBarModel::newTopicEnabledChanged);
        c << connect(conversation, &QObject::destroyed, this, [this] { setConversation(nullptr); });
    }
    // A bar for another conversation starts afresh.
    setInput(QString());
    setPastedText(QString());
    setPendingImages({});
    refreshVendor();
    // On screen, the controls go through appear again for the new conversation; otherwise a
    // refresh of their inputs is enough.
    if (m_appeared)
        appear();
    else
        controlsChanged();
    Q_EMIT conversationChanged();
    Q_EMIT slotChanged();
    Q_EMIT newTopicEnabledChanged();
}

QString BottomBarModel::model() const
{
    return m_conversation ? m_conversation->model() : m_standaloneModel;
}

void BottomBarModel::refreshVendor()
{
    // Finding the vendor loads the providers: done when the conversation's
    // settings change, never while drawing.
    if (m_conversation)
        m_vendor = m_conversation->vendorName();
}

void BottomBarModel::setStandaloneModel(const QString &vendor, const QString &model)
{
    m_vendor = vendor;
    m_standaloneModel = model;
    controlsChanged();
}

void BottomBarModel::setStandaloneGenerationState(GenerationState state)
{
    m_standaloneGeneration = state;
    Q_EMIT slotChanged();
}

GenerationState BottomBarModel::generationState() const
{
    return m_conversation ? m_conversation->generationState() : m_standaloneGeneration;
}

void BottomBarModel::controlsChanged()
{
    // The tool button is left out because it was given neither vendor nor model.
    m_search->inputsChanged();
    m_thinking->inputsChanged();
}

void BottomBarModel::setWindowId(const QString &windowId)
{
    if (m_windowId == windowId)
        return;
    m_windowId = windowId;
    SceneStorage &scene = windowId.isEmpty() ? *m_services.scene : m_services.sceneForWindow(windowId);
    m_search->setScene(scene);
    m_thinking->setScene(scene);
    m_tools->setScene(scene);
    // On screen already: the window's choices come back as they do when a
    // bar comes on screen.
    if (m_appeared)
        appear();
    Q_EMIT windowIdChanged();
}

void BottomBarModel::appear()
{
    m_appeared = true;
    m_search->appear();
    m_thinking->appear();
    m_tools->appear();
}

void BottomBarModel::setInput(const QString &input)
{
    if (input.size() > fieldTextLimit) {
        // The field shows what is typed; a text it cannot lay out in time
        // waits beside it.
        setPastedText(input);
        // The pasted text is set before the input is emptied, so the trailing slot does not fall
        // back to the microphone in between. The nested call goes no deeper, because an empty text
        // is not above the limit.
        setInput(QString());
        return;
    }
    if (m_input == input)
        return;
    const bool wasEmpty = m_input.isEmpty();
    m_input = input;
    Q_EMIT inputChanged();
    // The slot depends only on whether there is text, so typing the second letter does not
    // announce it again.
    if (wasEmpty != m_input.isEmpty())
        Q_EMIT slotChanged();
}

void BottomBarModel::setPendingImages(const QList<QUrl> &images)
{
    if (m_pendingImages == images)
        return;
    m_pendingImages = images;
    Q_EMIT pendingImagesChanged();
}

void BottomBarModel::setPastedText(const QString &text)
{
    if (text.isEmpty() && m_pastedText.isEmpty())
        return;
    const bool wasEmpty = m_pastedText.isEmpty();
    m_pastedText = text;
    m_pastedTextSummary.clear();
    if (!text.isEmpty()) {
        const QLocale locale;
        // A final newline starts no further line: two lines count as 2 with or without one at the
        // end.
        const qsizetype lines = text.count(u'\n') + (text.endsWith(u'\n') ? 0 : 1);
        // Its size as it is sent (UTF-8), counted without making a copy.
        qint64 bytes = 0;
        // Each half of a surrogate pair counts 2, so a character outside the basic plane gives the
        // 4 bytes UTF-8 needs; a, é and € give 1 + 2 + 3 = 6.
        for (const QChar c : text)
            bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
        // The plural form of tr takes an int, so a larger count is capped.
        m_pastedTextSummary = tr("Pasted text, %1, %n line(s)", "", int(std::min<qsizetype>(lines, INT_MAX)))
                                  .arg(locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat));
    }
    Q_EMIT pastedTextChanged();
    if (wasEmpty != m_pastedText.isEmpty())
        Q_EMIT slotChanged();
}

bool BottomBarModel::pasteLongText(const QString &text)
{
    // False tells the caller to leave the paste to the field; a text of exactly the limit still
    // goes there.
    if (text.size() <= fieldTextLimit)
        return false;
    setPastedText(m_pastedText.isEmpty() ? text : m_pastedText + QLatin1Char('\n') + text);
    return true;
}

void BottomBarModel::removePastedText()
{
    setPastedText(QString());
}

QString BottomBarModel::message() const
{
    if (m_pastedText.isEmpty())
        return m_input;
    // Blank input beside a pasted text is dropped, so the message does not start with empty lines.
    if (m_input.trimmed().isEmpty())
        return m_pastedText;
    return m_input + QStringLiteral("\n\n") + m_pastedText;
}

BottomBarModel::TrailingSlot BottomBarModel::trailingSlot() const
{
    // Tested first because dictation fills the input while it runs, which would otherwise swap the
    // microphone for the send button.
    if (m_isRecording)
        return TrailingSlot::Microphone;
    if (!m_input.isEmpty() || !m_pastedText.isEmpty())
        return TrailingSlot::SendStop;
    return generationState() == GenerationState::ready ? TrailingSlot::Microphone : TrailingSlot::SendStop;
}

bool BottomBarModel::showsStop() const
{
    return generationState() == GenerationState::generating;
}

bool BottomBarModel::canSend() const
{
    // Pending images alone are not enough; some text is required.
    if (m_input.isEmpty() && m_pastedText.isEmpty())
        return false;
    return generationState() == GenerationState::ready && !(m_conversation && m_conversation->isSending());
}

bool BottomBarModel::newTopicEnabled() const
{
    return m_conversation && !m_conversation->messagesStore().messages().isEmpty();
}

bool BottomBarModel::submit()
{
    // The filter is asked before canSend, so it can take a message even while a reply runs. No
    // answer means the normal path, true means taken and clears the text, false ends the submit
    // with the text left in place.
    if (m_submitFilter) {
        if (const std::optional<bool> taken = m_submitFilter(message())) {
            if (*taken) {
                setInput(QString());
                setPastedText(QString());
            }
            return *taken;
        }
    }
    // One send at a time: while a reply runs the text stays where it is.
    if (!canSend())
        return false;
    const QString text = message();
    const QList<QUrl> images = m_pendingImages;
    // A refused send leaves text and images in the bar. Without a conversation, the message goes
    // out through the submitted signal alone.
    if (m_conversation && !m_conversation->send(text, images, false))
        return false;
    setInput(QString());
    setPastedText(QString());
    setPendingImages({});
    Q_EMIT submitted(text, images);
    return true;
}

void BottomBarModel::stopGenerating()
{
    if (m_conversation && showsStop())
        m_conversation->stop();
}

void BottomBarModel::newTopic()
{
    if (!newTopicEnabled())
        return;
    // Failures are shown by the conversation's own alert.
    m_conversation->toggleContextSeparator();
}

void BottomBarModel::micStateChanged()
{
    // Every state but Idle counts as recording, so a step between two such states emits nothing.
    const bool recording = m_mic->state() != MicButtonModel::State::Idle;
    if (recording == m_isRecording)
        return;
    // Kept at the start because each progress text replaces the last one: after typing Hello, the
    // transcripts wor and world give Hello wor and then Hello world.
    if (recording)
        m_typedBeforeDictation = m_input;
    m_isRecording = recording;
    Q_EMIT isRecordingChanged();
    Q_EMIT slotChanged();
}

QString BottomBarModel::withTypedText(const QString &transcript) const
{
    // Dictation adds to what was typed before it began.
    const QString &typed = m_typedBeforeDictation;
    if (typed.isEmpty() || transcript.isEmpty())
        return typed + transcript;
    if (typed.back().isSpace())
        return typed + transcript;
    return typed + QLatin1Char(' ') + transcript;
}

void BottomBarModel::dictationProgress(const QString &text)
{
    setInput(withTypedText(text));
}

void BottomBarModel::dictationSubmitted(const QString &text)
{
    // An empty transcript puts back the typed text and sends nothing. If submit refuses, for
    // instance while a reply runs, the text stays in the bar.
    setInput(withTypedText(text));
    if (!text.isEmpty())
        submit();
}

void BottomBarModel::appendImages(const QList<QUrl> &urls)
{
    // Testing against the growing copy also drops duplicates inside urls, and working on a copy
    // gives a single change signal.
    QList<QUrl> images = m_pendingImages;
    for (const QUrl &url : urls) {
        if (!images.contains(url))
            images << url;
    }
    setPendingImages(images);
}

void BottomBarModel::removeImage(const QUrl &url)
{
    QList<QUrl> images = m_pendingImages;
    images.removeAll(url);
    setPendingImages(images);
}

void BottomBarModel::attachPastedImages(const QList<QImage> &images)
{
    // A QCoro task starts at once and runs on when its object is dropped, so the result arrives
    // later through appendImages.
    storePasted(images);
}

QCoro::Task<> BottomBarModel::storePasted(QList<QImage> images)
{
    // The bar may be destroyed while the images are stored; after the await, no member may be
    // touched until this has been checked.
    QPointer<BottomBarModel> self(this);
    QList<QUrl> urls;
    try {
        // A failure leaves urls empty, and attachmentsFinished is still emitted, so a listener is
        // not left waiting.
        urls = co_await ImageAttachments::storeImagesInBackground(std::move(images), m_services.imageStore);
    } catch (...) {
    }
    if (!self)
        co_return;
    appendImages(urls);
    Q_EMIT attachmentsFinished();
}

void BottomBarModel::chooseImages()
{
    const QList<QUrl> files = m_services.chooseImageFiles();
    if (!files.isEmpty())
        attachImageFiles(files);
}

void BottomBarModel::attachImageFiles(const QList<QUrl> &files)
{
    loadFiles(files, true);
}

QCoro::Task<> BottomBarModel::loadFiles(QList<QUrl> files, bool reportErrors)
{
    QPointer<BottomBarModel> self(this);
    QList<QUrl> urls;
    // Carried past the handler so that the check for a destroyed bar comes before any member is
    // set.
    std::exception_ptr failure;
    try {
        urls = co_await ImageAttachments::loadAndSaveImagesInBackground(std::move(files), m_services.imageStore);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && reportErrors) {
        m_imageErrorMessage = errorMessage(failure);
        m_showImageError = true;
        Q_EMIT imageErrorChanged();
    }
    appendImages(urls);
    Q_EMIT attachmentsFinished();
}

bool BottomBarModel::pasteImages()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return false;
    // Files first: copied files often come with the picture of one of them
    // (a file manager's thumbnail), which stands for a single image.
    const QList<QUrl> files = ImageAttachments::imageFilesOfPaste(*data);
    if (!files.isEmpty()) {
        // A paste shows no message: images that cannot be used are dropped.
        loadFiles(files, false);
        // True means the paste is used up, even though loading has only begun and may yield no
        // image.
        return true;
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (image.isNull())
            return false;
        attachPastedImages({image});
        return true;
    }
    return false;
}

void BottomBarModel::watchPaste(QObject *field)
{
    if (field)
        field->installEventFilter(this);
}

// Sees the field's events before the field does; returning true keeps them from it. Images are
// tried before long text, and a short text falls through so that the field pastes it itself.
bool BottomBarModel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
            return pasteImages() || pasteLongText(QGuiApplication::clipboard()->text());
        break;
    case QEvent::MouseButtonPress:
        // The selection's paste of X11, which the field makes on the release.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton
            && QGuiApplication::clipboard()->supportsSelection()) {
            // Remembered because the release has to be swallowed too, or the field would still
            // paste the selection.
            m_tookSelection = pasteLongText(QGuiApplication::clipboard()->text(QClipboard::Selection));
            return m_tookSelection;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton && m_tookSelection) {
            m_tookSelection = false;
            return true;
        }
        break;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // Only a long text is taken here; other drops go on to the field.
        if (drop->mimeData() && pasteLongText(drop->mimeData()->text())) {
            drop->acceptProposedAction();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void BottomBarModel::dismissImageError()
{
    m_showImageError = false;
    Q_EMIT imageErrorChanged();
}

} // namespace velmora
