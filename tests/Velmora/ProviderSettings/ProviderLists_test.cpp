// The two provider lists without a window: the providers page (rows, the
// confirmation before deleting, team credentials mirrored on appearance) and
// the tabbed window's provider section (selection, immediate delete).
#include "ProviderSettingsFixture.h"

#include "Foundation/UuidText.h"
#include "Velmora/Persistence/Database.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/ProviderSettings/ProviderEditor.h"
#include "Velmora/ProviderSettings/ProviderSectionViewModel.h"
#include "Velmora/ProviderSettings/ProvidersListViewModel.h"

#include "support/Await.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/QtPrinters.h"

using namespace velmora;
using velmora::test::ProviderSettingsFixture;

namespace {

QStringList column(const QAbstractItemModel &model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.data(model.index(row, 0), role).toString();
    return values;
}

LLMProviderSettings compatible(const QString &name)
{
    return LLMProviderSettings::compatible(
        LLMVendor::openaiCompatible, OpenAICompatibleSettings(name, LLMVendor::openaiCompatible, QStringLiteral("https://h/v1")));
}

std::shared_ptr<StoredTeam> team(ProviderSettingsFixture &f, std::optional<QString> domain, std::optional<QString> token,
                             qint64 createdAt, bool withId = true)
{
    auto row = f.context().insertNew<StoredTeam>();
    if (withId)
        row->setId(QUuid::createUuid());
    row->setDomain(domain);
    row->setToken(token);
    row->setCreatedAt(createdAt);
    f.context().save();
    return row;
}

} // namespace

TEST(ProvidersList, StoredRowsVendorRowsAndTheirEditors)
{
    ProviderSettingsFixture f;
    ProvidersListViewModel list(f.environment());
    EXPECT_EQ(list.providers()->rowCount(), 0);
    ASSERT_EQ(list.vendors()->rowCount(), 25);
    EXPECT_EQ(column(*list.vendors(), RowVendorRole).mid(0, 6),
              (QStringList{QStringLiteral("openai"), QStringLiteral("anthropic"), QStringLiteral("gemini"),
                           QStringLiteral("openaiCompatible"), QStringLiteral("claudeCompatible"), QStringLiteral("openRouter")}));
    EXPECT_EQ(column(*list.vendors(), RowEditorRole).mid(3, 6),
              (QStringList{QStringLiteral("compatible"), QStringLiteral("compatible"), QStringLiteral("keyBased"),
                           QStringLiteral("keyBased"), QStringLiteral("compatible"), QStringLiteral("keyBased")}));
    EXPECT_FALSE(list.showTeamSection());
    EXPECT_FALSE(list.offersTeamSetUp());

    f.storedProvider(compatible(QStringLiteral("A")), QStringLiteral("A"));
    f.storedProvider(defaultSettings(LLMVendor::groq), QStringLiteral("B"));
    auto broken = f.storedProvider(defaultSettings(LLMVendor::groq), QStringLiteral("C"));
    broken->setVendor(QStringLiteral("nobody"));
    auto bad = f.storedProvider(defaultSettings(LLMVendor::groq), QStringLiteral("D"));
    bad->setData(QStringLiteral("{not json"));
    f.context().save();
    EXPECT_EQ(column(*list.providers(), RowNameRole), (QStringList{"D", "C", "B", "A"})) << "names descending";
    EXPECT_EQ(column(*list.providers(), RowEditorRole), (QStringList{"", "", "keyBased", "compatible"}))
        << "rows that do not decode open nothing";
    EXPECT_EQ(column(*list.providers(), RowUnreadableRole), (QStringList{"true", "true", "false", "false"}));
    EXPECT_EQ(list.editorForRow(0), nullptr);

    // An unreadable row can still be deleted from the list.
    list.requestDelete(1);
    list.confirmDelete();
    EXPECT_EQ(column(*list.providers(), RowNameRole), (QStringList{"D", "B", "A"}));

    std::unique_ptr<ProviderEditor> edit(list.editorForRow(2));
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->isEditMode());
    EXPECT_EQ(edit->title(), QStringLiteral("A"));
    EXPECT_EQ(edit->vendor(), LLMVendor::openaiCompatible);
    std::unique_ptr<ProviderEditor> add(list.editorForVendor(QStringLiteral("azure")));
    ASSERT_TRUE(add);
    EXPECT_FALSE(add->isEditMode());
    EXPECT_FALSE(add->hasSettings()) << "defaults come on appearance";
    EXPECT_EQ(add->title(), QStringLiteral("Azure"));
    EXPECT_EQ(list.editorForVendor(QStringLiteral("team")), nullptr);
}

// Two providers of one vendor read apart: a row at an address of the user's
// choosing carries that address (its host and port, never its credentials).
TEST(ProvidersList, ARowAtAnAddressOfTheUsersCarriesIt)
{
    ProviderSettingsFixture f;
    ProvidersListViewModel list(f.environment());
    const auto at = [](const QString &url) {
        return LLMProviderSettings::compatible(
            LLMVendor::openaiCompatible,
            OpenAICompatibleSettings(QStringLiteral("OpenAI Compatible"), LLMVendor::openaiCompatible, url));
    };
    f.storedProvider(at(QStringLiteral("http://127.0.0.1:8080/v1")), QStringLiteral("OpenAI Compatible"));
    f.storedProvider(at(QStringLiteral("https://user:secret@llm.example.org/v1")), QStringLiteral("OpenAI Compatible"));
    f.storedProvider(defaultSettings(LLMVendor::groq), QStringLiteral("Groq"));
    f.context().save();
    QStringList addresses = column(*list.providers(), RowAddressRole);
    addresses.sort();
    EXPECT_EQ(addresses, (QStringList{QString(), QStringLiteral("127.0.0.1:8080"), QStringLiteral("llm.example.org")}));
    EXPECT_EQ(column(*list.vendors(), RowAddressRole).join(QString()), QString()) << "a vendor row has none";
}

TEST(ProvidersList, DeletingAsksFirstAndAnnouncesInOrder)
{
    ProviderSettingsFixture f;
    ProvidersListViewModel list(f.environment());
    for (const char *name : {"A", "B", "C"})
        f.storedProvider(compatible(QString::fromLatin1(name)), QString::fromLatin1(name));
    QStringList announced;
    QObject::connect(&f.bus, &NotificationBus::providerPreDelete, [&](StoredProvider *p) { announced << QStringLiteral("pre ") + *p->name(); });
    QObject::connect(&f.bus, &NotificationBus::providerPostDelete, [&](StoredProvider *p) { announced << QStringLiteral("post ") + *p->name(); });

    list.requestDelete(0);
    EXPECT_TRUE(list.showDeleteConfirmation());
    list.cancelDelete();
    EXPECT_FALSE(list.showDeleteConfirmation());
    EXPECT_EQ(list.providers()->rowCount(), 3);

    // Several rows by position among all fetched rows: one question.
    list.requestDeletePositions({0, 2});
    EXPECT_EQ(list.providersToDelete().size(), 2u);
    list.confirmDelete();
    EXPECT_TRUE(list.providersToDelete().empty());
    EXPECT_EQ(column(*list.providers(), RowNameRole), QStringList{QStringLiteral("B")});
    EXPECT_EQ(announced, (QStringList{QStringLiteral("pre C"), QStringLiteral("pre A"), QStringLiteral("post C"),
                                      QStringLiteral("post A")}));
}

TEST(ProvidersList, TheNewestTeamsCredentialsAreMirroredOnEveryAppearance)
{
    ProviderSettingsFixture f;
    f.chinese = true;
    ProvidersListViewModel list(f.environment());
    EXPECT_TRUE(list.showTeamSection());

    auto older = team(f, QStringLiteral("old.example"), QStringLiteral("old-token"), 100);
    list.appear();
    EXPECT_EQ(f.shared.string(StorageKey::teamDomain), std::optional(QStringLiteral("old.example")));
    EXPECT_EQ(f.shared.string(StorageKey::teamID), std::optional(uuidText(*older->id())));
    EXPECT_EQ(f.credentials.value(StorageKey::teamToken), QStringLiteral("old-token"));

    // The newest without a token clears all three, whatever the older has.
    team(f, QStringLiteral("new.example"), std::nullopt, 200);
    list.appear();
    EXPECT_EQ(f.shared.string(StorageKey::teamDomain), std::nullopt);
    EXPECT_EQ(f.shared.string(StorageKey::teamID), std::nullopt);
    EXPECT_EQ(f.credentials.value(StorageKey::teamToken), QString());

    // Domain and token but no id: the id key goes.
    team(f, QStringLiteral("newest.example"), QStringLiteral("t3"), 300, false);
    list.appear();
    EXPECT_EQ(f.shared.string(StorageKey::teamDomain), std::optional(QStringLiteral("newest.example")));
    EXPECT_EQ(f.shared.string(StorageKey::teamID), std::nullopt);
    EXPECT_EQ(f.credentials.value(StorageKey::teamToken), QStringLiteral("t3"));

    team(f, std::nullopt, QStringLiteral("t4"), 400);
    EXPECT_EQ(column(*list.teams(), TeamRowsModel::DomainRole),
              (QStringList{QStringLiteral("unknown"), QStringLiteral("newest.example"), QStringLiteral("new.example"),
                           QStringLiteral("old.example")}));
}

// A provider's key goes before its row: a keyring that refuses to remove it
// (locked, its unlock prompt dismissed) keeps the provider, key and all, and
// the list says why. Nothing waits to go with a later save.
TEST(ProvidersList, AKeyTheKeyringWillNotRemoveKeepsItsProvider)
{
    ProviderSettingsFixture f;
    ProvidersListViewModel list(f.environment());
    ProviderSectionViewModel section(f.environment());
    f.storedProvider(LLMProviderSettings::compatible(
                         LLMVendor::openaiCompatible,
                         OpenAICompatibleSettings(QStringLiteral("A"), LLMVendor::openaiCompatible, QStringLiteral("https://h/v1"),
                                                  QStringLiteral("Authorization"), QStringLiteral("sk-Grüße 🔑"))),
                     QStringLiteral("A"));
    ASSERT_EQ(f.secrets.accounts.size(), 1u);
    QSignalSpy preDelete(&f.bus, &NotificationBus::providerPreDelete);

    f.secrets.refuseRemovals = true;
    const std::function<void()> deletions[] = {
        [&] {
            list.requestDelete(0);
            list.confirmDelete();
        },
        [&] { section.deleteProvider(0); },
    };
    for (const auto &deleteIt : deletions) {
        deleteIt();
        EXPECT_EQ(list.deleteError() + section.deleteError(), QStringLiteral("The keyring is locked"));
        list.setDeleteError(QString());
        section.setDeleteError(QString());
        ASSERT_EQ(f.rows().size(), 1u);
        EXPECT_EQ(list.providers()->rowCount(), 1);
        EXPECT_EQ(LLMProviderSettings::fromProvider(*f.rows().front())->as<OpenAICompatibleSettings>()->AuthorizationValue,
                  QStringLiteral("sk-Grüße 🔑"));
        EXPECT_EQ(f.secrets.accounts.size(), 1u);
        EXPECT_FALSE(f.context().hasChanges()) << "no deletion waits for the next save";
    }
    EXPECT_EQ(preDelete.count(), 0);

    f.secrets.refuseRemovals = false;
    list.requestDelete(0);
    list.confirmDelete();
    EXPECT_EQ(list.deleteError(), QString());
    EXPECT_TRUE(f.rows().empty());
    EXPECT_TRUE(f.secrets.accounts.empty()) << "the key went with its provider";
}

// The key goes first; when the save that deletes the provider then fails, the
// provider is still stored and its key is put back, and the list says why.
TEST(ProvidersList, ADeletionWhoseSaveFailsKeepsTheKeyWithTheProvider)
{
    const std::function<void(ProvidersListViewModel &, ProviderSectionViewModel &)> deletions[] = {
        [](ProvidersListViewModel &list, ProviderSectionViewModel &) {
            list.requestDelete(0);
            list.confirmDelete();
        },
        [](ProvidersListViewModel &, ProviderSectionViewModel &section) { section.deleteProvider(0); },
    };
    for (const auto &deleteIt : deletions) {
        ProviderSettingsFixture f;
        ProvidersListViewModel list(f.environment());
        ProviderSectionViewModel section(f.environment());
        f.storedProvider(LLMProviderSettings::compatible(
                             LLMVendor::openaiCompatible,
                             OpenAICompatibleSettings(QStringLiteral("A"), LLMVendor::openaiCompatible, QStringLiteral("https://h/v1"),
                                                      QStringLiteral("Authorization"), QStringLiteral("sk-Grüße 🔑"))),
                         QStringLiteral("A"));
        ASSERT_EQ(f.secrets.accounts.size(), 1u);
        const QString account = *f.secrets.accounts.begin();
        const auto key = f.secrets.read(account);
        f.context().database().exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON \"Provider\" BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
            QStringLiteral("test"));
        deleteIt(list, section);
        EXPECT_TRUE((list.deleteError() + section.deleteError()).contains(QStringLiteral("disk full")))
            << (list.deleteError() + section.deleteError()).toStdString();
        EXPECT_EQ(f.secrets.read(account), key) << "the provider is still stored";
    }
}

TEST(ProviderSection, SelectionEditorsAndImmediateDelete)
{
    ProviderSettingsFixture f;
    ProviderSectionViewModel section(f.environment());
    EXPECT_EQ(section.providers()->rowCount(), 0);
    EXPECT_EQ(section.vendors()->rowCount(), 25);

    // A new provider saved from a vendor row empties the editor column.
    section.selectVendor(QStringLiteral("openaiCompatible"));
    ASSERT_TRUE(section.editor());
    EXPECT_EQ(section.selectionKind(), QStringLiteral("newVendor"));
    auto *adding = qobject_cast<ProviderEditor *>(section.editor());
    adding->appear();
    adding->setProperty("baseURL", QStringLiteral("https://h/v1"));
    adding->save();
    EXPECT_EQ(section.selectionKind(), QString());
    EXPECT_EQ(section.editor(), nullptr);
    ASSERT_EQ(section.providers()->rowCount(), 1);

    // An edited provider stays selected after its save.
    section.selectProvider(0);
    ASSERT_TRUE(section.editor());
    EXPECT_EQ(section.selectionKind(), QStringLiteral("provider"));
    section.editor()->save();
    EXPECT_EQ(section.selectionKind(), QStringLiteral("provider"));

    // Delete asks nothing, posts no delete announcements, reloads the lists
    // and takes the deleted provider's editor with it.
    QSignalSpy preDelete(&f.bus, &NotificationBus::providerPreDelete);
    QSignalSpy reloaded(&section, &ProviderSectionViewModel::modelsReloaded);
    section.deleteProvider(0);
    EXPECT_EQ(section.providers()->rowCount(), 0);
    EXPECT_TRUE(f.rows().empty());
    EXPECT_EQ(preDelete.count(), 0);
    ASSERT_TRUE(reloaded.count() == 1 || reloaded.wait(2000));
    EXPECT_EQ(f.reloads, 1);
    EXPECT_EQ(section.editor(), nullptr);
}
