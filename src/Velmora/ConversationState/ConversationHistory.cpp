// The context of a request: read from the store, never from the page the
// message list happens to have loaded, so a conversation reopened with only
// its newest page showing is still sent with its whole context window.

#include "Velmora/ConversationState/ConversationState.h"

#include "Foundation/Error.h"
#include "Velmora/ConversationState/ConversationLogger.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Preferences/FileHelper.h"
#include "Velmora/Providers/ConversationModel.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <algorithm>

namespace velmora {

namespace {

// A row without a role reads as an empty string, which equals none of the role names compared
// below.
QString roleOf(const StoredMessage &message)
{
    return message.role().value_or(QString());
}

// The conversation's rows newest first, fetched a batch at a time; visit
// returns false to stop. A failed fetch ends the walk.
template<typename Visit>
void walkNewestFirst(ManagedObjectContext &context, const std::optional<QUuid> &chatId, int batch, Visit visit)
{
    FetchRequest request = StoredMessage::fetchRequest();
    request.predicate = Predicate::equal("chatId", chatId);
    request.sortDescriptors = {{"createdAt", false}};
    // At least one, because with a limit of zero an empty result would not count as a short batch
    // and the loop would never end.
    request.fetchLimit = std::max(batch, 1);
    try {
        for (;;) {
            const auto rows = context.fetch<StoredMessage>(request);
            for (const auto &row : rows) {
                if (!visit(row))
                    return;
            }
            // A short batch means the rows are used up. When the total is an exact multiple, one
            // more, empty fetch ends the walk: 32 rows in batches of 16 take three fetches.
            if (int(rows.size()) < *request.fetchLimit)
                return;
            request.fetchOffset += int(rows.size());
        }
    } catch (const StoreError &e) {
        // Rows visited before the failure stay with the caller, so its result may be shorter than
        // the conversation but is still in order.
        VLOG_WARNING(conversationLogger(), QStringLiteral("Reading the conversation failed: %1").arg(e.message()));
    }
}

} // namespace

std::shared_ptr<StoredMessage> ConversationState::newestMessage(const QString &role) const
{
    std::shared_ptr<StoredMessage> newest;
    // Without a role the first row is the answer, so one row is fetched; with a role the walk may
    // have to pass others first. The result stays null when nothing matches.
    walkNewestFirst(m_viewContext, chatId(), role.isEmpty() ? 1 : 32, [&](const std::shared_ptr<StoredMessage> &row) {
        if (!role.isEmpty() && roleOf(*row) != role)
            return true;
        newest = row;
        return false;
    });
    return newest;
}

// Collects rows newest first, then reverses them, so the caller gets them oldest first. With a
// limit of 2 and the newest rows user, assistant, tool, assistant, the limit rises to 3, the tool
// row is taken uncounted, and all four rows are returned.
std::vector<std::shared_ptr<StoredMessage>> ConversationState::contextMessages() const
{
    std::vector<std::shared_ptr<StoredMessage>> taken;
    int limit = contextMessageLimit();
    int counted = 0;
    bool first = true;
    // Tool results do not count, so a batch a little larger than the limit
    // usually reads the whole window at once.
    walkNewestFirst(m_viewContext, chatId(), limit + 16, [&](const std::shared_ptr<StoredMessage> &row) {
        const QString role = roleOf(*row);
        // A user message at the very end does not use up the window: it raises the limit by one,
        // so the earlier context keeps its full size.
        if (first && role == QLatin1String("user"))
            ++limit;
        first = false;
        // A separator ends the context and is not part of it. The count matters here only for a
        // limit of zero, where nothing is taken unless the newest row is the user's.
        if (counted >= limit || role == QLatin1String("separator"))
            return false;
        taken.push_back(row);
        if (role != QLatin1String("tool"))
            ++counted;
        // Stops right after the last counted row, so reaching the limit never leaves a tool result
        // as the oldest row, cut off from the message before it.
        return counted < limit;
    });
    std::reverse(taken.begin(), taken.end());
    return taken;
}

QString ConversationState::contextCountText() const
{
    const int limit = contextMessageLimit();
    int count = 0;
    walkNewestFirst(m_viewContext, chatId(), limit + 1, [&](const std::shared_ptr<StoredMessage> &row) {
        if (roleOf(*row) == QLatin1String("separator"))
            return false;
        ++count;
        return count < limit;
    });
    // A full window shows the limit alone: with a limit of 10, four rows since the last separator
    // give "4/10", and ten or more give "10".
    if (count >= limit)
        return QString::number(limit);
    return QStringLiteral("%1/%2").arg(count).arg(limit);
}

// Puts the request together in a fixed order: system prompt, stored context, the trimmed input
// field, then the given text. Blank parts are left out. Pending images travel with the given text
// only, and a file that is not accepted or cannot be opened is skipped without failing the
// request.
QList<ChatMessage> ConversationState::buildChatMessages(const std::optional<QString> &text) const
{
    QList<ChatMessage> messages;
    if (m_conversation) {
        const QString prompt = m_conversation->systemPrompt().value_or(QString()).trimmed();
        if (!prompt.isEmpty())
            messages.append(ChatMessage::system(prompt));
    }
    for (const auto &row : contextMessages()) {
        // A row that yields no chat message is left out.
        if (auto message = chatMessage(*row))
            messages.append(std::move(*message));
    }
    const QString input = m_input.trimmed();
    if (!input.isEmpty())
        messages.append(ChatMessage::user(input));
    if (text) {
        const QString trimmed = text->trimmed();
        if (!trimmed.isEmpty()) {
            QList<QByteArray> images;
            for (const QUrl &url : m_pendingImages) {
                // Only the application's own image files are read, as for stored messages.
                const auto path = FileHelper::acceptedImagePath(url);
                if (!path)
                    continue;
                QFile file(*path);
                if (file.open(QIODevice::ReadOnly))
                    images.append(file.readAll());
            }
            messages.append(ChatMessage(ChatMessage::Role::user, trimmed,
                                        images.isEmpty() ? std::nullopt : std::optional<QList<QByteArray>>(images)));
        }
    }
    return messages;
}

QList<ChatMessage> ConversationState::adaptMessagesForModel(const QList<ChatMessage> &messages) const
{
    // Merging happens only for a built-in model that asks for it; without a conversation, or with
    // a model name that is not built in, the list goes back unchanged.
    if (!m_conversation || !m_conversation->model())
        return messages;
    const auto builtIn = ConversationModel::fromRawValue(*m_conversation->model());
    if (!builtIn || !builtIn->requiresMessageAdaptation())
        return messages;
    return ChatMessage::mergingConsecutiveRoles(messages);
}

void ConversationState::addCurrentTimeNote(QList<ChatMessage> &messages)
{
    const QString note = QStringLiteral("Current Time: %1, timezone: %2")
                             .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                                  QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    // Extends a leading system message, where buildChatMessages puts the prompt, so the note does
    // not add a second one. Only the first message is looked at.
    if (!messages.isEmpty() && messages.first().role == ChatMessage::rawValue(ChatMessage::Role::system)) {
        ChatMessage &system = messages.first();
        system.setText(system.text() + QStringLiteral("\n\n") + note);
    } else {
        messages.prepend(ChatMessage::system(note));
    }
}

} // namespace velmora
