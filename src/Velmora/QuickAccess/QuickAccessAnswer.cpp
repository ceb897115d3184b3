/*
 * Follows one CompletionResponse and keeps a copy of its text for the view. Text changes start a
 * single-shot frame timer whose timeout copies the text, while status changes are passed on at
 * once. When the response is no longer active, statusChanged skips the wait, copies the final text
 * and, if it finished, parses it as a grammar result.
 */
#include "Velmora/QuickAccess/QuickAccessAnswer.h"

#include <QCoreApplication>

namespace velmora {

QuickAccessAnswer::QuickAccessAnswer(QObject *parent) : QObject(parent)
{
    m_frame.setSingleShot(true);
    m_frame.setInterval(frameMs);
    connect(&m_frame, &QTimer::timeout, this, &QuickAccessAnswer::flushText);
}

void QuickAccessAnswer::setResponse(std::shared_ptr<CompletionResponse> response)
{
    if (m_response == response)
        return;
    // Only the connections made for the previous response are cut; the frame timer's own
    // connection from the constructor has to survive.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_frame.stop();
    m_response = std::move(response);
    if (m_response) {
        CompletionResponse *r = m_response.get();
        m_connections.append(connect(r, &CompletionResponse::completionChanged, this, [this] {
            // A running timer is left alone. Changes at 0, 5 and 10 ms share one update at about
            // 16 ms, whereas restarting on each change would postpone the update for as long as
            // the text kept arriving quickly.
            if (!m_frame.isActive())
                m_frame.start();
        }));
        m_connections.append(connect(r, &CompletionResponse::statusChanged, this, &QuickAccessAnswer::statusChanged));
        m_connections.append(connect(r, &CompletionResponse::lastErrorChanged, this, &QuickAccessAnswer::changed));
    }
    flushText();
    // The old result goes before statusChanged runs, because that call may parse a new one at once
    // when the response has already finished.
    setGrammar(std::nullopt);
    statusChanged();
}

QuickAccessAnswer::Status QuickAccessAnswer::status() const
{
    if (!m_response)
        return Status::None;
    switch (m_response->status()) {
    case CompletionResponse::Status::connecting:
        return Status::Connecting;
    case CompletionResponse::Status::thinking:
        return Status::Thinking;
    case CompletionResponse::Status::generating:
        return Status::Generating;
    case CompletionResponse::Status::finished:
        return Status::Finished;
    case CompletionResponse::Status::failed:
        return Status::Failed;
    }
    return Status::None;
}

bool QuickAccessAnswer::isStreaming() const
{
    return m_response && CompletionResponse::isActive(m_response->status());
}

QString QuickAccessAnswer::lastError() const
{
    return m_response ? m_response->lastError().value_or(QString()) : QString();
}

bool QuickAccessAnswer::hasLastError() const
{
    return m_response && m_response->lastError().has_value();
}

void QuickAccessAnswer::statusChanged()
{
    // The end of an answer shows its whole text in the same frame.
    if (!isStreaming()) {
        m_frame.stop();
        // The text has to be current before the parse below, which reads m_text.
        flushText();
        if (m_response && m_response->status() == CompletionResponse::Status::finished)
            setGrammar(parseGrammarCheckResult(m_text));
    }
    Q_EMIT changed();
}

void QuickAccessAnswer::flushText()
{
    QString text = m_response && m_response->completion() ? m_response->completion()->toString() : QString();
    if (text == m_text)
        return;
    // Taken before the text is replaced, so hasTextChanged fires only when the text goes from
    // empty to non-empty or back.
    const bool had = hasText();
    m_text = std::move(text);
    m_textSource->setText(m_text);
    Q_EMIT textChanged();
    if (had != hasText())
        Q_EMIT hasTextChanged();
}

void QuickAccessAnswer::setGrammar(std::optional<GrammarCheckResult> grammar)
{
    if (grammar == m_grammar)
        return;
    m_grammar = std::move(grammar);
    Q_EMIT grammarChanged();
}

// The list is empty both without a result and with a result that has no issues; grammarParsed
// tells the two apart.
QVariantList QuickAccessAnswer::grammarIssues() const
{
    QVariantList list;
    if (!m_grammar)
        return list;
    for (const GrammarIssue &issue : m_grammar->issues)
        list.append(QVariantMap{
            {QStringLiteral("id"), issue.id()},
            {QStringLiteral("type"), GrammarIssue::rawValue(issue.type)},
            {QStringLiteral("typeName"), QCoreApplication::translate("GrammarIssue", GrammarIssue::displayName(issue.type))},
            {QStringLiteral("original"), issue.original},
            {QStringLiteral("correction"), issue.correction},
            {QStringLiteral("explanation"), issue.explanation},
        });
    return list;
}

} // namespace velmora
