/*
 * Exercises SettingsDocumentCheck with GoogleTest, using the settings file in the source tree as
 * the reference document. With() takes a fresh copy of that document and changes one value in it.
 * The first two tests pass the result to Check and look at which path, if any, is reported. The
 * last test compares two small inline documents with the static Diff and needs no file. No state
 * is shared between cases, since the file is read again for each document built.
 */
#include "backend/SettingsDocumentCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "core/json/JsonSerializer.h"

namespace QNBackend {
namespace {

using QNCore::JsonValue;

// The document the game ships: the reference of every key and kind.
JsonValue ShippedDocument() {
    std::ifstream in(std::string(SKIDLINE_SOURCE_DIR) + "/assets/settings/game_settings.json");
    std::stringstream text;
    text << in.rdbuf();
    // Text that does not decode gives a default JsonValue instead of an exception, so a wrong
    // source directory shows up as failing expectations further on.
    return QNCore::JsonSerializer::JsonDecode(text.str()).value_or(JsonValue());
}

// One step of a path: a key, or a key and a list index ("tracks[1]").
JsonValue* Step(JsonValue* at, const std::string& key) {
    const size_t bracket = key.find('[');
    if (bracket == std::string::npos) return at->Find(key);
    JsonValue* list = at->Find(key.substr(0, bracket));
    // For "tracks[1]" the bracket is at 6: the characters before it name the list, and std::stoul
    // reads "1]" from position 7, stopping at the closing bracket. The result points into the
    // caller's document, so writing through it changes that document.
    return &(*list->GetList())[std::stoul(key.substr(bracket + 1))];
}

// The shipped document with the value at `path` ("a.b", "a.list[1].c") set to the JSON text `json`.
JsonValue With(const std::string& path, const std::string& json) {
    JsonValue document = ShippedDocument();
    std::vector<std::string> keys;
    std::stringstream segments(path);
    for (std::string key; std::getline(segments, key, '.');) keys.push_back(key);
    JsonValue* parent = &document;
    // Stops one segment short, at the container of the value to change. For
    // "trackSettings.tracks[1].order" the parent becomes the second track, and "order" is left for
    // the assignment below.
    for (size_t i = 0; i + 1 < keys.size(); ++i) parent = Step(parent, keys[i]);
    JsonValue value = QNCore::JsonSerializer::JsonDecode(json).value();
    // A list element must already exist to be overwritten, while a table key is set whether or not
    // it exists. That is how the cases add unknown keys such as "noSuchSection".
    if (keys.back().find('[') != std::string::npos)
        *Step(parent, keys.back()) = std::move(value);
    else
        parent->GetTable()->Set(keys.back(), std::move(value));
    return document;
}

TEST(SettingsDocumentCheck, RefusesWhatTheGamesReaderWouldNotTakeAndNamesThePath) {
    const SettingsDocumentCheck check(ShippedDocument());
    const struct {
        std::string path;
        std::string value;
        const char* fault;  // the path named, or nullptr when publishable
    } cases[] = {
        {"gameplaySettings.crateCoins", "12", nullptr},
        {"gameplaySettings.crateCoins", "\"many\"", "gameplaySettings.crateCoins"},
        {"gameplaySettings.crateCoins", "2.5", "gameplaySettings.crateCoins"},  // the reader would round
        {"gameplaySettings.crateCoins", "3000000000", "gameplaySettings.crateCoins"},  // and clamp
        {"gameplaySettings.crateCoins", "true", "gameplaySettings.crateCoins"},
        {"gameplaySettings.levelFinishedSettings.standardCoinAward", "7",
         nullptr},  // a whole number is a number
        {"gameplaySettings.levelFinishedSettings.standardCoinAward", "7.25", nullptr},
        {"gameplaySettings.levelFinishedSettings.standardCoinAward", "1e300",
         "gameplaySettings.levelFinishedSettings.standardCoinAward"},
        {"gameplaySettings.levelFinishedSettings.standardCoinAward", "\"7\"",
         "gameplaySettings.levelFinishedSettings.standardCoinAward"},
        {"gameplaySettings.doesInGameTutorialPlay", "false", nullptr},
        {"gameplaySettings.doesInGameTutorialPlay", "0", "gameplaySettings.doesInGameTutorialPlay"},
        {"links.publishingLink", "\"https://example.com\"", nullptr},
        {"links.publishingLink", "5", "links.publishingLink"},
        {"links", "[]", "links"},                                // a record
        {"trackSettings.tracks", "{}", "trackSettings.tracks"},  // a list
        {"trackSettings.tracks", "[]", nullptr},
        {"gameplaySettings.levelFinishedSettings.winRequiremnt", "1",  // a typing error
         "gameplaySettings.levelFinishedSettings.winRequiremnt"},
        {"noSuchSection", "{}", "noSuchSection"},
        {"gameID", "\"another-game\"", "gameID"},
        {"updated_on", "\"whenever\"", nullptr},  // the envelope is the server's
    };
    for (const auto& c : cases) {
        // Each case starts from an unmodified document, so one case cannot hide or cause the fault
        // of another.
        const auto fault = check.Check(With(c.path, c.value));
        if (!c.fault) {
            EXPECT_FALSE(fault) << c.path << " = " << c.value << ": "
                                << (fault ? fault->path + " " + fault->message : "");
        } else {
            ASSERT_TRUE(fault) << c.path << " = " << c.value;
            EXPECT_EQ(fault->path, c.fault) << c.value << ": " << fault->message;
        }
    }
    // The reference must pass its own check. A document that is not a table has no key to name, so
    // its fault carries the path "(document)".
    EXPECT_FALSE(check.Check(ShippedDocument()));
    EXPECT_EQ(check.Check(JsonValue(QNCore::JsonList{}))->path, "(document)");
}

TEST(SettingsDocumentCheck, ListElementsAreCheckedAgainstTheShippedListsFirstElement) {
    const SettingsDocumentCheck check(ShippedDocument());
    const auto fault = check.Check(With("trackSettings.tracks[1].order", "\"second\""));
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->path, "trackSettings.tracks[1].order");
    // The parent path is valid here and the key alone is new, so this case tells an unknown key
    // from a value of the wrong kind.
    EXPECT_EQ(check.Check(With("trackSettings.tracks[1].colour", "1"))->message, "unknown key");
    EXPECT_FALSE(check.Check(With("trackSettings.tracks[1].order", "7")));
}

TEST(SettingsDocumentCheck, DiffGivesEachChangedKeyAndListElement) {
    // The pair holds two differences that must not be reported: "updated_on" goes from 1 to 2, and
    // "c" from 2.0 to 2, which is the same number.
    const auto before = QNCore::JsonSerializer::JsonDecode(
        R"({"updated_on": 1, "a": {"b": 1, "c": 2.0, "gone": true}, "list": [1, 2, 3], "same": "x"})");
    const auto after = QNCore::JsonSerializer::JsonDecode(
        R"({"updated_on": 2, "a": {"b": 5, "c": 2, "new": "y"}, "list": [1, 4], "same": "x"})");
    const auto changes = SettingsDocumentCheck::Diff(*before, *after);
    std::vector<std::string> paths;
    for (const auto& change : changes)
        paths.push_back(change.path + (change.added ? " +" : change.removed ? " -" : ""));
    // The order matters too: removed keys of a table come before its added ones, and the shorter
    // list reports index 2 as removed.
    EXPECT_EQ(paths, (std::vector<std::string>{"a.b", "a.gone -", "a.new +", "list[1]", "list[2] -"}));
    EXPECT_EQ(changes[0].before.AsInt(), 1);
    EXPECT_EQ(changes[0].after.AsInt(), 5);
}

}  // namespace
}  // namespace QNBackend
