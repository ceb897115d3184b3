#pragma once

// The state behind one translation screen: the text, the two languages with
// their recent lists, the models chosen to translate, and one live result per
// model. A translation sends the text to every chosen model at once; each
// reply streams into its model's result.
//
// Every run has a generation of its own: starting a run (or clearing, or
// restoring) retires the results of the run before, whose streams are
// stopped and whose late updates land nowhere. A model that no provider
// serves gets a failed result ("No service found") and the next model still
// translates. Streamed text reaches the results at most once per frame.
// Main thread.

#include "Velmora/Translation/CharacterCounter.h"
#include "Velmora/Translation/TranslationModelWithProvider.h"
#include "Velmora/Translation/TranslationResult.h"
#include "Velmora/Translation/TranslationResultViewModel.h"

#include "LLMClients/SharedText.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stop_token>

namespace velmora {

class LLMClient;
class LLMRouter;
class ModelService;
class SettingsStore;
class UserSettings;

struct TranslationServices {
    SettingsStore *shared = nullptr;        // sharedDefaults()
    std::function<LLMRouter()> loadRouter;  // LLMRouter::load(); may throw
    ModelService *modelService = nullptr;   // ModelService::shared()
    std::function<bool()> regionRestricted; // Features::shared().inChina()
    UserSettings *userSettings = nullptr;   // UserSettings::shared(), for the font size
};

class TranslationViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(QString sourceLang READ sourceLang WRITE setSourceLang NOTIFY sourceLangChanged)
    Q_PROPERTY(QString targetLang READ targetLang WRITE setTargetLang NOTIFY targetLangChanged)
    Q_PROPERTY(QStringList recentSourceLanguages READ recentSourceLanguages WRITE setRecentSourceLanguages NOTIFY
                   recentSourceLanguagesChanged)
    Q_PROPERTY(QStringList recentTargetLanguages READ recentTargetLanguages WRITE setRecentTargetLanguages NOTIFY
                   recentTargetLanguagesChanged)
    Q_PROPERTY(QString sourceLanguageName READ sourceLanguageName NOTIFY sourceLangChanged)
    Q_PROPERTY(QString targetLanguageName READ targetLanguageName NOTIFY targetLangChanged)
    // [{providerId, model}] in the order chosen.
    Q_PROPERTY(QVariantList models READ modelList NOTIFY modelsChanged)
    // The results sorted by model name.
    Q_PROPERTY(QList<QObject *> results READ resultObjects NOTIFY resultsChanged)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY resultsChanged)
    // The number of characters (as users count them) of the input, for the counter.
    Q_PROPERTY(int characterCount READ characterCount NOTIFY inputTextChanged)
    // The chat's font size, which the texts of the screen follow.
    Q_PROPERTY(int fontSize READ fontSize NOTIFY fontSizeChanged)

public:
    // The application's services.
    explicit TranslationViewModel(QObject *parent = nullptr);
    TranslationViewModel(TranslationServices services, QObject *parent = nullptr);
    ~TranslationViewModel() override;

    QString inputText() const { return m_inputText; }
    void setInputText(const QString &text);
    QString sourceLang() const { return m_sourceLang; }
    void setSourceLang(const QString &language);
    QString targetLang() const { return m_targetLang; }
    void setTargetLang(const QString &language);
    QStringList recentSourceLanguages() const { return m_recentSource; }
    void setRecentSourceLanguages(const QStringList &languages);
    QStringList recentTargetLanguages() const { return m_recentTarget; }
    void setRecentTargetLanguages(const QStringList &languages);
    QString sourceLanguageName() const;
    QString targetLanguageName() const;
    int characterCount() const;
    int fontSize() const;

    const QList<TranslationModelWithProvider> &models() const { return m_models; }
    QVariantList modelList() const;
    QList<TranslationResultViewModel *> results() const;
    QList<QObject *> resultObjects() const;
    bool hasResults() const { return !m_results.isEmpty(); }
    TranslationResultViewModel *resultFor(const TranslationModelWithProvider &model) const;

    // Reads the stored choice into models (migrating the earlier form) and
    // keeps the entries that can still be used; stores the list back.
    Q_INVOKABLE void loadModels();
    void saveModels();
    Q_INVOKABLE void swapLanguages();
    Q_INVOKABLE void clear();
    void loadResults(const QList<TranslationResult> &records);
    // The results as records to keep, with the current languages and fresh ids.
    QList<TranslationResult> resultRecords() const;

    // Translates the input with every chosen model; single models' failures
    // show in their results. Throws the router's failure, AppError
    // noServiceFound without providers, and an Error when no model is chosen.
    QCoro::Task<> translateAll();
    bool isSelected(const TranslationModelWithProvider &model) const;
    void toggleModel(const TranslationModelWithProvider &model);
    Q_INVOKABLE void toggleModel(const QString &providerId, const QString &model);
    Q_INVOKABLE bool isSelected(const QString &providerId, const QString &model) const;
    // Drops the result and the model it came from.
    Q_INVOKABLE void removeResult(QObject *result);

    // The screen's entries: a translation that reports its failure through
    // failed() (none for noServiceFound, which shows in noService()).
    Q_INVOKABLE void startTranslation();
    // Keeps and restores the input and the results of one window.
    Q_INVOKABLE void appear(QObject *window);
    Q_INVOKABLE void disappear(QObject *window);

Q_SIGNALS:
    void inputTextChanged();
    void sourceLangChanged();
    void targetLangChanged();
    void recentSourceLanguagesChanged();
    void recentTargetLanguagesChanged();
    void modelsChanged();
    void resultsChanged();
    void failed(const QString &message);
    void noService();
    // A run's every model has ended.
    void translationFinished();
    void fontSizeChanged();

private:
    struct Run;
    QCoro::Task<> translate(QList<TranslationModelWithProvider> models, std::shared_ptr<Run> run);
    static QCoro::Task<> translateOne(std::shared_ptr<LLMClient> client, QString model, QString instruction,
                                      QPointer<TranslationResultViewModel> result, std::shared_ptr<Run> run);
    QCoro::Task<> runTranslation(std::shared_ptr<bool> alive);
    std::shared_ptr<Run> newRun();
    void retireRun();
    void replaceResults(QList<TranslationResultViewModel *> results);
    void languageChanged();
    SettingsStore &shared() const;
    UserSettings &userSettings() const;
    ModelService &modelService() const;

    TranslationServices m_services;
    QString m_inputText;
    QString m_sourceLang;
    QString m_targetLang;
    QStringList m_recentSource;
    QStringList m_recentTarget;
    QList<TranslationModelWithProvider> m_models;
    // In the order they were made; at most one per model.
    QList<TranslationResultViewModel *> m_results;
    std::shared_ptr<Run> m_run;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    mutable int m_characterCount = -1;
    mutable CharacterCounter m_counter;
};

} // namespace velmora
