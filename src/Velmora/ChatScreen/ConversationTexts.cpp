/*
 * Builds the short texts and symbol names of the conversation window from the values passed in.
 * The functions do not call each other and remember nothing between calls. Sentences meant for
 * translation go through one shared tr() context, while symbol names and numbers are built
 * directly. A shortcut name is the one input that can be refused, and the refusal carries the text
 * to show.
 */
#include "Velmora/ChatScreen/ConversationTexts.h"

#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Providers/ModelUtils.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>

namespace velmora::ConversationTexts {

namespace {

// Gives free functions a tr() without a QObject class. Translations are looked up under the
// context name "ConversationScreen", so changing it would lose them for the strings here.
struct ScreenTexts {
    Q_DECLARE_TR_FUNCTIONS(ConversationScreen)
};

} // namespace

QString windowTitle(const StoredConversation *conversation, bool casualChat)
{
    if (conversation)
        return conversation->displayTitle();
    return casualChat ? ScreenTexts::tr("Casual Chat") : ScreenTexts::tr("New Chat");
}

QString windowSubtitle(const StoredConversation *conversation, const QString &requestModel)
{
    if (conversation) {
        QString prompt = conversation->systemPrompt().value_or(QString()).trimmed();
        if (!prompt.isEmpty()) {
            prompt.replace(QLatin1Char('\n'), QLatin1Char(' '));
            // Characters as the user sees them: an emoji or an accented
            // letter counts once and is never cut in two.
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, prompt);
            int count = 0;
            while (graphemes.toNextBoundary() >= 0) {
                // The fiftieth boundary is the end of the fiftieth character. With exactly 50
                // characters it equals the size and nothing is added; with 51, the first 50 stay
                // and "..." follows. A shorter prompt runs out of boundaries and stays whole.
                if (++count == 50) {
                    const qsizetype end = graphemes.position();
                    if (end < prompt.size())
                        prompt = prompt.left(end) + QStringLiteral("...");
                    break;
                }
            }
            return prompt;
        }
    }
    return ModelUtils::displayName(requestModel, false);
}

QString sendFailureTitle(const QString &serviceName, const QString &modelName)
{
    return ScreenTexts::tr("Error from %1(%2)").arg(serviceName, modelName);
}

QString gettingStartedMessage(const QString &model)
{
    return ScreenTexts::tr("Your selected model %1 is not available").arg(model);
}

QString consentMessage(const QString &vendorName, bool showTrainingNote)
{
    // Whole messages: a language puts the vendor's name where it goes.
    if (showTrainingNote)
        return ScreenTexts::tr("This app uses %1 to generate responses.\n\nTo provide this service, the text you "
                               "input will be sent to %1 for processing.\n\nYour data is not used for training "
                               "their models.")
            .arg(vendorName);
    return ScreenTexts::tr("This app uses %1 to generate responses.\n\nTo provide this service, the text you input "
                           "will be sent to %1 for processing.")
        .arg(vendorName);
}

std::variant<QString, ShortcutError> validateShortcut(const QString &text)
{
    QString name = text.trimmed();
    if (name.contains(QLatin1Char(' ')) || name.contains(QLatin1Char('\n')))
        return ShortcutError{ScreenTexts::tr("It is not allowed to use white spaces or new lines in a shortcut.")};
    // One leading slash is dropped, so "/sum1" and "sum1" both give "sum1". "//sum1" keeps a slash
    // and fails the pattern below, as does a lone "/", which leaves an empty name.
    if (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    static const QRegularExpression allowed(QStringLiteral("^[a-zA-Z0-9]+$"));
    if (!allowed.match(name).hasMatch())
        return ShortcutError{ScreenTexts::tr("Use only English characters and numbers as the shortcut name.")};
    return name;
}

QString temperatureSymbol(double temperature)
{
    // A limit belongs to the band above it: 1 is medium and 1.3 is high.
    if (temperature < 1)
        return QStringLiteral("thermometer.low");
    if (temperature < 1.3)
        return QStringLiteral("thermometer.medium");
    return QStringLiteral("thermometer.high");
}

QString temperatureLabel(double value)
{
    QString text = QString::number(value, 'f', 1);
    // Shortest form with at least one decimal: 0.25 stays 0.25.
    const QString exact = QString::number(value, 'g', 12);
    // For 1.0 the exact form is "1", without a point, so "1.0" stays. Twelve significant digits
    // also hide binary noise: 0.1 + 0.2 reads "0.3".
    if (exact.contains(QLatin1Char('.')) && exact.size() > text.size())
        text = exact;
    if (std::abs(value - 1.0) < 1e-9)
        text = ScreenTexts::tr("%1  (default)").arg(text);
    return text;
}

} // namespace velmora::ConversationTexts
