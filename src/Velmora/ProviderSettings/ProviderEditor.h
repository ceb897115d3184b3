#pragma once

// What the two provider editors (key-based and user-configured endpoint) share:
// the settings record they edit in memory, validation against the provider
// (which the user can cancel), saving the record as a provider row, the
// automatic save of an edited provider, the message alert, and the custom
// models section with its remote model list.
//
// Adding: nothing reaches the store before save(); the first save() stores a
// new row named after the vendor ("OpenAI", then "OpenAI-2", ...), and a
// later Save on the same page updates that row rather than storing the
// provider a second time (it keeps the name it was given). Editing: a
// change that leaves the form valid is saved autoSaveDelay after the last one.
// An editor never closes itself; a failed save (the keyring refusing the key,
// say) shows its reason and keeps every edit.

#include "Velmora/ProviderSettings/FetchModelSheetModel.h"
#include "Velmora/ProviderSettings/ProviderSettingsEnvironment.h"
#include "Velmora/Providers/LLMVendor.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class StoredProvider;
class ProviderSettingsProtocol;

// Spaces and tabs removed from both ends; line breaks stay.
QString trimmedSpacesAndTabs(const QString &text);

class ProviderEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Editors are made by the provider lists")

    // "keyBased" or "compatible": which page shows the editor.
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString vendor READ vendorRawValue CONSTANT)
    Q_PROPERTY(QString vendorName READ vendorName CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool editMode READ isEditMode CONSTANT)
    // The analytics name of the page: the title followed by "SettingsScreen".
    Q_PROPERTY(QString screenName READ screenName CONSTANT)

    Q_PROPERTY(bool hasSettings READ hasSettings NOTIFY settingsChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY settingsChanged)
    Q_PROPERTY(bool formValid READ isFormValid NOTIFY settingsChanged)
    Q_PROPERTY(bool canValidate READ canValidate NOTIFY stateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    Q_PROPERTY(bool validating READ isValidating NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ isSaving NOTIFY stateChanged)
    Q_PROPERTY(bool autoSavePending READ autoSavePending NOTIFY stateChanged)
    // The edited provider was deleted: nothing is saved any more.
    Q_PROPERTY(bool providerDeleted READ providerDeleted NOTIFY stateChanged)

    // The alert: its title is errorMessage, for successes and failures alike.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY alertChanged)
    Q_PROPERTY(bool showError READ showError WRITE setShowError NOTIFY alertChanged)

    // ---- Custom models section ----
    Q_PROPERTY(bool showCustomModels READ showCustomModels NOTIFY settingsChanged)
    Q_PROPERTY(bool showBrowse READ showBrowse NOTIFY settingsChanged)
    Q_PROPERTY(QStringList customModels READ customModels WRITE setCustomModels NOTIFY settingsChanged)
    Q_PROPERTY(QString newModelName READ newModelName WRITE setNewModelName NOTIFY newModelNameChanged)
    Q_PROPERTY(bool showModelNameTextField READ showModelNameTextField WRITE setShowModelNameTextField NOTIFY
                   modelNameFieldChanged)
    Q_PROPERTY(bool modelNameFocused READ isModelNameFocused WRITE setModelNameFocused NOTIFY modelNameFieldChanged)
    Q_PROPERTY(bool fetchingModels READ isFetchingModels NOTIFY fetchingModelsChanged)
    Q_PROPERTY(QStringList availableModels READ availableModels NOTIFY availableModelsChanged)
    Q_PROPERTY(bool showFetchModelSheet READ showFetchModelSheet WRITE setShowFetchModelSheet NOTIFY
                   showFetchModelSheetChanged)
    // The model-fetch sheet's rows.
    Q_PROPERTY(velmora::FetchModelSheetModel *fetchSheet READ fetchSheet CONSTANT)

public:
    // What the caller hands in; fixed for the editor's life. Editing: the
    // decoded settings, their vendor, the row's name as title and its id.
    // Adding: the vendor only.
    struct Arguments {
        LLMVendor vendor = LLMVendor::openai;
        std::optional<QString> title;
        std::optional<QUuid> providerID;
        bool isEditMode = false;
    };

    ~ProviderEditor() override;

    LLMVendor vendor() const { return m_arguments.vendor; }
    QString vendorRawValue() const { return rawValue(m_arguments.vendor); }
    QString vendorName() const { return displayName(m_arguments.vendor); }
    QString title() const;
    bool isEditMode() const { return m_arguments.isEditMode; }
    const std::optional<QUuid> &providerID() const { return m_arguments.providerID; }
    QString screenName() const { return title() + QStringLiteral("SettingsScreen"); }

    virtual QString kind() const = 0;
    virtual bool hasSettings() const = 0;
    QString name() const;
    void setName(const QString &name);
    // Settings present, the required field (key or base URL) not empty and,
    // when editing, the name not empty. Nothing is trimmed for this test.
    bool isFormValid() const;
    bool canValidate() const;
    bool canSave() const;
    bool isValidating() const { return m_validating; }
    bool isSaving() const { return m_saving; }
    bool autoSavePending() const { return m_autoSave.isActive(); }
    bool providerDeleted() const { return m_providerDeleted; }

    QString errorMessage() const { return m_errorMessage; }
    bool showError() const { return m_showError; }
    void setShowError(bool show);

    bool showCustomModels() const { return hasSettings() && customModelsSectionShown(); }
    bool showBrowse() const { return showCustomModels() && browseShown(); }
    QStringList customModels() const { return recordCustomModels().value_or(QStringList()); }
    // Stores the list as given (the model-fetch sheet's binding); makes it present.
    void setCustomModels(const QStringList &models);
    QString newModelName() const { return m_newModelName; }
    void setNewModelName(const QString &text);
    bool showModelNameTextField() const { return m_showModelNameTextField; }
    void setShowModelNameTextField(bool show);
    bool isModelNameFocused() const { return m_modelNameFocused; }
    // Losing the focus adds a typed name and hides the field.
    void setModelNameFocused(bool focused);
    bool isFetchingModels() const { return m_fetchingModels; }
    QStringList availableModels() const { return m_availableModels; }
    bool showFetchModelSheet() const { return m_showFetchModelSheet; }
    void setShowFetchModelSheet(bool show);

    // The page was shown: an absent record becomes the vendor's default record.
    Q_INVOKABLE void appear();
    // Checks the settings with the provider; the outcome is the alert.
    Q_INVOKABLE void validate();
    // Gives up a running validation: the request to the provider is stopped
    // and no outcome is shown.
    Q_INVOKABLE void cancelValidation();
    // Stores the record: updates the edited row, or inserts a new one.
    Q_INVOKABLE void save();
    // The page is closing: a pending automatic save runs now.
    Q_INVOKABLE void leave();

    // The name trimmed of spaces and tabs, appended (duplicates allowed).
    Q_INVOKABLE void addCustomModel(const QString &name);
    // Removes the first entry equal to name.
    Q_INVOKABLE void removeCustomModel(const QString &name);
    // The add button: with the new-name field focused it adds the typed name;
    // otherwise it shows the field and focuses it a tenth of a second later.
    Q_INVOKABLE void addModelButtonClicked();
    // Return in the new-name field.
    Q_INVOKABLE void submitNewModelName() { setModelNameFocused(false); }
    // Asks the provider for its model list; a non-empty list opens the sheet.
    Q_INVOKABLE void fetchModels();
    // A remote model list arrived: a non-empty one opens the sheet, an empty
    // one says there is nothing to choose.
    void modelsFetched(const QStringList &models);
    // The model-fetch sheet over availableModels and customModels (owned by the editor).
    velmora::FetchModelSheetModel *fetchSheet();

    // Test seams: the delay of the automatic save and of the focus hand-over.
    void setFocusDelay(int milliseconds) { m_focusDelayMs = milliseconds; }

Q_SIGNALS:
    void settingsChanged();
    void stateChanged();
    void alertChanged();
    void newModelNameChanged();
    void modelNameFieldChanged();
    void fetchingModelsChanged();
    void availableModelsChanged();
    void showFetchModelSheetChanged();
    // After every successful save.
    void saved();
    // A validation ended with its outcome shown (not when it was cancelled).
    void validationFinished(bool success);
    // A remote model list arrived or failed.
    void modelsFetchFinished(bool success);

protected:
    ProviderEditor(Arguments arguments, ProviderSettingsEnvironment environment, QObject *parent);

    // ---- The record, as each editor keeps it ----
    virtual QString recordName() const = 0;
    virtual void writeRecordName(const QString &name) = 0;
    // The key (key-based) or the base URL (endpoint).
    virtual QString requiredField() const = 0;
    virtual std::optional<QStringList> recordCustomModels() const = 0;
    virtual void writeRecordCustomModels(const QStringList &models) = 0;
    virtual bool customModelsSectionShown() const = 0;
    virtual bool browseShown() const = 0;
    // Sets the record to the vendor's default record when there is none.
    virtual void applyDefaultRecord() = 0;
    // The record in its stored form, for encoding and for new rows; renamed
    // replaces its name.
    virtual std::unique_ptr<ProviderSettingsProtocol> recordCopy(const std::optional<QString> &renamed) const = 0;
    // The check of the record in its stored form with the provider (and what
    // the editor adds to it). Must not touch the editor after its first suspension without a guard.
    virtual QCoro::Task<> checkRecord(std::stop_token stop) = 0;
    virtual QCoro::Task<QStringList> fetchRemoteModels() = 0;

    // Every editor calls this after its record changed by value.
    void recordDidChange();
    void showAlert(const QString &message);
    const ProviderSettingsEnvironment &environment() const { return m_environment; }

private:
    std::shared_ptr<StoredProvider> existingProvider() const;
    void scheduleAutoSave();
    void setValidating(bool validating);
    void commitNewModelName();
    static QCoro::Task<> runValidation(QPointer<ProviderEditor> self, quint64 generation, std::stop_token stop);
    static QCoro::Task<> runFetch(QPointer<ProviderEditor> self);

    Arguments m_arguments;
    ProviderSettingsEnvironment m_environment;
    // Adding: the row this page's first save stored.
    std::optional<QUuid> m_addedProviderID;
    bool m_validating = false;
    quint64 m_validationGeneration = 0;
    std::optional<std::stop_source> m_validationStop;
    bool m_saving = false;
    bool m_providerDeleted = false;
    QString m_errorMessage;
    bool m_showError = false;
    QTimer m_autoSave;
    QString m_newModelName;
    bool m_showModelNameTextField = false;
    bool m_modelNameFocused = false;
    int m_focusDelayMs = 100;
    bool m_fetchingModels = false;
    QStringList m_availableModels;
    bool m_showFetchModelSheet = false;
    FetchModelSheetModel *m_fetchSheet = nullptr;
};

} // namespace velmora
