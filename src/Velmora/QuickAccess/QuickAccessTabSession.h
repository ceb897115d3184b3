#pragma once

// One tab of the quick-access panel sends a text to its models: a primary
// model and any extra models kept for the tab in the standard suite
// ("quickAccess.<tab>.primaryModel", "quickAccess.<tab>.extraModels"). A run
// turns the text into the tab's prompt and asks every model at once through
// the request manager; each model entry's id (its textual form) indexes its
// answer. A new run cancels the answers before it; cancel() stops and forgets
// them, and so does the session's end. When no router can be loaded every
// model gets the same failed answer.
// Main thread only.
//
//     TranslateTabSession session;
//     session.setRouter(router);
//     session.run(QStringLiteral("  Guten Morgen "));
//     session.response(session.primaryModel().id)   // the primary model's answer

#include "Velmora/Preferences/IdentifiedProviderModel.h"
#include "Velmora/Providers/BatchCompletionsSession.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/QuickAccess/QuickAccessAnswer.h"
#include "Velmora/QuickAccess/QuickAccessTab.h"

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class SettingsStore;

// What a session takes from the application; every member has its default.
struct QuickAccessSessionEnvironment {
    SettingsStore *standard = nullptr;       // standardDefaults()
    std::function<LLMRouter()> loadRouter;   // LLMRouter::load(); throws when the store cannot be read
    QString defaultModel = QStringLiteral("gpt-4o");
};

class QuickAccessTabSessionBase : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(QuickAccessTabSession)
    QML_UNCREATABLE("The quick-access state makes its sessions")
    Q_PROPERTY(QString tab READ tabName CONSTANT)
    Q_PROPERTY(QString primaryModelName READ primaryModelName NOTIFY primaryModelChanged)
    Q_PROPERTY(QString primaryProviderId READ primaryProviderId NOTIFY primaryModelChanged)
    Q_PROPERTY(bool hasResponses READ hasResponses NOTIFY batchSessionChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY runningChanged)
    // The primary model's answer in this run (none before it, or after the
    // primary model changed).
    Q_PROPERTY(velmora::QuickAccessAnswer *primaryAnswer READ primaryAnswer CONSTANT)
    // The primary model when no provider served it at the last run (its
    // answer says so); "" otherwise. The stored choice is left as it is.
    Q_PROPERTY(QString missingModel READ missingModel NOTIFY missingModelChanged)

public:
    using Environment = QuickAccessSessionEnvironment;

    ~QuickAccessTabSessionBase() override;

    QuickAccessTab tab() const { return m_tab; }
    QString tabName() const { return QuickAccessTabs::rawValue(m_tab); }

    // The stored entry, else a fresh one of the default model (kept for the
    // object's life, not stored).
    IdentifiedProviderModel primaryModel() const;
    void setPrimaryModel(const IdentifiedProviderModel &model);
    // The stored list (cached once read); nothing stored or unreadable: empty.
    QList<IdentifiedProviderModel> extraModels() const;
    // Nothing is written when the list cannot be encoded.
    void setExtraModels(const QList<IdentifiedProviderModel> &models);
    // The primary model, then the extra models.
    QList<IdentifiedProviderModel> allModels() const;

    const std::optional<LLMRouter> &router() const { return m_router; }
    void setRouter(std::optional<LLMRouter> router);

    const std::shared_ptr<BatchCompletionsSession> &batchSession() const { return m_batchSession; }
    bool hasResponses() const { return m_batchSession != nullptr; }
    bool isRunning() const;
    const QHash<QString, int> &modelResponseIndex() const { return m_modelResponseIndex; }

    void run(const QString &text);
    std::shared_ptr<CompletionResponse> response(const QUuid &id) const;
    void cancel();

    // The old primary's answer is no longer found; the batch stays.
    void updatePrimaryModel(const IdentifiedProviderModel &model);
    void addExtraModel(const IdentifiedProviderModel &model);
    void replaceExtraModel(const IdentifiedProviderModel &model);
    void removeExtraModel(const QUuid &id);
    void cancelResponse(const QUuid &id);

    // The prompt of an already trimmed text.
    virtual QString buildPrompt(const QString &text) const = 0;

    QString primaryModelName() const { return primaryModel().model; }
    QString primaryProviderId() const;
    QuickAccessAnswer *primaryAnswer() { return &m_primaryAnswer; }
    QString missingModel() const { return m_missingModel; }

    // The textual form of an id as the index keeps it.
    static QString indexKey(const QUuid &id);

Q_SIGNALS:
    void primaryModelChanged();
    void extraModelsChanged();
    void batchSessionChanged();
    void modelResponseIndexChanged();
    void runningChanged();
    void missingModelChanged();
    // A run found no provider for the primary model: the view lets the user choose another.
    void primaryModelMissing();

protected:
    QuickAccessTabSessionBase(QuickAccessTab tab, Environment environment, QObject *parent);

    SettingsStore &standard() const { return *m_environment.standard; }

private:
    QString key(const char *name) const;
    void setBatchSession(std::shared_ptr<BatchCompletionsSession> session);
    void setModelResponseIndex(QHash<QString, int> index);
    void fail(const std::exception_ptr &error);
    void refreshPrimaryAnswer();
    void setMissingModel(const QString &model);

    QuickAccessTab m_tab;
    Environment m_environment;
    mutable std::optional<IdentifiedProviderModel> m_primaryModel;
    mutable std::optional<QList<IdentifiedProviderModel>> m_extraModels;
    std::optional<LLMRouter> m_router;
    std::shared_ptr<BatchCompletionsSession> m_batchSession;
    QList<QMetaObject::Connection> m_statusConnections;
    QHash<QString, int> m_modelResponseIndex;
    bool m_running = false;
    QuickAccessAnswer m_primaryAnswer;
    QString m_missingModel;
};

class AskTabSession : public QuickAccessTabSessionBase {
    Q_OBJECT
public:
    explicit AskTabSession(Environment environment = {}, QObject *parent = nullptr)
        : QuickAccessTabSessionBase(QuickAccessTab::ask, std::move(environment), parent)
    {
    }
    QString buildPrompt(const QString &text) const override { return text; }
};

class TranslateTabSession : public QuickAccessTabSessionBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The quick-access state makes its sessions")
    // The language code translated into ("quickAccessTargetLanguage", "en"
    // when nothing is stored); an empty code reads as empty but translates
    // into "en".
    Q_PROPERTY(QString targetLanguage READ targetLanguage WRITE setTargetLanguage NOTIFY targetLanguageChanged)

public:
    explicit TranslateTabSession(Environment environment = {}, QObject *parent = nullptr)
        : QuickAccessTabSessionBase(QuickAccessTab::translate, std::move(environment), parent)
    {
    }
    QString buildPrompt(const QString &text) const override;

    QString targetLanguage() const;
    void setTargetLanguage(const QString &language);

Q_SIGNALS:
    void targetLanguageChanged();

private:
    mutable std::optional<QString> m_targetLanguage;
};

class PolishTabSession : public QuickAccessTabSessionBase {
    Q_OBJECT
public:
    explicit PolishTabSession(Environment environment = {}, QObject *parent = nullptr)
        : QuickAccessTabSessionBase(QuickAccessTab::polish, std::move(environment), parent)
    {
    }
    QString buildPrompt(const QString &text) const override;
};

class GrammarCheckTabSession : public QuickAccessTabSessionBase {
    Q_OBJECT
public:
    explicit GrammarCheckTabSession(Environment environment = {}, QObject *parent = nullptr)
        : QuickAccessTabSessionBase(QuickAccessTab::grammarCheck, std::move(environment), parent)
    {
    }
    QString buildPrompt(const QString &text) const override;
};

} // namespace velmora
