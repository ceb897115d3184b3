/*
 * Hands QML pages the objects and sample rows they show, taking records from MockData and services
 * from PreviewEnvironment, which each live behind a shared() accessor. The sample chat is built on
 * first read and kept by this object, while casual chats and input bars are made anew per call and
 * handed to the JavaScript engine. Lines written by pages go to a process-wide sink or, when that
 * is empty, to standard output. Sample records are flattened into string maps, so a page needs no
 * persistence types.
 */
#include "Velmora/PreviewSupport/Preview.h"

#include "Velmora/ChatInputBar/BottomBarModel.h"
#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/PreviewSupport/MockData.h"
#include "Velmora/PreviewSupport/PreviewEnvironment.h"

#include <QJSEngine>

#include <cstdio>

namespace velmora::preview {

namespace {

// A function-local static, so the sink exists from its first use whichever caller comes first. It
// is returned by reference because setLineSink() assigns through it.
Preview::LineSink &lineSink()
{
    static Preview::LineSink sink;
    return sink;
}

QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

QString statusName(ToolMessage::Status status)
{
    // Indexed by the numeric value of the status, so the entries must keep the order of the enum
    // and gain one whenever it does.
    static const char *const names[] = {"need_user_confirmation", "user_rejected", "user_approved",
                                        "running", "finished", "failed"};
    return QString::fromLatin1(names[int(status)]);
}

} // namespace

Preview::Preview(QObject *parent) : QObject(parent) {}

Preview::~Preview() = default;

QObject *Preview::sampleChat()
{
    // Built once, since the property is declared CONSTANT and each read must give the same chat.
    if (!m_sampleChat) {
        MockData &data = MockData::shared();
        m_sampleChat = PreviewEnvironment::shared().newChat(data.conversation, data.context(), true, false);
        // m_sampleChat deletes the chat, so the engine's garbage collector is told to leave it
        // alone.
        QJSEngine::setObjectOwnership(m_sampleChat.get(), QJSEngine::CppOwnership);
    }
    return m_sampleChat.get();
}

QObject *Preview::newCasualChat()
{
    MockData &data = MockData::shared();
    auto chat = PreviewEnvironment::shared().newChat(nullptr, data.context(), false, true);
    // release() below leaves no C++ owner; from then on the garbage collector deletes the chat
    // once no script or binding refers to it.
    QJSEngine::setObjectOwnership(chat.get(), QJSEngine::JavaScriptOwnership);
    return chat.release();
}

BottomBarModel *Preview::newInputBar()
{
    auto bar = PreviewEnvironment::shared().newInputBar();
    QJSEngine::setObjectOwnership(bar.get(), QJSEngine::JavaScriptOwnership);
    return bar.release();
}

bool Preview::supports(const QString &provider, const QString &model, const QString &capability) const
{
    // The string is matched against the enum's raw names. A name that matches none falls through
    // to false, and a capability the rules give no answer for becomes false through value_or.
    for (const ModelCapabilityName name : allModelCapabilityNames()) {
        if (caseName(name) == capability)
            return PreviewEnvironment::shared().capabilities().supports(provider, model, name).value_or(false);
    }
    return false;
}

void Preview::writeLine(const QString &line)
{
    if (lineSink()) {
        lineSink()(line);
        return;
    }
    // Flushed after each line because stdout is block-buffered when it is a pipe or a file, and a
    // reader would otherwise see the line late.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void Preview::setLineSink(LineSink sink)
{
    lineSink() = std::move(sink);
}

QVariantList Preview::sampleRecords() const
{
    MockData &data = MockData::shared();
    QVariantList rows;
    auto conversationRow = [](const QString &name, const std::shared_ptr<StoredConversation> &row) {
        return QVariantMap{{QStringLiteral("kind"), QStringLiteral("conversation")},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("title"), text(row->title())},
                           {QStringLiteral("id"), row->id() ? row->id()->toString(QUuid::WithoutBraces) : QString()}};
    };
    rows.append(conversationRow(QStringLiteral("conversation"), data.conversation));
    rows.append(conversationRow(QStringLiteral("toolCallConversation"), data.toolCallConversation));
    try {
        FetchRequest request = StoredMessage::fetchRequest();
        request.predicate = Predicate::equal("chatId", QVariant::fromValue(*data.toolCallConversation->id()));
        // The front row of this order is the zero point of the times below: messages made at 1000
        // and 1250 show as "+0 ms" and "+250 ms".
        request.sortDescriptors = {{"createdAt", true}};
        const auto messages = data.context().fetch<StoredMessage>(request);
        const qint64 start = messages.empty() ? 0 : messages.front()->createdAt();
        for (const auto &message : messages) {
            const QList<ToolCall> calls = message->toolCalls();
            QString detail;
            // A tool record takes precedence over the message text: status finished with output
            // "42" gives "finished: 42", without output just "finished". Both values go into one
            // arg() call, so a "%1" inside the output is not substituted again.
            if (const auto record = message->toolMessage())
                detail = QStringLiteral("%1%2").arg(
                    statusName(record->status),
                    record->output ? QStringLiteral(": ") + *record->output : QString());
            else
                detail = text(message->content());
            // Only the first tool call is shown, as name and arguments with a space between; a
            // message without calls gets an empty string.
            rows.append(QVariantMap{
                {QStringLiteral("kind"), QStringLiteral("message")},
                {QStringLiteral("role"), text(message->role())},
                {QStringLiteral("content"), detail},
                {QStringLiteral("model"), text(message->model())},
                {QStringLiteral("call"), calls.isEmpty() ? QString()
                                                         : text(calls.first().function.name) + QLatin1Char(' ') +
                                                               text(calls.first().function.arguments)},
                {QStringLiteral("thread"), message->threadId() ? QStringLiteral("row 2") : QString()},
                {QStringLiteral("time"), QStringLiteral("+%1 ms").arg(message->createdAt() - start)}});
        }
    } catch (const StoreError &) {
        // The page shows the conversations alone.
    }
    return rows;
}

} // namespace velmora::preview
