// A new conversation is named, and given an icon, by its own model. Neither
// request leaves the machine before a reply was stored in the conversation
// and the user has agreed to share data with the provider.

#include "Velmora/ConversationState/ConversationState.h"

#include "Foundation/Error.h"
#include "LLMClients/LLMClient.h"
#include "LLMClients/StreamAdapters.h"
#include "Velmora/AppShell/PlatformHelpers.h"
#include "Velmora/ConversationState/ConversationLogger.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/LLMRouter.h"

namespace velmora {

namespace {

// Ends with an opening triple quote that titlePrompt() closes after the user's text, so the two
// have to be changed together.
const QString &titleInstruction()
{
    static const QString text = QStringLiteral(
        "Create a simple and clear title based on user content. If the language is Chinese, Japanese or Korean, the "
        "title should be within 15 characters; if it is English, French, German, Latin and other Western languages, "
        "the number of title characters should not exceed 30. The title should be the same as the language entered "
        "by the user. After the line break is the content entered by the user. output the title without any prefix "
        "or suffix.\n\n\n\n\nUser Text: \"\"\"\n");
    return text;
}

// The text is written as escaped UTF-8 bytes, hence fromUtf8; it is converted once, on the first
// call.
const QString &iconInstruction()
{
    static const QString text = QString::fromUtf8(
        "\xe8\xaf\xb7\xe4\xb8\xba\xe4\xb8\x8b\xe9\x9d\xa2\xe8\xbf\x99\xe5\x8f\xa5\xe8\xaf\x9d\xe9\x80\x89\xe4\xb8\x80"
        "\xe4\xb8\xaa SF Symbol\xef\xbc\x8c\xe4\xb8\x8d\xe8\xa6\x81\xe5\x9b\x9e\xe7\xad\x94\xe5\xa4\x9a\xe4\xbd\x99\xe7"
        "\x9a\x84\xe5\x86\x85\xe5\xae\xb9\xef\xbc\x8c\xe5\x8f\xaa\xe5\x9b\x9e\xe5\xa4\x8d SF Symbol \xe7\x9a\x84\xe5"
        "\x90\x8d\xe5\xad\x97:\n\n\n\n\n");
    return text;
}

// The trimmed text, cut after promptTextLength characters (never between
// the two halves of a character outside the BMP).
QString promptText(const QString &text)
{
    QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.size() > ConversationState::promptTextLength) {
        // With a limit of 10 and a surrogate pair at indexes 9 and 10, end drops to 9 and the pair
        // is left out whole.
        qsizetype end = ConversationState::promptTextLength;
        if (trimmed[end - 1].isHighSurrogate())
            --end;
        // The cut can leave white space at the new end, so the text is trimmed a second time.
        trimmed = trimmed.left(end).trimmed();
    }
    return trimmed.toString();
}

} // namespace

QString ConversationState::titlePrompt(const QString &text)
{
    return titleInstruction() + promptText(text) + QStringLiteral("\n\"\"\"");
}

QString ConversationState::iconPrompt(const QString &text)
{
    return iconInstruction() + promptText(text);
}

// Asks the view context for a count instead of going by messages(). A failed count reads as no
// reply, so a store that cannot be read keeps both requests from being sent.
bool ConversationState::holdsStoredReply() const
{
    if (!m_conversation || !m_conversation->id())
        return false;
    FetchRequest request = StoredMessage::fetchRequest();
    request.predicate = Predicate::equal("chatId", m_conversation->id())
        && Predicate::equal("role", QStringLiteral("assistant"));
    try {
        return m_viewContext.count(request) > 0;
    } catch (const StoreError &) {
        return false;
    }
}

// Uses m_conversation without a check, so callers test it first, as both generators do. An empty
// provider list, or an exception while the router is loaded or asked, gives nullopt, and the
// caller then sends nothing.
std::optional<LLMProvider> ConversationState::titleProvider() const
{
    try {
        const LLMRouter router = loadRouter();
        if (router.providers().isEmpty())
            return std::nullopt;
        return router.provider(model(), m_conversation->providerID());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Does its checks before the first co_await, streams the reply, then checks again before writing,
// because the conversation can change during the wait. A request that fails is logged and leaves
// the conversation untitled.
QCoro::Task<> ConversationState::generateTitle(std::optional<QString> text)
{
    if (!m_conversation || m_conversation->title() || !text || text->trimmed().isEmpty())
        co_return;
    if (!holdsStoredReply())
        co_return;
    // Consent is asked for a particular provider, so the provider has to be settled first; the
    // client is made only after both checks pass.
    const auto provider = titleProvider();
    if (!provider || !mayShareWith(*provider))
        co_return;
    const auto client = m_services.makeClient ? m_services.makeClient(*provider) : provider->settings.makeClient();
    // This object may be gone by the time the reply arrives. What is needed after the wait is
    // therefore held in locals: the conversation by shared pointer, the context by a QPointer that
    // turns null. Code after the first co_await must not touch members.
    const std::shared_ptr<StoredConversation> conversation = m_conversation;
    QPointer<ManagedObjectContext> context(&m_viewContext);
    const QString model = conversation->model().value_or(m_userSettings.defaultModel());
    VLOG_DEBUG(conversationLogger(), QStringLiteral("send to get title..."));

    SharedText held;
    try {
        QCoro::Task<EventChannel<StreamEvent>> starting =
            client->stream(model, {ChatMessage::user(titlePrompt(*text))}, conversation->temperature());
        EventChannel<StreamEvent> events = co_await starting;
        EventChannel<StreamChunk> chunks = chunkStream(std::move(events));
        while (std::optional<StreamChunk> chunk = co_await chunks.next()) {
            // completed carries the whole text so far, so it replaces held and is not appended to
            // it.
            held = chunk->completed;
            // Stops reading a model that rambles on, but does not shorten what came: if held grows
            // from 190 to 215, the loop ends and all 215 go into the title.
            if (held.size() > 200)
                break;
        }
    } catch (...) {
        VLOG_WARNING(conversationLogger(), QStringLiteral("error ") + velmora::errorMessage(std::current_exception()));
        co_return;
    }
    const QString title = held.toString().trimmed();
    // A title set during the wait wins over the generated one, and an empty reply leaves the
    // conversation untitled.
    if (!context || conversation->isDeleted() || conversation->title() || title.isEmpty())
        co_return;
    conversation->setTitle(title);
    try {
        context->save();
    } catch (const StoreError &) {
        // The title stays set in memory.
    }
}

// Works like generateTitle(), with stricter conditions at the start. It does nothing once a title
// is set, so it has to be started before the title is stored; a title that arrives while the icon
// request is under way does not stop it.
QCoro::Task<> ConversationState::generateIcon(std::optional<QString> text)
{
    // Limits the icon to the start of a chat: a question and its answer make two messages and
    // pass, a third message ends it.
    if (!m_conversation || m_conversation->systemIcon() || messages().size() > 2 || m_conversation->title())
        co_return;
    const auto provider = titleProvider();
    if (!provider || !text || text->trimmed().isEmpty())
        co_return;
    if (!holdsStoredReply() || !mayShareWith(*provider))
        co_return;
    const auto client = m_services.makeClient ? m_services.makeClient(*provider) : provider->settings.makeClient();
    const std::shared_ptr<StoredConversation> conversation = m_conversation;
    QPointer<ManagedObjectContext> context(&m_viewContext);
    const QString model = conversation->model().value_or(m_userSettings.defaultModel());
    // Chosen before the wait and kept in a local, so the check at the end does not need
    // m_services.
    const auto isSymbol = m_services.isSymbolAvailable ? m_services.isSymbolAvailable
                                                       : std::function<bool(const QString &)>(isSystemSymbolAvailable);
    VLOG_DEBUG(conversationLogger(), QStringLiteral("send to get icon..."));

    SharedText held;
    try {
        QCoro::Task<EventChannel<StreamEvent>> starting =
            client->stream(model, buildChatMessages(iconPrompt(*text)), conversation->temperature());
        EventChannel<StreamEvent> events = co_await starting;
        EventChannel<StreamChunk> chunks = chunkStream(std::move(events));
        // Reads the reply to its end, with no length limit as for the title; text that is too long
        // to be a symbol name is left to the isSymbol check.
        while (std::optional<StreamChunk> chunk = co_await chunks.next())
            held = chunk->completed;
    } catch (...) {
        VLOG_WARNING(conversationLogger(), QStringLiteral("error ") + velmora::errorMessage(std::current_exception()));
        co_return;
    }
    const QString symbol = held.toString().trimmed();
    // The reply must be the bare name once trimmed. Anything isSymbol does not accept, such as a
    // name inside a sentence, leaves the icon as it was.
    if (!context || conversation->isDeleted() || !isSymbol(symbol))
        co_return;
    conversation->setSystemIcon(symbol);
    // As with the title, a failed save is passed over and the icon stays set on the conversation
    // object.
    try {
        context->save();
    } catch (const StoreError &) {
    }
}

} // namespace velmora
