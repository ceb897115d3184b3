/*
 * Holds one error text and a flag for showing it. Direct reports and failures caught by perform()
 * or performAsync() all pass through showErrorMessage(), and the setters signal real changes only.
 */
#include "Velmora/Sheets/ErrorAlert.h"

#include "Foundation/Error.h"

#include <QPointer>

namespace velmora {

void ErrorAlert::setShowAlert(bool value)
{
    if (m_showAlert == value)
        return;
    m_showAlert = value;
    Q_EMIT showAlertChanged();
}

void ErrorAlert::setErrorMessage(const QString &value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}

void ErrorAlert::showError(const std::exception_ptr &error)
{
    showErrorMessage(velmora::errorMessage(error));
}

void ErrorAlert::showErrorMessage(const QString &message)
{
    // The text first, so the alert never appears with the previous one.
    setErrorMessage(message);
    setShowAlert(true);
}

void ErrorAlert::dismiss()
{
    // Hidden first, so the alert is not on screen with an empty text.
    setShowAlert(false);
    setErrorMessage(QString());
}

void ErrorAlert::setPresented(bool presented)
{
    if (!presented)
        dismiss();
}

void ErrorAlert::perform(const std::function<void()> &body)
{
    try {
        body();
    } catch (...) {
        showError(std::current_exception());
    }
}

QCoro::Task<> ErrorAlert::performAsync(std::function<QCoro::Task<>()> operation)
{
    // The alert may be destroyed while the operation is suspended; the failure is then dropped
    // without touching it.
    QPointer<ErrorAlert> self(this);
    std::exception_ptr failure;
    try {
        co_await operation();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        self->showError(failure);
}

} // namespace velmora
