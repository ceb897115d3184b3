#include "Velmora/Persistence/StoredConversation.h"

#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreTime.h"
#include "Velmora/Persistence/StoredMessage.h"

#include <QTextBoundaryFinder>

namespace velmora {

namespace {
constexpr int previewLength = 100;

// The first count user-perceived characters of text.
QString graphemePrefix(const QString &text, int count)
{
    if (text.size() <= count)
        return text; // every grapheme cluster is at least one code unit
    // Counting clusters rather than code units keeps an accent or emoji part with its base: for
    // "e" plus a combining accent, then "xy", and count 2, the boundaries are 2 and 3, so three
    // code units are returned.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    qsizetype end = 0;
    while (clusters < count) {
        const qsizetype next = finder.toNextBoundary();
        // The text ran out before count clusters were found, so it is short enough to keep whole.
        if (next < 0)
            return text;
        end = next;
        ++clusters;
    }
    return text.left(end);
}
} // namespace

StoredConversation::StoredConversation() : ManagedObject(entityDescription()) {}

const EntityDescription &StoredConversation::entityDescription()
{
    using T = AttributeType;
    // The order must match enum Attribute, whose values serve as positions in this list: Title is
    // 1 and UpdatedAt is 10. Inserting an entry in only one of the two shifts every later accessor
    // to the wrong column.
    static const EntityDescription entity{
        "Conversation",
        0,
        {
            {"id", T::Uuid},
            {"title", T::String},
            {"systemPrompt", T::String},
            {"model", T::String},
            {"providerID", T::Uuid},
            {"template", T::String},
            {"placeholder", T::String},
            {"trackCount", T::Integer64},
            {"temperature", T::Double},
            {"createdAt", T::Integer64},
            {"updatedAt", T::Integer64},
            {"isPinned", T::Boolean},
            {"isArchived", T::Boolean},
            {"lastMessageId", T::Uuid},
            {"lastMessagePreview", T::String},
            {"systemIcon", T::String},
            {"shortcut", T::String},
            {"ttsVoice", T::String},
            {"draft", T::String},
            {"emojiIcon", T::String},
            {"isKeyboardSelected", T::Boolean},
        },
        &ManagedObject::create<StoredConversation>,
    };
    return entity;
}

std::shared_ptr<StoredConversation> StoredConversation::withId(ManagedObjectContext &context, const QUuid &id)
{
    if (id.isNull())
        return nullptr;
    FetchRequest request = fetchRequest();
    request.predicate = Predicate::equal("id", id);
    try {
        return context.fetchFirst<StoredConversation>(request);
    } catch (const std::exception &) {
        // A failed read ends like a missing row, so callers cannot tell the two apart.
        return nullptr;
    }
}

FetchRequest StoredConversation::historyRequest(std::optional<bool> archived, std::optional<int> limit)
{
    FetchRequest request = fetchRequest();
    request.predicate = Predicate::notEqual("updatedAt", qlonglong(0));
    // This tests whether a choice was given, not its value: false still narrows to unarchived
    // rows, and only an unset option lists both kinds.
    if (archived)
        request.predicate = request.predicate && Predicate::equal("isArchived", *archived);
    request.sortDescriptors = {{"isPinned", false}, {"updatedAt", false}};
    request.fetchLimit = limit;
    return request;
}

FetchRequest StoredConversation::promptTemplatesRequest(std::optional<int> limit)
{
    FetchRequest request = fetchRequest();
    request.predicate = Predicate::isNotNull("systemPrompt") && Predicate::notEqual("systemPrompt", QStringLiteral(""))
        && Predicate::equal("isArchived", false);
    request.sortDescriptors = {{"isPinned", false}, {"updatedAt", false}};
    request.fetchLimit = limit;
    return request;
}

namespace {

// The spaces around a break that go with it: tab, line feed, line and form
// tabulation, carriage return and space.
bool isBreakSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool isBreak(QChar c)
{
    return (c >= u'\n' && c <= u'\r' && c != u'\t') || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85);
}

} // namespace

QString StoredConversation::singleLine(const QString &text)
{
    // Each break (line feed, carriage return, line and paragraph separators,
    // next line, line and form tabulation) with the spaces around it becomes
    // one space; a run of spaces and breaks is one break. A plain scan: the
    // sidebar's titles pass here before the first frame. Text that is not
    // valid UTF-16 is left as it is, as a regular expression leaves it.
    if (!text.isValidUtf16())
        return text;
    QString line;
    line.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        qsizetype runEnd = i;
        bool breakInRun = false;
        while (runEnd < size && isBreakSpace(text[runEnd])) {
            breakInRun = breakInRun || isBreak(text[runEnd]);
            ++runEnd;
        }
        if (runEnd < size && isBreak(text[runEnd])) {
            // A break that is no space (U+2028, U+2029, U+0085) ends the
            // run, and takes the spaces after it.
            line += u' ';
            i = runEnd + 1;
            while (i < size && isBreakSpace(text[i]))
                ++i;
        } else if (breakInRun) {
            line += u' ';
            i = runEnd;
        } else if (runEnd > i) {
            line += QStringView(text).mid(i, runEnd - i);
            i = runEnd;
        } else {
            line += text[i];
            ++i;
        }
    }
    return line;
}

void StoredConversation::setTitle(const std::optional<QString> &value)
{
    setStringValue(Title, value ? std::optional<QString>(singleLine(*value)) : std::nullopt);
}

QString StoredConversation::shownTitle(const QString &title)
{
    // Titles stored before they were kept on one line may still hold breaks.
    const QString line = singleLine(title).trimmed();
    const QString cut = graphemePrefix(line, shownTitleLength);
    // A shorter cut means something was dropped: 61 letters give 60 plus the ellipsis, while 60
    // come back unchanged. Trimming again avoids a space before the ellipsis.
    return cut.size() < line.size() ? cut.trimmed() + QChar(0x2026) : line;
}

QString StoredConversation::displayTitle() const
{
    const QString shown = shownTitle(title().value_or(QString()));
    if (shown.isEmpty())
        return tr("New Chat");
    return shown;
}

bool StoredConversation::hasSystemPrompt() const
{
    return !systemPrompt().value_or(QString()).trimmed().isEmpty();
}

void StoredConversation::updateLastMessage(const StoredMessage &message)
{
    setLastMessageId(message.id());
    // Missing content is stored as an empty preview, not as null. The three attributes set here
    // are the ones stampsLastMessage names, so keep both in step.
    setLastMessagePreview(graphemePrefix(message.content().value_or(QStringLiteral("")), previewLength));
    setUpdatedAt(storeSecondsNow());
}

} // namespace velmora
