// The model search: the catalogue joined with the hub's GGUF repositories.

#include "LocalLLMClient/LocalModelRegistry.h"
#include "Velmora/LocalModels/HuggingFaceModelService.h"

#include "support/Await.h"
#include "support/FakeModelHub.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::await;
using velmora::test::FakeModelHub;

namespace {

// The tests point HuggingFaceModelService at a fake hub and compare its merged lists with what
// LocalModelRegistry holds. A test sets the hub's answer first, then searches, since the service
// asks for the hub's address and results on its own. Searches are asynchronous, so each one goes
// through await, where a failed one comes out as an exception. The last test needs no hub and
// feeds JSON straight to the two record parsers.
QStringList ids(const QList<LocalModelInfo> &models)
{
    QStringList list;
    for (const LocalModelInfo &m : models)
        list.append(m.modelId());
    return list;
}

// The extra part is pasted in raw after the id, so it must be whole JSON members without a leading
// comma. The default gives {"id":"a/b","tags":["gguf"],"downloads":5,"likes":1} for the id a/b.
QByteArray hit(const char *id, const char *extra = R"("tags":["gguf"],"downloads":5,"likes":1)")
{
    return QByteArray("{\"id\":\"") + id + "\"," + extra + "}";
}

class SearchTest : public ::testing::Test {
protected:
    FakeModelHub hub;
    // Declared after hub, so it is destroyed first and its address function never outlives the hub
    // it reads.
    HuggingFaceModelService service{[this] { return hub.url(); }};
    const LocalModelRegistry &registry = LocalModelRegistry::shared();
};

TEST_F(SearchTest, TheCatalogueComesFirstThenNewGgufRepositoriesOfTheHub)
{
    const QString known = registry.llmModels().first().modelId();
    // Five hits, two of which survive: the known id is already in the catalogue, other/NotGguf
    // lacks the tag, and evil/.. has no usable repository name. The last hit gives only modelId, a
    // number as author and an upper-case tag, and still counts.
    hub.setSearchAnswer(200, "[" + hit("someone/Fresh-GGUF") + "," + hit(known.toUtf8().constData()) + ","
                                 + hit("other/NotGguf", R"("tags":["safetensors"],"downloads":9,"likes":0)") + ","
                                 + hit("evil/..", R"("tags":["gguf"],"downloads":1,"likes":0)") + ","
                                 + R"({"modelId":"Owner/Vision-GGUF","author":7,"tags":["GGUF"],"downloads":1,"likes":0})"
                                 + "]");
    const QList<LocalModelInfo> all = await(service.searchModels(QString(), 100, true));
    const int catalogue = registry.allModels().size();
    ASSERT_EQ(all.size(), catalogue + 2);
    EXPECT_EQ(ids(all.mid(0, catalogue)), ids(registry.llmModels() + registry.vlmModels()));
    EXPECT_EQ(ids(all.mid(catalogue)), (QStringList{QStringLiteral("someone/Fresh-GGUF"), QStringLiteral("Owner/Vision-GGUF")}))
        << "a known name once, GGUF repositories only, ids that name a folder of their own";
    EXPECT_EQ(all.last().type, LocalModelType::llm) << "a hub hit is typed by its full id, which names no known model";
    EXPECT_EQ(hub.server().requests().last().path, "/api/models");
    EXPECT_EQ(hub.server().requests().last().query, "search=&filter=gguf&limit=100&sort=downloads&direction=-1");

    // The query filters by name in any letter case, untrimmed; the limit caps.
    const QList<LocalModelInfo> fresh = await(service.searchModels(QStringLiteral("FRESH g"), 100, true));
    // The hub still gives the same five hits, so the empty list shows that its answer is filtered
    // here too: the query has a space where the name has a hyphen.
    EXPECT_EQ(ids(fresh), QStringList{});
    EXPECT_EQ(hub.server().requests().last().query, "search=FRESH%20g&filter=gguf&limit=100&sort=downloads&direction=-1");
    EXPECT_EQ(ids(await(service.searchModels(QStringLiteral("fresh-"), 100, true))),
              QStringList{QStringLiteral("someone/Fresh-GGUF")});
    // A single space is matched as it stands; trimmed to nothing it would match the whole
    // catalogue, as the empty query does.
    EXPECT_TRUE(await(service.searchModels(QStringLiteral(" "), 100, false)).isEmpty());
    EXPECT_TRUE(await(service.searchModels(QString(), 0, true)).isEmpty());
    EXPECT_EQ(await(service.searchModels(QString(), 3, false)).size(), 3);
}

TEST_F(SearchTest, AFailedHubSearchLeavesTheCatalogueMatches)
{
    const LocalModelInfo vision = registry.vlmModels().first();
    // Eight characters of a real catalogue name, so at least one match is certain whatever the hub
    // does.
    const QString query = vision.name().left(8);
    // A server error, broken JSON, an object in place of a list, and a hit without tags, which
    // spoils the whole answer.
    for (const auto &[status, body] : std::vector<std::pair<int, QByteArray>>{
             {500, "[]"}, {200, "{not json"}, {200, R"({"models":[]})"}, {200, "[" + hit("a/b", R"("downloads":1,"likes":0)") + "]"}}) {
        hub.setSearchAnswer(status, body);
        const QList<LocalModelInfo> found = await(service.searchModels(query, 100, true));
        ASSERT_FALSE(found.isEmpty()) << body.constData();
        for (const LocalModelInfo &m : found)
            EXPECT_TRUE(m.name().toLower().contains(query.toLower()));
        // The remote search alone lets out the failure that searchModels has just absorbed.
        EXPECT_THROW(await(service.searchRemoteModels(query, 100)), std::exception) << body.constData();
    }

    const auto [llm, vlm] = HuggingFaceModelService::groupByType(registry.allModels());
    EXPECT_EQ(llm, registry.llmModels());
    EXPECT_EQ(vlm, registry.vlmModels());
}

TEST(HuggingFaceRecords, SearchHitsAreLenientDetailsStrict)
{
    // A null modelId falls back to id, and a number as author counts as none. Only a hit with
    // neither id nor modelId makes the list throw.
    const auto hits = HuggingFaceSearchResult::parseList(
        R"([{"id":"a/b","modelId":null,"author":3,"tags":["x"],"downloads":2,"likes":1,"description":"d"}])");
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].modelId, QStringLiteral("a/b"));
    EXPECT_EQ(hits[0].author, std::nullopt);
    EXPECT_EQ(hits[0].description, QStringLiteral("d"));
    EXPECT_THROW(HuggingFaceSearchResult::parseList(R"([{"tags":[],"downloads":1,"likes":1}])"), std::exception);

    EXPECT_EQ(HuggingFaceModel::parse(R"({"modelId":"a/b","tags":[],"downloads":1,"likes":2,"author":null})").likes, 2);
    // Here id does not stand in for modelId, and an author of the wrong type is an error although
    // null is accepted.
    EXPECT_THROW(HuggingFaceModel::parse(R"({"id":"a/b","tags":[],"downloads":1,"likes":2})"), std::exception);
    EXPECT_THROW(HuggingFaceModel::parse(R"({"modelId":"a/b","tags":[],"downloads":1,"likes":2,"author":3})"),
                 std::exception);
}

} // namespace
