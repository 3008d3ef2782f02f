// State held in statics outlives an engine; every engine start clears all of it through one call.
#include "cars/RandomAINameManager.h"
#include "cars/Ranking.h"
#include "core/events/CoreEvents.h"
#include "gameplay/GameplayEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticResets.h"
#include "platform/ui/SystemBack.h"
#include "progression/CoinUtils.h"
#include "progression/GameManager.h"
#include "progression/SimpleBank.h"
#include "progression/UnlockManager.h"
#include "progression/UpgradeManager.h"
#include "server/ServerEvents.h"
#include "settings/GameSettingsEvents.h"
#include "track/TrackManager.h"
#include "ui/popups/UIEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Statics that stay across engines on purpose, each with its reason.
const std::map<std::string, std::string> KEPT_ACROSS_ENGINES = {
    {"platform/engine/Engine.cpp:s_current", "the stack of running engines itself"},
    {"platform/engine/StaticResets.cpp:s_entries", "the registry of resets"},
    {"platform/log/Log.cpp:s_logger", "the process's logger"},
    {"platform/web/CurlWebTransport.cpp:once", "libcurl's global set-up, done once for the process"},
    {"platform/window/Window.cpp:s_openWindows", "windows outlive engines; the count guards SDL's video"},
    {"platform/physics/Collider.cpp:s_nextColliderId", "collider ids stay unique for the whole process"},
    {"platform/physics/MeshCollider.cpp:cache",
     "built collider shapes, shared by content and never changed once built: a race start (and a "
     "new engine in the same process) reuses them"},
    {"platform/scene/Scene.cpp:slots",
     "each type's slot in every scene's singleton table, fixed per process"},
    {"platform/physics/PhysicsWorld.cpp:worlds",
     "which world is each engine's; a world leaves it when destroyed"},
    {"server/ServerObjectFactory.cpp:factory",
     "the table of server object types, the same at every start-up"},
    {"scenes/BootScene.cpp:s_projectSaveData", "a delegate without state"},
    {"core/umbrella/Umbrella.cpp:s_instance", "the service locator, filled by start-up around the engine"},
    {"server/BaseServer.h:s_instanceId", "request group ids stay unique for the whole process"},
    {"boot/Bootstrap.h:s_instance", "a weak reference, empty once its object is gone"},
    {"screens/PopupClearInterstitial.h:s_thisPopup", "a weak reference, empty once its object is gone"},
};

// One static found by the scan. The keep list is matched against "where", the registered resets
// against "owner", so a reset has to be registered under the name of the file that holds the
// static.
struct StaticState {
    std::string where;  // "folder/File.h:name"
    std::string owner;  // the class, after the file
};

// Looks at the file name only, not its folders, and is case-sensitive.
bool IsTestFile(const fs::path& path) {
    return path.filename().string().find("Test") != std::string::npos;
}

// The name of the mutable static that a line of source declares, or an empty string: an inline
// static member, any variable declared static (at namespace, class or function scope, whatever its
// name), or a variable named s_ (in an anonymous namespace).
std::string MutableStaticIn(const std::string& line) {
    // The patterns are compiled once, as the function runs for each line of the source tree. This
    // one allows no parenthesis or semicolon before the name, which keeps inline functions out;
    // the name is the last word before "=" or ";".
    static const std::regex member(
        R"(^\s*static\s+inline\s+(?!const\b|constexpr\b)[^();]*?\b(\w+)\s*(=[^;]*)?;)");
    // The whole indent, static, a type, then the name and what starts a variable (not a function).
    static const std::regex declaredStatic(
        R"(^[ \t]*static\s+(?!const\b|constexpr\b|inline\b)[A-Za-z_][\w:<>,*& ]*[\s*&](\w+)\s*(=|;|\{))");
    // A declaration: the whole indent, an optional static, a type, then the s_ name.
    static const std::regex named(
        R"(^[ \t]*(?![ \t])(static\s+)?(?!const\b|constexpr\b|return\b)[A-Za-z_][\w:<>,*& ]*[\s*&](s_\w+)\s*(=|;|\{))");
    std::smatch match;
    // The order matters: inline members first, then the test for const, then the two wider
    // patterns.
    if (std::regex_search(line, match, member)) return match[1];
    // The last pattern needs this test. Its "static" is optional, so for "static const bool s_x =
    // true;" it could take "static const bool" as the type and report s_x. Its own look-ahead
    // rejects const only at the place where the type begins.
    if (line.find("static const") != std::string::npos ||
        line.find("static inline const") != std::string::npos)
        return {};
    if (std::regex_search(line, match, declaredStatic)) return match[1];
    // Group 2, because group 1 is the optional "static" in front.
    if (std::regex_search(line, match, named)) return match[2];
    return {};
}

// Every mutable static under src/.
std::vector<StaticState> MutableStatics() {
    const fs::path src = fs::path(SKIDLINE_SOURCE_DIR) / "src";
    std::vector<StaticState> found;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const fs::path& path = entry.path();
        const std::string ext = path.extension().string();
        // Only headers and sources count, and test files are passed over, since their statics are
        // not part of the game.
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp") || IsTestFile(path)) continue;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            const std::string name = MutableStaticIn(line);
            if (name.empty()) continue;
            // The path is taken relative to src with forward slashes, so the keys of the keep list
            // match on every platform. A static s_ranking in src/cars/Ranking.h gives
            // "cars/Ranking.h:s_ranking" with the owner "Ranking".
            found.push_back({fs::relative(path, src).generic_string() + ":" + name, path.stem().string()});
        }
    }
    return found;
}

// Guards the patterns themselves: if they stopped matching some kind of declaration, the next test
// would pass by overlooking it. A new form of static in the source belongs in this table.
TEST(StaticState, TheScanSeesEveryKindOfMutableStaticAndNothingElse) {
    // An empty "want" means that the line must not be reported: constants, functions, a return
    // statement and a plain local.
    const struct {
        const char* line;
        const char* want;
    } cases[] = {
        {"    static inline skid::Event<int> RaceOver;", "RaceOver"},
        {"    static inline int32_t s_cachedCoins = 0;", "s_cachedCoins"},
        {"    static Lists lists;", "lists"},  // a function's own, whatever its name
        {"static std::vector<std::pair<const Engine*, World*>> worlds;", "worlds"},
        {"    static Table table{};", "table"},
        {"    static Ranking* s_ranking = nullptr;", "s_ranking"},
        {"std::set<std::string> s_reported;", "s_reported"},
        {"    static spdlog::logger* s_logger = [] {", "s_logger"},
        {"    static inline const bool s_resetRegistered = Register();", ""},
        {"    static constexpr int MAX_CARS = 50;", ""},
        {"    static const std::regex pattern(R\"(x)\");", ""},
        {"    static void Reset();", ""},
        {"    static Lists& State() {", ""},
        {"    static std::string GetRandomName();", ""},
        {"    return s_cachedCoins;", ""},
        {"    Lists lists;", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MutableStaticIn(c.line), c.want) << c.line;
}

TEST(StaticState, EveryMutableStaticIsClearedByEachEngineStart) {
    // The names come from the running program but the statics from the source text, so a class
    // whose reset is not linked into this test shows up as unregistered.
    const std::vector<std::string> registered = skid::StaticResets::Names();
    const std::vector<StaticState> statics = MutableStatics();
    // With an empty scan the loop below would check nothing and still pass.
    ASSERT_GT(statics.size(), 20u) << "the scan found too little: is the source folder right?";
    for (const StaticState& state : statics) {
        // The exemption covers one variable, not its file: a second static added to Log.cpp is
        // still checked.
        if (KEPT_ACROSS_ENGINES.count(state.where)) continue;
        // Matched by owner, so one registered reset answers for every static in the header and the
        // source of that name. Whether the reset clears each of them is not seen here.
        EXPECT_NE(std::find(registered.begin(), registered.end(), state.owner), registered.end())
            << state.where << " outlives an engine: register " << state.owner
            << "'s reset with skid::StaticResets (and include its header here if this test does not link it)";
    }
    // The opposite direction: an entry whose static was renamed, moved or removed fails, so the
    // list can't go on excusing something that is gone.
    for (const auto& [where, reason] : KEPT_ACROSS_ENGINES)
        EXPECT_TRUE(std::any_of(statics.begin(), statics.end(),
                                [&](const StaticState& s) { return s.where == where; }))
            << where << " is kept on the list but no longer exists";
}

TEST(StaticState, AnEngineStartsWithEmptyHubsAndLaunchValues) {
    // The connections are kept so that they can be asked, after the engine has started, whether
    // the event still knows them.
    std::vector<skid::Connection> connections;
    // Generic in both the event and its arguments, so one empty listener fits events of any
    // signature.
    auto listen = [&](auto& event) { connections.push_back(event.Subscribe([](auto&&...) {})); };
    listen(QNGameplay::GameplayEvents::RaceOver);
    listen(QNCore::Events::CoreEvents::highPriorityOnApplicationQuit);
    listen(QNServer::ServerEvents::PlayableAdShown);
    listen(QNCore::UI::UIEvents::PopUpShown);
    listen(QNSettings::GameSettingsEvents::GameSettingsUpdated);
    listen(skid::ui::SystemBack::Pressed);
    listen(QNGameplay::SimpleBank::MoneyValueChanged);
    listen(QNGameplay::UnlockManager::CosmeticEquipped);
    listen(QNGameplay::UpgradeManager::UpgradeUpgraded);
    listen(QNGameplay::TrackManager::TrackLoaded);
    listen(QNGameplay::Ranking::RankingChanged);
    // Any value but 0 would do: the check after the engine's start expects 0, which an untouched
    // cache could also show.
    QNGameplay::CoinUtils::SetCachedCoins(82);

    // Constructing the engine is the step under test; everything above was set while this test had
    // none running.
    skid::Engine engine;
    for (const skid::Connection& connection : connections) EXPECT_FALSE(connection.IsConnected());
    EXPECT_EQ(QNGameplay::CoinUtils::GetCachedCoins(), 0);
    EXPECT_TRUE(QNGameplay::Ranking::RankedPlayers().empty());

    // An engine started inside a running one shares its state.
    QNGameplay::CoinUtils::SetCachedCoins(5);
    // Must be built while "engine" is still in scope. The first start took the coins from 82 to 0;
    // this one has to leave the 5 alone, or a nested engine would wipe the state of the one around
    // it.
    skid::Engine nested;
    EXPECT_EQ(QNGameplay::CoinUtils::GetCachedCoins(), 5);
}

}  // namespace
