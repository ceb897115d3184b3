#pragma once

#include "Velmora/Persistence/FetchRequest.h"
#include "Velmora/Persistence/ManagedObject.h"

namespace velmora {

class StoredMessage;
class ManagedObjectContext;

// Entity "Conversation": one chat or one prompt template. Messages belong to it
// by value: their chatId is its id.
class StoredConversation : public ManagedObject {
    Q_OBJECT
public:
    enum Attribute {
        Id, Title, SystemPrompt, Model, ProviderID, Template, Placeholder, TrackCount, Temperature, CreatedAt,
        UpdatedAt, IsPinned, IsArchived, LastMessageId, LastMessagePreview, SystemIcon, Shortcut, TtsVoice,
        Draft, EmojiIcon, IsKeyboardSelected,
    };

    static const EntityDescription &entityDescription();
    static FetchRequest fetchRequest() { return FetchRequest{&entityDescription()}; }
    // Conversations with activity (updatedAt != 0), optionally only archived or
    // only not archived ones; pinned first, then the most recently updated.
    static FetchRequest historyRequest(std::optional<bool> archived = std::nullopt,
                                       std::optional<int> limit = std::nullopt);
    // Conversations with a non-empty system prompt that are not archived, in
    // the order of the history.
    static FetchRequest promptTemplatesRequest(std::optional<int> limit = std::nullopt);
    // The conversation with this id; none for a null id, when no row has it,
    // or when the store cannot be read.
    static std::shared_ptr<StoredConversation> withId(ManagedObjectContext &context, const QUuid &id);

    std::optional<QUuid> id() const { return uuidValue(Id); }
    void setId(const std::optional<QUuid> &value) { setUuidValue(Id, value); }
    std::optional<QString> title() const { return stringValue(Title); }
    // Stored on one line: line breaks (and the white space around them) become one space.
    void setTitle(const std::optional<QString> &value);
    std::optional<QString> systemPrompt() const { return stringValue(SystemPrompt); }
    void setSystemPrompt(const std::optional<QString> &value) { setStringValue(SystemPrompt, value); }
    std::optional<QString> model() const { return stringValue(Model); }
    void setModel(const std::optional<QString> &value) { setStringValue(Model, value); }
    std::optional<QUuid> providerID() const { return uuidValue(ProviderID); }
    void setProviderID(const std::optional<QUuid> &value) { setUuidValue(ProviderID, value); }
    std::optional<QString> templateText() const { return stringValue(Template); }
    void setTemplateText(const std::optional<QString> &value) { setStringValue(Template, value); }
    std::optional<QString> placeholder() const { return stringValue(Placeholder); }
    void setPlaceholder(const std::optional<QString> &value) { setStringValue(Placeholder, value); }
    // How many of the newest messages are sent as context; negative: the default count.
    qint64 trackCount() const { return integerValue(TrackCount); }
    void setTrackCount(qint64 value) { setIntegerValue(TrackCount, value); }
    double temperature() const { return doubleValue(Temperature); }
    void setTemperature(double value) { setDoubleValue(Temperature, value); }
    // Seconds since 1970.
    qint64 createdAt() const { return integerValue(CreatedAt); }
    void setCreatedAt(qint64 value) { setIntegerValue(CreatedAt, value); }
    // Seconds since 1970 of the latest activity; 0 keeps the conversation out of the history.
    qint64 updatedAt() const { return integerValue(UpdatedAt); }
    void setUpdatedAt(qint64 value) { setIntegerValue(UpdatedAt, value); }
    bool isPinned() const { return boolValue(IsPinned); }
    void setPinned(bool value) { setBoolValue(IsPinned, value); }
    bool isArchived() const { return boolValue(IsArchived); }
    void setArchived(bool value) { setBoolValue(IsArchived, value); }
    std::optional<QUuid> lastMessageId() const { return uuidValue(LastMessageId); }
    void setLastMessageId(const std::optional<QUuid> &value) { setUuidValue(LastMessageId, value); }
    std::optional<QString> lastMessagePreview() const { return stringValue(LastMessagePreview); }
    void setLastMessagePreview(const std::optional<QString> &value) { setStringValue(LastMessagePreview, value); }
    std::optional<QString> systemIcon() const { return stringValue(SystemIcon); }
    void setSystemIcon(const std::optional<QString> &value) { setStringValue(SystemIcon, value); }
    std::optional<QString> shortcut() const { return stringValue(Shortcut); }
    void setShortcut(const std::optional<QString> &value) { setStringValue(Shortcut, value); }
    std::optional<QString> ttsVoice() const { return stringValue(TtsVoice); }
    void setTtsVoice(const std::optional<QString> &value) { setStringValue(TtsVoice, value); }

    // The title as shown (shownTitle), or the localized "New Chat" when nothing is left.
    QString displayTitle() const;
    // A title as every place shows it (window, title bar, sidebar, menu-bar
    // item, menus): one line, trimmed, and cut after shownTitleLength
    // user-perceived characters with "…". The stored title stays whole.
    static constexpr int shownTitleLength = 60;
    static QString shownTitle(const QString &title);
    // The text on one line: every run of white space that holds a line break becomes one space.
    static QString singleLine(const QString &text);
    // Whether the system prompt has more than white space.
    bool hasSystemPrompt() const;
    // Stamps the conversation with its newest message: its id, a preview of the
    // first 100 characters (grapheme clusters) of its content, and now as
    // updatedAt. Does not save.
    void updateLastMessage(const StoredMessage &message);
    // One of the values updateLastMessage stamps: a window and its title show none of them.
    static bool stampsLastMessage(int attribute)
    {
        return attribute == LastMessageId || attribute == LastMessagePreview || attribute == UpdatedAt;
    }

private:
    friend class ManagedObject;
    StoredConversation();
};

} // namespace velmora
