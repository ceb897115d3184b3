#pragma once

// One model's answer as the quick-access panel shows it: follows a
// CompletionResponse (or none, before the model has been asked), with the
// streamed text handed to the view at most once per frame and at once when
// the answer ends. A finished answer is read as a grammar-check result once,
// when it finishes: never a partial answer, never on every redraw.

#include "Velmora/AutoCompletion/GrammarCheckResult.h"
#include "Velmora/MessageRendering/MessageTextSource.h"
#include "Velmora/Providers/CompletionResponse.h"

#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class QuickAccessAnswer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A tab session makes it")
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // The same text for the card's view, which follows it in C++ (a streamed
    // answer never goes through the script engine), and whether there is one.
    Q_PROPERTY(velmora::MessageTextSource *textSource READ textSource CONSTANT)
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)
    Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY changed)
    // The failure text; hasLastError tells an absent text from an empty one.
    Q_PROPERTY(QString lastError READ lastError NOTIFY changed)
    Q_PROPERTY(bool hasLastError READ hasLastError NOTIFY changed)
    // The grammar-check result of a finished answer.
    Q_PROPERTY(bool grammarParsed READ grammarParsed NOTIFY grammarChanged)
    // [{id, type, typeName, original, correction, explanation}] in the reply's order.
    Q_PROPERTY(QVariantList grammarIssues READ grammarIssues NOTIFY grammarChanged)
    Q_PROPERTY(QString correctedText READ correctedText NOTIFY grammarChanged)

public:
    enum class Status { None, Connecting, Thinking, Generating, Finished, Failed };
    Q_ENUM(Status)

    explicit QuickAccessAnswer(QObject *parent = nullptr);

    const std::shared_ptr<CompletionResponse> &response() const { return m_response; }
    void setResponse(std::shared_ptr<CompletionResponse> response);

    bool present() const { return m_response != nullptr; }
    Status status() const;
    QString text() const { return m_text; }
    MessageTextSource *textSource() const { return m_textSource; }
    bool hasText() const { return !m_text.isEmpty(); }
    bool isStreaming() const;
    QString lastError() const;
    bool hasLastError() const;
    bool grammarParsed() const { return m_grammar.has_value(); }
    const std::optional<GrammarCheckResult> &grammar() const { return m_grammar; }
    QVariantList grammarIssues() const;
    QString correctedText() const { return m_grammar ? m_grammar->correctedText : QString(); }

    // How often the view is given the text at most while it streams.
    static constexpr int frameMs = 16;

Q_SIGNALS:
    void changed();
    void textChanged();
    void hasTextChanged();
    void grammarChanged();

private:
    void statusChanged();
    void flushText();
    void setGrammar(std::optional<GrammarCheckResult> grammar);

    std::shared_ptr<CompletionResponse> m_response;
    QList<QMetaObject::Connection> m_connections;
    QString m_text;
    MessageTextSource *m_textSource = new MessageTextSource(this);
    QTimer m_frame;
    std::optional<GrammarCheckResult> m_grammar;
};

} // namespace velmora
