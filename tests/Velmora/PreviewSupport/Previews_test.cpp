// The logic under the design previews: the sample data, the typing demo, the
// model families, the prompt tokens and the other-applications list.
#include "Velmora/Assets/ModelFamilies.h"
#include "Velmora/Mockups/PromptTokens.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Playgrounds/StreamPlayground.h"
#include "Velmora/PreviewSupport/MockData.h"
#include "Velmora/PreviewSupport/Preview.h"
#include "Velmora/Tour/KeyboardDemoModel.h"
#include "Velmora/Tour/MoreApplications.h"
#include "Velmora/Tour/ShortcutGuide.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QSignalSpy>

using namespace velmora;

TEST(MockData, BuildsTheSampleConversationsInAStoreOfTheirOwn)
{
    test::TempDir home;
    // Both folders are redirected before the store is created, so anything it wrote to the user's
    // data or config location would land in the temporary folder, which is searched at the end.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    PersistenceController store(true);
    ManagedObjectContext &context = store.viewContext();
    preview::MockData data(context);

    // Every sample conversation can be told apart by its id, the bare one too.
    ASSERT_TRUE(data.conversation->id().has_value());
    // The bare conversation has an id but no title, so code that displays it must cope with a
    // missing title.
    EXPECT_FALSE(data.conversation->title().has_value());
    EXPECT_EQ(context.count(StoredConversation::fetchRequest()), 5);

    const auto teams = context.fetch<StoredTeam>(StoredTeam::fetchRequest());
    ASSERT_EQ(teams.size(), 1u);
    EXPECT_EQ(teams.front()->domain(), QStringLiteral("https://team.invalid"));

    // Rows are compared by position below, so they are limited to one conversation and sorted by
    // creation time, oldest first. The sample messages need increasing times for this to hold.
    FetchRequest request = StoredMessage::fetchRequest();
    request.predicate = Predicate::equal("chatId", data.toolCallConversation->id());
    request.sortDescriptors = {{"createdAt", true}};
    const auto rows = context.fetch<StoredMessage>(request);
    // In content, a null pointer means the text is not compared. An empty string in content or
    // model matches a missing value as well as an empty one, because the checks fall back to an
    // empty QString.
    struct Row {
        const char *role;
        const char *content; // "" for none; tool rows hold their status (checked below)
        const char *model;
        bool calls;
    };
    // Two rounds of question, call and tool row. The first ends in an answer; the second stops at
    // its tool row, which still waits for the user. Tool rows carry calls too, not just the
    // assistant rows that asked for them.
    const Row expected[] = {
        {"user", "What's the weather in Shanghai", "", false},
        {"assistant", "", "gpt-4o", true},
        {"tool", nullptr, "", true},
        {"assistant", "Shanghai is Sunny", "gpt-4o", false},
        {"user", "What's the weather in New York?", "", false},
        {"assistant", "", "gpt-4o", true},
        {"tool", nullptr, "", true},
    };
    // Must stop the test on a mismatch, since the loop and the thread checks below index rows by
    // fixed positions.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(rows[i]->role().value_or(QString()), QLatin1String(expected[i].role));
        if (expected[i].content) {
            EXPECT_EQ(rows[i]->content().value_or(QString()), QString::fromUtf8(expected[i].content));
        }
        EXPECT_EQ(rows[i]->model().value_or(QString()), QLatin1String(expected[i].model));
        EXPECT_EQ(!rows[i]->toolCalls().isEmpty(), expected[i].calls);
    }
    // The first answer hangs under the call that asked for it; the unanswered one under none.
    EXPECT_EQ(rows[2]->threadId(), rows[1]->id());
    EXPECT_FALSE(rows[6]->threadId().has_value());
    ASSERT_EQ(data.toolMessages.size(), 2u);
    EXPECT_EQ(data.toolMessages[0]->toolMessage()->status, ToolMessage::Status::finished);
    EXPECT_EQ(data.toolMessages[0]->toolMessage()->output, QStringLiteral("33.3C"));
    EXPECT_EQ(data.toolMessages[1]->toolMessage()->status, ToolMessage::Status::need_user_confirmation);
    // A call awaiting confirmation has not run, so its output is absent rather than empty.
    EXPECT_FALSE(data.toolMessages[1]->toolMessage()->output.has_value());

    // A message made this way belongs to no conversation until the caller gives it a chatId.
    const auto made = data.makeMessage(ChatMessage::Role::tool, QStringLiteral("gpt-4o"), QStringLiteral("x"));
    EXPECT_EQ(made->role(), QStringLiteral("tool"));
    EXPECT_FALSE(made->chatId().has_value());

    // Nothing of it reached a file.
    QDirIterator files(home.path(), QDir::Files, QDirIterator::Subdirectories);
    // The file name is only read when the check fails, so next() is not called on an empty
    // iterator.
    EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
}

TEST(KeyboardDemo, TypesAWordATickThenWaitsForTheReset)
{
    tour::KeyboardDemoModel demo;
    const QStringList words = tour::KeyboardDemoModel::defaultWords();
    ASSERT_EQ(words.size(), 11);
    struct Step {
        int ticks; // total ticks so far
        QString text;
        bool loading;
        bool resetAsked; // by the last tick
    };
    // With 11 words, ticks 1 to 11 each add a word and a space, and tick 12 ends the loading state
    // and asks for the reset. Ticks 13 to 18 change nothing and do not ask again.
    const Step steps[] = {
        {1, "Please ", true, false},
        {11, words.join(' ') + ' ', true, false},
        {12, words.join(' ') + ' ', false, true},
        {18, words.join(' ') + ' ', false, false},
    };
    int done = 0;
    for (const Step &step : steps) {
        bool asked = false;
        // The ticks accumulate over the steps: going from 12 to 18 runs six more on the same
        // model. Only the last tick's answer is kept.
        while (done < step.ticks) {
            asked = demo.tick();
            ++done;
        }
        SCOPED_TRACE(step.ticks);
        EXPECT_EQ(demo.displayedText(), step.text);
        EXPECT_EQ(demo.isShowLoading(), step.loading);
        EXPECT_EQ(asked, step.resetAsked);
    }
    demo.reset();
    EXPECT_EQ(demo.displayedText(), QString());
    EXPECT_EQ(demo.counter(), 0);
    // The order matters: tick() runs first, and the text is read only after it, showing that
    // typing starts again from the first word.
    EXPECT_TRUE(demo.tick() == false && demo.displayedText() == QStringLiteral("Please "));

    tour::KeyboardDemoModel empty;
    // With no words there is nothing to type, so the very first tick already ends the loading
    // state and asks for the reset.
    empty.setWords({});
    EXPECT_TRUE(empty.tick());
    EXPECT_FALSE(empty.isShowLoading());
    EXPECT_EQ(empty.displayedText(), QString());
}

TEST(ModelFamilies, OneModelPerFamilyInCatalogueOrder)
{
    // The list is spelled out in full, so a change to the built-in catalogue that adds, drops or
    // reorders a family has to be repeated here.
    EXPECT_EQ(assets::ModelFamilies::builtInRepresentatives(),
              (QStringList{"o4-mini", "gpt-5.4", "claude-opus-4-6", "gemini-3.1-pro-preview", "grok-4",
                           "qwen3.5-plus-02-15", "qwen3-max-thinking", "glm-5", "mimo-v2-flash", "kimi-k2.5",
                           "minimax-m2.7", "deepseek-v3.2", "seed-1.6"}));
    struct Case {
        const char *name;
        QStringList models;
        QSet<QString> deprecated;
        QStringList representatives;
    };
    // A family is not simply the text before the dash: "o4-mini" and "o3" share one. On the other
    // hand "qwen3.5" and "qwen3" both keep a place in the list above. The representative keeps its
    // own spelling, as "Foo-1" does.
    const Case cases[] = {
        {"a deprecated first member is skipped", {"a-1", "a-2"}, {"a-1"}, {"a-2"}},
        {"later members of a family are hidden", {"o4-mini", "o3"}, {}, {"o4-mini"}},
        {"case does not split a family", {"Foo-1", "foo-2"}, {}, {"Foo-1"}},
        {"an id without a dash is its own family", {"mistral", "mixtral"}, {}, {"mistral", "mixtral"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(assets::ModelFamilies::representatives(c.models, c.deprecated), c.representatives) << c.name;
}

TEST(PromptTokens, AppendsTheTokenWithASpaceOnEachSide)
{
    struct Case {
        const char *prompt;
        const char *token;
        const char *result;
    };
    // The spaces are added without looking at what is there: an empty prompt gains a leading
    // space, and a prompt that already ends in one gets a second.
    const Case cases[] = {
        {"Prompt", "$text", "Prompt $text "},
        {"Prompt $text ", "$targetLanguage", "Prompt $text  $targetLanguage "},
        {"", "$text", " $text "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mockups::PromptTokens::appended(c.prompt, c.token), QString::fromUtf8(c.result));
}

TEST(MoreApplications, KeepsOnlyNamedSecureEntriesAndShipsEmpty)
{
    struct Case {
        const char *name;
        QByteArray json;
        QStringList names;
    };
    // An unusable entry is dropped and unusable input gives an empty list; neither is reported as
    // an error. Only the https address survives.
    const Case cases[] = {
        {"a full entry", R"([{"name":"A","summary":"s","url":"https://example.org/a"}])", {"A"}},
        {"no name", R"([{"url":"https://example.org/a"}])", {}},
        {"a plain-text address", R"([{"name":"A","url":"http://example.org/a"}])", {}},
        {"another scheme", R"([{"name":"A","url":"file:///etc/passwd"}])", {}},
        {"not a list", R"({"name":"A"})", {}},
        {"not JSON", "[", {}},
    };
    for (const Case &c : cases) {
        QStringList names;
        for (const QVariant &entry : tour::MoreApplications::decode(c.json))
            names.append(entry.toMap().value("name").toString());
        EXPECT_EQ(names, c.names) << c.name;
    }
    tour::MoreApplications shipped;
    EXPECT_TRUE(shipped.entries().isEmpty());
}

// The two playgrounds are separate objects but read one stream, and its end outlives the reader
// that caused it. The first reader therefore has to attach before anything else in the program has
// ended the stream.
TEST(StreamPlayground, AStoppedReaderEndsTheSharedStreamForEveryLaterReader)
{
    QStringList lines;
    preview::Preview::setLineSink([&](const QString &line) { lines.append(line); });
    playgrounds::StreamPlayground first;
    const int reader = first.attach();
    QSignalSpy counted(&first, &playgrounds::StreamPlayground::changed);
    // The count arrives through the event loop, which wait() keeps running for up to five seconds.
    ASSERT_TRUE(counted.wait(5000));
    EXPECT_GE(first.count(), 1);
    // detach() takes the number that attach() returned, so the playground knows which reader is
    // leaving.
    first.detach(reader);
    EXPECT_EQ(lines, (QStringList{"attach new task", "terminated"}));

    // The next branch's reader finds the end, and waits for nothing.
    playgrounds::StreamPlayground later;
    QSignalSpy ended(&later, &playgrounds::StreamPlayground::changed);
    later.attach();
    // The change may already have been signalled inside attach(). Waiting then would hold out for
    // a second signal and time out, so the test waits only if the spy is still empty.
    if (ended.isEmpty()) {
        ASSERT_TRUE(ended.wait(5000));
    }
    EXPECT_TRUE(later.ended());
    // The later reader received no items of its own, not even those the first one had counted.
    EXPECT_EQ(later.count(), 0);
    preview::Preview::setLineSink({});
}

TEST(ShortcutGuide, TheCopiedCommandPassesThePromptAsOneWordWhateverItHolds)
{
    struct Case {
        const char *prompt;
        const char *command;
    };
    // An empty prompt drops the option altogether. Otherwise the prompt goes in single quotes,
    // where a shell expands nothing, so $(...) stays plain text. A quote inside closes the word,
    // adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    const Case cases[] = {
        {"", "x-terminal-emulator -e velmora chat"},
        {"把我说的话翻译成英文", "x-terminal-emulator -e velmora chat --prompt '把我说的话翻译成英文'"},
        {"it's $(rm -rf ~)", R"(x-terminal-emulator -e velmora chat --prompt 'it'\''s $(rm -rf ~)')"},
    };
    // Both sides are decoded as UTF-8, which the Chinese prompt needs to compare equal.
    for (const Case &c : cases)
        EXPECT_EQ(tour::ShortcutGuide::command(QString::fromUtf8(c.prompt)), QString::fromUtf8(c.command)) << c.prompt;
}
