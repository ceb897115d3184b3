#pragma once

// The live result of one model's translation: its text as it grows and
// whether the model is still answering. Identity is the object (its id);
// changing the text never changes where it sits in a collection. Main thread.

#include "Velmora/MessageRendering/MessageTextSource.h"
#include "Velmora/Translation/TranslationModelWithProvider.h"

#include <QObject>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <stop_token>

namespace velmora {

class TranslationResultViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the translation view model")
    Q_PROPERTY(QString modelName READ modelName CONSTANT)
    Q_PROPERTY(QString sourceLanguageIdentifier READ sourceLanguageIdentifier CONSTANT)
    Q_PROPERTY(QString targetLanguageIdentifier READ targetLanguageIdentifier CONSTANT)
    Q_PROPERTY(QString result READ result NOTIFY resultChanged)
    // The same text for the card's view, which follows it in C++: a text
    // streamed into four cards at once never goes through the script engine.
    Q_PROPERTY(velmora::MessageTextSource *resultSource READ resultSource CONSTANT)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY hasResultChanged)
    Q_PROPERTY(bool isTranslating READ isTranslating NOTIFY isTranslatingChanged)
    // The text is a failure's message (shown in red).
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)

public:
    TranslationResultViewModel(TranslationModelWithProvider model, QString sourceLanguage, QString targetLanguage,
                               QString result, bool isTranslating, QObject *parent = nullptr);
    // Whatever still streams into this result stops with it.
    ~TranslationResultViewModel() override;

    const QUuid &id() const { return m_id; }
    const TranslationModelWithProvider &model() const { return m_model; }
    QString modelName() const { return m_model.model; }
    QString sourceLanguageIdentifier() const { return m_source; }
    QString targetLanguageIdentifier() const { return m_target; }
    QString result() const { return m_result; }
    MessageTextSource *resultSource() const { return m_resultSource; }
    bool hasResult() const { return !m_result.isEmpty(); }
    bool isTranslating() const { return m_isTranslating; }
    bool failed() const { return m_failed; }

    void setResult(const QString &result, bool failed = false);
    void setIsTranslating(bool translating);

    // The waiting text of a model that has not answered yet ("Translating...").
    static QString waitingText();

    // Stopped when the result goes (removed, cleared, or replaced by a newer run).
    std::stop_token stopToken() const { return m_stop.get_token(); }
    void stop() { m_stop.request_stop(); }

    // Copies the text as plain text to the clipboard (also when it is empty).
    Q_INVOKABLE void copy() const;

Q_SIGNALS:
    void resultChanged();
    void hasResultChanged();
    void failedChanged();
    void isTranslatingChanged();

private:
    QUuid m_id = QUuid::createUuid();
    TranslationModelWithProvider m_model;
    QString m_source;
    QString m_target;
    QString m_result;
    MessageTextSource *m_resultSource = new MessageTextSource(this);
    bool m_isTranslating = false;
    bool m_failed = false;
    std::stop_source m_stop;
};

} // namespace velmora
