#pragma once

// One failure message and whether it is on screen. A screen routes failures
// into it (or runs its work through perform/performAsync, which catch them)
// and shows it with ErrorAlertDialog. Only the latest failure is held.
// Main thread.

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>

namespace velmora {

class ErrorAlert : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showAlert READ showAlert NOTIFY showAlertChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    explicit ErrorAlert(QObject *parent = nullptr) : QObject(parent) {}

    bool showAlert() const { return m_showAlert; }
    QString errorMessage() const { return m_errorMessage; }

    // The error's text (errorMessage of Foundation/Error.h), then shown.
    void showError(const std::exception_ptr &error);
    // The text as it is, even an empty one.
    Q_INVOKABLE void showErrorMessage(const QString &message);
    Q_INVOKABLE void dismiss();
    // The alert's presentation flag written from the view: only false acts.
    Q_INVOKABLE void setPresented(bool presented);

    // Runs body; a failure is shown and dropped.
    void perform(const std::function<void()> &body);
    // Awaits operation; a failure is shown and dropped.
    QCoro::Task<> performAsync(std::function<QCoro::Task<>()> operation);

Q_SIGNALS:
    void showAlertChanged();
    void errorMessageChanged();

private:
    void setShowAlert(bool value);
    void setErrorMessage(const QString &value);

    bool m_showAlert = false;
    QString m_errorMessage;
};

} // namespace velmora
