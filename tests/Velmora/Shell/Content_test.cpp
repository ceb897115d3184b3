/*
 * Checks what the content model does when a window appears and when a link is opened, read from
 * the kind of sheet it presents and the signals it emits. Each test builds a fixture, a sheet and
 * then a model over both, and passes the provider check as a callback, so that a test can answer
 * yes, no or throw. The call to appeared() triggers the decision between welcome and error. Spies
 * on the model are attached before the call they observe, because a spy records only what is
 * emitted after it connects.
 */
#include "ShellFixture.h"

#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Sheets/GlobalSheet.h"
#include "Velmora/Shell/ContentModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace velmora;

TEST(ContentModel, WelcomeOnlyWhileNothingIsConfigured)
{
    struct Case {
        const char *name;
        bool providers;
        bool legacyKey;
        bool team;
        bool welcome;
    };
    // Each row after the first switches on exactly one source of configuration, so a failing row
    // names the source that no longer holds back the welcome.
    const Case cases[] = {
        {"nothing", false, false, false, true},
        {"a provider", true, false, false, false},
        {"an old key", false, true, false, false},
        {"a team", false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps the team row, the shared setting and the open count of
        // one case out of the next; the count of 2 below relies on it.
        test::ShellFixture f;
        GlobalSheet sheet(nullptr);
        // What stands for the old configuration here is an endpoint in the shared settings; no key
        // is stored.
        if (c.legacyKey)
            f.shared.setValue(QStringLiteral("openAICompatibleEndpoint"), QStringLiteral("https://example.org"));
        if (c.team) {
            f.context().insertNew<StoredTeam>();
            f.context().save();
        }
        ContentModel content(f.context(), f.standard, f.settings, sheet, [&] { return c.providers; });
        content.appeared();
        content.appeared(); // a second window
        // Checked after both appearances, so the second one must neither take the welcome away nor
        // bring it up where something is configured.
        EXPECT_EQ(sheet.currentKind() == GlobalSheet::Welcome, c.welcome);
        // Each appearance counts once, whether or not the welcome was shown: two calls give 2 in
        // all four rows.
        EXPECT_EQ(f.standard.integerConverted(rawValue(StorageKey::openCount)), 2);
    }
}

// A store that cannot be read is no reason to welcome: the window says what
// went wrong.
TEST(ContentModel, AnUnreadableStoreShowsAnErrorInsteadOfTheWelcome)
{
    test::ShellFixture f;
    GlobalSheet sheet(nullptr);
    // The exception has to be caught inside appeared(), and its text comes back as the second
    // argument of storeUnreadable, below the title in the first.
    ContentModel content(f.context(), f.standard, f.settings, sheet,
                         []() -> bool { throw std::runtime_error("disk I/O error"); });
    QSignalSpy errors(&content, &ContentModel::storeUnreadable);
    content.appeared();
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::None);
    // An assertion rather than an expectation, since at(0) below needs a recorded emission.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("The saved providers cannot be read"));
    EXPECT_EQ(errors.at(0).at(1).toString(), QStringLiteral("disk I/O error"));
}

// A store file that did not open: the window says that the conversations
// cannot be read and where the file is, and welcomes no one (the store in
// memory that stands in for it is empty, not "nothing configured").
TEST(ContentModel, AStoreFileThatDidNotOpenIsSaidWithItsPlace)
{
    test::ShellFixture f;
    GlobalSheet sheet(nullptr);
    const QString path = f.dir.filePath(QStringLiteral("Velmora.sqlite"));
    // The callback reports no providers and the fixture is empty, which alone would bring up the
    // welcome, as in the "nothing" row above; only the UnreadableStore argument changes the
    // outcome.
    ContentModel content(f.context(), f.standard, f.settings, sheet, [] { return false; },
                         PersistenceController::UnreadableStore{path, QStringLiteral("The store is not a database.")});
    QSignalSpy errors(&content, &ContentModel::storeUnreadable);
    content.appeared();
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::None);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("The conversations cannot be read"));
    EXPECT_EQ(errors.at(0).at(1).toString(),
              QStringLiteral("Velmora cannot read its store, the file %1.\n\nThe store is not a database.\n\nThe file was "
                             "left as it is. Move it away or put back a backup of it, then start Velmora again. Until "
                             "then nothing you do in Velmora is saved.")
                  .arg(path));
}

// Files that cannot be written (a read-only folder): the window says that
// nothing is saved, where and why, and welcomes a new user all the same, who
// can set up a provider for this run.
TEST(ContentModel, FilesThatCannotBeWrittenAreSaidAndTheWelcomeStillComes)
{
    test::ShellFixture f;
    GlobalSheet sheet(nullptr);
    const QString store = f.dir.filePath(QStringLiteral("data/Velmora.sqlite"));
    const QString settings = f.dir.filePath(QStringLiteral("config/defaults.sqlite"));
    // The unreadable store is nullopt, and the unwritable files come as a list of path and reason
    // pairs. Both pairs must end up in a single nothingSaved signal.
    ContentModel content(f.context(), f.standard, f.settings, sheet, [] { return false; }, std::nullopt,
                         {{store, QStringLiteral("The folder of the store cannot be written: Permission denied")},
                          {settings, QStringLiteral("The settings folder cannot be written: Permission denied")}});
    QSignalSpy said(&content, &ContentModel::nothingSaved);
    QSignalSpy unreadable(&content, &ContentModel::storeUnreadable);
    content.appeared();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(unreadable.isEmpty()) << "a folder that cannot be written is not a store that cannot be read";
    const QString message = said.at(0).at(1).toString();
    // The folder paths are prefixes of the file paths passed in, so a message naming either the
    // folder or the whole file satisfies this. Both reasons end in the same words, so one
    // occurrence is enough for the last check.
    for (const QString &expected : {f.dir.filePath(QStringLiteral("data")), f.dir.filePath(QStringLiteral("config")),
                                    QStringLiteral("Permission denied")})
        EXPECT_TRUE(message.contains(expected)) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("cannot read"))) << message.toStdString();
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::Welcome);
}

// A stored provider whose settings do not decode is offered by no router, yet
// something is configured: the window says the saved providers cannot be
// read, as it does for a store it cannot read, instead of welcoming.
TEST(ContentModel, AProviderThatCannotBeReadIsSaidInsteadOfTheWelcome)
{
    test::ShellFixture f;
    GlobalSheet sheet(nullptr);
    auto row = f.context().insertNew<StoredProvider>();
    row->setProviderId(QUuid::createUuid());
    row->setName(QStringLiteral("Work"));
    row->setVendor(QStringLiteral("openai"));
    // Not valid JSON, so the row exists in the store while its settings cannot be decoded.
    row->setData(QStringLiteral("{ not the settings"));
    f.context().save();
    // The callback says no, as it would when the damaged row yields no usable provider. The model
    // therefore has to find the row through the context to tell this case from an empty store.
    ContentModel content(f.context(), f.standard, f.settings, sheet, [] { return false; });
    QSignalSpy errors(&content, &ContentModel::storeUnreadable);
    content.appeared();
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::None);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("The saved providers cannot be read"));
    EXPECT_EQ(errors.at(0).at(1).toString(),
              QStringLiteral("The settings of a saved provider are damaged or were written by a newer version of "
                             "Velmora. Settings ▸ Providers lists it: delete it there and add the provider again."));
}

// One sheet goes through accepted, ignored and refused links in that order. The token t1 from the
// accepted link is the marker: it must survive every later link.
TEST(ContentModel, TeamInvitationsReplaceTheSheetOverHttpsOnly)
{
    test::ShellFixture f;
    GlobalSheet sheet(nullptr);
    ContentModel content(f.context(), f.standard, f.settings, sheet, [] { return false; });
    content.appeared();
    ASSERT_EQ(sheet.currentKind(), GlobalSheet::Welcome);
    QSignalSpy identity(&sheet, &GlobalSheet::identityChanged);
    QSignalSpy refused(&content, &ContentModel::linkRefused);

    content.handleOpenURL(QStringLiteral("velmora://team/join?token=t1&domain=team.example.org"));
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::Team);
    EXPECT_EQ(sheet.teamDomain(), QStringLiteral("https://team.example.org"));
    EXPECT_EQ(sheet.teamToken(), QStringLiteral("t1"));

    // In turn: a join link without a token, a link to something other than a team, and text that
    // is no link at all.
    for (const char *ignored : {"velmora://team/join?domain=d", "velmora://conversations/Work?message=x", "nonsense"})
        content.handleOpenURL(QString::fromLatin1(ignored));
    EXPECT_EQ(sheet.teamToken(), QStringLiteral("t1"));

    content.handleOpenURL(QStringLiteral("velmora://team/join?token=t&domain=http://plain.example.org"));
    // The spy has been listening since before the first link, so a total of 1 also proves that the
    // accepted link and the three ignored ones raised no refusal.
    EXPECT_EQ(refused.size(), 1);
    EXPECT_EQ(sheet.teamToken(), QStringLiteral("t1"));
}
