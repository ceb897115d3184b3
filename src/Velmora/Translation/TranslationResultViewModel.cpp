/*
 * Holds one translation's text twice, as a property and in the source its view draws from, and
 * keeps both in step. Setters return early when nothing changes, so a signal always means a new
 * value.
 */
#include "Velmora/Translation/TranslationResultViewModel.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

namespace velmora {

TranslationResultViewModel::TranslationResultViewModel(TranslationModelWithProvider model, QString sourceLanguage,
                                                       QString targetLanguage, QString result, bool isTranslating,
                                                       QObject *parent)
    : QObject(parent), m_model(std::move(model)), m_source(std::move(sourceLanguage)),
      m_target(std::move(targetLanguage)), m_result(std::move(result)), m_isTranslating(isTranslating)
{
    // The constructor bypasses setResult, so the source needs the initial text here.
    m_resultSource->setText(m_result);
}

TranslationResultViewModel::~TranslationResultViewModel()
{
    // Tokens share the stop state, so a stream that outlives this object still sees the request.
    m_stop.request_stop();
}

void TranslationResultViewModel::setResult(const QString &result, bool failed)
{
    if (result == m_result && failed == m_failed)
        return;
    // Read before m_result is overwritten; growing from "a" to "ab" then emits resultChanged but
    // not hasResultChanged.
    const bool had = hasResult();
    const bool wasFailed = std::exchange(m_failed, failed);
    m_result = result;
    // The view first: it is drawn from the source, and the signals below
    // change only what stands around it.
    m_resultSource->setText(result);
    Q_EMIT resultChanged();
    if (had != hasResult())
        Q_EMIT hasResultChanged();
    if (wasFailed != failed)
        Q_EMIT failedChanged();
}

void TranslationResultViewModel::setIsTranslating(bool translating)
{
    if (translating == m_isTranslating)
        return;
    m_isTranslating = translating;
    Q_EMIT isTranslatingChanged();
}

QString TranslationResultViewModel::waitingText()
{
    return QCoreApplication::translate("TranslationResultViewModel", "Translating...");
}

void TranslationResultViewModel::copy() const
{
    // Plain text only: whatever the clipboard held is replaced as a whole.
    auto *data = new QMimeData;
    data->setText(m_result);
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace velmora
