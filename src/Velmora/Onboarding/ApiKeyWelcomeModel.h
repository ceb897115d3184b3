#pragma once

// The API-key welcome screen: an OpenAI key is typed (hidden), checked by
// listing the account's models, and kept in the keyring only once the check
// passes; then the app-wide sheet closes. Nothing typed is stored before.
// An empty key is refused without asking the service, and pressing Get
// Started again while a check runs does nothing.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

class Credentials;
class GlobalSheet;

class ApiKeyWelcomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // What the field holds; surrounding white space and line breaks are
    // trimmed off as they arrive (a pasted key with a line break).
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(bool validating READ validating NOTIFY validatingChanged)
    Q_PROPERTY(bool showError READ showError WRITE setShowError NOTIFY errorChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
    // The page where OpenAI keys are made.
    Q_PROPERTY(QString apiKeysPageURL READ apiKeysPageURL CONSTANT)

public:
    // Over the application's keyring and sheet router, checking at the public API.
    explicit ApiKeyWelcomeModel(QObject *parent = nullptr);
    // domain: where the check goes instead of the public API (tests: a local server).
    ApiKeyWelcomeModel(Credentials &credentials, GlobalSheet &sheet, std::optional<QString> domain,
                       QObject *parent = nullptr);

    QString apiKey() const { return m_apiKey; }
    void setApiKey(const QString &key);
    bool validating() const { return m_validating; }
    bool showError() const { return m_showError; }
    void setShowError(bool shown);
    QString errorMessage() const { return m_errorMessage; }
    static QString apiKeysPageURL();

    // Get Started: checks the key; on a pass keeps it and closes the sheet.
    Q_INVOKABLE void getStarted();

Q_SIGNALS:
    void apiKeyChanged();
    void validatingChanged();
    void errorChanged();
    // The key passed and is kept.
    void accepted();

private:
    static QCoro::Task<> check(QPointer<ApiKeyWelcomeModel> self, QString key);
    void fail(const QString &message);
    void setValidating(bool validating);

    Credentials &m_credentials;
    GlobalSheet &m_sheet;
    std::optional<QString> m_domain;
    QString m_apiKey;
    bool m_validating = false;
    bool m_showError = false;
    QString m_errorMessage;
};

} // namespace velmora
