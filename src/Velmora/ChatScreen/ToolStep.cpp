/*
 * Presents one stored tool message to its view. The getters read the message afresh on each call,
 * so the only state kept here is m_runRequested, which covers the time between a click and the
 * stored status moving on. Changes of the message arrive through its changed signal and are passed
 * on as changed(). run() sets the flag, announces it and hands the call to ToolMessageHelper.
 */
#include "Velmora/ChatScreen/ToolStep.h"

#include "Foundation/UuidText.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Tools/ToolMessageHelper.h"

namespace velmora {

ToolStep::ToolStep(std::shared_ptr<StoredMessage> message, ManagedObjectContext &context, ToolService &tools,
                   NotificationBus *bus, QObject *parent)
    : QObject(parent), m_message(std::move(message)), m_context(&context), m_tools(tools), m_bus(bus)
{
    // The flag is cleared before changed() goes out, so that views reading runEnabled in response
    // see the new state.
    connect(m_message.get(), &ManagedObject::changed, this, [this] {
        // A run that has moved the step on gives the button back to the status.
        if (m_runRequested && !awaitingConfirmationStored())
            m_runRequested = false;
        Q_EMIT changed();
    });
}

QString ToolStep::messageId() const
{
    const auto id = m_message->id();
    return uuidText(id);
}

QString ToolStep::name() const
{
    const auto calls = m_message->toolCalls();
    // Only the first call of the message is presented, here and in the arguments.
    return calls.isEmpty() ? QString() : calls.first().function.name.value_or(QString());
}

bool ToolStep::hasToolCall() const
{
    return !m_message->toolCalls().isEmpty();
}

QVariant ToolStep::arguments() const
{
    const auto calls = m_message->toolCalls();
    if (calls.isEmpty() || !calls.first().function.arguments)
        return {};
    return *calls.first().function.arguments;
}

bool ToolStep::showsArgumentsToggle() const
{
    const auto calls = m_message->toolCalls();
    return !calls.isEmpty() && ChatRowRules::showsArgumentsToggle(calls.first().function.arguments);
}

bool ToolStep::awaitingConfirmationStored() const
{
    const auto toolMessage = m_message->toolMessage();
    return toolMessage && toolMessage->status == ToolMessage::Status::need_user_confirmation;
}

bool ToolStep::awaitingConfirmation() const
{
    return awaitingConfirmationStored();
}

ToolStep::Indicator ToolStep::indicator() const
{
    // The cast goes by number, so the values stepIndicator returns must be numbered like
    // Indicator.
    return Indicator(ChatRowRules::stepIndicator(m_message->toolMessage()));
}

QVariant ToolStep::output() const
{
    const auto toolMessage = m_message->toolMessage();
    if (!toolMessage || !toolMessage->output)
        return {};
    return *toolMessage->output;
}

bool ToolStep::runEnabled() const
{
    // The context is a QPointer and reads null once destroyed; run() relies on this check before
    // dereferencing it.
    return !m_runRequested && awaitingConfirmationStored() && m_context;
}

bool ToolStep::showsArguments(bool toggled) const
{
    return ChatRowRules::showsArguments(m_message->toolMessage(), toggled);
}

void ToolStep::run()
{
    if (!runEnabled())
        return;
    // Set before the signal and the run, so that a second run() arriving during either one returns
    // at the check above.
    m_runRequested = true;
    Q_EMIT changed();
    // The run stores its outcome in the row (and announces it); its failures are the row's.
    ToolMessageHelper(*m_context, m_message, m_tools, m_bus.data()).execute(true);
}

} // namespace velmora
