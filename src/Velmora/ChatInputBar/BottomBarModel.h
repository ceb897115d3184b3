#pragma once

// The view model of the chat input bar, the panel under a conversation's
// messages through which the next message is written and sent. It owns only
// what belongs to that message: the text, the attached images and whether
// dictation runs. Thinking effort, search mode and tools are the
// conversation's (ConversationState); the bar's controls edit them there.
//
// Embedding (QML):
//
//     BottomBar { model.conversation: chatState }        // a ConversationState
//     // or, without a conversation, take the message yourself:
//     BottomBar { model.onSubmitted: (text, images) => ... }
//
// A text too long for the field to lay out at once (a pasted log or source
// file, a long text set from outside) is not put in the field: the bar keeps
// it beside the field as the pasted text, which a submit sends after what
// was typed (a blank line between them).
//
// submit() hands the text (untrimmed) and the image file URLs to the
// conversation's send and to submitted(), then empties the bar. It does
// nothing for an empty text, and nothing while a reply is being sent or
// generated: never two sends at once, and the text stays in the field.
// Giving the bar another conversation starts it afresh (empty text, no
// images, the window's remembered choices restored). Without a conversation
// the bar keeps the answer settings itself (previews and tests), for the
// model given with setStandaloneModel().

#include "Velmora/ChatInputBar/ImageAttachments.h"
#include "Velmora/ChatInputBar/MicButtonModel.h"
#include "Velmora/ChatInputBar/SearchModeButtonModel.h"
#include "Velmora/ChatInputBar/ThinkingEffortToggleModel.h"
#include "Velmora/ChatInputBar/ToolButtonModel.h"
#include "Velmora/ConversationState/GenerationState.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class ConversationState;
class SceneStorage;
class ToolService;

class BottomBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *conversation READ conversationObject WRITE setConversationObject NOTIFY conversationChanged)
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    // The window the bar is in ("main", "main-2", "menubar/<id>"): its
    // search, thinking and tool choices are remembered for that window. Empty:
    // remembered only while the bar lives.
    Q_PROPERTY(QString windowId READ windowId WRITE setWindowId NOTIFY windowIdChanged)
    Q_PROPERTY(QList<QUrl> pendingImages READ pendingImages WRITE setPendingImages NOTIFY pendingImagesChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(TrailingSlot trailingSlot READ trailingSlot NOTIFY slotChanged)
    // The send/stop button shows stop (a reply is generated).
    Q_PROPERTY(bool showsStop READ showsStop NOTIFY slotChanged)
    // submit() would send now.
    Q_PROPERTY(bool canSend READ canSend NOTIFY slotChanged)
    Q_PROPERTY(bool newTopicEnabled READ newTopicEnabled NOTIFY newTopicEnabledChanged)
    // A pasted text is kept beside the field, and what it is ("Pasted text,
    // 10.5 MB, 152,004 lines").
    Q_PROPERTY(bool hasPastedText READ hasPastedText NOTIFY pastedTextChanged)
    Q_PROPERTY(QString pastedTextSummary READ pastedTextSummary NOTIFY pastedTextChanged)
    Q_PROPERTY(QString imageErrorMessage READ imageErrorMessage NOTIFY imageErrorChanged)
    Q_PROPERTY(bool showImageError READ showImageError NOTIFY imageErrorChanged)
    Q_PROPERTY(velmora::SearchModeButtonModel *search READ search CONSTANT)
    Q_PROPERTY(velmora::ThinkingEffortToggleModel *thinking READ thinking CONSTANT)
    Q_PROPERTY(velmora::ToolButtonModel *tools READ tools CONSTANT)
    Q_PROPERTY(velmora::MicButtonModel *mic READ mic CONSTANT)

public:
    enum class TrailingSlot { Microphone, SendStop };
    Q_ENUM(TrailingSlot)

    struct Services {
        // The storage while the bar knows no window: its own, in memory, by default.
        SceneStorage *scene = nullptr;
        // The window's storage for a window id: SceneStorage::forWindow.
        std::function<SceneStorage &(const QString &windowId)> sceneForWindow;
        ToolService *toolService = nullptr;      // ToolService::shared()
        CapabilityQuery capabilities;            // ModelCapabilityService::shared()
        MicButtonModel::Services mic;            // the defaults: the microphone, the providers, UserSettings::shared()
        ImageAttachments::ImageStore imageStore; // the chatImages folder
        // The files the user chooses to attach; empty when cancelled.
        std::function<QList<QUrl>()> chooseImageFiles;
    };

    explicit BottomBarModel(QObject *parent = nullptr);
    explicit BottomBarModel(Services services, QObject *parent = nullptr);
    ~BottomBarModel() override;

    ConversationState *conversation() const { return m_conversation; }
    void setConversation(ConversationState *conversation);
    QObject *conversationObject() const;
    void setConversationObject(QObject *conversation);

    const QString &windowId() const { return m_windowId; }
    void setWindowId(const QString &windowId);

    const QString &input() const { return m_input; }
    // A text longer than fieldTextLimit becomes the pasted text instead.
    void setInput(const QString &input);
    // The longest text the field is given (characters): laying out more
    // would hold up the window.
    static constexpr qsizetype fieldTextLimit = 20000;
    const QString &pastedText() const { return m_pastedText; }
    bool hasPastedText() const { return !m_pastedText.isEmpty(); }
    QString pastedTextSummary() const { return m_pastedTextSummary; }
    // The text a submit sends: what was typed, then the pasted text.
    QString message() const;
    const QList<QUrl> &pendingImages() const { return m_pendingImages; }
    void setPendingImages(const QList<QUrl> &images);
    bool isRecording() const { return m_isRecording; }
    TrailingSlot trailingSlot() const;
    bool showsStop() const;
    bool canSend() const;
    bool newTopicEnabled() const;
    QString imageErrorMessage() const { return m_imageErrorMessage; }
    bool showImageError() const { return m_showImageError; }

    SearchModeButtonModel *search() const { return m_search.get(); }
    ThinkingEffortToggleModel *thinking() const { return m_thinking.get(); }
    ToolButtonModel *tools() const { return m_tools.get(); }
    MicButtonModel *mic() const { return m_mic.get(); }

    // The bar is on screen: the controls restore the window's choices.
    Q_INVOKABLE void appear();
    // Sends the text and the images; true when they went (or the submit
    // filter took the text).
    Q_INVOKABLE bool submit();
    // Decides a submit before the bar sends: an answer means the text is the
    // caller's (true: taken, the bar empties; false: refused, the text stays);
    // none means the bar sends it as usual. The screen edits the title,
    // system prompt or shortcut this way.
    using SubmitFilter = std::function<std::optional<bool>(const QString &text)>;
    void setSubmitFilter(SubmitFilter filter) { m_submitFilter = std::move(filter); }
    // The stop button: stops the running reply.
    Q_INVOKABLE void stopGenerating();
    // Adds a context separator after the newest message, or removes it again.
    Q_INVOKABLE void newTopic();
    // The attach button: asks for image files and attaches them.
    Q_INVOKABLE void chooseImages();
    Q_INVOKABLE void attachImageFiles(const QList<QUrl> &files);
    // A paste into the text field: true (and the images are attached) when
    // the clipboard holds images, false for an ordinary paste.
    Q_INVOKABLE bool pasteImages();
    // A paste, middle click or drop of text longer than fieldTextLimit:
    // true (and the text is added to the pasted text) when it is that long.
    bool pasteLongText(const QString &text);
    Q_INVOKABLE void removePastedText();
    // Routes the paste key, the middle click and drops of a text field
    // through pasteImages() and pasteLongText().
    Q_INVOKABLE void watchPaste(QObject *field);
    Q_INVOKABLE void removeImage(const QUrl &url);
    Q_INVOKABLE void dismissImageError();
    void attachPastedImages(const QList<QImage> &images);

    // Without a conversation: the vendor and model the controls ask about, and
    // the reply phase.
    void setStandaloneModel(const QString &vendor, const QString &model);
    void setStandaloneGenerationState(GenerationState state);

Q_SIGNALS:
    void conversationChanged();
    void windowIdChanged();
    void inputChanged();
    void pendingImagesChanged();
    void isRecordingChanged();
    void slotChanged();
    void newTopicEnabledChanged();
    void pastedTextChanged();
    void imageErrorChanged();
    // Emitted by every submit that went, after the conversation's send.
    void submitted(const QString &text, const QList<QUrl> &images);
    // A batch of attachments has been handled (for tests and busy indicators).
    void attachmentsFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString vendor() const { return m_vendor; }
    GenerationState generationState() const;
    QString model() const;
    void refreshVendor();
    void controlsChanged();
    void micStateChanged();
    void dictationProgress(const QString &text);
    void dictationSubmitted(const QString &text);
    QString withTypedText(const QString &transcript) const;
    void setPastedText(const QString &text);
    void appendImages(const QList<QUrl> &urls);
    QCoro::Task<> storePasted(QList<QImage> images);
    QCoro::Task<> loadFiles(QList<QUrl> files, bool reportErrors);

    Services m_services;
    // The bar's own storage while it knows no window.
    std::unique_ptr<SceneStorage> m_ownScene;
    QString m_windowId;
    ConversationState *m_conversation = nullptr; // cleared when it is destroyed
    QList<QMetaObject::Connection> m_conversationConnections;
    QString m_vendor;
    // The answer settings while there is no conversation.
    QString m_standaloneModel;
    GenerationState m_standaloneGeneration = GenerationState::ready;
    std::optional<SearchMode> m_localSearch;
    std::optional<ThinkingEffortToggleModel::Effort> m_localEffort;
    QSet<QUuid> m_localTools;
    QString m_input;
    QString m_pastedText;
    QString m_pastedTextSummary;
    bool m_tookSelection = false; // a middle click's press took the selection
    QList<QUrl> m_pendingImages;
    bool m_isRecording = false;
    bool m_appeared = false;
    QString m_typedBeforeDictation;
    QString m_imageErrorMessage;
    bool m_showImageError = false;
    std::unique_ptr<SearchModeButtonModel> m_search;
    std::unique_ptr<ThinkingEffortToggleModel> m_thinking;
    std::unique_ptr<ToolButtonModel> m_tools;
    std::unique_ptr<MicButtonModel> m_mic;
    SubmitFilter m_submitFilter;
};

} // namespace velmora
