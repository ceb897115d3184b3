#pragma once

// The texts of the conversation window that follow from its state: the title
// and subtitle of the window, the alerts' titles and messages, the shortcut
// name rule, and the labels of the conversation menu.

#include <QString>

#include <optional>
#include <variant>

namespace velmora {

class StoredConversation;

namespace ConversationTexts {

// The conversation's display title; without one "Casual Chat" or "New Chat".
QString windowTitle(const StoredConversation *conversation, bool casualChat);
// The system prompt on one line (at most 50 characters, then "..."), else the
// display name of the model.
QString windowSubtitle(const StoredConversation *conversation, const QString &requestModel);

// "Error from <service>(<model>)".
QString sendFailureTitle(const QString &serviceName, const QString &modelName);
QString gettingStartedMessage(const QString &model);
QString consentMessage(const QString &vendorName, bool showTrainingNote);

// A shortcut name as typed: the stored name, or the text of the error to show.
struct ShortcutError {
    QString message;
};
std::variant<QString, ShortcutError> validateShortcut(const QString &text);

// The thermometer of the temperature menu: "thermometer.low", ".medium", ".high".
QString temperatureSymbol(double temperature);
// "0.0", "0.2" … with "  (default)" after 1.0.
QString temperatureLabel(double value);

} // namespace ConversationTexts
} // namespace velmora
