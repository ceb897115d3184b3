/*
 * Turns stored messages, tool statuses and image URLs into the plain facts a row shows. The
 * functions leave what they are given unchanged and keep no state between calls apart from one
 * compiled pattern, so they can be called in any order. Blank text is judged in one place for all
 * reply facts, and the citation numbers found in a reply select its quotes.
 */
#include "Velmora/ChatScreen/ChatRowRules.h"

#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Preferences/FileHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace velmora::ChatRowRules {

namespace {

const QString assistantRole = QStringLiteral("assistant");
const QString toolRole = QStringLiteral("tool");

} // namespace

bool shouldHideHeader(const std::vector<std::shared_ptr<StoredMessage>> &rows, size_t index)
{
    if (index == 0 || index >= rows.size())
        return false;
    const StoredMessage &message = *rows[index];
    const StoredMessage &previous = *rows[index - 1];
    // The message above opened the thread this one belongs to.
    if (message.threadId() == previous.id())
        return true;
    // Presence is tested first, since two absent ids compare equal and would join unrelated
    // messages.
    if (message.threadId() && message.threadId() == previous.threadId())
        return true;
    const auto role = message.role();
    const auto previousRole = previous.role();
    if (previousRole == toolRole && role == assistantRole)
        return true;
    // Two replies in a row by model "a" share one header; a reply by "b" after one by "a" gets its
    // own.
    return previousRole == assistantRole && role == previousRole && message.model() == previous.model();
}

bool hasRow(const std::optional<QString> &role)
{
    // An absent role equals none of these strings, so it gets no row.
    return role == QStringLiteral("user") || role == assistantRole || role == QStringLiteral("separator");
}

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

QList<qint64> citedNumbers(const QString &content)
{
    // The tags are matched but not captured, so the capture converts directly: "<sup>3</sup>"
    // gives 3, while "<sup>1,2</sup>" gives nothing.
    static const QRegularExpression pattern(QStringLiteral("(?<=<sup>)\\d+(?=</sup>)"));
    QList<qint64> numbers;
    if (!content.contains(QLatin1String("<sup>")))
        return numbers;
    auto it = pattern.globalMatch(content);
    while (it.hasNext()) {
        bool ok = false;
        const qint64 number = it.next().captured().toLongLong(&ok);
        // A number too large for qint64 is skipped, and a repeated one is kept once, at its first
        // place.
        if (ok && !numbers.contains(number))
            numbers.append(number);
    }
    return numbers;
}

QList<MessageQuote> citedQuotes(const std::optional<QString> &content, const QList<MessageQuote> &quotes)
{
    const QList<qint64> numbers = content ? citedNumbers(*content) : QList<qint64>{};
    // No numbers means every quote. Numbers that match no quote give an empty list instead: with
    // quotes 1, 2 and 3, citing 3 then 1 gives 1 and 3, and citing 9 gives none.
    if (numbers.isEmpty())
        return quotes;
    QList<MessageQuote> cited;
    for (const MessageQuote &quote : quotes) {
        if (numbers.contains(quote.num))
            cited.append(quote);
    }
    return cited;
}

AssistantFacts assistantFacts(const StoredMessage &message, bool hadContent, bool loading)
{
    AssistantFacts facts;
    const auto content = message.content();
    // A message without an id never counts as loading.
    facts.loading = loading && message.id().has_value();
    facts.showReply = hadContent || !isBlank(content) || !isBlank(message.reasoningContent());
    facts.showActionBar = !facts.loading && !isBlank(content) && message.toolCalls().isEmpty();
    if (!facts.loading && !isBlank(content)) {
        // An absent reason is treated like an empty one. A reason that matches none of the
        // branches leaves the note empty, as for a whole reply.
        const QString reason = message.stopReason().value_or(QString());
        if (reason == ConversationState::stoppedReason())
            facts.cutNote = QCoreApplication::translate("ChatRowRules", "Stopped before the end");
        else if (reason == ConversationState::failedReason())
            facts.cutNote = QCoreApplication::translate("ChatRowRules", "Cut off by an error");
        else if (reason.isEmpty()) // its end never came: the application stopped meanwhile
            facts.cutNote = QCoreApplication::translate("ChatRowRules", "Cut off");
    }
    return facts;
}

StepIndicator stepIndicator(const std::optional<ToolMessage> &toolMessage)
{
    if (!toolMessage)
        return StepIndicator::none;
    // There is no default label, so a compiler that checks enum switches can point out a status
    // added later.
    switch (toolMessage->status) {
    case ToolMessage::Status::need_user_confirmation:
        return StepIndicator::run;
    case ToolMessage::Status::user_rejected:
        return StepIndicator::rejected;
    case ToolMessage::Status::running:
        return StepIndicator::running;
    case ToolMessage::Status::failed:
        return StepIndicator::failed;
    case ToolMessage::Status::user_approved:
    case ToolMessage::Status::finished:
        break;
    }
    return StepIndicator::none;
}

bool showsArgumentsToggle(const std::optional<QString> &arguments)
{
    return arguments && !arguments->trimmed().isEmpty() && *arguments != QLatin1String("{}");
}

bool showsArguments(const std::optional<ToolMessage> &toolMessage, bool toggled)
{
    return toggled || (toolMessage && toolMessage->status == ToolMessage::Status::need_user_confirmation);
}

std::optional<QUrl> chatImageURL(const QUrl &stored, const QString &chatImagesFolder)
{
    if (chatImagesFolder.isEmpty())
        return std::nullopt;
    QUrl candidate = stored;
    // Only the file name survives from such a URL, so a picture is still found after the folder
    // has moved. A path that ends in a slash has no file name and gives no picture.
    if (stored.toString().contains(FileHelper::chatImagesFolder)) {
        const QString name = QFileInfo(stored.path()).fileName();
        if (name.isEmpty())
            return std::nullopt;
        candidate = QUrl::fromLocalFile(QDir(chatImagesFolder).filePath(name));
    }
    const auto path = FileHelper::acceptedImagePath(candidate, {chatImagesFolder});
    if (!path)
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

QString userTextHead(const QString &content)
{
    qsizetype end = std::min(content.size(), userTextHeadLength);
    int lines = 0;
    for (qsizetype i = 0; i < end; ++i) {
        // With "a" on each of twelve lines the tenth line feed is at index 19, so the first 19
        // characters stay and that line feed is left out.
        if (content[i] == u'\n' && ++lines == 10) {
            end = i;
            break;
        }
    }
    // Not between the two halves of a character outside the BMP.
    if (end < content.size() && end > 0 && content[end - 1].isHighSurrogate())
        --end;
    // Text that fits is returned itself, which shares its data instead of copying it.
    return end == content.size() ? content : content.left(end);
}

} // namespace velmora::ChatRowRules
