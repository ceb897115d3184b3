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
}

TranslationResultViewModel::~TranslationResultViewModel()
{
    m_stop.request_stop();
}

void TranslationResultViewModel::setResult(const QString &result, bool failed)
{
    if (result == m_result && failed == m_failed)
        return;
    m_result = result;
    m_failed = failed;
    Q_EMIT resultChanged();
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
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace velmora
