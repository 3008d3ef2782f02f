/*
 * Checks how JSON values travel through a record's mapping table into its fields and back out.
 * Most tests read literal JSON into a Sample with ReadFields, then look at the fields or at the
 * table GenerateHashTable gives; repeated reads into one Sample show what is replaced, merged or
 * kept. The last test goes through ParseResponse instead, where most of the reading waits until
 * the record is used.
 */
#include "server/ServerObjectMappings.h"

#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"
#include "server/ServerObjectDocument.h"
#include "server/ServerObjectFields.h"

#include <gtest/gtest.h>

#include <limits>

namespace QNServer {
namespace {

using QNCore::JsonSerializer;
using QNCore::JsonTable;
using QNCore::JsonValue;

// Has no document keys of its own, which shows that a nested record needs no identity to be
// mapped.
class Part final : public ServerObjectBase {
public:
    std::string name;
    int32_t count = 0;

    static void AddMappings(ServerObjectMappings& mappings) {
        mappings.AddMapping("name", &Part::name);
        mappings.AddMapping("count", &Part::count);
    }
    const ServerObjectMappings& GetMappings() const override { return ServerObjectMappings::For<Part>(); }
};

// Every field shape a record can map, beside the document keys.
class Sample final : public ServerObjectDocument {
public:
    // Not zero, so a refused value, which leaves 7, can be told from one that was converted to 0.
    int32_t intField = 7;
    int64_t longField = 0;
    float floatField = 0.0f;
    bool flag = false;
    std::string text = "keep";
    FieldList<int32_t> ints;
    FieldList<FieldList<int32_t>> grid;
    Record<Part> part;
    RecordList<Part> parts;
    FieldDictionary<int64_t> balances;
    FieldDictionary<Record<Part>> partsByName;
    FieldDictionary<FieldDictionary<int32_t>> nested;

    static void AddMappings(ServerObjectMappings& mappings) {
        // Must come first: it puts the document keys at the front of the table and makes the
        // object_id registration below a duplicate.
        ServerObjectDocument::AddMappings(mappings);
        mappings.AddMapping("intField", &Sample::intField);
        mappings.AddMapping("longField", &Sample::longField);
        mappings.AddMapping("floatField", &Sample::floatField);
        mappings.AddMapping("flag", &Sample::flag);
        mappings.AddMapping("text", &Sample::text);
        mappings.AddMapping("object_id", &Sample::text);  // a key of the base: ignored
        mappings.AddMapping("ints", &Sample::ints);
        mappings.AddMapping("grid", &Sample::grid);
        mappings.AddMapping("part", &Sample::part);
        mappings.AddMapping("parts", &Sample::parts);
        mappings.AddMapping("balances", &Sample::balances);
        mappings.AddMapping("partsByName", &Sample::partsByName);
        mappings.AddMapping("nested", &Sample::nested);
    }
    // Each record class has to name itself here. With the inherited override, a Sample would be
    // read and written through the document table, which has none of the keys added above.
    const ServerObjectMappings& GetMappings() const override { return ServerObjectMappings::For<Sample>(); }
};

// The one record whose keys go back to the server.
class ConsentElement final : public ServerObjectBase {
public:
    std::string consentId;
    std::string status;
    int64_t deviceTime = 0;
    std::string description;

    static void AddMappings(ServerObjectMappings& mappings) {
        mappings.AddMapping("consent_id", &ConsentElement::consentId, true);
        mappings.AddMapping("status", &ConsentElement::status, true);
        mappings.AddMapping("device_time", &ConsentElement::deviceTime, true);
        // Leaves uploadable at its default of false, so this key can be read but is left out of an
        // upload.
        mappings.AddMapping("description", &ConsentElement::description);
    }
    const ServerObjectMappings& GetMappings() const override {
        return ServerObjectMappings::For<ConsentElement>();
    }
};

// Text that is not a JSON object fails the test but still gives an empty table, so a bad literal
// is reported instead of dereferencing null.
JsonTable Decode(std::string_view text) {
    auto value = JsonSerializer::JsonDecode(text);
    EXPECT_TRUE(value && value->IsTable()) << text;
    return value && value->IsTable() ? *value->GetTable() : JsonTable{};
}

// Fills the fields at once, without the deferral of ParseResponse. Fields the text does not name
// keep their values, so a second call on the same record shows merging.
void Read(ServerObjectBase& record, std::string_view text, ReadOptions options = {}) {
    record.ReadFields(Decode(text), options);
}

TEST(ServerObjectMappings, ScalarsTakeTheirKindOrAConvertedValueAndOtherwiseKeepTheirValue) {
    const struct {
        const char* json;
        const char* key;
        JsonValue want;  // as the field writes itself back
    } cases[] = {
        {R"({"intField": 4.5})", "intField", 4},  // halves go to the even neighbour
        {R"({"intField": 5.5})", "intField", 6},
        {R"({"intField": -2.5})", "intField", -2},
        {R"({"intField": 3.0})", "intField", 3},
        {R"({"intField": "25"})", "intField", 25},
        {R"({"intField": " 4.5 "})", "intField", 4},
        {R"({"intField": 12345678901})", "intField",
         std::numeric_limits<int32_t>::max()},  // long into int clamps
        {R"({"intField": -12345678901})", "intField", std::numeric_limits<int32_t>::min()},
        {R"({"intField": 1E+10})", "intField", 7},  // a fractional value beyond int is refused
        {R"({"intField": true})", "intField", 7},
        {R"({"intField": "12a"})", "intField", 7},
        {R"({"intField": "NaN"})", "intField", 7},
        {R"({"intField": [1]})", "intField", 7},
        {R"({"intField": null})", "intField", 7},
        {R"({"longField": 1700000000000.0})", "longField", int64_t{1700000000000}},  // every digit kept
        {R"({"longField": 9007199254740993})", "longField", int64_t{9007199254740993}},
        {R"({"longField": 9007199254740993.5})", "longField", int64_t{9007199254740994}},
        {R"({"longField": 1.5E+3})", "longField", int64_t{1500}},
        {R"({"longField": 12})", "longField", int64_t{12}},
        {R"({"longField": "-42"})", "longField", int64_t{-42}},
        {R"({"longField": 1E+19})", "longField", int64_t{0}},  // beyond long
        {R"({"floatField": 3})", "floatField", 3.0f},
        {R"({"floatField": 2.5})", "floatField", 2.5f},
        {R"({"floatField": "0.25"})", "floatField", 0.25f},
        {R"({"floatField": 1E+300})", "floatField", 0.0f},  // beyond float
        {R"({"floatField": "inf"})", "floatField", 0.0f},
        {R"({"text": 12})", "text", "12"},
        {R"({"text": 2.5})", "text", "2.5"},
        {R"({"text": true})", "text", "keep"},
        {R"({"text": {}})", "text", "keep"},
        {R"({"flag": true})", "flag", true},
        {R"({"flag": 1})", "flag", false},
        {R"({"flag": "true"})", "flag", false},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so a refused value is seen as the default: 7, 0, 0.0, false or
        // "keep".
        Sample sample;
        Read(sample, c.json);
        const JsonTable written = sample.GenerateHashTable(false);
        // Stops the test on a missing key, because the next line dereferences the pointer.
        ASSERT_NE(written.Find(c.key), nullptr) << c.key;
        EXPECT_EQ(*written.Find(c.key), c.want) << c.json;
    }
}

TEST(ServerObjectMappings, DecimalTokensRoundHalfToEvenOnTheirDigits) {
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
    const struct {
        const char* token;
        std::optional<int64_t> want;
    } cases[] = {{"0.5", 0},
                 {"1.5", 2},
                 {"-0.5", 0},
                 {"0.50000000000000001", 1},  // a double would make this a tie
                 {"2.4999999999999999", 2},
                 {"0.05", 0},
                 {"1E-999999999", 0},
                 {"1E+999999999", std::nullopt},
                 {"9223372036854775807.4", MAX},
                 {"9223372036854775807.5", std::nullopt},
                 {"-9223372036854775808.5", MIN},
                 {"12.5e1", 125},
                 {"1.", 1},
                 {"abc", std::nullopt},
                 {"1e", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(RoundDecimalTokenHalfEven(c.token), c.want) << c.token;
}

TEST(ServerObjectMappings, ClampedAndRefusedValuesAreLoggedByKey) {
    // Has to exist before the read, whose log lines it is there to catch.
    skid::LogCapture log;
    Sample sample;
    // The first two values go through ReportConversion, one clamped and one rejected; the third
    // goes through ReportShapeMismatch, as a record field expects an object.
    Read(sample, R"({"intField": 12345678901, "flag": "yes", "part": 3})");
    EXPECT_TRUE(log.Contains("\"intField\" holds an integer beyond the int range; clamped"));
    EXPECT_TRUE(log.Contains("\"flag\" holds a string that cannot be read as bool"));
    EXPECT_TRUE(log.Contains("\"part\" holds an integer where an object belongs"));
    EXPECT_FALSE(log.Contains("yes"));  // values never reach the log
}

TEST(ServerObjectMappings, ListsAreReplacedByNonEmptyArraysAndKeptOtherwise) {
    Sample sample;
    // Elements follow the scalar rules one by one: 2.6 rounds to 3 and "3" is read as a number.
    Read(sample, R"({"ints": [1, 2.6, "3"]})");
    EXPECT_EQ(sample.ints, (std::vector<int32_t>{1, 3, 3}));
    // With initEmptyArrays false the codec returns before it touches the field, so the earlier
    // list stays.
    Read(sample, R"({"ints": []})");
    EXPECT_EQ(sample.ints, (std::vector<int32_t>{1, 3, 3}));
    // A string is never split into elements; it is a value of the wrong shape and is handled like
    // an empty array.
    Read(sample, R"({"ints": "1, 2"})");
    EXPECT_EQ(sample.ints, (std::vector<int32_t>{1, 3, 3}));
    // One good element is enough to replace the whole list. The refused slots hold the zero of a
    // new element, not the old 3s, and the length stays that of the array.
    Read(sample, R"({"ints": [5, "five", true, null]})");  // unconvertible elements stay zero
    EXPECT_EQ(sample.ints, (std::vector<int32_t>{5, 0, 0, 0}));
    Read(sample, R"({"ints": []})", ReadOptions{true});
    // An optional equals a plain vector only when it holds one, so this also proves that the list
    // is present and not absent.
    EXPECT_EQ(sample.ints, std::vector<int32_t>{});

    // The read options pass down to the inner lists, so the empty one is treated by the same rule
    // as an outer list: its new slot has nothing to keep and stays absent.
    Read(sample, R"({"grid": [[1, 2], [], [3]]})");
    ASSERT_TRUE(sample.grid && sample.grid->size() == 3);
    EXPECT_EQ((*sample.grid)[0], (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE((*sample.grid)[1].has_value());  // an empty inner array leaves its slot empty
    EXPECT_EQ((*sample.grid)[2], (std::vector<int32_t>{3}));

    // The 7 still yields a Part, made new and read from an empty table, so no null pointer enters
    // the list.
    Read(sample, R"({"parts": [{"name": "a", "count": 2}, 7]})");
    ASSERT_TRUE(sample.parts && sample.parts->size() == 2);
    EXPECT_EQ((*sample.parts)[0]->name, "a");
    EXPECT_EQ((*sample.parts)[1]->count, 0);  // not an object: a default element
    // This copy keeps the old element alive, so a new one cannot reuse its address and compare
    // equal by chance.
    const Record<Part> first = (*sample.parts)[0];
    Read(sample, R"({"parts": [{"count": 9}]})");
    EXPECT_NE((*sample.parts)[0], first);  // elements are made fresh, not merged
    EXPECT_EQ((*sample.parts)[0]->name, "");
}

TEST(ServerObjectMappings, RecordsAndDictionariesMergeIntoWhatTheyHold) {
    Sample sample;
    Read(sample, R"({"part": {"name": "wheel", "count": 1},
                     "balances": {"COIN": 3, "GEM": 1},
                     "partsByName": {"x": {"name": "x", "count": 1}},
                     "nested": {"a": {"p": 1, "q": 2}}})");
    // Comparing these pointers after the second read tells a record filled in place from one
    // replaced by an equal one.
    const Record<Part> part = sample.part;
    const Record<Part> x = sample.partsByName->at("x");

    // Names only some of the entries: COIN and q get new values, GEM and p are left out and must
    // stay, and y and b are new.
    Read(sample, R"({"part": {"count": 5},
                     "balances": {"COIN": 5},
                     "partsByName": {"x": {"count": 4}, "y": {"name": "y"}},
                     "nested": {"a": {"q": 3}, "b": {"r": 4}}})");
    EXPECT_EQ(sample.part, part);
    EXPECT_EQ(sample.part->name, "wheel");
    EXPECT_EQ(sample.part->count, 5);
    EXPECT_EQ(sample.balances, (std::map<std::string, int64_t>{{"COIN", 5}, {"GEM", 1}}));
    EXPECT_EQ(sample.partsByName->at("x"), x);
    EXPECT_EQ(x->name, "x");
    EXPECT_EQ(x->count, 4);
    // Looking up y creates an entry with a null pointer, and the record codec then makes the Part
    // for it.
    EXPECT_EQ(sample.partsByName->at("y")->name, "y");
    // The existing inner dictionary is handed to the codec again, so merging reaches every level:
    // p 1, q 2 with q 3 read over it gives p 1, q 3.
    EXPECT_EQ(sample.nested->at("a"), (std::map<std::string, int32_t>{{"p", 1}, {"q", 3}}));
    EXPECT_EQ(sample.nested->at("b"), (std::map<std::string, int32_t>{{"r", 4}}));
}

TEST(ServerObjectMappings, TheFirstRegistrationOfAKeyWins) {
    Sample sample;
    // Both the document and Sample register this key, for objectID and for text. The base
    // registers first, so the value must land in objectID alone.
    Read(sample, R"({"object_id": "s1"})");
    EXPECT_EQ(sample.objectID, "s1");
    EXPECT_EQ(sample.text, "keep");
}

TEST(ServerObjectMappings, WritingGivesEveryKeyInTableOrderWithTheShapesOfAbsentFields) {
    Sample sample;
    const JsonTable written = sample.GenerateHashTable(false);
    std::vector<std::string> keys;
    for (const auto& [key, value] : written) keys.push_back(key);
    // Seventeen keys: five from the document, then twelve from Sample. The repeated object_id adds
    // no entry.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"object_id", "object_type", "deleted_on", "created_on", "updated_on",
                                        "intField", "longField", "floatField", "flag", "text", "ints", "grid",
                                        "part", "parts", "balances", "partsByName", "nested"}));
    // An absent list is null, while an absent record or dictionary is an empty table, because no
    // KeepAbsentFields is alive here.
    EXPECT_TRUE(written.Find("ints")->IsNull());
    EXPECT_EQ(*written.Find("part"), JsonValue(JsonTable{}));
    EXPECT_EQ(*written.Find("balances"), JsonValue(JsonTable{}));
}

TEST(ServerObjectMappings, AWrittenRecordReadsBackTheSame) {
    // Gives a value to each field Sample adds, so none of them is absent in the comparison. 0.1
    // has no exact float, so it also checks that the written text leads back to the same float.
    const char* json = R"({"object_id": "s1", "updated_on": 1700000000001, "intField": -3, "longField": 5,
        "floatField": 0.1, "flag": true, "text": "t", "ints": [1, 2], "grid": [[1], [2, 3]],
        "part": {"name": "p", "count": 2}, "parts": [{"name": "q"}], "balances": {"COIN": 9},
        "partsByName": {"k": {"count": 1}}, "nested": {"a": {"b": 1}}})";
    Sample original;
    Read(original, json);
    const JsonTable written = original.GenerateHashTable(false);
    const auto text = JsonSerializer::JsonEncode(JsonValue(written));
    ASSERT_TRUE(text);
    Sample copy;
    Read(copy, *text);
    // Compares the written tables, not the records: the record fields are pointers, and two equal
    // copies would differ by address.
    EXPECT_EQ(copy.GenerateHashTable(false), written);
}

TEST(ServerObjectMappings, OnlyUploadableKeysAreWrittenForTheServer) {
    ConsentElement element;
    Read(element, R"({"consent_id": "c", "status": "agreed", "device_time": 5, "description": "d"})");
    // All four keys were read, but with true only the three registered as uploadable are written.
    const JsonTable upload = element.GenerateHashTable(true);
    EXPECT_EQ(upload, (JsonTable{{"consent_id", "c"}, {"status", "agreed"}, {"device_time", int64_t{5}}}));
}

TEST(ServerObjectMappings, ADeferredReadTakesTheDocumentKeysNowAndTheRestOnFirstUse) {
    Sample sample;
    sample.ParseResponse(JsonValue(Decode(R"({"object_id": "s1", "updated_on": 9, "intField": 1})")), false);
    EXPECT_EQ(sample.objectID, "s1");
    EXPECT_EQ(sample.updatedOn, 9);
    // The JSON said 1, but this field is no document key, so it still shows its default until the
    // record is populated.
    EXPECT_EQ(sample.intField, 7);
    EXPECT_FALSE(sample.IsPopulated());
    // Writing the record is the first use that brings in the rest, so the table already holds 1.
    // The table is a temporary, so what Find points to must be used within this one expression.
    EXPECT_EQ(*sample.GenerateHashTable(false).Find("intField"), JsonValue(1));
    EXPECT_TRUE(sample.IsPopulated());
}

}  // namespace
}  // namespace QNServer
