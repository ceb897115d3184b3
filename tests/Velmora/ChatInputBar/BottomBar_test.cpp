// The input bar over a real conversation: which button the trailing slot
// shows, what a submit sends, new topic, dictation into the field and image
// attachments.

#include "SpeechFakes.h"

#include "Velmora/ConversationState/ChatFixture.h"
#include "Velmora/Persistence/Database.h"
#include "Velmora/Persistence/ManagedObjectContext.h"

#include "Velmora/ChatInputBar/BottomBarModel.h"
#include "Velmora/ChatInputBar/SceneStorage.h"
#include "Velmora/Preferences/FileHelper.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QSignalSpy>
#include <QLocale>
#include <QKeyEvent>
#include <QSqlQuery>

using namespace velmora;
using namespace velmora::test;
using Slot = BottomBarModel::TrailingSlot;

namespace {

// Joins a bar to a real conversation, with a test server and a test store behind it and fakes for
// the microphone. The order of the members is part of the set-up: state is made from chat, and
// makeBar uses everything above bar. On the way out the bar is destroyed first, then the
// conversation, then the services whose addresses the bar holds.
class BottomBarTest : public ::testing::Test {
protected:
    ChatFixture chat;
    TempDir images;
    SceneStorage scene;
    FakeRecorder recorder;
    FakeRecognizer recognizer;
    FakeTranscription transcription;
    QString method = QStringLiteral("siri");
    std::unique_ptr<ConversationState> state = chat.chat(chat.conversation());
    std::unique_ptr<BottomBarModel> bar = makeBar();

    // Runs while the fixture's members are still being initialised, so it may use only those
    // declared above bar.
    std::unique_ptr<BottomBarModel> makeBar()
    {
        BottomBarModel::Services services;
        services.scene = &scene;
        services.toolService = &chat.tools;
        // Neither yes nor no: in this fixture the capabilities of every model are unknown.
        services.capabilities = [](const QString &, const QString &, ModelCapabilityName) -> CapabilityAnswer {
            return std::nullopt;
        };
        services.mic.recorder = &recorder;
        services.mic.recognizer = &recognizer;
        services.mic.transcription = &transcription;
        services.mic.method = {[this] { return method; }, [this](const QString &raw) { method = raw; }};
        services.mic.language = [] { return QString(); };
        // Goes through the real file helper and the real size limit, so the attachment tests can
        // examine the stored files themselves.
        services.imageStore = [this](const QImage &image) {
            return FileHelper::shared().saveImage(image, FileHelper::BaseDirectory::documents,
                                                  FileHelper::chatImagesFolder, ImageAttachments::sizeLimit);
        };
        auto model = std::make_unique<BottomBarModel>(services);
        model->setConversation(state.get());
        model->appear();
        return model;
    }

    // Points the data folder into the temporary one for as long as the fixture lives. It is set
    // only after the bar has been made, which is early enough because the image store is first
    // called when a picture is attached. The path comes from images, so that member has to stay
    // above.
    ScopedEnvironment data{"XDG_DATA_HOME", QFile::encodeName(images.filePath(QStringLiteral("data")))};

    // The file format follows from the suffix, as save is given none. Equal size and colour give
    // equal pixels, which the test for duplicates builds on.
    QString writeImage(const QString &name, QSize size, QColor color = QColor(200, 60, 40))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = images.filePath(name);
        image.save(path);
        return path;
    }

    void attachAndWait(const QList<QUrl> &files)
    {
        // The spy is made before the call, so a signal sent at once is counted too. One signal is
        // expected for the whole list, however many files it names.
        QSignalSpy done(bar.get(), &BottomBarModel::attachmentsFinished);
        bar->attachImageFiles(files);
        // Large pictures take a while on a busy machine: a generous deadline.
        ASSERT_TRUE(spinUntil([&] { return done.size() == 1; }, std::chrono::seconds(90)));
    }
};

} // namespace

TEST_F(BottomBarTest, TrailingSlotTable)
{
    struct Case {
        bool recording;
        const char *input;
        GenerationState generation;
        Slot slot;
    };
    // Recording comes first and keeps the microphone even with text and a running reply. Without
    // it, a reply in progress or any input, even a single space, gives the send and stop button;
    // the microphone is left for an empty bar at rest.
    const Case cases[] = {
        {true, "", GenerationState::ready, Slot::Microphone},
        {true, "typed", GenerationState::generating, Slot::Microphone},
        {false, "", GenerationState::ready, Slot::Microphone},
        {false, "", GenerationState::sending, Slot::SendStop},
        {false, "", GenerationState::generating, Slot::SendStop},
        {false, " ", GenerationState::ready, Slot::SendStop},
        {false, "text", GenerationState::generating, Slot::SendStop},
    };
    for (const Case &c : cases) {
        if (c.recording)
            bar->mic()->start();
        state->setGenerationState(c.generation);
        bar->setInput(QString::fromLatin1(c.input));
        EXPECT_EQ(bar->isRecording(), c.recording);
        EXPECT_EQ(bar->trailingSlot(), c.slot) << c.input << " " << int(c.generation);
        // Stop belongs to the generating state alone: while sending, the slot already holds this
        // button, but not as stop.
        EXPECT_EQ(bar->showsStop(), c.generation == GenerationState::generating);
        if (c.recording)
            bar->mic()->stop();
        // All rounds share one bar and one conversation, so the recording and the state are put
        // back before the next case.
        state->setGenerationState(GenerationState::ready);
    }
}

TEST_F(BottomBarTest, SubmitSendsTheTextAndEmptiesTheBar)
{
    chat.server.enqueue(textReply({QStringLiteral("Hi there")}));
    // Made before the refused submit, so the single emission counted below also shows that an
    // empty bar signals nothing.
    QSignalSpy submitted(bar.get(), &BottomBarModel::submitted);

    bar->setInput(QString());
    EXPECT_FALSE(bar->submit());

    bar->setInput(QStringLiteral("  Hello  "));
    ASSERT_TRUE(bar->submit());
    // The field is emptied as soon as the message is accepted, without waiting for the reply.
    EXPECT_EQ(bar->input(), QString());
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted[0][0].toString(), QStringLiteral("  Hello  ")); // untrimmed
    // The requests are read only when the sending is over, so the one looked for has arrived by
    // then.
    ASSERT_TRUE(spinUntil([&] { return !state->isSending(); }));
    ASSERT_FALSE(chat.chatRequests().isEmpty());
    EXPECT_TRUE(chat.chatRequests()[0].body.contains("Hello"));
    EXPECT_TRUE(bar->newTopicEnabled());
}

// The store file is full (SQLite's own limit on the real file stands for
// the disk): the message is not sent, the alert names the store's file, and
// the text stays in the bar, to be sent once the store takes it again.
TEST_F(BottomBarTest, AMessageTheStoreRefusesStaysInTheBarAndIsSentOnceTheStoreTakesIt)
{
    // Long enough to need new pages in the store's file; a short text might still fit into the
    // space left in the existing ones.
    const QString text = QStringLiteral("A long question ") + QString(15000, QLatin1Char('q'));
    auto &database = chat.context().database();
    QSqlQuery pages(database.connection());
    ASSERT_TRUE(pages.exec(QStringLiteral("PRAGMA page_count")) && pages.next());
    const qlonglong full = pages.value(0).toLongLong();
    // Ends the read, so that no open statement holds the database during the writes that follow.
    pages.finish();
    // With the limit at the current page count, SQLite refuses to let the file grow. It keeps this
    // limit for the connection and not in the file, so it has to be set on the one the store
    // writes through.
    database.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(full), QStringLiteral("test"));

    bar->setInput(text);
    EXPECT_FALSE(bar->submit());
    EXPECT_EQ(bar->input(), text);
    EXPECT_TRUE(state->showError());
    EXPECT_TRUE(state->errorMessage().contains(chat.store.path())) << state->errorMessage().toStdString();
    // The word comes from SQLite's own message, "database or disk is full".
    EXPECT_TRUE(state->errorMessage().contains(QLatin1String("full"))) << state->errorMessage().toStdString();
    EXPECT_TRUE(chat.chatRequests(true).isEmpty()) << "nothing leaves, not even a title request";
    EXPECT_FALSE(state->isSending());

    state->setShowError(false);
    // A limit far above the current page count lets the file grow again.
    database.exec(QStringLiteral("PRAGMA max_page_count = 1073741823"), QStringLiteral("test"));
    chat.server.enqueue(textReply({QStringLiteral("Answered")}));
    // The input is not set again: what is sent here is the text that the refused submit left in
    // the bar.
    ASSERT_TRUE(bar->submit());
    EXPECT_EQ(bar->input(), QString());
    ASSERT_TRUE(spinUntil([&] { return !state->isSending(); }));
    const auto rows = chat.storedMessages(state->conversation()->id());
    // One question and one answer: the refused attempt has left no row behind.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->content(), text);
    EXPECT_EQ(rows[1]->content(), QStringLiteral("Answered"));
}

TEST_F(BottomBarTest, NoSecondSendWhileAReplyRuns)
{
    // The reply sends one piece of text and then stays open, so the conversation remains in the
    // generating state until the test stops it.
    chat.server.enqueue(stalledReply({sseChunk(textDelta(QStringLiteral("partial")))}));
    bar->setInput(QStringLiteral("first"));
    ASSERT_TRUE(bar->submit());
    // Waits for the first piece to arrive, since the state right after a submit need not be
    // generating yet.
    ASSERT_TRUE(spinUntil([&] { return state->generationState() == GenerationState::generating; }));
    EXPECT_TRUE(bar->showsStop());

    bar->setInput(QStringLiteral("second"));
    EXPECT_FALSE(bar->canSend());
    EXPECT_FALSE(bar->submit());
    EXPECT_EQ(bar->input(), QStringLiteral("second")); // kept for later

    bar->stopGenerating();
    ASSERT_TRUE(spinUntil([&] { return !state->isSending(); }));
    // The text that waited must not go out by itself when the reply ends. The content is optional,
    // so the text is wrapped to compare like with like.
    for (const auto &message : chat.storedMessages(state->conversation()->id()))
        EXPECT_NE(message->content(), std::optional<QString>(QStringLiteral("second")));
    EXPECT_TRUE(bar->canSend());
}

TEST_F(BottomBarTest, PendingImagesWithoutTextSendNothing)
{
    attachAndWait({QUrl::fromLocalFile(writeImage(QStringLiteral("a.png"), {40, 30}))});
    ASSERT_EQ(bar->pendingImages().size(), 1);
    // A picture alone is nothing to send, so the slot stays with the microphone.
    EXPECT_EQ(bar->trailingSlot(), Slot::Microphone);
    EXPECT_FALSE(bar->submit());
    // A refused submit keeps the picture for the text that may follow.
    EXPECT_EQ(bar->pendingImages().size(), 1);

    QSignalSpy submitted(bar.get(), &BottomBarModel::submitted);
    chat.server.enqueue(textReply({QStringLiteral("A picture")}));
    bar->setInput(QStringLiteral("What is this?"));
    ASSERT_TRUE(bar->submit());
    ASSERT_EQ(submitted.size(), 1);
    // The second argument of the signal carries the pictures, which leave the bar together with
    // the text.
    EXPECT_EQ(submitted[0][1].value<QList<QUrl>>().size(), 1);
    EXPECT_TRUE(bar->pendingImages().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !state->isSending(); }));
}

TEST_F(BottomBarTest, NewTopicAddsAndRemovesTheSeparator)
{
    EXPECT_FALSE(bar->newTopicEnabled());
    bar->newTopic(); // nothing to separate
    EXPECT_TRUE(state->messages().empty());

    chat.server.enqueue(textReply({QStringLiteral("Hi")}));
    // Sent through the conversation and not the bar; new topic becomes available as soon as there
    // is a message to separate.
    ChatFixture::sendAndWait(*state, QStringLiteral("Hello"));
    ASSERT_TRUE(bar->newTopicEnabled());
    const auto count = state->messages().size();
    bar->newTopic();
    ASSERT_TRUE(spinUntil([&] { return state->messages().size() == count + 1; }));
    EXPECT_EQ(state->messages().back()->role().value_or(QString()), QStringLiteral("separator"));
    // Right after a separator, new topic takes it away again instead of adding a second one, so
    // the count returns to its old value.
    bar->newTopic();
    ASSERT_TRUE(spinUntil([&] { return state->messages().size() == count; }));
}

TEST_F(BottomBarTest, DictationKeepsTypedTextAndSendsTheFinalText)
{
    // Needed because the end of the dictation submits by itself and the server must have an answer
    // ready.
    chat.server.enqueue(textReply({QStringLiteral("Noted")}));
    bar->setInput(QStringLiteral("Remember:"));
    bar->mic()->start();
    // Each result is the whole text heard so far, not just the new words. It replaces the result
    // before it and follows the typed text after a space, so "buy" and then "buy milk" do not pile
    // up.
    recognizer.hear(QStringLiteral("buy"));
    EXPECT_EQ(bar->input(), QStringLiteral("Remember: buy"));
    recognizer.hear(QStringLiteral("buy milk"));
    EXPECT_EQ(bar->input(), QStringLiteral("Remember: buy milk"));
    EXPECT_EQ(bar->trailingSlot(), Slot::Microphone); // still dictating

    QSignalSpy submitted(bar.get(), &BottomBarModel::submitted);
    // No submit is called here: the recogniser's end sends the typed and the dictated text as one
    // message.
    recognizer.endOnItsOwn();
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted[0][0].toString(), QStringLiteral("Remember: buy milk"));
    EXPECT_EQ(bar->input(), QString());
    ASSERT_TRUE(spinUntil([&] { return !state->isSending(); }));

    // An empty final text sends nothing and leaves what was typed.
    bar->setInput(QStringLiteral("draft"));
    bar->mic()->start();
    recognizer.endOnItsOwn();
    // Still the one emission from the first dictation.
    EXPECT_EQ(submitted.size(), 1);
    EXPECT_EQ(bar->input(), QStringLiteral("draft"));
}

TEST_F(BottomBarTest, ImagesAreScaledStoredOnceAndAnUnreadableFileAttachesNothing)
{
    struct Case {
        QSize size;
        QSize stored;
    };
    // A longer side above 1024 is brought down to 1024 and the other side shrinks in proportion:
    // 4000 by 3000 is multiplied by 0.256 to give 1024 by 768, and 1024 by 2048 is halved. The 800
    // by 600 picture lies within the limit and is not enlarged.
    const Case cases[] = {
        {{4000, 3000}, {1024, 768}},
        {{800, 600}, {800, 600}},
        {{3000, 3000}, {1024, 1024}},
        {{1024, 2048}, {512, 1024}},
    };
    for (const Case &c : cases) {
        // Attached pictures add up, so each round starts from an empty list.
        bar->setPendingImages({});
        const QString name = QStringLiteral("%1x%2.bmp").arg(c.size.width()).arg(c.size.height());
        attachAndWait({QUrl::fromLocalFile(writeImage(name, c.size))});
        ASSERT_EQ(bar->pendingImages().size(), 1) << name.toStdString();
        const QString path = bar->pendingImages()[0].toLocalFile();
        EXPECT_TRUE(path.contains(QStringLiteral("/chatImages/"))) << path.toStdString();
        EXPECT_EQ(QImageReader(path).size(), c.stored) << name.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The name is the MD5 of the stored JPEG bytes, worked out here from the file itself.
        // Equal pictures therefore share one file and one URL, on which the checks for duplicates
        // below rest.
        EXPECT_EQ(QFileInfo(path).fileName(),
                  QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex())
                      + QStringLiteral(".jpeg"));
    }

    // The same picture twice, and two files with the same pixels: one entry.
    bar->setPendingImages({});
    const QString a = writeImage(QStringLiteral("same-a.png"), {64, 48}, Qt::darkGreen);
    const QString b = writeImage(QStringLiteral("same-b.png"), {64, 48}, Qt::darkGreen);
    // One batch names the same file twice, and the next brings a different file with equal pixels.
    // All three lead to the same stored name, so the list keeps one.
    attachAndWait({QUrl::fromLocalFile(a), QUrl::fromLocalFile(a)});
    attachAndWait({QUrl::fromLocalFile(b)});
    EXPECT_EQ(bar->pendingImages().size(), 1);

    // A file that is not an image is skipped without a message.
    QFile text(images.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    // Closed before it is attached, so that its bytes are on disk and not in a buffer.
    text.close();
    const QString c = writeImage(QStringLiteral("blue.png"), {30, 30}, Qt::blue);
    attachAndWait({QUrl::fromLocalFile(text.fileName()), QUrl::fromLocalFile(c)});
    // The green picture from before and the blue one; the text file adds nothing.
    EXPECT_EQ(bar->pendingImages().size(), 2);
    EXPECT_FALSE(bar->showImageError());

    // One unreadable file of three: the error is shown, none is attached.
    const QString d = writeImage(QStringLiteral("red.png"), {30, 30}, Qt::red);
    // One file that cannot be read spoils the whole batch. The red picture is the telling one: it
    // is readable and new, yet the count stays at two, while the blue one was attached already.
    attachAndWait({QUrl::fromLocalFile(d), QUrl::fromLocalFile(images.filePath(QStringLiteral("missing.png"))),
                   QUrl::fromLocalFile(c)});
    EXPECT_EQ(bar->pendingImages().size(), 2);
    EXPECT_TRUE(bar->showImageError());
    EXPECT_FALSE(bar->imageErrorMessage().isEmpty());

    // Removing leaves the file; attaching again brings back the same URL.
    const QUrl first = bar->pendingImages()[0];
    bar->removeImage(first);
    EXPECT_TRUE(QFileInfo::exists(first.toLocalFile()));
    attachAndWait({QUrl::fromLocalFile(a)});
    // The same pixels give the same stored bytes and so the same name, but the picture returns at
    // the end of the list and not in its old place.
    EXPECT_EQ(bar->pendingImages().last(), first);
}

TEST_F(BottomBarTest, PastedImagesAttachAndTextPastesAsUsual)
{
    auto *image = new QMimeData;
    QImage picture(50, 40, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    image->setImageData(picture);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(image);
    QSignalSpy done(bar.get(), &BottomBarModel::attachmentsFinished);
    // True means that the clipboard held a picture and attaching has begun; the end is reported by
    // the signal.
    ASSERT_TRUE(bar->pasteImages());
    ASSERT_TRUE(spinUntil([&] { return done.size() == 1; }));
    EXPECT_EQ(bar->pendingImages().size(), 1);
    ASSERT_TRUE(bar->pasteImages());
    ASSERT_TRUE(spinUntil([&] { return done.size() == 2; }));
    // The second paste has the same pixels as the first and so leads to the same stored file,
    // which is not listed twice.
    EXPECT_EQ(bar->pendingImages().size(), 1);

    QGuiApplication::clipboard()->setText(QStringLiteral("plain"));
    // False tells the caller that there is no picture to take, so the text can be pasted in the
    // usual way.
    EXPECT_FALSE(bar->pasteImages());
}

// A text too long for the field (a pasted log) is kept beside it: the field
// keeps what was typed, the bar says what the pasted text is, a submit sends
// the typed words then the text, whole, and empties both. A short paste goes
// into the field as usual; removing the pasted text leaves the typed words.
TEST_F(BottomBarTest, ATextTooLongForTheFieldIsKeptBesideItAndSentWhole)
{
    QString log;
    // Adds lines until the log is just over the limit, so it is too long by less than one line.
    // The size counts UTF-16 units, in which the emoji takes two.
    for (int i = 0; log.size() <= BottomBarModel::fieldTextLimit; ++i)
        log += QStringLiteral("12:00:%1 INFO request %1 served in 3 ms, käse 😀\n").arg(i, 5, 10, QLatin1Char('0'));
    const int lines = int(log.count(u'\n'));
    // A bare object is enough to stand for the field, since the bar watches the events sent to it.
    QObject field;
    bar->watchPaste(&field);
    const auto pressPaste = [&] {
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
        // The bare object does not handle keys, so true means that the bar has taken the event and
        // false that it let it through to the field.
        return QCoreApplication::sendEvent(&field, &paste);
    };

    QGuiApplication::clipboard()->setText(QStringLiteral("short"));
    EXPECT_FALSE(pressPaste()) << "a short text goes into the field";
    EXPECT_FALSE(bar->hasPastedText());

    bar->setInput(QStringLiteral("What failed here?"));
    QGuiApplication::clipboard()->setText(log);
    EXPECT_TRUE(pressPaste()) << "the field never gets the long text";
    EXPECT_EQ(bar->input(), QStringLiteral("What failed here?"));
    ASSERT_TRUE(bar->hasPastedText());
    // The number is formatted for the current locale, as in the summary, because a plain number
    // would lack any group separators.
    EXPECT_TRUE(bar->pastedTextSummary().contains(QLocale().toString(lines))) << bar->pastedTextSummary().toStdString();
    EXPECT_TRUE(bar->canSend());
    bar->removePastedText();
    EXPECT_FALSE(bar->hasPastedText());
    EXPECT_EQ(bar->input(), QStringLiteral("What failed here?"));

    // The clipboard still holds the log, so the same key press brings back the text just removed.
    EXPECT_TRUE(pressPaste());
    chat.server.enqueue(textReply({QStringLiteral("A timeout")}));
    QSignalSpy submitted(bar.get(), &BottomBarModel::submitted);
    ASSERT_TRUE(bar->submit());
    EXPECT_EQ(bar->input(), QString());
    EXPECT_FALSE(bar->hasPastedText());
    ASSERT_EQ(submitted.size(), 1);
    // A blank line stands between the typed words and the pasted text.
    EXPECT_EQ(submitted[0][0].toString(), QStringLiteral("What failed here?\n\n") + log);
    ASSERT_TRUE(spinUntil([&] { return !state->isSending(); }));
    const auto rows = chat.storedMessages(state->conversation()->id());
    ASSERT_FALSE(rows.empty());
    // The signal carries the text whole, but the stored message is trimmed and so loses the line
    // break at the end of the log.
    EXPECT_EQ(rows[0]->content(), (QStringLiteral("What failed here?\n\n") + log).trimmed());

    // A long text set from outside (a link's message, a draft) waits beside the field too.
    bar->setInput(log);
    EXPECT_EQ(bar->input(), QString());
    EXPECT_TRUE(bar->hasPastedText());
    // With an empty field the message is the log alone, without a blank line in front.
    EXPECT_EQ(bar->message(), log);
}

TEST_F(BottomBarTest, AnotherConversationStartsAfresh)
{
    bar->setInput(QStringLiteral("draft"));
    auto other = chat.chat(chat.conversation());
    // The draft belongs to the conversation that was shown, so changing to another one clears the
    // field.
    bar->setConversation(other.get());
    EXPECT_EQ(bar->input(), QString());
    EXPECT_FALSE(bar->newTopicEnabled());
    // Destroys the conversation while the bar still shows it. The bar has to let go and report
    // none, not keep a pointer to a dead object.
    other.reset();
    EXPECT_EQ(bar->conversation(), nullptr);
}

TEST_F(BottomBarTest, EachWindowRemembersItsOwnChoices)
{
    // One store for every window, as in the application; each id its own keys.
    std::map<QString, std::unique_ptr<SceneStorage>> windows;
    auto barIn = [&](const QString &windowId, ConversationState *conversation) {
        BottomBarModel::Services services;
        // Makes a window's store when it is first asked for and gives the same one afterwards. The
        // map owns the stores through pointers, so the references stay valid as windows are added,
        // and it is declared before the bars so that it outlives them.
        services.sceneForWindow = [&windows](const QString &id) -> SceneStorage & {
            auto &scene = windows[id];
            if (!scene)
                scene = std::make_unique<SceneStorage>(nullptr, id);
            return *scene;
        };
        services.toolService = &chat.tools;
        // Every model can search and do nothing else, so the search toggle is there to carry the
        // choice.
        services.capabilities = [](const QString &, const QString &, ModelCapabilityName name) -> CapabilityAnswer {
            return name == ModelCapabilityName::search;
        };
        auto model = std::make_unique<BottomBarModel>(services);
        model->setConversation(conversation);
        // As in a window: the id arrives with the bar, before or after it shows.
        model->setWindowId(windowId);
        model->appear();
        return model;
    };

    // The conversations are made before their bars, so on leaving the test the bars are destroyed
    // first.
    auto mainChat = chat.chat(chat.conversation());
    auto popupChat = chat.chat(chat.conversation());
    auto mainBar = barIn(QStringLiteral("main"), mainChat.get());
    auto popupBar = barIn(QStringLiteral("menubar/A1"), popupChat.get());
    // Switched on in the main window alone; the second check below shows that the popup's
    // conversation is not touched.
    mainBar->search()->toggle();
    EXPECT_TRUE(mainChat->searchMode().has_value());
    EXPECT_FALSE(popupChat->searchMode().has_value());

    // A new chat in each window: the main window's search comes back, the popup's stays off.
    auto nextMain = chat.chat(chat.conversation());
    auto nextPopup = chat.chat(chat.conversation());
    // A new bar and a new conversation, but the same window id: the choice can only have come from
    // that window's store.
    auto nextMainBar = barIn(QStringLiteral("main"), nextMain.get());
    auto nextPopupBar = barIn(QStringLiteral("menubar/A1"), nextPopup.get());
    EXPECT_TRUE(nextMain->searchMode().has_value());
    EXPECT_FALSE(nextPopup->searchMode().has_value());

    // A bar that learns its window once on screen takes that window's choice.
    auto late = chat.chat(chat.conversation());
    // An empty id brings no choice with it, so search starts switched off.
    auto lateBar = barIn(QString(), late.get());
    EXPECT_FALSE(late->searchMode().has_value());
    // The choice has to reach a conversation that is already on show, not just one set after the
    // id is known.
    lateBar->setWindowId(QStringLiteral("main"));
    EXPECT_TRUE(late->searchMode().has_value());
}
