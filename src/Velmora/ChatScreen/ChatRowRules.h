#pragma once

// What the rows of the message list show, decided from the stored messages
// alone, so the views only lay out what these functions say:
//
// - an assistant reply that continues the row above hides its model header;
// - a reply shows its text once it has had text or reasoning, its loading
//   circle while it streams and its action bar when it is done; a reply cut
//   short (stopped, failed, or left unfinished by a crash) says so;
// - its sources are the quotes its text cites (or all of them when it cites
//   none), and no sources block at all when that leaves none;
// - a tool step offers its arguments and its Run button by the step's status.

#include "LLMClients/MessageQuote.h"
#include "Velmora/Persistence/ToolMessage.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class StoredMessage;

namespace ChatRowRules {

// Whether rows[index] continues the message above it: same thread, a reply
// after its tool steps, or a second reply of the same model. Never for the
// first row or an index outside the list.
bool shouldHideHeader(const std::vector<std::shared_ptr<StoredMessage>> &rows, size_t index);

// The roles that get a row of their own; tool and system messages show inside
// or not at all.
bool hasRow(const std::optional<QString> &role);

// Absent, empty or only white space.
bool isBlank(const std::optional<QString> &text);

// The citation numbers of a reply: every run of digits between <sup> and </sup>.
QList<qint64> citedNumbers(const QString &content);
// The quotes the reply shows: those it cites, in the quotes' order, or every
// quote when the content cites none.
QList<MessageQuote> citedQuotes(const std::optional<QString> &content, const QList<MessageQuote> &quotes);

// The beginning of a user's text that its row lays out: the bubble shows
// ten lines at most, so the text up to the end of its tenth line, and not
// more than userTextHeadLength characters (ten of the widest lines). A long
// text (a pasted log) is never laid out whole.
inline constexpr qsizetype userTextHeadLength = 4000;
QString userTextHead(const QString &content);

// What an assistant row shows besides its header.
struct AssistantFacts {
    bool showReply = false;     // the reply text (and reasoning)
    bool loading = false;       // the reply is still being produced
    bool showActionBar = false; // speak, copy, share, delete
    // Why the reply ends early: empty for a whole reply (or one still streaming).
    QString cutNote;
};
// hadContent: the row has shown text before (it keeps showing the reply).
AssistantFacts assistantFacts(const StoredMessage &message, bool hadContent, bool loading);

// How a tool step's status shows beside its name.
enum class StepIndicator { none, run, rejected, running, failed };
StepIndicator stepIndicator(const std::optional<ToolMessage> &toolMessage);
// The arguments toggle shows for arguments that say something: present, not
// blank and not the empty object "{}" as written.
bool showsArgumentsToggle(const std::optional<QString> &arguments);
// The arguments box is open while the step waits for confirmation, or while
// the user keeps it open.
bool showsArguments(const std::optional<ToolMessage> &toolMessage, bool toggled);

// The file a stored chat-image URL stands for in this user's chat-images
// folder (by its file name), or none: only files inside that folder are
// read, whatever folder or host the stored URL names.
std::optional<QUrl> chatImageURL(const QUrl &stored, const QString &chatImagesFolder);

} // namespace ChatRowRules
} // namespace velmora
