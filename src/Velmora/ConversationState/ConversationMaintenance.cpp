// What menus, buttons and sheets change in a conversation besides sending:
// context separators, clearing and deleting messages, pending images, one
// setting at a time, and the title with the system prompt.

#include "Velmora/ConversationState/ConversationState.h"

#include "Foundation/Error.h"
#include "Foundation/UuidText.h"
#include "Velmora/ConversationState/ConversationLogger.h"
#include "Velmora/ConversationState/ConversationMessageStore.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/MessageManager.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Preferences/FileHelper.h"
#include "Velmora/Preferences/UserSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace velmora {

// Adds a separator at the end of the conversation, or takes away the one already there, so
// pressing twice returns to the former state and two separators do not pile up. The check looks at
// the last loaded message.
QCoro::Task<> ConversationState::toggleContextSeparator()
{
    const auto &loaded = messages();
    if (!loaded.empty() && loaded.back()->role() == QStringLiteral("separator")) {
        deleteMessage(loaded.back());
        co_return;
    }
    std::shared_ptr<StoredMessage> separator;
    try {
        separator = MessageManager(m_viewContext).createSeparator(chatId(), false);
        m_viewContext.save();
    } catch (...) {
        // The pointer is still null when the creation itself failed. After a failed save the new
        // row is deleted from the context, so that a later save does not write it.
        if (separator)
            m_viewContext.deleteObject(*separator);
        setErrorMessage(velmora::errorMessage(std::current_exception()));
        setShowError(true);
        co_return;
    }
    // Reached only after the save succeeded, so the list never shows a separator that was not
    // stored.
    m_messagesStore->append(separator);
}

// Clears the stored rows first and then reloads the list, which would otherwise go on holding the
// cleared messages. If clearing fails, the list stays as it was and the error is shown.
QCoro::Task<> ConversationState::clearMessages()
{
    try {
        ConversationManager(m_viewContext).clearMessages(m_conversation.get());
    } catch (...) {
        setErrorMessage(velmora::errorMessage(std::current_exception()));
        setShowError(true);
        co_return;
    }
    QCoro::Task<> loading = m_messagesStore->loadMessages();
    co_await loading;
}

// Returns before anything is removed: the work runs on a later pass of the event loop, so a
// reference to the loaded list, such as the one toggleContextSeparator holds, is not disturbed
// during the call. The captured pointer keeps the message alive until then.
void ConversationState::deleteMessage(std::shared_ptr<StoredMessage> message)
{
    QPointer<ConversationMessageStore> store(m_messagesStore);
    // Leaves the list at once; the store deletes it from the database in a task of its own.
    QTimer::singleShot(0, m_messagesStore, [store, message] {
        if (store)
            store->remove(message);
    });
}

// Turns positions into rows at once, because the list may have shifted by the time the deferred
// deletion runs. Positions outside the loaded list are dropped: 3, 0 and 9 with five messages
// loaded give rows 0 and 3.
void ConversationState::deleteMessages(const QList<int> &positions)
{
    QList<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::shared_ptr<StoredMessage>> rows;
    const auto &loaded = messages();
    for (int position : sorted) {
        if (position >= 0 && size_t(position) < loaded.size())
            rows.push_back(loaded[size_t(position)]);
    }
    QPointer<ManagedObjectContext> context(&m_viewContext);
    // The rows leave the message list with the save that deletes them.
    QTimer::singleShot(0, &m_viewContext, [context, rows] {
        if (!context)
            return;
        try {
            MessageManager(*context).deleteMessages(rows);
        } catch (const StoreError &e) {
            VLOG_WARNING(conversationLogger(), QStringLiteral("Deleting messages failed: %1").arg(e.message()));
        }
    });
}

// All or nothing for opening: the first file that cannot be opened throws before any image is
// saved, so the pending list stays unchanged. The caller has to catch the error.
void ConversationState::readImageFiles(const QList<QUrl> &urls)
{
    QList<QByteArray> images;
    for (const QUrl &url : urls) {
        // A URL that is not a local file gives an empty path here, so it ends in the same error.
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("The file “%1” couldn’t be opened.").arg(QFileInfo(file).fileName()));
        images.append(file.readAll());
    }
    savePendingImages(images);
}

// Decodes each image, has it saved to the chat images folder and adds the resulting URL to the
// pending list. Data that does not decode, or an image that is not saved, is skipped while the
// others go on.
void ConversationState::savePendingImages(const QList<QByteArray> &images)
{
    QList<QUrl> saved;
    for (const QByteArray &data : images) {
        const QImage image = QImage::fromData(data);
        if (image.isNull())
            continue;
        if (const auto url = FileHelper::shared().saveImage(image, FileHelper::BaseDirectory::documents,
                                                             FileHelper::chatImagesFolder, 1024))
            saved.append(*url);
    }
    VLOG_DEBUG(conversationLogger(), QStringLiteral("images %1").arg(saved.size()));
    QList<QUrl> pending = m_pendingImages;
    // Existing entries keep their place and new ones follow without repeats: pending one, two and
    // saved two, three become one, two, three.
    for (const QUrl &url : saved) {
        if (!pending.contains(url))
            pending.append(url);
    }
    setPendingImages(pending);
}

// Changes one setting, in the open conversation's row if there is one and otherwise in the user's
// defaults. The value has to convert to the attribute's type, as QVariant yields zero, false or a
// null id when it cannot.
void ConversationState::setConversationValue(StoredConversation::Attribute attribute, const QVariant &value)
{
    using A = StoredConversation;
    if (m_conversation) {
        StoredConversation &row = *m_conversation;
        switch (attribute) {
        case A::Temperature:
            row.setTemperature(value.toDouble());
            break;
        case A::TrackCount:
            row.setTrackCount(value.toLongLong());
            break;
        case A::Model:
            row.setModel(value.isNull() ? std::nullopt : std::optional<QString>(value.toString()));
            break;
        case A::ProviderID:
            // A value that is no valid id converts to a null one, so it clears the provider just
            // as an empty value does.
            row.setProviderID(value.isNull() || value.toUuid().isNull() ? std::nullopt
                                                                        : std::optional<QUuid>(value.toUuid()));
            break;
        case A::TtsVoice:
            row.setTtsVoice(value.isNull() ? std::nullopt : std::optional<QString>(value.toString()));
            break;
        case A::IsArchived:
            row.setArchived(value.toBool());
            break;
        case A::IsPinned:
            row.setPinned(value.toBool());
            break;
        default:
            row.setPrimitiveValue(attribute, value);
            break;
        }
        try {
            m_viewContext.save();
        } catch (const StoreError &e) {
            // A failed save is only logged; the row in memory keeps the new value.
            VLOG_WARNING(conversationLogger(),
                         QStringLiteral("Saving a conversation setting failed: %1").arg(e.message()));
        }
    } else {
        switch (attribute) {
        case A::Temperature:
            m_userSettings.setDefaultTemperature(value.toDouble());
            break;
        case A::TrackCount:
            m_userSettings.setDefaultContextMessages(value.toInt());
            break;
        case A::Model:
            // Unlike in a conversation, where an empty value clears the model, the default model
            // stays as it is.
            if (!value.isNull())
                m_userSettings.setDefaultModel(value.toString());
            break;
        case A::ProviderID:
            m_userSettings.setDefaultProviderID(value.isNull() || value.toUuid().isNull()
                                                    ? QString()
                                                    : uuidText(value.toUuid()));
            break;
        case A::TtsVoice:
            if (!value.isNull())
                m_userSettings.setDefaultSpeechVoice(value.toString());
            break;
        // Attributes without a user default, such as pinned or archived, are ignored when no
        // conversation is open.
        default:
            break;
        }
    }
    // Goes up on every call, even when the save failed or the attribute was ignored, so a change
    // of version does not prove that a value was stored.
    setConversationVersion(m_conversationVersion + 1);
}

// Works on the casual chat too, by first creating a conversation to hold the title and prompt.
void ConversationState::updateTitleAndSystemPrompt(const QString &title, const QString &systemPrompt)
{
    if (!m_conversation)
        createConversation();
    // Creation may leave no conversation behind; then there is nothing to write to.
    if (!m_conversation)
        return;
    m_conversation->setTitle(title);
    m_conversation->setSystemPrompt(systemPrompt);
    try {
        m_viewContext.save();
    } catch (...) {
        // The row in memory keeps the new title and prompt although the save failed.
        setErrorMessage(velmora::errorMessage(std::current_exception()));
        setShowError(true);
    }
}

} // namespace velmora
