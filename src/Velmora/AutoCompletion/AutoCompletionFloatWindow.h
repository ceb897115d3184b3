#pragma once

// The result window's state and actions: the input taken from the other
// application's selection, the model, the preview switch (stored under
// "enablePreview"), and three actions on the input: translate it, rewrite it
// (correct typos and grammar), or send it as a prompt, optionally within a
// saved conversation whose system prompt and temperature it then uses. The
// answer streams into the preview, or (preview off) straight into the other
// application, piece by piece, at the place the window's selection was.
// Insert writes the whole preview there; Copy puts it on the clipboard.
//
// One generation at a time: a new action, Stop, and closing the window each
// cancel the running one. Only an exchange within a conversation is stored
// (its prompt and, when it finished, its answer).

#include "Velmora/AutoCompletion/OriginField.h"
#include "Velmora/Providers/LLMRouter.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class StoredConversation;
class ManagedObjectContext;
class SettingsStore;

class AutoCompletionFloatWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The autocompletion service makes it")

    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString appIcon READ appIcon CONSTANT)
    Q_PROPERTY(bool hasAppName READ hasAppName CONSTANT)
    Q_PROPERTY(QString previewResult READ previewResult WRITE setPreviewResult NOTIFY previewResultChanged)
    Q_PROPERTY(bool enablePreview READ enablePreview WRITE setEnablePreview NOTIFY enablePreviewChanged)
    Q_PROPERTY(bool generating READ generating NOTIFY generatingChanged)
    Q_PROPERTY(QString generatingForId READ generatingForId NOTIFY generatingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString autoCompletionModel READ autoCompletionModel WRITE setAutoCompletionModel NOTIFY modelChanged)
    Q_PROPERTY(QString autoCompletionProvider READ autoCompletionProvider WRITE setAutoCompletionProvider NOTIFY modelChanged)
    Q_PROPERTY(QString modelDisplayName READ modelDisplayName NOTIFY modelChanged)
    Q_PROPERTY(QString menuSelectedModel READ menuSelectedModel NOTIFY modelChanged)
    Q_PROPERTY(QString selectedLanguage READ selectedLanguage WRITE setSelectedLanguage NOTIFY selectedLanguageChanged)
    Q_PROPERTY(QString selectedLanguageInitial READ selectedLanguageInitial NOTIFY selectedLanguageChanged)
    // [{code, name}]
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)
    // [{id, title}]: saved conversations with a system prompt, pinned first, at most 20.
    Q_PROPERTY(QVariantList promptConversations READ promptConversations NOTIFY promptConversationsChanged)
    Q_PROPERTY(QString translateId READ translateId CONSTANT)
    Q_PROPERTY(QString rewriteId READ rewriteId CONSTANT)
    Q_PROPERTY(QString promptId READ promptId CONSTANT)

public:
    struct Environment {
        SettingsStore *sharedDefaults = nullptr;
        ManagedObjectContext *viewContext = nullptr;
        std::function<QString()> defaultModel;
        std::function<QString()> defaultProviderID;
        std::function<LLMRouter()> loadRouter;
        std::function<bool()> dataSharingConsented;
    };

    // Without an application name and icon the answer can only go to the
    // preview, which is switched on (and stays on for later windows).
    AutoCompletionFloatWindow(const QString &content, const std::optional<QString> &appName,
                              const std::optional<QString> &appIcon, Environment environment, QObject *parent = nullptr);
    ~AutoCompletionFloatWindow() override;

    // The field answers go to, with its selection when the window opened.
    void setOriginField(const AccessibleElement &element, std::optional<TextRange> range);
    const OriginField &originField() const { return m_origin; }
    void setOnUpdateOriginApp(std::function<void(const QString &)> action) { m_onUpdateOriginApp = std::move(action); }
    void setOnClose(std::function<void()> action) { m_onClose = std::move(action); }

    QString content() const { return m_content; }
    void setContent(const QString &content);
    QString appName() const { return m_appName.value_or(QString()); }
    QString appIcon() const { return m_appIcon.value_or(QString()); }
    bool hasAppName() const { return m_appName.has_value(); }
    QString previewResult() const { return m_previewResult; }
    void setPreviewResult(const QString &text);
    bool enablePreview() const;
    void setEnablePreview(bool on);
    bool generating() const { return m_generating; }
    QString generatingForId() const { return m_generatingForId.value_or(QString()); }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    QString autoCompletionModel() const { return m_model.value_or(QString()); }
    void setAutoCompletionModel(const QString &model);
    QString autoCompletionProvider() const;
    void setAutoCompletionProvider(const QString &providerId);
    QString modelDisplayName() const;
    QString menuSelectedModel() const;
    QString selectedLanguage() const;
    void setSelectedLanguage(const QString &code);
    QString selectedLanguageInitial() const;
    QVariantList languages() const;
    QVariantList promptConversations() const;

    // The identifiers of the three actions (one random id each per run of the application).
    static QString translateId();
    static QString rewriteId();
    static QString promptId();
    // A button's state: its own generation runs, or another one does.
    Q_INVOKABLE bool isSelfGenerating(const QString &actionId) const;
    Q_INVOKABLE bool isOtherGenerating(const QString &actionId) const;
    // The prompt button's identifier for a selected conversation id ("" for none).
    Q_INVOKABLE QString promptIdFor(const QString &conversationId) const;

    Q_INVOKABLE void translate(const QString &languageCode);
    Q_INVOKABLE void rewrite();
    // conversationId: a conversation's UUID text, or "" for a plain prompt.
    Q_INVOKABLE void prompt(const QString &conversationId);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void insert();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void close();

    // Shows a state without running anything (previews of the window).
    void presentState(bool generating, const QString &generatingForId, const QString &errorMessage);

    // The running generation, for tests.
    QCoro::Task<void> generation(QString text, std::shared_ptr<StoredConversation> conversation, QString identifier,
                                 std::optional<QString> systemPrompt);

Q_SIGNALS:
    void contentChanged();
    void previewResultChanged();
    void enablePreviewChanged();
    void generatingChanged();
    void errorMessageChanged();
    void modelChanged();
    void selectedLanguageChanged();
    void promptConversationsChanged();
    void generationFinished();
    // First thing in the destructor, while everything still reads: a view
    // over it goes now.
    void aboutToBeDestroyed();

private:
    void start(const QString &text, std::shared_ptr<StoredConversation> conversation, const QString &identifier,
               std::optional<QString> systemPrompt);
    void setGenerating(bool generating, std::optional<QString> identifier);
    void setError(std::optional<QString> message);
    void updateOrigin(const QString &text);
    std::shared_ptr<StoredConversation> conversation(const QString &id) const;

    Environment m_env;
    QString m_content;
    std::optional<QString> m_appName;
    std::optional<QString> m_appIcon;
    QString m_previewResult;
    bool m_generating = false;
    std::optional<QString> m_generatingForId;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_model;
    std::optional<QUuid> m_provider;
    OriginField m_origin;
    std::function<void(const QString &)> m_onUpdateOriginApp;
    std::function<void()> m_onClose;
    std::shared_ptr<std::stop_source> m_running;
};

} // namespace velmora
