// Every #include under src/ and app/ points down the layers or across within one layer:
// platform -> core -> ui -> the framework's services -> the game -> boot and scenes -> app.
// Inside the services and the game the folders have an order of their own. The back-end server
// (backend/) builds on the engine layer (not its window) and core only, and nothing includes it.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The window (platform/window) is engine layer too, but a target of its own: only the game and the
// render tests link it, so nothing else under src/ may include it.
constexpr const char* WINDOW_FOLDER = "platform/window";
const std::map<std::string, int> LAYER_OF_FOLDER = {
    {"platform", 0}, {WINDOW_FOLDER, 0}, {"core", 1},      {"ui", 2},      {"server", 3},   {"settings", 3},
    {"market", 3},   {"analytics", 3},   {"ads", 3},       {"consent", 3}, {"services", 3}, {"gameplay", 4},
    {"track", 4},    {"progression", 4}, {"cars", 4},      {"hazards", 4}, {"camera", 4},   {"race", 4},
    {"screens", 4},  {"tutorial", 4},    {"autopilot", 4}, {"boot", 5},    {"scenes", 5},   {"backend", 7},
};
constexpr int CORE_LAYER = 1;
constexpr int APP_LAYER = 6;
// Above the app, so that no file under src/ or app/ may include it; its own files are read as core.
constexpr const char* BACKEND_FOLDER = "backend";

fs::path SourceDir() {
    return fs::path(SKIDLINE_SOURCE_DIR);
}

// The folder of the map that a path lies in: its first component, or its first two where the map
// names those (the window inside the engine layer).
std::string FolderOf(const fs::path& relative) {
    auto part = relative.begin();
    const std::string first = part->string();
    if (++part != relative.end() && LAYER_OF_FOLDER.count(first + "/" + part->string()))
        return first + "/" + part->string();
    return first;
}

// The file named by a line of the form `#include "path"`, or an empty path.
fs::path QuotedInclude(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return {};
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
    size_t open = line.find('"', at + 7);
    if (open == std::string::npos) return {};
    size_t close = line.find('"', open + 1);
    if (close == std::string::npos) return {};
    return fs::path(line.substr(open + 1, close - open - 1));
}

struct Violation {
    std::string file;
    std::string include;
};

// ownFolder: the files under root are one folder of their own (the back-end) that may include
// itself, and never the window.
std::vector<Violation> FindUpwardIncludes(const fs::path& root, int fileLayerOverride,
                                          const std::string& ownFolder = "") {
    std::vector<Violation> violations;
    if (!fs::exists(root)) return violations;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".inl") continue;
        fs::path relative = fs::relative(entry.path(), root);
        int fileLayer = fileLayerOverride;
        const bool mayUseWindow =
            ownFolder.empty() && (fileLayerOverride >= 0 || FolderOf(relative) == WINDOW_FOLDER);
        if (fileLayer < 0) {
            auto it = LAYER_OF_FOLDER.find(FolderOf(relative));
            if (it == LAYER_OF_FOLDER.end()) {
                violations.push_back({relative.string(), "(a folder that belongs to no layer)"});
                continue;
            }
            fileLayer = it->second;
        }
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            auto included = QuotedInclude(line);
            if (included.empty()) continue;
            auto it = LAYER_OF_FOLDER.find(FolderOf(included));
            if (it == LAYER_OF_FOLDER.end()) continue;  // a file beside this one
            if (!ownFolder.empty() && it->first == ownFolder) continue;
            if (it->second > fileLayer || (it->first == WINDOW_FOLDER && !mayUseWindow))
                violations.push_back({relative.string(), included.string()});
        }
    }
    return violations;
}

// The steps inside a layer, bottom to top. A folder includes its own files and those of the steps
// below it; folders on one step know nothing of each other.
const std::map<std::string, int> STEP_OF_FOLDER = {
    // the framework's services: the client, then what is fetched through it, then what shows ads,
    // then consent (which asks the ads and analytics) and the rest
    {"server", 0},
    {"settings", 1},
    {"market", 2},
    {"analytics", 2},
    {"ads", 3},
    {"consent", 4},
    {"services", 4},
    // the game: its shared vocabulary (events, sounds, collision layers, tags, upgrade names, a
    // race's small value types), the tracks, the economy, the cars, what stands in their way, the
    // camera that follows them, the race that runs them, the screens over it, the first-race
    // tutorial (it reads the game screen; the parts below ask it through an interface in the bottom
    // folder), and the autopilot, which plays through the screens as a thumb does
    {"gameplay", 0},
    {"track", 1},
    {"progression", 2},
    {"cars", 3},
    {"hazards", 4},
    {"camera", 5},
    {"race", 6},
    {"screens", 7},
    {"tutorial", 8},
    {"autopilot", 9},
};

// The pairs that still call up a step, each with its reason.
struct AllowedPair {
    const char* from;
    const char* to;
    const char* reason;
};
const std::vector<AllowedPair> ALLOWED_PAIRS = {};

// Tests beside the code build their scenes from whatever folders they need.
bool IsTestFile(const fs::path& file) {
    const std::string name = file.filename().string();
    auto endsWith = [&](const std::string& tail) {
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith("Test.cpp") || endsWith("TestScene.h");
}

struct StepViolation {
    std::string file;
    std::string include;
    std::string fromFolder;
    std::string toFolder;
};

// Includes between two folders of one layer that do not point down its steps.
std::vector<StepViolation> FindIncludesAgainstTheSteps(const fs::path& root) {
    std::vector<StepViolation> violations;
    if (!fs::exists(root)) return violations;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || IsTestFile(entry.path())) continue;
        auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".inl") continue;
        const fs::path relative = fs::relative(entry.path(), root);
        const std::string from = FolderOf(relative);
        auto fromStep = STEP_OF_FOLDER.find(from);
        if (fromStep == STEP_OF_FOLDER.end()) continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            auto included = QuotedInclude(line);
            if (included.empty()) continue;
            const std::string to = FolderOf(included);
            auto toStep = STEP_OF_FOLDER.find(to);
            if (to == from || toStep == STEP_OF_FOLDER.end()) continue;
            if (LAYER_OF_FOLDER.at(to) != LAYER_OF_FOLDER.at(from)) continue;
            if (toStep->second >= fromStep->second)
                violations.push_back({relative.string(), included.string(), from, to});
        }
    }
    return violations;
}

bool IsAllowed(const std::string& from, const std::string& to) {
    for (const auto& pair : ALLOWED_PAIRS)
        if (from == pair.from && to == pair.to) return true;
    return false;
}

TEST(Layering, NoIncludePointsUpALayer) {
    auto violations = FindUpwardIncludes(SourceDir() / "src", -1);
    auto appViolations = FindUpwardIncludes(SourceDir() / "app", APP_LAYER);
    violations.insert(violations.end(), appViolations.begin(), appViolations.end());
    auto backendViolations = FindUpwardIncludes(SourceDir() / BACKEND_FOLDER, CORE_LAYER, BACKEND_FOLDER);
    violations.insert(violations.end(), backendViolations.begin(), backendViolations.end());
    for (const auto& v : violations) ADD_FAILURE() << v.file << " includes " << v.include;
}

TEST(Layering, TheBackEndBuildsOnCoreAndPlatformOnlyAndNothingIncludesIt) {
    skid::testing::TempDir dir;
    fs::create_directories(dir.Path() / "backend");
    fs::create_directories(dir.Path() / "src" / "server");
    fs::create_directories(dir.Path() / "app" / "serverload");
    std::ofstream(dir.Path() / "backend" / "BackendService.cpp")
        << "#include \"backend/BackendService.h\"\n#include \"core/json/JsonValue.h\"\n#include "
           "\"platform/codec/Digest.h\"\n#include \"server/Request.h\"\n#include "
           "\"platform/window/Window.h\"\n";
    std::ofstream(dir.Path() / "src" / "server" / "Server.cpp") << "#include \"backend/BackendService.h\"\n";
    std::ofstream(dir.Path() / "app" / "serverload" / "main.cpp") << "#include \"backend/FaultScript.h\"\n";

    auto backend = FindUpwardIncludes(dir.Path() / "backend", CORE_LAYER, BACKEND_FOLDER);
    ASSERT_EQ(backend.size(), 2u);
    EXPECT_EQ(backend[0].include, "server/Request.h");
    EXPECT_EQ(backend[1].include, "platform/window/Window.h");
    auto src = FindUpwardIncludes(dir.Path() / "src", -1);
    ASSERT_EQ(src.size(), 1u);
    EXPECT_EQ(src[0].include, "backend/BackendService.h");
    auto app = FindUpwardIncludes(dir.Path() / "app", APP_LAYER);
    ASSERT_EQ(app.size(), 1u);
    EXPECT_EQ(app[0].include, "backend/FaultScript.h");
}

TEST(Layering, TheCheckCatchesAnUpwardInclude) {
    skid::testing::TempDir dir;
    fs::create_directories(dir.Path() / "platform" / "engine");
    fs::create_directories(dir.Path() / "race");
    std::ofstream(dir.Path() / "platform" / "engine" / "Engine.cpp")
        << "#include \"platform/engine/Engine.h\"\n  #  include \"race/GameController.h\"\n#include "
           "<vector>\n";
    std::ofstream(dir.Path() / "race" / "GameController.cpp") << "#include \"core/utils/TimeUtils.h\"\n";
    auto violations = FindUpwardIncludes(dir.Path(), -1);
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].include, "race/GameController.h");
}

TEST(Layering, OnlyTheWindowAndTheAppIncludeTheWindow) {
    skid::testing::TempDir dir;
    fs::create_directories(dir.Path() / "platform" / "window");
    fs::create_directories(dir.Path() / "platform" / "render");
    fs::create_directories(dir.Path() / "race");
    std::ofstream(dir.Path() / "platform" / "window" / "Window.cpp")
        << "#include \"platform/window/Window.h\"\n#include \"platform/render/Camera.h\"\n";
    std::ofstream(dir.Path() / "platform" / "render" / "Camera.cpp")
        << "#include \"platform/window/Window.h\"\n";
    std::ofstream(dir.Path() / "race" / "Car.cpp") << "#include \"platform/window/WindowPointer.h\"\n";
    auto violations = FindUpwardIncludes(dir.Path(), -1);
    ASSERT_EQ(violations.size(), 2u);
    EXPECT_EQ(violations[0].include.substr(0, 16), "platform/window/");
    EXPECT_EQ(violations[1].include.substr(0, 16), "platform/window/");
    EXPECT_TRUE(FindUpwardIncludes(dir.Path() / "platform" / "window", APP_LAYER).empty());
}

TEST(Layering, InsideALayerIncludesPointDownItsSteps) {
    for (const auto& v : FindIncludesAgainstTheSteps(SourceDir() / "src"))
        if (!IsAllowed(v.fromFolder, v.toFolder)) ADD_FAILURE() << v.file << " includes " << v.include;
}

TEST(Layering, EveryAllowedPairIsStillUsedAndHasAReason) {
    const auto violations = FindIncludesAgainstTheSteps(SourceDir() / "src");
    for (const auto& pair : ALLOWED_PAIRS) {
        EXPECT_GT(std::string(pair.reason).size(), 0u) << pair.from << " -> " << pair.to;
        bool used = false;
        for (const auto& v : violations) used = used || (v.fromFolder == pair.from && v.toFolder == pair.to);
        EXPECT_TRUE(used) << pair.from << " -> " << pair.to << " is allowed but no longer included: drop it";
    }
}

TEST(Layering, TheStepCheckCatchesUpwardAndSidewaysIncludesOutsideTests) {
    skid::testing::TempDir dir;
    for (const char* folder : {"cars", "race", "market", "analytics", "ads", "core"})
        fs::create_directories(dir.Path() / folder);
    std::ofstream(dir.Path() / "cars" / "Car.cpp")
        << "#include \"cars/Car.h\"\n#include \"gameplay/GameplayEvents.h\"\n#include "
           "\"race/GameController.h\"\n"
           "#include \"core/Tessam.h\"\n";
    std::ofstream(dir.Path() / "cars" / "CarSceneTest.cpp") << "#include \"race/GameController.h\"\n";
    std::ofstream(dir.Path() / "race" / "GameController.cpp") << "#include \"cars/Car.h\"\n";
    std::ofstream(dir.Path() / "market" / "Market.cpp") << "#include \"analytics/Analytics.h\"\n";
    std::ofstream(dir.Path() / "analytics" / "Analytics.cpp") << "#include \"server/Request.h\"\n";
    // The market sits under the ads (which listen to its catalogue), never the other way round.
    std::ofstream(dir.Path() / "market" / "Shop.cpp") << "#include \"ads/AdsManager.h\"\n";
    std::ofstream(dir.Path() / "ads" / "AdsManager.cpp") << "#include \"market/MarketEvents.h\"\n";
    auto violations = FindIncludesAgainstTheSteps(dir.Path());
    std::sort(violations.begin(), violations.end(),
              [](const StepViolation& a, const StepViolation& b) { return a.file < b.file; });
    ASSERT_EQ(violations.size(), 3u);
    EXPECT_EQ(violations[0].file, "cars/Car.cpp");
    EXPECT_EQ(violations[0].include, "race/GameController.h");
    EXPECT_EQ(violations[1].file, "market/Market.cpp");
    EXPECT_EQ(violations[1].toFolder, "analytics");
    EXPECT_EQ(violations[2].file, "market/Shop.cpp");
    EXPECT_EQ(violations[2].toFolder, "ads");
}

TEST(Layering, EveryFolderUnderSrcBelongsToALayer) {
    for (const auto& entry : fs::directory_iterator(SourceDir() / "src")) {
        if (!entry.is_directory()) continue;
        EXPECT_TRUE(LAYER_OF_FOLDER.count(entry.path().filename().string())) << entry.path().filename();
    }
}

}  // namespace
