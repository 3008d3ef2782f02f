/*
 * Drives the cache through a whole server that is stopped and started again on the same files and
 * preferences, so most results are judged by what the next start reads. The usual path is
 * StartCurrent, then Store to put disk-bound records in the cache, then WriteOutSerializeCache;
 * the test then alters files, preferences or the app version and calls Restart. The load report
 * and the colour of record "t1" tell which source won, so each source is given its own colour. A
 * restart replaces the server, so server references and records fetched before it belong to the
 * earlier run.
 */
#include "server/ServerCache.h"

#include "core/json/JsonSerializer.h"
#include "platform/codec/Gzip.h"
#include "server/CacheSerializer.h"
#include "server/ResponseObjectHandler.h"
#include "server/Server.h"
#include "support/ScriptedWebTransport.h"
#include "support/ServerHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace QNServer {
namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;
using skid::testing::ScriptedWebTransport;
using testing::ServerHarness;
using testing::TestThing;

// Must equal the version the harness's device reports by default. StartCurrent stores it as the
// prepared version, and a mismatch would turn the plain load into a rebuild.
constexpr const char* APP_VERSION = "1.1.1";

// A record with a field of every shape the cache file must carry.
class TestShapes final : public ServerObjectDocument {
public:
    int32_t count = 0;
    int64_t big = 0;
    float ratio = 0;
    bool flag = false;
    std::string name;
    // The nested records come as a pair, one set and one left unset, so the round trip shows that
    // an absent record is not read back as an empty one.
    Record<TestThing> section;
    Record<TestThing> absentSection;
    // Filled, empty and absent lists are three different states, and the file has to keep them
    // apart.
    FieldList<int32_t> numbers;
    FieldList<int32_t> emptyNumbers;
    FieldList<int32_t> absentNumbers;
    RecordList<TestThing> things;
    FieldDictionary<int32_t> scores;
    FieldDictionary<Record<TestThing>> absentDictionary;

    // The base class's mappings are added first, then one key for each field above. A new field
    // needs an entry here to take part in the round trip.
    static void AddMappings(ServerObjectMappings& mappings) {
        ServerObjectDocument::AddMappings(mappings);
        mappings.AddMapping("count", &TestShapes::count);
        mappings.AddMapping("big", &TestShapes::big);
        mappings.AddMapping("ratio", &TestShapes::ratio);
        mappings.AddMapping("flag", &TestShapes::flag);
        mappings.AddMapping("name", &TestShapes::name);
        mappings.AddMapping("section", &TestShapes::section);
        mappings.AddMapping("absent_section", &TestShapes::absentSection);
        mappings.AddMapping("numbers", &TestShapes::numbers);
        mappings.AddMapping("empty_numbers", &TestShapes::emptyNumbers);
        mappings.AddMapping("absent_numbers", &TestShapes::absentNumbers);
        mappings.AddMapping("things", &TestShapes::things);
        mappings.AddMapping("scores", &TestShapes::scores);
        mappings.AddMapping("absent_dictionary", &TestShapes::absentDictionary);
    }
    // Virtual, so a record held through a ServerObjectDocument pointer is still written and read
    // with this class's mappings.
    const ServerObjectMappings& GetMappings() const override {
        return ServerObjectMappings::For<TestShapes>();
    }
};

// Turns a record into text so that its state before a write can be compared with its state after a
// load. The guard has to stay in scope while the table is generated. A failed encoding gives an
// empty string.
std::string Canonical(ServerObjectBase& record) {
    const KeepAbsentFields keepAbsent;
    return QNCore::JsonSerializer::JsonEncode(JsonValue(record.GenerateHashTable(false))).value_or("");
}

// Makes a record without storing it or marking it for the disk; Store does both. To replace a
// cached record under the same id, pass a higher updatedOn: a second record with the default 1 is
// not newer, so the first would stay.
std::shared_ptr<TestThing> Thing(const std::string& id, const std::string& colour,
                                 const std::string& type = "thing", int64_t updatedOn = 1) {
    auto thing = std::make_shared<TestThing>();
    thing->objectID = id;
    thing->objectType = type;
    thing->updatedOn = updatedOn;
    thing->colour = colour;
    return thing;
}

// Builds a saved request whose address parts join to "users/p1/consent". The retry flag makes it
// one that is kept in the cache file, and the other flag lets it go out while requests are frozen.
std::shared_ptr<Request> ConsentRequest(const std::string& consent) {
    auto request = std::make_shared<Request>();
    request->method = Request::POST;
    request->endpoint = "users";
    request->uriObject = "p1";
    request->action = "consent";
    request->requestData.args = JsonTable{{"consent_id", consent}, {"status", 1}};
    request->requestData.time = ServerHarness::NOW_MS;
    request->retryRequestFromDisk = true;
    request->ignoreFrozenRequestsFlag = true;
    return request;
}

// One server with cache files in the harness's directories; "restarting" makes a new server on
// the same files and preference store, as the next start of the game does.
class ServerCacheTest : public ::testing::Test {
protected:
    // The types are registered before any start because a load looks up each record's type name in
    // the factory and drops records whose name is unknown. "bank" and "base_inventory" share
    // TestThing's class, so only the type name tells them apart.
    ServerCacheTest() : m_harness(m_transport) {
        m_harness.factory().RegisterType<TestShapes>("shapes");
        m_harness.factory().RegisterType<TestThing>("bank");
        m_harness.factory().RegisterType<TestThing>("base_inventory");
        m_harness.UseCacheFiles();
        // The network is down: every call fails in transport.
        m_transport.SetHandler([](const skid::WebRequest&) {
            return ScriptedWebTransport::ScriptedAnswer{ScriptedWebTransport::Failure("down")};
        });
    }

    // A player whose cache was prepared for this app version (a plain load, no rebuild).
    Server& StartCurrent() {
        m_harness.SetStoredPlayer("p1", "key-1");
        m_harness.preferences().SetString(AuthDetails::AUTH_GAME_EDITION_VERSION, APP_VERSION);
        m_harness.preferences().Flush();
        return m_harness.Start();
    }
    // Does not write the cache itself: a test must write first whatever it wants to see again.
    // Files damaged or planted beforehand are what the new server finds.
    Server& Restart() {
        m_harness.Stop();
        return m_harness.Start();
    }
    // Looked up at each call, since every restart brings a new cache.
    ServerCache& Cache() { return m_harness.server().GetCache(); }
    skid::Files& Files() { return *m_harness.files(); }

    // The disk mark is what gets a record into the cache file. The record's own objectID is the
    // key, so it must be set before this call.
    void Store(const std::shared_ptr<ServerObjectDocument>& record) {
        record->SetWriteToDisk();
        Cache().SetObject(record->objectID, record);
    }
    // Gives an empty string when the id is not cached or the record is of another class, so a
    // missing record shows up as a failed comparison instead of a null dereference.
    std::string ColourOf(const std::string& id) {
        auto item = Cache().GetObject(id);
        auto thing = item ? std::dynamic_pointer_cast<TestThing>(item->objectData) : nullptr;
        return thing ? thing->colour : "";
    }
    // Two generations on disk: gz2 holds "first", gz1 "second".
    void WriteTwoGenerations() {
        // The first write makes gz1 with "first"; the second moves that file to gz2 and puts
        // "second" in gz1. The update time 2 matters: with 1 the cached "first" would stay and
        // both files would hold the same colour.
        StartCurrent();
        Store(Thing("t1", "first"));
        ASSERT_TRUE(Cache().WriteOutSerializeCache(false));
        Store(Thing("t1", "second", "thing", 2));
        ASSERT_TRUE(Cache().WriteOutSerializeCache(false));
    }
    // Writes a shipped copy holding the single record "t1", in the same packed form as a local
    // cache file, at the asset path that BAKED_CACHE_RESOURCE maps to. Call it before the start
    // that should read it.
    void PutShippedCache(const std::string& colour) {
        CachePayload payload;
        payload.cacheObjects.emplace_back("t1", Thing("t1", colour));
        std::string error;
        auto text = CacheSerializer::EncodePayload(payload, m_harness.factory(), error);
        auto file = CacheSerializer::Pack(*text, error);
        std::filesystem::create_directories(Files().AssetsDirectory() / "cache");
        std::ofstream(Files().AssetsDirectory() / "cache" / "pelto_cache_serialized.bytes", std::ios::binary)
            << *file;
    }
    // Takes a path relative to the assets folder and creates the folders it needs. Binary mode
    // keeps line endings exactly as the test spells them.
    void PutAsset(const std::string& path, const std::string& text) {
        const auto file = Files().AssetsDirectory() / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // Declared before the harness, which is constructed from it and so must be destroyed first.
    ScriptedWebTransport m_transport;
    ServerHarness m_harness;
};

// A container around any bytes, with the length it claims.
std::string Container(int32_t length, const std::string& stream) {
    // Four bytes, lowest first, hold the claimed length of the uncompressed text; the stream
    // follows. A length of 300 gives 2c 01 00 00, and -1 gives ff ff ff ff. Nothing checks the
    // claim against the stream, which lets a test make the two disagree.
    std::string file(4, '\0');
    // Made unsigned so that the shifts below work on the plain bit pattern of a negative length.
    const auto bits = static_cast<uint32_t>(length);
    for (int i = 0; i < 4; ++i) file[static_cast<size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xff);
    return file + stream;
}

TEST_F(ServerCacheTest, EveryRecordAnswerAndSavedRequestComesBackTheSame) {
    Server& server = StartCurrent();
    auto shapes = std::make_shared<TestShapes>();
    // Initialise is the only step here that can make the record temporary, which is checked after
    // the restart.
    shapes->Initialise("local-1");
    shapes->objectType = "shapes";
    shapes->count = -7;
    // This is 2^53 + 1, which a double cannot hold: a reader that went through floating point
    // would return a value ending in 992.
    shapes->big = 9'007'199'254'740'993;
    shapes->ratio = 0.1f;
    shapes->flag = true;
    // Two-byte UTF-8, quotes and a newline, so both encoding and escaping have to survive.
    shapes->name = "caf\xc3\xa9 \"quoted\"\n";
    shapes->section = Thing("s", "inner");
    shapes->numbers = std::vector<int32_t>{1, 2, 3};
    shapes->emptyNumbers = std::vector<int32_t>{};
    shapes->things = std::vector<Record<TestThing>>{Thing("a", "x"), Thing("b", "y")};
    shapes->scores = std::map<std::string, int32_t>{{"one", 1}, {"two", 2}};
    Store(shapes);
    Store(Thing("t1", "red"));
    // Taken before the write, so a change the write itself made to the record would also show as a
    // difference.
    const std::string before = Canonical(*shapes);

    // The creation time, the creation key, the order, the hit ids and the helper ids. "gone" is in
    // the order but was never stored, and it must still come back.
    ResponseObjectHandler::Persisted persisted{1234, "creation", {"t1", "gone"}, {"t1"}, {"local-1"}};
    auto answer = std::make_shared<ResponseObjectHandler>(persisted);
    // The answer starts from ids alone and is given the cache here to find its records, so "t1"
    // and "local-1" have to be stored already.
    answer->HandlePostDeserialize(Cache());
    answer->SetWriteToDisk(true);
    Cache().AddRequest("key-1", answer);
    server.QueueSavedRequest(ConsentRequest("gdpr_1"));
    ASSERT_TRUE(Cache().WriteOutSerializeCache(false));

    Server& again = Restart();
    auto read = again.GetObjectFromCache<TestShapes>("local-1");
    ASSERT_TRUE(read);
    EXPECT_EQ(Canonical(*read), before);
    EXPECT_TRUE(read->isTempObject);
    EXPECT_FALSE(read->absentSection);
    EXPECT_FALSE(read->absentNumbers);
    EXPECT_FALSE(read->absentDictionary);
    // Tests presence as well as emptiness: an empty list read back as absent would fail here.
    EXPECT_TRUE(read->emptyNumbers && read->emptyNumbers->empty());
    EXPECT_EQ(ColourOf("t1"), "red");

    auto stored = Cache().GetRequest("key-1");
    ASSERT_TRUE(stored);
    // The same preparation a write performs before the persisted form is taken, so the comparison
    // is with what would be written next.
    stored->PrepareForSerialize();
    EXPECT_EQ(stored->GetPersisted(), persisted);
    EXPECT_TRUE(stored->GetHit<TestThing>("t1"));
    EXPECT_TRUE(stored->GetHelperObject("local-1"));

    const auto saved = again.GetSavedRequests();
    ASSERT_EQ(saved.size(), 1u);
    const Request& request = *saved.front();
    EXPECT_EQ(request.method, Request::POST);
    EXPECT_EQ(request.GetURL(""), "users/p1/consent");
    EXPECT_EQ(request.requestData.args, (JsonTable{{"consent_id", "gdpr_1"}, {"status", 1}}));
    EXPECT_EQ(request.requestData.time, ServerHarness::NOW_MS);
    EXPECT_TRUE(request.retryRequestFromDisk);
    // A consent update must not be held by a freeze after a restart.
    EXPECT_TRUE(request.ignoreFrozenRequestsFlag);
    EXPECT_EQ(Cache().GetLoadReport().source, ServerCache::CACHE_FILE);
}

TEST_F(ServerCacheTest, TwoWritesInARowLeaveTheFirstAsTheBackup) {
    WriteTwoGenerations();
    std::string error;
    // Unpacking gives the JSON text, so each generation can be searched for its colour without
    // loading it into a cache.
    auto backup = CacheSerializer::Unpack(*Files().ReadData(ServerCache::BACKUP_CACHE_FILE), error);
    auto current = CacheSerializer::Unpack(*Files().ReadData(ServerCache::CACHE_FILE), error);
    ASSERT_TRUE(backup && current);
    EXPECT_NE(backup->find("first"), std::string::npos);
    EXPECT_NE(current->find("second"), std::string::npos);
}

// A failed write keeps every good file; the order the Part gives (gz1 made before serialising)
// would have rotated the broken gz1 over the good gz2 at the second failure.
TEST_F(ServerCacheTest, FailedWritesKeepTheLastGoodFiles) {
    WriteTwoGenerations();
    auto shapes = std::make_shared<TestShapes>();
    shapes->objectID = "nan";
    shapes->objectType = "shapes";
    // JSON has no number for NaN, so serialising this record fails, and with it the whole write.
    shapes->ratio = std::numeric_limits<float>::quiet_NaN();
    Store(shapes);
    // Whole file contents are kept, so the check covers every byte and not only that the files
    // still exist.
    const auto gz1 = Files().ReadData(ServerCache::CACHE_FILE);
    const auto gz2 = Files().ReadData(ServerCache::BACKUP_CACHE_FILE);
    EXPECT_FALSE(Cache().WriteOutSerializeCache(false));
    EXPECT_FALSE(Cache().WriteOutSerializeCache(false));
    EXPECT_EQ(Files().ReadData(ServerCache::CACHE_FILE), gz1);
    EXPECT_EQ(Files().ReadData(ServerCache::BACKUP_CACHE_FILE), gz2);
}

TEST_F(ServerCacheTest, AThreadedWriteAndASynchronousOneNeverOverlap) {
    StartCurrent();
    Store(Thing("t1", "threaded"));
    ASSERT_TRUE(Cache().WriteOutSerializeCache(true));
    // A new record with a later update time replaces the cached one, giving the second write a
    // different colour from the first.
    Store(Thing("t1", "synchronous", "thing", 2));
    ASSERT_TRUE(Cache().WriteOutSerializeCache(false));
    Restart();
    EXPECT_EQ(ColourOf("t1"), "synchronous");
    // The synchronous write must have waited for the threaded one: gz1 then holds "synchronous",
    // and the threaded file has been rotated into gz2, which this setting selects.
    m_harness.preferences().SetInt(ServerCache::FILE_TO_LOAD_KEY, 2);
    Restart();
    EXPECT_EQ(ColourOf("t1"), "threaded");
}

TEST_F(ServerCacheTest, ClearKeepsWhatMattersAndNukeDeletesAllButTheTextForm) {
    StartCurrent();
    // "kept" outlives the clear because it is marked important, and "dropped" is disk-bound but
    // not important: the disk mark saves an answer from Clear, not a record.
    Store(Thing("kept", "important"));
    Cache().SetCacheItemImportant("kept", true);
    Store(Thing("dropped", "plain"));
    auto diskBound = std::make_shared<ResponseObjectHandler>(Cache(), std::vector<std::string>{"kept"},
                                                             std::vector<std::string>{}, 1);
    diskBound->SetWriteToDisk(true);
    Cache().AddRequest("disk", diskBound);
    Cache().AddRequest("plain",
                       std::make_shared<ResponseObjectHandler>(Cache(), std::vector<std::string>{"dropped"},
                                                               std::vector<std::string>{}, 1));
    Cache().Clear();
    EXPECT_TRUE(Cache().GetObject("kept"));
    EXPECT_FALSE(Cache().GetObject("dropped"));
    EXPECT_TRUE(Cache().GetRequest("disk"));
    EXPECT_FALSE(Cache().GetRequest("plain"));

    // Two writes, so that both generations exist before the deletion is tested.
    ASSERT_TRUE(Cache().WriteOutSerializeCache(false));
    ASSERT_TRUE(Cache().WriteOutSerializeCache(false));
    // The older forms are never loaded here, so their content does not matter, only whether they
    // are still there afterwards.
    for (const char* file :
         {ServerCache::OLD_CACHE_FILE_BZ, ServerCache::OLD_CACHE_FILE_RAW, ServerCache::OLD_CACHE_FILE_TEXT})
        ASSERT_TRUE(Files().WriteData(file, "old"));
    Cache().NukeLocalCache();
    EXPECT_EQ(Cache().GetNumObjects(), 0u);
    EXPECT_EQ(Cache().GetNumAnswers(), 0u);
    for (const char* file : {ServerCache::CACHE_FILE, ServerCache::BACKUP_CACHE_FILE,
                             ServerCache::OLD_CACHE_FILE_BZ, ServerCache::OLD_CACHE_FILE_RAW})
        EXPECT_FALSE(Files().DataExists(file)) << file;
    EXPECT_TRUE(Files().DataExists(ServerCache::OLD_CACHE_FILE_TEXT));
}

TEST_F(ServerCacheTest, ADamagedGenerationFallsBackWithoutDeletingWhatItHasNotTried) {
    const std::string payload =
        R"({"format_version":1, "cache_objects":{}, "cache_requests":{}, "local_cache":{}})";
    // One good record beside one of an unregistered type. Only the second may be dropped: the file
    // still counts as good, and "third" proves it was read instead of the backup.
    const auto unknownType = [] {
        std::string text =
            R"({"format_version":1, "cache_objects":{"t1":{"object_type":"thing", "is_temp_object":false,
                "fields":{"object_id":"t1", "object_type":"thing", "updated_on":3, "colour":"third"}},
                "x":{"object_type":"spaceship", "is_temp_object":false, "fields":{}}},
                "cache_requests":{}, "local_cache":{}})";
        return Container(static_cast<int32_t>(text.size()), skid::GzipCompress(text));
    };
    // Each case but the last breaks one thing in gz1. "short stream" claims one byte more than the
    // text has, and "ab" is shorter than the four length bytes. "{nope" and "{}" carry their true
    // lengths, 5 and 2, so those two fail on their content and not on the length check.
    const struct {
        const char* damage;
        std::string gz1;
        const char* colour;  // what the load ends on
        const char* source;
    } cases[] = {
        {"not gzip", Container(10, "plainly not a gzip stream"), "first", ServerCache::BACKUP_CACHE_FILE},
        {"short stream", Container(static_cast<int32_t>(payload.size()) + 1, skid::GzipCompress(payload)),
         "first", ServerCache::BACKUP_CACHE_FILE},
        {"N negative", Container(-1, skid::GzipCompress(payload)), "first", ServerCache::BACKUP_CACHE_FILE},
        {"N huge", Container(std::numeric_limits<int32_t>::max(), skid::GzipCompress(payload)), "first",
         ServerCache::BACKUP_CACHE_FILE},
        {"too short for N", "ab", "first", ServerCache::BACKUP_CACHE_FILE},
        {"bad JSON", Container(5, skid::GzipCompress("{nope")), "first", ServerCache::BACKUP_CACHE_FILE},
        {"no format version", Container(2, skid::GzipCompress("{}")), "first",
         ServerCache::BACKUP_CACHE_FILE},
        {"an unknown type name", unknownType(), "third", ServerCache::CACHE_FILE},
    };
    WriteTwoGenerations();
    const auto goodBackup = *Files().ReadData(ServerCache::BACKUP_CACHE_FILE);
    for (const auto& c : cases) {
        // Both files are put back for each case, since the load before it may have moved gz1 away.
        ASSERT_TRUE(Files().WriteData(ServerCache::CACHE_FILE, c.gz1));
        ASSERT_TRUE(Files().WriteData(ServerCache::BACKUP_CACHE_FILE, goodBackup));
        Restart();
        EXPECT_EQ(ColourOf("t1"), c.colour) << c.damage;
        EXPECT_EQ(Cache().GetLoadReport().source, c.source) << c.damage;
        // Falling back must only read the backup, leaving its bytes as they were.
        EXPECT_EQ(Files().ReadData(ServerCache::BACKUP_CACHE_FILE), goodBackup) << c.damage;
        if (std::string(c.source) == ServerCache::BACKUP_CACHE_FILE) {
            // The damaged file has to be moved, not copied: present under the new name and gone
            // from the old one.
            EXPECT_TRUE(Files().DataExists(ServerCache::DAMAGED_CACHE_FILE)) << c.damage;
            EXPECT_FALSE(Files().DataExists(ServerCache::CACHE_FILE)) << c.damage;
        }
        // Removed so that the next case proves its own move and does not find this one's file.
        Files().DeleteData(ServerCache::DAMAGED_CACHE_FILE);
    }

    // Both generations damaged: the shipped copy, and the next write cannot push a bad file over a
    // good one.
    PutShippedCache("shipped");
    // With both generations unreadable and no older form on disk, the load goes on to the shipped
    // copy.
    ASSERT_TRUE(Files().WriteData(ServerCache::CACHE_FILE, "broken"));
    ASSERT_TRUE(Files().WriteData(ServerCache::BACKUP_CACHE_FILE, "broken too"));
    Restart();
    EXPECT_EQ(ColourOf("t1"), "shipped");
    EXPECT_EQ(Cache().GetLoadReport().source, "the shipped copy");
}

TEST_F(ServerCacheTest, FileToLoadChoosesTheBackupOnceAndFallsBackWhenItIsDamaged) {
    WriteTwoGenerations();
    m_harness.preferences().SetInt(ServerCache::FILE_TO_LOAD_KEY, 2);
    Restart();
    EXPECT_EQ(ColourOf("t1"), "first");
    // The choice is used up by the load that follows it, so the start after that goes back to gz1.
    EXPECT_EQ(m_harness.preferences().GetInt(ServerCache::FILE_TO_LOAD_KEY, 0), -1);

    m_harness.preferences().SetInt(ServerCache::FILE_TO_LOAD_KEY, 2);
    // The preference again asks for gz2, which no longer decodes, so the load has to turn to the
    // other generation, gz1.
    ASSERT_TRUE(Files().WriteData(ServerCache::BACKUP_CACHE_FILE, "damaged"));
    Restart();
    EXPECT_EQ(ColourOf("t1"), "second");
    EXPECT_EQ(Cache().GetLoadReport().source, ServerCache::CACHE_FILE);
}

TEST_F(ServerCacheTest, LeftoverTemporaryFilesOfATornWriteAreDeletedAtLoad) {
    WriteTwoGenerations();
    // A dot, the target file's name and a random ending: the shape of temporary file the load is
    // expected to clear away.
    const auto torn = Files().DataDirectory() / ".pelto_cache.dat.gz1.Ab12Cd";
    std::ofstream(torn) << "half a file";
    Restart();
    EXPECT_FALSE(std::filesystem::exists(torn));
    EXPECT_EQ(ColourOf("t1"), "second");
}

TEST_F(ServerCacheTest, OlderFormsAreReadWhenThereIsNoGeneration) {
    const std::string payload =
        R"({"format_version":1, "cache_objects":{"t1":{"object_type":"thing", "is_temp_object":false,
            "fields":{"object_id":"t1", "object_type":"thing", "colour":"old"}}}, "cache_requests":{},
            "local_cache":{}})";
    // The text form differs from the payload above: record fields sit directly in the entry
    // without a "fields" table, and the saved requests and answers have their own keys. "t2" has
    // an unregistered type, so only one object should be read.
    const std::string text = R"({"cached_objects": {"t1": {"object_type": "thing", "colour": "text"},
        "t2": {"object_type": "spaceship"}},
        "cached_queue": {"q": {"method": "POST", "endpoint": "users", "uri_object": "p1", "action": "consent",
            "request_hash": "h", "request_data": {"args": {"consent_id": "gdpr_1"}, "time": 5, "uri": "x"}}},
        "cached_requests": {"k": {"creation_time": 7, "creation_key": null, "order": ["t1"], "hit_ids": ["t1"],
            "helper_object_ids": []}}})";
    // The first form is a length-prefixed gzip container like a generation, the second is the bare
    // payload JSON and the third is the oldest text form.
    const struct {
        const char* file;
        std::string bytes;
        const char* colour;
    } cases[] = {
        {ServerCache::OLD_CACHE_FILE_BZ,
         Container(static_cast<int32_t>(payload.size()), skid::GzipCompress(payload)), "old"},
        {ServerCache::OLD_CACHE_FILE_RAW, payload, "old"},
        {ServerCache::OLD_CACHE_FILE_TEXT, text, "text"},
    };
    StartCurrent();
    for (const auto& c : cases) {
        // The sources are tried in a fixed order and the first good one wins, so the earlier forms
        // and gz1 are removed to leave the case's own file as the one to find.
        for (const char* file : {ServerCache::OLD_CACHE_FILE_BZ, ServerCache::OLD_CACHE_FILE_RAW,
                                 ServerCache::OLD_CACHE_FILE_TEXT, ServerCache::CACHE_FILE})
            Files().DeleteData(file);
        ASSERT_TRUE(Files().WriteData(c.file, c.bytes));
        Server& server = Restart();
        EXPECT_EQ(ColourOf("t1"), c.colour) << c.file;
        EXPECT_EQ(Cache().GetLoadReport().source, c.file) << c.file;
        if (std::string(c.file) == ServerCache::OLD_CACHE_FILE_TEXT) {
            EXPECT_EQ(Cache().GetNumObjects(), 1u);
            ASSERT_EQ(server.GetSavedRequests().size(), 1u);
            EXPECT_EQ(server.GetSavedRequests()[0]->requestData.args, (JsonTable{{"consent_id", "gdpr_1"}}));
            ASSERT_TRUE(Cache().GetRequest("k"));
            EXPECT_TRUE(Cache().GetRequest("k")->GetHit<TestThing>("t1"));
        }
    }
}

// The leading "Configs/" becomes "cache/", subfolders such as "Diffs/" are kept, and the extension
// is appended. The function is static, so no server is needed.
TEST(ServerCacheResources, ResourcesMapIntoTheCacheAssetsFolder) {
    EXPECT_EQ(ServerCache::AssetPathOfResource("Configs/Diffs/1.2.0", ".json"), "cache/Diffs/1.2.0.json");
    EXPECT_EQ(ServerCache::AssetPathOfResource(ServerCache::BAKED_CACHE_RESOURCE, ".bytes"),
              "cache/pelto_cache_serialized.bytes");
}

TEST_F(ServerCacheTest, FirstRunOfANewInstallationReadsTheShippedCopy) {
    PutShippedCache("shipped");
    // Started directly, without StartCurrent, so no player or version is stored and the start
    // counts as a new installation.
    m_harness.Start();
    EXPECT_EQ(ColourOf("t1"), "shipped");
    EXPECT_EQ(m_harness.preferences().GetString(Server::INSTALLED_ON_VERSION_KEY), APP_VERSION);
    EXPECT_EQ(m_harness.server().GetAuthDetails().authGameEditionVersion, APP_VERSION);
    EXPECT_TRUE(m_harness.server().IsNewVersion());
    // The shipped data is written out as a local generation during this first start.
    EXPECT_TRUE(Files().DataExists(ServerCache::CACHE_FILE));
}

// The update keeps what the player owns from whichever generation reads, and the saved consent;
// the shipped copy gives everything else.
TEST_F(ServerCacheTest, AnUpdateKeepsBankInventoryAndSavedRequestsThroughADamagedCurrentFile) {
    Server& server = StartCurrent();
    // The first two types are among those an update keeps; "thing" is not, so "t1" has to give way
    // to the shipped record.
    Store(Thing("bank-1", "coins 50", "bank"));
    Store(Thing("inv-1", "two cars", "base_inventory"));
    Store(Thing("t1", "stale"));
    server.QueueSavedRequest(ConsentRequest("gdpr_1"));
    ASSERT_TRUE(Cache().WriteOutSerializeCache(false));
    // The second write puts the player's records into gz2 as well. After gz1 is damaged below,
    // that is the only place they can come from.
    ASSERT_TRUE(Cache().WriteOutSerializeCache(false));
    ASSERT_TRUE(Files().WriteData(ServerCache::CACHE_FILE, "damaged"));

    PutShippedCache("shipped");
    // The device's version now differs from the stored one, which makes the next start rebuild the
    // cache instead of just loading it.
    m_harness.device().appVersion = "1.2.0";
    Server& updated = Restart();
    EXPECT_EQ(ColourOf("bank-1"), "coins 50");
    EXPECT_EQ(ColourOf("inv-1"), "two cars");
    EXPECT_EQ(ColourOf("t1"), "shipped");
    ASSERT_EQ(updated.GetSavedRequests().size(), 1u);
    EXPECT_EQ(updated.GetSavedRequests()[0]->requestData.args.Find("consent_id")->AsString(), "gdpr_1");
    EXPECT_EQ(updated.GetAuthDetails().authGameEditionVersion, "1.2.0");
    // The version first installed stays as it was, while the prepared version moves on to the new
    // one.
    EXPECT_EQ(m_harness.preferences().GetString(Server::INSTALLED_ON_VERSION_KEY), APP_VERSION);
    EXPECT_FALSE(Files().DataExists(ServerCache::BACKUP_CACHE_FILE));

    // Written before anything old went: the next start reads the same.
    Restart();
    EXPECT_EQ(ColourOf("bank-1"), "coins 50");
    EXPECT_EQ(m_harness.server().GetSavedRequests().size(), 1u);
}

TEST_F(ServerCacheTest, AFrozenPlayerGetsOnlyTheDiffsAboveItsVersion) {
    StartCurrent();
    Store(Thing("t1", "before"));
    ASSERT_TRUE(Cache().WriteOutSerializeCache(false));
    // The list mixes line endings and holds a blank line, a line that is no version and one padded
    // with spaces. Only the entries that are versions may count, and "1.2.0" must be recognised
    // without its spaces.
    PutAsset("cache/Diffs/DiffVersions.txt", "1.0.5\n1.1.0\r\n\n../../x\n 1.2.0 \n");
    // Each diff recolours "t1" with its own version and adds a record such as "new-1.2.0". The
    // "t1" entry carries no type because it updates a record already cached; the new one has to
    // name its type.
    for (const char* version : {"1.0.5", "1.1.0", "1.2.0"})
        PutAsset(std::string("cache/Diffs/") + version + ".json",
                 std::string(R"({"cached_objects": {"t1": {"colour": ")") + version + R"("}, "new-)" +
                     version + R"(": {"object_type": "thing", "colour": "added"}}})");
    // Replaces the version StartCurrent stored. With 1.1.0 as the base, 1.0.5 lies below it and
    // 1.1.0 equals it, so only 1.2.0 is to be applied on the way to 1.3.0.
    m_harness.preferences().SetString(AuthDetails::AUTH_GAME_EDITION_VERSION, "1.1.0");
    m_harness.preferences().SetInt(AuthDetails::FREEZE_REQUESTS, 1);
    m_harness.device().appVersion = "1.3.0";
    Restart();
    EXPECT_EQ(ColourOf("t1"), "1.2.0");
    EXPECT_EQ(ColourOf("new-1.2.0"), "added");
    // The colour of "t1" cannot show this, since 1.2.0 would overwrite an earlier diff's colour;
    // the added records reveal whether an earlier diff ran.
    EXPECT_FALSE(Cache().GetObject("new-1.1.0"));
    EXPECT_FALSE(Cache().GetObject("new-1.0.5"));
    // A record added by a diff must still be there after another start.
    Restart();
    EXPECT_EQ(ColourOf("new-1.2.0"), "added");
}

}  // namespace
}  // namespace QNServer
