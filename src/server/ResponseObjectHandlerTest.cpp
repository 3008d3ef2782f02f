/*
 * Checks how answers are read, looked up and kept in step with the cache, and along the way the
 * cache's own lookups, the type registry and a request's URL and queue key. Tests on the fixture
 * build answers from JSON text through Answer, which stores their records in one shared cache, so
 * a later answer can replace what an earlier one hands out. The wall clock stands at NOW_MS until
 * a test advances it, which makes creation times exact.
 */
#include "server/ResponseObjectHandler.h"

#include "core/json/JsonSerializer.h"
#include "platform/engine/Engine.h"
#include "platform/time/Clock.h"
#include "server/Request.h"
#include "server/ServerObjectFields.h"

#include <gtest/gtest.h>

namespace QNServer {
namespace {

using QNCore::JsonSerializer;
using QNCore::JsonTable;
using QNCore::JsonValue;

constexpr int64_t NOW_MS = 1'766'000'000'000;

class TestPlayer : public ServerObjectDocument {
public:
    std::string country;
    static void AddMappings(ServerObjectMappings& mappings) {
        ServerObjectDocument::AddMappings(mappings);
        mappings.AddMapping("country", &TestPlayer::country);
    }
    const ServerObjectMappings& GetMappings() const override {
        return ServerObjectMappings::For<TestPlayer>();
    }
};

// A class derived from a registered one: it matches searches and typed lookups for its base.
class TestGuestPlayer final : public TestPlayer {};

// A bank needs its currency in the cache to answer a request.
class TestBank final : public ServerObjectDocument {
public:
    std::string currency;
    static void AddMappings(ServerObjectMappings& mappings) {
        ServerObjectDocument::AddMappings(mappings);
        mappings.AddMapping("currency", &TestBank::currency);
    }
    const ServerObjectMappings& GetMappings() const override { return ServerObjectMappings::For<TestBank>(); }
    std::vector<std::string> GetCacheDependecies() override {
        // The currency may still be deferred data, so it is read before the id is handed out;
        // otherwise the dependency could be an empty id.
        Populate();
        return {currency};
    }
};

// Refuses to be overwritten, so even a newer answer leaves the cached record in place.
class TestLocked final : public ServerObjectDocument {
public:
    bool DisableOverwriteCache() const override { return true; }
};

class TestUnregistered final : public ServerObjectDocument {};

class ResponseObjectHandlerTest : public ::testing::Test {
protected:
    ResponseObjectHandlerTest() : m_clock(NOW_MS), m_cache(m_factory, m_serverTime) {
        m_engine.SetWallClock(&m_clock);
        m_factory.RegisterType<TestPlayer>("player");
        m_factory.RegisterType<TestGuestPlayer>("guest_player");
        m_factory.RegisterType<TestBank>("bank");
        // ServerObjectDocument goes in under two names. "game" comes first and so is the name the
        // registry gives back for the class; it is also the type the settings helper is read as.
        m_factory.RegisterType<ServerObjectDocument>("game");
        m_factory.RegisterType<ServerObjectDocument>("currency");
        m_factory.RegisterType<TestLocked>("locked");
    }

    std::shared_ptr<ResponseObjectHandler> Answer(std::string_view resources) {
        auto value = JsonSerializer::JsonDecode(resources);
        // ASSERT_TRUE cannot be used in a function that returns a value, so text that fails to
        // decode is reported here and then read as an empty answer.
        EXPECT_TRUE(value) << resources;
        return std::make_shared<ResponseObjectHandler>(value ? *value : JsonValue(), m_cache);
    }

    // Declaration order matters: m_cache is built from m_factory and m_serverTime and so must stay
    // below them.
    skid::Engine m_engine;
    skid::ManualWallClock m_clock;
    ServerObjectFactory m_factory;
    ServerTime m_serverTime;
    ServerCache m_cache;
};

std::vector<std::string> Keys(const JsonTable& table) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : table) keys.push_back(key);
    return keys;
}

// Each case gives the order separately from the hits read into records, because ids without a
// usable object stay in the order only. For ["p1", "ghost"] GetNumHits is 2 and GetNumHitIDs 1;
// for an unregistered "spaceship" and the number 3 the counts are 2 and 0.
TEST_F(ResponseObjectHandlerTest, EveryShapeOfResourcesGivesItsHitsHelpersAndKey) {
    const char* P1 = R"({"object_type": "player", "object_id": "p1"})";
    const char* P2 = R"({"object_type": "player", "object_id": "p2"})";
    const char* B1 = R"({"object_type": "bank", "object_id": "b1"})";
    const struct {
        std::string name;
        std::string resources;
        std::vector<std::string> order;
        std::vector<std::string> hits;  // read into records
        std::vector<std::string> helpers;
        std::optional<std::string> creationKey;
    } cases[] = {
        {"a bare object", std::string(R"({"object_id": "p1", "p1": )") + P1 + "}", {"p1"}, {"p1"}, {}, {}},
        {"the five standard keys",
         std::string(R"({"hits": {"p1": )") + P1 + R"(}, "order": ["p1"], "helper_objects": {"b1": )" + B1 +
             R"(}, "creation_key": "k", "extra_data": {}})",
         {"p1"},
         {"p1"},
         {"b1"},
         "k"},
        {"a stray member among three keys",
         std::string(R"({"hits": {"p1": )") + P1 + R"(}, "order": ["p1"], "b1": )" + B1 + "}",
         {"p1"},
         {"p1"},
         {"b1"},
         {}},
        {"hits without an order",
         std::string(R"({"hits": {"p2": )") + P2 + R"(, "p1": )" + P1 + "}}",
         {"p2", "p1"},
         {"p2", "p1"},
         {},
         {}},
        {"an order naming a missing hit",
         std::string(R"({"hits": {"p1": )") + P1 + R"(}, "order": ["p1", "ghost"]})",
         {"p1", "ghost"},
         {"p1"},
         {},
         {}},
        {"unknown types and non-objects",
         R"({"hits": {"x": {"object_type": "spaceship"}, "y": 3}, "order": ["x", "y"], "helper_objects": {"z": "text"}})",
         {"x", "y"},
         {},
         {},
         {}},
        {"the creation key in extra data",
         R"({"creation_key": "old", "extra_data": {"creation_key": "new"}})",
         {},
         {},
         {},
         "new"},
        {"not an object", "[1, 2]", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        auto answer = Answer(c.resources);
        EXPECT_EQ(answer->GetOrder(), c.order) << c.name;
        EXPECT_EQ(answer->GetNumHits(), c.order.size()) << c.name;
        EXPECT_EQ(answer->GetNumHitIDs(), c.hits.size()) << c.name;
        for (const auto& id : c.hits) EXPECT_NE(answer->GetHit(id), nullptr) << c.name << " " << id;
        for (const auto& id : c.order) {
            if (std::find(c.hits.begin(), c.hits.end(), id) == c.hits.end()) {
                EXPECT_EQ(answer->GetHit(id), nullptr) << c.name << " " << id;
            }
        }
        for (const auto& id : c.helpers)
            EXPECT_NE(answer->GetHelperObject(id), nullptr) << c.name << " " << id;
        EXPECT_EQ(answer->GetCreationKey(), c.creationKey) << c.name;
        EXPECT_EQ(answer->GetCreationTime(), NOW_MS) << c.name;
    }
}

TEST_F(ResponseObjectHandlerTest, NormalisingAStandardAnswerGainsNothing) {
    const auto resources = JsonSerializer::JsonDecode(
        R"({"hits": {}, "order": [], "helper_objects": {}, "creation_key": "k", "extra_data": {"a": 1}})");
    ASSERT_TRUE(resources);
    const JsonTable normalised = ResponseObjectHandler::NormaliseResources(*resources->GetTable());
    EXPECT_EQ(normalised, *resources->GetTable());
    // The two tables are added before the order, and "extra" ends up inside helper_objects, so the
    // keys read hits, helper_objects, order.
    EXPECT_EQ(Keys(ResponseObjectHandler::NormaliseResources(JsonTable{{"extra", 1}})),
              (std::vector<std::string>{"hits", "helper_objects", "order"}));
}

// The server's type "other" is not registered, so the helper would be dropped if its type were not
// replaced by "game" before the record is created.
TEST_F(ResponseObjectHandlerTest, TheSettingsHelperIsReadAsTheGameDocument) {
    auto answer = Answer(R"({"helper_objects": {"settings": {"object_type": "other", "updated_on": 5}}})");
    auto settings = answer->GetHelperObject("settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->objectType, "game");
    EXPECT_EQ(settings->objectID, "settings");
    EXPECT_EQ(m_cache.GetObject("settings")->objectData, settings);
}

// The update times 100, 100 and 101 show the rule: the second answer leaves the first record in
// place, the third replaces it.
TEST_F(ResponseObjectHandlerTest, OnlyANewerRecordReplacesTheCachedOne) {
    auto first =
        Answer(R"({"object_id": "p1", "p1": {"object_type": "player", "updated_on": 100, "country": "GB"}})");
    const auto cached = first->GetHit<TestPlayer>("p1");
    m_cache.SetCacheItemImportant("p1", true);

    // Moving the clock shows that an answer with an equal update time still renews the item's
    // createdTime, although the old record is kept.
    m_clock.Advance(1000);
    auto same =
        Answer(R"({"object_id": "p1", "p1": {"object_type": "player", "updated_on": 100, "country": "FR"}})");
    EXPECT_EQ(same->GetHit<TestPlayer>("p1"), cached);  // equal times are not newer
    EXPECT_EQ(m_cache.GetObject("p1")->createdTime, NOW_MS + 1000);

    auto newer =
        Answer(R"({"object_id": "p1", "p1": {"object_type": "player", "updated_on": 101, "country": "FR"}})");
    const auto replaced = newer->GetHit<TestPlayer>("p1");
    EXPECT_NE(replaced, cached);
    EXPECT_EQ(replaced->country, "FR");
    EXPECT_TRUE(m_cache.GetObject("p1")->isImportant);     // inherited
    EXPECT_EQ(first->GetHit<TestPlayer>("p1"), replaced);  // answers read the cache's current record

    // With p1 gone each answer uses the item it remembered: the record from 100 for `first`, the
    // one from 101 for `newer`.
    m_cache.RemoveObject("p1");
    EXPECT_EQ(first->GetHit<TestPlayer>("p1"), cached);  // then each falls back on its own
    EXPECT_EQ(newer->GetHit<TestPlayer>("p1"), replaced);

    Answer(R"({"object_id": "l1", "l1": {"object_type": "locked", "updated_on": 1}})");
    // Update time 2 would win over 1, but DisableOverwriteCache keeps the record already cached.
    Answer(R"({"object_id": "l1", "l1": {"object_type": "locked", "updated_on": 2}})");
    EXPECT_EQ(m_cache.GetObject("l1")->objectData->updatedOn, 1);  // refuses overwriting
}

TEST_F(ResponseObjectHandlerTest, TypedLookupsTakeTheClassOrADerivedOne) {
    auto answer = Answer(R"({"hits": {"g1": {"object_type": "guest_player"}, "b1": {"object_type": "bank"}},
        "order": ["g1", "b1"], "helper_objects": {"c1": {"object_type": "currency"},
        "p2": {"object_type": "player"}, "g2": {"object_type": "guest_player"}}})");
    EXPECT_NE(answer->GetHit<TestPlayer>("g1"), nullptr);
    EXPECT_EQ(answer->GetHit<TestBank>("g1"), nullptr);
    EXPECT_NE(answer->GetHitFromIndex<TestBank>(1), nullptr);
    EXPECT_EQ(answer->GetHitFromIndex<TestPlayer>(1), nullptr);
    EXPECT_EQ(answer->GetHitFromIndex<TestBank>(2), nullptr);
    EXPECT_EQ(answer->GetObjectId(), "g1");
    // c1 comes first among the helpers but is a plain ServerObjectDocument, so the typed search
    // passes over it and stops at p2. GetHelperObjects goes on and also takes g2, which gives two.
    EXPECT_EQ(answer->GetHelperObject<TestPlayer>(), answer->GetHelperObject("p2"));
    EXPECT_EQ(answer->GetHelperObjects<TestPlayer>().size(), 2u);
    EXPECT_EQ(answer->GetHelperObject<TestBank>(), nullptr);
}

TEST_F(ResponseObjectHandlerTest, MarkingAnAnswerForDiskMarksItsObjectsImportant) {
    auto answer = Answer(R"({"object_id": "p1", "p1": {"object_type": "player"},
        "helper_objects": {"b1": {"object_type": "bank"}}})");
    answer->SetWriteToDisk(true);
    EXPECT_TRUE(answer->ShouldWriteToDisk());
    EXPECT_TRUE(answer->IsImportant());
    EXPECT_TRUE(m_cache.GetObject("p1")->isImportant);
    EXPECT_TRUE(m_cache.GetObject("b1")->isImportant);
    // Only importance is cleared here; the disk flag is left alone, whereas SetWriteToDisk changes
    // the two together.
    answer->SetObjectsAsImportant(false);
    EXPECT_FALSE(m_cache.GetObject("b1")->isImportant);
}

TEST_F(ResponseObjectHandlerTest, TheCacheAnswersByObjectIdsWithTheirDependencies) {
    // b1 names currency c1 as a dependency, and by default a request gets no cached answer while a
    // dependency is missing.
    Answer(R"({"object_id": "b1", "b1": {"object_type": "bank", "updated_on": 500, "currency": "c1"}})");
    Request request;
    request.cacheObjectIDs = {"b1"};
    EXPECT_EQ(m_cache.GetCachedObjectHandler(request, "key"), nullptr);  // the currency is missing

    // Without the requirement the bank alone is enough, and the missing c1 is simply not listed as
    // a helper.
    request.requireCacheDependencies = false;
    auto tolerant = m_cache.GetCachedObjectHandler(request, "key");
    ASSERT_NE(tolerant, nullptr);
    EXPECT_EQ(tolerant->GetOrder(), std::vector<std::string>{"b1"});
    EXPECT_EQ(tolerant->GetHelperObject<ServerObjectDocument>(), nullptr);

    request.requireCacheDependencies = true;
    Answer(R"({"object_id": "c1", "c1": {"object_type": "currency", "updated_on": 300}})");
    // This is a different answer from the tolerant one, whose helper list is empty, and it is kept
    // under the key for later requests.
    auto answer = m_cache.GetCachedObjectHandler(request, "key");
    ASSERT_NE(answer, nullptr);
    EXPECT_NE(answer->GetHit<TestBank>("b1"), nullptr);
    EXPECT_NE(answer->GetHelperObject("c1"), nullptr);
    EXPECT_EQ(answer->GetCreationTime(), 300);  // the oldest update among hits and helpers
    EXPECT_EQ(m_cache.GetRequest("key"), answer);
}

TEST_F(ResponseObjectHandlerTest, TheCacheAnswersWithTheStoredAnswerRefreshedFromItsItems) {
    auto stored = Answer(R"({"object_id": "p1", "p1": {"object_type": "player", "updated_on": 1}})");
    m_cache.AddRequest("key", stored);
    auto newer = Answer(R"({"object_id": "p1", "p1": {"object_type": "player", "updated_on": 2}})");
    const auto current = newer->GetHit("p1");

    Request request;
    // Finding the stored answer by its key also refreshes its remembered items, which moves its
    // fallback for p1 from update 1 to update 2. Without that step, removing p1 below would bring
    // back the older record.
    EXPECT_EQ(m_cache.GetCachedObjectHandler(request, "key"), stored);
    m_cache.RemoveObject("p1");
    EXPECT_EQ(stored->GetHit("p1"), current);  // its fallback was refreshed while the cache held p1
    EXPECT_EQ(m_cache.GetCachedObjectHandler(request, "other"), nullptr);
}

TEST_F(ResponseObjectHandlerTest, TheCacheAnswersASearchByClassAndStringFields) {
    Answer(R"({"hits": {"p1": {"object_type": "player", "country": "GB", "updated_on": 40},
        "p2": {"object_type": "player", "country": "FR"},
        "g1": {"object_type": "guest_player", "country": "GB", "updated_on": 50},
        "b1": {"object_type": "bank", "currency": "GB"}}})");
    Request request;
    // p1 matches directly and g1 through its base class; p2 fails on the country, and b1 is a bank
    // although its currency is also "GB".
    request.hitCacheSearch = CacheSearchCriteria::Of<TestPlayer>({{"country", "GB"}});
    request.helperCacheSearch = {CacheSearchCriteria::Of<TestBank>()};
    auto answer = m_cache.GetCachedObjectHandler(request, "search");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetOrder(), (std::vector<std::string>{"p1", "g1"}));
    EXPECT_NE(answer->GetHelperObject("b1"), nullptr);
    EXPECT_EQ(answer->GetCreationTime(), 0);  // b1 was never updated
    EXPECT_EQ(m_cache.GetRequest("search"), answer);

    EXPECT_EQ(m_cache.SearchCache(CacheSearchCriteria::Of<TestGuestPlayer>()).size(), 1u);
    EXPECT_EQ(m_cache.SearchCache(CacheSearchCriteria::Of<ServerObjectDocument>()).size(), 4u);
    // p1 does have 40, but as a number, and the criteria match string fields only.
    EXPECT_TRUE(m_cache.SearchCache(CacheSearchCriteria::Of<TestPlayer>({{"updated_on", "40"}})).empty());
    // The bank helper still matches here, yet a search without a hit gives no answer at all.
    request.hitCacheSearch = CacheSearchCriteria::Of<TestPlayer>({{"country", "DE"}});
    EXPECT_EQ(m_cache.GetCachedObjectHandler(request, "nothing"), nullptr);
}

// The clock does not move between the two calls, so the shared time at the end of the ids cannot
// be what tells them apart.
TEST_F(ResponseObjectHandlerTest, RecordsMadeOnTheDeviceGetTheirOwnIdsAndTypeName) {
    auto a = m_cache.CreateServerObject<TestBank>();
    auto b = m_cache.CreateServerObject<TestBank>();
    EXPECT_NE(a->objectID, b->objectID);
    EXPECT_TRUE(a->isTempObject);
    EXPECT_EQ(a->objectType, "bank");
    EXPECT_TRUE(a->objectID.ends_with(std::to_string(NOW_MS)));
    EXPECT_EQ(m_cache.GetObject(b->objectID)->objectData, b);
}

TEST_F(ResponseObjectHandlerTest, TheRegistryKeepsTheFirstNameAndAnswersForExactClasses) {
    // A name already taken is refused and keeps its first class: "player" still makes a
    // TestPlayer, and the list of names below does not grow.
    EXPECT_FALSE(m_factory.RegisterType<TestBank>("player"));
    EXPECT_NE(std::dynamic_pointer_cast<TestPlayer>(m_factory.CreateInstance("player")), nullptr);
    EXPECT_EQ(m_factory.CreateInstance("spaceship"), nullptr);
    EXPECT_EQ(m_factory.CreateInstance(""), nullptr);
    EXPECT_EQ(m_factory.GetObjectType<TestPlayer>(), "player");
    EXPECT_EQ(m_factory.GetObjectType<ServerObjectDocument>(), "game");
    // Its base class is registered, but only the exact class counts.
    EXPECT_EQ(m_factory.GetObjectType<TestUnregistered>(), std::nullopt);
    EXPECT_EQ(m_factory.GetTypeNames(),
              (std::vector<std::string>{"player", "guest_player", "bank", "game", "currency", "locked"}));
}

TEST(Request, CallsWithTheSameUrlAndArgumentsShareAQueueKey) {
    Request a;
    a.endpoint = "users";
    a.uriObject = "p1";
    a.action = "consent";
    EXPECT_EQ(a.GetURL("https://api/"), "https://api/users/p1/consent");
    Request odd;
    odd.endpoint = "users";
    odd.uriObject = "a/b c?";
    // The slash, space and question mark in the id are escaped, so it stays one path segment and
    // cannot start a query.
    EXPECT_EQ(odd.GetURL("https://api/"), "https://api/users/a%2fb%20c%3f");
    a.requestData.args.Set("limit", 1000);
    // `b` is filled with the same values as `a`, so equal keys show that the key comes from the
    // contents, not from the object. A different base URL or one more argument, such as sort_by,
    // changes it.
    Request b;
    b.endpoint = "users";
    b.uriObject = "p1";
    b.action = "consent";
    b.requestData.args.Set("limit", 1000);
    EXPECT_FALSE(a.GetQueueKey("https://api/").empty());
    EXPECT_EQ(a.GetQueueKey("https://api/"), b.GetQueueKey("https://api/"));
    EXPECT_NE(a.GetQueueKey("https://api/"), a.GetQueueKey("https://test/"));
    b.requestData.args.Set("sort_by", "new");
    EXPECT_NE(a.GetQueueKey("https://api/"), b.GetQueueKey("https://api/"));
}

}  // namespace
}  // namespace QNServer
