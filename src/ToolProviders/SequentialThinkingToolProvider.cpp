/*
 * Implements a single tool that lets a model record its reasoning one step per call. The JSON
 * arguments go through decode(), which normalises the key spelling and fills a ThoughtData; call()
 * then adjusts the total, appends the thought to the shared history and builds a text answer. The
 * mutex guards that history: call() appends and counts under it, and history() copies under it.
 * Parameter names are spelled out in the description, in the schema and, in camelCase, in
 * decode(), so a change to one has to be carried through all three.
 */
#include "ToolProviders/SequentialThinkingToolProvider.h"

#include "Foundation/Json.h"
#include "Foundation/Logger.h"
#include "ToolProviders/BuiltInTools.h"
#include "ToolProviders/ToolError.h"

namespace velmora {

namespace {

// The static is built on the first call, so the logger does not depend on the order in which other
// globals are initialised.
Logger &thinkingLogger()
{
    static Logger logger(QStringLiteral("SequentialThinking"));
    return logger;
}

// The record's keys as written by the model: snake_case is turned into the
// camelCase field names, as the decoder of record keys does.
Json camelKeys(const Json &object)
{
    // Starting from an explicit object keeps the result an object even when the input has no keys.
    // If the input holds both spellings, such as thought_number and thoughtNumber, they land on
    // the same key and the one iterated later wins.
    Json converted = Json::object();
    for (auto it = object.begin(); it != object.end(); ++it)
        converted[json::fromSnakeCase(it.key())] = it.value();
    return converted;
}

} // namespace

// Stores the thought in the full list, and a second copy under its branch when it names both a
// starting thought and a branch id. With only one of the two it stays in the full list alone, so
// the branches never hold a thought that the list lacks. Nothing is ever removed or replaced: a
// repeated thought number adds another entry.
void ThoughtHistory::add(const ThoughtData &thought)
{
    m_thoughts.push_back(thought);
    if (thought.branchFromThought && thought.branchId)
        m_branches[*thought.branchId].push_back(thought);
}

QUuid SequentialThinkingToolProvider::id() const
{
    return builtin::sequentialThinkingProviderId;
}

std::optional<QString> SequentialThinkingToolProvider::descriptions() const
{
    return QStringLiteral("A tool that helps break down complex problems into sequential steps");
}

// The parameter names here must stay the same as those in tools(), since the model reads both.
QString SequentialThinkingToolProvider::toolDescription()
{
    return QStringLiteral(
        "A detailed tool for dynamic and reflective problem-solving through thoughts.\n"
        "This tool helps analyze problems through a flexible thinking process that can adapt and evolve.\n"
        "Each thought can build on, question, or revise previous insights as understanding deepens.\n"
        "\n"
        "When to use this tool:\n"
        "- Breaking down complex problems into steps\n"
        "- Planning and design with room for revision\n"
        "- Analysis that might need course correction\n"
        "- Problems where the full scope might not be clear initially\n"
        "- Problems that require a multi-step solution\n"
        "- Tasks that need to maintain context over multiple steps\n"
        "- Situations where irrelevant information needs to be filtered out\n"
        "\n"
        "Key features:\n"
        "- You can adjust total_thoughts up or down as you progress\n"
        "- You can question or revise previous thoughts\n"
        "- You can add more thoughts even after reaching what seemed like the end\n"
        "- You can express uncertainty and explore alternative approaches\n"
        "- Not every thought needs to build linearly - you can branch or backtrack\n"
        "- Generates a solution hypothesis\n"
        "- Verifies the hypothesis based on the Chain of Thought steps\n"
        "- Repeats the process until satisfied\n"
        "- Provides a correct answer\n"
        "\n"
        "Parameters explained:\n"
        "- thought: Your current thinking step, which can include:\n"
        "* Regular analytical steps\n"
        "* Revisions of previous thoughts\n"
        "* Questions about previous decisions\n"
        "* Realizations about needing more analysis\n"
        "* Changes in approach\n"
        "* Hypothesis generation\n"
        "* Hypothesis verification\n"
        "- next_thought_needed: True if you need more thinking, even if at what seemed like the end\n"
        "- thought_number: Current number in sequence (can go beyond initial total if needed)\n"
        "- total_thoughts: Current estimate of thoughts needed (can be adjusted up/down)\n"
        "- is_revision: A boolean indicating if this thought revises previous thinking\n"
        "- revises_thought: If is_revision is true, which thought number is being reconsidered\n"
        "- branch_from_thought: If branching, which thought number is the branching point\n"
        "- branch_id: Identifier for the current branch (if any)\n"
        "- needs_more_thoughts: If reaching end but realizing more thoughts needed\n"
        "\n"
        "You should:\n"
        "1. Start with an initial estimate of needed thoughts, but be ready to adjust\n"
        "2. Feel free to question or revise previous thoughts\n"
        "3. Don't hesitate to add more thoughts if needed, even at the \"end\"\n"
        "4. Express uncertainty when present\n"
        "5. Mark thoughts that revise previous thinking or branch into new paths\n"
        "6. Ignore information that is irrelevant to the current step\n"
        "7. Generate a solution hypothesis when appropriate\n"
        "8. Verify the hypothesis based on the Chain of Thought steps\n"
        "9. Repeat the process until satisfied with the solution\n"
        "10. Provide a single, ideally correct answer as the final output\n"
        "11. Only set next_thought_needed to false when truly done and a satisfactory answer is reached");
}

QCoro::Task<QList<ToolDefinition>> SequentialThinkingToolProvider::tools()
{
    using T = FieldSchema::FieldType;
    // The properties use snake_case; decode() maps them to field names, so thought_number arrives
    // as thoughtNumber.
    FunctionProperties schema;
    schema.properties = {
        FieldSchema(QStringLiteral("thought"), T::string, QStringLiteral("Your current thinking step"), false),
        FieldSchema(QStringLiteral("thought_number"), T::integer,
                    QStringLiteral("Current number in sequence (can go beyond initial total if needed)"), 1, false),
        FieldSchema(QStringLiteral("total_thoughts"), T::integer,
                    QStringLiteral("Current estimate of thoughts needed (can be adjusted up/down)"), 1, false),
        FieldSchema(QStringLiteral("next_thought_needed"), T::boolean,
                    QStringLiteral("True if you need more thinking, even if at what seemed like the end"), false),
        FieldSchema(QStringLiteral("is_revision"), T::boolean,
                    QStringLiteral("A boolean indicating if this thought revises previous thinking"), false),
        FieldSchema(QStringLiteral("revises_thought"), T::integer,
                    QStringLiteral("If is_revision is true, which thought number is being reconsidered"), 1, false),
        FieldSchema(QStringLiteral("branch_from_thought"), T::integer,
                    QStringLiteral("If branching, which thought number is the branching point"), 1, false),
        FieldSchema(QStringLiteral("branch_id"), T::string, QStringLiteral("Identifier for the current branch (if any)"),
                    false),
        FieldSchema(QStringLiteral("needs_more_thoughts"), T::boolean,
                    QStringLiteral("If reaching end but realizing more thoughts needed"), false),
    };
    // These are the four fields that decode() reads with json::required; the other five may be
    // left out.
    schema.required = QStringList{QStringLiteral("thought"), QStringLiteral("next_thought_needed"),
                                  QStringLiteral("thought_number"), QStringLiteral("total_thoughts")};
    co_return QList<ToolDefinition>{ToolDefinition(QStringLiteral("sequential_thinking"), toolDescription(),
                                                   QString::fromUtf8(schema.toJsonText()))};
}

ThoughtData SequentialThinkingToolProvider::decode(const QString &arguments)
{
    const Json parsed = json::parse(arguments.toUtf8());
    // Valid JSON can still be an array or a bare number. It is turned away here, before
    // camelKeys() walks it as key and value pairs.
    if (!parsed.is_object())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QString(),
                            QStringLiteral("Expected to decode a dictionary but found %1 instead.")
                                .arg(QString::fromUtf8(json::typeName(parsed))));
    // From here on only camelCase keys are looked up, so the lookups below need no second
    // spelling.
    const Json object = camelKeys(parsed);
    ThoughtData data;
    data.thought = json::required<QString>(object, "thought");
    data.thoughtNumber = json::required<qint64>(object, "thoughtNumber");
    data.totalThoughts = json::required<qint64>(object, "totalThoughts");
    data.nextThoughtNeeded = json::required<bool>(object, "nextThoughtNeeded");
    // The optional fields keep "not given" apart from false or zero; call() and
    // ThoughtHistory::add() choose their path by whether a value is present.
    data.isRevision = json::optional<bool>(object, "isRevision");
    data.revisesThought = json::optional<qint64>(object, "revisesThought");
    data.branchFromThought = json::optional<qint64>(object, "branchFromThought");
    data.branchId = json::optional<QString>(object, "branchId");
    data.needsMoreThoughts = json::optional<bool>(object, "needsMoreThoughts");
    return data;
}

ThoughtHistory SequentialThinkingToolProvider::history() const
{
    // The returned copy is made before the lock is released, so the caller gets a consistent
    // snapshot that later calls do not change.
    std::lock_guard lock(m_mutex);
    return m_history;
}

// Both parameters are taken by value so that they live in the coroutine's own frame. The body
// never awaits anything, so the mutex is not held across a suspension, and an exception thrown
// here is delivered when the task is awaited.
QCoro::Task<QString> SequentialThinkingToolProvider::call(QString toolName, std::optional<QString> arguments)
{
    // A call without arguments gets the same error as a wrong tool name; an empty string, by
    // contrast, goes on to decode().
    if (toolName != QLatin1String("sequential_thinking") || !arguments)
        throw ToolError::unknownCall();
    ThoughtData thought;
    try {
        thought = decode(*arguments);
    } catch (const DecodingError &e) {
        // The decoding failure is logged, then rethrown as a ToolError, so the caller sees the
        // provider's own error type with the decoder's message inside.
        VLOG_INFO(thinkingLogger(), QStringLiteral("\"error\" %1").arg(e.message()));
        throw ToolError::invalidArgument(QStringLiteral("Invalid thought data: ") + e.message());
    }
    // A chain may outgrow its estimate: thought 5 of 3 becomes 5 of 5. This has to come before the
    // append so that the history, the status and the rendered line all agree.
    if (thought.totalThoughts < thought.thoughtNumber)
        thought.totalThoughts = thought.thoughtNumber;

    // Declared outside the locked block so that the text can be produced after the mutex is
    // released.
    Json status;
    {
        std::lock_guard lock(m_mutex);
        // Appending first makes the length and the branch list below include this very thought:
        // the first call reports a length of 1.
        m_history.add(thought);
        Json branches = Json::array();
        // The ids are the keys of a QMap, so they come out sorted and without duplicates, not in
        // the order the branches were opened.
        for (const QString &branch : m_history.branchIds())
            branches.push_back(branch.toStdString());
        status = Json{{"thoughtNumber", thought.thoughtNumber},
                      {"totalThoughts", thought.totalThoughts},
                      {"nextThoughtNeeded", thought.nextThoughtNeeded},
                      {"branches", std::move(branches)},
                      {"thoughtHistoryLength", m_history.thoughts().size()}};
    }

    QString prefix;
    QString context;
    // A revision takes precedence over a branch in the label. If isRevision is true but no revised
    // thought is given, the branch test still applies. The label has no effect on storage: a
    // revision that also names a branch has already been filed under it.
    if (thought.isRevision.value_or(false) && thought.revisesThought) {
        prefix = QStringLiteral("🔄 Revision");
        context = QStringLiteral(" (revising thought %1)").arg(*thought.revisesThought);
    } else if (thought.branchFromThought && thought.branchId) {
        prefix = QStringLiteral("🌿 Branch");
        context = QStringLiteral(" (from thought %1, ID: %2)").arg(*thought.branchFromThought).arg(*thought.branchId);
    } else {
        prefix = builtin::Texts::tr("💭 Thought");
    }
    // The last arg() inserts context and thought together, because chained calls would treat a
    // "%1" inside the model's own text as a placeholder. A plain second thought of five reads "💭
    // Thought 2/5: " followed by its text.
    const QString line = QStringLiteral("%1 %2/%3: %4%5")
                             .arg(prefix)
                             .arg(thought.thoughtNumber)
                             .arg(thought.totalThoughts)
                             .arg(context, thought.thought);
    // dump() throws on text that is not valid UTF-8. The preset "{}" then stands in, so the
    // thought, which is already recorded, still gets an answer.
    QString statusText = QStringLiteral("{}");
    try {
        statusText = QString::fromStdString(status.dump(2));
    } catch (...) {
    }
    co_return line + QStringLiteral("\n\n") + statusText;
}

} // namespace velmora
