/*
 * Presents the values of one conversation as menu entries and passes the user's choices back to
 * its state. Reading falls through three levels: the conversation, the default settings when there
 * is none yet, and a fixed value when no state is set. Setting a state connects its signals and
 * those of its settings to changed(), which makes the views read everything again. The choosing
 * methods rely on that way back and emit nothing themselves.
 */
#include "Velmora/ChatScreen/ConversationMenuModel.h"

#include "Velmora/ChatScreen/ConversationTexts.h"
#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Preferences/UserSettings.h"

#include <cmath>

namespace velmora {

ConversationMenuModel::ConversationMenuModel(QObject *parent) : QObject(parent)
{
    // Eleven values. The products are not exact (3 * 0.2 is slightly more than 0.6), which is why
    // temperatureEntries() compares with a tolerance.
    for (int i = 0; i <= 10; ++i)
        m_choices.append(i * 0.2);
}

QObject *ConversationMenuModel::stateObject() const
{
    return m_state.data();
}

// An object of another type casts to null and detaches the menu from its state.
void ConversationMenuModel::setStateObject(QObject *state)
{
    setState(qobject_cast<ConversationState *>(state));
}

void ConversationMenuModel::setState(ConversationState *state)
{
    // Setting the same state again must stop here, or its signals would be connected twice.
    if (state == m_state)
        return;
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state) {
        for (auto signal : {&ConversationState::conversationChanged, &ConversationState::conversationVersionChanged,
                            &ConversationState::speechModeChanged})
            connect(m_state, signal, this, &ConversationMenuModel::changed);
        UserSettings &settings = m_state->userSettings();
        for (auto signal : {&UserSettings::defaultTemperatureChanged, &UserSettings::defaultContextMessagesChanged})
            connect(&settings, signal, this, &ConversationMenuModel::changed);
    }
    Q_EMIT stateChanged();
    Q_EMIT changed();
}

void ConversationMenuModel::setTemperatureChoices(const QVariantList &choices)
{
    m_choices = choices;
    Q_EMIT changed();
}

// Without a state the answer is 1.0, so the symbol and labels built from it still have a value.
double ConversationMenuModel::temperature() const
{
    if (!m_state)
        return 1.0;
    const auto conversation = m_state->conversation();
    return conversation ? conversation->temperature() : m_state->userSettings().defaultTemperature();
}

QString ConversationMenuModel::temperatureSymbol() const
{
    return ConversationTexts::temperatureSymbol(temperature());
}

int ConversationMenuModel::contextCount() const
{
    if (!m_state)
        return 0;
    const auto conversation = m_state->conversation();
    return conversation ? int(conversation->trackCount()) : m_state->userSettings().defaultContextMessages();
}

// The submenu's title and the value it shows checked, as its row writes it.
QString ConversationMenuModel::temperatureAccessibilityLabel() const
{
    return tr("Temperature, %1").arg(ConversationTexts::temperatureLabel(temperature()));
}

QString ConversationMenuModel::contextAccessibilityLabel() const
{
    return tr("Context Messages, %1").arg(contextCount());
}

QVariantList ConversationMenuModel::temperatureEntries() const
{
    QVariantList entries;
    const double current = temperature();
    for (const QVariant &choice : m_choices) {
        const double value = choice.toDouble();
        // A conversation set to 0.6 checks the entry computed as 3 * 0.2. A temperature that is
        // not among the choices leaves every entry unchecked.
        entries.append(QVariantMap{{QStringLiteral("value"), value},
                                   {QStringLiteral("label"), ConversationTexts::temperatureLabel(value)},
                                   {QStringLiteral("checked"), std::abs(value - current) < 1e-9}});
    }
    return entries;
}

QVariantList ConversationMenuModel::contextEntries() const
{
    QVariantList entries;
    const int current = contextCount();
    auto add = [&](int value) {
        entries.append(QVariantMap{{QStringLiteral("value"), value},
                                   {QStringLiteral("label"), QString::number(value)},
                                   {QStringLiteral("checked"), value == current}});
    };
    // With the 100 added below there are 22 entries; a count in between, such as 50, is shown by
    // contextCount() but checks none of them.
    for (int value = 0; value <= 20; ++value)
        add(value);
    // The view puts a divider before the last entry.
    add(100);
    return entries;
}

bool ConversationMenuModel::readAloud() const
{
    return m_state && m_state->speechMode();
}

// The switch in the menu follows from the state's speechModeChanged signal, not from this call.
void ConversationMenuModel::setReadAloud(bool value)
{
    if (m_state)
        m_state->setSpeechMode(value);
}

bool ConversationMenuModel::hasConversation() const
{
    return m_state && m_state->conversation();
}

// The test comes first because the conversation is dereferenced after it.
bool ConversationMenuModel::isArchived() const
{
    return hasConversation() && m_state->conversation()->isArchived();
}

void ConversationMenuModel::changePrompt()
{
    if (m_state)
        m_state->setShowPromptChangeSheet(true);
}

void ConversationMenuModel::chooseTemperature(double value)
{
    if (m_state)
        m_state->setConversationValue(StoredConversation::Temperature, value);
}

void ConversationMenuModel::chooseContextCount(int count)
{
    if (m_state)
        m_state->setConversationValue(StoredConversation::TrackCount, count);
}

void ConversationMenuModel::deleteAllMessages()
{
    if (m_state)
        m_state->clearMessages();
}

// The new value is the opposite of what is stored at the moment of the call; without a
// conversation nothing happens.
void ConversationMenuModel::toggleArchived()
{
    if (hasConversation())
        m_state->setConversationValue(StoredConversation::IsArchived, !isArchived());
}

} // namespace velmora
